/*
 * Helps the scene tests save, load and pick apart object files. Save and Load go through the
 * library's Stream. ExpectRoundTrip chains them to check that a record survives save, load and
 * save again, and compares its disk size under version 1.01 with the current one. AfterName,
 * SavedId and ReadInt find fields in saved bytes by searching for a length-prefixed name, and
 * FileWriter builds such bytes by hand. All of them use little-endian order.
 */
#include "ObjectFiles.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "support/SavedObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

namespace SceneTest
{

Bytes Save(Wm3::Object* object)
{
    return TestSupport::SaveObject(object);
}

Wm3::SmartPointer<Wm3::Object> Load(const Bytes& bytes)
{
    Wm3::Stream stream;
    // Linking resolves the ids between loaded objects. A failure in either step fails the test and
    // returns null, so the caller's ASSERT stops there.
    if (!stream.Load(bytes.data(), static_cast<int>(bytes.size())) || !stream.Link(nullptr))
    {
        ADD_FAILURE() << "the load failed";
        return nullptr;
    }
    return stream.GetObjectAt(0);
}

void ExpectRoundTrip(Wm3::Object* original, const char* typeName, bool reverses, int spatialEffects, int versionedBytes)
{
    ASSERT_NE(original, nullptr);
    ASSERT_STREQ(original->GetType().GetName(), typeName);
    // A fixed name gives every saved record the same name field.
    original->SetName(Wm3::String("round trip"));
    // The stream refuses a save whose objects write other than their disk size.
    const Bytes first = Save(original);
    ASSERT_FALSE(first.empty());
    const Wm3::SmartPointer<Wm3::Object> loaded = Load(first);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_STREQ(loaded->GetType().GetName(), typeName);
    EXPECT_EQ(loaded->GetMemorySize(), original->GetMemorySize());
    const Bytes second = Save(loaded);
    if (reverses)
    {
        EXPECT_NE(second, first) << "the lists come back reversed";
        // A second reversal restores the first order, so this third save must match the first byte
        // for byte.
        EXPECT_EQ(Save(Load(second)), first);
    }
    else
    {
        EXPECT_EQ(second, first);
    }

    // The current format drops the word after the name (-4). A record with a Spatial part gains 4
    // bytes plus 4 per effect. spatialEffects = 2 with no versioned bytes expects 12 - 4 = 8 more
    // bytes, and -1 expects -4.
    const int older = original->GetDiskSize(Wm3::StreamVersion(1, 1));
    const int current = original->GetDiskSize(Wm3::StreamVersion());
    const int effects = spatialEffects < 0 ? 0 : 4 + 4 * spatialEffects;
    EXPECT_EQ(current - older, effects - 4 + versionedBytes);
}

std::size_t AfterName(const Bytes& bytes, const std::string& name)
{
    // A saved name is its int32 length and its bytes.
    std::string pattern(4, '\0');
    // Little-endian length bytes, so "ab" becomes 2, 0, 0, 0, 'a', 'b'.
    for (int b = 0; b < 4; ++b)
    {
        pattern[b] = static_cast<char>(name.size() >> (8 * b));
    }
    pattern += name;
    // Copies the bytes into a string in order to use find. The first match wins, so the name must
    // not occur earlier in the file.
    const std::size_t at = std::string(bytes.begin(), bytes.end()).find(pattern);
    EXPECT_NE(at, std::string::npos) << name;
    // A missing name yields the end of the bytes, so slices taken from it come out empty.
    return at == std::string::npos ? bytes.size() : at + pattern.size();
}

Bytes AfterSceneObject(const Bytes& bytes, const std::string& name)
{
    // Skips the four bytes after the name, which hold no controllers here. The offset is clamped
    // so that a missing name gives an empty result.
    const std::size_t start = std::min(AfterName(bytes, name) + 4, bytes.size());
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
}

// Steps back over the name and its 4-byte length, then over the 4-byte id. For "ab" matched at
// 100, AfterName answers 106, and 106 - 2 - 8 = 96 is where the id starts.
std::int32_t SavedId(const Bytes& bytes, const std::string& name)
{
    // The id stands before the name's length and bytes.
    return ReadInt(bytes, AfterName(bytes, name) - name.size() - 8);
}

std::int32_t ReadInt(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b)
    {
        // Byte b goes to bits 8b to 8b+7. at() throws std::out_of_range past the end rather than
        // reading beyond it.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + b))) << (8 * b);
    }
    return static_cast<std::int32_t>(value);
}

float ReadFloat(const Bytes& bytes, std::size_t offset)
{
    // Reinterprets the four bytes' bits as a float; no value is converted.
    return std::bit_cast<float>(ReadInt(bytes, offset));
}

FileWriter::FileWriter(int minor)
{
    // The header text ends in the minor digit, so minor 2 gives a text ending in 1.02, followed by
    // one zero byte.
    const std::string header = "Corvantisel Object File 1.0" + std::to_string(minor);
    mBytes.assign(header.begin(), header.end());
    mBytes.push_back('\0');
}

FileWriter& FileWriter::Byte(int value)
{
    mBytes.push_back(static_cast<char>(value));
    return *this;
}

FileWriter& FileWriter::Int(std::int32_t value)
{
    for (int b = 0; b < 4; ++b)
    {
        // Least significant byte first, the order ReadInt expects.
        mBytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * b)));
    }
    return *this;
}

FileWriter& FileWriter::Float(float value)
{
    return Int(std::bit_cast<std::int32_t>(value));
}

FileWriter& FileWriter::Double(double value)
{
    // All 8 bytes of the double's bit pattern, least significant first.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int b = 0; b < 8; ++b)
    {
        mBytes.push_back(static_cast<char>(bits >> (8 * b)));
    }
    return *this;
}

FileWriter& FileWriter::Text(const std::string& text)
{
    // A length word, then the bytes with no terminator, the form AfterName searches for.
    Int(static_cast<std::int32_t>(text.size()));
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    return *this;
}

FileWriter& FileWriter::Raw(const Bytes& bytes)
{
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

FileWriter& FileWriter::Identity()
{
    // Nine floats of the identity matrix, then six floats (three zeros, three ones) and three
    // bytes of 1: 36 + 24 + 3 = 63 bytes.
    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float value : matrix)
    {
        Float(value);
    }
    for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f})
    {
        Float(value);
    }
    return Byte(1).Byte(1).Byte(1);
}

}

#include "ObjectFiles.h"

#include "foundation/objectfile/Stream.h"
#include "support/SavedObjects.h"

#include <gtest/gtest.h>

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
    if (!stream.Load(bytes.data(), static_cast<int>(bytes.size())) || !stream.Link(nullptr))
    {
        ADD_FAILURE() << "the load failed";
        return nullptr;
    }
    return stream.GetObjectAt(0);
}

std::size_t AfterName(const Bytes& bytes, const std::string& name)
{
    // A saved name is its int32 length and its bytes.
    std::string pattern(4, '\0');
    for (int b = 0; b < 4; ++b)
    {
        pattern[b] = static_cast<char>(name.size() >> (8 * b));
    }
    pattern += name;
    const std::size_t at = std::string(bytes.begin(), bytes.end()).find(pattern);
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? bytes.size() : at + pattern.size();
}

std::int32_t ReadInt(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b)
    {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + b))) << (8 * b);
    }
    return static_cast<std::int32_t>(value);
}

float ReadFloat(const Bytes& bytes, std::size_t offset)
{
    return std::bit_cast<float>(ReadInt(bytes, offset));
}

FileWriter::FileWriter(int minor)
{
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
        mBytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * b)));
    }
    return *this;
}

FileWriter& FileWriter::Float(float value)
{
    return Int(std::bit_cast<std::int32_t>(value));
}

FileWriter& FileWriter::Text(const std::string& text)
{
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

/*
 * Tests the binary object file format of Stream byte by byte, together with the checks made while
 * loading and linking. Objects are saved with SaveObject or SaveAll and compared with a fixture
 * file, or read at offsets that follow the layout: a 29-byte header, a flag, the external
 * references, the class definitions, then each object. Expected hashes are CRC-32 values over the
 * same length-prefixed parts. Load reads the data and Link turns saved hashes back into pointers;
 * LoadAlone reports whether a load of the given length succeeded and the log lines it wrote.
 * Further tests cover older versions, malformed and truncated input, the summing-up of repeated
 * log lines, and the search budget of the cycle checks.
 */
#include "foundation/objectfile/Stream.h"

#include "foundation/encoding/Crc32.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/reflection/AttributeDeclaration.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/logging/LogChannel.h"

#include "StreamTestClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace StreamTestClasses;
using TestSupport::LogCapture;
using testing::ElementsAre;
using testing::HasSubstr;
using Wm3::Crc32;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::Stream;
using Wm3::StreamVersion;
using Wm3::String;

namespace
{

// The 28 characters plus the terminating null make up the 29-byte header at the start of every
// saved stream; the flag follows at byte 29.
const char gsHeader[] = "Corvantisel Object File 1.09";

// Reads a binary fixture from the foundation test data into Bytes; a file that cannot be opened
// yields empty bytes, which the caller's size assertion then catches.
Bytes ReadFixture(const char* name)
{
    std::ifstream file(TestSupport::DataPath(std::string("foundation/") + name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The CRC-32 of the concatenated parts.
std::uint32_t Hash(const std::vector<Bytes>& parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return Crc32::GetShared().Compute(all.data(), static_cast<int>(all.size()));
}

// Writes text the way ByteWriter does, a 4-byte length and then the characters, so Text("abc")
// takes 7 bytes; the name sizes in the tests below rely on this.
Bytes Text(const std::string& text)
{
    return ByteWriter().Text(text).Get();
}

// One 4-byte int as ByteWriter writes it, used to build hash inputs.
Bytes Int(std::int32_t value)
{
    return ByteWriter().Int(value).Get();
}

// A file begun with the header, the flag 0 and no external references.
ByteWriter Start()
{
    // The header takes 29 bytes, the flag sits at 29 and the external reference count at 33, so
    // the writer ends at byte 37, where the class definition count goes.
    ByteWriter writer;
    writer.Header().Int(0).Int(0);
    return writer;
}

using StreamFormatTest = StreamTest;

}

TEST_F(StreamFormatTest, AnEmptyStreamSavesTheHeaderAndThreeZeroCounts)
{
    Stream stream;
    // 41 bytes: the 29-byte header and three 4-byte zeros for the flag, the external reference
    // count and the class definition count.
    const Bytes bytes = SaveAll(stream);
    ASSERT_EQ(bytes.size(), 41u);
    EXPECT_EQ(std::memcmp(bytes.data(), gsHeader, sizeof(gsHeader)), 0);
    EXPECT_EQ(ReadInt(bytes, 29), 0) << "flag";
    EXPECT_EQ(ReadInt(bytes, 33), 0) << "external references";
    EXPECT_EQ(ReadInt(bytes, 37), 0) << "class definitions";
}

TEST_F(StreamFormatTest, AnObjectNamedAbcSavesToTheFixtureBytes)
{
    SmartPointer<Object> object(new Object);
    object->SetName("abc");
    // 25 bytes: the type name text (4 + 10), the 4-byte hash and the name text (4 + 3). At version
    // 1.1 the object takes 4 more bytes, for the extra int32 that older files carry after the
    // name.
    EXPECT_EQ(object->GetDiskSize(StreamVersion()), 25);
    EXPECT_EQ(object->GetDiskSize(StreamVersion(1, 1)), 29);
    const Bytes expected = ReadFixture("object-abc.bin");
    // 83 = 41 for the header part + 13 for "Top Level" + the object's 25 + a 4-byte instance
    // attribute count.
    ASSERT_EQ(expected.size(), 83u);
    EXPECT_EQ(SaveObject(object), expected);
    // The hash sits at 41 + 13 + 14 = 68, after the header part, the marker and the type name
    // text.
    EXPECT_EQ(static_cast<std::uint32_t>(ReadInt(expected, 68)),
        Hash({Text("Wm3.Object"), Text("abc"), Int(0)})) << "the hash leaves out the object's own pointer";

    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, expected));
    ASSERT_EQ(stream.GetObjectQuantity(), 1);
    Object* loaded = stream.GetObjectAt(0);
    // The loaded object's type is exactly Object, taken from the saved type name.
    EXPECT_EQ(&loaded->GetType(), &Object::ClassType());
    EXPECT_STREQ(loaded->GetName().GetText(), "abc");
    EXPECT_EQ(stream.GetVersion().GetMinor(), 9);
    // Index -1 still yields the only object, while 1, past the end, yields null.
    EXPECT_EQ(stream.GetObjectAt(-1), loaded);
    EXPECT_EQ(stream.GetObjectAt(1), nullptr);
}

TEST_F(StreamFormatTest, AttributesAndReferencesRoundTripWithTheSameBytes)
{
    SmartPointer<Holder> holder(new Holder);
    holder->SetName("holder");
    holder->mCount = -7;
    holder->mSpeed = 2.5f;
    holder->mLabel = "fast";
    SmartPointer<Object> target(new Object);
    target->SetName("target");
    holder->mTarget = target;

    const Bytes bytes = SaveObject(holder);
    // The target is saved first (attribute targets come before their referrer) and
    // is not marked top-level; the holder's class carries one definition.
    const std::size_t targetAt = Find(bytes, "target");
    const std::size_t markerAt = Find(bytes, "Top Level");
    ASSERT_NE(targetAt, std::string::npos);
    ASSERT_NE(markerAt, std::string::npos);
    EXPECT_LT(targetAt, markerAt);
    EXPECT_EQ(ReadInt(bytes, 37), 1) << "one class with attributes";
    EXPECT_NE(Find(bytes, "Wm3.TestHolder"), std::string::npos);

    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    ASSERT_EQ(stream.GetObjectQuantity(), 1);
    auto* loaded = Wm3::DynamicCast<Holder>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mCount, -7);
    EXPECT_EQ(loaded->mSpeed, 2.5f);
    EXPECT_STREQ(loaded->mLabel.GetText(), "fast");
    ASSERT_NE(loaded->mTarget.Get(), nullptr);
    EXPECT_STREQ(loaded->mTarget->GetName().GetText(), "target");
    EXPECT_EQ(loaded->mTarget->GetReferences(), 2) << "the holder's reference and the stream's own";
    // The linked count covers the target as well as the top-level holder, even though only the
    // holder was inserted.
    EXPECT_EQ(stream.GetLinkedObjectQuantity(), 2);

    // Saving the loaded copy gives back every byte, hashes included, so the output does not depend
    // on where the objects sit in memory.
    EXPECT_EQ(SaveObject(loaded), bytes) << "saving is deterministic";
}

TEST_F(StreamFormatTest, ClassAttributesOfEveryRecordOnTheChainAreSaved)
{
    SmartPointer<DerivedHolder> object(new DerivedHolder);
    object->mCount = 3;
    object->mWeight = 0.25;
    const Bytes bytes = SaveObject(object);
    // The class definition count at byte 37 counts each class on the object's record chain that
    // has attributes, the derived class before its base.
    EXPECT_EQ(ReadInt(bytes, 37), 2) << "the derived class and its base, first met first";
    EXPECT_LT(Find(bytes, "Wm3.TestDerivedHolder"), Find(bytes, "Wm3.TestHolder"));

    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    auto* loaded = Wm3::DynamicCast<DerivedHolder>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mCount, 3);
    EXPECT_EQ(loaded->mWeight, 0.25);
}

TEST_F(StreamFormatTest, ValuesArePairedWithDeclarationsBySavedIndex)
{
    // Holder's definitions saved in another order than declared: index 1 (Speed)
    // first, then index 0 (Count); its other two declarations keep their values.
    const Bytes bytes = Start()
                            .Int(1)
                            .Text("Wm3.TestHolder")
                            .Int(2)
                            .Text("Wm3.AttributeFloat").Int(1).Byte(2)
                            .Text("Wm3.AttributeInt").Int(0).Byte(2)
                            .Text("Top Level")
                            .Text("Wm3.TestHolder").Int(0x1234).Text("h")
                            .Float(4.5f)
                            .Int(11)
                            .Int(0)
                            .Get();
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    auto* loaded = Wm3::DynamicCast<Holder>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    // Speed gets 4.5 and Count gets 11 because values are matched to declarations by the saved
    // index, 1 and then 0, not by their position.
    EXPECT_EQ(loaded->mSpeed, 4.5f);
    EXPECT_EQ(loaded->mCount, 11);
    // No definition names the target, so mTarget keeps its null default.
    EXPECT_EQ(loaded->mTarget.Get(), nullptr);
}

TEST_F(StreamFormatTest, AValueWithoutDeclarationIsReadAndDropped)
{
    // The string definition's index 9 matches no Holder declaration, so "gone" is still read to
    // keep the position right and then dropped; the 5 after it still reaches Count at index 0.
    const Bytes bytes = Start()
                            .Int(1)
                            .Text("Wm3.TestHolder")
                            .Int(2)
                            .Text("Wm3.AttributeString").Int(9).Byte(2)
                            .Text("Wm3.AttributeInt").Int(0).Byte(2)
                            .Text("Top Level")
                            .Text("Wm3.TestHolder").Int(0x1234).Text("h")
                            .Text("gone")
                            .Int(5)
                            .Int(0)
                            .Get();
    LogCapture capture;
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    auto* loaded = Wm3::DynamicCast<Holder>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mCount, 5);
    EXPECT_THAT(capture.Messages(),
        ElementsAre("objectsystem| loading Attribute without definition: Wm3.TestHolder, index 9"));
}

TEST_F(StreamFormatTest, TopLevelObjectsComeBackInFileOrderAndRepeatsAreSavedOnce)
{
    SmartPointer<Object> first(new Object);
    first->SetName("first");
    SmartPointer<Object> second(new Object);
    second->SetName("second");
    Stream out;
    EXPECT_TRUE(out.Insert(first));
    // A second insert of the same object and an insert of null both return false and add nothing.
    EXPECT_FALSE(out.Insert(first));
    EXPECT_FALSE(out.Insert(nullptr));
    EXPECT_TRUE(out.Insert(second));
    const Bytes bytes = SaveAll(out);
    // Each object takes 13 for "Top Level", its name's characters (5 or 6), the type name's 10
    // characters, 12 for the type name length, hash and name length, and a 4-byte instance count:
    // 41 + 26 + 31 + 32 = 130.
    EXPECT_EQ(bytes.size(), 41u + 2 * 13 + (5 + 10 + 12 + 4) + (6 + 10 + 12 + 4));

    Stream in;
    ASSERT_TRUE(LoadAndLink(in, bytes));
    ASSERT_EQ(in.GetObjectQuantity(), 2);
    EXPECT_STREQ(in.GetObjectAt(0)->GetName().GetText(), "first");
    EXPECT_STREQ(in.GetObjectAt(1)->GetName().GetText(), "second");
}

TEST_F(StreamFormatTest, EqualObjectsGetConsecutiveHashesAndNullPointersStayZero)
{
    SmartPointer<Pointing> a(new Pointing);
    SmartPointer<Pointing> b(new Pointing);
    Stream stream;
    stream.Insert(a);
    stream.Insert(b);
    const Bytes bytes = SaveAll(stream);
    // Each: "Top Level", type name, hash, name, null pointer, instance count.
    const std::size_t firstHash = 41 + 13 + 20;
    const std::size_t secondHash = firstHash + 4 + 4 + 4 + 4 + 13 + 20;
    // Both objects hash the same parts, so the first gets the base value and the second, saved
    // next, gets the base plus one.
    const std::uint32_t hash = Hash({Text("Wm3.TestPointing"), Text(""), Int(0)});
    EXPECT_EQ(static_cast<std::uint32_t>(ReadInt(bytes, firstHash)), hash);
    EXPECT_EQ(static_cast<std::uint32_t>(ReadInt(bytes, secondHash)), hash + 1);
    // Byte 82 lies past the hash (74 to 77) and the empty name (78 to 81), and holds the null
    // pointer as 0.
    EXPECT_EQ(ReadInt(bytes, firstHash + 8), 0) << "a null pointer";
}

TEST_F(StreamFormatTest, ManyEqualObjectsTakeTheHashesAfterTheirOwnInSaveOrder)
{
    constexpr int count = 40;
    Stream stream;
    for (int i = 0; i < count; ++i)
    {
        stream.Insert(SmartPointer<Pointing>(new Pointing));
    }
    const Bytes bytes = SaveAll(stream);
    // Each: "Top Level", type name, hash, name, null pointer, instance count.
    const std::uint32_t hash = Hash({Text("Wm3.TestPointing"), Text(""), Int(0)});
    for (int i = 0; i < count; ++i)
    {
        // Each object takes 49 bytes: 13 + 20 + four 4-byte fields (hash, empty name, pointer,
        // count). Object i's hash therefore sits at 74 + 49·i and equals the base plus i.
        const std::size_t at = 41 + 13 + 20 + 49 * static_cast<std::size_t>(i);
        EXPECT_EQ(static_cast<std::uint32_t>(ReadInt(bytes, at)), hash + static_cast<std::uint32_t>(i)) << i;
    }
}

TEST_F(StreamFormatTest, AnExternalReferenceWhoseHashIsTakenGetsTheNextFreeValue)
{
    // "ab" + "c" and "a" + "bc" hash the same text.
    SmartPointer<Object> c(new Object);
    c->SetName("c");
    SmartPointer<Object> bc(new Object);
    bc->SetName("bc");
    SmartPointer<Pointing> first(new Pointing);
    first->mOther = c;
    first->mOtherStream = "ab";
    SmartPointer<Pointing> second(new Pointing);
    second->mOther = bc;
    second->mOtherStream = "a";
    Stream stream;
    stream.Insert(first);
    stream.Insert(second);
    const Bytes bytes = SaveAll(stream);

    // The hash covers the stream name and the object name joined without length prefixes, so "ab"
    // + "c" and "a" + "bc" both give the CRC of "abc".
    const std::uint32_t hash = Hash({Bytes{'a', 'b', 'c'}});
    ASSERT_EQ(ReadInt(bytes, 33), 2);
    // The first reference's hash sits at 37, its stream text "ab" takes 41 to 46, and the length
    // of its object name is at 47.
    EXPECT_EQ(static_cast<std::uint32_t>(ReadInt(bytes, 37)), hash);
    EXPECT_EQ(ReadInt(bytes, 41 + 6), 1) << "the first reference's object name";
    // The second reference starts at 47 + 5 = 52 with the base plus one; its stream text "a" runs
    // to 60, and the name length 2 is at 61.
    EXPECT_EQ(static_cast<std::uint32_t>(ReadInt(bytes, 52)), hash + 1);
    EXPECT_EQ(ReadInt(bytes, 56 + 5), 2) << "the second reference's object name";
    // Each object's pointer holds its own reference's hash: after the references
    // and the class count, "Top Level", the type name, the id and the empty name.
    const std::size_t firstPointer = 71 + 13 + 20 + 4 + 4;
    // The first object's pointer (4) and instance count (4) come before the second object's
    // marker, type name, id and name.
    const std::size_t secondPointer = firstPointer + 8 + 13 + 20 + 4 + 4;
    EXPECT_EQ(static_cast<std::uint32_t>(ReadInt(bytes, firstPointer)), hash);
    EXPECT_EQ(static_cast<std::uint32_t>(ReadInt(bytes, secondPointer)), hash + 1);
}

TEST_F(StreamFormatTest, TransformationsRoundTripIn63Bytes)
{
    Wm3::Transformation rotationScale;
    rotationScale.SetRotate(Wm3::Matrix3f(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    rotationScale.SetScale(Wm3::Vector3f(2.0f, 3.0f, 4.0f));
    rotationScale.SetTranslate(Wm3::Vector3f(-1.5f, 0.25f, 8.0f));
    Wm3::Transformation uniform;
    uniform.SetUniformScale(0.5f);
    Wm3::Transformation general;
    general.Product(rotationScale, uniform);
    for (const Wm3::Transformation& transformation : {Wm3::Transformation(), rotationScale, uniform, general})
    {
        SmartPointer<Transformed> object(new Transformed);
        object->SetName("t");
        object->mTransformation = transformation;
        const Bytes bytes = SaveObject(object);
        // The header part, "Top Level", type name, id, name, the record, the
        // instance count.
        ASSERT_EQ(bytes.size(), 41u + 13 + 23 + 4 + 5 + 63 + 4);
        const std::size_t start = 41 + 13 + 23 + 4 + 5;
        const float* m = transformation.GetRotate().GetData();
        for (int i = 0; i < 9; ++i)
        {
            // Floats are compared as bit patterns, so even a change in the sign of a zero would
            // show.
            EXPECT_EQ(ReadInt(bytes, start + 4 * i), std::bit_cast<std::int32_t>(m[i])) << i;
        }
        // The translation starts at 36; offset 56 is the third scale component, since the scale
        // starts at 48.
        EXPECT_EQ(ReadInt(bytes, start + 36), std::bit_cast<std::int32_t>(transformation.GetTranslate().x));
        EXPECT_EQ(ReadInt(bytes, start + 56), std::bit_cast<std::int32_t>(transformation.GetScale().z));
        // The flag bytes at 60, 61 and 62 hold the identity, rotation-scale and uniform-scale
        // flags, each as 1 or 0.
        EXPECT_EQ(bytes[start + 60], transformation.IsIdentity() ? 1 : 0);
        EXPECT_EQ(bytes[start + 61], transformation.IsRSMatrix() ? 1 : 0);
        EXPECT_EQ(bytes[start + 62], transformation.HasUniformScaleFlag() ? 1 : 0);

        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, bytes));
        auto* loaded = Wm3::DynamicCast<Transformed>(stream.GetObjectAt(0));
        ASSERT_NE(loaded, nullptr);
        const Wm3::Transformation& back = loaded->mTransformation;
        // memcmp over the 36 rotation bytes and CompareBytes on the vectors check exact bytes, not
        // approximate values.
        EXPECT_EQ(std::memcmp(back.GetRotate().GetData(), m, 36), 0);
        EXPECT_EQ(back.GetTranslate().CompareBytes(transformation.GetTranslate()), 0);
        EXPECT_EQ(back.GetScale().CompareBytes(transformation.GetScale()), 0);
        EXPECT_EQ(back.IsIdentity(), transformation.IsIdentity());
        EXPECT_EQ(back.IsRSMatrix(), transformation.IsRSMatrix());
        EXPECT_EQ(back.HasUniformScaleFlag(), transformation.HasUniformScaleFlag());
    }

    // Any non-zero flag byte reads as set.
    SmartPointer<Transformed> object(new Transformed);
    object->mTransformation = general;
    Bytes bytes = SaveObject(object);
    // Counting back from the end past the 4-byte instance count, the identity byte sits at size −
    // 7 and the uniform-scale byte at size − 5. They are set to 2 and 0x80, while the
    // rotation-scale byte keeps its saved value.
    bytes[bytes.size() - 4 - 3] = 2;
    bytes[bytes.size() - 4 - 1] = static_cast<char>(0x80);
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    const Wm3::Transformation& back = static_cast<Transformed*>(stream.GetObjectAt(0))->mTransformation;
    EXPECT_TRUE(back.IsIdentity());
    EXPECT_FALSE(back.IsRSMatrix());
    EXPECT_TRUE(back.HasUniformScaleFlag());
}

TEST_F(StreamFormatTest, ClassesLinkTheIdsTheyQueued)
{
    SmartPointer<Pointing> a(new Pointing);
    a->SetName("a");
    SmartPointer<Pointing> b(new Pointing);
    b->SetName("b");
    // a and b point at each other, so saving a also saves b, and both pointers have to be resolved
    // once every object is loaded.
    a->mOther = b.Get();
    b->mOther = a.Get();
    const Bytes bytes = SaveObject(a);

    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    auto* loadedA = Wm3::DynamicCast<Pointing>(stream.GetObjectAt(0));
    ASSERT_NE(loadedA, nullptr);
    auto* loadedB = Wm3::DynamicCast<Pointing>(loadedA->mOther.Get());
    ASSERT_NE(loadedB, nullptr);
    EXPECT_STREQ(loadedB->GetName().GetText(), "b");
    EXPECT_EQ(loadedB->mOther.Get(), loadedA);
    // Clearing one side breaks the reference cycle between the two loaded objects, so their
    // reference counts can drop to zero.
    loadedB->mOther = nullptr;
}

TEST_F(StreamFormatTest, UnknownHashesAndHashZeroLinkToNull)
{
    // The second object is saved with id 0; a reference holding 0 still means null.
    const Bytes bytes = Start()
                            .Int(0)
                            .Text("Top Level")
                            .Text("Wm3.TestPointing").Int(7).Text("zero").Int(0).Int(0)
                            .Text("Top Level")
                            .Text("Wm3.TestPointing").Int(0).Text("unknown").Int(99).Int(0)
                            .Get();
    // 'zero' holds pointer 0, and 'unknown' holds 99, which no object carries; both load as null.
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    ASSERT_EQ(stream.GetObjectQuantity(), 2);
    EXPECT_EQ(static_cast<Pointing*>(stream.GetObjectAt(0))->mOther.Get(), nullptr);
    EXPECT_EQ(static_cast<Pointing*>(stream.GetObjectAt(1))->mOther.Get(), nullptr);
    EXPECT_EQ(stream.FindObjectByHash(7), stream.GetObjectAt(0));
    // Hash 7 finds 'zero', but hash 0 finds nothing, even though 'unknown' was saved with it.
    EXPECT_EQ(stream.FindObjectByHash(0), nullptr);
}

TEST_F(StreamFormatTest, OlderVersionsLeaveOutTheirLaterParts)
{
    // 1.01: no flag, no class definitions or attributes, one more int32 after the name.
    const Bytes v101 = ByteWriter()
                           .Header("1.01")
                           .Int(0)
                           .Text("Top Level")
                           .Text("Wm3.TestHolder").Int(5).Text("old").Int(-1)
                           .Get();
    // 1.06: class definitions and attributes but no flag.
    const Bytes v106 = ByteWriter()
                           .Header("1.06")
                           .Int(0)
                           .Int(1)
                           .Text("Wm3.TestHolder")
                           .Int(1)
                           .Text("Wm3.AttributeInt").Int(0).Byte(2)
                           .Text("Top Level")
                           .Text("Wm3.TestHolder").Int(5).Text("mid").Int(42).Int(0)
                           .Get();
    // Flag set: three int32 after the object's fields, a size after each class
    // attribute value (a wrong one is only logged), also after a value that no
    // declaration takes.
    const Bytes flagged = ByteWriter()
                              .Header()
                              .Int(1)
                              .Int(0)
                              .Int(1)
                              .Text("Wm3.TestHolder")
                              .Int(2)
                              .Text("Wm3.AttributeInt").Int(0).Byte(2)
                              .Text("Wm3.AttributeString").Int(9).Byte(2)
                              .Text("Top Level")
                              .Text("Wm3.TestHolder").Int(5).Text("new").Int(1).Int(2).Int(3)
                              .Int(43).Int(3)
                              .Text("gone").Int(99)
                              .Int(0)
                              .Get();
    {
        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, v101));
        // The 1.01 header gives the combined version 101.
        EXPECT_EQ(stream.GetVersion().GetCombined(), 101);
        EXPECT_STREQ(stream.GetObjectAt(0)->GetName().GetText(), "old");
    }
    {
        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, v106));
        EXPECT_EQ(static_cast<Holder*>(stream.GetObjectAt(0))->mCount, 42);
    }
    {
        LogCapture capture;
        Stream stream;
        // Count's value 43 is followed by a size of 3 instead of its 4 bytes; this is only logged
        // and 43 is kept. The undeclared "gone" is read with its size and dropped, and a closing
        // line sums up the inconsistency.
        ASSERT_TRUE(LoadAndLink(stream, flagged));
        EXPECT_EQ(static_cast<Holder*>(stream.GetObjectAt(0))->mCount, 43);
        EXPECT_THAT(capture.Messages(),
            ElementsAre("objectsystem| stream inconsistent for object new class Wm3.TestHolder, attribute Count",
                "objectsystem| loading Attribute without definition: Wm3.TestHolder, index 9",
                "objectsystem| stream inconsistent!"));
    }
}

TEST_F(StreamFormatTest, HeadersAreParsedAsTheFormatSays)
{
    struct Case
    {
        const char* text;
        int major;
        int minor;
        bool valid;
    };
    // 0.09 parses but is invalid because of its major 0; a misspelt prefix and the shorter "1.0",
    // which leaves byte 27 zero, both give -1, -1.
    const Case cases[] = {
        {"Corvantisel Object File 1.09", 1, 9, true},
        {"Corvantisel Object File 1.03", 1, 3, true},
        {"Corvantisel Object File 2.15", 2, 15, true},
        {"Corvantisel Object File 0.09", 0, 9, false},
        {"Corvantisel Object Fyle 1.09", -1, -1, false},
        {"Corvantisel Object File 1.0", -1, -1, false},
    };
    for (const Case& c : cases)
    {
        // The 29 bytes start zeroed and strncpy copies at most 28, so the last byte always stays
        // null.
        char header[29] = {};
        std::strncpy(header, c.text, sizeof(header) - 1);
        const StreamVersion version = StreamVersion::FromHeader(header);
        EXPECT_EQ(version.GetMajor(), c.major) << c.text;
        EXPECT_EQ(version.GetMinor(), c.minor) << c.text;
        EXPECT_EQ(version.IsValid(), c.valid) << c.text;
    }
    // Versions order by major and then by minor, so 1.10 is above 1.09 and 1.99 is below 2.00.
    EXPECT_TRUE(StreamVersion(1, 10) > StreamVersion(1, 9));
    EXPECT_TRUE(StreamVersion(1, 99) < StreamVersion(2, 0));
}

TEST_F(StreamFormatTest, ASaveWhoseObjectsWriteOtherThanAnnouncedFails)
{
    SmartPointer<Overstated> object(new Overstated);
    LogCapture capture;
    Stream stream;
    stream.Insert(object);
    stream.PrepareSave();
    // buffer and size start as non-null and non-zero, so the test can see Save reset them to null
    // and 0 when it fails.
    char* buffer = reinterpret_cast<char*>(1);
    int size = 1;
    EXPECT_FALSE(stream.Save(buffer, size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
    // Overstated announces 35 bytes but writes 34, and Save refuses the whole buffer.
    EXPECT_THAT(capture.Messages(), ElementsAre("|Stream::Save: Wm3.TestOverstated '' wrote 34 bytes of 35"));
}

TEST_F(StreamFormatTest, APointerToAnObjectOutsideTheStreamFailsTheSave)
{
    SmartPointer<Pointing> pointing(new Pointing);
    SmartPointer<Object> stray(new Object);
    stray->SetName("stray");
    pointing->mOther = stray;
    // The pointed-to object is left out of the registration, so at save time it is neither among
    // the saved objects nor an external reference.
    pointing->mRegisterOther = false;
    LogCapture capture;
    Stream stream;
    stream.Insert(pointing);
    stream.PrepareSave();
    char* buffer = nullptr;
    int size = 0;
    EXPECT_FALSE(stream.Save(buffer, size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_THAT(capture.Messages(),
        ElementsAre("|Stream::Save: object 'stray' is pointed to but neither saved nor an external reference"));
}

TEST_F(StreamFormatTest, ObjectsARegistrationAddsAtTheTopLevelAreSavedInTheSameSave)
{
    // Its registration puts more objects at the stream's top level.
    class Adding : public Object
    {
    public:
        // Inserting into the stream during registration grows its top-level list; the test expects
        // these objects to be saved in the same pass.
        bool Register(Stream& stream, Object* parent, const String* externalName) override
        {
            for (const SmartPointer<Object>& added : mAdded)
            {
                stream.Insert(added);
            }
            return Object::Register(stream, parent, externalName);
        }

        std::vector<SmartPointer<Object>> mAdded;
    };
    // Sixteen objects named "0" to "15" wait in mAdded until registration inserts them.
    SmartPointer<Adding> adding(new Adding);
    for (int i = 0; i < 16; ++i)
    {
        adding->mAdded.emplace_back(new Object);
        adding->mAdded.back()->SetName(String(std::to_string(i).c_str()));
    }
    SmartPointer<Object> next(new Object);
    Stream stream;
    stream.Insert(adding);
    stream.Insert(next);
    stream.PrepareSave();
    char* buffer = nullptr;
    int size = 0;
    ASSERT_TRUE(stream.Save(buffer, size));
    // 18 objects: adding, next, and the sixteen that adding's registration inserted.
    EXPECT_EQ(stream.GetObjectQuantity(), 18);
    Stream loaded;
    ASSERT_TRUE(loaded.Load(buffer, size));
    std::free(buffer);
    EXPECT_EQ(loaded.GetObjectQuantity(), 18);
}

namespace
{

using StreamLoadTest = StreamTest;

// A file with a reference of every sort: an attribute target, a class's own
// reference, an external reference, class definitions of two records and an
// instance attribute.
Bytes RichFile()
{
    SmartPointer<DerivedHolder> holder(new DerivedHolder);
    holder->SetName("holder");
    holder->mCount = 1;
    holder->mWeight = 2.0;
    holder->mLabel = "label";
    SmartPointer<Pointing> pointing(new Pointing);
    pointing->SetName("pointing");
    SmartPointer<Object> shared(new Object);
    shared->SetName("shared");
    pointing->mOther = shared;
    pointing->mOtherStream = "elsewhere";
    holder->mTarget = pointing.Get();
    // Declares an instance attribute named Extra of kind AttributeInt, which gives the file its
    // one instance attribute.
    holder->AddInstanceAttribute("Extra", Wm3::AttributeInt::ClassType());
    return StreamTest::SaveObject(holder);
}

}

TEST_F(StreamLoadTest, TheRichFileRoundTrips)
{
    const Bytes bytes = RichFile();
    Stream stream;
    ASSERT_TRUE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(stream.GetExtRefQuantity(), 1);
    String streamName;
    // object starts as a non-null value, so the test can see GetExtRef write null before linking.
    Object* object = reinterpret_cast<Object*>(1);
    stream.GetExtRef(0, streamName, object);
    EXPECT_STREQ(streamName.GetText(), "elsewhere");
    EXPECT_EQ(object, nullptr) << "unresolved before linking";
    // Link without a set still succeeds; the external reference stays unresolved and its pointer
    // stays null.
    ASSERT_TRUE(stream.Link(nullptr));
    auto* holder = Wm3::DynamicCast<DerivedHolder>(stream.GetObjectAt(0));
    ASSERT_NE(holder, nullptr);
    auto* pointing = Wm3::DynamicCast<Pointing>(holder->mTarget.Get());
    ASSERT_NE(pointing, nullptr);
    EXPECT_EQ(pointing->mOther.Get(), nullptr) << "no stream set resolves the external reference";
    EXPECT_EQ(holder->GetInstanceAttributeQuantity(), 1);
}

TEST_F(StreamLoadTest, EveryTruncationFailsWithOneLineOrEndsAtAnObject)
{
    const Bytes bytes = RichFile();
    int failures = 0;
    // Each length from 0 to size − 1 is loaded on its own, and LoadAlone returns whether the load
    // succeeded along with the lines it logged.
    for (std::size_t length = 0; length < bytes.size(); ++length)
    {
        std::vector<std::string> lines;
        if (LoadAlone(bytes, length, lines))
        {
            // A length that loads ends exactly between objects and logs nothing.
            EXPECT_TRUE(lines.empty()) << length;
            continue;
        }
        ++failures;
        // Each refusal writes exactly one line that says why.
        ASSERT_EQ(lines.size(), 1u) << "at length " << length;
        EXPECT_THAT(lines[0], testing::AnyOf(HasSubstr("the data ends early"), HasSubstr("exceeds the data"),
                                  HasSubstr("no object file")))
            << length;
    }
    // Only the cuts between objects load: before the first object (the pointing
    // one, saved before the holder that refers to it) and after it.
    EXPECT_EQ(failures, static_cast<int>(bytes.size()) - 2);
}

TEST_F(StreamLoadTest, MalformedFilesAreRefusedWithOneLine)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* line;
    };
    // Offsets in the messages count from the start of the file. Start takes 37 bytes, so a class
    // count is read at 37, and an attribute count that follows "Wm3.TestHolder" (18 bytes) after
    // it is at 59; with no class count before it, a scene object's controller count falls at 41 +
    // 19 + 4 + 5 = 69.
    const Case cases[] = {
        {"short header", ByteWriter().Header().Get(), "objectsystem|Stream::Load: the data ends early at byte 29"},
        {"foreign header", Bytes(40, 'x'), "|Stream::Load: the data is no object file"},
        {"external reference count too large", ByteWriter().Header().Int(0).Int(3).Raw(Bytes(20, 0)).Get(),
            "objectsystem|Stream::Load: count 3 at byte 33 exceeds the data"},
        {"negative external reference count", ByteWriter().Header().Int(0).Int(-1).Get(),
            "objectsystem|Stream::Load: count -1 at byte 33 exceeds the data"},
        {"class definition count too large", Start().Int(0x7FFFFFFF).Get(),
            "objectsystem|Stream::Load: count 2147483647 at byte 37 exceeds the data"},
        {"attribute count too large", Start().Int(1).Text("Wm3.TestHolder").Int(100).Raw(Bytes(40, 0)).Get(),
            "objectsystem|Stream::Load: count 100 at byte 59 exceeds the data"},
        {"string longer than the data", Start().Int(0).Int(1000).Raw(Bytes(10, 'a')).Get(),
            "objectsystem|Stream::Load: the data ends early at byte 45"},
        {"unknown object class", Start().Int(0).Text("Wm3.Nothing").Int(1).Text("x").Int(0).Get(),
            "|Stream::Load() unable to deserialize object type 'Wm3.Nothing'!"},
        {"object class with no factory", Start().Int(0).Text("Wm3.Attribute").Int(1).Text("x").Int(0).Get(),
            "|Stream::Load() unable to deserialize object type 'Wm3.Attribute'!"},
        {"index defined twice",
            Start()
                .Int(1)
                .Text("Wm3.TestHolder")
                .Int(2)
                .Text("Wm3.AttributeInt").Int(0).Byte(2)
                .Text("Wm3.AttributeInt").Int(0).Byte(2)
                .Get(),
            "objectsystem|Stream::Load: class Wm3.TestHolder defines index 0 twice"},
        {"wrong attribute kind",
            Start()
                .Int(1)
                .Text("Wm3.TestHolder")
                .Int(1)
                .Text("Wm3.AttributeFloat").Int(0).Byte(2)
                .Text("Wm3.TestHolder").Int(5).Text("h").Float(1.0f).Int(0)
                .Get(),
            "objectsystem|Stream::Load: attribute Count of class Wm3.TestHolder is saved as Wm3.AttributeFloat"},
        {"hash used twice",
            Start().Int(0).Text("Wm3.Object").Int(5).Text("a").Int(0).Text("Wm3.Object").Int(5).Text("b").Int(0).Get(),
            "objectsystem|Stream::Load: object hash 5 is used twice"},
        {"instance attribute count too large", Start().Int(0).Text("Wm3.Object").Int(5).Text("a").Int(2).Get(),
            "objectsystem|Stream::Load: count 2 at byte 64 exceeds the data"},
        {"instance attribute class that is no attribute",
            Start().Int(0).Text("Wm3.Object").Int(5).Text("a").Int(1).Text("n").Text("Wm3.Object").Int(0).Get(),
            "objectsystem|Stream::Load: Wm3.Object is not an attribute class"},
        {"instance attribute of another kind than declared",
            Start().Int(0).Text("Wm3.TestTagged").Int(5).Text("t").Int(1).Text("Tag").Text("Wm3.AttributeFloat")
                .Float(1.0f)
                .Get(),
            "objectsystem|Stream::Load: instance attribute Tag of 't' is saved as Wm3.AttributeFloat"},
        {"collection element class other than the container's",
            Start()
                .Int(1)
                .Text("Wm3.TestReferences").Int(1).Text("Wm3.AttributeDoubleLinkedList").Int(0).Byte(2)
                .Text("Wm3.TestReferences").Int(5).Text("r").Byte(0).Int(1).Text("Wm3.AttributeInt").Int(5).Int(0)
                .Get(),
            "objectsystem|Stream::Load: Wm3.AttributeDoubleLinkedList List holds Wm3.AttributeObject elements, not "
            "Wm3.AttributeInt"},
        {"owning data for a typed collection",
            Start()
                .Int(1)
                .Text("Wm3.TestReferences").Int(1).Text("Wm3.AttributeDoubleLinkedList").Int(0).Byte(2)
                .Text("Wm3.TestReferences").Int(5).Text("r").Byte(1).Int(0).Int(0)
                .Get(),
            "objectsystem|Stream::Load: Wm3.AttributeDoubleLinkedList List holds owning data"},
        {"typed data for an owning collection",
            Start().Int(0).Text("Wm3.Object").Int(5).Text("o").Int(1).Text("a").Text("Wm3.AttributeArray").Byte(0)
                .Int(0).Text("Wm3.AttributeInt")
                .Get(),
            "objectsystem|Stream::Load: Wm3.AttributeArray a holds typed data"},
        {"collection count too large",
            Start()
                .Int(1)
                .Text("Wm3.TestReferences").Int(1).Text("Wm3.AttributeDoubleLinkedList").Int(0).Byte(2)
                .Text("Wm3.TestReferences").Int(5).Text("r").Byte(0).Int(1000).Text("Wm3.AttributeObject")
                .Get(),
            "objectsystem|Stream::Load: count 1000 at byte 137 exceeds the data"},
        {"owning element of an unknown kind",
            Start().Int(0).Text("Wm3.Object").Int(5).Text("o").Int(1).Text("a").Text("Wm3.AttributeArray").Byte(1)
                .Int(1).Text("long").Int(0)
                .Get(),
            "objectsystem|Stream::Load: a holds elements of the unknown kind 'long'"},
        {"collections nested too deeply",
            [] {
                // Forty nested array levels, each a kind byte, a count of 1 and the element kind
                // "Array", go past the limit of 32 levels.
                ByteWriter writer = Start();
                writer.Int(0).Text("Wm3.Object").Int(5).Text("o").Int(1).Text("a").Text("Wm3.AttributeArray");
                for (int level = 0; level < 40; ++level)
                {
                    writer.Byte(1).Int(1).Text("Array");
                }
                return writer.Byte(1).Int(0).Get();
            }(),
            "objectsystem|Stream::Load: values nest deeper than 32 at byte 544"},
        {"hash table entries of other kinds",
            Start()
                .Int(1)
                .Text("Wm3.TestEverything").Int(1).Text("Wm3.AttributeHashTable").Int(8).Byte(2)
                .Text("Wm3.TestEverything").Int(5).Text("e").Byte(0).Int(0).Text("Wm3.AttributeInt")
                .Text("Wm3.AttributeInt").Int(0)
                .Get(),
            "objectsystem|Stream::Load: Wm3.AttributeHashTable Table holds Wm3.AttributeString to Wm3.AttributeInt "
            "entries, not Wm3.AttributeInt to Wm3.AttributeInt"},
        {"controller count too large", Start().Int(0).Text("Wm3.SceneObject").Int(5).Text("s").Int(1000).Get(),
            "objectsystem|Stream::Load: count 1000 at byte 69 exceeds the data"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        // The load must fail and log only the expected line, with no errors following it.
        EXPECT_FALSE(LoadAlone(c.bytes, c.bytes.size(), lines)) << c.what;
        EXPECT_THAT(lines, ElementsAre(c.line)) << c.what;
    }
}

TEST_F(StreamLoadTest, ADefinitionWithoutAnAttributeClassFailsOnlyWhenAValueOfItIsRead)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool loads;
        std::vector<std::string> lines;
    };
    // Class definitions for Wm3.TestHolder naming one class at the index.
    const auto definitions = [](const char* kind, int index) {
        return Start().Int(1).Text("Wm3.TestHolder").Int(1).Text(kind).Int(index).Byte(2);
    };
    // A bad definition is logged when it is read, but the load goes on. Only reading a value saved
    // under that definition fails, whether it is Count at index 0 or the undeclared index 9.
    const Case cases[] = {
        {"unknown class", definitions("Wm3.AttributeNone", 0).Get(), true,
            {"|FindRtti: rtti Wm3.AttributeNone not found"}},
        {"class that is no attribute", definitions("Wm3.Object", 0).Get(), true,
            {"objectsystem|Stream::Load: Wm3.Object is not an attribute class"}},
        {"abstract attribute class", definitions("Wm3.Attribute", 0).Get(), true,
            {"objectsystem|Stream::Load: Wm3.Attribute is not an attribute class"}},
        {"objects of other classes",
            definitions("Wm3.AttributeNone", 0).Text("Top Level").Text("Wm3.Object").Int(5).Text("o").Int(0).Get(),
            true, {"|FindRtti: rtti Wm3.AttributeNone not found"}},
        {"a declared attribute's value",
            definitions("Wm3.AttributeNone", 0).Text("Wm3.TestHolder").Int(5).Text("h").Int(7).Int(0).Get(), false,
            {"|FindRtti: rtti Wm3.AttributeNone not found",
                "objectsystem|Stream::Load: attribute Count of class Wm3.TestHolder is saved as Wm3.AttributeNone"}},
        {"an undeclared value",
            definitions("Wm3.Object", 9).Text("Wm3.TestHolder").Int(5).Text("h").Int(7).Int(0).Get(), false,
            {"objectsystem|Stream::Load: Wm3.Object is not an attribute class",
                "objectsystem|Stream::Load: value 9 of class Wm3.TestHolder is saved as Wm3.Object, which is no "
                "attribute class"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        EXPECT_EQ(LoadAlone(c.bytes, c.bytes.size(), lines), c.loads) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST_F(StreamLoadTest, PastAFewRepeatedRefusalsOneLineCountsTheRest)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::string line;
        std::string summary;
    };
    // Twenty definitions for Wm3.TestHolder naming one class at indices 100 on.
    const auto definitions = [](const char* kind) {
        ByteWriter writer = Start();
        writer.Int(1).Text("Wm3.TestHolder").Int(20);
        for (int i = 0; i < 20; ++i)
        {
            writer.Text(kind).Int(100 + i).Byte(2);
        }
        return writer.Get();
    };
    // Twenty holders, each with a value at index 9 that the class does not declare.
    ByteWriter undeclared = Start();
    undeclared.Int(1).Text("Wm3.TestHolder").Int(2);
    undeclared.Text("Wm3.AttributeString").Int(9).Byte(2).Text("Wm3.AttributeInt").Int(0).Byte(2);
    for (int i = 0; i < 20; ++i)
    {
        // Each holder has hash 0, name "h", the string "gone" at the undeclared index 9, Count 5,
        // and no instance attributes.
        undeclared.Text("Wm3.TestHolder").Int(0).Text("h").Text("gone").Int(5).Int(0);
    }
    const Case cases[] = {
        {"unknown classes", definitions("Wm3.AttributeNone"), "|FindRtti: rtti Wm3.AttributeNone not found",
            "|Stream::Load: 12 more attribute classes not found"},
        {"classes that are no attributes", definitions("Wm3.Object"),
            "objectsystem|Stream::Load: Wm3.Object is not an attribute class",
            "objectsystem|Stream::Load: 12 more definitions name no attribute class"},
        {"values without declaration", undeclared.Get(),
            "objectsystem| loading Attribute without definition: Wm3.TestHolder, index 9",
            "objectsystem| loading 12 more Attributes without definition"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        EXPECT_TRUE(LoadAlone(c.bytes, c.bytes.size(), lines)) << c.what;
        // Twenty refusals give REPEATED_LINES full lines and one summary for the rest; since the
        // summary counts 12 more, REPEATED_LINES is 8.
        std::vector<std::string> expected(Stream::REPEATED_LINES, c.line);
        expected.push_back(c.summary);
        EXPECT_EQ(lines, expected) << c.what;
    }
}

TEST_F(StreamLoadTest, LoadingKeepsAnInstanceAttributeTheObjectAlreadyCarries)
{
    SmartPointer<Tagged> tagged(new Tagged);
    // Tagged already carries a "Tag" instance attribute; setting it to 17 gives a saved value to
    // check.
    static_cast<Wm3::AttributeInt*>(tagged->GetAttribute("Tag").Get())->Set(17);
    const Bytes bytes = SaveObject(tagged);
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    Object* loaded = stream.GetObjectAt(0);
    // The loaded object holds a single Tag declaration, because the saved value fills the one it
    // already carries instead of adding a second.
    ASSERT_EQ(loaded->GetInstanceAttributeQuantity(), 1);
    EXPECT_EQ(static_cast<Wm3::AttributeInt*>(loaded->GetAttribute("Tag").Get())->Get(), 17);
}

TEST_F(StreamLoadTest, AFailedLoadKeepsWhatItLoadedUntilTheStreamGoes)
{
    Bytes bytes = RichFile();
    // Cutting two bytes off the end leaves the file short inside its last part, so Load fails
    // after it has already built objects.
    bytes.resize(bytes.size() - 2);
    const int before = Object::GetLiveObjectCount();
    {
        LogCapture capture;
        Stream stream;
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        // The objects built before the failure stay alive for as long as the stream exists.
        EXPECT_GT(Object::GetLiveObjectCount(), before);
        EXPECT_TRUE(stream.Link(nullptr)) << "linking what loaded is harmless";
    }
    // Destroying the stream releases everything the failed load built.
    EXPECT_EQ(Object::GetLiveObjectCount(), before);
}

TEST_F(StreamLoadTest, RepeatedInstanceAttributeNamesFillTheObjectsDeclarationsInOrder)
{
    // A Wm3.TestTagged carries "Tag" from its constructor: the first saved "Tag"
    // goes there, the later ones and every "X" to declarations the load adds.
    ByteWriter file = Start().Int(0).Text("Top Level").Text("Wm3.TestTagged").Int(5).Text("t").Int(5);
    const std::pair<const char*, int> saved[] = {{"Tag", 1}, {"X", 2}, {"Tag", 3}, {"X", 4}, {"Tag", 5}};
    for (const auto& [name, value] : saved)
    {
        file.Text(name).Text("Wm3.AttributeInt").Int(value);
    }
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, file.Get()));
    Object* loaded = stream.GetObjectAt(0);
    std::vector<std::pair<std::string, int>> declarations;
    for (int i = 0; i < loaded->GetInstanceAttributeQuantity(); ++i)
    {
        Wm3::AttributeDeclaration* declaration = loaded->GetInstanceAttribute(i);
        SmartPointer<Wm3::Attribute> attribute;
        // CreateAttribute builds an attribute for the declaration that reads loaded's stored
        // value.
        declaration->CreateAttribute(attribute, loaded);
        declarations.emplace_back(declaration->GetName().GetText(),
            static_cast<Wm3::AttributeInt*>(attribute.Get())->Get());
    }
    // The declarations keep the file's order: the first Tag goes to the one the object already
    // carries, and the rest are added after it.
    EXPECT_EQ(declarations,
        (std::vector<std::pair<std::string, int>>{{"Tag", 1}, {"X", 2}, {"Tag", 3}, {"X", 4}, {"Tag", 5}}));
}

TEST_F(StreamLoadTest, HashesThatShareABucketStillLinkEachToItsObject)
{
    // Multiples of 4096 would all fall in one bucket of a 128- or 1024-bucket
    // table; external references of such hashes too.
    constexpr int count = 3000;
    // Flag 0 and 3000 external references, each with hash (3000 + k + 1)·4096, stream "elsewhere"
    // and object "x" + k, then a class definition count of 0.
    ByteWriter file = ByteWriter().Header().Int(0).Int(count);
    for (int k = 0; k < count; ++k)
    {
        file.Int((count + k + 1) << 12).Text("elsewhere").Text("x" + std::to_string(k));
    }
    file.Int(0);
    for (int k = 0; k < count; ++k)
    {
        // Each object refers to the one before it, the first to an external one.
        const std::int32_t target = k == 0 ? (count + 1) << 12 : k << 12;
        // Object k gets hash (k + 1)·4096 and one instance attribute "previous" of kind
        // AttributeObject, holding the target hash.
        file.Text("Top Level").Text("Wm3.Object").Int((k + 1) << 12).Text("o" + std::to_string(k));
        file.Int(1).Text("previous").Text("Wm3.AttributeObject").Int(target);
    }
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, file.Get()));
    ASSERT_EQ(stream.GetObjectQuantity(), count);
    EXPECT_EQ(stream.GetExtRefQuantity(), count);
    for (int k = 0; k < count; ++k)
    {
        // FindObjectByHash tells apart 3000 hashes that differ only above bit 12.
        EXPECT_EQ(stream.FindObjectByHash((k + 1) << 12), stream.GetObjectAt(k)) << k;
        SmartPointer<Wm3::Attribute> previous = stream.GetObjectAt(k)->GetAttribute("previous");
        // For an object attribute, the value pointer points at the SmartPointer<Object> it holds.
        const Object* target = *static_cast<SmartPointer<Object>*>(previous->GetValuePointer());
        EXPECT_EQ(target, k == 0 ? nullptr : stream.GetObjectAt(k - 1)) << k;
    }
}

TEST_F(StreamLoadTest, CycleChecksFollowTheRecordedJoinsBothWays)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> joins;
        std::pair<int, int> asked;
        bool cycle;
    };
    // WouldCloseCycle(parent, child) is true when child is parent, or when parent can be reached
    // from child through the recorded joins, whatever order they were recorded in.
    const Case cases[] = {
        {"an object joined to itself", {}, {0, 0}, true},
        {"the end of a chain joined to its start", {{0, 1}, {1, 2}, {2, 3}}, {3, 0}, true},
        {"the start of a chain joined to its end", {{0, 1}, {1, 2}, {2, 3}}, {0, 3}, false},
        {"a chain recorded from its end", {{2, 3}, {1, 2}, {0, 1}}, {3, 1}, true},
        {"the bottom of a diamond joined to its top", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {3, 0}, true},
        {"two sides of a diamond", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {1, 2}, false},
        {"objects of separate chains", {{0, 1}, {2, 3}}, {1, 2}, false},
        {"no joins", {}, {0, 1}, false},
    };
    std::vector<SmartPointer<Object>> objects;
    for (int i = 0; i < 4; ++i)
    {
        objects.emplace_back(new Object);
    }
    const Bytes empty = Start().Int(0).Get();
    for (const Case& c : cases)
    {
        Stream stream;
        // Loading an empty file gives a stream with no objects, in which joins can be recorded and
        // checked.
        ASSERT_TRUE(stream.Load(empty.data(), static_cast<int>(empty.size())));
        for (const auto& [parent, child] : c.joins)
        {
            stream.RecordJoin(objects[parent], objects[child]);
        }
        EXPECT_EQ(stream.WouldCloseCycle(objects[c.asked.first], objects[c.asked.second]), c.cycle) << c.what;
        // A check answered within the budget leaves the stream unfailed.
        EXPECT_FALSE(stream.HasFailed()) << c.what;
    }
}

TEST_F(StreamLoadTest, CycleChecksPastTheSearchBudgetFailTheLinkWithOneLine)
{
    // Each check walks a chain of 1,000 down from the child and one of 1,000 up
    // from the parent before it knows there is no cycle: the floor of the budget
    // covers a few hundred such checks, not a thousand.
    constexpr int length = 1000;
    std::vector<SmartPointer<Object>> down;
    std::vector<SmartPointer<Object>> up;
    std::vector<SmartPointer<Object>> parents;
    for (int i = 0; i < length; ++i)
    {
        down.emplace_back(new Object);
        up.emplace_back(new Object);
        parents.emplace_back(new Object);
    }
    const Bytes empty = Start().Int(0).Get();
    LogCapture capture;
    Stream stream;
    ASSERT_TRUE(stream.Load(empty.data(), static_cast<int>(empty.size())));
    // Two chains of 1,000 objects are built, and every parent hangs under up[999], so each check
    // of a parent over down[0] walks the full chain below the child and the full chain above the
    // parent.
    for (int i = 0; i + 1 < length; ++i)
    {
        stream.RecordJoin(down[i], down[i + 1]);
        stream.RecordJoin(up[i], up[i + 1]);
    }
    for (const SmartPointer<Object>& parent : parents)
    {
        stream.RecordJoin(up[length - 1], parent);
    }
    int answered = 0;
    // Counts the checks until the first true answer; no real cycle exists, so that answer only
    // comes once the budget runs out.
    while (answered < length && !stream.WouldCloseCycle(parents[answered], down[0]))
    {
        ++answered;
    }
    // More than 100 checks, but fewer than 1,000, fit in the budget.
    EXPECT_GT(answered, 100);
    EXPECT_LT(answered, length);
    EXPECT_TRUE(stream.HasFailed());
    // Once the budget is spent, even a check with no cycle answers true.
    EXPECT_TRUE(stream.WouldCloseCycle(parents[0], down[0])) << "past the budget every check answers a cycle";
    // The budget message is logged once, however many checks come after it.
    EXPECT_THAT(capture.Messages(),
        ElementsAre("objectsystem|Stream::Link: the cycle checks of the links exceed the load's search budget"));
}

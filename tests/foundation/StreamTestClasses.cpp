/*
 * Defines the object classes and byte helpers that the stream and reflection tests share. Each
 * class registers a type name and a factory, which lets a Stream recreate it on load. Some classes
 * declare indexed class attributes; others override Load, Link, Register, Save or GetDiskSize by
 * hand, so each part of the save and link sequence can be exercised on its own. ByteWriter builds
 * little-endian file images, ReadInt and Find inspect them, and the StreamTest fixture initializes
 * Main and wraps saving and loading.
 */
#include "StreamTestClasses.h"

#include "foundation/object/Main.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/reflection/AttributeArray.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeDouble.h"
#include "foundation/reflection/AttributeDoubleLinkedList.h"
#include "foundation/reflection/AttributeFloat.h"
#include "foundation/reflection/AttributeHashTable.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeMatrix3f.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeQuaternionf.h"
#include "foundation/reflection/AttributeSet.h"
#include "foundation/reflection/AttributeSetSorted.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeVector2f.h"
#include "foundation/reflection/AttributeVector3f.h"
#include "foundation/reflection/AttributeWstring.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"

#include <bit>
#include <cstring>

using namespace Wm3;

namespace StreamTestClasses
{

WM3_IMPLEMENT_RTTI(Holder, Object, "Wm3.TestHolder");
// The type name and the factory together let a load turn a saved type name back into a new Holder.
WM3_IMPLEMENT_FACTORY(Holder);

void Holder::DeclareAttributes()
{
    Rtti& type = ClassType();
    // Attributes are numbered 0 to 3 in the order they are declared.
    DeclareClassAttribute<AttributeInt, &Holder::mCount>(type, "Count", 0);
    DeclareClassAttribute<AttributeFloat, &Holder::mSpeed>(type, "Speed", 1);
    DeclareClassAttribute<AttributeObject, &Holder::mTarget>(type, "Target", 2);
    DeclareClassAttribute<AttributeString, &Holder::mLabel>(type, "Label", 3);
}

WM3_IMPLEMENT_RTTI(DerivedHolder, Holder, "Wm3.TestDerivedHolder");
WM3_IMPLEMENT_FACTORY(DerivedHolder);

void DerivedHolder::DeclareAttributes()
{
    // The derived class starts its own numbering again at 0.
    DeclareClassAttribute<AttributeDouble, &DerivedHolder::mWeight>(ClassType(), "Weight", 0);
}

WM3_IMPLEMENT_RTTI(Pointing, Object, "Wm3.TestPointing");
WM3_IMPLEMENT_FACTORY(Pointing);

void Pointing::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    std::uint32_t id = 0;
    // A 4-byte object id follows the base part; it is kept in the record until Link runs.
    stream.Read4(id);
    record.AddLinkId(id);
}

void Pointing::Link(Stream& stream, LinkRecord& record)
{
    Object::Link(stream, record);
    // GetNextLinkId returns the ids in the order Load added them, here the single one.
    mOther = stream.FindLinkedObject(record.GetNextLinkId());
}

bool Pointing::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Object::Register(stream, parent, externalName))
    {
        // When the base refuses, neither this object nor its target is registered again.
        return false;
    }
    if (mOther && mRegisterOther)
    {
        // The target is registered only when asked, under mOtherStream when that is set and under
        // no external name when it is empty.
        mOther->Register(stream, this, mOtherStream.IsEmpty() ? nullptr : &mOtherStream);
    }
    return true;
}

void Pointing::Save(Stream& stream) const
{
    Object::Save(stream);
    // The pointer takes the 4 bytes that GetDiskSize adds.
    stream.WriteObjectPointer(mOther);
}

int Pointing::GetDiskSize(const StreamVersion& version) const
{
    return Object::GetDiskSize(version) + 4;
}

WM3_IMPLEMENT_RTTI(Overstated, Object, "Wm3.TestOverstated");
WM3_IMPLEMENT_FACTORY(Overstated);

int Overstated::GetDiskSize(const StreamVersion& version) const
{
    // Reports one byte beyond the base size; the class has no Save of its own.
    return Object::GetDiskSize(version) + 1;
}

WM3_IMPLEMENT_RTTI(Tagged, Object, "Wm3.TestTagged");
WM3_IMPLEMENT_FACTORY(Tagged);

Tagged::Tagged()
{
    // Each new instance gets an int attribute named "Tag" of its own.
    AddInstanceAttribute("Tag", AttributeInt::ClassType());
}

WM3_IMPLEMENT_RTTI(Everything, Object, "Wm3.TestEverything");
WM3_IMPLEMENT_FACTORY(Everything);

void Everything::DeclareAttributes()
{
    Rtti& type = ClassType();
    // One attribute of each kind, numbered 0 to 15.
    DeclareClassAttribute<AttributeInt, &Everything::mInt>(type, "Int", 0);
    DeclareClassAttribute<AttributeFloat, &Everything::mFloat>(type, "Float", 1);
    DeclareClassAttribute<AttributeDouble, &Everything::mDouble>(type, "Double", 2);
    DeclareClassAttribute<AttributeBool, &Everything::mBool>(type, "Bool", 3);
    DeclareClassAttribute<AttributeString, &Everything::mString>(type, "String", 4);
    DeclareClassAttribute<AttributeWstring, &Everything::mWide>(type, "Wide", 5);
    DeclareClassAttribute<AttributeObject, &Everything::mObject>(type, "Object", 6);
    DeclareClassAttribute<AttributeArray, &Everything::mArray>(type, "Array", 7);
    DeclareClassAttribute<AttributeHashTable, &Everything::mTable>(type, "Table", 8);
    DeclareClassAttribute<AttributeSet, &Everything::mSet>(type, "Set", 9);
    DeclareClassAttribute<AttributeSetSorted, &Everything::mSortedSet>(type, "SortedSet", 10);
    DeclareClassAttribute<AttributeDoubleLinkedList, &Everything::mList>(type, "List", 11);
    DeclareClassAttribute<AttributeVector2f, &Everything::mVector2>(type, "Vector2", 12);
    DeclareClassAttribute<AttributeVector3f, &Everything::mVector3>(type, "Vector3", 13);
    DeclareClassAttribute<AttributeQuaternionf, &Everything::mQuaternion>(type, "Quaternion", 14);
    DeclareClassAttribute<AttributeMatrix3f, &Everything::mMatrix>(type, "Matrix", 15);
}

WM3_IMPLEMENT_RTTI(References, Object, "Wm3.TestReferences");
WM3_IMPLEMENT_FACTORY(References);

void References::DeclareAttributes()
{
    DeclareClassAttribute<AttributeDoubleLinkedList, &References::mList>(ClassType(), "List", 0);
}

WM3_IMPLEMENT_RTTI(Transformed, Object, "Wm3.TestTransformed");
WM3_IMPLEMENT_FACTORY(Transformed);

void Transformed::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    // The transformation follows the base part both when loading and when saving, and GetDiskSize
    // counts it as TRANSFORMATION_DISK_SIZE bytes.
    stream.ReadTransformation(mTransformation);
}

void Transformed::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.WriteTransformation(mTransformation);
}

int Transformed::GetDiskSize(const StreamVersion& version) const
{
    return Object::GetDiskSize(version) + Stream::TRANSFORMATION_DISK_SIZE;
}

WM3_IMPLEMENT_RTTI(SceneHolder, SceneObject, "Wm3.TestSceneHolder");
WM3_IMPLEMENT_FACTORY(SceneHolder);

void SceneHolder::DeclareAttributes()
{
    DeclareClassAttribute<AttributeObject, &SceneHolder::mTarget>(ClassType(), "Target", 0);
}

WM3_IMPLEMENT_RTTI(LinkingSceneHolder, SceneHolder, "Wm3.TestLinkingSceneHolder");
WM3_IMPLEMENT_FACTORY(LinkingSceneHolder);

void LinkingSceneHolder::Link(Stream& stream, LinkRecord& record)
{
    SceneHolder::Link(stream, record);
    // This subclass adds a LinkAttributes step after the base Link, so its declared Target
    // attribute can be resolved.
    LinkAttributes(stream, record);
}

WM3_IMPLEMENT_RTTI(TestController, Controller, "Wm3.TestController");
WM3_IMPLEMENT_FACTORY(TestController);

bool TestController::Update(double applicationTime)
{
    // The count goes up before the base update, so it includes calls that return false.
    ++mCalls;
    // Because of &&, mAnswer is read only when the base update returns true.
    return Controller::Update(applicationTime) && mAnswer;
}

ByteWriter& ByteWriter::Header(const char* version)
{
    const std::string header = std::string("Corvantisel Object File ") + version;
    mBytes.insert(mBytes.end(), header.begin(), header.end());
    // A zero byte ends the header text.
    mBytes.push_back(0);
    return *this;
}

ByteWriter& ByteWriter::Int(std::int32_t value)
{
    for (int b = 0; b < 4; ++b)
    {
        // Low byte first: 0x01020304 is written as 04 03 02 01.
        mBytes.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * b)) & 0xFF));
    }
    return *this;
}

ByteWriter& ByteWriter::Byte(std::uint8_t value)
{
    mBytes.push_back(static_cast<char>(value));
    return *this;
}

ByteWriter& ByteWriter::Float(float value)
{
    // The float's bit pattern is written as an integer.
    return Int(std::bit_cast<std::int32_t>(value));
}

ByteWriter& ByteWriter::Double(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Int(static_cast<std::int32_t>(bits & 0xFFFFFFFFu));
    // The low 32 bits are written before the high 32.
    return Int(static_cast<std::int32_t>(bits >> 32));
}

ByteWriter& ByteWriter::Text(const std::string& text)
{
    Int(static_cast<std::int32_t>(text.size()));
    // A 4-byte length comes first and no terminator follows.
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    return *this;
}

ByteWriter& ByteWriter::Raw(const Bytes& bytes)
{
    mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

std::int32_t ReadInt(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b)
    {
        // at() throws std::out_of_range when fewer than 4 bytes remain past offset.
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(offset + b))) << (8 * b);
    }
    return static_cast<std::int32_t>(value);
}

std::size_t Find(const Bytes& bytes, const std::string& text)
{
    // Copying into a std::string lets the search run across zero bytes; the result is
    // std::string::npos when the text is absent.
    const std::string all(bytes.begin(), bytes.end());
    return all.find(text);
}

void StreamTest::SetUp()
{
    // Main::Initialize runs before each test, so the factories can be looked up by type name.
    Main::Initialize();
}

Bytes StreamTest::SaveAll(Stream& stream)
{
    return TestSupport::SaveStream(stream);
}

Bytes StreamTest::SaveObject(Object* object)
{
    return TestSupport::SaveObject(object);
}

bool StreamTest::LoadAndLink(Stream& stream, const Bytes& bytes)
{
    // Link runs only if Load succeeds.
    return stream.Load(bytes.data(), static_cast<int>(bytes.size())) && stream.Link(nullptr);
}

bool StreamTest::LoadAlone(const Bytes& bytes, std::size_t length, std::vector<std::string>& lines)
{
    TestSupport::LogCapture capture;
    bool loaded = false;
    {
        Stream stream;
        // length may be shorter than bytes, so a file cut short can be loaded.
        loaded = stream.Load(bytes.data(), static_cast<int>(length)) && stream.Link(nullptr);
    }
    // The stream's block has closed before the lines are read, so anything it logs while being
    // destroyed is included.
    lines = capture.Messages();
    return loaded;
}

}

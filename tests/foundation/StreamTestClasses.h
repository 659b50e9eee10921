#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/DoubleLinkedList.h"
#include "foundation/core/HashTable.h"
#include "foundation/core/Set.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/math/Quaternionf.h"
#include "foundation/math/Transformation.h"
#include "foundation/math/Vector2f.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Controller.h"
#include "foundation/resource/SceneObject.h"

#include "support/LogCapture.h"
#include "support/SavedObjects.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Engine classes and helpers for the object-stream tests, registered the way
// engine classes are.
namespace StreamTestClasses
{

// Class attributes: "Count" (int, index 0), "Speed" (float, 1), "Target" (object
// reference, 2) and "Label" (String, 3).
class Holder : public Wm3::Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    int mCount = 0;
    float mSpeed = 0.0f;
    Wm3::SmartPointer<Wm3::Object> mTarget;
    Wm3::String mLabel;
};
WM3_REGISTER_CLASS(Holder);

// Adds "Weight" (double) under index 0, which its base uses too.
class DerivedHolder : public Holder
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    double mWeight = 0.0;
};
WM3_REGISTER_CLASS(DerivedHolder);

// Writes a reference of its own after Object's fields: it queues the id on loading
// and resolves it on linking, as the engine's loadable classes do.
class Pointing : public Wm3::Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    void Load(Wm3::Stream& stream, Wm3::LinkRecord& record) override;
    void Link(Wm3::Stream& stream, Wm3::LinkRecord& record) override;
    bool Register(Wm3::Stream& stream, Wm3::Object* parent, const Wm3::String* externalName) override;
    void Save(Wm3::Stream& stream) const override;
    int GetDiskSize(const Wm3::StreamVersion& version) const override;

    Wm3::SmartPointer<Wm3::Object> mOther;
    // When set, the reference is registered as an external one of this stream name.
    Wm3::String mOtherStream;
    // When clear, the reference is written but its target not registered.
    bool mRegisterOther = true;
};
WM3_REGISTER_CLASS(Pointing);

// Announces one byte more than it writes.
class Overstated : public Wm3::Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    int GetDiskSize(const Wm3::StreamVersion& version) const override;
};
WM3_REGISTER_CLASS(Overstated);

// Carries the instance attribute "Tag" (int) from its construction on.
class Tagged : public Wm3::Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Tagged();
};
WM3_REGISTER_CLASS(Tagged);

// One class attribute of every kind, indices 0 to 15 in this order.
class Everything : public Wm3::Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    int mInt = 0;
    float mFloat = 0.0f;
    double mDouble = 0.0;
    bool mBool = false;
    Wm3::String mString;
    std::u16string mWide;
    Wm3::SmartPointer<Wm3::Object> mObject;
    Wm3::Array<int> mArray{0, 1};
    Wm3::HashTable<Wm3::String, int> mTable{8};
    Wm3::Set<int> mSet;
    Wm3::Set<Wm3::String> mSortedSet;
    Wm3::DoubleLinkedList<float> mList;
    Wm3::Vector2f mVector2{0.0f, 0.0f};
    Wm3::Vector3f mVector3{0.0f, 0.0f, 0.0f};
    Wm3::Quaternionf mQuaternion;
    Wm3::Matrix3f mMatrix;
};
WM3_REGISTER_CLASS(Everything);

// A typed list of references: "List" (index 0).
class References : public Wm3::Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    Wm3::DoubleLinkedList<Wm3::SmartPointer<Wm3::Object>> mList;
};
WM3_REGISTER_CLASS(References);

// Saves a transformation after Object's fields, as the scene graph's classes do.
class Transformed : public Wm3::Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    void Load(Wm3::Stream& stream, Wm3::LinkRecord& record) override;
    void Save(Wm3::Stream& stream) const override;
    int GetDiskSize(const Wm3::StreamVersion& version) const override;

    Wm3::Transformation mTransformation;
};
WM3_REGISTER_CLASS(Transformed);

// A scene object with the class attribute "Target" (object reference, index 0)
// and SceneObject's Link.
class SceneHolder : public Wm3::SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    Wm3::SmartPointer<Wm3::Object> mTarget;
};
WM3_REGISTER_CLASS(SceneHolder);

// The same, with a Link that links the attributes as well.
class LinkingSceneHolder : public SceneHolder
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    void Link(Wm3::Stream& stream, Wm3::LinkRecord& record) override;
};
WM3_REGISTER_CLASS(LinkingSceneHolder);

// A controller whose updates answer what it is told and count the calls.
class TestController : public Wm3::Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    bool Update(double applicationTime) override;

    bool mAnswer = false;
    int mCalls = 0;
};
WM3_REGISTER_CLASS(TestController);

using Bytes = std::vector<char>;

// Builds object-file bytes by hand, little-endian.
class ByteWriter
{
public:
    ByteWriter& Header(const char* version = "1.09");
    ByteWriter& Int(std::int32_t value);
    ByteWriter& Byte(std::uint8_t value);
    ByteWriter& Float(float value);
    ByteWriter& Double(double value);
    ByteWriter& Text(const std::string& text);
    ByteWriter& Raw(const Bytes& bytes);
    const Bytes& Get() const { return mBytes; }

private:
    Bytes mBytes;
};

std::int32_t ReadInt(const Bytes& bytes, std::size_t offset);
// Position of the first occurrence of the text in the bytes; npos when missing.
std::size_t Find(const Bytes& bytes, const std::string& text);

// Runs Main::Initialize (registration, script types) in a temporary current
// directory, so that its report of early objects stays out of the way.
class StreamTest : public testing::Test
{
public:
    void SetUp() override;

    // Saves the stream's top-level objects; fails the test when the save fails.
    static Bytes SaveAll(Wm3::Stream& stream);
    static Bytes SaveObject(Wm3::Object* object);
    // Loads and links without a stream set.
    static bool LoadAndLink(Wm3::Stream& stream, const Bytes& bytes);
    // Loads and links the first length bytes in a stream of its own, which is
    // destroyed before the call returns; the lines logged meanwhile go to lines.
    static bool LoadAlone(const Bytes& bytes, std::size_t length, std::vector<std::string>& lines);

private:
    TestSupport::TempDir mDir;
    TestSupport::CurrentDirectory mCurrent{mDir.Path()};
};

}

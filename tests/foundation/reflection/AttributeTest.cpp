/*
 * Checks the reflection attributes: how each value kind is saved and loaded, how values are copied
 * and compared, the script get and set methods each kind exposes, and how class and instance
 * declarations make attributes. The helpers let a test add one instance attribute to a plain
 * Object and cut its value bytes out of the saved stream. The script tests fetch a method's native
 * function by name from the kind's Rtti and call it directly on the attribute.
 */
#include "foundation/reflection/Attribute.h"

#include "foundation/script/ScriptMethodDescriptor.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeDouble.h"
#include "foundation/reflection/AttributeFloat.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeMatrix3f.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeQuaternionf.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeVector2f.h"
#include "foundation/reflection/AttributeVector3f.h"
#include "foundation/reflection/AttributeWstring.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/reflection/InstanceAttributeDeclaration.h"

#include "StreamTestClasses.h"

#include <gtest/gtest.h>

using namespace StreamTestClasses;
using namespace Wm3;

namespace
{

using AttributeTest = StreamTest;

// The native function of a record's own method of that name.
template <class Function>
Function FindMethod(const Rtti& type, const char* name)
{
    // This is a linear scan over the methods the record itself lists, comparing each signature's
    // name.
    for (int i = 0; i < type.GetMethodQuantity(); ++i)
    {
        if (type.GetMethod(i)->GetSignature().GetName() == String(name))
        {
            // The stored function is untyped, so the caller picks the exact pointer type through
            // the template argument.
            return reinterpret_cast<Function>(type.GetMethod(i)->GetFunction());
        }
    }
    // On a miss a failure is recorded and null is returned to the caller.
    ADD_FAILURE() << "no method " << name << " on " << type.GetName();
    return nullptr;
}

// The bytes an object with the one instance attribute saves after the attribute's
// class name, i.e. the value.
Bytes SavedValue(Object* object)
{
    const Bytes bytes = StreamTest::SaveObject(object);
    const AttributeDeclaration* declaration = object->GetInstanceAttribute(0);
    const std::string kind = declaration->GetValueType()->GetName();
    // The value type's name is written just before the value, so the tail after it is the value
    // alone when the object holds only this one attribute.
    const std::size_t at = Find(bytes, kind);
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at + kind.size()), bytes.end());
}

// Adds an instance attribute of kind Kind under the given name and returns it as that kind; the
// static_cast assumes the attribute just added is a Kind.
template <class Kind>
SmartPointer<Kind> Instance(Object& object, const char* name)
{
    object.AddInstanceAttribute(name, Kind::ClassType());
    return static_cast<Kind*>(object.GetAttribute(name).Get());
}

}

// Each case fills a fresh Object with one attribute named v, then checks the saved value bytes,
// that GetValueSize equals their count, and that a loaded copy saves the same bytes.
TEST_F(AttributeTest, ValueKindsSaveTheirEncodings)
{
    struct Case
    {
        const char* what;
        std::function<void(Object&)> fill;
        Bytes expected;
    };
    // Unset strings and a null object each save as a single zero int. A lone surrogate in a wide
    // string also saves as that zero int. Quaternionf(1, 2, 3, 4) saves as 2, 3, 4, 1, so the
    // first constructor argument goes last.
    const Case cases[] = {
        {"int", [](Object& o) { Instance<AttributeInt>(o, "v")->Set(-2); }, ByteWriter().Int(-2).Get()},
        {"float", [](Object& o) { Instance<AttributeFloat>(o, "v")->Set(0.5f); }, ByteWriter().Float(0.5f).Get()},
        {"double", [](Object& o) { Instance<AttributeDouble>(o, "v")->Set(-1.25); },
            ByteWriter().Double(-1.25).Get()},
        {"bool", [](Object& o) { Instance<AttributeBool>(o, "v")->Set(true); }, ByteWriter().Byte(1).Get()},
        {"empty string", [](Object& o) { Instance<AttributeString>(o, "v"); }, ByteWriter().Int(0).Get()},
        {"string", [](Object& o) { Instance<AttributeString>(o, "v")->Set("ab"); }, ByteWriter().Text("ab").Get()},
        {"wide string", [](Object& o) { Instance<AttributeWstring>(o, "v")->Set(u"\u00e4\u20ac"); },
            ByteWriter().Text("\xC3\xA4\xE2\x82\xAC").Get()},
        {"wide string with a surrogate", [](Object& o) { Instance<AttributeWstring>(o, "v")->Set(u"a\xD800"); },
            ByteWriter().Int(0).Get()},
        {"vector2", [](Object& o) { Instance<AttributeVector2f>(o, "v")->Set(Vector2f(1.0f, 2.0f)); },
            ByteWriter().Float(1.0f).Float(2.0f).Get()},
        {"vector3", [](Object& o) { Instance<AttributeVector3f>(o, "v")->Set(Vector3f(1.0f, 2.0f, 3.0f)); },
            ByteWriter().Float(1.0f).Float(2.0f).Float(3.0f).Get()},
        {"quaternion", [](Object& o) { Instance<AttributeQuaternionf>(o, "v")->Set(Quaternionf(1, 2, 3, 4)); },
            ByteWriter().Float(2).Float(3).Float(4).Float(1).Get()},
        {"matrix", [](Object& o) { Instance<AttributeMatrix3f>(o, "v")->Set(Matrix3f(1, 2, 3, 4, 5, 6, 7, 8, 9)); },
            ByteWriter().Float(1).Float(2).Float(3).Float(4).Float(5).Float(6).Float(7).Float(8).Float(9).Get()},
        {"null object", [](Object& o) { Instance<AttributeObject>(o, "v"); }, ByteWriter().Int(0).Get()},
    };
    for (const Case& c : cases)
    {
        SmartPointer<Object> object(new Object);
        c.fill(*object);
        SmartPointer<Attribute> attribute = object->GetAttribute("v");
        // SavedValue saves the object itself, so the object must already hold its attribute here.
        EXPECT_EQ(SavedValue(object), c.expected) << c.what;
        EXPECT_EQ(attribute->GetValueSize(), static_cast<int>(c.expected.size())) << c.what;

        Stream stream;
        // The loaded object is the stream's first object; saving it again must give the original
        // bytes.
        ASSERT_TRUE(LoadAndLink(stream, SaveObject(object))) << c.what;
        EXPECT_EQ(SavedValue(stream.GetObjectAt(0)), c.expected) << c.what << " round trip";
    }
}

// Builds a stream by hand whose last record is an instance attribute named flag of kind
// Wm3.AttributeBool with the value byte 7.
TEST_F(AttributeTest, AnyNonZeroByteLoadsAsTrue)
{
    const Bytes bytes = ByteWriter()
                            .Header()
                            .Int(0)
                            .Int(0)
                            .Int(0)
                            .Text("Wm3.Object").Int(1).Text("o")
                            .Int(1).Text("flag").Text("Wm3.AttributeBool").Byte(7)
                            .Get();
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    ASSERT_EQ(stream.GetLinkedObjectQuantity(), 1);
    SmartPointer<Attribute> flag = stream.GetLinkedObject(0)->GetAttribute("flag");
    // A bool saves as 1 but loads any nonzero byte as true.
    EXPECT_TRUE(static_cast<AttributeBool*>(flag.Get())->Get());
}

// Shows that CopyValue and Equals act only on fixed-size values of the same kind.
TEST_F(AttributeTest, CopyAndEqualsTakeFixedSizeValuesOfOneKindOnly)
{
    SmartPointer<AttributeString> a(new AttributeString);
    SmartPointer<AttributeString> b(new AttributeString);
    a->Set("a");
    b->CopyValue(*a);
    // CopyValue leaves a string unchanged.
    EXPECT_TRUE(b->Get().IsEmpty()) << "variable-size values are not copied";
    // Equals is false for a string even against itself.
    EXPECT_FALSE(a->Equals(*a));

    SmartPointer<AttributeInt> i(new AttributeInt);
    SmartPointer<AttributeFloat> f(new AttributeFloat);
    i->Set(0x3F800000);
    // Copying from an int leaves the float at its default 0.
    f->CopyValue(*i);
    EXPECT_EQ(f->Get(), 0.0f) << "another kind";

    SmartPointer<AttributeVector3f> u(new AttributeVector3f);
    SmartPointer<AttributeVector3f> v(new AttributeVector3f);
    u->Set(Vector3f(1, 2, 3));
    // Two vectors of one kind differ until the copy, after which Equals holds.
    EXPECT_FALSE(v->Equals(*u));
    v->CopyValue(*u);
    EXPECT_EQ(v->Get().z, 3.0f);
    EXPECT_TRUE(v->Equals(*u));
}

// Holder's class attributes Count, Speed, Label and Target are bound to its members, so the script
// set methods write straight into those members and get reads them back.
TEST_F(AttributeTest, ScriptMethodsGetAndSetTheBoundValues)
{
    SmartPointer<Holder> holder(new Holder);
    SmartPointer<Attribute> count = holder->GetAttribute("Count");
    FindMethod<void (*)(AttributeInt*, int)>(AttributeInt::ClassType(), "set")(
        static_cast<AttributeInt*>(count.Get()), 12);
    EXPECT_EQ(holder->mCount, 12);
    EXPECT_EQ(FindMethod<int (*)(AttributeInt*)>(AttributeInt::ClassType(), "get")(
                  static_cast<AttributeInt*>(count.Get())),
        12);

    SmartPointer<Attribute> speed = holder->GetAttribute("Speed");
    FindMethod<void (*)(AttributeFloat*, float)>(AttributeFloat::ClassType(), "set")(
        static_cast<AttributeFloat*>(speed.Get()), 1.5f);
    EXPECT_EQ(holder->mSpeed, 1.5f);

    SmartPointer<Attribute> label = holder->GetAttribute("Label");
    FindMethod<void (*)(AttributeString*, String)>(AttributeString::ClassType(), "set")(
        static_cast<AttributeString*>(label.Get()), String("go"));
    EXPECT_STREQ(FindMethod<String (*)(AttributeString*)>(AttributeString::ClassType(), "get")(
                     static_cast<AttributeString*>(label.Get()))
                     .GetText(),
        "go");

    SmartPointer<Object> other(new Object);
    SmartPointer<Attribute> target = holder->GetAttribute("Target");
    auto setObject = FindMethod<void (*)(AttributeObject*, Object*)>(AttributeObject::ClassType(), "set");
    setObject(static_cast<AttributeObject*>(target.Get()), other);
    EXPECT_EQ(holder->mTarget.Get(), other.Get());
    // Two references: the test's own pointer and the holder's mTarget.
    EXPECT_EQ(other->GetReferences(), 2);
    // Setting the object already held must leave the reference count where it was.
    setObject(static_cast<AttributeObject*>(target.Get()), other);
    EXPECT_EQ(other->GetReferences(), 2) << "setting the held object changes no count";
    EXPECT_EQ(FindMethod<Object* (*)(AttributeObject*)>(AttributeObject::ClassType(), "get")(
                  static_cast<AttributeObject*>(target.Get())),
        other.Get());

    // Instance attributes on a plain Object hold their own values, and the script methods work on
    // those too.
    SmartPointer<Object> plain(new Object);
    SmartPointer<AttributeDouble> weight = Instance<AttributeDouble>(*plain, "Weight");
    // The SmartPointer converts to the raw attribute pointer the native function expects.
    FindMethod<void (*)(AttributeDouble*, double)>(AttributeDouble::ClassType(), "set")(weight, 0.125);
    EXPECT_EQ(FindMethod<double (*)(AttributeDouble*)>(AttributeDouble::ClassType(), "get")(weight), 0.125);
    SmartPointer<AttributeBool> flag = Instance<AttributeBool>(*plain, "Flag");
    FindMethod<void (*)(AttributeBool*, bool)>(AttributeBool::ClassType(), "set")(flag, true);
    EXPECT_TRUE(FindMethod<bool (*)(AttributeBool*)>(AttributeBool::ClassType(), "get")(flag));
}

// A class declaration makes a new attribute on every call, each bound to the same member of the
// given object. An instance declaration hands back its one attribute, which owns its value.
TEST_F(AttributeTest, ClassDeclarationsMakeNewAttributesAndInstanceDeclarationsKeepOne)
{
    SmartPointer<Holder> holder(new Holder);
    ClassAttributeDeclaration* count = Holder::ClassType().FindClassAttribute("Count");
    SmartPointer<Attribute> first;
    SmartPointer<Attribute> second;
    count->CreateAttribute(first, holder);
    count->CreateAttribute(second, holder);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(first->GetValuePointer(), &holder->mCount);
    EXPECT_EQ(second->GetValuePointer(), &holder->mCount);
    EXPECT_STREQ(first->GetName().GetText(), "Count");

    InstanceAttributeDeclaration instance(String("Own"), &AttributeInt::ClassType());
    instance.CreateAttribute(first, holder);
    // The second call passes no object yet still returns the same attribute as the first.
    instance.CreateAttribute(second, nullptr);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_TRUE(first->OwnsValue());

    // A type that is not an attribute yields no attribute.
    ClassAttributeDeclaration notAnAttribute(String("Plain"), &Object::ClassType(), 7, count->GetBinder(), 2);
    notAnAttribute.CreateAttribute(first, holder);
    EXPECT_EQ(first.Get(), nullptr);
    // The abstract Attribute type also yields none.
    InstanceAttributeDeclaration abstractKind(String("Abstract"), &Attribute::ClassType());
    abstractKind.CreateAttribute(first, holder);
    EXPECT_EQ(first.Get(), nullptr);
}

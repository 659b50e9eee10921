/*
 * Exercises Object's reference counting through SmartPointer, along with names, live-object
 * bookkeeping, type casts and instance attributes. It then covers the streaming side: attribute
 * lookup, script methods, copying and the text form. Counted lets tests watch through sAlive how
 * many such objects remain, and LogCapture collects log lines for comparison. Objects are created
 * with no reference and rely on the first SmartPointer taking the count from 0 to 1 and the last
 * release deleting them. The streaming tests use the fixture's SaveObject and LoadAndLink helpers.
 */
#include "foundation/reflection/AttributeDeclaration.h"
#include "foundation/core/HashTable.h"
#include "foundation/core/Set.h"
#include "foundation/object/Object.h"
#include "foundation/script/ScriptMethodDescriptor.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/reflection/AttributeFloat.h"
#include "foundation/reflection/AttributeInt.h"

#include "Counted.h"
#include "StreamTestClasses.h"
#include "TestClasses.h"
#include "support/FreshProcess.h"
#include "support/LogCapture.h"
#include "support/SavedObjects.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bzlib.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

using TestClasses::Counted;
using TestClasses::Shape;
using TestClasses::Square;
using TestSupport::DecodeBase64;
using TestSupport::LogCapture;
using Wm3::Array;
using Wm3::AttributeDeclaration;
using Wm3::DynamicCast;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::String;

namespace
{

// An instance-attribute declaration that carries only a name and creates no attribute, which is
// all the lookups by name need.
class NamedDeclaration : public AttributeDeclaration
{
public:
    explicit NamedDeclaration(const char* name)
        : AttributeDeclaration(String(name), nullptr)
    {
    }
    void CreateAttribute(SmartPointer<Wm3::Attribute>&, Object*) override {}
};

class Decorated : public Object
{
public:
    // Appends to the protected instance-attribute list directly, so duplicate names can be added
    // and their order checked.
    void AddDeclaration(const char* name) { mInstanceAttributes.Append(new NamedDeclaration(name)); }
};

}

TEST(ObjectTest, SmartPointersCountReferencesAndDeleteAtZero)
{
    auto* object = new Counted;
    EXPECT_EQ(object->GetReferences(), 0);
    {
        SmartPointer<Counted> first(object);
        EXPECT_EQ(object->GetReferences(), 1);
        {
            SmartPointer<Counted> second = first;
            // A base-class SmartPointer shares the same count, so three pointers give three
            // references and leaving the scope returns the count to one.
            SmartPointer<Object> base = second;
            EXPECT_EQ(object->GetReferences(), 3);
        }
        EXPECT_EQ(object->GetReferences(), 1);
        // Moving hands the reference over: the source goes null and the count stays at one, so
        // nothing is deleted until moved leaves scope.
        SmartPointer<Counted> moved = std::move(first);
        EXPECT_EQ(first.Get(), nullptr);
        EXPECT_EQ(object->GetReferences(), 1);
        EXPECT_EQ(Counted::sAlive, 1);
    }
    EXPECT_EQ(Counted::sAlive, 0);
}

TEST(ObjectTest, AssigningTheHeldObjectNeverDropsItsLastReference)
{
    auto* object = new Counted;
    SmartPointer<Counted> only(object);
    // Reassigning the object already held, as a raw pointer or through an alias of the same
    // SmartPointer, must leave the count at one. Releasing before taking the new reference would
    // delete the object in the middle of the assignment.
    only = object;
    EXPECT_EQ(object->GetReferences(), 1);
    const SmartPointer<Counted>& alias = only;
    only = alias;
    EXPECT_EQ(object->GetReferences(), 1);

    SmartPointer<Counted> other(object);
    // other still holds the object, so dropping only's reference keeps it alive.
    only = nullptr;
    EXPECT_EQ(Counted::sAlive, 1);
    only = other;
    other = only;
    EXPECT_EQ(object->GetReferences(), 2);
    EXPECT_EQ(Counted::sAlive, 1);

    other = new Counted;
    EXPECT_EQ(Counted::sAlive, 2);
    // Once other was pointed at the second object, only held the first object alone, so this
    // assignment drops the first object's last reference.
    only = other;
    EXPECT_EQ(Counted::sAlive, 1) << "the first object lost its last reference";
    other = nullptr;
    only = nullptr;
    EXPECT_EQ(Counted::sAlive, 0);
}

TEST(ObjectTest, ReferencesTakenFromSeveralThreadsBalance)
{
    auto* object = new Counted;
    SmartPointer<Counted> held(object);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Four threads each take and drop 10000 references. Any lost update would leave the count
        // off from the single reference held here.
        threads.emplace_back([object]
        {
            for (int i = 0; i < 5000; ++i)
            {
                SmartPointer<Counted> local(object);
                SmartPointer<Counted> copy = local;
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(object->GetReferences(), 1);
    EXPECT_EQ(Counted::sAlive, 1);
}

TEST(ObjectTest, ArraysAndSetsOfSmartPointersHoldOneReferencePerElement)
{
    auto* object = new Counted;
    {
        Array<SmartPointer<Object>> array(2, 1);
        array.Append(object);
        array.Append(object);
        EXPECT_EQ(object->GetReferences(), 2);
        // Storing the same object over itself keeps two references, one per element.
        array.SetAt(1, object);
        EXPECT_EQ(object->GetReferences(), 2);
        // The third append grows the array, and the moved elements must keep their references
        // rather than double or drop them.
        array.Append(object);
        EXPECT_EQ(object->GetReferences(), 3) << "growing moves the references";
        // Shrinking releases the dropped elements, and RemoveAll then releases the last one, which
        // deletes the object.
        array.SetQuantity(1);
        EXPECT_EQ(object->GetReferences(), 1);
        array.RemoveAll();
        EXPECT_EQ(Counted::sAlive, 0);

        auto* second = new Counted;
        array.Append(second);
        Array<SmartPointer<Object>> copy;
        // Assigning the array copies each SmartPointer, adding one reference per element. Both
        // arrays release theirs when the scope ends.
        copy = array;
        EXPECT_EQ(second->GetReferences(), 2);
    }
    EXPECT_EQ(Counted::sAlive, 0);

    auto* member = new Counted;
    {
        Wm3::Set<SmartPointer<Object>> set;
        EXPECT_TRUE(set.Insert(member));
        // A duplicate insert is refused and takes no extra reference.
        EXPECT_FALSE(set.Insert(member));
        EXPECT_EQ(member->GetReferences(), 1);
        EXPECT_STREQ(set.GetElementTypeText(), "Object");
        EXPECT_STREQ(set.GetElementTypeName(true), "Wm3.AttributeObject");
    }
    EXPECT_EQ(Counted::sAlive, 0);
}

TEST(ObjectTest, NamesAndMemorySize)
{
    Object object;
    EXPECT_EQ(object.GetMemorySize(), 61);
    object.SetName("abc");
    EXPECT_EQ(object.GetMemorySize(), 64);
    // An object finds itself by its own name, and names are compared case-sensitively.
    EXPECT_EQ(object.FindObjectByName(String("abc")), &object);
    EXPECT_EQ(object.FindObjectByName(String("ABC")), nullptr);

    Array<Object*> found;
    // FindAllObjectsByName appends: the second call matches nothing and leaves the one entry from
    // the first.
    object.FindAllObjectsByName(String("abc"), found);
    object.FindAllObjectsByName(String("x"), found);
    ASSERT_EQ(found.GetQuantity(), 1);
    EXPECT_EQ(found[0], &object);
    EXPECT_EQ(object.GetReferences(), 0) << "found objects gain no reference";
}

TEST(ObjectTest, LiveObjectsAreCountedFromConstructionToDestruction)
{
    // The count is compared with its value on entry, since objects from other tests may still be
    // alive.
    const int before = Object::GetLiveObjectCount();
    {
        Object a;
        Square b;
        EXPECT_EQ(Object::GetLiveObjectCount(), before + 2);
        EXPECT_TRUE(Object::HasLiveObjectRegistry());
    }
    EXPECT_EQ(Object::GetLiveObjectCount(), before);
}

TEST(ObjectTest, DynamicCastFollowsTheTypeRecords)
{
    Square square;
    Object* object = &square;
    EXPECT_EQ(DynamicCast<Square>(object), &square);
    // DynamicCast accepts the exact type and any of its bases, and returns null for a base object
    // or a null pointer.
    EXPECT_EQ(DynamicCast<Shape>(object), &square);
    EXPECT_EQ(DynamicCast<Object>(object), &square);
    Object plain;
    EXPECT_EQ(DynamicCast<Square>(&plain), nullptr);
    EXPECT_EQ(DynamicCast<Square>(static_cast<Object*>(nullptr)), nullptr);
    TestClasses::Event event;
    // Event's record descends from RttiObject but not from Object, so the cast to Object fails
    // even though the object is an RttiObject.
    EXPECT_EQ(DynamicCast<Object>(static_cast<Wm3::RttiObject*>(&event)), nullptr)
        << "an event's record does not descend from Object's";
    EXPECT_TRUE(square.IsDerivedFrom(Shape::ClassType()));
    EXPECT_EQ(&square.GetType(), &Square::ClassType());
}

TEST(ObjectTest, InstanceAttributesAreFoundInListOrder)
{
    Decorated object;
    object.AddDeclaration("Score");
    object.AddDeclaration("Team");
    object.AddDeclaration("Score");
    // With Score declared twice, lookup returns the first declaration every time, and names match
    // case-sensitively.
    AttributeDeclaration* first = object.FindInstanceAttributeDeclaration("Score");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, object.FindInstanceAttributeDeclaration("Score"));
    EXPECT_EQ(object.FindInstanceAttributeDeclaration("score"), nullptr);

    // The names list keeps every declaration, duplicates included, in append order.
    const Array<String> names = object.GetInstanceAttributeNames();
    ASSERT_EQ(names.GetQuantity(), 3);
    EXPECT_STREQ(names[0].GetText(), "Score");
    EXPECT_STREQ(names[1].GetText(), "Team");
    EXPECT_STREQ(names[2].GetText(), "Score");
}

TEST(ObjectTest, LiveObjectReportListsTypeAndNameOfEachObject)
{
    // Runs in a fresh process so the report lists only the square. Both path spellings must reach
    // the same report.txt, with the second report following the first. Each report holds its
    // title, one line per live object and trailing blank lines.
    EXPECT_IN_FRESH_PROCESS({
        TestSupport::TempDir dir;
        Square square;
        square.SetName("sq");
        Object::LogLiveObjects((dir.Path().string() + "\\report.txt").c_str(), "first");
        Object::LogLiveObjects((dir.Path().string() + "/report.txt").c_str(), "second");
        std::ifstream file(dir / "report.txt");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "first\ntype = Wm3.TestSquare, name = sq\n\n\nsecond\ntype = Wm3.TestSquare, name = sq\n\n\n");
    });
}

TEST(ObjectTest, DestroyLogsAndALaterLockUseCreatesTheLockAfresh)
{
    LogCapture capture;
    // Destroy logs one line, and a SmartPointer made afterwards must still count references
    // normally.
    Object::Destroy();
    EXPECT_THAT(capture.Messages(), testing::ElementsAre("|Object::Destroy()"));
    SmartPointer<Object> object(new Object);
    EXPECT_EQ(object->GetReferences(), 1);
}

TEST(ObjectTest, TablesKeyedBySmartPointersHashTheAddress)
{
    Wm3::HashTable<SmartPointer<Object>, int> table(128);
    SmartPointer<Object> object(new Object);
    // The key is stored as a SmartPointer and takes a second reference; removing all entries gives
    // it back.
    EXPECT_TRUE(table.Insert(object, 5));
    EXPECT_EQ(object->GetReferences(), 2) << "the key holds a reference";
    const Wm3::HashTable<Object*, int> byAddress(128);
    // A SmartPointer key hashes the same as its raw address in a table of the same size.
    EXPECT_EQ(table.HashFunction(object), byAddress.HashFunction(object.Get()));
    ASSERT_NE(table.Find(object), nullptr);
    EXPECT_EQ(*table.Find(object), 5);
    table.RemoveAll();
    EXPECT_EQ(object->GetReferences(), 1);
}

namespace
{

using ObjectStreamingTest = StreamTestClasses::StreamTest;

// Scans Object's type record for a script method whose signature has this name and returns its
// function, or null when none matches.
Wm3::ScriptFunction FindObjectMethod(const char* name)
{
    const Wm3::Rtti& type = Object::ClassType();
    for (int i = 0; i < type.GetMethodQuantity(); ++i)
    {
        if (type.GetMethod(i)->GetSignature().GetName() == String(name))
        {
            return type.GetMethod(i)->GetFunction();
        }
    }
    return nullptr;
}

}

TEST_F(ObjectStreamingTest, InstanceAttributesHideClassAttributesOfTheirName)
{
    SmartPointer<StreamTestClasses::Holder> holder(new StreamTestClasses::Holder);
    holder->mCount = 4;
    // Count is a class attribute bound to the member itself, so its value pointer is mCount's
    // address. An unknown name gives null.
    SmartPointer<Wm3::Attribute> count = holder->GetAttribute("Count");
    ASSERT_NE(count.Get(), nullptr);
    EXPECT_EQ(&count->GetType(), &Wm3::AttributeInt::ClassType());
    EXPECT_EQ(count->GetValuePointer(), &holder->mCount);
    EXPECT_EQ(holder->GetAttribute("Nothing").Get(), nullptr);

    // An instance attribute of the same name then hides the class attribute from GetAttribute, and
    // it has a different type.
    holder->AddInstanceAttribute("Count", Wm3::AttributeFloat::ClassType());
    SmartPointer<Wm3::Attribute> hidden = holder->GetAttribute("Count");
    EXPECT_EQ(&hidden->GetType(), &Wm3::AttributeFloat::ClassType());
    static_cast<Wm3::AttributeFloat*>(hidden.Get())->Set(0.5f);

    // Saving writes the class attribute through its own declaration all the same.
    Wm3::Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, SaveObject(holder)));
    auto* loaded = static_cast<StreamTestClasses::Holder*>(stream.GetObjectAt(0));
    // After a save and load both values come back: mCount through the class declaration, and 0.5
    // through the instance attribute.
    EXPECT_EQ(loaded->mCount, 4);
    EXPECT_EQ(static_cast<Wm3::AttributeFloat*>(loaded->GetAttribute("Count").Get())->Get(), 0.5f);
}

TEST_F(ObjectStreamingTest, ObjectDeclaresItsTwoScriptMethods)
{
    // The script function is called through a plain function pointer that takes the object first.
    // The signature is the one the test expects getAttributeById to have.
    auto getById = reinterpret_cast<SmartPointer<Wm3::Attribute> (*)(Object*, int)>(
        FindObjectMethod("getAttributeById"));
    ASSERT_NE(getById, nullptr);
    SmartPointer<StreamTestClasses::DerivedHolder> holder(new StreamTestClasses::DerivedHolder);
    SmartPointer<Wm3::Attribute> weight = getById(holder, 0);
    ASSERT_NE(weight.Get(), nullptr);
    EXPECT_STREQ(weight->GetName().GetText(), "Weight") << "the class's own index 0 before its base's";
    // Index 3 names Label, and 4 lies past the last attribute, giving null.
    SmartPointer<Wm3::Attribute> label = getById(holder, 3);
    ASSERT_NE(label.Get(), nullptr);
    EXPECT_STREQ(label->GetName().GetText(), "Label");
    EXPECT_EQ(getById(holder, 4).Get(), nullptr);

    auto logInfo = reinterpret_cast<void (*)(const String&)>(FindObjectMethod("logInfo"));
    ASSERT_NE(logInfo, nullptr);
    LogCapture capture;
    // The text is logged as given, and %s is not taken as a format directive.
    logInfo(String("100%s done"));
    EXPECT_THAT(capture.Messages(), testing::ElementsAre("|100%s done"));
}

TEST_F(ObjectStreamingTest, ACopyLeavesAnObjectWithoutReferencesAlive)
{
    StreamTestClasses::Holder holder;
    holder.SetName("stack");
    holder.mCount = 8;
    // holder lives on the stack with no references. Copy and SerializeToString must not take and
    // release one, because reaching zero deletes the object.
    SmartPointer<Object> copy = holder.Copy();
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(static_cast<StreamTestClasses::Holder*>(copy.Get())->mCount, 8);
    EXPECT_STREQ(copy->GetName().GetText(), "stack");
    EXPECT_EQ(holder.GetReferences(), 0);
    EXPECT_FALSE(holder.SerializeToString(0).IsEmpty());
    EXPECT_EQ(holder.GetReferences(), 0);
}

TEST_F(ObjectStreamingTest, TheTextFormIsBase64OfTheCompressedPrefixAndSavedBytes)
{
    SmartPointer<Object> object(new Object);
    object->SetName("abc");
    // The test traces the layout: byte 0 is '1', the int at byte 1 is the length before
    // compression, and bzip2 data starts at byte 5.
    const String text = object->SerializeToString(0x01020304);
    const std::vector<char> block = DecodeBase64(text.GetText());
    ASSERT_GT(block.size(), 5u);
    EXPECT_EQ(block[0], '1');
    const std::vector<char> saved = SaveObject(object);
    // The stored length counts the four-byte prefix, so an object that saves to n bytes stores n +
    // 4.
    EXPECT_EQ(StreamTestClasses::ReadInt(block, 1), static_cast<int>(saved.size()) + 4);

    std::vector<char> plain(saved.size() + 4);
    unsigned int length = static_cast<unsigned int>(plain.size());
    // Decompressing into exactly that many bytes must succeed and fill the buffer.
    ASSERT_EQ(BZ2_bzBuffToBuffDecompress(plain.data(), &length, const_cast<char*>(block.data() + 5),
                  static_cast<unsigned int>(block.size() - 5), 0, 0),
        BZ_OK);
    ASSERT_EQ(length, plain.size());
    // The decompressed block starts with the int passed to SerializeToString and goes on with
    // exactly the bytes SaveObject writes.
    EXPECT_EQ(StreamTestClasses::ReadInt(plain, 0), 0x01020304);
    EXPECT_EQ(std::vector<char>(plain.begin() + 4, plain.end()), saved);
}

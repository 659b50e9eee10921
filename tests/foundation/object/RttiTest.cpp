/*
 * Tests the type records: the base chain and depth they form, and registration by name when
 * statics are built. It also covers refusal of a second record with a taken name, the not-found
 * log, and class attributes found through a record's bases. Records made inside a test register on
 * construction and leave the table when destroyed, so tests can build small trees of their own.
 */
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/core/HashTable.h"
#include "foundation/object/Object.h"
#include "foundation/object/Rtti.h"

#include "TestClasses.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestClasses::Shape;
using TestClasses::Square;
using TestSupport::LogCapture;
using testing::ElementsAre;
using Wm3::ClassAttributeDeclaration;
using Wm3::FindRtti;
using Wm3::Object;
using Wm3::Rtti;
using Wm3::RttiObject;
using Wm3::String;

namespace
{

class TestDeclaration : public ClassAttributeDeclaration
{
public:
    // A class-attribute declaration with a name and index that creates nothing, which is all the
    // lookups need.
    TestDeclaration(const char* name, int index)
        : ClassAttributeDeclaration(String(name), nullptr, index, 0, 2)
    {
    }
    void CreateAttribute(Wm3::SmartPointer<Wm3::Attribute>&, Object*) override {}
};

// Walks the registered records with GetFirstRtti and GetNextRtti and returns their names in that
// order.
std::vector<std::string> RegisteredNames()
{
    std::vector<std::string> names;
    for (const Rtti* record = Rtti::GetFirstRtti(); record; record = Rtti::GetNextRtti())
    {
        names.emplace_back(record->GetName());
    }
    return names;
}

}

TEST(RttiTest, RecordsFormTheClassTree)
{
    EXPECT_EQ(RttiObject::ClassType().GetBase(), nullptr);
    EXPECT_EQ(RttiObject::ClassType().GetDepth(), 0);
    EXPECT_EQ(Object::ClassType().GetBase(), &RttiObject::ClassType());
    // Depth counts steps from RttiObject at 0, so Square sits three records below it.
    EXPECT_EQ(Square::ClassType().GetDepth(), 3);
    EXPECT_STREQ(Square::ClassType().GetName(), "Wm3.TestSquare");

    struct Case
    {
        const Rtti& record;
        const Rtti& other;
        bool derived;
    };
    // IsDerivedFrom holds for a record itself and for every record up its base chain, never
    // downward. Event derives from RttiObject without going through Object.
    const Case cases[] = {
        {Square::ClassType(), Square::ClassType(), true},
        {Square::ClassType(), Shape::ClassType(), true},
        {Square::ClassType(), Object::ClassType(), true},
        {Square::ClassType(), RttiObject::ClassType(), true},
        {Object::ClassType(), Square::ClassType(), false},
        {TestClasses::Event::ClassType(), Object::ClassType(), false},
        {TestClasses::Event::ClassType(), RttiObject::ClassType(), true},
        {RttiObject::ClassType(), Object::ClassType(), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.record.IsDerivedFrom(c.other), c.derived) << c.record.GetName() << " from " << c.other.GetName();
    }
}

TEST(RttiTest, StaticInitializationRegistersEveryRecordByName)
{
    for (const char* name : {"Wm3.RttiObject", "Wm3.Object", "Wm3.TestShape", "Wm3.TestSquare", "Wm3.TestEvent"})
    {
        const Rtti* record = FindRtti(String(name));
        ASSERT_NE(record, nullptr) << name;
        EXPECT_STREQ(record->GetName(), name);
    }
    EXPECT_EQ(FindRtti(String("Wm3.TestSquare")), &Square::ClassType());
}

TEST(RttiTest, ASecondRecordOfARegisteredNameIsRefusedWithOneLine)
{
    {
        LogCapture capture;
        // A record whose name is taken logs one line and leaves the table pointing at the first
        // record.
        const Rtti duplicate("Wm3.TestSquare", &Object::ClassType());
        EXPECT_EQ(FindRtti(String("Wm3.TestSquare")), &Square::ClassType());
        EXPECT_THAT(capture.Messages(),
            ElementsAre("objectsystem|Rtti: type Wm3.TestSquare already registered, a second class of the name is "
                        "refused"));
    }
    // Destroying the refused record must not remove the first record's entry.
    EXPECT_EQ(FindRtti(String("Wm3.TestSquare")), &Square::ClassType()) << "the duplicate's end keeps the first";

    {
        const Rtti temporary("Test.Temporary", &Object::ClassType());
        EXPECT_EQ(FindRtti(String("Test.Temporary")), &temporary);
    }
    // Captures the log so FindRtti's not-found listing stays out of the test output.
    LogCapture capture;
    EXPECT_EQ(FindRtti(String("Test.Temporary")), nullptr) << "a destroyed record leaves the table";
}

TEST(RttiTest, UnknownNamesAreLoggedWithEveryRegisteredNameInTableOrder)
{
    LogCapture capture;
    EXPECT_EQ(FindRtti(String("Wm3.Nothing")), nullptr);
    const std::vector<std::string> names = RegisteredNames();
    // Each registered name is logged indented and followed by a space, in the order GetFirstRtti
    // and GetNextRtti give.
    std::vector<std::string> expected{"|FindRtti: rtti Wm3.Nothing not found"};
    for (const std::string& name : names)
    {
        expected.push_back("|   " + name + " ");
    }
    EXPECT_EQ(capture.Messages(), expected);

    // Table order is bucket order, and a name's bucket follows from its length.
    const Wm3::HashTable<int, int> buckets(256);
    // Each name's bucket, hashed from its length in a 256-bucket table, must not come before the
    // previous name's bucket.
    for (std::size_t i = 1; i < names.size(); ++i)
    {
        EXPECT_LE(buckets.HashFunction(static_cast<int>(names[i - 1].size())),
            buckets.HashFunction(static_cast<int>(names[i].size())))
            << names[i - 1] << " before " << names[i];
    }
}

TEST(RttiTest, ClassAttributesAreRefusedOnATakenNameOrIndex)
{
    Rtti baseRecord("Test.AttributeBase", &Object::ClassType());
    Rtti derivedRecord("Test.AttributeDerived", &baseRecord);

    LogCapture capture;
    auto* a = new TestDeclaration("a", 0);
    EXPECT_TRUE(baseRecord.AddClassAttribute(a));
    EXPECT_TRUE(baseRecord.AddClassAttribute(new TestDeclaration("b", 1)));
    // Adding the same declaration again is refused by its name.
    EXPECT_FALSE(baseRecord.AddClassAttribute(a));

    TestDeclaration sameIndex("c", 0);
    // A new name on a taken index is refused. A name the base already uses is refused on the
    // derived record, even with a free index.
    EXPECT_FALSE(baseRecord.AddClassAttribute(&sameIndex));
    TestDeclaration nameInBase("a", 5);
    EXPECT_FALSE(derivedRecord.AddClassAttribute(&nameInBase));
    EXPECT_TRUE(derivedRecord.AddClassAttribute(new TestDeclaration("x", 0))) << "indices are per record";

    EXPECT_THAT(capture.Messages(),
        ElementsAre("|Class-attribute a already exists in class Test.AttributeBase",
            "|Class-Attribute c, index 0 already used", "|Class-attribute with name a already exists"));
}

TEST(RttiTest, ClassAttributesAreFoundInTheRecordOrItsBasesAndListedBaseFirst)
{
    Rtti base("Test.ListBase", &Object::ClassType());
    Rtti derived("Test.ListDerived", &base);
    auto* count = new TestDeclaration("Count", 0);
    base.AddClassAttribute(count);
    base.AddClassAttribute(new TestDeclaration("Name", 1));
    derived.AddClassAttribute(new TestDeclaration("Speed", 0));

    // Lookup goes from a record up to its bases, so derived finds the base's Count but the base
    // never sees a derived attribute. Names are case-sensitive.
    EXPECT_EQ(derived.FindClassAttribute("Count"), count);
    EXPECT_EQ(derived.FindClassAttribute("count"), nullptr);
    EXPECT_EQ(base.FindClassAttribute("Speed"), nullptr);

    // The base's names come first, then the record's own.
    const Wm3::Array<const char*>& names = derived.GetClassAttributeNames();
    ASSERT_EQ(names.GetQuantity(), 3);
    EXPECT_STREQ(names[0], "Count");
    EXPECT_STREQ(names[1], "Name");
    EXPECT_STREQ(names[2], "Speed");

    // Late is added after the names were read, so the returned count stays at three.
    derived.AddClassAttribute(new TestDeclaration("Late", 1));
    EXPECT_EQ(derived.GetClassAttributeNames().GetQuantity(), 3) << "the list is built once";
}

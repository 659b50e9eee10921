/*
 * Checks the script type table: eight value types in a fixed order, each with its index, name,
 * word count, value class and attribute class, and the lookups by name and by attribute class that
 * lead back to them. It also checks that type 6 carries one alias per registered Rtti record.
 * Attribute declarations take their script type from their value type or from a sub-type name, and
 * a declaration whose attribute class has no script type keeps none and logs one message.
 */
#include "foundation/script/ScriptType.h"

#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeDouble.h"
#include "foundation/reflection/AttributeFloat.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeVector2f.h"
#include "foundation/reflection/AttributeVector3f.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"

#include "StreamTestClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Wm3;
using StreamTestClasses::StreamTest;
using TestSupport::LogCapture;
using testing::ElementsAre;

namespace
{

using ScriptTypeTest = StreamTest;

}

TEST_F(ScriptTypeTest, TheTableHoldsTheEightValueTypesInOrder)
{
    // Expected row of the table; entries[i] is compared with GetScriptType(i), so the array's
    // order is the order the test requires.
    struct Entry
    {
        const char* name;
        int words;
        int valueClass;
        // Null only for void, which has no attribute class and so skips the
        // FindScriptTypeByAttribute check below.
        const Rtti* attribute;
    };
    const Entry entries[] = {
        {"void", 0, 0, nullptr},
        {"bool", 1, 1, &AttributeBool::ClassType()},
        {"int", 1, 1, &AttributeInt::ClassType()},
        {"float", 1, 2, &AttributeFloat::ClassType()},
        {"double", 2, 2, &AttributeDouble::ClassType()},
        {"String", 1, 3, &AttributeString::ClassType()},
        {"Wm3.Object", 1, 3, &AttributeObject::ClassType()},
        {"Wm3.Vector3f", 1, 3, &AttributeVector3f::ClassType()},
    };
    ASSERT_EQ(GetScriptTypeQuantity(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const ScriptType& type = GetScriptType(i);
        EXPECT_EQ(type.GetIndex(), i);
        EXPECT_STREQ(type.GetName().GetText(), entries[i].name);
        EXPECT_EQ(type.GetWordCount(), entries[i].words) << entries[i].name;
        EXPECT_EQ(type.GetValueClass(), entries[i].valueClass) << entries[i].name;
        EXPECT_EQ(type.GetAttributeType(), entries[i].attribute) << entries[i].name;
        // A lookup by a type's own name gives its index with alias -1, while a lookup by an alias
        // name gives a non-negative alias (see the next test).
        EXPECT_EQ(FindScriptType(String(entries[i].name)), (ScriptTypeRef{i, -1}));
        if (entries[i].attribute)
        {
            EXPECT_EQ(FindScriptTypeByAttribute(*entries[i].attribute), &type);
        }
    }
    // Vector2f attributes have no script type, which the Typeless declaration in the last test
    // also relies on.
    EXPECT_EQ(FindScriptTypeByAttribute(AttributeVector2f::ClassType()), nullptr);
    // An unknown name yields a default-constructed ScriptTypeRef rather than an error.
    EXPECT_EQ(FindScriptType(String("long")), ScriptTypeRef{});
}

TEST_F(ScriptTypeTest, EveryTypeNameDenotesTheObjectType)
{
    int records = 0;
    for (const Rtti* record = Rtti::GetFirstRtti(); record; record = Rtti::GetNextRtti())
    {
        ++records;
    }
    // Type 6 is Wm3.Object; it has as many aliases as there are Rtti records counted above, one
    // per class.
    const Array<String>& aliases = GetScriptType(6).GetAliases();
    EXPECT_EQ(aliases.GetQuantity(), records);
    const ScriptTypeRef holder = FindScriptType(String("Wm3.TestHolder"));
    EXPECT_EQ(holder.mType, 6);
    ASSERT_GE(holder.mAlias, 0);
    EXPECT_STREQ(aliases[holder.mAlias].GetText(), "Wm3.TestHolder");
}

TEST_F(ScriptTypeTest, DeclarationsTakeTheScriptTypeOfTheirValueOrSubType)
{
    const auto* count = StreamTestClasses::Holder::ClassType().FindClassAttribute("Count");
    ASSERT_NE(count, nullptr);
    ASSERT_NE(count->GetScriptType(), nullptr);
    // The declared value type resolves to type 2, int, with alias 0, so a declaration's reference
    // carries an alias index rather than -1.
    EXPECT_EQ(*count->GetScriptType(), (ScriptTypeRef{2, 0}));

    ClassAttributeDeclaration typed(String("Typed"), &AttributeObject::ClassType(), 0, nullptr, 2,
        String("Wm3.TestHolder"));
    ASSERT_NE(typed.GetScriptType(), nullptr);
    // An object attribute with a sub-type name takes the same reference as looking that name up,
    // here an alias of type 6.
    EXPECT_EQ(*typed.GetScriptType(), FindScriptType(String("Wm3.TestHolder")));

    LogCapture capture;
    ClassAttributeDeclaration typeless(String("Typeless"), &AttributeVector2f::ClassType(), 0, nullptr, 2,
        String("int"));
    // With no script type for Vector2f, the sub-type name cannot apply: the declaration keeps none
    // and logs the single message checked below.
    EXPECT_EQ(typeless.GetScriptType(), nullptr);
    EXPECT_THAT(capture.Messages(),
        ElementsAre("|AttributeDeclaration::AttributeDeclaration, subTypeName not supported typeless attributes"));
}

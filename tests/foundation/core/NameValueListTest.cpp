/*
 * Checks NameValueList, whose entries array holds names and values alternately, so a value follows
 * its name. Find matches names ignoring case, starting at the given index and comparing only slots
 * of that index's parity. GetValue returns the slot after the first matching name, and HasValue
 * compares that value exactly. Passing the shared String::Null() object to HasValue accepts any
 * value, provided the name exists.
 */
#include "foundation/core/NameValueList.h"

#include <gtest/gtest.h>

using Wm3::NameValueList;
using Wm3::String;

namespace
{

// Pairs are formed purely by position in the order the entries are given.
NameValueList MakeList(std::initializer_list<const char*> entries)
{
    NameValueList list;
    for (const char* entry : entries)
    {
        list.GetEntries().Append(String(entry));
    }
    return list;
}

}

TEST(NameValueListTest, NamesMatchIgnoringCaseAtTheStartsParity)
{
    const NameValueList list = MakeList({"Mode", "fast", "LANG", "de", "mode", "slow"});
    EXPECT_EQ(list.Find(String("mode"), 0), 0);
    EXPECT_EQ(list.Find(String("mode"), 2), 4);
    EXPECT_EQ(list.Find(String("fast"), 0), -1) << "values are not names";
    // Starting at an odd index searches only the odd slots, so the value "fast" is found there.
    EXPECT_EQ(list.Find(String("fast"), 1), 1);
    EXPECT_STREQ(list.GetValue(String("MODE")).GetText(), "fast");
    // A missing name gives an empty String.
    EXPECT_TRUE(list.GetValue(String("size")).IsEmpty());
}

TEST(NameValueListTest, HasValueComparesValuesExactlyOrAcceptsTheNullMarker)
{
    const NameValueList list = MakeList({"Mode", "fast", "LANG", "de", "mode", "slow"});
    EXPECT_TRUE(list.HasValue(String("mode"), String("slow")));
    EXPECT_FALSE(list.HasValue(String("mode"), String("Slow")));
    // The marker accepts any value of a present name, but an absent name still fails.
    EXPECT_TRUE(list.HasValue(String("lang"), String::Null()));
    EXPECT_FALSE(list.HasValue(String("size"), String::Null()));

    const NameValueList withNullText = MakeList({"lang", "de"});
    EXPECT_FALSE(withNullText.HasValue(String("lang"), String("null")))
        << "only the shared marker object is a wildcard";
    const NameValueList nullValue = MakeList({"lang", "null"});
    // A String reading "null" counts as an ordinary value, so it matches only a stored "null".
    EXPECT_TRUE(nullValue.HasValue(String("lang"), String("null")));
}

TEST(NameValueListTest, EmptyListAndNameWithoutValue)
{
    const NameValueList empty;
    EXPECT_EQ(empty.Find(String("a"), 0), -1);
    EXPECT_TRUE(empty.GetValue(String("a")).IsEmpty());
    EXPECT_FALSE(empty.HasValue(String("a"), String::Null()));

    const NameValueList dangling = MakeList({"a", "1", "b"});
    // A trailing name without a value gives back the name itself rather than an empty String.
    EXPECT_STREQ(dangling.GetValue(String("b")).GetText(), "b");
}

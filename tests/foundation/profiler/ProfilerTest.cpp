/*
 * Exercises Profiler, ProfileNode and ProfileEntry through their text reports. Each test drives
 * Begin/End pairs or adds samples directly, then parses a node's report with Lines into name,
 * minimum, maximum, sum and count. The tests check nesting, merging by name, child order, pausing
 * and suspended sampling. Nodes form a tree through SetParent or AttachToRoot, and a node's report
 * covers its whole subtree.
 */
#include "foundation/profiler/Profiler.h"

#include "foundation/object/Rtti.h"
#include "foundation/profiler/ProfileEntry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using Wm3::ProfileEntry;
using Wm3::ProfileNode;
using Wm3::Profiler;
using Wm3::String;

namespace
{

// One parsed report line, with each number exactly as sscanf read it back from the text.
struct Line
{
    std::string name;
    double minimum;
    double maximum;
    double sum;
    int count;
};

// The report's lines, each checked for the "name,%.3f,%.3f,%.3f,%d\n" form.
std::vector<Line> Lines(const ProfileNode& node)
{
    std::vector<Line> lines;
    const std::string report = node.GetReport().GetText();
    // Walks the report one line-feed-terminated line at a time, starting each pass just after the
    // previous line feed.
    std::size_t start = 0;
    while (start < report.size())
    {
        const std::size_t end = report.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "every line ends with a line feed";
        const std::string text = report.substr(start, end - start);
        // The name is everything before the first comma, so the numbers are read starting from
        // that comma.
        const std::size_t comma = text.find(',');
        Line line{text.substr(0, comma), 0, 0, 0, 0};
        char check[128];
        EXPECT_EQ(std::sscanf(text.c_str() + comma, ",%lf,%lf,%lf,%d", &line.minimum, &line.maximum, &line.sum,
                      &line.count),
            4)
            << text;
        // The numbers are printed again with three decimals and compared with the original text. A
        // line ",1.000,1.000,1.000,1" survives this, while ",1.0,1.0,1.0,1" would print back as
        // ",1.000,..." and fail.
        std::snprintf(check, sizeof(check), ",%.3f,%.3f,%.3f,%d", line.minimum, line.maximum, line.sum, line.count);
        EXPECT_EQ(text.substr(comma), check);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The section names alone, in the order the report lists them.
std::vector<std::string> Names(const ProfileNode& node)
{
    std::vector<std::string> names;
    for (const Line& line : Lines(node))
    {
        names.push_back(line.name);
    }
    return names;
}

}

TEST(ProfilerTest, ABeginAndEndAddOneSample)
{
    Profiler profiler(String("p"));
    profiler.Begin("draw");
    EXPECT_EQ(profiler.End("draw"), 0);
    const std::vector<Line> lines = Lines(profiler);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, "draw");
    EXPECT_EQ(lines[0].count, 1);
    // With a single lap, the shortest lap, the longest lap and the total are all that one timing.
    EXPECT_EQ(lines[0].minimum, lines[0].maximum);
    EXPECT_EQ(lines[0].minimum, lines[0].sum);
}

TEST(ProfilerTest, OnlyTheOutermostOfNestedPairsIsMeasured)
{
    Profiler profiler(String("p"));
    profiler.Begin("update");
    profiler.Begin("update");
    // End returns how many Begins of that name are still open. Two Begins followed by one End
    // leaves 1, and the section still counts as running.
    EXPECT_EQ(profiler.End("update"), 1);
    EXPECT_TRUE(Lines(profiler).empty()) << "a section still running has no line";
    EXPECT_EQ(profiler.End("update"), 0);
    // The third End has no Begin to match. It returns 0, and the count checked below stays at 1.
    EXPECT_EQ(profiler.End("update"), 0) << "an End without a Begin does nothing";
    ASSERT_EQ(Lines(profiler).size(), 1u);
    EXPECT_EQ(Lines(profiler)[0].count, 1);

    // A name found by its text from another buffer is the same section.
    const std::string copy = "update";
    // The pointer differs from the literal used in End, yet the count reaches 2 with only one
    // entry, so sections are matched by their text.
    profiler.Begin(copy.c_str());
    profiler.End("update");
    EXPECT_EQ(Lines(profiler)[0].count, 2);
    EXPECT_EQ(profiler.GetEntryQuantity(), 1);
}

TEST(ProfilerTest, TheRootMergesSectionsOfOneNameAcrossItsSubtree)
{
    Profiler first(String("first"));
    Profiler second(String("second"));
    // Both profilers become children of the shared root, so the root's report covers them both.
    first.AttachToRoot();
    second.AttachToRoot();
    ProfileNode* root = ProfileNode::GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName().GetText(), "root");
    // first runs "frame" once and second runs it twice, giving the merged count of 3.
    for (Profiler* profiler : {&first, &second, &second})
    {
        profiler->Begin("frame");
        profiler->End("frame");
    }
    first.Begin("only first");
    first.End("only first");
    // This section is left running, so it adds no line, and the root reports 2 lines rather than
    // 3.
    second.Begin("never ended");

    const std::vector<Line> lines = Lines(*root);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "frame");
    EXPECT_EQ(lines[0].count, 3);
    EXPECT_EQ(lines[1].name, "only first");
    // A child's own report holds only its own sections, not the ones merged at the root.
    EXPECT_THAT(Names(second), testing::ElementsAre("frame"));
}

TEST(ProfilerTest, ChildrenReportBeforeTheirParentInChildOrder)
{
    ProfileNode parent(String("parent"));
    ProfileNode older(String("older"));
    ProfileNode younger(String("younger"));
    // older is attached before younger, and this order decides that older's lines come first.
    older.SetParent(&parent);
    younger.SetParent(&parent);
    parent.AddEntry(String("own"))->AddSample(1.0);
    younger.AddEntry(String("shared"))->AddSample(2.0);
    older.AddEntry(String("first"))->AddSample(0.5);
    older.AddEntry(String("shared"))->AddSample(4.0);
    // An entry with no samples prints no line, so this report has 3 lines and not 4.
    parent.AddEntry(String("empty"));

    const std::vector<Line> lines = Lines(parent);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].name, "first");
    // "shared" merges younger's 2.0 with older's 4.0 into minimum 2, maximum 4, sum 6 and count 2.
    // It is listed where it first appears, inside older's lines.
    EXPECT_EQ(lines[1].name, "shared");
    EXPECT_EQ(lines[1].minimum, 2.0);
    EXPECT_EQ(lines[1].maximum, 4.0);
    EXPECT_EQ(lines[1].sum, 6.0);
    EXPECT_EQ(lines[1].count, 2);
    EXPECT_EQ(lines[2].name, "own");

    // Moving a child keeps the order of the others.
    older.SetParent(&younger);
    ASSERT_EQ(parent.GetChildQuantity(), 1);
    EXPECT_EQ(parent.GetChild(0), &younger);
    EXPECT_EQ(older.GetParent(), &younger);
    // A null parent detaches the node from younger.
    older.SetParent(nullptr);
    EXPECT_EQ(younger.GetChildQuantity(), 0);
    EXPECT_EQ(older.GetParent(), nullptr);
}

// The timer slots and section tables start small: sections far past their first
// size, and past the tables' full size, keep their own slots and samples, a lap
// begun before they grew still measures from its Begin, and a name found by its
// text from another buffer still finds its section.
TEST(ProfilerTest, SectionsPastTheFirstSizeTimeAndReportAsTheFirstDo)
{
    Profiler profiler(String("p"));
    profiler.Begin("outer");
    std::vector<std::string> names;
    // 300 sections, each with its own name, to push the slots and tables well past their starting
    // size.
    for (int i = 0; i < 300; ++i)
    {
        names.push_back("s" + std::to_string(i));
    }
    for (int round = 0; round < 2; ++round)
    {
        for (const std::string& name : names)
        {
            profiler.Begin(name.c_str());
        }
        for (const std::string& name : names)
        {
            EXPECT_EQ(profiler.End(name.c_str()), 0) << name;
        }
    }
    // This loop iterates over a copy of the names, so these Begin calls pass pointers the earlier
    // rounds never saw. Two rounds plus this pass give each section a count of 3.
    for (const std::string& name : std::vector<std::string>(names))
    {
        profiler.Begin(name.c_str());
        profiler.End(name.c_str());
    }
    // The sleep keeps "outer" running well beyond all the short sections, giving it a clear lower
    // bound.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(profiler.End("outer"), 0);

    const std::vector<Line> lines = Lines(profiler);
    ASSERT_EQ(lines.size(), names.size() + 1);
    EXPECT_EQ(profiler.GetEntryQuantity(), static_cast<int>(names.size()) + 1);
    EXPECT_EQ(lines[0].name, "outer");
    EXPECT_EQ(lines[0].count, 1);
    EXPECT_GE(lines[0].sum, 0.015) << "the lap begun before the slots grew";
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(lines[i + 1].name, names[i]);
        EXPECT_EQ(lines[i + 1].count, 3) << names[i];
        // No short section may record a lap as long as outer's whole run. Sharing outer's slot
        // would break this.
        EXPECT_LE(lines[i + 1].maximum, lines[0].sum) << names[i] << " timed on a slot of its own";
    }
}

TEST(ProfilerTest, PausingStopsTheWholeSubtreeAndItsRunningSections)
{
    ProfileNode parent(String("parent"));
    Profiler child(String("child"));
    child.SetParent(&parent);
    child.Begin("section");
    child.Begin("section");
    // Pausing the parent pauses its child as well. The Begin issued while paused is not counted as
    // a nesting level.
    parent.SetPaused(true);
    EXPECT_TRUE(child.IsPaused());
    child.Begin("section");
    EXPECT_EQ(child.End("section"), 0);
    parent.SetPaused(false);
    // After resuming, End returns 0 instead of 1 because the pause dropped both open Begins
    // without recording a sample.
    EXPECT_EQ(child.End("section"), 0) << "the pause reset the nesting";
    EXPECT_TRUE(Lines(child).empty());
    child.Begin("section");
    EXPECT_EQ(child.End("section"), 0);
    EXPECT_EQ(Lines(child).size(), 1u);
}

TEST(ProfilerTest, ANodeThatDiesLeavesItsChildrenDetached)
{
    ProfileNode child(String("child"));
    ProfileNode other(String("other"));
    {
        ProfileNode parent(String("parent"));
        // child hangs under parent, and parent hangs under other. When parent is destroyed at the
        // end of this block, both links are undone.
        child.SetParent(&parent);
        parent.SetParent(&other);
        EXPECT_EQ(other.GetChildQuantity(), 1);
    }
    EXPECT_EQ(child.GetParent(), nullptr);
    EXPECT_EQ(other.GetChildQuantity(), 0);
    child.SetParent(&other);
    EXPECT_EQ(other.GetChildQuantity(), 1);
}

TEST(ProfilerTest, SuspendedSamplingAddsNothing)
{
    ProfileEntry entry(String("e"));
    // Suspension is set through a static call, not on the entry. It is turned off again before any
    // checks so the later samples count.
    ProfileEntry::SetSamplingSuspended(true);
    entry.AddSample(1.0);
    ProfileEntry::SetSamplingSuspended(false);
    EXPECT_FALSE(entry.HasSamples());
    entry.AddSample(3.0);
    entry.AddSample(1.0);
    // Only the two samples taken after resuming count: minimum 1, maximum 3, count 2.
    EXPECT_EQ(entry.GetMinimum(), 1.0);
    EXPECT_EQ(entry.GetMaximum(), 3.0);
    EXPECT_EQ(entry.GetCount(), 2);
}

TEST(ProfilerTest, TheFacilityHasItsTypeRecord)
{
    // The profiler's type record is registered under "SmartProfiler" and derives directly from
    // Wm3.Object.
    const Wm3::Rtti* type = Wm3::LookupRtti(String("SmartProfiler"));
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetBase()->GetName(), "Wm3.Object");
}

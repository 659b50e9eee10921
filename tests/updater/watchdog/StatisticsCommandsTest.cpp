/*
 * Runs the statistics console commands against a small tree set as the global statistics root:
 * root holds entry 1, its child a holds 2 and 3, a's child b holds 4, and root's child c is empty.
 * CreateStatisticsCommands registers the commands for as long as the returned objects live, and
 * ExecuteConsoleCommand finds them by exact name. Each fixture deletes the root when it ends, so
 * no tree reaches the next test.
 */
#include "updater/watchdog/ConsoleCommand.h"

#include "UpdaterTestFiles.h"
#include "support/LogCapture.h"
#include "updater/watchdog/StatisticsNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Updater::StatisticsNode;
using Wm3::String;

namespace
{

// A node that shows its name and remembers how it was frozen.
class NamedNode : public StatisticsNode
{
public:
    NamedNode(const String& name, std::vector<std::string>& frozen)
        : StatisticsNode(name), mFrozen(frozen)
    {
    }

    String GetValueText() const override { return "value of " + GetName(); }
    void SetFrozen(bool frozen) override { mFrozen.push_back(frozen ? "1" : "0"); }

private:
    // Refers to the fixture's vector, which outlives the tree because the fixture's destructor
    // body deletes the root before the members are destroyed.
    std::vector<std::string>& mFrozen;
};

class StatisticsCommandsTest : public testing::Test
{
protected:
    StatisticsCommandsTest()
        : mCommands(Updater::CreateStatisticsCommands())
    {
        auto root = std::make_unique<NamedNode>("root", mFrozen);
        root->GetEntries() = {1};
        StatisticsNode* a = root->AddChild(std::make_unique<StatisticsNode>("a"));
        a->GetEntries() = {2, 3};
        a->AddChild(std::make_unique<NamedNode>("b", mFrozen))->GetEntries() = {4};
        root->AddChild(std::make_unique<StatisticsNode>("c"));
        Updater::SetStatisticsRoot(std::move(root));
    }

    ~StatisticsCommandsTest() override { Updater::DeleteStatisticsRoot(); }

    // The command's results, or "failed".
    std::vector<std::string> Run(const char* name, const std::vector<String>& arguments)
    {
        std::vector<String> results;
        // A false return means no command of that name ran; it becomes "failed" so that it differs
        // from an empty result list.
        if (!Updater::ExecuteConsoleCommand(name, arguments, results))
        {
            return {"failed"};
        }
        return UpdaterTest::Texts(results);
    }

    TestSupport::LogCapture mLog;
    std::vector<std::string> mFrozen;
    std::vector<std::unique_ptr<Updater::ConsoleCommand>> mCommands;
};

using Texts = std::vector<std::string>;

}

TEST_F(StatisticsCommandsTest, GetStatAndListStatWalkFromTheRoot)
{
    struct Case
    {
        const char* mCommand;
        std::vector<String> mPath;
        Texts mResults;
    };
    // Paths start below the root, so b is found only as a then b. A missing node gives an error
    // text for GetStat but only an empty list for ListStat, and the plain node a shows its entries
    // as "2 3".
    const Case cases[] = {
        {"GetStat", {}, {"value of root"}},
        {"GetStat", {"a", "b"}, {"value of b"}},
        {"GetStat", {"a"}, {"2 3"}},
        {"GetStat", {"a", "x"}, {"statistics not found"}},
        {"GetStat", {"b"}, {"statistics not found"}},
        {"ListStat", {}, {"a", "c"}},
        {"ListStat", {"a"}, {"b"}},
        {"ListStat", {"c"}, {}},
        {"ListStat", {"x"}, {}},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(Run(test.mCommand, test.mPath), test.mResults) << test.mCommand << " " << test.mPath.size();
    }
    // Once the root is gone, GetStat reports not found and ListStat answers nothing rather than
    // failing.
    Updater::DeleteStatisticsRoot();
    EXPECT_EQ(Run("GetStat", {}), Texts{"statistics not found"});
    EXPECT_EQ(Run("ListStat", {}), Texts{});
}

TEST_F(StatisticsCommandsTest, ResetStatZeroesEveryEntryAndFreezeStatSetsTheState)
{
    // ResetStat ignores its argument and zeroes the entries of every node, the root and b
    // included.
    EXPECT_EQ(Run("ResetStat", {"ignored"}), Texts{});
    EXPECT_EQ(Run("GetStat", {"a"}), Texts{"0 0"});
    EXPECT_EQ(Updater::FindStatisticsNode({"a", "b"})->GetEntries(), std::vector<int>{0});
    EXPECT_EQ(Updater::GetStatisticsRoot()->GetEntries(), std::vector<int>{0});

    EXPECT_EQ(Run("FreezeStat", {}), Texts{});
    EXPECT_TRUE(Updater::IsStatisticsFrozen());
    // Only the exact argument "0" unfreezes; "00" below freezes just as "1" and no argument do.
    EXPECT_EQ(Run("FreezeStat", {"0"}), Texts{});
    EXPECT_FALSE(Updater::IsStatisticsFrozen());
    EXPECT_EQ(Run("FreezeStat", {"1"}), Texts{});
    EXPECT_EQ(Run("FreezeStat", {"00"}), Texts{});
    EXPECT_TRUE(Updater::IsStatisticsFrozen());
    // Only the root hears of it.
    EXPECT_EQ(mFrozen, (Texts{"1", "0", "1", "1"}));
}

TEST_F(StatisticsCommandsTest, CommandsAreKnownWhileTheyLive)
{
    EXPECT_EQ(mCommands[0]->GetUsage(), String("GetStat;[<parentN id>;...;<parent0 id>];<statistics id>"));
    EXPECT_EQ(mCommands[3]->GetArgumentCount(), 1);
    // Names match case-sensitively, and an unknown name is logged.
    EXPECT_EQ(Run("getstat", {}), Texts{"failed"});
    EXPECT_EQ(mLog.Messages(), Texts{"|unknown console command: getstat"});
    {
        // A second command of a taken name does not replace the first, nor remove it.
        const std::vector<std::unique_ptr<Updater::ConsoleCommand>> again = Updater::CreateStatisticsCommands();
    }
    EXPECT_EQ(Run("ListStat", {}), (Texts{"a", "c"}));
    mCommands.clear();
    EXPECT_EQ(Run("ListStat", {}), Texts{"failed"});
}

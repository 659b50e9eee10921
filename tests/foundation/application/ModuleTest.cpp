/*
 * Checks the module registry's life cycle. Each module appends its letter, after a step mark, to a
 * shared trace: i for Initialize, b and a for the iteration hooks, ~ for destruction.
 */
#include "foundation/application/Module.h"

#include <gtest/gtest.h>

#include <string>

using Wm3::Module;

namespace
{

std::string gsTrace;

class TracedModule : public Module
{
public:
    TracedModule(char name, bool keep)
        : mName(name), mKeep(keep)
    {
    }
    ~TracedModule() override { gsTrace += std::string("~") + mName; }
    bool Initialize() override
    {
        gsTrace += std::string("i") + mName;
        return mKeep;
    }
    void BeforeIteration() override { gsTrace += std::string("b") + mName; }
    void AfterIteration() override { gsTrace += std::string("a") + mName; }

private:
    char mName;
    bool mKeep;
};

}

TEST(ModuleTest, ModulesThatDeclineAreDroppedAndTheRestIterated)
{
    Wm3::AddModule(new TracedModule('A', true));
    Wm3::AddModule(new TracedModule('B', false));
    Wm3::AddModule(new TracedModule('C', false));
    Wm3::AddModule(new TracedModule('D', true));
    gsTrace.clear();
    Wm3::InitializeModules();
    // A module whose Initialize returns false is deleted right after the call, and the module
    // added after it is still initialized.
    EXPECT_EQ(gsTrace, "iAiB~BiC~CiD") << "two neighbours that decline are both dropped";
    EXPECT_EQ(Wm3::GetModuleCount(), 2);

    gsTrace.clear();
    Wm3::BeginModuleIteration();
    Wm3::EndModuleIteration();
    // Every before hook runs, in order of addition, ahead of every after hook.
    EXPECT_EQ(gsTrace, "bAbDaAaD");

    gsTrace.clear();
    Wm3::DeleteModules();
    EXPECT_EQ(gsTrace, "~A~D");
    EXPECT_EQ(Wm3::GetModuleCount(), 0);
}

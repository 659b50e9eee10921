#include "foundation/object/Main.h"

#include <gtest/gtest.h>

namespace
{

// Every effects test runs after the engine's start-up lists, as a program's scene
// does: the class factories are installed and the default render states exist.
class EffectsTestEnvironment : public testing::Environment
{
public:
    void SetUp() override { Wm3::Main::Initialize(); }
};

[[maybe_unused]] testing::Environment* const gsEnvironment =
    testing::AddGlobalTestEnvironment(new EffectsTestEnvironment);

}

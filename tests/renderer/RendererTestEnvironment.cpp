#include "foundation/object/Main.h"

#include <gtest/gtest.h>

namespace
{

// The renderer's tests run after the engine's start-up lists: the class
// factories exist and so do the default render states the renderer applies.
class RendererTestEnvironment : public testing::Environment
{
public:
    void SetUp() override { Wm3::Main::Initialize(); }
};

[[maybe_unused]] testing::Environment* const gsEnvironment =
    testing::AddGlobalTestEnvironment(new RendererTestEnvironment);

}

#pragma once

#include "foundation/object/Main.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

namespace GameTest
{

// Installs the class factories and declarations (Main::Initialize) before each test;
// its report of objects that earlier tests left alive goes to a temporary folder.
class ClassesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const TestSupport::TempDir directory;
        const TestSupport::CurrentDirectory current(directory.Path());
        Wm3::Main::Initialize();
    }
};

}

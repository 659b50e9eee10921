#pragma once

#include "EngineClasses.h"
#include "RecordingApplication.h"
#include "foundation/application/CommandLine.h"
#include "support/StubSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An initialized system with a recording application whose clock the test sets,
// and the engine's event classes installed. The system keeps the search path and
// owns the text table.
class InputSystemFixture : public testing::Test
{
protected:
    explicit InputSystemFixture(Wm3::FileLocator* locator = nullptr, Wm3::TextTable* texts = nullptr)
        : mCommandLine("prog -installation AAECAwQFBgcICQoLDA0ODw==")
    {
        InitializeEngineClasses();
        (void)mSystem.Initialize(locator, &mCommandLine, texts, nullptr, &mApplication);
    }

    std::vector<std::string> EventTexts() const { return mApplication.EventTexts(); }

    Wm3::CommandLine mCommandLine;
    RecordingApplication mApplication;
    TestSupport::StubSystem mSystem;
};

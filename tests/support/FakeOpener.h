#pragma once

#include "support/TestData.h"

#include <string>

namespace TestSupport
{

// Puts a stand-in "xdg-open" first on the search path for the object's lifetime;
// it records the arguments of each call on a line of its own, each followed by '|'.
class FakeOpener
{
public:
    FakeOpener();
    ~FakeOpener();
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // What the opener was given, waiting for a first call; empty when none came.
    std::string Arguments() const;
    // Whether the opener has run, allowing it a moment to start.
    bool Ran() const;

private:
    TempDir mDirectory;
    std::string mPath;
};

}

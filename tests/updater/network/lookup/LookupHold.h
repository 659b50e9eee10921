#pragma once

namespace LookupTest
{

// A resolver stub for the whole test program, which defines getaddrinfo: lookups
// of HeldHost never reach the C library and fail as unknown names; while a
// LookupHold lives, each waits first until the hold ends or 30 s have passed.
// Every other name goes to the C library's getaddrinfo.
class LookupHold
{
public:
    // The name whose lookups are held: under ".invalid", which no resolver knows.
    static constexpr const char* HeldHost = "held.lookup.invalid";

    LookupHold();
    // Lets the held lookups return and waits (up to 30 s) until their threads
    // have left the stub and ended, so that none is left at exit.
    ~LookupHold();
    LookupHold(const LookupHold&) = delete;
    LookupHold& operator=(const LookupHold&) = delete;

    // Lookups of HeldHost that are waiting in the stub now.
    int GetWaiting() const;
};

}

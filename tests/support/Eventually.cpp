/*
 * Polls a condition every 5 ms against a 20-second steady-clock deadline and answers whether it
 * became true.
 */
#include "support/Eventually.h"

#include <chrono>
#include <thread>

namespace TestSupport
{

bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is asked before the deadline is checked, so one that already holds returns
    // true without sleeping.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}

#pragma once

namespace Wm3
{

// Double-precision constants: compile-time values, valid in every static
// initializer.
class Mathd
{
public:
    // The double nearest 4 * atan(1).
    static constexpr double PI = 3.14159265358979323846;
};

}

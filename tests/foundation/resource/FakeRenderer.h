#pragma once

#include <cstdint>

namespace Wm3
{
class Renderer;
}

namespace TestClasses
{

// Renderers as the arrays see them: distinct addresses that are never followed.
inline Wm3::Renderer* FakeRenderer(std::uintptr_t n)
{
    return reinterpret_cast<Wm3::Renderer*>(n * 16);
}

}

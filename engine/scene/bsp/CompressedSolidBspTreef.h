#pragma once

#include "scene/bsp/CompressedSolidBspTree.h"

namespace Wm3
{

// A compressed solid BSP tree with float planes ("Wm3.CompressedSolidBspTreef").
class CompressedSolidBspTreef : public CompressedSolidBspTree<float>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;
};

}

WM3_REGISTER_CLASS(Wm3::CompressedSolidBspTreef);

#pragma once

#include "scene/bsp/CompressedSolidBspTree.h"

namespace Wm3
{

// A compressed solid BSP tree with double planes ("Wm3.CompressedSolidBspTreed").
class CompressedSolidBspTreed : public CompressedSolidBspTree<double>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;
};

}

WM3_REGISTER_CLASS(Wm3::CompressedSolidBspTreed);

#pragma once

#include "foundation/reflection/AttributeSet.h"

namespace Wm3
{

// Saved, loaded and handled exactly like AttributeSet, under its own type record
// and type text.
class AttributeSetSorted : public AttributeSet
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeSetSorted();
};

}

WM3_REGISTER_CLASS(Wm3::AttributeSetSorted);

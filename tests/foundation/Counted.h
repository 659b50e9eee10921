#pragma once

#include "foundation/object/Object.h"

namespace TestClasses
{

// Counts the objects of this class that are alive.
class Counted : public Wm3::Object
{
public:
    Counted() { ++sAlive; }
    ~Counted() override { --sAlive; }

    static inline int sAlive = 0;
};

}

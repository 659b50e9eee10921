#pragma once

#include "foundation/object/Object.h"

// Classes registered the way engine classes are, for the object-system tests. This
// header is included by several test files, as a class header is in the engine.
namespace TestClasses
{

// Abstract: a record and registration, no factory.
class Shape : public Wm3::Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    virtual int GetCorners() const = 0;
};
WM3_REGISTER_CLASS(Shape);

class Square : public Shape
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    ~Square() override;
    static void DeclareAttributes();

    int GetCorners() const override { return 4; }

    static int sDeclareAttributesCalls;
    static int sDestroyed;
};
WM3_REGISTER_CLASS(Square);

// Built on Object, but its record's base is "Wm3.RttiObject", as for the front
// end's event records.
class Event : public Wm3::Object
{
    WM3_DECLARE_RTTI;
};

}

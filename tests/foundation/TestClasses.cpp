/*
 * Defines the RTTI records and registration for the test classes. Square raises static counters in
 * its destructor and in DeclareAttributes, which the tests read.
 */
#include "TestClasses.h"

namespace TestClasses
{

WM3_IMPLEMENT_RTTI(Shape, Wm3::Object, "Wm3.TestShape");
WM3_IMPLEMENT_REGISTRATION(Shape);

WM3_IMPLEMENT_RTTI(Square, Shape, "Wm3.TestSquare");
WM3_IMPLEMENT_FACTORY(Square);

// Static counters that start at zero for the whole test run; tests compare their values before and
// after an action.
int Square::sDeclareAttributesCalls = 0;
int Square::sDestroyed = 0;

Square::~Square()
{
    ++sDestroyed;
}

void Square::DeclareAttributes()
{
    ++sDeclareAttributesCalls;
}

WM3_IMPLEMENT_RTTI(Event, Wm3::RttiObject, "Wm3.TestEvent");

}

/*
 * Default answers for every query: each returns false, the answer for a query a derived class does
 * not support.
 */
#include "foundation/math/Intersector.h"

namespace Wm3
{

bool Intersector::Test()
{
    return false;
}

bool Intersector::Find()
{
    return false;
}

bool Intersector::TestMoving(float, const Vector3f&, const Vector3f&)
{
    return false;
}

bool Intersector::FindMoving(float, const Vector3f&, const Vector3f&)
{
    return false;
}

}

#pragma once

#include "foundation/math/Vector3f.h"

namespace Wm3
{

// The base of the intersection queries between two objects, which a query holds
// by reference and does not own. Test answers whether they meet, Find also where;
// the moving forms ask the same of the objects moving with constant velocities
// over the times [0, tmax]. A query that a class does not support answers false.
// Arithmetic is single precision with the zero tolerance 1e-6.
class Intersector
{
public:
    enum
    {
        IT_EMPTY = 0,
        IT_POINT = 1,
        IT_SEGMENT = 2
    };

    virtual ~Intersector() = default;

    virtual bool Test();
    virtual bool Find();
    virtual bool TestMoving(float tmax, const Vector3f& velocity0, const Vector3f& velocity1);
    virtual bool FindMoving(float tmax, const Vector3f& velocity0, const Vector3f& velocity1);

    // The first time of contact that a moving query found.
    float GetContactTime() const { return mContactTime; }
    // IT_EMPTY, IT_POINT or IT_SEGMENT, for the queries that find a set of points.
    int GetIntersectionType() const { return mIntersectionType; }

protected:
    Intersector() = default;

    float mContactTime = 0.0f;
    int mIntersectionType = IT_EMPTY;
};

}

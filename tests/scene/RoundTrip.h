#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace Wm3
{
class Rtti;
}

// The object-file round trip every loadable class goes through.
namespace SceneTest
{

struct RoundTripEntry
{
    const char* name;
    std::function<Wm3::SmartPointer<Wm3::Object>()> build;
    // A load reverses the spatial's state and light lists (and a grid's cells
    // within a bucket), so the first save comes back after a second load.
    bool reverses;
    // The alternative effects of the record's Spatial part, which versions before
    // 1.02 do not hold; -1 for a record without a Spatial part.
    int spatialEffects;
    // Other bytes of the record that versions after 1.01 added.
    int versionedBytes = 0;
};

// ExpectRoundTrip (ObjectFiles.h) of the object the entry builds.
void ExpectRoundTrip(const RoundTripEntry& entry);
// Every class with a factory that derives from one of the roots has exactly one
// entry, unless it is named among the classes another harness covers.
void ExpectEveryClassCovered(const std::vector<RoundTripEntry>& entries,
    std::initializer_list<const Wm3::Rtti*> roots, std::initializer_list<const char*> coveredElsewhere = {});

}

/*
 * Drives the object-file round trip for a table of entries and checks that the table names each
 * loadable class under the given roots; the byte comparison itself is the ExpectRoundTrip overload
 * from ObjectFiles.h.
 */
#include "RoundTrip.h"

#include "ObjectFiles.h"
#include "foundation/object/Rtti.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace SceneTest
{

using namespace Wm3;

void ExpectRoundTrip(const RoundTripEntry& entry)
{
    // One test loops over the whole table, so the trace names the entry in any failure.
    SCOPED_TRACE(entry.name);
    const SmartPointer<Object> original = entry.build();
    ExpectRoundTrip(original, entry.name, entry.reverses, entry.spatialEffects, entry.versionedBytes);
}

void ExpectEveryClassCovered(const std::vector<RoundTripEntry>& entries, std::initializer_list<const Rtti*> roots,
    std::initializer_list<const char*> coveredElsewhere)
{
    std::set<std::string> covered;
    for (const RoundTripEntry& entry : entries)
    {
        covered.insert(entry.name);
    }
    const std::set<std::string> elsewhere(coveredElsewhere.begin(), coveredElsewhere.end());
    int loadable = 0;
    for (const Rtti* type = Rtti::GetFirstRtti(); type; type = Rtti::GetNextRtti())
    {
        // A type CreateFromRtti makes nothing for is skipped, as is one named in coveredElsewhere.
        const SmartPointer<Object> made = Object::CreateFromRtti(*type);
        if (!made || elsewhere.count(type->GetName()) != 0)
        {
            continue;
        }
        for (const Rtti* root : roots)
        {
            if (type->IsDerivedFrom(*root))
            {
                EXPECT_EQ(covered.count(type->GetName()), 1u) << type->GetName();
                // A type is counted once for each root it derives from, so a class under two roots
                // adds two.
                ++loadable;
            }
        }
    }
    // An entry naming no such type raises covered.size() but never loadable, so it fails here; the
    // set also folds duplicate names into one.
    EXPECT_EQ(loadable, static_cast<int>(covered.size()));
}

}

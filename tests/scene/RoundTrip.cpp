#include "RoundTrip.h"

#include "ObjectFiles.h"
#include "foundation/object/Rtti.h"
#include "foundation/objectfile/StreamVersion.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace SceneTest
{

using namespace Wm3;

void ExpectRoundTrip(const RoundTripEntry& entry)
{
    SCOPED_TRACE(entry.name);
    const SmartPointer<Object> original = entry.build();
    ASSERT_NE(original.Get(), nullptr);
    ASSERT_STREQ(original->GetType().GetName(), entry.name);
    original->SetName(String("round trip"));
    // The stream refuses a save whose objects write other than their disk size.
    const Bytes first = Save(original);
    ASSERT_FALSE(first.empty());
    const SmartPointer<Object> loaded = Load(first);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_STREQ(loaded->GetType().GetName(), entry.name);
    EXPECT_EQ(loaded->GetMemorySize(), original->GetMemorySize());
    const Bytes second = Save(loaded);
    if (entry.reverses)
    {
        EXPECT_NE(second, first) << "the lists come back reversed";
        EXPECT_EQ(Save(Load(second)), first);
    }
    else
    {
        EXPECT_EQ(second, first);
    }

    // Before version 1.02 every object's record holds a word after its name,
    // and a Spatial part holds no alternative effects.
    const int older = original->GetDiskSize(StreamVersion(1, 1));
    const int current = original->GetDiskSize(StreamVersion());
    const int effects = entry.spatialEffects < 0 ? 0 : 4 + 4 * entry.spatialEffects;
    EXPECT_EQ(current - older, effects - 4 + entry.versionedBytes);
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
                ++loadable;
            }
        }
    }
    EXPECT_EQ(loadable, static_cast<int>(covered.size()));
}

}

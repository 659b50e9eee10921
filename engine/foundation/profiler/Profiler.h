#pragma once

#include "foundation/core/HashTable.h"
#include "foundation/profiler/ProfileNode.h"
#include "foundation/time/Timer.h"

#include <cstddef>
#include <memory>

namespace Wm3
{

// A profile node that times named sections of code: each Begin / End pair of a
// section adds the seconds between them to the section's entry. For nested pairs
// of one section only the outermost pair is measured. Section names are string
// literals: a section is found by the address of its name first, and by the text
// only on the first call from each literal. Every spatial object owns one, most
// of them timing a section or two, so the timer slots and the section tables
// start small and grow with the sections, the tables up to TABLE_SIZE buckets.
class Profiler : public ProfileNode
{
public:
    explicit Profiler(const String& name);
    ~Profiler() override;

    // Nothing while paused. Starts the section's lap when it is not running and
    // counts the nesting up.
    void Begin(const char* name);
    // 0 while paused, and for a section that is not running. Otherwise counts the
    // nesting down; the End that reaches 0 adds the lap to the section's entry and
    // answers 0, the others answer the nesting left.
    int End(const char* name);
    // As ProfileNode's; pausing also stops every running section of this profiler.
    void SetPaused(bool paused) override;

    // What a new profiler holds: itself, its first timer slots and the buckets of
    // its two section tables.
    static std::size_t GetInitialMemory();

private:
    static constexpr int INITIAL_SIZE = 4;
    static constexpr int TABLE_SIZE = 128;

    struct Section
    {
        ProfileEntry* mEntry;
        int mTimerSlot;
        int mNesting;
    };

    // The section of the name, made (with an entry and the next timer slot) when
    // it is new.
    Section& FindSection(const char* name);
    // Moves the sections into tables of more buckets once they hold as many
    // entries as buckets.
    void GrowTables();

    Timer mTimer{INITIAL_SIZE};
    // Owns the sections.
    std::unique_ptr<HashTable<String, Section*>> mSectionsByText;
    std::unique_ptr<HashTable<const char*, Section*>> mSectionsByAddress;
    int mNextTimerSlot = 0;
};

}

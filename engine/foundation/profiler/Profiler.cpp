/*
 * Maps section names to Section records through two tables: one keyed by the address of the
 * literal, which is tried first, and one keyed by its text. Each section owns an entry and a timer
 * slot. Begin and End keep a nesting count, so only the outermost pair reads lap times from the
 * timer.
 */
#include "foundation/profiler/Profiler.h"

#include "foundation/profiler/ProfileEntry.h"

#include <algorithm>
#include <cstdint>

namespace Wm3
{

Profiler::Profiler(const String& name)
    : ProfileNode(name),
      mSectionsByText(std::make_unique<HashTable<String, Section*>>(INITIAL_SIZE)),
      mSectionsByAddress(std::make_unique<HashTable<const char*, Section*>>(INITIAL_SIZE))
{
}

std::size_t Profiler::GetInitialMemory()
{
    // Each of the INITIAL_SIZE units counts one 64-bit value and two pointers. With 8-byte
    // pointers that is 4 * 24 = 96 bytes on top of the object itself.
    return sizeof(Profiler) + INITIAL_SIZE * (sizeof(std::int64_t) + 2 * sizeof(void*));
}

Profiler::~Profiler()
{
    // Each section appears once in the text table, while several addresses in the address table
    // can share it, so deleting through the text table frees each section once.
    for (Section** section = mSectionsByText->GetFirst(); section; section = mSectionsByText->GetNext())
    {
        delete *section;
    }
}

Profiler::Section& Profiler::FindSection(const char* name)
{
    if (Section** known = mSectionsByAddress->Find(name))
    {
        return **known;
    }
    const String text(name);
    Section* section = nullptr;
    // A second literal with the same text shares the existing section, so both feed one entry and
    // one timer slot.
    if (Section** named = mSectionsByText->Find(text))
    {
        section = *named;
    }
    else
    {
        section = new Section{AddEntry(text), mNextTimerSlot++, 0};
        mSectionsByText->Insert(text, section);
    }
    mSectionsByAddress->Insert(name, section);
    GrowTables();
    return *section;
}

void Profiler::GrowTables()
{
    const int size = mSectionsByAddress->GetTableSize();
    // The tables grow only when the address table holds at least as many entries as it has buckets
    // and is below TABLE_SIZE: 4, then 16, then 64, then 128 buckets.
    if (size >= TABLE_SIZE || mSectionsByAddress->GetQuantity() < size)
    {
        return;
    }
    const int grown = std::min(size * 4, TABLE_SIZE);
    auto byText = std::make_unique<HashTable<String, Section*>>(grown);
    String text;
    for (Section** section = mSectionsByText->GetFirst(&text); section; section = mSectionsByText->GetNext(&text))
    {
        byText->Insert(text, *section);
    }
    auto byAddress = std::make_unique<HashTable<const char*, Section*>>(grown);
    const char* name = nullptr;
    for (Section** section = mSectionsByAddress->GetFirst(&name); section;
         section = mSectionsByAddress->GetNext(&name))
    {
        byAddress->Insert(name, *section);
    }
    // The old tables are freed; the Section objects pass unchanged into the new ones.
    mSectionsByText = std::move(byText);
    mSectionsByAddress = std::move(byAddress);
}

void Profiler::Begin(const char* name)
{
    if (IsPaused())
    {
        return;
    }
    Section& section = FindSection(name);
    // Only the outermost Begin reads the slot, which starts the lap.
    if (section.mNesting == 0)
    {
        mTimer.GetLapTime(section.mTimerSlot);
    }
    ++section.mNesting;
}

int Profiler::End(const char* name)
{
    if (IsPaused())
    {
        return 0;
    }
    Section& section = FindSection(name);
    // An End without a running Begin changes nothing.
    if (section.mNesting == 0)
    {
        return 0;
    }
    if (--section.mNesting > 0)
    {
        return section.mNesting;
    }
    // The outermost End adds the seconds since the outermost Begin.
    section.mEntry->AddSample(mTimer.GetLapTime(section.mTimerSlot));
    return 0;
}

void Profiler::SetPaused(bool paused)
{
    ProfileNode::SetPaused(paused);
    if (!paused)
    {
        return;
    }
    // Resetting the nesting means a section that was running when the profiler paused never adds
    // that lap; its next Begin starts a new one.
    for (Section** section = mSectionsByText->GetFirst(); section; section = mSectionsByText->GetNext())
    {
        (*section)->mNesting = 0;
    }
}

}

#include "foundation/profiler/Profiler.h"

#include "foundation/profiler/ProfileEntry.h"

namespace Wm3
{

Profiler::Profiler(const String& name)
    : ProfileNode(name)
{
}

Profiler::~Profiler()
{
    for (Section** section = mSectionsByText.GetFirst(); section; section = mSectionsByText.GetNext())
    {
        delete *section;
    }
}

Profiler::Section& Profiler::FindSection(const char* name)
{
    if (Section** known = mSectionsByAddress.Find(name))
    {
        return **known;
    }
    const String text(name);
    Section* section = nullptr;
    if (Section** named = mSectionsByText.Find(text))
    {
        section = *named;
    }
    else
    {
        section = new Section{AddEntry(text), mNextTimerSlot++, 0};
        mSectionsByText.Insert(text, section);
    }
    mSectionsByAddress.Insert(name, section);
    return *section;
}

void Profiler::Begin(const char* name)
{
    if (IsPaused())
    {
        return;
    }
    Section& section = FindSection(name);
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
    if (section.mNesting == 0)
    {
        return 0;
    }
    if (--section.mNesting > 0)
    {
        return section.mNesting;
    }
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
    for (Section** section = mSectionsByText.GetFirst(); section; section = mSectionsByText.GetNext())
    {
        (*section)->mNesting = 0;
    }
}

}

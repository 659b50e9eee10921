/*
 * Holds a cascade's entries (template emitter, type, sub-cascade) and keeps the sub-cascade graph
 * free of cycles longer than one: AddEntry checks with its own walk from the candidate, and Link
 * asks the stream. A self-reference is stored as a flag rather than a pointer, so the cascade
 * holds no reference to itself. Load queues the entry ids and Link resolves them in the same
 * order. Register passes each template and sub-cascade on to be registered under this cascade.
 */
#include "effects/particles/ParticleCascade.h"

#include "effects/particles/ParticleSystem.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ParticleCascade, Object, "Wm3.ParticleCascade");
WM3_IMPLEMENT_FACTORY(ParticleCascade);

namespace
{

// Two 4-byte object ids and the int32 type per entry.
constexpr int ENTRY_BYTES = 12;

}

ParticleCascade::ParticleCascade() = default;

ParticleCascade::~ParticleCascade() = default;

bool ParticleCascade::IsReachableFrom(const ParticleCascade* candidate) const
{
    // Each cascade is walked once, without recursion: sub-cascades may be shared.
    std::vector<const ParticleCascade*> pending{candidate};
    std::unordered_set<const ParticleCascade*> visited{candidate};
    while (!pending.empty())
    {
        const ParticleCascade* cascade = pending.back();
        pending.pop_back();
        if (cascade == this)
        {
            return true;
        }
        for (const Entry& entry : cascade->mEntries)
        {
            const ParticleCascade* next = entry.mSubCascade;
            if (next && visited.insert(next).second)
            {
                pending.push_back(next);
            }
        }
    }
    return false;
}

void ParticleCascade::SetSubCascade(Entry& entry, ParticleCascade* subCascade)
{
    // A cascade naming itself keeps only the flag, since a reference to itself would keep it
    // alive; GetEntry and Save turn the flag back into this.
    entry.mSelfNested = subCascade == this;
    entry.mSubCascade = entry.mSelfNested ? nullptr : subCascade;
}

bool ParticleCascade::AddEntry(ParticleEmitter* templateEmitter, int entryType, ParticleCascade* subCascade)
{
    // Only a sub-cascade other than this one is checked: if A already has sub-cascade B, adding an
    // entry to B with sub-cascade A walks from A, finds B and is refused.
    if (subCascade && subCascade != this && IsReachableFrom(subCascade))
    {
        ParticleSystem::GetLog().Error("ParticleCascade::AddEntry: cascade '%s' would contain itself",
            GetName().GetText());
        return false;
    }
    Entry entry;
    entry.mTemplate = templateEmitter;
    entry.mType = entryType;
    SetSubCascade(entry, subCascade);
    mEntries.push_back(entry);
    return true;
}

bool ParticleCascade::GetEntry(int index, ParticleEmitter*& templateEmitter, int& entryType,
    ParticleCascade*& subCascade) const
{
    if (mEntries.empty())
    {
        return false;
    }
    // False only for an empty cascade; any other index is clamped, so -1 reads the first entry and
    // a too large one the last.
    const Entry& entry = mEntries[static_cast<std::size_t>(std::clamp(index, 0, GetEntryQuantity() - 1))];
    templateEmitter = entry.mTemplate;
    entryType = entry.mType;
    subCascade = entry.mSelfNested ? const_cast<ParticleCascade*>(this) : entry.mSubCascade.Get();
    return true;
}

int ParticleCascade::GetMemorySize() const
{
    return Object::GetMemorySize() + 20 + 12 * GetEntryQuantity();
}

void ParticleCascade::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    int count = 0;
    // When the count cannot be read, the entries stay as they were.
    if (!stream.ReadCount(count, ENTRY_BYTES))
    {
        return;
    }
    mEntries.assign(count, Entry());
    for (Entry& entry : mEntries)
    {
        std::uint32_t templateId = 0;
        std::uint32_t subCascadeId = 0;
        stream.Read4(templateId);
        stream.Read4(entry.mType);
        stream.Read4(subCascadeId);
        // Ids are queued template first, then sub-cascade, for each entry; Link takes them back in
        // the same order.
        record.AddLinkId(templateId);
        record.AddLinkId(subCascadeId);
    }
}

void ParticleCascade::Link(Stream& stream, LinkRecord& record)
{
    Object::Link(stream, record);
    for (Entry& entry : mEntries)
    {
        entry.mTemplate = DynamicCast<ParticleEmitter>(stream.FindLinkedObject(record.GetNextLinkId()));
        auto* subCascade = DynamicCast<ParticleCascade>(stream.FindLinkedObject(record.GetNextLinkId()));
        if (subCascade && subCascade != this && stream.WouldCloseCycle(this, subCascade))
        {
            // Once the checks are past the budget the link has failed with its line.
            if (!stream.HasFailed()
                && stream.TakeRepeatedLine(
                    ParticleSystem::GetLog(), "ParticleCascade::Link: %d more cascades would contain themselves"))
            {
                ParticleSystem::GetLog().Error("ParticleCascade::Link: cascade '%s' would contain itself",
                    GetName().GetText());
            }
            // The entry keeps its template but gets no sub-cascade.
            subCascade = nullptr;
        }
        SetSubCascade(entry, subCascade);
        if (subCascade && subCascade != this)
        {
            // The join is recorded so that later cycle checks during the same load see this edge.
            stream.RecordJoin(this, subCascade);
        }
    }
}

bool ParticleCascade::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Object::Register(stream, parent, externalName))
    {
        return false;
    }
    for (const Entry& entry : mEntries)
    {
        if (entry.mTemplate)
        {
            entry.mTemplate->Register(stream, this, nullptr);
        }
        // A self-nested entry has a null pointer here, so registration does not recurse into this
        // cascade.
        if (entry.mSubCascade)
        {
            entry.mSubCascade->Register(stream, this, nullptr);
        }
    }
    return true;
}

void ParticleCascade::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.Write4(static_cast<std::int32_t>(GetEntryQuantity()));
    for (const Entry& entry : mEntries)
    {
        stream.WriteObjectPointer(entry.mTemplate);
        stream.Write4(entry.mType);
        // A self-nested entry is saved as this cascade's own id, which Link turns back into the
        // flag.
        stream.WriteObjectPointer(entry.mSelfNested ? this : entry.mSubCascade.Get());
    }
}

int ParticleCascade::GetDiskSize(const StreamVersion& version) const
{
    return Object::GetDiskSize(version) + 4 + ENTRY_BYTES * GetEntryQuantity();
}

}

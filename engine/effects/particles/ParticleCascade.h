#pragma once

#include "effects/particles/ParticleEmitter.h"
#include "foundation/object/Object.h"

#include <cstdint>
#include <vector>

namespace Wm3
{

// Emitter templates an emitter attaches to every particle it creates: a copy of
// each template follows the particle as a trail (CONTINUOUS_TYPE) or starts where
// it dies (DESTRUCTION_TYPE), with the entry's sub-cascade as its own cascade.
//
// A cascade may name itself as an entry's sub-cascade: that entry holds no
// reference, so the cascade still dies with its last outside reference. A longer
// cycle (a sub-cascade that leads back) is refused with one log line.
//
// Record, after the Object part: int32 count, then per entry the template's id,
// int32 type and the sub-cascade's id (Object's + 4 + 12 x count).
class ParticleCascade : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum EntryType
    {
        CONTINUOUS_TYPE = 0,
        DESTRUCTION_TYPE = 1
    };

    ParticleCascade();
    ~ParticleCascade() override;

    // False (nothing appended) when the sub-cascade would close a longer cycle.
    bool AddEntry(ParticleEmitter* templateEmitter, int entryType, ParticleCascade* subCascade);
    int GetEntryQuantity() const { return static_cast<int>(mEntries.size()); }
    // False outside [0, count).
    bool GetEntry(int index, ParticleEmitter*& templateEmitter, int& entryType, ParticleCascade*& subCascade) const;

    // Object's + 20 + 12 per entry.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    int GetDiskSize(const StreamVersion& version) const override;

private:
    struct Entry
    {
        SmartPointer<ParticleEmitter> mTemplate;
        std::int32_t mType = CONTINUOUS_TYPE;
        // Null for none and for this cascade itself (see mSelfNested).
        SmartPointer<ParticleCascade> mSubCascade;
        bool mSelfNested = false;
    };

    // True when this cascade can be reached from the candidate through
    // sub-cascades (Link asks the stream instead: Stream::WouldCloseCycle).
    bool IsReachableFrom(const ParticleCascade* candidate) const;
    void SetSubCascade(Entry& entry, ParticleCascade* subCascade);

    std::vector<Entry> mEntries;
};

}

WM3_REGISTER_CLASS(Wm3::ParticleCascade);

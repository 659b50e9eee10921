/*
 * Tests ParticleCascade, which pairs emitter templates with an entry type and an optional
 * sub-cascade. A SingleEmitter carrying a cascade runs in a DynamicParticleSystem attached to a
 * mesh. Its particles get copies of the continuous-type and destruction-type templates. The tests
 * check log lines, the copies, clamped lookups, cycle refusal in AddEntry and in load-time
 * linking, the record layout, and that long chains load and release. CascadeFixture builds the
 * shared setup, CascadeInfo lets info lines through for its scope, and CascadeChain writes stream
 * files by hand.
 */
#include "ParticleFixtures.h"
#include "ObjectFiles.h"
#include "effects/particles/CubeEmitter.h"
#include "effects/particles/DynamicParticleSystem.h"
#include "effects/particles/ParticleCascade.h"
#include "effects/particles/PointEmitter.h"
#include "effects/particles/SingleEmitter.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/StreamVersion.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Wm3;
using namespace ParticleTest;
using namespace SceneTest;

namespace
{

// Info lines of "particles" pass while it lives.
class CascadeInfo
{
public:
    // Raises the log threshold to 2 on construction and sets it back to 1 on destruction. A test
    // that declares it sees info lines only until the test ends.
    CascadeInfo() { ParticleSystem::GetLog().SetThreshold(2); }
    ~CascadeInfo() { ParticleSystem::GetLog().SetThreshold(1); }
};

struct CascadeFixture
{
    // The mesh capacity bounds the particle pool, as the live count of 20 at capacity 20 later
    // shows. The source emits one particle at (1,2,3) with a lifetime of exactly 0.1. It is
    // removed once done, and passes its cascade to what it emits.
    explicit CascadeFixture(int capacity) : mesh(MakeMesh(capacity)), system(new DynamicParticleSystem)
    {
        mesh->AttachController(system);
        source = new SingleEmitter;
        source->SetName("source");
        source->mRemoveWhenDone = true;
        source->mLifetimeMin = source->mLifetimeMax = 0.1;
        source->SetOrigin(Vector3d(1.0, 2.0, 3.0), 0);
        cascade = new ParticleCascade;
        source->SetCascade(cascade);
    }

    // A template of the system that the copies take.
    SmartPointer<PointEmitter> Template(const char* name)
    {
        // Rate 50, 0.04 s remaining, removed when done, and bound to the fixture's system.
        // Particles receive copies of this template, not the template itself.
        SmartPointer<PointEmitter> made(new PointEmitter);
        made->SetName(name);
        made->mRate = 50.0;
        made->mRemoveWhenDone = true;
        made->mRemainingTime = 0.04;
        made->SetParticleSystem(system);
        return made;
    }

    SmartPointer<DecalInstanceMesh> mesh;
    SmartPointer<DynamicParticleSystem> system;
    SmartPointer<SingleEmitter> source;
    SmartPointer<ParticleCascade> cascade;
};

}

TEST(ParticleCascadeTest, EntriesAttachTrailsAndDestructionEmittersAndDropOtherTypes)
{
    CascadeFixture f(8);
    const SmartPointer<PointEmitter> trail = f.Template("trail");
    const SmartPointer<PointEmitter> burst = f.Template("burst");
    const SmartPointer<PointEmitter> other = f.Template("other");
    ASSERT_TRUE(f.cascade->AddEntry(trail, ParticleCascade::CONTINUOUS_TYPE, nullptr));
    ASSERT_TRUE(f.cascade->AddEntry(burst, ParticleCascade::DESTRUCTION_TYPE, nullptr));
    // AddEntry accepts type 2. At emission only the continuous and destruction entries are
    // attached, and only they are logged.
    ASSERT_TRUE(f.cascade->AddEntry(other, 2, nullptr));
    f.system->AddEmitter(f.source);
    CascadeInfo info;
    TestSupport::LogCapture log;
    f.system->RunSteps(1);
    const Particle& particle = f.system->GetParticles()[0];
    ASSERT_TRUE(particle.mTrailEmitter);
    ASSERT_TRUE(particle.mDestructionEmitter);
    EXPECT_NE(particle.mTrailEmitter.Get(), trail.Get());
    EXPECT_EQ(particle.mTrailEmitter->GetName(), String("trail"));
    EXPECT_EQ(particle.mTrailEmitter->GetPosition().x, 1.0);
    // The trail copy joins the system as emitter 1, after the source at 0. The log shows the
    // source removed after its single particle, which frees slot 0.
    EXPECT_EQ(f.system->GetEmitter(1), particle.mTrailEmitter.Get());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"particles|Created new ContinuousType Emitter trail",
                                  "particles|Created new DestructionType Emitter burst",
                                  "particles|created single particle source", "particles|Removed Emitter source, 0"}));
    log.Clear();
    // Lifetime 0.1: five ageing steps are 0.09999999776, the sixth ends it.
    f.system->RunSteps(6);
    EXPECT_FALSE(f.system->GetParticles()[0].mAlive);
    const std::vector<std::string> lines = log.Messages();
    const auto started = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        // The match tests only a prefix at position 0, so the y and z coordinates that follow are
        // not pinned.
        return line.rfind("particles|Started Destruction Emitter burst, 0 at (1.000000,", 0) == 0;
    });
    EXPECT_NE(started, lines.end());
    // Into the first empty entry, the source's.
    EXPECT_EQ(f.system->GetEmitter(0), particle.mDestructionEmitter.Get());
}

TEST(ParticleCascadeTest, AnEmptyCascadeAttachesNothingAndLogsNothing)
{
    CascadeFixture f(4);
    f.system->AddEmitter(f.source);
    // Keeping the source means no "Removed" line. Calling Emit directly, with no steps, yields
    // just the creation line, because an empty cascade attaches nothing.
    f.source->mRemoveWhenDone = false;
    CascadeInfo info;
    TestSupport::LogCapture log;
    f.source->Emit();
    EXPECT_FALSE(f.system->GetParticles()[0].mTrailEmitter);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"particles|created single particle source"});
}

TEST(ParticleCascadeTest, AReusedSlotStartsWithoutThePreviousParticlesEmitters)
{
    CascadeFixture f(1);
    ASSERT_TRUE(f.cascade->AddEntry(f.Template("trail"), ParticleCascade::CONTINUOUS_TYPE, nullptr));
    f.system->AddEmitter(f.source);
    f.source->Emit();
    ASSERT_TRUE(f.system->GetParticles()[0].mTrailEmitter);
    // The one-slot pool forces the next particle into slot 0. That particle comes from an emitter
    // with no cascade, so both emitter fields must come back empty.
    f.system->GetParticles()[0].mAlive = false;
    SmartPointer<SingleEmitter> plain(new SingleEmitter);
    f.system->AddEmitter(plain);
    plain->Emit();
    EXPECT_FALSE(f.system->GetParticles()[0].mTrailEmitter);
    EXPECT_FALSE(f.system->GetParticles()[0].mDestructionEmitter);
}

TEST(ParticleCascadeTest, AnIndexOutsideTheListIsClampedIntoIt)
{
    SmartPointer<ParticleCascade> cascade(new ParticleCascade);
    ParticleEmitter* found = nullptr;
    ParticleCascade* sub = cascade;
    int type = -1;
    // A failed lookup leaves found untouched. It stays null here, although sub started as the
    // cascade itself.
    EXPECT_FALSE(cascade->GetEntry(0, found, type, sub)) << "an empty list has no entry to give";
    EXPECT_EQ(found, nullptr);

    SmartPointer<CubeEmitter> first(new CubeEmitter);
    SmartPointer<CubeEmitter> last(new CubeEmitter);
    SmartPointer<ParticleCascade> nested(new ParticleCascade);
    ASSERT_TRUE(cascade->AddEntry(first, 1, nullptr));
    ASSERT_TRUE(cascade->AddEntry(last, 0, nested));
    struct Case
    {
        int index;
        ParticleEmitter* emitter;
        int type;
        ParticleCascade* sub;
    };
    // Index -1 clamps to the first entry and 7 to the last, so every index returns an entry once
    // the list is non-empty.
    const Case cases[] = {{-1, first, 1, nullptr}, {0, first, 1, nullptr}, {1, last, 0, nested},
        {7, last, 0, nested}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(cascade->GetEntry(c.index, found, type, sub)) << c.index;
        EXPECT_EQ(found, c.emitter) << c.index;
        EXPECT_EQ(type, c.type) << c.index;
        EXPECT_EQ(sub, c.sub) << c.index;
    }
}

TEST(ParticleCascadeTest, SelfNestingIsBoundedByThePoolAndDiesWithItsLastReference)
{
    const int before = Object::GetLiveObjectCount();
    {
        CascadeFixture f(20);
        SmartPointer<CubeEmitter> spark(new CubeEmitter);
        spark->SetName("spark");
        spark->mRate = 100.0;
        spark->SetParticleSystem(f.system);
        ASSERT_TRUE(f.cascade->AddEntry(spark, ParticleCascade::CONTINUOUS_TYPE, f.cascade));
        ParticleEmitter* found = nullptr;
        ParticleCascade* sub = nullptr;
        int type = -1;
        ASSERT_TRUE(f.cascade->GetEntry(0, found, type, sub));
        EXPECT_EQ(sub, f.cascade.Get());
        // The fixture's pointer and the entry's own sub-cascade link both hold the cascade, giving
        // 2.
        EXPECT_EQ(f.cascade->GetReferences(), 2);
        f.source->mLifetimeMin = f.source->mLifetimeMax = 0.0;
        f.system->AddEmitter(f.source);
        // Each spark copy carries the same cascade again, so emission keeps nesting. The 20-slot
        // pool caps the live particles. Clearing the system and leaving the scope must bring the
        // object count back, self-reference included.
        f.system->RunSteps(10);
        EXPECT_EQ(f.system->GetLiveCount(), 20);
        f.system->Clear();
    }
    EXPECT_EQ(Object::GetLiveObjectCount(), before);
}

TEST(ParticleCascadeTest, ALongerCycleIsRefusedWithOneLine)
{
    SmartPointer<ParticleCascade> a(new ParticleCascade);
    SmartPointer<ParticleCascade> b(new ParticleCascade);
    a->SetName("a");
    b->SetName("b");
    ASSERT_TRUE(a->AddEntry(nullptr, 0, b));
    TestSupport::LogCapture log;
    // Adding a to b would close the cycle b → a → b. The call is refused with b's list left empty
    // and one line logged. A cascade naming itself directly is accepted.
    EXPECT_FALSE(b->AddEntry(nullptr, 0, a));
    EXPECT_EQ(b->GetEntryQuantity(), 0);
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"particles|ParticleCascade::AddEntry: cascade 'b' would contain itself"});
}

TEST(ParticleCascadeTest, TheRecordHoldsEveryEntry)
{
    SmartPointer<ParticleCascade> cascade(new ParticleCascade);
    cascade->SetName("cascade");
    SmartPointer<ParticleCascade> inner(new ParticleCascade);
    inner->SetName("inner");
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    emitter->SetName("emitter");
    ASSERT_TRUE(cascade->AddEntry(emitter, 1, inner));
    ASSERT_TRUE(cascade->AddEntry(emitter, 0, cascade));
    const StreamVersion version;
    // Beyond the base object's part, the record holds a 4-byte entry count and 12 bytes per entry:
    // emitter id, type and sub-cascade id.
    EXPECT_EQ(cascade->GetDiskSize(version) - cascade->Object::GetDiskSize(version), 4 + 12 * 2);
    const Bytes saved = Save(cascade);
    const Bytes expected = FileWriter()
                               .Int(2)
                               .Int(SavedId(saved, "emitter"))
                               .Int(1)
                               .Int(SavedId(saved, "inner"))
                               .Int(SavedId(saved, "emitter"))
                               .Int(0)
                               .Int(SavedId(saved, "cascade"))
                               .Get();
    // The entries follow the cascade's name directly. The second entry's sub-cascade id is the
    // cascade's own id.
    const std::size_t at = AfterName(saved, "cascade");
    ASSERT_GE(saved.size(), at + expected.size());
    EXPECT_EQ(Bytes(saved.begin() + at, saved.begin() + at + expected.size()), expected);

    const SmartPointer<ParticleCascade> loaded = LoadAs<ParticleCascade>(saved);
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetEntryQuantity(), 2);
    ParticleEmitter* found = nullptr;
    ParticleCascade* sub = nullptr;
    int type = -1;
    ASSERT_TRUE(loaded->GetEntry(0, found, type, sub));
    EXPECT_EQ(found->GetName(), String("emitter"));
    EXPECT_EQ(sub->GetName(), String("inner"));
    ASSERT_TRUE(loaded->GetEntry(1, found, type, sub));
    // The self link resolves to the loaded object itself, not to a second copy.
    EXPECT_EQ(sub, loaded.Get());
}

namespace
{

// A file of cascades, each with two entries (no template, types 0 and 1) naming
// the cascade of the next id, the last naming none; written first to last or
// last to first. The first cascade is the top-level object.
Bytes CascadeChain(int length, bool reversed)
{
    // Ids run k + 1, so cascade k names id k + 2, and the last names 0 for none. For length 3: c0
    // (id 1) names 2, c1 (id 2) names 3, c2 (id 3) names 0. "Top Level" always precedes c0's
    // record, even when that record comes last.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    for (int n = 0; n < length; ++n)
    {
        const int k = reversed ? length - 1 - n : n;
        const int next = k + 1 < length ? k + 2 : 0;
        if (k == 0)
        {
            file.Text("Top Level");
        }
        file.Text("Wm3.ParticleCascade").Int(k + 1).Text("c" + std::to_string(k));
        // Entry count 2, then emitter 0, type 0, sub next and emitter 0, type 1, sub next, then a
        // trailing int 0.
        file.Int(2).Int(0).Int(0).Int(next).Int(0).Int(1).Int(next).Int(0);
    }
    return file.Get();
}

// The number of cascades down the first entries' sub-cascades, this one included.
int ChainLength(ParticleCascade* cascade)
{
    // The length rises once per cascade visited. The walk stops when a lookup fails or the two
    // entries name different sub-cascades. A null sub ends the loop, so a 64-cascade chain ending
    // in none gives 64.
    int length = 0;
    for (; cascade; ++length)
    {
        ParticleEmitter* found = nullptr;
        ParticleCascade* second = nullptr;
        int type = -1;
        ParticleCascade* first = nullptr;
        if (!cascade->GetEntry(0, found, type, first) || !cascade->GetEntry(1, found, type, second) || first != second)
        {
            break;
        }
        cascade = first;
    }
    return length;
}

}

TEST(ParticleCascadeTest, AChainLinksWholeInWhicheverOrderItsRecordsCome)
{
    // Every entry of the reversed chain names a cascade whose chain is linked
    // already: a check that walked every path would take 2^64 steps.
    for (const bool reversed : {false, true})
    {
        TestSupport::LogCapture log;
        const SmartPointer<ParticleCascade> head = LoadAs<ParticleCascade>(CascadeChain(64, reversed));
        ASSERT_NE(head.Get(), nullptr) << reversed;
        EXPECT_EQ(ChainLength(head), 64) << reversed;
        // A valid chain must link without any cycle line in either record order.
        EXPECT_TRUE(log.Messages().empty()) << reversed;
    }
}

TEST(ParticleCascadeTest, ALinkThatClosesACycleLeavesTheEntryEmptyWithOneLine)
{
    // c0 names c1 and c1 names c0, each twice; c1 is linked second.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    // c0 has one entry, naming id 2 (c1). c1 has two entries: the first names id 1 (c0), the
    // second names id 2 (itself).
    file.Text("Top Level").Text("Wm3.ParticleCascade").Int(1).Text("c0").Int(1).Int(0).Int(0).Int(2).Int(0);
    file.Text("Wm3.ParticleCascade").Int(2).Text("c1").Int(2).Int(0).Int(0).Int(1).Int(0).Int(1).Int(2).Int(0);
    TestSupport::LogCapture log;
    const SmartPointer<ParticleCascade> c0 = LoadAs<ParticleCascade>(file.Get());
    ASSERT_NE(c0.Get(), nullptr);
    ParticleEmitter* found = nullptr;
    ParticleCascade* c1 = nullptr;
    int type = -1;
    ASSERT_TRUE(c0->GetEntry(0, found, type, c1));
    ASSERT_NE(c1, nullptr);
    ParticleCascade* sub = nullptr;
    ASSERT_TRUE(c1->GetEntry(0, found, type, sub));
    // Linking c1's first entry would close c1 → c0 → c1, so it is left empty and logged once.
    EXPECT_EQ(sub, nullptr);
    ASSERT_TRUE(c1->GetEntry(1, found, type, sub));
    EXPECT_EQ(sub, c1) << "naming itself is allowed";
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"particles|ParticleCascade::Link: cascade 'c1' would contain itself"});
}

TEST(ParticleCascadeTest, PastAFewCyclesOneLineCountsTheRest)
{
    // c0 names c1, and c1 names c0 in twenty entries; c1 is linked second.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Top Level").Text("Wm3.ParticleCascade").Int(1).Text("c0").Int(1).Int(0).Int(0).Int(2).Int(0);
    // c1 holds twenty entries, each naming id 1 (c0). Each of them would close a cycle through c0.
    file.Text("Wm3.ParticleCascade").Int(2).Text("c1").Int(20);
    for (int i = 0; i < 20; ++i)
    {
        file.Int(0).Int(0).Int(1);
    }
    file.Int(0);
    TestSupport::LogCapture log;
    const SmartPointer<ParticleCascade> c0 = LoadAs<ParticleCascade>(file.Get());
    ASSERT_NE(c0.Get(), nullptr);
    // The first eight refusals get a line each. The remaining 20 - 8 = 12 share one counting line.
    std::vector<std::string> expected(8, "particles|ParticleCascade::Link: cascade 'c1' would contain itself");
    expected.push_back("particles|ParticleCascade::Link: 12 more cascades would contain themselves");
    EXPECT_EQ(log.Messages(), expected);
}

TEST(ParticleCascadeTest, ALongChainIsReleasedWithoutNestingACallPerCascade)
{
    // Released one inside another, 200,000 cascades would take far more stack
    // than a thread has.
    const int before = Object::GetLiveObjectCount();
    {
        SmartPointer<ParticleCascade> head(new ParticleCascade);
        // The raw tail stays valid after next leaves scope. The entry added by AddEntry holds it,
        // as the reference count of 2 in the self-nesting test shows.
        ParticleCascade* tail = head;
        for (int i = 1; i < 200000; ++i)
        {
            SmartPointer<ParticleCascade> next(new ParticleCascade);
            ASSERT_TRUE(tail->AddEntry(nullptr, 0, next));
            tail = next;
        }
        EXPECT_EQ(Object::GetLiveObjectCount(), before + 200000);
    }
    // Only head was held from outside. Dropping it must free all 200,000 cascades and bring the
    // live count back.
    EXPECT_EQ(Object::GetLiveObjectCount(), before);
}

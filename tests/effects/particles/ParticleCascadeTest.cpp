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
    CascadeInfo() { ParticleSystem::GetLog().SetThreshold(2); }
    ~CascadeInfo() { ParticleSystem::GetLog().SetThreshold(1); }
};

struct CascadeFixture
{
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
        EXPECT_EQ(f.cascade->GetReferences(), 2);
        f.source->mLifetimeMin = f.source->mLifetimeMax = 0.0;
        f.system->AddEmitter(f.source);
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
    EXPECT_EQ(sub, loaded.Get());
}

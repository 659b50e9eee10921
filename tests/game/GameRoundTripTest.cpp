/*
 * Round-trips a built instance of each sound class, plus a track config and a rotation ad
 * controller, through SceneTest::ExpectRoundTrip, which expects the saved records to come back
 * byte for byte. It also checks that every creatable Sound class has an entry. Entries() builds a
 * new list on each call, and each builder sets fields away from their defaults. spatialEffects
 * passes the count of alternative effects for the one class with a Spatial part.
 */
#include "game/GameClasses.h"

#include "foundation/object/Rtti.h"

#include "GameTest.h"
#include "ObjectFiles.h"
#include "SceneFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace Wm3;

namespace
{

class GameRoundTripTest : public GameTest::ClassesTest
{
};

struct Entry
{
    const char* name;
    // Called once per test run, so each round trip gets a freshly built object.
    std::function<SmartPointer<Object>()> build;
    // The alternative effects of a Spatial part; -1 without one.
    int spatialEffects = -1;
};

// A named sample with parameters, level, switch and file name set away from their defaults; it is
// also the source of every overridden channel.
SmartPointer<Sound::Sample> DressedSample()
{
    SmartPointer<Sound::Sample> sample(new Sound::Sample);
    sample->SetName(String("sample"));
    // What a load keeps: p2 follows p1, p3 is a full circle, the second switch off.
    sample->mParameters[0] = 0.5f;
    sample->mParameters[1] = 500.0f;
    sample->mParameters[3] = 1.0f;
    sample->mSecondSwitch = false;
    sample->mLevel = 0.75f;
    sample->SetFileName(String("engine.wav"));
    return sample;
}

// Shared builder for the three channel classes: a named channel with its own sample as source,
// overridden settings, level 0.5 and number 4.
template <class C>
SmartPointer<Object> OverriddenChannel()
{
    SmartPointer<C> channel(new C);
    channel->SetName(String("channel"));
    channel->SetSource(DressedSample());
    channel->mSettingsOverridden = true;
    channel->mLevel = 0.5f;
    channel->mNumber = 4;
    return channel;
}

std::vector<Entry> Entries()
{
    return {
        {"Wm3.TrackConfig", [] { return SmartPointer<Object>(new TrackConfig); }},
        {"Wm3.RotationAdController",
            [] {
                SmartPointer<RotationAdController> controller(new RotationAdController);
                controller->mRepeatType = Controller::RT_WRAP;
                controller->mMaxTime = 3.0;
                return SmartPointer<Object>(controller);
            }},
        {"Sound.Sample", [] { return SmartPointer<Object>(DressedSample()); }},
        {"Sound.StreamSource",
            [] {
                SmartPointer<Sound::StreamSource> stream(new Sound::StreamSource);
                stream->mParameters[1] = 1000.0f;
                stream->mSecondSwitch = false;
                stream->mSecondNumber = 2;
                stream->SetFileName(String("music.ogg"));
                return SmartPointer<Object>(stream);
            }},
        {"Sound.Channel", OverriddenChannel<Sound::Channel>},
        {"Sound.Channel2d",
            [] {
                SmartPointer<Object> channel = OverriddenChannel<Sound::Channel2d>();
                // Channel2d adds a value array, and setting index 2 puts a non-default value in
                // it.
                DynamicCast<Sound::Channel2d>(channel.Get())->mValues[2] = 3.5;
                return channel;
            }},
        {"Sound.Channel3d",
            [] {
                SmartPointer<Object> object = OverriddenChannel<Sound::Channel3d>();
                auto* channel = DynamicCast<Sound::Channel3d>(object.Get());
                // Position, parameter and 3d switch are set so the Channel3d-only fields differ
                // from their defaults.
                channel->mPosition = Vector3f(1.0f, 2.0f, 3.0f);
                channel->mParameters[1] = 20.0f;
                channel->mSwitch3d = true;
                // A group holding the channel, which holds the group.
                SmartPointer<Sound::Group> group(new Sound::Group);
                group->mLevel = 0.25f;
                group->AddMember(channel);
                // Group and channel now refer to each other, so the saved records must carry the
                // cycle.
                channel->SetGroup(group);
                return object;
            }},
        {"Sound.Group",
            [] {
                // The group holds its members without references, so only a member
                // held elsewhere outlives the load: the group lists itself, and an
                // empty place.
                SmartPointer<Sound::Group> group(new Sound::Group);
                group->mLevel = 2.0f;
                group->AddMember(group);
                // The null member checks that an empty place is written and read back as empty.
                group->AddMember(nullptr);
                return SmartPointer<Object>(group);
            }},
        {"Sound.SoundNode",
            [] {
                // The node has a Spatial part, so its entry passes 0 alternative effects where the
                // others keep -1.
                SmartPointer<Sound::SoundNode> node(new Sound::SoundNode);
                node->mLocal.SetTranslate(Vector3f(0.0f, 1.0f, 0.0f));
                node->UpdateGeometricState(0.0, true);
                node->SetChannel(DynamicCast<Sound::Channel>(OverriddenChannel<Sound::Channel3d>().Get()));
                return SmartPointer<Object>(node);
            },
            0},
        {"Sound.SoundEmitter",
            [] {
                SmartPointer<Sound::SoundEmitter> emitter(new Sound::SoundEmitter);
                // Interval, distance gate and gate distance are set so the emitter's fields differ
                // from their defaults.
                emitter->mMaximumInterval = 4.0f;
                emitter->mDistanceGate = true;
                emitter->mGateDistance = 25.0f;
                return SmartPointer<Object>(emitter);
            }},
        {"Sound.Listener",
            [] {
                // One switch, one factor and the velocity are changed so the listener's record
                // differs from its default.
                SmartPointer<Sound::Listener> listener(new Sound::Listener);
                listener->mFirstSwitch = false;
                listener->mFactors[2] = 0.5f;
                listener->mVelocity = Vector3f(0.0f, 0.0f, 2.0f);
                return SmartPointer<Object>(listener);
            }},
    };
}

}

TEST_F(GameRoundTripTest, EveryRecordOfTheSceneAreasComesBackByteForByte)
{
    for (const Entry& entry : Entries())
    {
        SCOPED_TRACE(entry.name);
        const SmartPointer<Object> original = entry.build();
        // false and the entry's spatialEffects go to the harness unchanged for every class.
        SceneTest::ExpectRoundTrip(original, entry.name, false, entry.spatialEffects);
    }
}

TEST_F(GameRoundTripTest, TheHarnessKnowsEverySoundClass)
{
    std::set<std::string> covered;
    for (const Entry& entry : Entries())
    {
        covered.insert(entry.name);
    }
    for (const Rtti* type = Rtti::GetFirstRtti(); type; type = Rtti::GetNextRtti())
    {
        const std::string name = type->GetName();
        // Only classes whose name starts with Sound. and that CreateFromRtti can instantiate must
        // be covered; rfind from position 0 tests the prefix.
        if (name.rfind("Sound.", 0) == 0 && SmartPointer<Object>(Object::CreateFromRtti(*type)))
        {
            // Each such class must appear in the entries, so a new creatable Sound class also
            // needs an entry above.
            EXPECT_EQ(covered.count(name), 1u) << name;
        }
    }
}

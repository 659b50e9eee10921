/*
 * Checks SoundEmitter, a controller that on a viewer step may ask the channel of one SoundNode
 * below its node to start. The fixture hangs sound nodes with channels under mRoot and steps each
 * frame through UpdateGeometricState and then UpdateForViewer, using a camera as the viewer. It
 * reads which channels were asked to start from their mRequest field. The tests cover the random
 * pick and the search for an idle node, playing channels holding the emitter back, the trigger
 * interval, the distance gate, which nodes are searched, and the saved records of an emitter and
 * of a Listener.
 */
#include "game/sound/Channel.h"
#include "game/sound/Listener.h"
#include "game/sound/SoundEmitter.h"
#include "game/sound/SoundNode.h"

#include "foundation/math/Random.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/graph/Node.h"
#include "scene/graph/SwitchNode.h"

#include "GameTest.h"
#include "ObjectFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Wm3;
using namespace Wm3::Sound;
using SceneTest::Bytes;
using SceneTest::FileWriter;

namespace
{

// The seed whose next random value is 32766, the largest.
constexpr std::uint32_t LARGEST_VALUE_SEED = 0xA5ADA683u;

// An emitter on a node with sound nodes below it, each with a channel, and a
// camera at the origin as the viewer.
class SoundEmitterTest : public GameTest::ClassesTest
{
protected:
    void SetUp() override
    {
        ClassesTest::SetUp();
        // The viewer's world place is set once here, so the distance gate has a place to measure
        // from in the very first frame.
        mViewer->UpdateGeometricState(0.0, true);
    }

    // Adds a sound node, with a channel unless told otherwise, to the parent.
    Channel* AddSoundNode(Node& parent, bool withChannel = true)
    {
        // The node is returned as its channel, or null when it has none; Started and the case
        // table treat a null as an empty slot.
        SmartPointer<SoundNode> node(new SoundNode);
        if (withChannel)
        {
            node->SetChannel(SmartPointer<Channel>(new Channel));
        }
        parent.AttachChild(node);
        return node->GetChannel();
    }

    void AttachEmitter()
    {
        mRoot->AttachController(mEmitter);
        mRoot->UpdateGeometricState(0.0, true);
    }

    // One frame at the time: the update, then the viewer step.
    void Frame(double time)
    {
        mRoot->UpdateGeometricState(time, true);
        mRoot->UpdateForViewer(mViewer);
    }

    // The channels asked to start since the last call, by index; the requests
    // are cleared.
    std::vector<int> Started(const std::vector<Channel*>& channels)
    {
        std::vector<int> started;
        for (std::size_t i = 0; i < channels.size(); ++i)
        {
            // Null channels are skipped, and each request is reset so that the next call reports
            // only new starts.
            if (channels[i] && channels[i]->mRequest == Channel::REQUEST_START)
            {
                started.push_back(static_cast<int>(i));
                channels[i]->mRequest = Channel::REQUEST_NONE;
            }
        }
        return started;
    }

    SmartPointer<Node> mRoot{new Node};
    SmartPointer<SoundEmitter> mEmitter{new SoundEmitter};
    SmartPointer<PerspectiveCamera> mViewer{new PerspectiveCamera};
};

}

TEST_F(SoundEmitterTest, TheRandomStartIndexAndTheSearchForAnIdleNode)
{
    const std::vector<Channel*> channels{AddSoundNode(*mRoot), AddSoundNode(*mRoot), AddSoundNode(*mRoot)};
    AttachEmitter();

    // Reseeding before every frame makes each frame draw the same value and pick index 2, so what
    // changes between frames comes only from the idle search.
    SeedRandom(LARGEST_VALUE_SEED);
    Frame(1.0);
    EXPECT_EQ(Started(channels), std::vector<int>{2}) << "(3 - 0.01) x 32766 / 32767 is 2.99";

    channels[2]->mState = Channel::STATE_PLAYING;
    SeedRandom(LARGEST_VALUE_SEED);
    Frame(2.0);
    EXPECT_EQ(Started(channels), std::vector<int>{0}) << "the search wraps round";

    // With channels 2 and 0 playing, the search goes on from 2, wraps to 0 and stops at 1, the
    // only idle channel.
    channels[0]->mState = Channel::STATE_PLAYING;
    SeedRandom(LARGEST_VALUE_SEED);
    Frame(3.0);
    EXPECT_EQ(Started(channels), std::vector<int>{1});

    // With the search off, index 2 is drawn and asked to start even though it is still playing,
    // while the stopped channel 1 is passed over.
    mEmitter->SetSearchIdleNode(false);
    channels[1]->mState = Channel::STATE_STOPPED;
    SeedRandom(LARGEST_VALUE_SEED);
    Frame(4.0);
    EXPECT_EQ(Started(channels), std::vector<int>{2}) << "without the search the drawn node plays again";
}

TEST_F(SoundEmitterTest, PlayingChannelsHoldTheEmitterBack)
{
    struct Case
    {
        const char* name;
        bool startWhileOthersPlay;
        // Per node: 'p' playing, 's' stopped, '-' no channel.
        std::string nodes;
        bool starts;
        // The next trigger time moves on when the emitter is not held back, even
        // when the node drawn has no channel to start.
        bool movesOn;
    };
    // When others may play, the emitter waits unless a stopped channel is there, even when no node
    // has a channel. When it must play alone, one playing channel holds it back, yet with no
    // channels at all the trigger still moves on.
    const Case cases[] = {
        {"others may play, one plays", true, "ps", true, true},
        {"others may play, all play", true, "pp", false, false},
        {"others may play, no channel", true, "--", false, false},
        {"others may play, the channels play", true, "p-p", false, false},
        {"alone, one plays", false, "sp", false, false},
        {"alone, none plays", false, "ss", true, true},
        {"alone, no channel", false, "--", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh node and emitter, so one case's next trigger time does not carry
        // into the next.
        mRoot = new Node;
        mEmitter = new SoundEmitter;
        mEmitter->mStartWhileOthersPlay = c.startWhileOthersPlay;
        std::vector<Channel*> channels;
        for (char state : c.nodes)
        {
            Channel* channel = AddSoundNode(*mRoot, state != '-');
            if (channel)
            {
                channel->mState = state == 'p' ? Channel::STATE_PLAYING : Channel::STATE_STOPPED;
            }
            channels.push_back(channel);
        }
        AttachEmitter();
        Frame(1.0);
        EXPECT_EQ(!Started(channels).empty(), c.starts);
        EXPECT_EQ(mEmitter->GetNextTriggerTime() > 1.0, c.movesOn) << "a held-back trigger stays due";
    }
}

TEST_F(SoundEmitterTest, EqualIntervalsTriggerEverySecond)
{
    const std::vector<Channel*> channels{AddSoundNode(*mRoot)};
    AttachEmitter();
    std::vector<double> triggers;
    // With the default intervals a trigger at time t sets the next one to t + 1, and steps of 0.25
    // add up exactly in double, so only the whole seconds trigger.
    for (double time = 0.5; time <= 4.0; time += 0.25)
    {
        Frame(time);
        if (!Started(channels).empty())
        {
            triggers.push_back(time);
        }
    }
    EXPECT_EQ(triggers, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    EXPECT_EQ(mEmitter->GetNextTriggerTime(), 5.0);

    // The next time is summed in single precision: 5.1 becomes 6.1f, not 6.1.
    Frame(5.1);
    EXPECT_EQ(Started(channels), std::vector<int>{0});
    EXPECT_EQ(mEmitter->GetNextTriggerTime(), static_cast<double>(6.1f));
}

TEST_F(SoundEmitterTest, TheDistanceGateMeasuresBetweenWorldPlaces)
{
    const std::vector<Channel*> channels{AddSoundNode(*mRoot)};
    mEmitter->mDistanceGate = true;
    AttachEmitter();

    mEmitter->mGateDistance = 0.0f;
    Frame(1.0);
    EXPECT_TRUE(Started(channels).empty()) << "gate distance 0 never lets through";

    mEmitter->mGateDistance = 10.0f;
    Frame(2.0);
    EXPECT_EQ(Started(channels), std::vector<int>{0});

    // The viewer under a parent 100 away: its local place is still the origin.
    SmartPointer<Node> rig(new Node);
    rig->mLocal.SetTranslate(Vector3f(100.0f, 0.0f, 0.0f));
    rig->AttachChild(mViewer);
    rig->UpdateGeometricState(0.0, true);
    Frame(3.0);
    // The viewer is now 100 away in the world, and a gate of 10 holds the emitter back, so the
    // gate measures the viewer's world place and not its local one.
    EXPECT_TRUE(Started(channels).empty());

    mEmitter->mGateDistance = 101.0f;
    Frame(4.0);
    EXPECT_EQ(Started(channels), std::vector<int>{0});
}

TEST_F(SoundEmitterTest, OnlyPlainNodesAreSearchedForSoundNodes)
{
    // The sound node sits under a SwitchNode as its active child, yet nothing is found, so the
    // search goes down only through plain Node children.
    SmartPointer<SwitchNode> hidden(new SwitchNode);
    hidden->SetActiveChild(0);
    const std::vector<Channel*> channels{AddSoundNode(*hidden)};
    mRoot->AttachChild(hidden);
    AttachEmitter();
    Frame(1.0);
    EXPECT_TRUE(Started(channels).empty());

    // CollectSoundNodes appends to the array it is given: the counts 0, 2 and 2 show two calls
    // adding onto one array, a node without a channel still counted, and a null root adding
    // nothing.
    Array<SoundNode*> nodes(0, 1);
    SoundEmitter::CollectSoundNodes(mRoot, nodes);
    EXPECT_EQ(nodes.GetQuantity(), 0);
    SmartPointer<Node> inner(new Node);
    AddSoundNode(*inner);
    AddSoundNode(*inner, false);
    mRoot->AttachChild(inner);
    SoundEmitter::CollectSoundNodes(mRoot, nodes);
    EXPECT_EQ(nodes.GetQuantity(), 2);
    SoundEmitter::CollectSoundNodes(nullptr, nodes);
    EXPECT_EQ(nodes.GetQuantity(), 2);
}

TEST_F(SoundEmitterTest, AnObjectThatIsNotASpatialTriggersNothing)
{
    SmartPointer<Channel> object(new Channel);
    object->AttachController(mEmitter);
    mEmitter->Update(5.0);
    SeedRandom(LARGEST_VALUE_SEED);
    // The emitter sits on a Channel, which is not a spatial; the viewer step still returns true
    // but draws no random value, and the earlier Update(5.0) leaves the next trigger time at 1.0.
    EXPECT_TRUE(mEmitter->UpdateForViewer(mViewer));
    EXPECT_EQ(NextRandom(), 32766) << "nothing was drawn";
    EXPECT_EQ(mEmitter->GetNextTriggerTime(), 1.0);

    mEmitter->mActive = false;
    // An inactive emitter returns false from the viewer step.
    EXPECT_FALSE(mEmitter->UpdateForViewer(mViewer));
}

TEST_F(SoundEmitterTest, TheEmitterAndListenerRecords)
{
    mEmitter->mMinimumInterval = 0.5f;
    mEmitter->mMaximumInterval = 2.5f;
    mEmitter->mStartWhileOthersPlay = false;
    mEmitter->mDistanceGate = true;
    mEmitter->mGateDistance = 30.0f;
    mEmitter->SetSearchIdleNode(false);
    mEmitter->SetName(String("rec"));
    // The emitter's fields follow its name and the Controller part: the two intervals, two flag
    // bytes, the gate distance and an int 0. SetSearchIdleNode(false) has no byte of its own, so a
    // loaded emitter searches again.
    const Bytes emitter = SceneTest::Save(mEmitter);
    // After the Controller part (SceneObject's count and 41 bytes).
    const std::size_t fields = SceneTest::AfterName(emitter, "rec") + 4 + 41;
    const Bytes expected = FileWriter().Float(0.5f).Float(2.5f).Byte(0).Byte(1).Float(30.0f).Int(0).Get();
    ASSERT_EQ(expected.size(), 14u + 4u);
    EXPECT_EQ(Bytes(emitter.begin() + static_cast<std::ptrdiff_t>(fields), emitter.end()), expected);
    const SmartPointer<SoundEmitter> loaded = SceneTest::LoadAs<SoundEmitter>(emitter);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_TRUE(loaded->GetSearchIdleNode()) << "a loaded emitter searches";
    EXPECT_EQ(loaded->mGateDistance, 30.0f);
    EXPECT_FALSE(loaded->mStartWhileOthersPlay);

    SmartPointer<Listener> listener(new Listener);
    listener->SetName(String("rec"));
    listener->mSecondSwitch = false;
    listener->mFactors[1] = 2.0f;
    listener->mPosition = Vector3f(1.0f, 2.0f, 3.0f);
    listener->mOrientation = Matrix3f(1, 0, 0, 0, 0, -1, 0, 1, 0);
    listener->mVelocity = Vector3f(0.0f, 0.0f, -4.0f);
    const Bytes saved = SceneTest::Save(listener);
    // The listener record is two switch bytes, three factors, the position, the nine matrix
    // entries in the order given to the constructor, and the velocity, making 2 + 18 x 4 = 74
    // bytes, then an int 0.
    FileWriter record;
    record.Byte(1).Byte(0);
    for (float value : {1.0f, 2.0f, 1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f,
             0.0f, 0.0f, -4.0f})
    {
        record.Float(value);
    }
    record.Int(0);
    ASSERT_EQ(record.Get().size(), 74u + 4u);
    const std::size_t at = SceneTest::AfterName(saved, "rec");
    EXPECT_EQ(Bytes(saved.begin() + static_cast<std::ptrdiff_t>(at), saved.end()), record.Get());
}

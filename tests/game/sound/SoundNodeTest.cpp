/*
 * Tests a scene-graph node that carries a sound channel, along with the channel and source objects
 * it passes on. A render-state update begun at the parent writes the node's world position and
 * rotation into a 3-D channel. With no channel, binding and updates reach neither the renderer nor
 * the back end. RecordingBackEnd turns each back-end call into a line of text, and PlacedNode
 * builds the parent-and-child placement most tests start from, with world transforms already
 * computed. The last test checks a channel's time step and, once tracking is on, the velocity it
 * derives from position changes across updates.
 */
#include "game/sound/Channel.h"
#include "game/sound/Channel3d.h"
#include "game/sound/PlaybackBackEnd.h"
#include "game/sound/Sample.h"
#include "game/sound/SoundNode.h"

#include "foundation/math/Matrix3f.h"
#include "scene/graph/Node.h"

#include "GameTest.h"
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Wm3;
using namespace Wm3::Sound;

namespace
{

class SoundNodeTest : public GameTest::ClassesTest
{
};

// What a back end was told, as "register <name>", "channel <name> request <r>" and
// "source <name>".
class RecordingBackEnd : public PlaybackBackEnd
{
public:
    void RegisterChannel(Channel& channel) override
    {
        mCalls.push_back(std::string("register ") + channel.GetName().GetText());
        // Hands the channel this recorder as its back end, which is how the release the channel
        // sends later reaches mCalls.
        channel.SetBackEnd(this);
    }
    void ReleaseChannel(Channel& channel) override
    {
        // The request is recorded as a number, so a test can check what the channel asked for
        // before it went.
        mCalls.push_back(
            std::string("channel ") + channel.GetName().GetText() + " request " + std::to_string(channel.mRequest));
    }
    void ReleaseSource(Source& source) override
    {
        mCalls.push_back(std::string("source ") + source.GetName().GetText());
    }

    std::vector<std::string> mCalls;
};

// A node turned a quarter about z and moved, under a parent moved as well.
struct PlacedNode
{
    PlacedNode()
    {
        parent->mLocal.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
        node->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), Mathf::HALF_PI));
        node->mLocal.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        parent->AttachChild(node);
        // Computes world transforms: the parent has no rotation, so the node's world position is
        // (10,0,0) + (1,2,3) = (11,2,3), and its world rotation is its own quarter turn.
        parent->UpdateGeometricState(0.0, true);
    }

    SmartPointer<Node> parent{new Node};
    SmartPointer<SoundNode> node{new SoundNode};
};

}

TEST_F(SoundNodeTest, WithoutAChannelBindAndTheRenderStateUpdateDoNothing)
{
    PlacedNode placed;
    SceneTest::RecordingRenderer renderer;
    // The node has no channel yet, so no call may reach the renderer or, below, the back end.
    placed.node->Bind(&renderer, 0);
    placed.node->UpdateRenderState();
    placed.parent->UpdateRenderState();
    EXPECT_TRUE(renderer.GetCalls().empty());
    RecordingBackEnd backEnd;
    placed.node->BindBackEnd(backEnd);
    EXPECT_TRUE(backEnd.mCalls.empty());
}

TEST_F(SoundNodeTest, TheRenderStateUpdateHandsA3dChannelTheWorldFrame)
{
    PlacedNode placed;
    SmartPointer<Channel3d> channel(new Channel3d);
    placed.node->SetChannel(channel);
    // Started at the parent, the update still reaches the child node and writes into its channel.
    placed.parent->UpdateRenderState();
    const Vector3f position = channel->mPosition;
    EXPECT_FLOAT_EQ(position.x, 11.0f);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    const Matrix3f& rotation = placed.node->mWorld.GetRotate();
    for (int i = 0; i < 9; ++i)
    {
        // The comparison is entry by entry, so the orientation must be the world rotation copied
        // exactly, not rebuilt.
        EXPECT_EQ(channel->mOrientation.GetData()[i], rotation.GetData()[i]) << i;
    }
    EXPECT_NEAR(channel->mOrientation(1, 0), 1.0f, 1e-6f) << "a quarter turn about z";
}

TEST_F(SoundNodeTest, BindingNeverReleasesTheRenderersResources)
{
    PlacedNode placed;
    SmartPointer<Channel> channel(new Channel3d);
    channel->SetName(String("ch"));
    placed.node->SetChannel(channel);
    SceneTest::RecordingRenderer renderer;
    // Binding through the parent reaches the sound node, yet no call named Release may be
    // recorded.
    placed.parent->Bind(&renderer, 0);
    EXPECT_TRUE(SceneTest::Names(renderer.GetCalls(), "Release").empty());

    RecordingBackEnd backEnd;
    placed.node->BindBackEnd(backEnd);
    EXPECT_EQ(backEnd.mCalls, std::vector<std::string>{"register ch"});
    placed.node->SetChannel(nullptr);
    // Dropping the last reference destroys the channel, and only then does its back end hear of
    // it.
    channel = nullptr;
    EXPECT_EQ(backEnd.mCalls.back(), "channel ch request 4") << "a dying channel asks to stop, then tells its back end";
}

TEST_F(SoundNodeTest, APlainChannelHasNoPlaceToTake)
{
    PlacedNode placed;
    SmartPointer<Channel> channel(new Channel);
    placed.node->SetChannel(channel);
    placed.parent->UpdateRenderState();
    // A plain channel has no position to receive; the update must neither drop it nor fail.
    EXPECT_EQ(placed.node->GetChannel(), channel.Get());
}

TEST_F(SoundNodeTest, ADyingSourceTellsItsBackEnd)
{
    RecordingBackEnd backEnd;
    {
        SmartPointer<Sample> sample(new Sample);
        sample->SetName(String("smp"));
        // The sample goes out of scope at the end of this block, and its destruction is the only
        // call recorded.
        sample->SetBackEnd(&backEnd);
    }
    EXPECT_EQ(backEnd.mCalls, std::vector<std::string>{"source smp"});
}

TEST_F(SoundNodeTest, ChannelsStepTheirTimeAndTrackTheirVelocity)
{
    SmartPointer<Channel3d> channel(new Channel3d);
    channel->Update(0.5);
    EXPECT_EQ(channel->GetTimeStep(), 0.0) << "no step before an update above 0";
    // The step is the gap between update times: 0.75 - 0.5 = 0.25.
    channel->Update(0.75);
    EXPECT_EQ(channel->GetTimeStep(), 0.25);

    // Without tracking the velocity stays as set.
    channel->mVelocity = Vector3f(5.0f, 0.0f, 0.0f);
    channel->mPosition = Vector3f(1.0f, 0.0f, 0.0f);
    channel->Update(1.0);
    EXPECT_EQ(channel->mVelocity.x, 5.0f);

    channel->SetVelocityTracking(true);
    // With a step of 0.25, y moving by -0.5 gives a velocity of -2.
    channel->mPosition = Vector3f(1.0f, -0.5f, 0.0f);
    channel->Update(1.25);
    EXPECT_FLOAT_EQ(channel->mVelocity.x, 4.0f);
    EXPECT_FLOAT_EQ(channel->mVelocity.y, -2.0f);
    EXPECT_FLOAT_EQ(channel->mVelocity.z, 0.0f);

    // Over a step of 0.5, x moves by 1, giving 2, and y does not move.
    channel->mPosition = Vector3f(2.0f, -0.5f, 0.0f);
    channel->Update(1.75);
    EXPECT_FLOAT_EQ(channel->mVelocity.x, 2.0f);
    EXPECT_FLOAT_EQ(channel->mVelocity.y, 0.0f);

    // A step of 0.25 with no move gives 0 on both axes.
    channel->Update(2.0);
    EXPECT_EQ(channel->mVelocity.x, 0.0f) << "a channel that stays has no velocity";
    EXPECT_EQ(channel->mVelocity.y, 0.0f);
}

#include "foundation/resource/SceneObject.h"

#include "foundation/resource/Controller.h"

#include "StreamTestClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace StreamTestClasses;
using namespace Wm3;

namespace
{

using SceneObjectTest = StreamTest;

SmartPointer<TestController> MakeController(const char* name)
{
    SmartPointer<TestController> controller(new TestController);
    controller->SetName(name);
    return controller;
}

// Controllers c0 to c<count - 1>, each holding the next.
std::vector<SmartPointer<TestController>> ControllerChainOf(int count)
{
    std::vector<SmartPointer<TestController>> chain;
    for (int i = 0; i < count; ++i)
    {
        chain.push_back(MakeController(("c" + std::to_string(i)).c_str()));
        if (i > 0)
        {
            chain[i - 1]->AttachController(chain[i]);
        }
    }
    return chain;
}

}

TEST_F(SceneObjectTest, WithoutControllersItSavesItsObjectPartAndAZeroCount)
{
    SmartPointer<SceneObject> object(new SceneObject);
    object->SetName("scene");
    EXPECT_EQ(object->GetDiskSize(StreamVersion()), object->Object::GetDiskSize(StreamVersion()) + 4);
    EXPECT_EQ(object->GetMemorySize(), 66);
    const Bytes bytes = SaveObject(object);
    EXPECT_EQ(bytes.size(), 41u + 13 + (4 + 15) + 4 + (4 + 5) + 4 + 4);
    EXPECT_EQ(ReadInt(bytes, bytes.size() - 8), 0);
}

TEST_F(SceneObjectTest, ControllersComeBackInTheirSavedOrder)
{
    SmartPointer<SceneObject> object(new SceneObject);
    object->SetName("owner");
    const char* names[] = {"A", "B", "C"};
    for (const char* name : names)
    {
        object->AttachController(MakeController(name));
    }
    ASSERT_EQ(object->GetControllerQuantity(), 3);
    EXPECT_EQ(object->GetController(0)->GetObject(), object.Get());
    EXPECT_EQ(object->GetController(3), nullptr);
    EXPECT_EQ(object->GetDiskSize(StreamVersion()), object->Object::GetDiskSize(StreamVersion()) + 16);
    EXPECT_EQ(object->GetController(0)->GetDiskSize(StreamVersion()),
        object->GetController(0)->Object::GetDiskSize(StreamVersion()) + 4 + 41);

    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, SaveObject(object)));
    auto* loaded = DynamicCast<SceneObject>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetControllerQuantity(), 3);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(loaded->GetController(i), nullptr);
        EXPECT_STREQ(loaded->GetController(i)->GetName().GetText(), names[i]);
        EXPECT_EQ(loaded->GetController(i)->GetObject(), loaded) << "the controlled object is linked by id";
    }
    EXPECT_EQ(loaded->FindObjectByName(String("B")), loaded->GetController(1));
    Array<Object*> found;
    loaded->FindAllObjectsByName(String("C"), found);
    ASSERT_EQ(found.GetQuantity(), 1);
    EXPECT_EQ(found[0], loaded->GetController(2));
}

TEST_F(SceneObjectTest, AnIdThatNamesNoControllerLeavesItsNodeEmpty)
{
    // Three saved controller ids: an unknown one, a plain object, a controller.
    const Bytes bytes = ByteWriter()
                            .Header()
                            .Int(0)
                            .Int(0)
                            .Int(0)
                            .Text("Wm3.Object").Int(21).Text("plain").Int(0)
                            .Text("Wm3.TestController").Int(22).Text("kept").Int(0)
                            .Int(0).Double(0).Double(0).Double(0).Double(1).Byte(1).Int(0).Int(0)
                            .Text("Top Level")
                            .Text("Wm3.SceneObject").Int(23).Text("owner").Int(3).Int(77).Int(21).Int(22).Int(0)
                            .Get();
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    auto* loaded = DynamicCast<SceneObject>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetControllerQuantity(), 3);
    EXPECT_EQ(loaded->GetController(0), nullptr);
    EXPECT_EQ(loaded->GetController(1), nullptr) << "an object that is no controller";
    ASSERT_NE(loaded->GetController(2), nullptr);
    EXPECT_STREQ(loaded->GetController(2)->GetName().GetText(), "kept");
    EXPECT_FALSE(loaded->UpdateControllers(1.0));

    // Saving writes the empty nodes as null pointers.
    const Bytes saved = SaveObject(loaded);
    const std::size_t owner = Find(saved, "owner");
    ASSERT_NE(owner, std::string::npos);
    EXPECT_EQ(ReadInt(saved, owner + 5), 3);
    EXPECT_EQ(ReadInt(saved, owner + 9), 0);
    EXPECT_EQ(ReadInt(saved, owner + 13), 0);
    EXPECT_NE(ReadInt(saved, owner + 17), 0);
}

TEST_F(SceneObjectTest, UpdatesCallEveryControllerAndAnswerWhetherAnyUpdated)
{
    SmartPointer<SceneObject> object(new SceneObject);
    SmartPointer<TestController> first = MakeController("first");
    SmartPointer<TestController> last = MakeController("last");
    object->AttachController(first);
    object->AttachController(last);
    object->AttachController(first);
    EXPECT_EQ(object->GetControllerQuantity(), 2) << "a controller is attached once";
    last->mAnswer = true;
    EXPECT_TRUE(object->UpdateControllers(1.0));
    EXPECT_EQ(first->mCalls, 1);
    EXPECT_EQ(last->mCalls, 1);
    last->mAnswer = false;
    EXPECT_FALSE(object->UpdateControllers(2.0));

    EXPECT_TRUE(object->UpdateControllersForViewer(nullptr));
    first->mActive = false;
    last->mActive = false;
    EXPECT_FALSE(object->PrepareControllersForDraw(nullptr));

    object->RemoveAllControllers();
    EXPECT_EQ(object->GetControllerQuantity(), 0);
    EXPECT_EQ(first->GetObject(), nullptr);
    EXPECT_EQ(first->GetReferences(), 1);
}

TEST_F(SceneObjectTest, AttributesAreLinkedOnlyByASubclassThatLinksThem)
{
    for (bool linking : {false, true})
    {
        SmartPointer<SceneHolder> holder(linking ? new LinkingSceneHolder : new SceneHolder);
        SmartPointer<Object> target(new Object);
        target->SetName("target");
        holder->mTarget = target;
        const Bytes bytes = SaveObject(holder);

        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, bytes));
        auto* loaded = DynamicCast<SceneHolder>(stream.GetObjectAt(0));
        ASSERT_NE(loaded, nullptr);
        if (linking)
        {
            ASSERT_NE(loaded->mTarget.Get(), nullptr);
            EXPECT_STREQ(loaded->mTarget->GetName().GetText(), "target");
        }
        else
        {
            EXPECT_EQ(loaded->mTarget.Get(), nullptr);
        }
    }
}

TEST_F(SceneObjectTest, AControllerThatWouldHoldItselfIsLeftOut)
{
    // A controller is a scene object with controllers of its own; one that held
    // itself, directly or further down, would keep the name searches going for
    // ever. The controllers load in save order, so the last one's link closes the
    // loop.
    struct Case
    {
        int count;
        std::string line;
    };
    const Case cases[] = {
        {1, "|SceneObject::Link: controller 'c0' of 'c0' would make a cycle, left out"},
        {2, "|SceneObject::Link: controller 'c0' of 'c1' would make a cycle, left out"},
        {3, "|SceneObject::Link: controller 'c0' of 'c2' would make a cycle, left out"},
    };
    for (const Case& c : cases)
    {
        std::vector<SmartPointer<TestController>> chain = ControllerChainOf(c.count);
        chain.back()->AttachController(chain.front());
        const Bytes bytes = SaveObject(chain.front());
        chain.back()->RemoveAllControllers();

        TestSupport::LogCapture log;
        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, bytes));
        ASSERT_EQ(log.Messages(), std::vector<std::string>{c.line});
        auto* loaded = DynamicCast<SceneObject>(stream.GetObjectAt(0));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->FindObjectByName(String("none")), nullptr);
        EXPECT_EQ(loaded->FindObjectByName(String(("c" + std::to_string(c.count - 1)).c_str())),
            stream.GetLinkedObject(c.count - 1));
    }
}

TEST_F(SceneObjectTest, ControllersNestAtMost1024Deep)
{
    for (const int depth : {1024, 1025})
    {
        const Bytes bytes = SaveObject(ControllerChainOf(depth + 1).front());
        TestSupport::LogCapture log;
        Stream stream;
        EXPECT_EQ(LoadAndLink(stream, bytes), depth <= 1024);
        if (depth > 1024)
        {
            EXPECT_EQ(log.Messages(),
                std::vector<std::string>{"objectsystem|Stream::Link: the objects' links nest deeper than 1024"});
        }
    }
}

/*
 * Tests SceneObject's list of controllers: how it is sized, saved and loaded, how it is walked
 * each frame, and the limits the link step puts on cycles, path counts and nesting depth. Each
 * test builds objects with MakeController or ControllerChainOf, or writes a file by hand with
 * ByteWriter. It then runs SaveObject and LoadAndLink from the StreamTest fixture and reads the
 * root back as the stream's object 0. The walk tests count the calls each controller gets, so they
 * show which controllers a walk reaches after the list has been edited.
 */
#include "foundation/resource/SceneObject.h"

#include "foundation/resource/Controller.h"

#include "StreamTestClasses.h"

#include <gtest/gtest.h>

#include <functional>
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
    // Each controller gets a name so that the name searches and the logged link errors can pick it
    // out.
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
        // With count 3, c0 holds c1 and c1 holds c2; with count 1 nothing is attached, so c0
        // stands alone.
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
    // The only part beyond Object's is the 4-byte controller count.
    EXPECT_EQ(object->GetDiskSize(StreamVersion()), object->Object::GetDiskSize(StreamVersion()) + 4);
    EXPECT_EQ(object->GetMemorySize(), 66);
    const Bytes bytes = SaveObject(object);
    // The two length-prefixed texts are the type name "Wm3.SceneObject" (4 + 15) and the name
    // "scene" (4 + 5). The last 8 bytes are the controller count and then the file's closing int.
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
    // Attaching a controller points it back at the object it drives.
    EXPECT_EQ(object->GetController(0)->GetObject(), object.Get());
    // An index past the last controller gives null rather than failing.
    EXPECT_EQ(object->GetController(3), nullptr);
    // The count plus one 4-byte id for each of the three controllers.
    EXPECT_EQ(object->GetDiskSize(StreamVersion()), object->Object::GetDiskSize(StreamVersion()) + 16);
    // The controller adds its own controller count and 41 bytes of controller fields, matching the
    // hand-written TestController record below.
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
    // The name searches look down through the controllers as well as the object itself.
    EXPECT_EQ(loaded->FindObjectByName(String("B")), loaded->GetController(1));
    Array<Object*> found;
    // FindAllObjectsByName appends to the array, so exactly one match means "C" names no other
    // object in the tree.
    loaded->FindAllObjectsByName(String("C"), found);
    ASSERT_EQ(found.GetQuantity(), 1);
    EXPECT_EQ(found[0], loaded->GetController(2));
}

// The ids 77, 21 and 22 name, in turn, an object missing from the file, the plain Object "plain"
// and the TestController "kept".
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
    // Id 77 matches nothing in the file, so its slot stays null while keeping its place in the
    // count.
    EXPECT_EQ(loaded->GetController(0), nullptr);
    EXPECT_EQ(loaded->GetController(1), nullptr) << "an object that is no controller";
    ASSERT_NE(loaded->GetController(2), nullptr);
    EXPECT_STREQ(loaded->GetController(2)->GetName().GetText(), "kept");
    // The walk steps over both empty slots without failing, and "kept" is the only controller it
    // calls.
    EXPECT_FALSE(loaded->UpdateControllers(1.0));

    // Saving writes the empty nodes as null pointers.
    const Bytes saved = SaveObject(loaded);
    // The name is 5 bytes long, so the count follows at owner + 5 and the three ids at + 9, + 13
    // and + 17.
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
    // Attaching a controller that is already in the list is ignored, as the next check shows.
    object->AttachController(first);
    EXPECT_EQ(object->GetControllerQuantity(), 2) << "a controller is attached once";
    last->mAnswer = true;
    // Every controller is called, and the walk returns true because at least one of them answered
    // true.
    EXPECT_TRUE(object->UpdateControllers(1.0));
    EXPECT_EQ(first->mCalls, 1);
    EXPECT_EQ(last->mCalls, 1);
    last->mAnswer = false;
    EXPECT_FALSE(object->UpdateControllers(2.0));

    // The viewer and pre-draw walks answer from the controllers' active flags: true while the
    // defaults stand, false once both are cleared.
    EXPECT_TRUE(object->UpdateControllersForViewer(nullptr));
    first->mActive = false;
    last->mActive = false;
    EXPECT_FALSE(object->PrepareControllersForDraw(nullptr));

    object->RemoveAllControllers();
    EXPECT_EQ(object->GetControllerQuantity(), 0);
    // Removal clears each controller's back-pointer and drops the list's reference, leaving
    // `first` as the only holder.
    EXPECT_EQ(first->GetObject(), nullptr);
    EXPECT_EQ(first->GetReferences(), 1);
}

TEST_F(SceneObjectTest, AttributesAreLinkedOnlyByASubclassThatLinksThem)
{
    for (bool linking : {false, true})
    {
        // The same save and load runs twice: once with the plain holder, once with the subclass
        // that links its target.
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
            // The plain holder's link step leaves the saved target unresolved.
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
    // The loop always closes on c0, so the log names c0 as held by the last controller in the
    // chain.
    const Case cases[] = {
        {1, "|SceneObject::Link: controller 'c0' of 'c0' would make a cycle, left out"},
        {2, "|SceneObject::Link: controller 'c0' of 'c1' would make a cycle, left out"},
        {3, "|SceneObject::Link: controller 'c0' of 'c2' would make a cycle, left out"},
    };
    for (const Case& c : cases)
    {
        std::vector<SmartPointer<TestController>> chain = ControllerChainOf(c.count);
        // With count 1 this makes c0 hold itself.
        chain.back()->AttachController(chain.front());
        const Bytes bytes = SaveObject(chain.front());
        // Once saved, the loop is broken in memory so the chain's smart pointers don't keep one
        // another alive.
        chain.back()->RemoveAllControllers();

        TestSupport::LogCapture log;
        Stream stream;
        ASSERT_TRUE(LoadAndLink(stream, bytes));
        // Exactly one controller is left out per file, whatever the chain's length.
        ASSERT_EQ(log.Messages(), std::vector<std::string>{c.line});
        auto* loaded = DynamicCast<SceneObject>(stream.GetObjectAt(0));
        ASSERT_NE(loaded, nullptr);
        // A search for a name no object has still ends, which shows the loop was cut when the file
        // was linked.
        EXPECT_EQ(loaded->FindObjectByName(String("none")), nullptr);
        EXPECT_EQ(loaded->FindObjectByName(String(("c" + std::to_string(c.count - 1)).c_str())),
            stream.GetLinkedObject(c.count - 1));
    }
}

TEST_F(SceneObjectTest, ControllersReachedByTooManyPathsFailTheLink)
{
    // Two controllers a level, each holding both of the next level's: a pass over
    // them (a name search) visits the last level once per path, 2^levels times.
    // Ten levels load; thirty would cost 2^30 steps a search.
    for (const int levels : {10, 30})
    {
        std::vector<SmartPointer<TestController>> pairs;
        for (int i = 0; i < 2 * levels; ++i)
        {
            pairs.push_back(MakeController(("c" + std::to_string(i)).c_str()));
            // Controllers 0 and 1 give above = -2 and hang from the root instead; controllers 4
            // and 5 give above = 2, so both 2 and 3 hold each of them.
            const int above = 2 * (i / 2 - 1);
            if (above >= 0)
            {
                pairs[above]->AttachController(pairs[i]);
                pairs[above + 1]->AttachController(pairs[i]);
            }
        }
        const SmartPointer<TestController> root = MakeController("root");
        root->AttachController(pairs[0]);
        root->AttachController(pairs[1]);
        const Bytes bytes = SaveObject(root);
        TestSupport::LogCapture log;
        Stream stream;
        // Ten levels make 2^10 = 1024 paths to the last pair, well under the 1048576-path limit;
        // thirty levels make about 2^30 and fail the link.
        EXPECT_EQ(LoadAndLink(stream, bytes), levels == 10) << levels;
        if (levels == 30)
        {
            EXPECT_EQ(log.Messages(), std::vector<std::string>{
                "objectsystem|Stream::Link: the objects' links reach them by more than 1048576 paths"});
        }
    }
}

TEST_F(SceneObjectTest, ALongChainOfControlledObjectsSavesWithoutNesting)
{
    // Controller k drives controller k + 1 and holds nothing: the save registers
    // the chain through the controllers' objects, a call deeper per link, where
    // 100,000 links would overflow the stack.
    constexpr int length = 100000;
    std::vector<SmartPointer<TestController>> chain;
    for (int i = 0; i < length; ++i)
    {
        chain.push_back(MakeController(("c" + std::to_string(i)).c_str()));
    }
    for (int i = 0; i + 1 < length; ++i)
    {
        // SetObject only sets the driven object; nothing is attached, so every link runs through
        // the controller's object and none through its controller list.
        chain[i]->SetObject(chain[i + 1]);
    }
    const Bytes bytes = SaveObject(chain.front());
    Stream stream;
    ASSERT_TRUE(LoadAndLink(stream, bytes));
    ASSERT_EQ(stream.GetLinkedObjectQuantity(), length);
    const Controller* last = DynamicCast<Controller>(stream.GetObjectAt(0));
    // Starting from c0, this follows 99,999 back-pointers and should arrive at the last
    // controller.
    for (int i = 1; i < length && last; ++i)
    {
        last = DynamicCast<Controller>(last->GetObject());
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetName(), String(("c" + std::to_string(length - 1)).c_str()));
}

TEST_F(SceneObjectTest, ControllersNestAtMost1024Deep)
{
    for (const int depth : {1024, 1025})
    {
        // A chain of depth + 1 controllers nests depth levels below its root: 1024 levels load,
        // 1025 do not.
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

namespace
{

// Counts its hooks into a counter the test owns (the controller may go
// meanwhile) and makes an edit at its first call, touching itself afterwards as
// a game's controller would.
class EditingController : public Controller
{
public:
    EditingController(int* calls, std::function<void()> edit)
        : mCalls(calls),
          mEdit(std::move(edit))
    {
    }

    bool Update(double) override { return Run(); }
    bool UpdateForViewer(Camera*) override { return Run(); }
    bool PrepareForDraw(Camera*) override { return Run(); }

private:
    bool Run()
    {
        // The edit is taken out of mEdit before it runs, so it runs only once. Holding it in a
        // local keeps the function alive even if the edit removes this controller.
        const std::function<void()> edit = std::exchange(mEdit, nullptr);
        if (edit)
        {
            edit();
        }
        // The counter belongs to the test and still exists after the controller has gone, so the
        // call is counted either way.
        ++*mCalls;
        return mActive;
    }

    int* mCalls;
    std::function<void()> mEdit;
};

}

// The first of an object's controllers (alone, or before a second) edits the list
// while one of the three walks calls it: the walk goes on over what the list held
// when it began, a controller removed meanwhile is not called after its removal
// (nor freed under its own call) and one added is called from the next walk on.
// Counters: the first, the second, the one added.
TEST_F(SceneObjectTest, AWalkOutlivesTheEditsOfTheControllersItCalls)
{
    enum
    {
        FIRST,
        SECOND,
        ADDED
    };
    struct Case
    {
        const char* mEdit;
        bool mRemoves;
        bool mAdds;
        std::vector<int> mFirst;
        std::vector<int> mSecond;
    };
    // For example, with "attaches one" the first walk calls only the first and second controllers
    // (1, 1, 0); the second walk calls those two again plus the one added (2, 2, 1).
    const Case cases[] = {
        {"removes every controller", true, false, {1, 0, 0}, {1, 0, 0}},
        {"removes every controller and attaches one", true, true, {1, 0, 0}, {1, 0, 1}},
        {"attaches one", false, true, {1, 1, 0}, {2, 2, 1}},
    };
    using Walk = bool (*)(SceneObject& object, double time);
    const std::pair<const char*, Walk> walks[] = {
        {"update", [](SceneObject& object, double time) { return object.UpdateControllers(time); }},
        {"viewer update", [](SceneObject& object, double) { return object.UpdateControllersForViewer(nullptr); }},
        {"pre-draw step", [](SceneObject& object, double) { return object.PrepareControllersForDraw(nullptr); }},
    };
    for (const Case& edit : cases)
    {
        for (const auto& [walkName, walk] : walks)
        {
            for (const bool second : {true, false})
            {
                SCOPED_TRACE(std::string(edit.mEdit) + ", " + walkName + (second ? "" : ", alone"));
                int calls[3] = {};
                const SmartPointer<SceneObject> object(new SceneObject);
                // The edit lambda reaches the object through this pointer, and `object` keeps it
                // alive for the whole case.
                SceneObject* edited = object;
                object->AttachController(SmartPointer<Controller>(new EditingController(&calls[FIRST], [&] {
                    if (edit.mRemoves)
                    {
                        edited->RemoveAllControllers();
                    }
                    if (edit.mAdds)
                    {
                        edited->AttachController(SmartPointer<Controller>(new EditingController(&calls[ADDED], {})));
                    }
                })));
                if (second)
                {
                    object->AttachController(SmartPointer<Controller>(new EditingController(&calls[SECOND], {})));
                }
                // Alone, the first's counts are the same and the second is never called.
                std::vector<int> first = edit.mFirst;
                std::vector<int> then = edit.mSecond;
                // With no second controller attached, its expected counts become zero.
                first[SECOND] *= second ? 1 : 0;
                then[SECOND] *= second ? 1 : 0;
                // The first walk reports true from the controllers it calls.
                EXPECT_TRUE(walk(*object, 1.0));
                EXPECT_EQ(std::vector<int>(calls, calls + 3), first);
                walk(*object, 2.0);
                EXPECT_EQ(std::vector<int>(calls, calls + 3), then);
            }
        }
    }
}

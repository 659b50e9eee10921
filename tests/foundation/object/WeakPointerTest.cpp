/*
 * Tests WeakPointer, a link that holds no reference and reads null once its object is destroyed.
 * Setting, copying, moving or destroying a link puts it on or takes it off its object's list, and
 * the object's end clears every link on that list. IsLost tells a link cleared by its object's end
 * from one that was empty or set to null. Counted lets the tests check that no object outlives its
 * last reference.
 */
#include "foundation/object/WeakPointer.h"

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"

#include "Counted.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using TestClasses::Counted;
using Wm3::Array;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::WeakPointer;

namespace
{

// Reads, from its destructor, a link to another object and a link to itself.
class Watcher : public Counted
{
public:
    // Records what its two links read as destruction starts; the statics outlive the object so the
    // test can check them.
    ~Watcher() override
    {
        sSelfSeen = mSelf.Get();
        sOtherSeen = mOther.Get();
    }

    WeakPointer<Watcher> mSelf;
    WeakPointer<Counted> mOther;
    static inline Object* sSelfSeen = nullptr;
    static inline Object* sOtherSeen = nullptr;
};

}

TEST(WeakPointerTest, ALinkReadsNullOnceItsObjectIsGoneHoweverItWent)
{
    struct Case
    {
        const char* name;
        // Makes an object, lets the link name it, and ends the object.
        std::function<void(WeakPointer<Counted>& link)> endObject;
    };
    const Case cases[] = {
        {"last reference released",
            [](WeakPointer<Counted>& link) {
                SmartPointer<Counted> held(new Counted);
                link = held;
            }},
        {"an object never referenced, deleted",
            [](WeakPointer<Counted>& link) {
                auto* object = new Counted;
                link = object;
                delete object;
            }},
        {"an object on the stack",
            [](WeakPointer<Counted>& link) {
                // Destroying a stack object clears the link too, though no reference was ever
                // taken.
                Counted object;
                link = &object;
            }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WeakPointer<Counted> link;
        WeakPointer<Counted> copy;
        Array<WeakPointer<Counted>> links(1, 1);
        c.endObject(link);
        EXPECT_EQ(link.Get(), nullptr);
        EXPECT_TRUE(link.IsLost());
        EXPECT_EQ(Counted::sAlive, 0);

        // Copies, and links that moved when their array grew, go with the object too.
        SmartPointer<Counted> next(new Counted);
        link = next;
        copy = link;
        // Five links appended one by one make the array grow and move the earlier links. Each one
        // must still read null after the release below.
        for (int i = 0; i < 5; ++i)
        {
            links.Append(next.Get());
        }
        EXPECT_FALSE(link.IsLost()) << "setting the link forgets the loss";
        // Releasing the only reference deletes the object and clears the link, its copy and every
        // array element.
        next = nullptr;
        EXPECT_EQ(link.Get(), nullptr);
        EXPECT_EQ(copy.Get(), nullptr);
        for (int i = 0; i < links.GetQuantity(); ++i)
        {
            EXPECT_EQ(links[i].Get(), nullptr) << i;
        }
    }
}

TEST(WeakPointerTest, ALinkSetToNullIsNotLostAndLinksGoneFirstLeaveTheObjectWhole)
{
    SmartPointer<Counted> object(new Counted);
    WeakPointer<Counted> kept(object);
    {
        WeakPointer<Counted> first(object);
        WeakPointer<Counted> middle(object);
        WeakPointer<Counted> last(object);
        // Setting middle to null takes it off the list between two other links without marking it
        // lost.
        middle = nullptr;
        EXPECT_FALSE(middle.IsLost());
        EXPECT_EQ(middle.Get(), nullptr);
        WeakPointer<Counted> self(object);
        const WeakPointer<Counted>& same = self;
        // Self-assignment through an alias must keep the link pointing at the object.
        self = same;
        EXPECT_EQ(self.Get(), object.Get());
    }
    // The links destroyed above left the object's list; the one left still goes.
    EXPECT_EQ(kept.Get(), object.Get());
    object = nullptr;
    EXPECT_EQ(kept.Get(), nullptr);
    EXPECT_TRUE(kept.IsLost());
}

TEST(WeakPointerTest, ACopyOfALostLinkIsLostAndACopyOfALiveOneIsNot)
{
    struct Case
    {
        const char* name;
        // The link that ends up holding what the source held, made from it.
        std::function<bool(const WeakPointer<Counted>& source)> copyIsLost;
    };
    // Every way of carrying a link must carry its lost flag: a lost link stays lost, while live
    // and empty links are not lost.
    const Case cases[] = {
        {"copy-constructed", [](const WeakPointer<Counted>& source) { return WeakPointer<Counted>(source).IsLost(); }},
        {"assigned over an empty link",
            [](const WeakPointer<Counted>& source) {
                WeakPointer<Counted> copy;
                copy = source;
                return copy.IsLost();
            }},
        {"assigned over a live link",
            [](const WeakPointer<Counted>& source) {
                SmartPointer<Counted> other(new Counted);
                WeakPointer<Counted> copy(other);
                copy = source;
                return copy.IsLost();
            }},
        {"moved by its array's growth",
            [](const WeakPointer<Counted>& source) {
                // Five elements in an array that starts with one slot force growth, which moves
                // the first link.
                Array<WeakPointer<Counted>> links(1, 1);
                links.Append(source);
                for (int i = 0; i < 4; ++i)
                {
                    links.Append(WeakPointer<Counted>());
                }
                return links[0].IsLost();
            }},
        {"moved down by a removal before it",
            [](const WeakPointer<Counted>& source) {
                Array<WeakPointer<Counted>> links(2, 1);
                links.Append(WeakPointer<Counted>());
                links.Append(source);
                // Removing element 0 shifts the source's copy down into slot 0.
                links.RemoveAt(0);
                return links[0].IsLost();
            }},
        {"swapped",
            [](const WeakPointer<Counted>& source) {
                WeakPointer<Counted> copy(source);
                WeakPointer<Counted> other;
                // After the swap, other holds the source's state and copy holds the empty link's.
                std::swap(copy, other);
                return other.IsLost() && !copy.IsLost();
            }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WeakPointer<Counted> lost;
        {
            // The only reference ends with this block, so lost is cleared by the object's end.
            SmartPointer<Counted> held(new Counted);
            lost = held;
        }
        ASSERT_TRUE(lost.IsLost());
        EXPECT_TRUE(c.copyIsLost(lost));
        SmartPointer<Counted> held(new Counted);
        WeakPointer<Counted> live(held);
        EXPECT_FALSE(c.copyIsLost(live));
        EXPECT_FALSE(c.copyIsLost(WeakPointer<Counted>()));
    }
}

TEST(WeakPointerTest, DestructorsFindLinksToTheDyingObjectNull)
{
    // The release clears the links before the destructors run: a destructor that
    // reads them, its own object's or another object's, sees the object as gone.
    SmartPointer<Watcher> watcher(new Watcher);
    SmartPointer<Counted> other(new Counted);
    watcher->mSelf = watcher;
    watcher->mOther = other;
    // Preset to a non-null value, so a null afterwards shows the destructor ran and read its own
    // link as null.
    Watcher::sSelfSeen = other;
    watcher = nullptr;
    EXPECT_EQ(Watcher::sSelfSeen, nullptr);
    // The other object is still alive, so that link still reads it.
    EXPECT_EQ(Watcher::sOtherSeen, other.Get());
}

TEST(WeakPointerTest, ObjectsGoingOnAnotherThreadClearTheirLinksSafely)
{
    // A worker drops the last references of objects while this thread links to
    // them and to objects of its own: the lists change under the global lock.
    constexpr int OBJECTS = 2000;
    std::vector<SmartPointer<Counted>> theirs;
    for (int i = 0; i < OBJECTS; ++i)
    {
        theirs.emplace_back(new Counted);
    }
    std::vector<WeakPointer<Counted>> links(OBJECTS);
    for (int i = 0; i < OBJECTS; ++i)
    {
        links[i] = theirs[i];
    }
    // The worker releases its 2000 objects while this thread reassigns every link and makes and
    // drops local links to mine.
    std::thread worker([&theirs] { theirs.clear(); });
    SmartPointer<Counted> mine(new Counted);
    for (int round = 0; round < 4; ++round)
    {
        for (int i = 0; i < OBJECTS; ++i)
        {
            WeakPointer<Counted> local(mine);
            // In the last round, 3, (i + 3) % 2 is 0 only for odd i, so odd entries end on mine.
            // Every link to the worker's objects was already replaced in round 0.
            links[i] = (i + round) % 2 == 0 ? mine.Get() : nullptr;
        }
    }
    worker.join();
    for (int i = 0; i < OBJECTS; ++i)
    {
        EXPECT_EQ(links[i].Get(), i % 2 == 1 ? mine.Get() : nullptr) << i;
    }
    // Dropping mine deletes it and clears the odd links.
    mine = nullptr;
    for (int i = 0; i < OBJECTS; ++i)
    {
        EXPECT_EQ(links[i].Get(), nullptr) << i;
    }
    EXPECT_EQ(Counted::sAlive, 0);
}

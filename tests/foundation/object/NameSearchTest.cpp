#include "foundation/object/NameSearch.h"

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include <gtest/gtest.h>

#include <vector>

using Wm3::Array;
using Wm3::NameSearch;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::String;

namespace
{

// An object whose name searches go on into the objects it links to, in order.
class Linker : public Object
{
public:
    explicit Linker(const char* name) { SetName(name); }

    Object* FindObjectByName(const String& name) override
    {
        if (Object* found = Object::FindObjectByName(name))
        {
            return found;
        }
        ++mAsked;
        for (Object* link : mLinks)
        {
            if (Object* found = NameSearch::Find(link, name))
            {
                return found;
            }
        }
        return nullptr;
    }

    void FindAllObjectsByName(const String& name, Array<Object*>& objects) override
    {
        Object::FindAllObjectsByName(name, objects);
        ++mAsked;
        for (Object* link : mLinks)
        {
            NameSearch::FindAll(link, name, objects);
        }
    }

    // Links hold no reference: the scene below owns its objects.
    std::vector<Object*> mLinks;
    int mAsked = 0;
};

// Objects owned by the test, linked by hand.
struct Scene
{
    Linker* Add(const char* name)
    {
        owned.emplace_back(new Linker(name));
        return static_cast<Linker*>(owned.back().Get());
    }

    std::vector<SmartPointer<Object>> owned;
};

std::vector<Object*> FindAll(Object& object, const char* name)
{
    Array<Object*> found;
    object.FindAllObjectsByName(name, found);
    return std::vector<Object*>(found.GetArray(), found.GetArray() + found.GetQuantity());
}

}

TEST(NameSearchTest, LinksThatCloseACycleEndTheWalkThere)
{
    Scene scene;
    Linker* root = scene.Add("root");
    Linker* middle = scene.Add("middle");
    Linker* leaf = scene.Add("leaf");
    root->mLinks = {middle};
    middle->mLinks = {root, leaf};
    leaf->mLinks = {middle, root};

    EXPECT_EQ(root->FindObjectByName("leaf"), leaf);
    EXPECT_EQ(leaf->FindObjectByName("root"), root);
    for (Linker* linker : {root, middle, leaf})
    {
        linker->mAsked = 0;
    }
    EXPECT_EQ(root->FindObjectByName("none"), nullptr);
    for (Linker* linker : {root, middle, leaf})
    {
        EXPECT_EQ(linker->mAsked, 1);
    }
    EXPECT_EQ(FindAll(*middle, "root"), std::vector<Object*>{root});
    EXPECT_EQ(FindAll(*leaf, "leaf"), std::vector<Object*>{leaf});
}

TEST(NameSearchTest, AnObjectReachedTwiceIsAskedOnceAndListedOnce)
{
    // A ladder: every rung links to both objects of the next, 2^40 paths down.
    Scene scene;
    constexpr int RUNGS = 40;
    std::vector<Linker*> rungs[2];
    for (int r = 0; r < RUNGS; ++r)
    {
        rungs[0].push_back(scene.Add("left"));
        rungs[1].push_back(scene.Add(r == RUNGS - 1 ? "bottom" : "right"));
    }
    for (int r = 0; r + 1 < RUNGS; ++r)
    {
        for (int side = 0; side < 2; ++side)
        {
            rungs[side][r]->mLinks = {rungs[0][r + 1], rungs[1][r + 1]};
        }
    }
    Linker* top = rungs[0][0];

    EXPECT_EQ(top->FindObjectByName("nothing"), nullptr);
    EXPECT_EQ(top->FindObjectByName("bottom"), rungs[1][RUNGS - 1]);
    EXPECT_EQ(FindAll(*top, "bottom"), std::vector<Object*>{rungs[1][RUNGS - 1]});
    EXPECT_EQ(FindAll(*top, "left").size(), static_cast<std::size_t>(RUNGS));
    EXPECT_EQ(rungs[0][RUNGS / 2]->mAsked, 4);
}

TEST(NameSearchTest, TheFirstMatchInLinkOrderWinsAsWithoutTheWalk)
{
    Scene scene;
    Linker* root = scene.Add("root");
    Linker* first = scene.Add("first");
    Linker* second = scene.Add("second");
    Linker* shared = scene.Add("shared");
    Linker* deep = scene.Add("twin");
    Linker* shallow = scene.Add("twin");
    root->mLinks = {first, second};
    first->mLinks = {shared};
    second->mLinks = {shared, shallow};
    shared->mLinks = {deep};

    EXPECT_EQ(root->FindObjectByName("twin"), deep);
    EXPECT_EQ(FindAll(*root, "twin"), (std::vector<Object*>{deep, shallow}));
    EXPECT_EQ(second->FindObjectByName("twin"), deep);
    EXPECT_EQ(first->FindObjectByName("second"), nullptr);
}

TEST(NameSearchTest, AChainOfAnyLengthIsSearchedWithoutNestingPastTheLimit)
{
    // Deeper than any stack would hold one call per link; objects past the
    // limit are asked once the walk is back at the start.
    Scene scene;
    constexpr int LENGTH = 200000;
    std::vector<Linker*> chain;
    for (int i = 0; i < LENGTH; ++i)
    {
        chain.push_back(scene.Add(i == LENGTH - 1 ? "end" : i == 5 * NameSearch::MAX_DEPTH / 2 ? "mark" : "link"));
    }
    for (int i = 0; i + 1 < LENGTH; ++i)
    {
        chain[i]->mLinks = {chain[i + 1]};
    }
    chain.back()->mLinks = {chain.front()};

    EXPECT_EQ(chain.front()->FindObjectByName("end"), chain.back());
    EXPECT_EQ(chain.front()->FindObjectByName("mark"), chain[5 * NameSearch::MAX_DEPTH / 2]);
    EXPECT_EQ(chain.front()->FindObjectByName("none"), nullptr);
    EXPECT_EQ(FindAll(*chain.front(), "link").size(), static_cast<std::size_t>(LENGTH - 2));
    EXPECT_EQ(chain[LENGTH / 2]->mAsked, 3);
}

TEST(NameSearchTest, EverySearchBeginsAfresh)
{
    Scene scene;
    Linker* a = scene.Add("a");
    Linker* b = scene.Add("b");
    Linker* c = scene.Add("c");
    a->mLinks = {b};
    b->mLinks = {c};

    EXPECT_EQ(a->FindObjectByName("c"), c);
    EXPECT_EQ(b->FindObjectByName("c"), c);
    EXPECT_EQ(a->FindObjectByName("c"), c);
    EXPECT_EQ(FindAll(*a, "c"), std::vector<Object*>{c});
    EXPECT_EQ(FindAll(*b, "c"), std::vector<Object*>{c});
}

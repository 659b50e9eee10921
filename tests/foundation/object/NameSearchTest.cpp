/*
 * Checks the name searches Object offers when objects link to one another in cycles, shared
 * branches and very long chains. Each test builds a Scene that owns Linker objects and wires their
 * mLinks by hand. A Linker answers from its own name first, then counts the visit in mAsked, runs
 * mOnAsked and hands each link to NameSearch in order. The answers and counts require that a
 * search asks each reachable object at most once, keeps link order, reaches objects far past the
 * nesting limit and starts with an empty record every time.
 */
#include "foundation/object/NameSearch.h"

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

#include <gtest/gtest.h>

#include <functional>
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

    // The own name is checked first, so a match returns before mAsked changes. In a single search,
    // mAsked therefore counts only visits that went on past the object itself.
    Object* SearchObjectByName(const String& name) override
    {
        if (Object* found = Object::SearchObjectByName(name))
        {
            return found;
        }
        ++mAsked;
        if (mOnAsked)
        {
            mOnAsked();
        }
        for (Object* link : mLinks)
        {
            // Each link goes through NameSearch rather than being called directly, so NameSearch
            // decides whether and when the link is asked. The first non-null answer ends the loop,
            // which is why link order decides between two matches.
            if (Object* found = NameSearch::Find(link, name))
            {
                return found;
            }
        }
        return nullptr;
    }

    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override
    {
        // Unlike the single search, every visit counts here, even when the object's own name
        // matched and it was appended to objects.
        Object::SearchAllObjectsByName(name, objects);
        ++mAsked;
        if (mOnAsked)
        {
            mOnAsked();
        }
        for (Object* link : mLinks)
        {
            // Matches from every link are appended to the same array, in link order.
            NameSearch::FindAll(link, name, objects);
        }
    }

    // Links hold no reference: the scene below owns its objects.
    std::vector<Object*> mLinks;
    // Visits this object received; tests zero it or read it to see how often one walk asked the
    // object.
    int mAsked = 0;
    // Runs while the object is asked, after its own name and before its links.
    std::function<void()> mOnAsked;
};

// Objects owned by the test, linked by hand.
struct Scene
{
    // The Scene's smart pointer keeps the object alive for the whole test, and links store the
    // returned raw pointer. The static_cast holds because the object was just made as a Linker.
    Linker* Add(const char* name)
    {
        owned.emplace_back(new Linker(name));
        return static_cast<Linker*>(owned.back().Get());
    }

    std::vector<SmartPointer<Object>> owned;
};

// Runs the whole-list search and copies the Array into a vector so gtest can compare and print it.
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

    // root reaches leaf through middle. leaf finds root inside middle, its first link, before its
    // own link to root is tried.
    EXPECT_EQ(root->FindObjectByName("leaf"), leaf);
    EXPECT_EQ(leaf->FindObjectByName("root"), root);
    for (Linker* linker : {root, middle, leaf})
    {
        linker->mAsked = 0;
    }
    // A failing search visits every object. With the counts zeroed, each of the three must show
    // exactly one visit, even though every object can be reached again round a cycle.
    EXPECT_EQ(root->FindObjectByName("none"), nullptr);
    for (Linker* linker : {root, middle, leaf})
    {
        EXPECT_EQ(linker->mAsked, 1);
    }
    // root can be reached from middle directly and again through leaf, yet it is listed once.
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
    // Depth-first in link order, the walk takes every rung's left object down to the last one,
    // which has no links, then finds bottom as that rung's second object.
    EXPECT_EQ(top->FindObjectByName("bottom"), rungs[1][RUNGS - 1]);
    EXPECT_EQ(FindAll(*top, "bottom"), std::vector<Object*>{rungs[1][RUNGS - 1]});
    // Every left object is listed once, 40 in all, though each below the top can be reached by
    // many paths.
    EXPECT_EQ(FindAll(*top, "left").size(), static_cast<std::size_t>(RUNGS));
    // Four searches ran from the top, and the middle left object was asked once by each. The
    // single searches reach it while still missing, and the whole-list search for left counts it
    // even though its name matched.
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
        // Every object is named link except the last, named end, and one placed two and a half
        // nesting limits from the start, named mark.
        chain.push_back(scene.Add(i == LENGTH - 1 ? "end" : i == 5 * NameSearch::MAX_DEPTH / 2 ? "mark" : "link"));
    }
    for (int i = 0; i + 1 < LENGTH; ++i)
    {
        chain[i]->mLinks = {chain[i + 1]};
    }
    // The last object links back to the first, so a failing search can only end by treating the
    // start as already asked.
    chain.back()->mLinks = {chain.front()};

    EXPECT_EQ(chain.front()->FindObjectByName("end"), chain.back());
    EXPECT_EQ(chain.front()->FindObjectByName("mark"), chain[5 * NameSearch::MAX_DEPTH / 2]);
    EXPECT_EQ(chain.front()->FindObjectByName("none"), nullptr);
    // All objects but end and mark are named link, so 199998 are listed, each once.
    EXPECT_EQ(FindAll(*chain.front(), "link").size(), static_cast<std::size_t>(LENGTH - 2));
    // The middle object is counted by the end, none and link searches. The expected three means
    // the mark search must stop before reaching it.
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

    // Repeating a search, or starting one from an object an earlier search already asked, must
    // find c again. Nothing one search records may make the next skip an object.
    EXPECT_EQ(a->FindObjectByName("c"), c);
    EXPECT_EQ(b->FindObjectByName("c"), c);
    EXPECT_EQ(a->FindObjectByName("c"), c);
    EXPECT_EQ(FindAll(*a, "c"), std::vector<Object*>{c});
    EXPECT_EQ(FindAll(*b, "c"), std::vector<Object*>{c});
}

TEST(NameSearchTest, ASearchBegunInsideAnotherKeepsItsOwnRecord)
{
    // root -> a, c; a -> b; b -> root; c -> b. A search runs while one object of
    // another search is asked; each answers as it does alone.
    Scene scene;
    Linker* root = scene.Add("root");
    Linker* a = scene.Add("a");
    Linker* b = scene.Add("b");
    Linker* c = scene.Add("c");
    root->mLinks = {a, c};
    a->mLinks = {b};
    b->mLinks = {root};
    c->mLinks = {b};

    struct Search
    {
        Linker* start;
        const char* name;
        bool all;
    };
    // What a search answers: the one object, or every object found.
    auto run = [](const Search& search) {
        if (search.all)
        {
            return FindAll(*search.start, search.name);
        }
        return std::vector<Object*>{search.start->FindObjectByName(search.name)};
    };
    struct Case
    {
        const char* name;
        Linker* asked;
        Search outer;
        Search inner;
    };
    // In each case the hook on asked starts the inner search while the outer one is at that
    // object. In the first case the inner search walks from a through b back to root, over objects
    // the outer search is still working through.
    const Case cases[] = {
        {"inside the first object, over the same objects", root, {root, "b", false}, {a, "root", false}},
        {"inside a linked object, for an object the outer asked", a, {root, "c", false}, {root, "a", false}},
        {"inside a linked object, for the outer's name", a, {root, "c", false}, {c, "c", false}},
        {"a whole list inside a single search", b, {root, "c", false}, {root, "b", true}},
        {"a single search inside a whole list", c, {root, "b", true}, {c, "root", false}},
        {"a whole list inside a whole list", a, {c, "a", true}, {b, "c", true}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const std::vector<Object*> outerAlone = run(test.outer);
        const std::vector<Object*> innerAlone = run(test.inner);
        std::vector<std::vector<Object*>> innerAnswers;
        // Stops the inner search's own visit to asked from running the hook again, which would
        // recurse without end.
        bool inner = false;
        test.asked->mOnAsked = [&] {
            // Only the outer search's visit begins one.
            if (!inner)
            {
                inner = true;
                innerAnswers.push_back(run(test.inner));
                inner = false;
            }
        };
        // The outer answer must not change. The hook must have fired exactly once, which also
        // shows the outer search asked that object only once.
        EXPECT_EQ(run(test.outer), outerAlone);
        test.asked->mOnAsked = nullptr;
        ASSERT_EQ(innerAnswers.size(), 1u);
        EXPECT_EQ(innerAnswers[0], innerAlone);
    }
}

/*
 * Checks that a BindingList keeps one resource id per renderer. An id can be read back at a size
 * other than the one it was written with. Removing a renderer drops only its own entry. A
 * binding's owner reads as null once the owner is released.
 */
#include "foundation/resource/BindingList.h"

#include "foundation/object/SmartPointer.h"

#include "resource/FakeRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>

using TestClasses::FakeRenderer;
using Wm3::BindingInfo;
using Wm3::BindingList;
using Wm3::Object;
using Wm3::Renderer;
using Wm3::ResourceId;
using Wm3::SmartPointer;

TEST(BindingListTest, EachRendererKeepsItsOwnId)
{
    BindingList list;
    const std::uint32_t texture = 0x11223344;
    // The first renderer's id is 4 bytes long; the second's is a full 8-byte ResourceId.
    list.Add(new BindingInfo(FakeRenderer(1), nullptr, 4, &texture));
    ResourceId full;
    const std::uint64_t wide = 0x0102030405060708ull;
    full.Set(8, &wide);
    list.Add(new BindingInfo(FakeRenderer(2), nullptr, full));
    ASSERT_EQ(list.GetQuantity(), 2);

    std::uint64_t id = ~0ull;
    // Reading 8 bytes of a 4-byte id fills the rest with zeros, so 0x11223344 comes back
    // unchanged.
    EXPECT_TRUE(list.GetResourceId(FakeRenderer(1), 8, &id));
    EXPECT_EQ(id, 0x11223344ull) << "an id written with 4 bytes has 4 zero bytes after them";
    std::uint32_t name = 0;
    // Reading 4 of the 8 stored bytes takes the leading ones, which the expectation writes as the
    // low half of wide.
    EXPECT_TRUE(list.GetResourceId(FakeRenderer(2), 4, &name));
    EXPECT_EQ(name, 0x05060708u);

    // Removing a renderer with no entry leaves the list as it was.
    list.Remove(FakeRenderer(3));
    EXPECT_EQ(list.GetQuantity(), 2);
    list.Remove(FakeRenderer(1));
    ASSERT_EQ(list.GetQuantity(), 1);
    EXPECT_EQ(list.Find(FakeRenderer(1)), nullptr);
    EXPECT_EQ(list.Get(0)->GetRenderer(), FakeRenderer(2));
    id = ~0ull;
    // A lookup for a removed renderer fails and writes 0 into the output, replacing the ~0 set
    // just before.
    EXPECT_FALSE(list.GetResourceId(FakeRenderer(1), 8, &id));
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(list.GetResourceId(FakeRenderer(2), 8, &id));
    EXPECT_EQ(id, wide);
}

TEST(BindingListTest, ABindingsOwnerReadsNullOnceGone)
{
    // A binding may outlive what it names: a shader's program binding names the
    // geometry of its first draw.
    SmartPointer<Object> owner(new Object);
    const std::uint32_t name = 7;
    // The binding does not keep its owner alive, so dropping the last SmartPointer nulls GetOwner.
    BindingInfo binding(FakeRenderer(1), owner, 4, &name);
    EXPECT_EQ(binding.GetOwner(), owner.Get());
    owner = nullptr;
    EXPECT_EQ(binding.GetOwner(), nullptr);
}

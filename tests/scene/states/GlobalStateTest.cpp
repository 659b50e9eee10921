/*
 * Checks the global render-state classes by building each one by name through the object factory.
 * Each must report its state type, add a fixed number of bytes beyond its SceneObject part both on
 * disk and in memory, and start equal to the shared default of its type and unequal to every other
 * type's default. Further tests check that equality looks at single fields, that a fog record
 * keeps its fields at fixed offsets and loads back equal, and that a stencil mask survives a save
 * and load. The last test checks that the defaults exist until Main::Terminate and are then gone.
 * Saving, loading and reading raw values go through the ObjectFiles helpers Save, LoadAs,
 * AfterName, ReadFloat and ReadInt.
 */
#include "scene/states/AlphaState.h"
#include "scene/states/ColorBufferState.h"
#include "scene/states/ColorState.h"
#include "scene/states/CullState.h"
#include "scene/states/DitherState.h"
#include "scene/states/FogState.h"
#include "scene/states/MaterialState.h"
#include "scene/states/ShadeState.h"
#include "scene/states/ShadowState.h"
#include "scene/states/StencilBufferState.h"
#include "scene/states/WireframeState.h"
#include "scene/states/ZBiasState.h"
#include "scene/states/ZBufferState.h"

#include "ObjectFiles.h"
#include "foundation/object/Main.h"
#include "foundation/objectfile/StreamVersion.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// One row of the table: the factory name, the state type, and the bytes the class adds to its
// saved record and to its memory size beyond the SceneObject part.
struct StateClass
{
    const char* name;
    int type;
    int recordBytes;
    int memoryBytes;
};

// Each type appears once, which the cross-type loop below relies on to skip only the row itself.
// Example: FogState's 37 record bytes are the one-byte flag, seven floats and two ints (1 + 28 +
// 8), as the fog record test traces.
const StateClass gsStateClasses[] = {
    {"Wm3.AlphaState", GlobalState::ALPHA, 18, 24},
    {"Wm3.CullState", GlobalState::CULL, 9, 12},
    {"Wm3.DitherState", GlobalState::DITHER, 1, 4},
    {"Wm3.FogState", GlobalState::FOG, 37, 40},
    {"Wm3.MaterialState", GlobalState::MATERIAL, 68, 68},
    {"Wm3.ShadeState", GlobalState::SHADE, 4, 4},
    {"Wm3.WireframeState", GlobalState::WIREFRAME, 1, 4},
    {"Wm3.ZBufferState", GlobalState::ZBUFFER, 6, 8},
    {"Wm3.StencilBufferState", GlobalState::STENCIL, 26, 28},
    {"Wm3.ColorState", GlobalState::COLOR, 17, 20},
    {"Wm3.ShadowState", GlobalState::SHADOW, 2, 4},
    {"Wm3.ZBiasState", GlobalState::ZBIAS, 8, 8},
    {"Wm3.ColorBufferState", GlobalState::COLORBUFFER, 1, 4},
};

}

TEST(GlobalStateTest, EveryStateClassHasItsTypeSizesAndADefaultEqualToAFreshState)
{
    for (const StateClass& c : gsStateClasses)
    {
        // DynamicCast yields null when the named object is not a GlobalState, and the assertion
        // stops that row before any dereference.
        const SmartPointer<GlobalState> state(DynamicCast<GlobalState>(Object::New(String(c.name))));
        ASSERT_NE(state.Get(), nullptr) << c.name;
        EXPECT_EQ(state->GetStateType(), c.type) << c.name;
        const StreamVersion version;
        // Subtracting the SceneObject part leaves only the class's own fields, so a change in the
        // base record does not move these numbers.
        EXPECT_EQ(state->GetDiskSize(version) - state->SceneObject::GetDiskSize(version), c.recordBytes) << c.name;
        EXPECT_EQ(state->GetMemorySize() - state->SceneObject::GetMemorySize(), c.memoryBytes) << c.name;
        // Only the lengths are compared: a fresh state and the default must save records of the
        // same size.
        EXPECT_EQ(Save(state).size(), Save(GlobalState::GetDefault(c.type)).size()) << c.name;

        GlobalState* standard = GlobalState::GetDefault(c.type);
        ASSERT_NE(standard, nullptr) << c.name;
        EXPECT_STREQ(standard->GetType().GetName(), c.name);
        EXPECT_TRUE(state->IsEqual(standard)) << c.name;
        EXPECT_FALSE(state->IsEqual(nullptr)) << c.name;
        // Every default of another type must compare unequal, even though both objects hold
        // default fields, so IsEqual has to tell the types apart.
        for (const StateClass& other : gsStateClasses)
        {
            if (other.type != c.type)
            {
                EXPECT_FALSE(state->IsEqual(GlobalState::GetDefault(other.type))) << c.name << " and " << other.name;
            }
        }
    }
    // Both ends just outside the range of types give null instead of a default.
    EXPECT_EQ(GlobalState::GetDefault(GlobalState::MAX_STATE), nullptr);
    EXPECT_EQ(GlobalState::GetDefault(-1), nullptr);
}

TEST(GlobalStateTest, EqualityComparesEveryField)
{
    // A fresh FogState equals the default, as the first test shows, so one changed field must be
    // enough to break equality.
    SmartPointer<FogState> fog(new FogState);
    fog->mColor.a = 0.5f;
    EXPECT_FALSE(fog->IsEqual(GlobalState::GetDefault(GlobalState::FOG)));
    // Alpha is put back first, so the second check depends on the apply function alone.
    fog->mColor.a = 1.0f;
    fog->mApplyFunction = FogState::AF_PER_PIXEL;
    EXPECT_FALSE(fog->IsEqual(GlobalState::GetDefault(GlobalState::FOG)));

    SmartPointer<StencilBufferState> stencil(new StencilBufferState);
    stencil->mOnZPass = StencilBufferState::OT_INVERT;
    EXPECT_FALSE(stencil->IsEqual(GlobalState::GetDefault(GlobalState::STENCIL)));
}

TEST(GlobalStateTest, AFogRecordHoldsItsFieldsInOrder)
{
    SmartPointer<FogState> fog(new FogState);
    fog->SetName("fog");
    fog->mEnabled = true;
    fog->mStart = 2.0f;
    fog->mEnd = 3.0f;
    fog->mDensity = 0.25f;
    fog->mColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    fog->mDensityFunction = FogState::DF_EXPSQR;
    fog->mApplyFunction = FogState::AF_PER_PIXEL;
    const Bytes bytes = Save(fog);
    // The SceneObject part ends with the controller count; the object's count of
    // instance attributes follows its record.
    const std::size_t at = AfterName(bytes, "fog") + 4;
    // The 37 record bytes are followed by the 4-byte attribute count, with nothing after them.
    ASSERT_EQ(bytes.size(), at + 37 + 4);
    // The enabled flag is stored as a single byte.
    EXPECT_EQ(bytes[at], 1);
    // From offset 1 come start, end and density, then the colour's r, g, b and a, 4 bytes each,
    // filling offsets 1 to 28.
    const float floats[] = {2.0f, 3.0f, 0.25f, 0.1f, 0.2f, 0.3f, 0.4f};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_FLOAT_EQ(ReadFloat(bytes, at + 1 + 4 * i), floats[i]) << i;
    }
    // The density function is at offset 29 and the apply function at 33; for DF_EXPSQR and
    // AF_PER_PIXEL the test expects 2 and 1.
    EXPECT_EQ(ReadInt(bytes, at + 29), 2);
    EXPECT_EQ(ReadInt(bytes, at + 33), 1);

    // The load must rebuild an object that compares equal to the one saved.
    const SmartPointer<FogState> loaded = LoadAs<FogState>(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_TRUE(loaded->IsEqual(fog));
}

TEST(GlobalStateTest, AStencilMaskKeepsAllItsBits)
{
    // Only the reference is changed. The mask keeps its default and must come back with all 32
    // bits set, so a load that narrows it fails here.
    SmartPointer<StencilBufferState> stencil(new StencilBufferState);
    stencil->mReference = 3;
    const SmartPointer<StencilBufferState> loaded = LoadAs<StencilBufferState>(Save(stencil));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mMask, 0xFFFFFFFFu);
    EXPECT_EQ(loaded->mReference, 3);
    // The reference of 3 must survive the load and make the state differ from the default.
    EXPECT_FALSE(loaded->IsEqual(GlobalState::GetDefault(GlobalState::STENCIL)));
}

TEST(GlobalStateTest, TheDefaultsLiveFromStartUpToExit)
{
    // A fresh process is used because Main::Terminate tears down the defaults that the other tests
    // depend on.
    EXPECT_IN_FRESH_PROCESS({
        for (int type = 0; type < GlobalState::MAX_STATE; ++type)
        {
            EXPECT_NE(GlobalState::GetDefault(type), nullptr) << type;
        }
        Main::Terminate();
        for (int type = 0; type < GlobalState::MAX_STATE; ++type)
        {
            // After Terminate every type's default must be gone and no object may be left alive.
            EXPECT_EQ(GlobalState::GetDefault(type), nullptr) << type;
        }
        EXPECT_EQ(Main::GetLastLiveCount(), 0);
    });
}

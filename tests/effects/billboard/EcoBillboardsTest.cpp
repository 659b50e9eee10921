/*
 * Checks two billboard pieces. One is a controller that writes the texture coordinates of one
 * sprite-sheet frame into a four-vertex billboard, choosing the frame from the control time. The
 * other is EcoMesh, which packs several source quads into its own vertex and coordinate arrays at
 * given translations. EcoMesh turns each packed quad about the vertical towards the camera when
 * asked, rewriting the vertices at each such draw, and it can run the sources' controllers and
 * copy their coordinates into its own set. Both pieces read the current effect's first coordinate
 * set, so GiveCoordinates must bind before they run; SheetRig and EcoRig set that up.
 */
#include "effects/billboard/EcoAnimatedBillboardsController.h"
#include "effects/billboard/EcoMesh.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Gives the spatial a current effect with a first coordinate set of the
// quantity, every pair (9, 9).
void GiveCoordinates(Spatial& spatial, RecordingRenderer& renderer, int quantity)
{
    SmartPointer<Effect> effect(new Effect);
    auto* pairs = new Vector2f[quantity];
    for (int i = 0; i < quantity; ++i)
    {
        pairs[i] = Vector2f(9, 9);
    }
    effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(quantity, pairs, 1)));
    spatial.AddEffect(effect);
    spatial.Bind(&renderer, 0);
}

// Flattens the current effect's first set as x then y per pair. It assumes a current effect whose
// set 0 is not null.
std::vector<float> Pairs(const Spatial& spatial)
{
    const Vector2fArray& uvs = *spatial.GetCurrentEffect()->mUVs[0];
    std::vector<float> values;
    for (int i = 0; i < uvs.GetQuantity(); ++i)
    {
        values.push_back(uvs.GetData()[i].x);
        values.push_back(uvs.GetData()[i].y);
    }
    return values;
}

// A quad billboard named "leaf" with a coordinate set of the quantity under a
// sprite-sheet controller.
struct SheetRig
{
    // The rig member is declared before billboard, so it is built first and its renderer exists
    // when GiveCoordinates binds.
    explicit SheetRig(int quantity = 4)
        : billboard(Quad(Vector3f(0, 0, 0))),
          controller(new EcoAnimatedBillboardsController)
    {
        billboard->SetName("leaf");
        GiveCoordinates(*billboard, rig.mRenderer, quantity);
        billboard->AttachController(controller);
    }

    SceneRig rig;
    SmartPointer<TriMesh> billboard;
    SmartPointer<EcoAnimatedBillboardsController> controller;
};

}

TEST(EcoBillboardsTest, TheSpriteSheetFrameOfTheControlTime)
{
    // Pairs come as (u0, v1), (u1, v1), (u0, v0), (u1, v0) for the frame's cell. At 0.3 of a 1.0
    // range with 8 frames, 0.3 * 8 = 2.4 gives frame 2: the third of four u cells (0.5 to 0.75)
    // and the first of two v cells (0 to 0.5). At 0.99, 7.92 gives frame 7: u 0.75 to 1, v 0.5 to
    // 1.
    const struct
    {
        const char* what;
        int columns;
        int rows;
        int frames;
        double maxTime;
        double time;
        std::vector<float> pairs;
    } cases[] = {
        {"defaults", 1, 1, 1, 1.0, 0.3, {0, 1, 1, 1, 0, 0, 1, 0}},
        {"4 x 2 at 0.3: frame 2", 4, 2, 8, 1.0, 0.3, {0.5f, 0.5f, 0.75f, 0.5f, 0.5f, 0, 0.75f, 0}},
        {"4 x 2 at 0.99: frame 7", 4, 2, 8, 1.0, 0.99, {0.75f, 1, 1, 1, 0.75f, 0.5f, 1, 0.5f}},
        {"4 x 2 at 1.3 wraps to 0.3", 4, 2, 8, 1.0, 1.3, {0.5f, 0.5f, 0.75f, 0.5f, 0.5f, 0, 0.75f, 0}},
        {"4 x 2 at 0: frame 0", 4, 2, 8, 1.0, 0.0, {0, 0.5f, 0.25f, 0.5f, 0, 0, 0.25f, 0}},
        {"no time range: frame 0", 4, 2, 8, 0.0, 0.6, {0, 0.5f, 0.25f, 0.5f, 0, 0, 0.25f, 0}},
        {"counts below 1 count as 1", 0, -2, 0, 1.0, 0.6, {0, 1, 1, 1, 0, 0, 1, 0}},
    };
    // A fresh rig for each case, so no case sees another's last time.
    for (const auto& c : cases)
    {
        SheetRig rig;
        rig.controller->mFramesPerColumn = c.columns;
        rig.controller->mFramesPerRow = c.rows;
        rig.controller->mTotalFrames = c.frames;
        rig.controller->mMaxTime = c.maxTime;
        EXPECT_TRUE(rig.controller->Update(c.time)) << c.what;
        EXPECT_EQ(Pairs(*rig.billboard), c.pairs) << c.what;
    }
}

TEST(EcoBillboardsTest, TheControllerRunsWhateverItsActiveFlagAndLastTime)
{
    SheetRig rig;
    rig.controller->mFramesPerColumn = 4;
    rig.controller->mFramesPerRow = 2;
    rig.controller->mTotalFrames = 8;
    // Inactive, and given the same time twice, Update still returns true both times.
    rig.controller->mActive = false;
    EXPECT_TRUE(rig.controller->Update(0.3));
    EXPECT_TRUE(rig.controller->Update(0.3));
    // The defaults: a wrapping repeat and a time range of 1.
    EXPECT_EQ(rig.controller->mRepeatType, Controller::RT_WRAP);
    EXPECT_EQ(rig.controller->mMaxTime, 1.0);
}

TEST(EcoBillboardsTest, ABillboardItCannotAnimateIsLoggedAndKept)
{
    struct Case
    {
        const char* what;
        SmartPointer<Spatial> (*make)(RecordingRenderer&);
        const char* line;
    };
    const Case cases[] = {
        {"a node",
            [](RecordingRenderer&) {
                SmartPointer<Spatial> node(new Node);
                return node;
            },
            "|Animated Billboard 'leaf' is no geometry."},
        {"no current effect", [](RecordingRenderer&) { return SmartPointer<Spatial>(Quad(Vector3f(0, 0, 0))); },
            "|Animated Billboard 'leaf' has no UVs."},
        {"no coordinate set",
            [](RecordingRenderer& renderer) {
                SmartPointer<Spatial> quad(Quad(Vector3f(0, 0, 0)));
                quad->AddEffect(SmartPointer<Effect>(new Effect));
                quad->Bind(&renderer, 0);
                return quad;
            },
            "|Animated Billboard 'leaf' has no UVs."},
        {"six pairs",
            [](RecordingRenderer& renderer) {
                SmartPointer<Spatial> quad(Quad(Vector3f(0, 0, 0)));
                GiveCoordinates(*quad, renderer, 6);
                return quad;
            },
            "|Animated Billboard 'leaf' does not have 4 vertices."},
    };
    for (const Case& c : cases)
    {
        SceneRig rig;
        SmartPointer<Spatial> billboard = c.make(rig.mRenderer);
        billboard->SetName("leaf");
        SmartPointer<EcoAnimatedBillboardsController> controller(new EcoAnimatedBillboardsController);
        billboard->AttachController(controller);
        TestSupport::LogCapture log;
        // Each case returns false and logs exactly one line.
        EXPECT_FALSE(controller->Update(0.5)) << c.what;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.line}) << c.what;
        if (billboard->GetCurrentEffect() && billboard->GetCurrentEffect()->mUVs.GetQuantity() > 0)
        {
            // Six pairs give twelve floats, all still 9: the set is left whole, not partly
            // written.
            EXPECT_EQ(Pairs(*billboard), std::vector<float>(12, 9.0f)) << c.what;
        }
    }
}

TEST(EcoBillboardsTest, TheSheetIsSetThroughTheClassAttributes)
{
    SheetRig rig;
    // Five attributes are looked up by their member names.
    const char* names[] = {"mDuration", "mFramesPerColumn", "mFramesPerRow", "mTotalFrames", "mIsPingPongLoop"};
    for (const char* name : names)
    {
        EXPECT_NE(rig.controller->GetAttribute(name).Get(), nullptr) << name;
    }
    rig.controller->mFramesPerColumn = 4;
    rig.controller->mFramesPerRow = 2;
    const SmartPointer<Attribute> attribute = rig.controller->GetAttribute("mTotalFrames");
    auto* total = DynamicCast<AttributeInt>(attribute.Get());
    ASSERT_NE(total, nullptr);
    // A value set through the attribute reaches mTotalFrames: the 0.3 update then shows frame 2 of
    // 8.
    total->Set(8);
    EXPECT_TRUE(rig.controller->Update(0.3));
    EXPECT_EQ(Pairs(*rig.billboard), (std::vector<float>{0.5f, 0.5f, 0.75f, 0.5f, 0.5f, 0, 0.75f, 0}));
    // The attributes add nothing to the memory size of a plain Controller.
    EXPECT_EQ(rig.controller->GetMemorySize(), SmartPointer<Controller>(new Controller)->GetMemorySize());
}

TEST(EcoBillboardsTest, TheSheetAttributesAreSavedUnderTheirIndices)
{
    SmartPointer<EcoAnimatedBillboardsController> controller(new EcoAnimatedBillboardsController);
    controller->SetName("sheet");
    controller->mDuration = 2.5;
    controller->mFramesPerColumn = 4;
    controller->mFramesPerRow = 2;
    controller->mTotalFrames = 8;
    controller->mIsPingPongLoop = true;
    const Bytes bytes = Save(controller);
    // The class definition: each attribute's class, index and flags.
    const Bytes definition = FileWriter()
                                 .Text("Wm3.EcoAnimatedBillboardsController")
                                 .Int(5)
                                 .Text("Wm3.AttributeDouble")
                                 .Int(0)
                                 .Byte(2)
                                 .Text("Wm3.AttributeInt")
                                 .Int(1)
                                 .Byte(2)
                                 .Text("Wm3.AttributeInt")
                                 .Int(2)
                                 .Byte(2)
                                 .Text("Wm3.AttributeInt")
                                 .Int(3)
                                 .Byte(2)
                                 .Text("Wm3.AttributeBool")
                                 .Int(4)
                                 .Byte(2)
                                 .Get();
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), definition.begin(), definition.end()), bytes.end());
    // The values follow the Controller part in the same order.
    const Bytes values = FileWriter().Double(2.5).Int(4).Int(2).Int(8).Byte(1).Get();
    const Bytes record = AfterSceneObject(bytes, "sheet");
    ASSERT_GE(record.size(), 41 + values.size());
    // After the 41-byte Controller part come the double 2.5, the ints 4, 2 and 8, and the bool as
    // the single byte 1, in attribute index order.
    EXPECT_EQ(Bytes(record.begin() + 41, record.begin() + 41 + values.size()), values);
}

namespace
{

// An EcoMesh with room for the vertices and the coordinate pairs, every vertex at
// (7, 7, 7), and billboards of quads about the origin placed at the
// translations.
struct EcoRig
{
    // One triangle of indices; the tests read only vertices and coordinates.
    EcoRig(int vertices, int pairs, const std::vector<Vector3f>& placements)
        : mesh(new EcoMesh(new Vector3fArray(vertices, new Vector3f[vertices], 1),
              new IntArray(3, new int[3]{0, 1, 2}, 1)))
    {
        Scribble();
        GiveCoordinates(*mesh, rig.mRenderer, pairs);
        for (const Vector3f& placement : placements)
        {
            Transformation transformation;
            transformation.SetTranslate(placement);
            SmartPointer<TriMesh> source = Quad(Vector3f(0, 0, 0));
            sources.push_back(source);
            // Each placement packs one quad of four vertices. sources keeps the quads alive for
            // tests that later give them controllers.
            mesh->AddBillboard(source, transformation);
        }
    }

    // Refills every vertex with (7, 7, 7), so a later read shows whether a step wrote it.
    void Scribble()
    {
        for (int i = 0; i < mesh->mVertices->GetQuantity(); ++i)
        {
            mesh->mVertices->GetData()[i] = Vector3f(7, 7, 7);
        }
    }
    // The camera at the origin looking along the direction.
    void Look(const Vector3f& direction, const Vector3f& up)
    {
        // The axes passed are right = direction x up, then up, then direction.
        // UpdateGeometricState makes the world frame current before the billboards read it.
        rig.mCamera->SetAxes(direction.Cross(up), up, direction, true);
        rig.mCamera->UpdateGeometricState(0.0, true);
    }

    SceneRig rig;
    SmartPointer<EcoMesh> mesh;
    std::vector<SmartPointer<TriMesh>> sources;
};

void ExpectVector(const Vector3f& actual, const Vector3f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

}

TEST(EcoBillboardsTest, BillboardsTurnAboutTheVerticalTowardsTheCamera)
{
    const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const struct
    {
        const char* what;
        Vector3f direction;
        Vector3f up;
        // The corner (x, y, 0) turns to (xx x, y, zx x).
        float xx;
        float zx;
    } cases[] = {
        // d = (0, 0, -1): a half turn.
        {"looking down -z", {0, 0, -1}, {0, 1, 0}, -1.0f, 0.0f},
        // Straight down the y axis: d.x = d.z = 0, angle 0.
        {"looking down -y", {0, -1, 0}, {0, 0, -1}, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        EcoRig rig(8, 8, {Vector3f(10, 0, 0), Vector3f(0, 0, -20)});
        rig.Look(c.direction, c.up);
        rig.mesh->UpdateBillboards(*rig.rig.mCamera);
        const Vector3f placements[2] = {Vector3f(10, 0, 0), Vector3f(0, 0, -20)};
        // Packed vertex k is corner k % 4 of billboard k / 4, moved by that billboard's placement.
        for (int k = 0; k < 8; ++k)
        {
            const Vector3f& corner = corners[k % 4];
            ExpectVector(rig.mesh->mVertices->GetData()[k],
                placements[k / 4] + Vector3f(c.xx * corner.x, corner.y, c.zx * corner.x), c.what);
        }
    }

    // A quarter turn of the camera, looking along +x: the quad turns a quarter.
    EcoRig rig(4, 4, {Vector3f(0, 0, 0)});
    rig.Look(Vector3f(1, 0, 0), Vector3f(0, 1, 0));
    rig.mesh->UpdateBillboards(*rig.rig.mCamera);
    // Applying the transpose of a quarter turn, -atan2(1, 0), about y gives the expected corners;
    // corner 1 (1, -1, 0) ends with x near 0.
    const Matrix3f turn = Matrix3f::FromAxisAngle(Vector3f(0, 1, 0), -std::atan2(1.0f, 0.0f));
    for (int k = 0; k < 4; ++k)
    {
        ExpectVector(rig.mesh->mVertices->GetData()[k], turn.TransformTransposed(corners[k]), "looking along +x");
    }
    EXPECT_NEAR(std::fabs(rig.mesh->mVertices->GetData()[1].x), 0.0f, 1e-6f) << "edge on to the quad's x";

    // Under a parent turned half about y the camera looks down +z in the world
    // while its own axes look down -z: the world axis leaves the quad unturned.
    EcoRig turned(4, 4, {Vector3f(0, 0, 0)});
    SmartPointer<Node> holder(new Node);
    holder->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0, 1, 0), std::acos(-1.0f)));
    holder->AttachChild(turned.rig.mCamera);
    turned.Look(Vector3f(0, 0, -1), Vector3f(0, 1, 0));
    // The holder is updated after Look, so the camera's world frame includes the parent's half
    // turn.
    holder->UpdateGeometricState(0.0, true);
    turned.mesh->UpdateBillboards(*turned.rig.mCamera);
    for (int k = 0; k < 4; ++k)
    {
        ExpectVector(turned.mesh->mVertices->GetData()[k], corners[k], "under a turned parent");
    }
}

TEST(EcoBillboardsTest, FacingTheCameraRewritesTheVerticesAtEveryDraw)
{
    EcoRig rig(6, 8, {Vector3f(0, 0, -5), Vector3f(0, 0, -6)});
    RecordingRenderer& renderer = rig.rig.mRenderer;
    // Draw runs between BeginScene and EndScene with the rig's camera.
    renderer.BeginScene(rig.rig.mCamera);
    rig.mesh->Draw(&renderer, 0);
    // mFaceCamera is still off, so Draw leaves the 7s.
    ExpectVector(rig.mesh->mVertices->GetData()[0], Vector3f(7, 7, 7), "not facing the camera");

    rig.mesh->mFaceCamera = true;
    for (int draw = 0; draw < 2; ++draw)
    {
        // Scribbling again before each draw shows that the second draw writes anew instead of
        // keeping the first draw's values.
        rig.Scribble();
        rig.mesh->Draw(&renderer, 0);
        // Corner 0 (-1, -1, 0) is half turned to (1, -1, 0) and moved to z = -5, the same turn as
        // the looking-down -z case.
        ExpectVector(rig.mesh->mVertices->GetData()[0], Vector3f(1, -1, -5), "draw " + std::to_string(draw));
        // The second billboard's last two vertices find no room.
        ExpectVector(rig.mesh->mVertices->GetData()[5], Vector3f(-1, -1, -6), "draw " + std::to_string(draw));
    }
    renderer.EndScene();
}

TEST(EcoBillboardsTest, TheSourcesControllersAnimateTheMeshsCoordinates)
{
    EcoRig rig(12, 12, {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)});
    // With mAnimate on, UpdateGeometricState runs the sources' controllers and copies their
    // coordinates in packing order, four pairs per billboard.
    rig.mesh->mAnimate = true;
    for (int b = 0; b < 3; ++b)
    {
        GiveCoordinates(*rig.sources[b], rig.rig.mRenderer, 4);
        rig.sources[b]->SetName(("leaf " + std::to_string(b)).c_str());
        SmartPointer<EcoAnimatedBillboardsController> controller(new EcoAnimatedBillboardsController);
        controller->mFramesPerColumn = 4;
        controller->mFramesPerRow = 2;
        controller->mTotalFrames = 8;
        rig.sources[b]->AttachController(controller);
    }
    // A second controller on source 1 gets it skipped with a log; its eight floats in the mesh and
    // its own pairs keep their 9s.
    rig.sources[1]->AttachController(SmartPointer<CountingController>(new CountingController));

    TestSupport::LogCapture log;
    rig.mesh->UpdateGeometricState(0.3, true);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|Animated billboard 'leaf 1' has more than one controller"});
    const std::vector<float> frame2 = {0.5f, 0.5f, 0.75f, 0.5f, 0.5f, 0, 0.75f, 0};
    std::vector<float> expected = frame2;
    // Expected: frame 2 for billboard 0, eight 9s for billboard 1, and frame 2 for billboard 2.
    expected.insert(expected.end(), 8, 9.0f);
    expected.insert(expected.end(), frame2.begin(), frame2.end());
    EXPECT_EQ(Pairs(*rig.mesh), expected);
    EXPECT_EQ(Pairs(*rig.sources[1]), std::vector<float>(8, 9.0f));
}

TEST(EcoBillboardsTest, AnimationWritesOnlyWhatTheMeshHasRoomFor)
{
    // Room for one billboard and a half.
    EcoRig rig(12, 6, {Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    for (const SmartPointer<TriMesh>& source : rig.sources)
    {
        GiveCoordinates(*source, rig.rig.mRenderer, 4);
        // Default 1 x 1 sheets give the full range 0, 1, 1, 1, 0, 0, 1, 0 for each source.
        source->AttachController(SmartPointer<EcoAnimatedBillboardsController>(new EcoAnimatedBillboardsController));
    }
    EXPECT_TRUE(rig.mesh->UpdateAnimation(0.5));
    // With six pairs of room, billboard 0 gets all four of its pairs and billboard 1 only its
    // first two.
    EXPECT_EQ(Pairs(*rig.mesh), (std::vector<float>{0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1}));

    // A mesh without an effect runs the controllers and copies nothing.
    EcoMesh bare;
    bare.AddBillboard(rig.sources[0], Transformation());
    // With no current effect there is nowhere to copy to, and UpdateAnimation returns false.
    EXPECT_FALSE(bare.UpdateAnimation(0.5));
    EXPECT_EQ(bare.GetMemorySize(), TriMesh().GetMemorySize() + 40);
}

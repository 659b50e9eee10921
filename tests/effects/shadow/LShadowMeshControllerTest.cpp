/*
 * Tests the lockable shadow-mesh controller, which sends each caster vertex along the light onto a
 * ground query and writes the hit, raised by a height offset, into the shadow mesh's vertex
 * buffer. One shared rig sets up a caster box, a mesh of a chosen size, a reference node, a
 * downward sun and flat analytic ground, and each test changes one piece of it. The tests check
 * projected positions for the scalar and 4-wide paths and for point and spot lights. They also
 * check partial writes, distance fading through UpdateForViewer, the cases that leave the mesh
 * alone, logged failures, a mesh released mid-update and the saved record.
 */
#include "effects/shadow/LShadowMeshController.h"

#include "AnalyticGround.h"
#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/graph/Node.h"
#include "scene/shadow/LShadowMesh.h"
#include "scene/states/MaterialState.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Builds a vertex buffer holding one three-float position per point and releases the write access
// before returning it; the loop runs to the access's count, which the constructor set to the
// number of points.
SmartPointer<VertexInterface> PositionsOf(const std::vector<Vector3f>& points)
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_DYNAMIC, String("position"));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, static_cast<int>(points.size())));
    VertexAccess* access = vertices->GetVertexAccess(VertexInterface::WRITE, 0, 0);
    for (int k = 0; k < access->mCount; ++k)
    {
        const float xyz[3] = {points[k].x, points[k].y, points[k].z};
        std::memcpy(access->GetElement(k), xyz, sizeof(xyz));
    }
    vertices->ReleaseVertexAccess(access);
    return vertices;
}

std::vector<Vector3f> ReadPositions(VertexInterface& vertices)
{
    // A null access gives an empty list, since the loop tests it before each read.
    VertexAccess* access = vertices.GetVertexAccess(VertexInterface::READ, 0, 0);
    std::vector<Vector3f> points;
    for (int k = 0; access && k < access->mCount; ++k)
    {
        float xyz[3];
        std::memcpy(xyz, access->GetElement(k), sizeof(xyz));
        points.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    vertices.ReleaseVertexAccess(access);
    return points;
}

// The corners of a box about the centre with the half extents.
std::vector<Vector3f> BoxCorners(const Vector3f& center, const Vector3f& extent)
{
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
    {
        // Bit 0 of i picks the sign of x, bit 1 the sign of y and bit 2 the sign of z, so corner 5
        // is (+x, -y, +z) and corner 7 is the all-positive one; the tests index shadow vertices in
        // this same order.
        corners.push_back(center + Vector3f(i & 1 ? extent.x : -extent.x, i & 2 ? extent.y : -extent.y,
                                       i & 4 ? extent.z : -extent.z));
    }
    return corners;
}

// A lockable shadow mesh of the given vertex count, every vertex at (7, 7, 7),
// under a reference node at (0, 4, 0) over flat ground, made by a controller from
// one lockable caster (a box about (1, 5, 2), moved by its world translation)
// with a light straight down; a material with alphas 0.5 on the mesh.
struct LockableShadowRig
{
    explicit LockableShadowRig(int capacity)
        : ground(AnalyticGround::Flat()),
          caster(new LMesh(new IndexInterface(VertexDeclaration::USAGE_STATIC, 3),
              PositionsOf(BoxCorners(Vector3f(0, 4, 1), Vector3f(3, 1, 1.5f))))),
          mesh(new LShadowMesh(new IndexInterface(VertexDeclaration::USAGE_STATIC, 3),
              PositionsOf(std::vector<Vector3f>(capacity, Vector3f(7, 7, 7))))),
          controller(new LShadowMeshController),
          node(new Node),
          material(new MaterialState)
    {
        caster->SetName("caster");
        // The local box sits about (0, 4, 1); after the update below, this shift puts it about (1,
        // 5, 2) in world space, and the tests expect those world corners in the shadow.
        caster->mLocal.SetTranslate(Vector3f(1, 1, 1));
        caster->UpdateGeometricState(0.0, true);
        mesh->SetName("shadow");
        node->mLocal.SetTranslate(Vector3f(0, 4, 0));
        node->UpdateGeometricState(0.0, true);
        // The reference node's world position (0, 4, 0) is where the point light aims, and it is
        // what the failure log prints.
        mesh->mReference.mNode = node.Get();
        mesh->AttachController(controller);
        mesh->AttachGlobalState(material);
        mesh->UpdateGeometricState(0.0, true);
        // The alphas are set after the material is attached; the fade test reads these same fields
        // back, and the viewer-hook test expects 0.5 to stay.
        material->mAmbient.a = material->mDiffuse.a = material->mSpecular.a = 0.5f;
        SmartPointer<Light> sun(new Light(Light::LT_DIRECTIONAL));
        // The light stands at (0, 100, 0) and shines along -y, so each caster corner drops
        // straight down.
        sun->SetFrame(Vector3f(0, 100, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1));
        controller->mLight = sun;
        Array<SmartPointer<LockableGeometry>> casters(0, 1);
        casters.Append(caster);
        controller->SetCasters(casters);
        // The ground is passed by address, so it must outlive every update; it records each ray it
        // is asked to cast.
        controller->SetGroundQuery(&ground);
        controller->SetHeightOffset(0.01f);
    }

    std::vector<Vector3f> Vertices() const { return ReadPositions(*mesh->GetVertexInterface()); }
    // The camera on the caster's level, the distance from it along +x.
    void MoveCamera(float distance)
    {
        // The offset starts from the caster's world translation (1, 1, 1), not from the box
        // centre, so the distance argument is the camera's distance from that point.
        rig.mCamera->SetLocation(caster->mWorld.GetTranslate() + Vector3f(distance, 0, 0), true);
        rig.mCamera->UpdateGeometricState(0.0, true);
    }

    SceneRig rig;
    AnalyticGround ground;
    SmartPointer<LMesh> caster;
    SmartPointer<LShadowMesh> mesh;
    SmartPointer<LShadowMeshController> controller;
    SmartPointer<Node> node;
    SmartPointer<MaterialState> material;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

}

TEST(LShadowMeshControllerTest, FlatGroundUnderASunStraightAboveGivesTheFootprintAtTheOffset)
{
    // Both code paths must give the same footprint.
    for (bool vectorized : {false, true})
    {
        SCOPED_TRACE(vectorized ? "4-wide" : "scalar");
        LockableShadowRig rig(8);
        rig.controller->SetVectorized(vectorized);
        EXPECT_TRUE(rig.controller->Update(1.0)) << "no fade: every time step makes the shadow";
        const std::vector<Vector3f> corners = BoxCorners(Vector3f(1, 5, 2), Vector3f(3, 1, 1.5f));
        const std::vector<Vector3f> shadow = rig.Vertices();
        ASSERT_EQ(shadow.size(), 8u);
        for (int i = 0; i < 8; ++i)
        {
            // A straight-down light keeps x and z and sets y to the offset: corner 0 at (-2, 4,
            // 0.5) lands on (-2, 0.01, 0.5).
            ExpectNear(shadow[i], Vector3f(corners[i].x, 0.01f, corners[i].z), std::to_string(i));
        }
        EXPECT_NEAR(rig.mesh->mModelBound->GetCenter().y, 0.01f, 1e-5f) << "the bound follows";
        // (-2, 0.01, 0.5) is the shadow of corner 0, the footprint's low corner in x and z, so the
        // recomputed bound must reach it.
        EXPECT_TRUE(rig.mesh->mModelBound->Contains(Vector3f(-2, 0.01f, 0.5f)));
        EXPECT_EQ(rig.ground.mRays.size(), 21u);
        EXPECT_EQ(rig.ground.mRays[0].maxDistance, 50.0f);
        EXPECT_EQ(rig.ground.mRays[5].maxDistance, 100.5f);
    }
}

TEST(LShadowMeshControllerTest, PointAndSpotLightsCastTheShadowAlongTheirOwnDirections)
{
    // Both shine along (1, -1, 0) at the reference point (0, 4, 0): the point light
    // from where it stands, the spot light along its frame's direction. On flat
    // ground a corner (x, y, z) falls on (x + y, 0, z).
    Vector3f slanted(1, -1, 0);
    slanted.Normalize();
    Vector3f raised(1, 1, 0);
    raised.Normalize();
    const struct
    {
        const char* what;
        int type;
        Vector3f location;
        Vector3f direction;
        Vector3f up;
    } cases[] = {
        {"point", Light::LT_POINT, Vector3f(-4, 8, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {"spot", Light::LT_SPOT, Vector3f(0, 100, 0), slanted, raised},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LockableShadowRig rig(8);
        SmartPointer<Light> light(new Light(c.type));
        // The fourth frame vector is built as direction cross up, completing the frame from the
        // two given vectors.
        light->SetFrame(c.location, c.direction, c.up, c.direction.Cross(c.up));
        rig.controller->mLight = light;
        ASSERT_TRUE(rig.controller->Update(1.0));
        const std::vector<Vector3f> corners = BoxCorners(Vector3f(1, 5, 2), Vector3f(3, 1, 1.5f));
        const std::vector<Vector3f> shadow = rig.Vertices();
        ASSERT_EQ(shadow.size(), 8u);
        for (int i = 0; i < 8; ++i)
        {
            // Corner 0 at (-2, 4, 0.5) lands on (2, 0.01, 0.5). Here x grows by the full y, so the
            // 0.01 lifts the hit point instead of cutting the slanted ray short.
            ExpectNear(shadow[i], Vector3f(corners[i].x + corners[i].y, 0.01f, corners[i].z), std::to_string(i));
        }
    }
}

TEST(LShadowMeshControllerTest, CastersWithFewerVerticesLeaveTheRestOfTheMesh)
{
    LockableShadowRig rig(10);
    // The mesh has ten slots but the caster has eight corners, so only the first eight are
    // rewritten.
    EXPECT_TRUE(rig.controller->Update());
    const std::vector<Vector3f> shadow = rig.Vertices();
    // Corner 7 is (4, 6, 3.5) in world space and drops to (4, 0.01, 3.5).
    ExpectNear(shadow[7], Vector3f(4, 0.01f, 3.5f), "the last projected vertex");
    ExpectNear(shadow[8], Vector3f(7, 7, 7), "beyond the casters");
    ExpectNear(shadow[9], Vector3f(7, 7, 7), "beyond the casters");

    // Points stop at the mesh's active vertex count.
    rig.mesh->GetVertexInterface()->SetActiveQuantity(3);
    // Shifting the caster by ten in x shifts its shadow by ten, which tells a rewritten vertex
    // apart from a kept one.
    rig.caster->mLocal.SetTranslate(Vector3f(11, 1, 1));
    rig.caster->UpdateGeometricState(0.0, true);
    EXPECT_TRUE(rig.controller->Update());
    rig.mesh->GetVertexInterface()->SetActiveQuantity(10);
    // Corner 0 is now (8, 4, 0.5) and drops to (8, 0.01, 0.5); corner 3 keeps the x of 4 from the
    // first update, which shows that only three vertices were written.
    ExpectNear(rig.Vertices()[0], Vector3f(8, 0.01f, 0.5f), "moved with the caster");
    ExpectNear(rig.Vertices()[3], Vector3f(4, 0.01f, 0.5f), "kept from the first shadow");
}

TEST(LShadowMeshControllerTest, TheShadowFadesWithTheCamerasDistanceFromTheFirstCaster)
{
    // Strength falls linearly from 1 at the near distance to 0 at the far one. At 15, between 10
    // and 20, it is (20 - 15) / (20 - 10) = 0.5. At or beyond the far distance nothing is made.
    const struct
    {
        float nearDistance;
        float farDistance;
        float cameraDistance;
        float strength;
        bool made;
    } cases[] = {
        {10, 20, 5, 1.0f, true},
        {10, 20, 15, 0.5f, true},
        {10, 20, 20, 0.0f, false},
        {10, 20, 25, 0.0f, false},
        // Equal distances fade as a step there.
        {10, 10, 9.5f, 1.0f, true},
        {10, 10, 10, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        const std::string what = std::to_string(c.nearDistance) + " " + std::to_string(c.farDistance) + " at " +
            std::to_string(c.cameraDistance);
        LockableShadowRig rig(8);
        rig.controller->mFadeNearDistance = c.nearDistance;
        rig.controller->mFadeFarDistance = c.farDistance;
        rig.controller->SetFadeAlphas(0.8f, 0.6f, 0.4f);
        EXPECT_TRUE(rig.controller->Update(1.0)) << what;
        EXPECT_TRUE(rig.ground.mRays.empty()) << "a fading shadow is made for the viewer: " << what;
        rig.MoveCamera(c.cameraDistance);
        // The camera sits cameraDistance along +x from the first caster's world translation, and
        // this call builds the shadow when the strength is above zero.
        EXPECT_TRUE(rig.controller->UpdateForViewer(rig.rig.mCamera)) << what;
        // Each alpha becomes its fade alpha times the strength and replaces the rig's 0.5; at
        // strength 0.5, ambient becomes 0.4.
        EXPECT_NEAR(rig.material->mAmbient.a, 0.8f * c.strength, 1e-6f) << what;
        EXPECT_NEAR(rig.material->mDiffuse.a, 0.6f * c.strength, 1e-6f) << what;
        EXPECT_NEAR(rig.material->mSpecular.a, 0.4f * c.strength, 1e-6f) << what;
        EXPECT_EQ(rig.ground.mRays.size(), c.made ? 21u : 0u) << what;
        // The rig filled every vertex with x = 7, so an x of 7 on vertex 0 means the shadow was
        // not written.
        EXPECT_EQ(rig.Vertices()[0].x == 7.0f, !c.made) << what;
    }
}

TEST(LShadowMeshControllerTest, TheViewerHookDoesNothingWithoutFadingOrAViewerOrWhileInactive)
{
    LockableShadowRig rig(8);
    rig.MoveCamera(5.0f);
    // Neither fade distance is set yet, so the hook declines; setting only the far distance is
    // enough for the later checks to test their own reasons.
    EXPECT_FALSE(rig.controller->UpdateForViewer(rig.rig.mCamera)) << "no fade distances";
    rig.controller->mFadeFarDistance = 20.0f;
    EXPECT_FALSE(rig.controller->UpdateForViewer(nullptr)) << "no viewer";
    rig.controller->mActive = false;
    EXPECT_FALSE(rig.controller->UpdateForViewer(rig.rig.mCamera));
    rig.controller->mActive = true;
    rig.controller->SetCasters(Array<SmartPointer<LockableGeometry>>(0, 1));
    EXPECT_FALSE(rig.controller->UpdateForViewer(rig.rig.mCamera)) << "no first caster";
    // None of the declined calls cast a ray or changed the alphas.
    EXPECT_TRUE(rig.ground.mRays.empty());
    EXPECT_EQ(rig.material->mAmbient.a, 0.5f);
}

TEST(LShadowMeshControllerTest, WhenTheShadowIsNotMadeTheMeshKeepsItsVertices)
{
    struct Case
    {
        const char* what;
        void (*change)(LockableShadowRig&);
    };
    // Each change removes one thing the shadow needs; both Update overloads must then answer false
    // and leave vertex 3 at (7, 7, 7).
    const Case cases[] = {
        {"no casters",
            [](LockableShadowRig& r) { r.controller->SetCasters(Array<SmartPointer<LockableGeometry>>(0, 1)); }},
        {"an ambient light", [](LockableShadowRig& r) { r.controller->mLight->mType = Light::LT_AMBIENT; }},
        {"no light", [](LockableShadowRig& r) { r.controller->mLight = nullptr; }},
        {"no ground query", [](LockableShadowRig& r) { r.controller->SetGroundQuery(nullptr); }},
        {"no reference point", [](LockableShadowRig& r) { r.mesh->mReference.mNode = nullptr; }},
        // Unlike the plain shadow mesh's controller, which answers true here.
        {"a ground point that is not finite",
            [](LockableShadowRig& r) { r.ground.mPoint = Vector3f(0.0f, std::nanf(""), 0.0f); }},
        {"a ground normal that is not finite",
            [](LockableShadowRig& r) { r.ground.mNormal = Vector3f(0.0f, AnalyticGround::INF, 0.0f); }},
    };
    for (const Case& c : cases)
    {
        LockableShadowRig rig(8);
        c.change(rig);
        EXPECT_FALSE(rig.controller->Update()) << c.what;
        EXPECT_FALSE(rig.controller->Update(1.0)) << c.what;
        ExpectNear(rig.Vertices()[3], Vector3f(7, 7, 7), c.what);
    }

    // On an object that is not a lockable shadow mesh.
    LockableShadowRig rig(8);
    const SmartPointer<LMesh> plain = LockableQuad(Vector3f(0, 0, 0));
    // The controller now serves a quad that is not a lockable shadow mesh, and Update refuses it
    // before casting any ray.
    plain->AttachController(rig.controller);
    EXPECT_FALSE(rig.controller->Update());
    EXPECT_TRUE(rig.ground.mRays.empty());
}

TEST(LShadowMeshControllerTest, FailuresAreLoggedInTheSystemsWords)
{
    {
        LockableShadowRig rig(8);
        // Moving the reference node shows that the logged ref line prints its world position with
        // six decimals.
        rig.node->mLocal.SetTranslate(Vector3f(1, 2, 3));
        rig.node->UpdateGeometricState(0.0, true);
        // With this piece list the ground reports no hit, which leads to the collision message.
        rig.ground.mPieces = {{100.0f, 200.0f, 0.0f, 0.0f, nullptr}};
        TestSupport::LogCapture log;
        EXPECT_FALSE(rig.controller->Update());
        EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{"|shadow: no ground collision", "|  ref 1.000000 2.000000 3.000000"}));
        ExpectNear(rig.Vertices()[0], Vector3f(7, 7, 7), "kept");
    }
    {
        LockableShadowRig rig(8);
        // The mesh is built with no vertex buffer, so Update cannot get vertex access and logs
        // that failure instead.
        const SmartPointer<LShadowMesh> bare(new LShadowMesh);
        bare->mReference.mNode = rig.node.Get();
        bare->AttachController(rig.controller);
        TestSupport::LogCapture log;
        EXPECT_FALSE(rig.controller->Update());
        EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{"|LShadowMeshController::Update: could not obtain vertexaccessto shadowmesh"}));
    }
}

TEST(LShadowMeshControllerTest, AMeshTheGroundQueryDropsIsMadeWholeAndThenGoes)
{
    // The application's ground query lets go of the shadow mesh, the last
    // reference to it, at its first ray.
    class DroppingGround : public AnalyticGround
    {
    public:
        explicit DroppingGround(SmartPointer<LShadowMesh>& mesh) : AnalyticGround(Flat()), mMesh(mesh) {}
        bool CastRay(Hit& hit, const Vector3f& origin, const Vector3f& direction, float maxDistance,
            void* argument) override
        {
            // Clears rig.mesh through the held reference, dropping the last outside reference to
            // the mesh while Update is still running.
            mMesh = nullptr;
            return AnalyticGround::CastRay(hit, origin, direction, maxDistance, argument);
        }

        SmartPointer<LShadowMesh>& mMesh;
    };
    LockableShadowRig rig(8);
    DroppingGround ground(rig.mesh);
    rig.controller->SetGroundQuery(&ground);
    // Update still finishes and answers true, so the mesh stays alive until the controller is done
    // with it.
    EXPECT_TRUE(rig.controller->Update(1.0));
    EXPECT_EQ(rig.mesh.Get(), nullptr);
    EXPECT_EQ(rig.controller->GetObject(), nullptr) << "the mesh went once the controller was done with it";
}

TEST(LShadowMeshControllerTest, TheRecordAndSizes)
{
    LockableShadowRig rig(8);
    rig.controller->SetName("maker");
    rig.controller->mFadeNearDistance = 2.5f;
    rig.controller->mFadeFarDistance = 40.0f;
    const SmartPointer<Node> scene(new Node);
    scene->AttachChild(rig.mesh);
    scene->AttachChild(rig.caster);
    const Bytes saved = Save(scene);
    ASSERT_FALSE(saved.empty());
    // Skips four and forty-one bytes past the name, the SceneObject and Controller sizes in the
    // disk breakdown below, to land on the light's id.
    const std::size_t own = AfterName(saved, "maker") + 4 + 41;
    const std::int32_t light = ReadInt(saved, own);
    EXPECT_NE(light, 0);
    EXPECT_EQ(ReadInt(saved, own + 4), 1);
    const std::int32_t caster = ReadInt(saved, own + 8);
    EXPECT_EQ(caster, SavedId(saved, "caster"));
    EXPECT_EQ(ReadInt(saved, own + 12), 0) << "the ground query";
    // The eight bytes from own + 16 are pinned exactly; they are copied unchanged into the patched
    // record, and the reload gives back 2.5 and 40 from them.
    EXPECT_EQ(Bytes(saved.begin() + static_cast<std::ptrdiff_t>(own + 16),
                  saved.begin() + static_cast<std::ptrdiff_t>(own + 24)),
        (Bytes{'\x00', '\x00', '\x20', '\x40', '\x00', '\x00', '\x20', '\x42'}));

    // The casters: the caster, the light (not a geometry) and an unknown id; a
    // ground-query word of 77.
    Bytes patched(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(own + 4));
    // Writes the count 3, three caster ids and the ground-query word, each as four bytes with the
    // low byte first; for example, 77 becomes 77, 0, 0, 0.
    for (std::int32_t value : {3, caster, light, 12345, 77})
    {
        for (int b = 0; b < 4; ++b)
        {
            patched.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * b)));
        }
    }
    patched.insert(patched.end(), saved.begin() + static_cast<std::ptrdiff_t>(own + 16), saved.end());
    const SmartPointer<Node> loaded = LoadAs<Node>(patched);
    ASSERT_NE(loaded.Get(), nullptr);
    auto* mesh = DynamicCast<LShadowMesh>(loaded->GetChild(0).Get());
    ASSERT_NE(mesh, nullptr);
    auto* controller = DynamicCast<LShadowMeshController>(mesh->GetController(0));
    ASSERT_NE(controller, nullptr);
    // Of the three ids only the caster survives: the light is not a geometry and 12345 names no
    // saved object.
    ASSERT_EQ(controller->GetCasterQuantity(), 1);
    EXPECT_EQ(controller->GetCaster(0), loaded->GetChild(1).Get());
    ASSERT_NE(controller->mLight.Get(), nullptr);
    EXPECT_EQ(controller->mFadeNearDistance, 2.5f);
    EXPECT_EQ(controller->mFadeFarDistance, 40.0f);
    // Controller: Object 5 + 61, 52; own 80. Disk: Object 5 + 25 + 12, SceneObject
    // 4, Controller 41, own 20 + 4 per caster.
    EXPECT_EQ(controller->GetMemorySize(), 66 + 52 + 80);
    EXPECT_EQ(controller->GetDiskSize(StreamVersion()), 42 + 4 + 41 + 20 + 4);
    // Saving the reloaded scene gives back the first bytes exactly, so neither the dropped ids nor
    // the ground-query word of 77 is written out.
    EXPECT_EQ(Save(loaded), saved);
}

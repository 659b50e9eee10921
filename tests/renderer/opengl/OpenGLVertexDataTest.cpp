/*
 * These tests check that the OpenGL renderer delivers lights, transforms, primitive types and
 * vertex and index data to GL correctly, and that it restores GL state afterwards. Each test draws
 * a small mesh into the fixture's frame, then reads back GL state or pixels. ProbeRenderer adds
 * hooks that run inside a draw, so a test can observe GL state while the geometry is set up. The
 * helpers build meshes for two paths: LeftHalf covers the plain path, while LockableLeftHalf and
 * LoadedTriangle cover the lockable path, the last by writing an object file and loading it
 * through Stream. Most tests draw, check a pixel inside the quad (16, 16) and one in the
 * background (48, 16), then check that enables and buffer bindings are back at rest.
 */
#include "DrawProbe.h"
#include "GLTestContext.h"
#include "ObjectFiles.h"
#include "RendererFixture.h"
#include "foundation/math/Mathf.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Texture.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/buffers/OpenGLIndexBuffer.h"
#include "renderer/opengl/buffers/OpenGLVertexBuffer.h"
#include "scene/geometry/LMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Wm3;

namespace
{

// Runs a check while the geometry's state is set up, just before each draw call.
class ProbeRenderer : public DrawProbe
{
public:
    using DrawProbe::DrawProbe;

    // Reports whether the array is in the renderer's mColorRGBAArrays set. Tests pair this with
    // BufferOf to check that an uploaded array is tracked and that a released or destroyed one is
    // dropped.
    bool Holds(ColorRGBAArray* array) const { return mColorRGBAArrays.Exists(array); }
    bool Holds(Vector3fArray* array) const { return mVector3Arrays.Exists(array); }

    // Runs mDuringLockableDraw just before each lockable draw.
    void DrawElements2() override
    {
        // An empty std::function would throw std::bad_function_call if called, so the hook runs
        // only when a test has set it.
        if (mDuringLockableDraw)
        {
            mDuringLockableDraw();
        }
        // The hook runs before the base draw, so it sees the state the lockable geometry was set
        // up with, before anything is undone.
        DrawProbe::DrawElements2();
    }

    // A test sets this to a lambda that captures its locals by reference. The texture test clears
    // it right after its draw.
    std::function<void()> mDuringLockableDraw;
};

// The fixture's renderer is a ProbeRenderer, so every test can install mDuringDraw or
// mDuringLockableDraw.
class OpenGLVertexDataTest : public RendererFixtureOf<ProbeRenderer>
{
protected:
    // The base SetUp creates the renderer. The background is set only when that succeeded, because
    // every test skips otherwise. With a white background, an undrawn pixel reads 255, 255, 255.
    void SetUp() override
    {
        RendererFixtureOf::SetUp();
        if (mRenderer->IsInitialized())
        {
            mRenderer->SetBackgroundColor(ColorRGB(1.0f, 1.0f, 1.0f));
        }
    }

    // The renderer's name of the array's buffer object, 0 for none.
    template <class A>
    GLuint BufferOf(A* array)
    {
        GLuint name = 0;
        // When the array has no binding for this renderer, name keeps its initial 0, which the
        // tests read as "no buffer object yet".
        array->GetBindings().GetResourceId(mRenderer.get(), sizeof(name), &name);
        return name;
    }
};

std::array<float, 4> LightValue(int light, GLenum name)
{
    // GL writes only as many components as the queried parameter has, so unwritten slots keep -7.
    // For example, GL_SPOT_DIRECTION fills three values and leaves the fourth at -7, and the
    // attenuation queries fill only [0].
    std::array<float, 4> value = {-7.0f, -7.0f, -7.0f, -7.0f};
    // GL defines the light enums as consecutive values, so GL_LIGHT0 + 3 is GL_LIGHT3.
    Wm3::glGetLightfv(GL_LIGHT0 + static_cast<GLenum>(light), name, value.data());
    return value;
}

// A quad over x in [0, 0.5] and y in [0, 1]: the left half of the frame in
// screen space.
SmartPointer<TriMesh> LeftHalf(int usage)
{
    // The corners run counter-clockwise, (0,0), (0.5,0), (0.5,1), (0,1). The two triangles 0,1,2
    // and 0,2,3 share the diagonal from corner 0 to corner 2.
    auto* corners = new Vector3f[4]{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f),
        Vector3f(0.0f, 1.0f, 0.0f)};
    auto* triangles = new int[6]{0, 1, 2, 0, 2, 3};
    // The same usage goes to both arrays. The upload test shows that usage 2 gets a buffer object
    // at the first draw and usage 1 stays in client memory.
    SmartPointer<TriMesh> mesh(new TriMesh(new Vector3fArray(4, corners, usage), new IntArray(6, triangles, usage),
        false, false));
    // Both updates run before the mesh is returned, so it has a world transform and a render state
    // when a test draws it or reads its lights.
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    return mesh;
}

SmartPointer<ColorRGBAArray> Colors(const ColorRGBA& color, int usage)
{
    // Four copies, one for each corner of LeftHalf, so the quad is one flat colour.
    auto* colors = new ColorRGBA[4]{color, color, color, color};
    return SmartPointer<ColorRGBAArray>(new ColorRGBAArray(4, colors, usage));
}

// A mesh of any geometry type.
class TypedMesh : public TriMesh
{
public:
    // The TriMesh constructor sets its own geometry type, and the body then overwrites it. This
    // lets the same four indices be drawn as points, segments, lines or triangles.
    TypedMesh(Vector3fArray* vertices, IntArray* indices, int type) : TriMesh(vertices, indices, false, false)
    {
        mGeometryType = type;
    }
};

}

// Each case enables light slot 3 with a colour mask, reads every light parameter back from GL, and
// checks that disabling the slot switches it off again.
TEST_F(OpenGLVertexDataTest, LightsReachGLWithTheirTypesColoursAndSpots)
{
    SKIP_WITHOUT_RENDERER();
    struct Case
    {
        const char* what;
        int type;
        float angle;
        int colors;
        std::array<float, 4> position;
        float cutoff;
        std::array<float, 4> diffuse;
        std::array<float, 4> ambient;
        bool attenuate;
    };
    // Black keeps alpha 1. The masked-out colours read back as (0,0,0,1), not as all zeros.
    const std::array<float, 4> black = {0.0f, 0.0f, 0.0f, 1.0f};
    // The whole colour, alpha too, times the intensity.
    const std::array<float, 4> halfRed = {0.5f, 0.0f, 0.0f, 0.5f};
    // The light's ambient (0,1,0,1) times the intensity 0.5 gives (0,0.5,0,0.5).
    const std::array<float, 4> halfGreen = {0.0f, 0.5f, 0.0f, 0.5f};
    // The positions follow GL conventions. Directional lights have w = 0 and point along -x, the
    // opposite of their x direction. Point and spot lights sit at the frame origin (1,2,3) with w
    // = 1. A cutoff of 180 means no spot cone, and the spot's PI/4 radians reads back as 45
    // degrees.
    const std::vector<Case> cases = {
        {"ambient", Light::LT_AMBIENT, 0.0f, Renderer::LIGHT_ALL, {0.0f, 0.0f, 1.0f, 0.0f}, 180.0f, black, halfGreen,
            false},
        {"directional", Light::LT_DIRECTIONAL, 0.0f, Renderer::LIGHT_ALL, {-1.0f, 0.0f, 0.0f, 0.0f}, 180.0f, halfRed,
            halfGreen, true},
        {"directional without diffuse", Light::LT_DIRECTIONAL, 0.0f, Renderer::LIGHT_AMBIENT,
            {-1.0f, 0.0f, 0.0f, 0.0f}, 180.0f, black, halfGreen, false},
        {"directional without ambient", Light::LT_DIRECTIONAL, 0.0f, Renderer::LIGHT_DIFFUSE | Renderer::LIGHT_SPECULAR,
            {-1.0f, 0.0f, 0.0f, 0.0f}, 180.0f, halfRed, black, true},
        {"point", Light::LT_POINT, 0.0f, Renderer::LIGHT_ALL, {1.0f, 2.0f, 3.0f, 1.0f}, 180.0f, halfRed, halfGreen,
            false},
        {"spot", Light::LT_SPOT, Mathf::PI / 4.0f, Renderer::LIGHT_ALL, {1.0f, 2.0f, 3.0f, 1.0f}, 45.0f, halfRed,
            halfGreen, true},
    };
    // GL multiplies a light position by the current modelview when the position is set. An
    // identity modelview makes the read-back equal to the value the renderer passed.
    Wm3::glMatrixMode(GL_MODELVIEW);
    Wm3::glLoadIdentity();
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        SmartPointer<Light> light(new Light(entry.type));
        light->mDiffuse = ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
        light->mAmbient = ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
        light->mIntensity = 0.5f;
        light->mAngle = entry.angle;
        // Without the switch the factors are 1, 0, 0 whatever the light holds.
        light->mAttenuate = entry.attenuate;
        light->mConstant = 2.0f;
        light->mLinear = 3.0f;
        light->mQuadratic = 4.0f;
        // The world rotation is the identity: the light points along x.
        light->SetFrame(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
            Vector3f(0.0f, 0.0f, 1.0f));
        // The first argument selects which colours reach GL: LIGHT_AMBIENT alone leaves diffuse
        // black, and DIFFUSE | SPECULAR leaves ambient black.
        mRenderer->EnableLight(entry.colors, 3, light);
        EXPECT_TRUE(Wm3::glIsEnabled(GL_LIGHT3));
        EXPECT_EQ(LightValue(3, GL_POSITION), entry.position);
        EXPECT_EQ(LightValue(3, GL_SPOT_CUTOFF)[0], entry.cutoff);
        EXPECT_EQ(LightValue(3, GL_DIFFUSE), entry.diffuse);
        EXPECT_EQ(LightValue(3, GL_AMBIENT), entry.ambient);
        EXPECT_EQ(LightValue(3, GL_CONSTANT_ATTENUATION)[0], entry.attenuate ? 2.0f : 1.0f);
        EXPECT_EQ(LightValue(3, GL_LINEAR_ATTENUATION)[0], entry.attenuate ? 3.0f : 0.0f);
        EXPECT_EQ(LightValue(3, GL_QUADRATIC_ATTENUATION)[0], entry.attenuate ? 4.0f : 0.0f);
        const float along = entry.type == Light::LT_SPOT ? 1.0f : 0.0f;
        // Only the spot sends its direction, (1,0,0). The others leave GL's default (0,0,-1). So
        // along = 1 gives {1,0,0} and along = 0 gives {0,0,-1}, and the fourth slot stays at the
        // -7 sentinel.
        EXPECT_EQ(LightValue(3, GL_SPOT_DIRECTION), (std::array<float, 4>{along, 0.0f, along - 1.0f, -7.0f}));
        mRenderer->DisableLight(3, light);
        EXPECT_FALSE(Wm3::glIsEnabled(GL_LIGHT3));
    }
}

TEST_F(OpenGLVertexDataTest, OnlyTheFirstEightLightsAreConsideredAndTheSwitchedOffOnesStayOff)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Node> node(new Node);
    // Nine lights, one more than the eight GL slots the check below inspects.
    for (int i = 0; i < 9; ++i)
    {
        SmartPointer<Light> light(new Light(Light::LT_DIRECTIONAL));
        // Each light's diffuse red is 0.1 times its index, so slot 7 can tell the eighth light
        // (0.7) from the ninth (0.8).
        light->mDiffuse = ColorRGBA(0.1f * static_cast<float>(i), 0.0f, 0.0f, 1.0f);
        node->AttachLight(light);
    }
    SmartPointer<TriMesh> mesh = LeftHalf(1);
    node->AttachChild(mesh);
    node->UpdateGeometricState(0.0, true);
    node->UpdateRenderState();
    const LeafRenderState& state = mesh->GetRenderState();
    // All nine lights reach the render state. The cap of eight is applied only at the draw.
    ASSERT_EQ(state.GetLightQuantity(), 9);
    // Light 2 is switched off through the render state, so slot 2 must stay disabled while slots
    // 0–7 otherwise fill.
    state.GetLight(2)->mOn = false;

    std::vector<bool> on;
    std::array<float, 4> diffuse7 = {};
    // These checks run inside the draw, while the lights are set up.
    mRenderer->mDuringDraw = [&](Geometry*) {
        EXPECT_TRUE(Wm3::glIsEnabled(GL_LIGHTING));
        for (int i = 0; i < 8; ++i)
        {
            on.push_back(Wm3::glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(i)));
        }
        diffuse7 = LightValue(7, GL_DIFFUSE);
    };
    mRenderer->DrawGeometry(mesh);
    // Expected: seven slots on, with only slot 2 off.
    EXPECT_EQ(on, (std::vector<bool>{true, true, false, true, true, true, true, true}));
    const ColorRGBA& expected = state.GetLight(7)->mDiffuse;
    // expected.r is 0.1f * 7. A renderer that filled slot 7 from the ninth light would read 0.8
    // here.
    EXPECT_EQ(diffuse7, (std::array<float, 4>{expected.r, 0.0f, 0.0f, 1.0f})) << "the eighth light, not the ninth";
    // After the draw, lighting and the slots are switched off again.
    EXPECT_FALSE(Wm3::glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(Wm3::glIsEnabled(GL_LIGHT0));
}

TEST_F(OpenGLVertexDataTest, ScalesChooseHowNormalsAreKeptUnitLengthAndTheStacksComeBack)
{
    SKIP_WITHOUT_RENDERER();
    struct Case
    {
        Vector3f scale;
        bool uniform;
        bool rescale;
        bool normalize;
    };
    // Each case maps a scale to its normal fix-up. A uniform scale of 2 is fixed by
    // GL_RESCALE_NORMAL, a non-uniform scale needs the costlier GL_NORMALIZE, and a unit scale
    // needs neither.
    const std::vector<Case> cases = {
        {Vector3f(2.0f, 2.0f, 2.0f), true, true, false},
        {Vector3f(1.0f, 2.0f, 1.0f), false, false, true},
        {Vector3f(1.0f, 1.0f, 1.0f), true, false, false},
    };
    // The stack depths are taken before any draw, so each draw can be checked to push exactly once
    // and pop back.
    const int modelView = GetInteger(GL_MODELVIEW_STACK_DEPTH);
    const int texture = GetInteger(GL_TEXTURE_STACK_DEPTH);
    for (const Case& entry : cases)
    {
        // The trace value x + 10y is 22, 21 and 11 for the three cases, so each case is named
        // uniquely.
        SCOPED_TRACE(entry.scale.x + 10.0f * entry.scale.y);
        SmartPointer<TriMesh> mesh = LeftHalf(1);
        if (entry.uniform)
        {
            mesh->mLocal.SetUniformScale(entry.scale.x);
        }
        else
        {
            mesh->mLocal.SetScale(entry.scale);
        }
        mesh->UpdateGeometricState(0.0, true);
        bool rescale = false;
        bool normalize = false;
        int depth = 0;
        float xScale = 0.0f;
        // The hook samples state mid-draw. matrix[0] is the x scale, because the local transform
        // has no rotation.
        mRenderer->mDuringDraw = [&](Geometry*) {
            rescale = Wm3::glIsEnabled(GL_RESCALE_NORMAL);
            normalize = Wm3::glIsEnabled(GL_NORMALIZE);
            depth = GetInteger(GL_MODELVIEW_STACK_DEPTH);
            GLfloat matrix[16] = {};
            Wm3::glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
            xScale = matrix[0];
        };
        mRenderer->DrawGeometry(mesh);
        EXPECT_EQ(rescale, entry.rescale);
        EXPECT_EQ(normalize, entry.normalize);
        // One modelview push during the draw, and none left after it.
        EXPECT_EQ(depth, modelView + 1);
        EXPECT_EQ(xScale, entry.scale.x);
        EXPECT_FALSE(Wm3::glIsEnabled(GL_RESCALE_NORMAL));
        EXPECT_FALSE(Wm3::glIsEnabled(GL_NORMALIZE));
        EXPECT_EQ(GetInteger(GL_MODELVIEW_STACK_DEPTH), modelView);
        EXPECT_EQ(GetInteger(GL_TEXTURE_STACK_DEPTH), texture);
        // The renderer's own depth counter must also be back at 0, matching the GL stack.
        EXPECT_EQ(mRenderer->GetModelViewDepth(), 0);
    }

    SmartPointer<TriMesh> screen = LeftHalf(1);
    int projection = 0;
    mRenderer->mDuringDraw = [&](Geometry*) { projection = GetInteger(GL_PROJECTION_STACK_DEPTH); };
    const int projectionBefore = GetInteger(GL_PROJECTION_STACK_DEPTH);
    // The screen-space draw pushes one projection matrix and must pop it without touching the
    // modelview stack.
    mRenderer->DrawInScreenSpace(screen);
    EXPECT_EQ(projection, projectionBefore + 1);
    EXPECT_EQ(GetInteger(GL_PROJECTION_STACK_DEPTH), projectionBefore);
    EXPECT_EQ(GetInteger(GL_MODELVIEW_STACK_DEPTH), modelView);
    EXPECT_EQ(mRenderer->GetProjectionDepth(), 0);
}

TEST_F(OpenGLVertexDataTest, EachGeometryTypeDrawsItsPrimitive)
{
    SKIP_WITHOUT_RENDERER();
    // Four corners on pixel centres, (16, 8), (47, 8), (47, 23) and (16, 23), listed
    // once round. Probes: the first corner, the middles of the four sides and a
    // pixel inside each half of the square cut by the diagonal from corner 0 to 2.
    const int probes[7][2] = {{16, 8}, {32, 8}, {47, 16}, {32, 23}, {16, 16}, {40, 12}, {24, 20}};
    const struct
    {
        const char* what;
        int type;
        // 1 drawn, 0 background, -1 either (edges of a filled triangle).
        int drawn[7];
    } cases[] = {
        {"points", Geometry::GT_POLYPOINT, {1, 0, 0, 0, 0, 0, 0}},
        {"segments", Geometry::GT_POLYLINE_SEGMENTS, {1, 1, 0, 1, 0, 0, 0}},
        {"open line", Geometry::GT_POLYLINE_OPEN, {1, 1, 1, 1, 0, 0, 0}},
        {"closed line", Geometry::GT_POLYLINE_CLOSED, {1, 1, 1, 1, 1, 0, 0}},
        {"triangles", Geometry::GT_TRIMESH, {-1, -1, -1, 0, 0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The half-pixel offset puts each corner on a pixel centre. Dividing by WIDTH and HEIGHT
        // turns pixels into the [0,1] screen-space coordinates DrawInScreenSpace takes. For
        // example, 16.5 / WIDTH lands in pixel column 16.
        auto* corners = new Vector3f[4]{Vector3f(16.5f / WIDTH, 8.5f / HEIGHT, 0.0f),
            Vector3f(47.5f / WIDTH, 8.5f / HEIGHT, 0.0f), Vector3f(47.5f / WIDTH, 23.5f / HEIGHT, 0.0f),
            Vector3f(16.5f / WIDTH, 23.5f / HEIGHT, 0.0f)};
        SmartPointer<TypedMesh> mesh(
            new TypedMesh(new Vector3fArray(4, corners, 1), new IntArray(4, new int[4]{0, 1, 2, 3}, 1), c.type));
        mesh->UpdateGeometricState(0.0, true);
        mesh->UpdateRenderState();
        SmartPointer<Effect> effect(new Effect);
        effect->mColorRGBAs = Colors(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), 1);
        mesh->SetCurrentEffect(effect);
        mRenderer->ClearBuffers();
        mRenderer->DrawInScreenSpace(mesh);
        for (int p = 0; p < 7; ++p)
        {
            // Probes marked -1 are skipped. Whether a filled triangle covers pixels on its own
            // edges depends on the rasteriser.
            if (c.drawn[p] >= 0)
            {
                const std::vector<unsigned char> expected =
                    c.drawn[p] ? std::vector<unsigned char>{255, 0, 0} : std::vector<unsigned char>{255, 255, 255};
                EXPECT_EQ(PixelAt(probes[p][0], probes[p][1]), expected) << "probe " << p;
            }
        }
    }
}

TEST_F(OpenGLVertexDataTest, UsageTwoArraysAreUploadedOnceAtTheirFirstDrawAndOthersNever)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<TriMesh> mesh = LeftHalf(1);
    SmartPointer<Effect> effect(new Effect);
    // Only the colours use usage 2. LeftHalf(1) keeps positions and indices in client memory.
    SmartPointer<ColorRGBAArray> colors = Colors(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), 2);
    effect->mColorRGBAs = colors;
    // A plain effect is not one the renderer chooses: it is made current directly.
    mesh->SetCurrentEffect(effect);
    // This check confirms the draw really used this effect's colours.
    ASSERT_EQ(mesh->GetCurrentEffect(), effect.Get());

    // Uploading waits for the first draw.
    EXPECT_EQ(BufferOf(colors.Get()), 0u) << "not before its first draw";
    mRenderer->ClearBuffers();
    mRenderer->DrawInScreenSpace(mesh);
    EXPECT_EQ(PixelAt(16, 16), (std::vector<unsigned char>{255, 0, 0}));
    // Pixel (48,16) lies outside the quad's half of the frame, so it must stay white.
    EXPECT_EQ(PixelAt(48, 16), (std::vector<unsigned char>{255, 255, 255})) << "the background";
    const GLuint name = BufferOf(colors.Get());
    EXPECT_NE(name, 0u);
    EXPECT_TRUE(Wm3::glIsBuffer(name));
    EXPECT_TRUE(mRenderer->Holds(colors.Get()));
    EXPECT_EQ(BufferOf(mesh->mVertices.Get()), 0u) << "usage 1";
    EXPECT_FALSE(mRenderer->Holds(mesh->mVertices.Get()));
    // The draw unbinds both buffer targets after drawing from the buffer object.
    EXPECT_EQ(GetInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(GetInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    // The buffer is filled once: new colours do not reach it.
    for (int i = 0; i < 4; ++i)
    {
        // The client copy is rewritten to green. The pixel stays red and the name is unchanged,
        // which shows the buffer is not refilled after the first upload.
        colors->GetData()[i] = ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    }
    mRenderer->ClearBuffers();
    mRenderer->DrawInScreenSpace(mesh);
    EXPECT_EQ(PixelAt(16, 16), (std::vector<unsigned char>{255, 0, 0}));
    EXPECT_EQ(BufferOf(colors.Get()), name);

    // Releasing the array deletes its GL buffer, clears its binding and removes it from the
    // renderer's set.
    mRenderer->ReleaseColorRGBAArray(colors);
    EXPECT_FALSE(Wm3::glIsBuffer(name));
    EXPECT_EQ(BufferOf(colors.Get()), 0u);
    EXPECT_FALSE(mRenderer->Holds(colors.Get()));

    // Colours from client memory after vertices from a buffer object: the
    // colours are not read as an offset into the vertices' buffer.
    SmartPointer<TriMesh> stored = LeftHalf(2);
    SmartPointer<Effect> blue(new Effect);
    blue->mColorRGBAs = Colors(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f), 1);
    stored->SetCurrentEffect(blue);
    mRenderer->ClearBuffers();
    mRenderer->DrawInScreenSpace(stored);
    EXPECT_EQ(PixelAt(16, 16), (std::vector<unsigned char>{0, 0, 255}));

    // A dying array takes its buffer with it.
    Vector3fArray* vertices = stored->mVertices;
    const GLuint vertexBuffer = BufferOf(vertices);
    ASSERT_NE(vertexBuffer, 0u);
    EXPECT_TRUE(mRenderer->Holds(vertices));
    // This drops the test's last reference to the mesh, and the test expects its arrays' GL
    // buffers to be deleted with it.
    stored = nullptr;
    EXPECT_FALSE(Wm3::glIsBuffer(vertexBuffer));
    EXPECT_FALSE(mRenderer->Holds(vertices));
}

namespace
{

// Writes the colour to every vertex of the interface's RGBA stream of the semantic.
void WriteColors(VertexInterface& vertices, int semantic, const ColorRGBA& color)
{
    // Opens write access to the first stream (index 0) of the semantic. If no such stream exists,
    // ASSERT_NE reports it and returns from this void helper before anything is written.
    VertexAccess* colors = vertices.GetVertexAccess(VertexInterface::WRITE, semantic, 0);
    ASSERT_NE(colors, nullptr);
    for (int k = 0; k < colors->mCount; ++k)
    {
        const float rgba[4] = {color.r, color.g, color.b, color.a};
        // Each element receives four floats in r, g, b, a order, which assumes the RGBA stream
        // layout.
        std::memcpy(colors->GetElement(k), rgba, sizeof(rgba));
    }
    // The access is released after writing. The lockable test shows that writes made this way
    // reach the device copy by the next draw.
    vertices.ReleaseVertexAccess(colors);
}

// A quad of the lockable path over the left half of the frame in screen space:
// positions (usage 3) and RGBA colours (usage 2) of the semantic, named a second
// time (usage 1) when asked.
SmartPointer<LMesh> LockableLeftHalf(const ColorRGBA& color, int colorSemantic = 4, bool colorTwice = false)
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    // Positions use semantic 0. The colour semantic defaults to 4, and the second-colour test
    // passes 5.
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_STATIC, String("position"));
    declaration->AddElement(colorSemantic, 3, 0, VertexDeclaration::USAGE_STREAM, String("colour"));
    if (colorTwice)
    {
        // The duplicate stream has the same semantic and a different usage. The duplicate-stream
        // test expects the first one to be drawn.
        declaration->AddElement(colorSemantic, 3, 0, VertexDeclaration::USAGE_DYNAMIC, String("again"));
    }
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 4));
    // These are the same corners as LeftHalf, flattened to x, y, z triples, so both paths cover
    // the same half of the frame.
    const float corners[12] = {0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    VertexAccess* positions = vertices->GetVertexAccess(VertexInterface::WRITE, 0, 0);
    // One copy writes all four positions from the first element's address onward.
    std::memcpy(positions->GetElement(0), corners, sizeof(corners));
    vertices->ReleaseVertexAccess(positions);
    WriteColors(*vertices, colorSemantic, color);
    SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_STATIC, 6));
    const int triangles[6] = {0, 1, 2, 0, 2, 3};
    VertexAccess* access = indices->GetIndexAccess(IndexInterface::WRITE);
    // The index access exposes the raw int data, so the six indices go in with a single copy.
    std::memcpy(access->mData, triangles, sizeof(triangles));
    indices->ReleaseIndexAccess(access);
    SmartPointer<LMesh> mesh(new LMesh(indices, vertices));
    // The name appears in the renderer's log messages and in the device buffer names, such as
    // "quad-GlVB".
    mesh->SetName("quad");
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    return mesh;
}

// A lockable triangle loaded from a file whose buffers give the maximum
// quantities: 3 vertices with their positions, or 50,000,000 without data (the
// file's stream list is empty); 3 indices in an array, or 10,000,000 without one.
SmartPointer<LMesh> LoadedTriangle(Stream& stream, bool vertexData, bool indexData)
{
    // The file is written record by record, starting with the declaration, then the vertex buffer,
    // vertex interface, index array, index buffer and index interface. The mesh is the single
    // top-level object.
    SceneTest::FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Wm3.VertexDeclaration").Int(1).Text("layout").Int(1).Byte(2).Byte(0).Byte(0).Byte(3);
    file.Text("position").Int(0);
    // vertexData switches the declared vertex count between 3 and 50,000,000. Without data, no
    // vertex bytes follow.
    file.Text("Wm3.MemoryVertexBuffer").Int(2).Text("vertices").Int(1).Int(vertexData ? 3 : 50000000).Int(3).Byte(0);
    file.Int(vertexData ? 1 : 0);
    if (vertexData)
    {
        // 36 bytes is nine floats, the three xyz positions written just below.
        file.Int(36);
        for (float value : {0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        {
            file.Float(value);
        }
    }
    file.Int(0);
    file.Text("Wm3.VertexInterface").Int(3).Text("").Int(2).Int(0);
    file.Text("Wm3.IntArray").Int(4).Text("").Int(0).Int(3).Int(3).Int(0).Int(1).Int(2).Int(1).Int(0);
    // indexData switches the declared index count between 3 and 10,000,000.
    file.Text("Wm3.MemoryIndexBuffer").Int(5).Text("indices").Int(indexData ? 3 : 10000000).Int(3).Int(3).Byte(0);
    file.Int(indexData ? 4 : 0).Int(0);
    file.Text("Wm3.IndexInterface").Int(6).Text("").Int(5).Int(0);
    file.Text("Top Level").Text("Wm3.LMesh").Int(7).Text("loaded").Int(0).Identity().Identity();
    file.Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(6).Int(3).Int(0).Int(0).Int(0).Int(0);
    // Both loading and linking must succeed. Otherwise the helper returns null, which the caller
    // asserts against.
    if (!stream.Load(file.Get().data(), static_cast<int>(file.Get().size())) || !stream.Link(nullptr))
    {
        return nullptr;
    }
    // Object 0 is the file's one top-level object, the LMesh.
    SmartPointer<LMesh> mesh = DynamicCast<LMesh>(stream.GetObjectAt(0));
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    return mesh;
}

}

TEST_F(OpenGLVertexDataTest, DeviceCopiesAreNoLargerThanTheDataTheMemoryCopiesHold)
{
    SKIP_WITHOUT_RENDERER();
    // Each case pairs the buffer contents with the refusal log line expected, or null when both
    // device copies should be created.
    struct Case
    {
        bool vertexData;
        bool indexData;
        const char* refusal;
    };
    const Case cases[] = {
        {true, true, nullptr},
        {false, true, "renderer2|OpenGLRenderer2::Bind: Creation of VB failed"},
        {true, false, "renderer2|OpenGLRenderer2::Bind: Creation of hw IB failed"},
    };
    for (const Case& c : cases)
    {
        Stream stream;
        const SmartPointer<LMesh> mesh = LoadedTriangle(stream, c.vertexData, c.indexData);
        ASSERT_NE(mesh.Get(), nullptr);
        TestSupport::LogCapture log;
        mRenderer->DrawLockable(mesh);
        const std::vector<std::string> lines = log.Messages();
        // A refusal counts only if its exact line appears among the captured messages.
        const bool refused = c.refusal && std::find(lines.begin(), lines.end(), c.refusal) != lines.end();
        EXPECT_EQ(refused, c.refusal != nullptr) << c.vertexData << c.indexData;
        EXPECT_EQ(mesh->GetVertexInterface()->GetHardwareBuffer() != nullptr, c.vertexData) << c.indexData;
        // When the vertex copy is refused, no index copy is made either. The expected value is
        // therefore vertexData && indexData.
        EXPECT_EQ(mesh->GetIndexInterface()->GetHardwareBuffer() != nullptr, c.vertexData && c.indexData);
        // Each case releases everything, so the next case's mesh starts with no device copies.
        mRenderer->ReleaseAllResources();
    }
}


TEST_F(OpenGLVertexDataTest, ALockableQuadIsBoundAtItsFirstDrawAndDrawnFromItsBufferObjects)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<LMesh> mesh = LockableLeftHalf(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    TestSupport::LogCapture log;
    // Switched off for the lockable draws in this test and switched back on at its end.
    mRenderer->mWorldTransformation = false;
    mRenderer->ClearBuffers();
    mRenderer->DrawLockable(mesh);
    EXPECT_EQ(PixelAt(16, 16), (std::vector<unsigned char>{0, 0, 255}));
    EXPECT_EQ(PixelAt(48, 16), (std::vector<unsigned char>{255, 255, 255}));
    const std::vector<std::string> messages = log.Messages();
    ASSERT_GE(messages.size(), 3u);
    // The order of messages: a warning that the mesh was unbound, then the vertex buffer creation,
    // and the index buffer creation last.
    EXPECT_EQ(messages[0], "renderer2|OpenGLRenderer2::DrawElements2: WARNING: 'quad' was not bound, binding now...");
    EXPECT_EQ(messages[1], "renderer2|OpenGLRenderer2: Creating new hardware VBO");
    EXPECT_EQ(messages.back(), "renderer2|OpenGLRenderer2: Creating new hardware IB");
    auto* vertexBuffer = DynamicCast<OpenGLVertexBuffer>(mesh->GetVertexInterface()->GetHardwareBuffer());
    auto* indexBuffer = DynamicCast<OpenGLIndexBuffer>(mesh->GetIndexInterface()->GetHardwareBuffer());
    ASSERT_NE(vertexBuffer, nullptr);
    ASSERT_NE(indexBuffer, nullptr);
    // The device buffer names are the mesh name plus a suffix.
    EXPECT_EQ(vertexBuffer->GetName(), String("quad-GlVB"));
    EXPECT_EQ(indexBuffer->GetName(), String("quad-GlIB"));
    EXPECT_EQ(mesh->GetVertexInterface()->GetRenderer(), mRenderer.get());
    // Everything the draw switched on is off again.
    EXPECT_FALSE(Wm3::glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(Wm3::glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(GetInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(GetInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);

    // Rewritten through the interface: the device copy draws the new colour.
    WriteColors(*mesh->GetVertexInterface(), 4, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    log.Clear();
    mRenderer->ClearBuffers();
    mRenderer->DrawLockable(mesh);
    EXPECT_EQ(PixelAt(16, 16), (std::vector<unsigned char>{0, 255, 0}));
    EXPECT_TRUE(log.Messages().empty());

    // No active indices: nothing drawn, both bindings back at 0.
    mesh->GetIndexInterface()->SetActiveQuantity(0);
    // Both targets are bound to a live buffer on purpose. The draw must set them back to 0 even
    // though it draws nothing.
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, indexBuffer->GetBufferName());
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->GetBufferName());
    mRenderer->ClearBuffers();
    mRenderer->DrawLockable(mesh);
    EXPECT_EQ(PixelAt(16, 16), (std::vector<unsigned char>{255, 255, 255}));
    EXPECT_EQ(GetInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(GetInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    mRenderer->mWorldTransformation = true;
}

// The lockable path's indices come from whoever wrote them, past any check a
// plain geometry's get: one that names no vertex is never handed to GL.
TEST_F(OpenGLVertexDataTest, ALockableDrawWithAnIndexPastItsVerticesDrawsNothingAndSaysSoOnce)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<LMesh> mesh = LockableLeftHalf(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    IndexInterface* indices = mesh->GetIndexInterface();
    const auto writeLastIndex = [indices](int index) {
        VertexAccess* access = indices->GetIndexAccess(IndexInterface::WRITE);
        // Position 5 is the last of the six indices. SynchronizeBuffers then pushes the rewrite to
        // the device copy before the next draw.
        access->WriteIndex(5, index);
        indices->ReleaseIndexAccess(access);
        indices->SynchronizeBuffers(true);
    };
    writeLastIndex(1000);
    mRenderer->mWorldTransformation = false;
    TestSupport::LogCapture log;
    // Two frames with the bad index give two empty draws, but the message must appear only once.
    for (int frame = 0; frame < 2; ++frame)
    {
        mRenderer->ClearBuffers();
        mRenderer->DrawLockable(mesh);
        EXPECT_EQ(PixelAt(16, 16), (std::vector<unsigned char>{255, 255, 255})) << frame;
        EXPECT_EQ(GetInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    }
    const std::vector<std::string> messages = log.Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                  "renderer2|OpenGLIndexBuffer: 'quad-GlIB' holds index 1000, past its 4 vertices"),
        1);

    // Written again within the vertices, the quad is drawn.
    writeLastIndex(3);
    mRenderer->ClearBuffers();
    mRenderer->DrawLockable(mesh);
    EXPECT_EQ(PixelAt(16, 16), (std::vector<unsigned char>{0, 0, 255}));
    mRenderer->mWorldTransformation = true;
}

// The plain draw turns its units off afterwards; a lockable mesh drawn next with
// the same texture must turn unit 0 on again, not count the bind as saved.
TEST_F(OpenGLVertexDataTest, ALockableMeshAfterAPlainOneWithTheSameTextureIsDrawnTextured)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<Texture> texture(new Texture);
    SmartPointer<Effect> plainEffect(new Effect);
    plainEffect->mTextures.Append(texture);
    SmartPointer<TriMesh> plain = LeftHalf(1);
    plain->SetCurrentEffect(plainEffect);
    SmartPointer<LockableEffect> lockableEffect(new LockableEffect);
    lockableEffect->mTextures.Append(texture);
    SmartPointer<LMesh> lockable = LockableLeftHalf(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    lockable->AddLockableEffect(lockableEffect);
    // Binding chooses the lockable effect, which the assert confirms before any draw.
    lockable->Bind(mRenderer.get(), 0);
    ASSERT_EQ(lockable->GetLockableEffect(), lockableEffect.Get());

    bool textured = false;
    // Unit 0 is inspected and the previously active unit is restored, so the hook leaves the
    // draw's texture state as it found it.
    mRenderer->mDuringLockableDraw = [&textured]() {
        const GLint active = GetInteger(GL_ACTIVE_TEXTURE);
        Wm3::glActiveTexture(GL_TEXTURE0);
        textured = Wm3::glIsEnabled(GL_TEXTURE_2D);
        Wm3::glActiveTexture(static_cast<GLenum>(active));
    };
    mRenderer->DrawGeometry(plain);
    // After the plain draw the renderer records no texture on unit 0, which is the state the
    // lockable draw must not mistake for a saved bind.
    EXPECT_EQ(mRenderer->GetBoundTexture(0), nullptr) << "the unit is off";
    mRenderer->DrawLockable(lockable);
    mRenderer->mDuringLockableDraw = nullptr;
    EXPECT_TRUE(textured);
    EXPECT_EQ(mRenderer->GetBoundTexture(0), texture.Get());
}

// A stream named twice, within one declaration or by a geometry and its lockable
// effect: the locks write the first, so the draw must show the first.
TEST_F(OpenGLVertexDataTest, AStreamNamedTwiceIsDrawnFromTheOneTheLocksWrite)
{
    SKIP_WITHOUT_RENDERER();
    struct Case
    {
        const char* what;
        bool inTheEffect;
        std::vector<unsigned char> expected;
    };
    // The expected colours follow which stream the locks write. The geometry's own duplicate keeps
    // blue. When the duplicate comes from the effect, whose streams are synchronised later, the
    // red it holds shows.
    const Case cases[] = {
        {"twice in the geometry's declaration", false, {0, 0, 255}},
        // The effect's streams are synchronised after the geometry's.
        {"in the geometry and its effect", true, {255, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SmartPointer<LMesh> mesh = LockableLeftHalf(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f), 4, !c.inTheEffect);
        if (c.inTheEffect)
        {
            SmartPointer<VertexDeclaration> streams(new VertexDeclaration);
            ASSERT_TRUE(streams->AddElement(4, 3, 0, VertexDeclaration::USAGE_DYNAMIC, String("again")));
            SmartPointer<LockableEffect> effect(new LockableEffect);
            effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(streams, 4)));
            WriteColors(*effect->GetVertexInterface(), 4, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
            mesh->AddLockableEffect(effect);
            ASSERT_EQ(mesh->GetLockableEffects().GetQuantity(), 1);
        }
        mesh->Bind(mRenderer.get(), 0);
        // Whether the duplicate comes from the declaration or from the effect, the device
        // declaration has three elements: position, colour and the duplicate.
        ASSERT_EQ(mesh->GetVertexInterface()->GetHardwareBuffer()->GetDeclaration()->GetElementQuantity(), 3);
        mRenderer->mWorldTransformation = false;
        mRenderer->ClearBuffers();
        mRenderer->DrawLockable(mesh);
        mRenderer->mWorldTransformation = true;
        EXPECT_EQ(PixelAt(16, 16), c.expected);
    }
}

TEST_F(OpenGLVertexDataTest, ASecondColourGoesToOneAttributeWhichTheDrawSwitchesOffAgain)
{
    SKIP_WITHOUT_RENDERER();
    // Semantic 5 is a second colour. It must go to a generic vertex attribute, not to
    // GL_COLOR_ARRAY.
    SmartPointer<LMesh> mesh = LockableLeftHalf(ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), 5);
    mRenderer->mWorldTransformation = false;
    mRenderer->DrawLockable(mesh);
    mRenderer->mWorldTransformation = true;
    ASSERT_NE(mesh->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    EXPECT_FALSE(Wm3::glIsEnabled(GL_COLOR_ARRAY));
    for (GLuint attribute = 0; attribute < 16; ++attribute)
    {
        // The -1 sentinel makes a failed query show up as a mismatch.
        GLint enabled = -1;
        Wm3::glGetVertexAttribivARB(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, GL_FALSE) << attribute;
    }
    // The attribute the stream went to points into its buffer object.
    GLint buffer = 0;
    // The attribute's buffer binding can still be queried after its array is disabled. It must
    // name stream 1's buffer, the colour stream after the positions.
    Wm3::glGetVertexAttribivARB(OpenGLRenderer::SECOND_COLOR_ATTRIBUTE, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    auto* device = DynamicCast<OpenGLVertexBuffer>(mesh->GetVertexInterface()->GetHardwareBuffer());
    EXPECT_EQ(static_cast<GLuint>(buffer), device->GetStreamBinding(1).mBufferName);
}

TEST_F(OpenGLVertexDataTest, ALockableEffectsStreamsGoIntoTheGeometrysBufferAndItsTexturesAreBound)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<LMesh> mesh = LockableLeftHalf(ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    SmartPointer<VertexDeclaration> streams(new VertexDeclaration);
    // Semantic 6 with usage static is the effect's uv stream. The geometry already has two
    // streams.
    ASSERT_TRUE(streams->AddElement(6, 1, 0, VertexDeclaration::USAGE_STATIC, String("uv")));
    SmartPointer<LockableEffect> effect(new LockableEffect);
    effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(streams, 4)));
    SmartPointer<Texture> texture(new Texture);
    effect->mTextures.Append(texture);
    mesh->AddLockableEffect(effect);

    TestSupport::LogCapture log;
    // Binding the mesh also binds its lockable effect. The log must show a separate "VBO effect"
    // creation.
    mesh->Bind(mRenderer.get(), 0);
    ASSERT_EQ(mesh->GetLockableEffect(), effect.Get());
    const std::vector<std::string> messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "renderer2|OpenGLRenderer2: Creating new hardware VBO effect"),
        messages.end());
    VertexBuffer* device = mesh->GetVertexInterface()->GetHardwareBuffer();
    ASSERT_NE(device, nullptr);
    // The effect does not get its own device copy. Its interface points at the geometry's, where
    // its stream is element 2.
    EXPECT_EQ(effect->GetVertexInterface()->GetHardwareBuffer(), device);
    EXPECT_EQ(device->GetDeclaration()->GetElementQuantity(), 3);
    EXPECT_EQ(device->GetDeclaration()->GetElementSemantic(2), 6) << "after the geometry's streams";
    EXPECT_EQ(effect->GetVertexInterface()->GetRenderer(), mRenderer.get());
    EXPECT_NE(texture->GetBindings().Find(mRenderer.get()), nullptr) << "the effect's texture is bound";

    // Released with the renderer's buffers, the effect's interface too.
    mRenderer->ReleaseHWBuffers();
    EXPECT_EQ(mesh->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    EXPECT_EQ(effect->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    EXPECT_EQ(effect->GetVertexInterface()->GetRenderer(), nullptr);
}

TEST_F(OpenGLVertexDataTest, InterfacesOfASharedMemoryBufferShareOneDeviceCopyAndAreAllReleased)
{
    SKIP_WITHOUT_RENDERER();
    // Three interfaces over one shared memory buffer of two vertices.
    SceneTest::FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Wm3.VertexDeclaration").Int(7).Text("layout").Int(1).Byte(2).Byte(0).Byte(0).Byte(0).Text("").Int(0);
    // This record is the one memory buffer of two vertices that all three interfaces below refer
    // to. Its 24 bytes hold the values 0 to 23.
    file.Text("Wm3.MemoryVertexBuffer").Int(8).Text("shared").Int(7).Int(2).Int(2).Byte(1).Int(1).Int(24);
    for (int b = 0; b < 24; ++b)
    {
        file.Byte(b);
    }
    file.Int(0);
    for (int id : {9, 10, 11})
    {
        file.Text("Top Level").Text("Wm3.VertexInterface").Int(id).Text("v" + std::to_string(id)).Int(8).Int(0);
    }
    Stream stream;
    ASSERT_TRUE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())));
    ASSERT_TRUE(stream.Link(nullptr));
    std::vector<SmartPointer<LMesh>> meshes;
    for (int i = 0; i < 3; ++i)
    {
        // Meshes are built without index interfaces. Only vertex binding is exercised here.
        meshes.emplace_back(new LMesh(nullptr, DynamicCast<VertexInterface>(stream.GetObjectAt(i))));
    }
    ASSERT_TRUE(meshes[0]->GetVertexInterface()->SharesHardwareBuffer());
    SmartPointer<VertexDeclaration> streams(new VertexDeclaration);
    ASSERT_TRUE(streams->AddElement(6, 1, 0, VertexDeclaration::USAGE_STATIC, String("uv")));
    SmartPointer<LockableEffect> effect(new LockableEffect);
    effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(streams, 2)));
    // The effect's extra stream gives the third mesh a different declaration, so it must get its
    // own device copy.
    meshes[2]->AddLockableEffect(effect);

    for (const SmartPointer<LMesh>& mesh : meshes)
    {
        mesh->Bind(mRenderer.get(), 0);
    }
    VertexBuffer* device = meshes[0]->GetVertexInterface()->GetHardwareBuffer();
    ASSERT_NE(DynamicCast<OpenGLVertexBuffer>(device), nullptr);
    EXPECT_EQ(meshes[1]->GetVertexInterface()->GetHardwareBuffer(), device);
    EXPECT_NE(meshes[2]->GetVertexInterface()->GetHardwareBuffer(), device) << "another declaration";
    ASSERT_TRUE(device->Lock(0, 0));
    // With the bytes written as 0 to 23 and two vertices in 24 bytes, the second vertex starts at
    // byte 12, whose value is 12. Reading 12 shows the memory data reached the device copy.
    EXPECT_EQ(device->GetStreamPointer(0, 0, 1)[0], 12) << "synchronised from memory";
    EXPECT_TRUE(device->ReleaseLock(0, 0));

    // Every interface is let go, the one that found its copy shared too.
    mRenderer->ReleaseHWBuffers();
    for (const SmartPointer<LMesh>& mesh : meshes)
    {
        EXPECT_EQ(mesh->GetVertexInterface()->GetRenderer(), nullptr);
        EXPECT_EQ(mesh->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    }
}

TEST_F(OpenGLVertexDataTest, ARendererThatGoesFirstReleasesTheDeviceCopiesWhileItsContextIsCurrent)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<LMesh> mesh = LockableLeftHalf(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f));
    mesh->Bind(mRenderer.get(), 0);
    auto* device = DynamicCast<OpenGLVertexBuffer>(mesh->GetVertexInterface()->GetHardwareBuffer());
    ASSERT_NE(device, nullptr);
    // The name the renderer's context gave the position stream's buffer.
    const GLuint name = device->GetStreamBinding(0).mBufferName;
    // Another context holds a buffer object of the same name.
    GLTestContext other;
    SKIP_WITHOUT_GL(other);
    GLuint otherName = 0;
    // Names are generated in the other context until one equals the renderer's buffer name.
    // Binding each one makes GL create the object, so glIsBuffer can see it afterwards.
    while (otherName < name)
    {
        Wm3::glGenBuffersARB(1, &otherName);
        Wm3::glBindBufferARB(GL_ARRAY_BUFFER, otherName);
    }
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, 0);
    ASSERT_EQ(otherName, name);

    // The renderer goes first while the mesh still lives, so its destructor has to release the
    // mesh's device copies itself.
    mRenderer.reset();
    EXPECT_EQ(mesh->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    EXPECT_EQ(mesh->GetVertexInterface()->GetRenderer(), nullptr);
    EXPECT_EQ(mesh->GetIndexInterface()->GetRenderer(), nullptr);
    // The buffer with the same name in the other context must survive. Deleting it would mean the
    // renderer freed its copies while the other context was current.
    EXPECT_TRUE(Wm3::glIsBuffer(name)) << "the other context's buffer lives";
}

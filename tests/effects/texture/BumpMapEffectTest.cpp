#include "effects/texture/BumpMapEffect.h"

#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/graph/Light.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

constexpr float UNSET = 0.3f;

// A mesh of the given corners and triangles, with the given normals (none when
// empty), facing +z when the normals do.
SmartPointer<TriMesh> SquareMesh(const std::vector<Vector3f>& positions, const std::vector<int>& indices,
    const std::vector<Vector3f>& normals)
{
    const int count = static_cast<int>(positions.size());
    auto* vertexData = new Vector3f[count];
    std::copy(positions.begin(), positions.end(), vertexData);
    auto* indexData = new int[indices.size()];
    std::copy(indices.begin(), indices.end(), indexData);
    SmartPointer<TriMesh> mesh(new TriMesh(new Vector3fArray(count, vertexData, 1),
        new IntArray(static_cast<int>(indices.size()), indexData, 1), false, false));
    if (!normals.empty())
    {
        auto* normalData = new Vector3f[count];
        std::copy(normals.begin(), normals.end(), normalData);
        mesh->mNormals = new Vector3fArray(count, normalData, 1);
    }
    mesh->UpdateGeometricState(0.0, true);
    return mesh;
}

const std::vector<Vector3f> gsSquare = {
    Vector3f(-1.0f, -1.0f, 0.0f), Vector3f(1.0f, -1.0f, 0.0f), Vector3f(1.0f, 1.0f, 0.0f), Vector3f(-1.0f, 1.0f, 0.0f)};
const std::vector<Vector3f> gsUp(4, Vector3f(0.0f, 0.0f, 1.0f));

// Coordinates along x and y.
const std::vector<Vector2f> gsAlongXY = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};

// An effect with colours pre-set to UNSET and coordinates along x and y.
SmartPointer<BumpMapEffect> BumpEffect(Light* light, int colors = 4, const std::vector<Vector2f>& uvs = gsAlongXY)
{
    SmartPointer<BumpMapEffect> effect(new BumpMapEffect);
    effect->mLight = light;
    if (colors >= 0)
    {
        auto* colorData = new ColorRGB[colors];
        std::fill(colorData, colorData + colors, ColorRGB(UNSET, UNSET, UNSET));
        effect->mColorRGBs = new ColorRGBArray(colors, colorData, 1);
    }
    if (!uvs.empty())
    {
        auto* uvData = new Vector2f[uvs.size()];
        std::copy(uvs.begin(), uvs.end(), uvData);
        effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(static_cast<int>(uvs.size()), uvData, 1)));
    }
    return effect;
}

SmartPointer<Light> Directional(const Vector3f& direction)
{
    SmartPointer<Light> light(new Light(Light::LT_DIRECTIONAL));
    Vector3f up;
    Vector3f right;
    Vector3f unit = direction;
    Vector3f::GenerateOrthonormalBasis(up, right, unit, false);
    light->SetFrame(Vector3f(0.0f, 0.0f, 0.0f), unit, up, right);
    return light;
}

ColorRGB LightVector(BumpMapEffect* effect, int vertex)
{
    return effect->mColorRGBs->GetData()[vertex];
}

void ExpectLightVector(const ColorRGB& color, float r, float g, float b)
{
    EXPECT_NEAR(color.r, r, 1e-5f);
    EXPECT_NEAR(color.g, g, 1e-5f);
    EXPECT_NEAR(color.b, b, 1e-5f);
}

}

TEST(BumpMapEffectTest, LightVectorsInTangentSpace)
{
    // Tangent +x, binormal T x N = -y, normal +z; colours (l + 1) / 2.
    SmartPointer<Light> point(new Light(Light::LT_POINT));
    point->SetFrame(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0));
    const float toPoint = 1.0f / std::sqrt(37.0f);
    const struct
    {
        const char* name;
        SmartPointer<Light> light;
        float turn;
        ColorRGB vertex0;
        std::vector<Vector2f> uvs = gsAlongXY;
    } cases[] = {
        {"overhead", Directional(Vector3f(0.0f, 0.0f, -1.0f)), 0.0f, ColorRGB(0.5f, 0.5f, 1.0f)},
        {"from +x", Directional(Vector3f(-1.0f, 0.0f, 0.0f)), 0.0f, ColorRGB(1.0f, 0.5f, 0.5f)},
        // The light is taken into the mesh's frame: turned a quarter about z.
        {"from +x, the mesh turned", Directional(Vector3f(-1.0f, 0.0f, 0.0f)), 0.5f * 3.14159265f,
            ColorRGB(0.5f, 1.0f, 0.5f)},
        // From vertex 0 at (-1, -1) to the light at (0, 5).
        {"a point light", point, 0.0f, ColorRGB((1.0f + toPoint) / 2, (1.0f - 6.0f * toPoint) / 2, 0.5f)},
        // v advances along the first edge: e1 = (2, 0, 0), e2 = (2, 2, 0), (du1, dv1) =
        // (0, 1), (du2, dv2) = (-1, 1), det = -1, T = (e2 - e1) / det = (0, -2, 0),
        // so B = T x N = (-1, 0, 0).
        {"coordinates turned a quarter", Directional(Vector3f(-1.0f, 0.0f, 0.0f)), 0.0f, ColorRGB(0.5f, 0.0f, 0.5f),
            {Vector2f(0, 0), Vector2f(0, 1), Vector2f(-1, 1), Vector2f(-1, 0)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SmartPointer<TriMesh> mesh = SquareMesh(gsSquare, {0, 1, 2, 0, 2, 3}, gsUp);
        mesh->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), c.turn));
        mesh->UpdateGeometricState(0.0, true);
        SmartPointer<BumpMapEffect> effect = BumpEffect(c.light, 4, c.uvs);
        effect->ComputeLightVectors(mesh);
        ExpectLightVector(LightVector(effect, 0), c.vertex0.r, c.vertex0.g, c.vertex0.b);
    }
}

TEST(BumpMapEffectTest, KeptRules)
{
    const std::vector<int> square = {0, 1, 2, 0, 2, 3};
    SmartPointer<Light> overhead = Directional(Vector3f(0.0f, 0.0f, -1.0f));

    // A light that is neither directional, point nor spot leaves the colours alone.
    SmartPointer<BumpMapEffect> ambient = BumpEffect(SmartPointer<Light>(new Light(Light::LT_AMBIENT)));
    ambient->ComputeLightVectors(SquareMesh(gsSquare, square, gsUp));
    ExpectLightVector(LightVector(ambient, 3), UNSET, UNSET, UNSET);

    // Without normals every colour is cleared.
    SmartPointer<BumpMapEffect> bare = BumpEffect(overhead);
    bare->ComputeLightVectors(SquareMesh(gsSquare, square, {}));
    ExpectLightVector(LightVector(bare, 3), 0.0f, 0.0f, 0.0f);

    // Vertex 0 is shared: the first triangle decides it, although the second, whose
    // coordinates run askew, alone would give another vector.
    const std::vector<Vector2f> askew = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(1, 2)};
    SmartPointer<BumpMapEffect> both = BumpEffect(overhead, 4, askew);
    SmartPointer<BumpMapEffect> first = BumpEffect(overhead, 4, askew);
    SmartPointer<BumpMapEffect> second = BumpEffect(Directional(Vector3f(-1.0f, 0.0f, -1.0f)), 4, askew);
    both->mLight = second->mLight;
    first->mLight = second->mLight;
    both->ComputeLightVectors(SquareMesh(gsSquare, square, gsUp));
    first->ComputeLightVectors(SquareMesh(gsSquare, {0, 1, 2}, gsUp));
    second->ComputeLightVectors(SquareMesh(gsSquare, {0, 2, 3}, gsUp));
    EXPECT_NE(LightVector(first, 0).r, LightVector(second, 0).r);
    ExpectLightVector(LightVector(both, 0), LightVector(first, 0).r, LightVector(first, 0).g, LightVector(first, 0).b);
    const ColorRGB fromSecond = LightVector(second, 3);
    ExpectLightVector(LightVector(both, 3), fromSecond.r, fromSecond.g, fromSecond.b);
}

TEST(BumpMapEffectTest, DegenerateCornersTakeTheirRawNormals)
{
    // Vertex 1 lies on vertex 0: triangle (0 1 2) gives both their raw normals. Vertex
    // 0's normal is zero, so its raw copy is (0, 0, 0), which the next triangle that
    // reaches it computes again.
    const std::vector<Vector3f> positions = {Vector3f(-1.0f, -1.0f, 0.0f), Vector3f(-1.0f, -1.0f, 0.0f),
        Vector3f(1.0f, 1.0f, 0.0f), Vector3f(-1.0f, 1.0f, 0.0f)};
    const std::vector<Vector3f> normals = {
        Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.6f, 0.8f), Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    SmartPointer<BumpMapEffect> effect = BumpEffect(Directional(Vector3f(0.0f, 0.0f, -1.0f)));
    effect->ComputeLightVectors(SquareMesh(positions, {0, 1, 2, 3, 0, 2}, normals));
    ExpectLightVector(LightVector(effect, 1), 0.0f, 0.6f, 0.8f);
    // From triangle (3 0 2) with a zero normal: T = +x, B = 0, N = 0, l = (0, 0, 0).
    ExpectLightVector(LightVector(effect, 0), 0.5f, 0.5f, 0.5f);
}

TEST(BumpMapEffectTest, TooFewColoursOrCoordinatesWriteNothing)
{
    SmartPointer<Light> overhead = Directional(Vector3f(0.0f, 0.0f, -1.0f));
    const struct
    {
        const char* name;
        SmartPointer<BumpMapEffect> effect;
    } cases[] = {
        {"no colours", BumpEffect(overhead, -1)},
        {"three colours", BumpEffect(overhead, 3)},
        {"no coordinate set", BumpEffect(overhead, 4, {})},
        {"three coordinates", BumpEffect(overhead, 4, {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1)})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.effect->SetName(String("bump"));
        SmartPointer<TriMesh> mesh = SquareMesh(gsSquare, {0, 1, 2, 0, 2, 3}, gsUp);
        mesh->SetName(String("square"));
        TestSupport::LogCapture log;
        c.effect->ComputeLightVectors(mesh);
        EXPECT_EQ(log.Messages(),
            std::vector<std::string>{"|BumpMapEffect::ComputeLightVectors: 'bump' needs a light-vector colour and a "
                                     "coordinate of set 0 for each of the 4 vertices of 'square'"});
        if (c.effect->mColorRGBs)
        {
            ExpectLightVector(LightVector(c.effect, 0), UNSET, UNSET, UNSET);
        }
    }
}

// A mesh loaded without a vertex array may still hold normals and an empty index
// list, which fits no vertices as well as any.
TEST(BumpMapEffectTest, AMeshWithoutVerticesLogsAndWritesNothing)
{
    SmartPointer<BumpMapEffect> effect = BumpEffect(Directional(Vector3f(0.0f, 0.0f, -1.0f)));
    SmartPointer<TriMesh> mesh = SquareMesh(gsSquare, {}, gsUp);
    mesh->mVertices = nullptr;
    mesh->SetName(String("square"));
    ASSERT_TRUE(mesh->IndicesFit());
    TestSupport::LogCapture log;
    effect->ComputeLightVectors(mesh);
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"|BumpMapEffect::ComputeLightVectors: 'square' has no vertices"});
    for (int v = 0; v < 4; ++v)
    {
        ExpectLightVector(LightVector(effect, v), UNSET, UNSET, UNSET);
    }
}

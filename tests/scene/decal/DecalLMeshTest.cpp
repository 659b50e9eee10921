/*
 * Exercises DecalLMesh, the decal mesh that writes visible decals into lockable vertex and index
 * buffers. FacingDecal builds quads that are added to a DecalRig, whose vertex interface carries
 * positions, normals and packed colours, and UpdateVisibleDecals then runs with the rig's camera.
 * The rig's helpers read the buffers back through READ accesses, releasing each before returning,
 * so each check compares bytes with values traced from the decal centres. The cases cover
 * rewriting only on new or changed decals, colour packing, decals that do not fit or carry bad
 * indices, refused accesses, texture coordinates in the current lockable effect, reflected
 * attributes and the saved record.
 */
#include "scene/decal/DecalLMesh.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/reflection/Attribute.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Every element of the rig's vertex declaration uses dynamic usage, while its index interface is
// built with static usage.
constexpr int USAGE = VertexDeclaration::USAGE_DYNAMIC;

// A quad decal of four vertices about the centre, facing +z, its model bound
// fitted, with colour (x / 4, 0.5, 1, 1) at vertex x of 0 .. 3 and normals (0, 0, 1).
SmartPointer<Decal> FacingDecal(const Vector3f& center)
{
    SmartPointer<Decal> decal(new Decal);
    // Corners run (-1,-1), (1,-1), (1,1), (-1,1) about the centre, so for centre (2, 1, -8) vertex
    // 0 is (1, 0, -8) and vertex 2 is (3, 2, -8), values checked later.
    decal->mVertices = new Vector3fArray(4,
        new Vector3f[4]{center + Vector3f(-1, -1, 0), center + Vector3f(1, -1, 0), center + Vector3f(1, 1, 0),
            center + Vector3f(-1, 1, 0)},
        1);
    // Two triangles, 0-1-2 and 0-2-3; a decal written after another has these shifted by the
    // vertices before it, as 4, 5, 6, 4, 6, 7 for the second.
    decal->mIndices = new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}, 1);
    decal->mNormals = new Vector3fArray(4, new Vector3f[4]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, 1);
    decal->mColors = new ColorRGBAArray(4,
        new ColorRGBA[4]{{0, 0.5f, 1, 1}, {0.25f, 0.5f, 1, 1}, {0.5f, 0.5f, 1, 1}, {0.75f, 0.5f, 1, 1}}, 1);
    decal->mTextureCoordinates = new Vector2fArray(4, new Vector2f[4]{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);
    // The bound is fitted after the vertices are set, so culling sees the decal where it is;
    // moving vertices later needs another call, as WhatDoesNotFitWaitsAsIfCulled does.
    decal->UpdateModelBound();
    return decal;
}

// A decal lockable mesh with room for the vertices and indices: positions,
// normals and packed colours in its vertex interface; the camera at the origin
// looking down -z.
struct DecalRig
{
    // Semantic 0 holds positions of positionType, semantic 3 normals and semantic 4 colours, later
    // read back as one 32-bit word each; vertices and indices size the two interfaces.
    DecalRig(int vertices, int indices, int positionType = 2)
    {
        SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
        declaration->AddElement(0, positionType, 0, USAGE, String("position"));
        declaration->AddElement(3, 2, 0, USAGE, String("normal"));
        declaration->AddElement(4, 4, 0, USAGE, String("colour"));
        mesh = new DecalLMesh(new IndexInterface(VertexDeclaration::USAGE_STATIC, indices),
            new VertexInterface(declaration, vertices));
    }

    // Copies the first components floats of each element in turn, so for positions entry 3k + i is
    // coordinate i of vertex k; a null access gives an empty vector.
    std::vector<float> Floats(int semantic, int components) const
    {
        VertexAccess* access = mesh->GetVertexInterface()->GetVertexAccess(VertexInterface::READ, semantic, 0);
        std::vector<float> values;
        for (int k = 0; access && k < access->mCount; ++k)
        {
            const float* element = reinterpret_cast<const float*>(access->GetElement(k));
            values.insert(values.end(), element, element + components);
        }
        mesh->GetVertexInterface()->ReleaseVertexAccess(access);
        return values;
    }
    std::vector<std::uint32_t> Colors() const
    {
        VertexAccess* access = mesh->GetVertexInterface()->GetVertexAccess(VertexInterface::READ, 4, 0);
        std::vector<std::uint32_t> values(access ? access->mCount : 0);
        for (int k = 0; access && k < access->mCount; ++k)
        {
            // Each packed colour is copied bytewise into a 32-bit word rather than read through a
            // cast.
            std::memcpy(&values[k], access->GetElement(k), 4);
        }
        mesh->GetVertexInterface()->ReleaseVertexAccess(access);
        return values;
    }
    std::vector<int> Indices() const
    {
        VertexAccess* access = mesh->GetIndexInterface()->GetIndexAccess(IndexInterface::READ);
        std::vector<int> values(access ? access->mCount : 0);
        for (int k = 0; access && k < access->mCount; ++k)
        {
            // Indices are read as 4-byte ints, as many as the access counts.
            std::memcpy(&values[k], access->GetElement(k), 4);
        }
        mesh->GetIndexInterface()->ReleaseIndexAccess(access);
        return values;
    }
    // Overwrites the first position.
    void Scribble()
    {
        VertexAccess* access = mesh->GetVertexInterface()->GetVertexAccess(VertexInterface::WRITE, 0, 0);
        const float nine[3] = {9, 9, 9};
        // Puts 9, 9, 9 over vertex 0's position so a later read shows whether UpdateVisibleDecals
        // wrote the buffer again.
        std::memcpy(access->GetElement(0), nine, sizeof(nine));
        mesh->GetVertexInterface()->ReleaseVertexAccess(access);
    }

    SceneRig rig;
    SmartPointer<DecalLMesh> mesh;
};

}

// Two decals lie in front of the camera at z -5 and -8; the one at z +5 is behind it and must be
// culled.
TEST(DecalLMeshTest, VisibleDecalsAreWrittenOnlyWhenOneIsNewOrChanged)
{
    // Room for 12 vertices and 18 indices holds all three quads, so only culling decides what is
    // written.
    DecalRig rig(12, 18);
    rig.mesh->mUseNormals = true;
    rig.mesh->mUseVertexColor = true;
    SmartPointer<Decal> first = FacingDecal(Vector3f(0, 0, -5));
    SmartPointer<Decal> behind = FacingDecal(Vector3f(0, 0, 5));
    SmartPointer<Decal> second = FacingDecal(Vector3f(2, 1, -8));
    rig.mesh->AddDecal(first);
    rig.mesh->AddDecal(behind);
    rig.mesh->AddDecal(second);
    // A bound left from an earlier frame, around the decal out of view.
    rig.mesh->mModelBound->SetCenter(Vector3f(0, 0, 5));
    rig.mesh->mModelBound->SetRadius(1.0f);
    // The plane state is kept so the check after the update shows culling leaves the camera as it
    // was.
    const std::uint32_t planes = rig.rig.mCamera->GetPlaneState();

    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    EXPECT_TRUE(rig.mesh->IsVisible());
    EXPECT_EQ(rig.rig.mCamera->GetPlaneState(), planes);
    // Two visible quads take 2 × 4 = 8 vertices and 2 × 6 = 12 indices; the culled decal takes no
    // room.
    EXPECT_EQ(rig.mesh->GetVertexInterface()->GetActiveQuantity(), 8);
    EXPECT_EQ(rig.mesh->GetIndexInterface()->GetActiveQuantity(), 12);
    EXPECT_EQ(rig.Indices(), (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const std::vector<float> positions = rig.Floats(0, 3);
    EXPECT_EQ(std::vector<float>(positions.begin(), positions.begin() + 3), (std::vector<float>{-1, -1, -5}));
    // Floats 12 to 14 are vertex 4, the second visible decal's corner (-1, -1) about (2, 1, -8),
    // giving (1, 0, -8).
    EXPECT_EQ(std::vector<float>(positions.begin() + 12, positions.begin() + 15), (std::vector<float>{1, 0, -8}));
    // Entry 23 is the z of vertex 7's normal, the last one written, which is (0, 0, 1).
    EXPECT_EQ(rig.Floats(3, 3)[23], 1.0f);
    // Vertex 5 has colour (0.25, 0.5, 1, 1); scaled by 255 and cut down, 0.25 gives 63 and 0.5
    // gives 127, packed alpha, red, green, blue from the high byte.
    EXPECT_EQ(rig.Colors()[5], 0xFF3F7FFFu) << "vertex 1 of the second decal: red 63, green 127, blue 255";
    EXPECT_FALSE(first->mCulled);
    // Culled and hidden are set together on the decal behind the camera and cleared on those in
    // view.
    EXPECT_TRUE(behind->mCulled);
    EXPECT_FALSE(first->mHidden);
    EXPECT_TRUE(behind->mHidden);
    EXPECT_FALSE(second->mHidden);
    // The model bound holds both visible decals and nothing of the old one.
    EXPECT_TRUE(rig.mesh->mModelBound->Contains(Vector3f(-1, -1, -5)));
    // (3, 2, -8) is vertex 2 of the second visible decal, its far corner.
    EXPECT_TRUE(rig.mesh->mModelBound->Contains(Vector3f(3, 2, -8)));
    EXPECT_FALSE(rig.mesh->mModelBound->Contains(Vector3f(0, 0, 5)));

    // Nothing changed: the buffers keep what was written over them.
    rig.Scribble();
    // No decal is new or changed, so the buffers are not written and the 9 survives.
    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    EXPECT_EQ(rig.Floats(0, 3)[0], 9.0f);
    // A changed visible decal has them written again.
    second->mChanged = true;
    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    // Only the second decal changed, yet the first decal's vertex 0 comes back as -1: every
    // visible decal is written again.
    EXPECT_EQ(rig.Floats(0, 3)[0], -1.0f);
    // A changed decal out of view does not.
    second->mChanged = false;
    behind->mChanged = true;
    rig.Scribble();
    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    // The behind decal stays culled, so its change alone starts no write.
    EXPECT_EQ(rig.Floats(0, 3)[0], 9.0f);
}

TEST(DecalLMeshTest, ColoursArePackedFromClampedComponents)
{
    // colorOrder false packs alpha, red, green, blue from the high byte down; true swaps red and
    // blue, so the same colour gives 0xFF007FFF instead of 0xFFFF7F00.
    const struct
    {
        ColorRGBA color;
        bool colorOrder;
        std::uint32_t packed;
    } cases[] = {
        // Alpha 255, red 255, green 127, blue 0.
        {{1, 0.5f, 0, 1}, false, 0xFFFF7F00u},
        {{1, 0.5f, 0, 1}, true, 0xFF007FFFu},
        {{0.25f, 0.75f, 0.5f, 0.5f}, false, 0x7F3FBF7Fu},
        {{1.01f, -0.01f, 2.0f, -1.0f}, false, 0x00FF00FFu},
        {{std::nanf(""), 1, 1, 1}, false, 0xFF00FFFFu},
    };
    // Third case: 0.25, 0.75, 0.5 and alpha 0.5 give 63, 191, 127 and 127, i.e. 0x7F3FBF7F;
    // fourth: 1.01 and 2 clamp to 255, -0.01 and -1 to 0; fifth: a NaN red packs as 0.
    for (const auto& c : cases)
    {
        EXPECT_EQ(DecalLMesh::PackColor(c.color, c.colorOrder), c.packed)
            << c.color.r << ", " << c.color.g << ", " << c.color.b << ", " << c.color.a << " order " << c.colorOrder;
    }
}

TEST(DecalLMeshTest, WhatDoesNotFitWaitsAsIfCulled)
{
    // Room for six vertices: the second quad waits, hidden, until the first leaves
    // the view.
    DecalRig rig(6, 12);
    // Both decals face the camera; the first, added first, takes the only room.
    SmartPointer<Decal> first = FacingDecal(Vector3f(0, 0, -5));
    SmartPointer<Decal> second = FacingDecal(Vector3f(1, 0, -6));
    rig.mesh->AddDecal(first);
    rig.mesh->AddDecal(second);
    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    EXPECT_TRUE(second->mCulled);
    EXPECT_TRUE(second->mHidden);
    // Only the first quad's four vertices are active; the second waits marked culled and hidden as
    // if out of view.
    EXPECT_EQ(rig.mesh->GetVertexInterface()->GetActiveQuantity(), 4);

    for (int k = 0; k < 4; ++k)
    {
        // Every vertex of the first decal moves to z = 50, behind the camera.
        first->mVertices->GetData()[k].z = 50.0f;
    }
    // Without refitting the bound, culling would still see the first decal at z -5.
    first->UpdateModelBound();
    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    EXPECT_FALSE(second->mHidden);
    EXPECT_TRUE(first->mHidden);
    // Vertex 0 is now the second decal's corner: centre (1, 0, -6) plus (-1, -1, 0) gives x 0 and
    // z -6.
    EXPECT_EQ(rig.Floats(0, 3)[0], 0.0f);
    EXPECT_EQ(rig.Floats(0, 3)[2], -6.0f);
}

// An index past its decal's vertices would reach the index buffer the renderer
// draws from, naming a vertex of another decal or none at all.
TEST(DecalLMeshTest, ADecalWithAnIndexPastItsVerticesIsDroppedWithOneLine)
{
    DecalRig rig(12, 18);
    rig.mesh->SetName(String("marks"));
    SmartPointer<Decal> bad = FacingDecal(Vector3f(1, 0, -6));
    bad->SetName(String("skid"));
    // Entry 4 of 0, 1, 2, 0, 2, 3 becomes 1000, far past the quad's four vertices.
    bad->mIndices->GetData()[4] = 1000;
    rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, -5)));
    rig.mesh->AddDecal(bad);
    rig.mesh->AddDecal(FacingDecal(Vector3f(2, 1, -8)));
    TestSupport::LogCapture log;
    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    // Two updates but one log line: the first removes the bad decal from mDecals, so the second
    // finds nothing to report.
    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|DecalLMesh::UpdateVisibleDecals: 'marks' drops decal "
                                                       "'skid', whose indices do not fit its 4 vertices"});
    // Three decals added, one dropped.
    EXPECT_EQ(rig.mesh->mDecals.GetQuantity(), 2);
    EXPECT_EQ(rig.mesh->GetVertexInterface()->GetActiveQuantity(), 8);
    EXPECT_EQ(rig.Indices(), (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Float 12 is vertex 4's x: the third decal's centre x 2 minus 1 gives 1, so it is written
    // straight after the first with no gap.
    EXPECT_EQ(rig.Floats(0, 3)[12], 1.0f) << "the third decal follows the first";
}

TEST(DecalLMeshTest, NothingVisibleIsNotDrawn)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> centers;
        bool visible;
    };
    const Case cases[] = {
        {"no decals", {}, false},
        {"every decal culled", {{0, 0, 5}, {0, 0, 500}}, false},
        {"one in view", {{0, 0, 5}, {0, 0, -5}}, true},
    };
    for (const Case& c : cases)
    {
        // A fresh rig per case, so no decals or buffer contents pass between cases.
        DecalRig rig(8, 12);
        std::vector<SmartPointer<Decal>> decals;
        for (const Vector3f& center : c.centers)
        {
            decals.push_back(FacingDecal(center));
            rig.mesh->AddDecal(decals.back());
        }
        rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
        // With no decals, or every one culled, the mesh reports itself invisible.
        EXPECT_EQ(rig.mesh->IsVisible(), c.visible) << c.what;
        rig.mesh->UpdateGeometricState(0.0, true);
        // Updating the geometric state alone records no drawn geometry in any case, visible or
        // not.
        EXPECT_EQ(rig.rig.DrawnGeometries(rig.mesh).size(), 0u) << c.what << ": the tests' renderer counts DrawElements";
        rig.rig.mRenderer.ClearCalls();
        rig.rig.mRenderer.BeginScene(rig.rig.mCamera);
        rig.mesh->Draw(&rig.rig.mRenderer, 0);
        rig.rig.mRenderer.EndScene();
        int drawn = 0;
        // Only DrawElements2 calls are counted, those made by Draw between BeginScene and
        // EndScene.
        for (const Call& call : rig.rig.mRenderer.GetCalls())
        {
            drawn += std::string(call.name) == "DrawElements2" ? 1 : 0;
        }
        // One draw when a decal is in view, none otherwise.
        EXPECT_EQ(drawn, c.visible ? 1 : 0) << c.what;
    }
}

TEST(DecalLMeshTest, ARefusedAccessIsLoggedAndTheBuffersKept)
{
    struct Case
    {
        const char* what;
        int positionType;
        bool normals;
        bool texture;
    };
    // Two refusals: positions declared with type 0, or mHasTexture set on a mesh that has no
    // lockable effect to hold texture coordinates.
    const Case cases[] = {
        {"positions of one float", 0, false, false},
        {"texture coordinates without an effect", 2, false, true},
    };
    for (const Case& c : cases)
    {
        DecalRig rig(8, 12, c.positionType);
        rig.mesh->mHasTexture = c.texture;
        SmartPointer<Decal> decal = FacingDecal(Vector3f(0, 0, -5));
        rig.mesh->AddDecal(decal);
        TestSupport::LogCapture log;
        rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
        // Exactly one line is logged for the refused access.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"|DecalMesh: failed to get vertex access"}) << c.what;
        // The index buffer reads back as zeros after the update, and the decal stays hidden.
        EXPECT_EQ(rig.Indices(), std::vector<int>(6, 0)) << c.what;
        EXPECT_TRUE(decal->mHidden) << c.what;
    }
    // Every access was handed back: a dying interface logs none.
    TestSupport::LogCapture log;
    {
        // Normals and texture on with no effect; the rig is destroyed at the closing brace while
        // the log still captures.
        DecalRig rig(8, 12);
        rig.mesh->mUseNormals = true;
        rig.mesh->mHasTexture = true;
        rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, -5)));
        rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    }
    // The first line is the refused access, and none after it says an access is still in use, so
    // each access taken during the update was released.
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages()[0], "|DecalMesh: failed to get vertex access");
    for (const std::string& line : log.Messages())
    {
        EXPECT_EQ(line.find("still in use"), std::string::npos) << line;
    }
}

TEST(DecalLMeshTest, TextureCoordinatesGoToTheCurrentEffect)
{
    DecalRig rig(8, 12);
    SmartPointer<VertexDeclaration> uvs(new VertexDeclaration);
    // The effect's vertex interface holds one element, semantic 6 of type 1, for 8 vertices.
    uvs->AddElement(6, 1, 0, USAGE, String("uv"));
    SmartPointer<LockableEffect> effect(new LockableEffect);
    effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(uvs, 8)));
    rig.mesh->AddLockableEffect(effect);
    // Bind makes the added effect the current one, as the next line checks.
    rig.mesh->Bind(&rig.rig.mRenderer, 0);
    ASSERT_EQ(rig.mesh->GetLockableEffect(), effect.Get());
    rig.mesh->mHasTexture = true;
    rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, -5)));
    rig.mesh->AddDecal(FacingDecal(Vector3f(0, 0, -7)));
    rig.mesh->UpdateVisibleDecals(rig.rig.mCamera);
    VertexAccess* access = effect->GetVertexInterface()->GetVertexAccess(VertexInterface::READ, 6, 0);
    ASSERT_NE(access, nullptr);
    // Element 6 is vertex 2 of the second decal, whose texture coordinate (1, 1) lands in the
    // effect's buffer rather than the mesh's.
    const float* uv = reinterpret_cast<const float*>(access->GetElement(6));
    EXPECT_EQ(std::vector<float>(uv, uv + 2), (std::vector<float>{1, 1}));
    effect->GetVertexInterface()->ReleaseVertexAccess(access);
}

TEST(DecalLMeshTest, TheFieldsAreClassAttributes)
{
    SmartPointer<DecalLMesh> mesh(new DecalLMesh);
    const char* names[] = {"MaxDecalQuantity", "UseNormals", "UseVertexColor", "DecalDoubleLinkedList", "HasTexture"};
    for (const char* name : names)
    {
        // Each of the five fields must be reachable by name through GetAttribute.
        EXPECT_NE(mesh->GetAttribute(name).Get(), nullptr) << name;
    }
    // The memory size equals a plain LMesh's, so the attributes add nothing to it.
    EXPECT_EQ(mesh->GetMemorySize(), SmartPointer<LMesh>(new LMesh)->GetMemorySize());
}

TEST(DecalLMeshTest, TheRecordIsTheLockableMeshsWithTheAttributes)
{
    // The attribute table, then a decal lockable mesh "pinned" without buffers
    // holding the decal "mark" (id 2): at most 4 decals, normals, no colours, a
    // texture.
    const std::size_t header = FileWriter(9).Get().size() + 8;
    // header is the writer's version 9 preamble plus 8 bytes, skipped when tables are compared;
    // the table holds one class, Wm3.DecalLMesh, with 5 attributes, each written as kind, index
    // and the byte 2.
    FileWriter definitions(9);
    definitions.Int(0).Int(0).Int(1).Text("Wm3.DecalLMesh").Int(5);
    const char* kinds[] = {
        "Wm3.AttributeInt", "Wm3.AttributeBool", "Wm3.AttributeBool", "Wm3.AttributeDoubleLinkedList",
        "Wm3.AttributeBool"};
    for (int i = 0; i < 5; ++i)
    {
        definitions.Text(kinds[i]).Int(i).Byte(2);
    }
    // The object part goes onto a copy, so definitions keeps just the table for the comparison
    // later.
    FileWriter file = definitions;
    // The top-level object: type Wm3.DecalLMesh, id 1, name "pinned", then its Spatial and LMesh
    // fields, all zero.
    file.Text("Top Level").Text("Wm3.DecalLMesh").Int(1).Text("pinned").Int(0).Identity().Identity();
    file.Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(0).Int(0).Int(0).Int(0).Int(0);
    // The attribute values: maximum 4, normals on, colours off, a list holding one
    // Wm3.AttributeObject that names id 2, and texture on.
    file.Int(4).Byte(1).Byte(0).Byte(0).Int(1).Text("Wm3.AttributeObject").Int(2).Byte(1).Int(0);
    file.Text("Wm3.Decal").Int(2).Text("mark").Int(0).Identity().Identity();
    file.Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    // The decal "mark" with id 2: after its Geometry part come sequence number 7 and flag bytes,
    // the first of them kept.
    file.Int(0).Int(0).Int(0).Int(0).Int(7).Byte(1).Byte(0).Byte(1).Int(0).Int(0).Int(0);

    // The attribute values are matched to fields through the table read first.
    const SmartPointer<DecalLMesh> loaded = LoadAs<DecalLMesh>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mMaxDecalQuantity, 4);
    EXPECT_TRUE(loaded->mUseNormals);
    EXPECT_FALSE(loaded->mUseVertexColor);
    EXPECT_TRUE(loaded->mHasTexture);
    ASSERT_EQ(loaded->mDecals.GetQuantity(), 1);
    // The list's head holds the decal linked through id 2.
    auto* mark = DynamicCast<Decal>(loaded->mDecals.GetHead()->mValue.Get());
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->mSequenceNumber, 7);
    EXPECT_TRUE(mark->mKept);

    // Saved again: the same table, and after the Spatial part (153 bytes) and the
    // LMesh ids (20) the same attributes with the decal's saved id.
    const Bytes saved = Save(loaded);
    const Bytes& table = definitions.Get();
    // Byte for byte from the end of the header to the end of the table.
    EXPECT_TRUE(std::equal(table.begin() + static_cast<std::ptrdiff_t>(header), table.end(),
        saved.begin() + static_cast<std::ptrdiff_t>(header)))
        << "the attribute table";
    // The decal's saved id is read, not assumed to be 2: it is the int twelve bytes before the end
    // of "mark", where Int(2) stood before Text("mark").
    const std::int32_t markId = ReadInt(saved, AfterName(saved, "mark") - 4 - 8);
    FileWriter attributes(9);
    // The expected attribute bytes repeat the loaded values with markId for the decal, taken from
    // a fresh writer with its header cut off.
    attributes.Int(0).Int(0).Int(4).Byte(1).Byte(0).Byte(0).Int(1).Text("Wm3.AttributeObject").Int(markId).Byte(1);
    const Bytes expected(attributes.Get().begin() + static_cast<std::ptrdiff_t>(header), attributes.Get().end());
    // The mesh's own attributes start 153 + 20 bytes after its name.
    const std::size_t own = AfterName(saved, "pinned") + 153 + 20;
    ASSERT_LE(own + expected.size(), saved.size());
    EXPECT_EQ(Bytes(saved.begin() + static_cast<std::ptrdiff_t>(own),
                  saved.begin() + static_cast<std::ptrdiff_t>(own + expected.size())),
        expected);
}

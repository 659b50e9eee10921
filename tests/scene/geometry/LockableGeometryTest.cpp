/*
 * Tests lockable geometry through LMesh and TestInstanceMesh, using a RecordingRenderer that
 * records each renderer call by name, ints, floats and object. Binding chooses the current effect
 * from the mesh's alternatives and makes device copies of its vertex and index interfaces. Drawing
 * is checked as a recorded call order and by how texture units are reused or freed between draws.
 * Release, destruction and file records are checked through log lines, hardware-buffer pointers
 * and byte offsets in saved records. Each test builds its own mesh from the SceneFixtures helpers;
 * the Bind calls have to come before the draws that read the device copies.
 */
#include "scene/geometry/LockableGeometry.h"

#include "FakeIndexBuffer.h"
#include "FakeVertexBuffer.h"
#include "ObjectFiles.h"
#include "foundation/objectfile/Stream.h"
#include "RecordingRenderer.h"
#include "SceneFixtures.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Texture.h"
#include "scene/bounds/SphereBV.h"
#include "scene/geometry/InstanceMesh.h"
#include "scene/geometry/LMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/states/FogState.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/MemoryIndexBuffer.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Usage 3 positions of the type at semantic 0, and normals.
SmartPointer<VertexDeclaration> MeshLayout(int positionType = 2)
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    // AddElement takes the semantic, the type, the index, the usage and a name; EXPECT_TRUE
    // records a failure but the declaration is still returned. The bound test passes type 0 for
    // its positions-of-one-float case.
    EXPECT_TRUE(declaration->AddElement(0, positionType, 0, 3, String("position")));
    EXPECT_TRUE(declaration->AddElement(3, 2, 0, 3, String("normal")));
    return declaration;
}

}

// The alternatives are tried in the order they were added, and the first one the renderer supports
// becomes current.
TEST(LockableGeometryTest, BindMakesTheFirstSupportedAlternativeCurrentAndKeepsIt)
{
    RecordingRenderer renderer;
    SmartPointer<LMesh> mesh = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<LockableEffect> first = TexturedLockableEffect(1, 0);
    SmartPointer<LockableEffect> second = TexturedLockableEffect(2, 0);
    mesh->AddLockableEffect(first);
    mesh->AddLockableEffect(second);
    // The renderer refuses the first alternative, so Bind asks about both and stops at the second;
    // that is why SupportsLockableEffect appears twice.
    renderer.mRefusedLockableEffects.insert(first);
    mesh->Bind(&renderer, 0);
    EXPECT_EQ(mesh->GetLockableEffect(), second.Get());
    // The geometry binds its effect, and so does the renderer's Bind.
    EXPECT_EQ(Names(renderer.GetCalls()),
        (std::vector<std::string>{"SupportsLockableEffect", "SupportsLockableEffect", "TextureManager::Bind",
            "TextureManager::Bind", "Bind", "TextureManager::Bind", "TextureManager::Bind"}));
    // Call 2 is the first TextureManager::Bind, and its object is texture 0 of the second effect,
    // so only the textures of the chosen alternative are bound.
    EXPECT_EQ(renderer.GetCalls()[2].object, second->mTextures[0].Get());

    // The refusal is cleared, yet the current effect stays the second one and no Supports call is
    // made at all: once an effect is current it is not checked again.
    renderer.mRefusedLockableEffects.clear();
    renderer.ClearCalls();
    mesh->Bind(&renderer, 0);
    EXPECT_EQ(mesh->GetLockableEffect(), second.Get()) << "kept";
    EXPECT_TRUE(Names(renderer.GetCalls(), "Supports").empty());

    // A null renderer is logged and nothing else happens; the log line includes the method name.
    TestSupport::LogCapture log;
    mesh->Bind(nullptr, 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|LockableGeometry::Bind(): pRenderer == NULL"});

    // Without a supported alternative there is no current effect; the device copies
    // are made all the same.
    SmartPointer<LMesh> plain = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    // The renderer is expected to refuse this alternative, so after Bind there is no current
    // effect.
    SmartPointer<LockableEffect> tooMany = TexturedLockableEffect(5, 0);
    plain->AddLockableEffect(tooMany);
    plain->Bind(&renderer, 0);
    EXPECT_EQ(plain->GetLockableEffect(), nullptr);
    // The vertex interface still gets its hardware buffer, so device copies do not depend on an
    // effect being chosen.
    EXPECT_NE(plain->GetVertexInterface()->GetHardwareBuffer(), nullptr);
}

// An effect is refused only when one of its vertex elements matches one of the geometry's own
// elements in semantic, type, index and usage.
TEST(LockableGeometryTest, EffectsWhoseStreamsClashAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<int> effectElement;
        bool geometryHasVertices;
        bool added;
    };
    // The geometry declares (semantic 0, type 2, index 0, usage 3) and a normal.
    const std::vector<Case> cases = {
        {"the same element under another name", {0, 2, 0, 3}, true, false},
        {"the same stream of another usage", {0, 2, 0, 2}, true, true},
        {"texture coordinates", {6, 1, 0, 2}, true, true},
        {"no streams of its own", {}, true, true},
        {"a geometry without a vertex interface", {0, 2, 0, 3}, false, true},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        // A default LMesh has no vertex interface, so there is nothing for an effect's streams to
        // clash with.
        SmartPointer<LMesh> mesh = entry.geometryHasVertices ? LockableQuad(Vector3f(0.0f, 0.0f, 0.0f))
                                                             : SmartPointer<LMesh>(new LMesh);
        SmartPointer<LockableEffect> effect(new LockableEffect);
        if (!entry.effectElement.empty())
        {
            SmartPointer<VertexDeclaration> streams(new VertexDeclaration);
            const std::vector<int>& e = entry.effectElement;
            ASSERT_TRUE(streams->AddElement(e[0], e[1], e[2], e[3], String("effect's")));
            effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(streams, 4)));
        }
        mesh->AddLockableEffect(effect);
        // Adding a null effect never changes the quantity, so the count of 1 or 0 is decided by
        // the first effect alone.
        mesh->AddLockableEffect(nullptr);
        EXPECT_EQ(mesh->GetLockableEffects().GetQuantity(), entry.added ? 1 : 0);
    }
}

// The quad centred at (1, 2, 3) has corners one unit off the centre in x and y, so the sphere
// reaches (1, 1) from the centre: radius sqrt(2).
TEST(LockableGeometryTest, TheModelBoundFitsThePositionsOrFallsBackToRadiusTen)
{
    SmartPointer<LMesh> quad = LockableQuad(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(quad->mModelBound->GetCenter().x, 1.0f);
    EXPECT_EQ(quad->mModelBound->GetCenter().z, 3.0f);
    EXPECT_NEAR(quad->mModelBound->GetRadius(), std::sqrt(2.0f), 1e-5f);

    struct Case
    {
        const char* what;
        SmartPointer<VertexInterface> vertices;
    };
    SmartPointer<VertexDeclaration> normalsOnly(new VertexDeclaration);
    ASSERT_TRUE(normalsOnly->AddElement(3, 2, 0, 3, String("normal")));
    SmartPointer<VertexInterface> empty(new VertexInterface(MeshLayout(), 4));
    // The interface has room for 4 vertices, but with 0 active the bound has no points to fit.
    empty->SetActiveQuantity(0);
    const std::vector<Case> cases = {
        {"no positions stream", SmartPointer<VertexInterface>(new VertexInterface(normalsOnly, 4))},
        {"positions of one float each", SmartPointer<VertexInterface>(new VertexInterface(MeshLayout(0), 4))},
        {"no active vertices", empty},
        {"no vertex interface", nullptr},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        SmartPointer<LMesh> mesh(new LMesh(nullptr, entry.vertices));
        // The bound is given an off-origin centre beforehand, so the origin expected afterwards
        // shows the update replaces the bound rather than keeping it.
        mesh->mModelBound->SetCenter(Vector3f(5.0f, 5.0f, 5.0f));
        // In each case the update falls back to a sphere at the origin with radius 10.
        mesh->UpdateModelState(true);
        EXPECT_EQ(mesh->mModelBound->GetCenter().x, 0.0f);
        EXPECT_EQ(mesh->mModelBound->GetCenter().y, 0.0f);
        EXPECT_EQ(mesh->mModelBound->GetRadius(), 10.0f);
    }
}

TEST(LockableGeometryTest, NameSearchesReachTheModelBound)
{
    SmartPointer<LMesh> quad = LockableQuad(Vector3f(1.0f, 2.0f, 3.0f));
    quad->mModelBound->SetName("bound");
    // Searching by name looks past the mesh into its model bound.
    EXPECT_EQ(quad->FindObjectByName(String("bound")), quad->mModelBound.Get());
    quad->SetName("bound");
    Array<Object*> all(0, 4);
    // The mesh comes first and its bound after it, in the order the search appends them.
    quad->FindAllObjectsByName(String("bound"), all);
    ASSERT_EQ(all.GetQuantity(), 2);
    EXPECT_EQ(all[0], quad.Get());
    EXPECT_EQ(all[1], quad->mModelBound.Get());
}

TEST(LockableGeometryTest, TheLockablePathSequencesTheDraw)
{
    SceneRig rig;
    RecordingRenderer& renderer = rig.mRenderer;
    SmartPointer<Node> root(new Node);
    SmartPointer<LMesh> mesh = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    root->AttachChild(mesh);
    mesh->AddLockableEffect(TexturedLockableEffect(1, 0));
    root->UpdateGeometricState(0.0, true);
    root->UpdateRenderState();
    mesh->Bind(&renderer, 0);

    // With global states off, no state-setting calls get between the steps checked below.
    renderer.mGlobalStatesEnabled = false;
    renderer.ClearCalls();
    renderer.BeginScene(rig.mCamera);
    // OnDraw produces draw 1 under the renderer's default flags, with lighting, a texture unit and
    // the mesh's world transformation.
    root->OnDraw(&renderer, 0);
    // These flags change only the next draw. Draw 2 then uses the screen transformation in place
    // of the world one and has no lighting or texture calls.
    renderer.mLightingEnabled = false;
    renderer.mTexturesEnabled = false;
    renderer.mWorldTransformation = false;
    renderer.DrawLockable(mesh);
    const std::vector<Call> first = renderer.GetDraw(1);
    EXPECT_EQ(Names(first), (std::vector<std::string>{"BeginScene", "PrepareDraw", "EnableLockableLighting",
                                "SetTextureUnit", "DisableTexGen", "SetupLockableTexGen",
                                "SetLockableWorldTransformation", "DrawElements2",
                                "RestoreLockableWorldTransformation", "DisableLockableLighting"}));
    // Lighting is turned on for every light, not for a chosen subset.
    EXPECT_EQ(first[2], (Call{"EnableLockableLighting", {Renderer::LIGHT_ALL}}));
    EXPECT_EQ(first[3], (Call{"SetTextureUnit", {0}, {}, mesh->GetLockableEffect()->mTextures[0].Get()}));
    // The matrix handed over is the mesh's homogeneous world matrix, flattened to floats.
    EXPECT_EQ(first[6], (Call{"SetLockableWorldTransformation", {}, MatrixFloats(mesh->mWorld.GetHomogeneous()),
                            mesh.Get()}));
    EXPECT_EQ(first[7], (Call{"DrawElements2", {}, {}, mesh.Get()}));
    EXPECT_EQ(Names(renderer.GetDraw(2)), (std::vector<std::string>{"PrepareDraw", "SetScreenTransformation",
                                              "DrawElements2", "RestoreScreenTransformation"}));
    renderer.EndScene();

    // The states are the lockable geometry's, applied as a geometry's are.
    SmartPointer<FogState> fog(new FogState);
    // The fog is attached after Bind, so UpdateRenderState has to run again for the draw to see
    // it.
    mesh->AttachGlobalState(fog);
    root->UpdateRenderState();
    renderer.mGlobalStatesEnabled = true;
    renderer.ClearCalls();
    renderer.BeginScene(rig.mCamera);
    renderer.DrawLockable(mesh);
    renderer.EndScene();
    // Exactly one SetFogState call is made, and it carries the attached fog object, so a lockable
    // draw applies the mesh's global states.
    ASSERT_EQ(Only(renderer.GetCalls(), "SetFogState").size(), 1u);
    EXPECT_EQ(Only(renderer.GetCalls(), "SetFogState")[0].object, fog.Get());
}

TEST(LockableGeometryTest, LockableTexturesRebindOnlyWhatChangesWithTheirTextureMatrices)
{
    SceneRig rig;
    RecordingRenderer& renderer = rig.mRenderer;
    SmartPointer<LMesh> first = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<LMesh> second = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<LockableEffect> three = TexturedLockableEffect(3, 1);
    // Transform 2 is made active and texture 1 is given a texgen mode, so the three units differ
    // in which matrix and texgen calls they get.
    three->mTransforms[2].mActive = 2;
    three->mTextures[1]->mTexGenMode = 5;
    SmartPointer<LockableEffect> one(new LockableEffect);
    one->mTextures.Append(three->mTextures[0]);
    // Texture 0 without a transform: its matrix is not loaded.
    first->AddLockableEffect(three);
    second->AddLockableEffect(one);
    first->Bind(&renderer, 0);
    second->Bind(&renderer, 0);

    renderer.mGlobalStatesEnabled = false;
    renderer.BeginScene(rig.mCamera);
    renderer.ClearCalls();
    // The translation is set after Bind but before the draw, and the matrix checked below includes
    // it, so texture matrices are read when the draw happens.
    three->mTransforms[2].mTranslation = Vector3f(0.5f, 0.25f, 0.0f);
    renderer.DrawLockable(first);
    EXPECT_EQ(Names(renderer.GetCalls(), "Set"),
        (std::vector<std::string>{"SetTextureUnit", "SetupLockableTexGen", "SetTextureMatrix", "SetTextureUnit",
            "SetupLockableTexGen", "SetTextureUnit", "SetupLockableTexGen", "SetTextureMatrix",
            "SetLockableWorldTransformation"}));
    // The second SetTextureMatrix is for unit 2 and carries transform 2's matrix, with the effect
    // as its object.
    EXPECT_EQ(Only(renderer.GetCalls(), "SetTextureMatrix")[1],
        (Call{"SetTextureMatrix", {2}, MatrixFloats(three->mTransforms[2].GetTextureMatrix()), three.Get()}));
    // Three textures are bound on three units, and units 0 and 2 are left with a texture matrix
    // set.
    EXPECT_EQ(renderer.GetTextureBinds(), 3);
    EXPECT_TRUE(renderer.IsTextureMatrixSet(0));
    EXPECT_FALSE(renderer.IsTextureMatrixSet(1));
    EXPECT_TRUE(renderer.IsTextureMatrixSet(2));

    // The same texture on unit 0 is not bound again; its matrix goes, and the
    // units after it are freed.
    renderer.ClearCalls();
    renderer.DrawLockable(second);
    // Unit 0 already holds the same texture, so its bind is counted as saved and the bind count
    // stays at 3.
    EXPECT_EQ(renderer.GetTextureBindsSaved(), 1);
    EXPECT_EQ(renderer.GetTextureBinds(), 3);
    std::vector<std::string> units;
    for (const Call& call : renderer.GetCalls())
    {
        const std::string_view name(call.name);
        if (name == "RestoreTextureMatrix" || name == "DisableLockableTexture" || name == "DisableTexGen")
        {
            units.push_back(std::string(name) + " " + std::to_string(call.ints.at(0)));
        }
    }
    // The order is: unit 0's matrix is restored, then units 1 and 2 are turned off together with
    // their texgen, and the matrix left on unit 2 is restored last.
    EXPECT_EQ(units, (std::vector<std::string>{"RestoreTextureMatrix 0", "DisableLockableTexture 1",
                         "DisableTexGen 1", "DisableLockableTexture 2", "DisableTexGen 2",
                         "RestoreTextureMatrix 2"}));
    EXPECT_FALSE(renderer.IsTextureMatrixSet(2));

    // The scene's end gives back every texture matrix still in force.
    renderer.DrawLockable(first);
    renderer.ClearCalls();
    renderer.EndScene();
    EXPECT_EQ(Names(renderer.GetCalls(), "RestoreTextureMatrix").size(), 2u);
    EXPECT_FALSE(renderer.IsTextureMatrixSet(0));
}

// A plain draw between lockable ones frees the units the first left on, and turns
// its own units off: the next lockable draw binds its texture again, even the one
// the plain draw had on its unit.
TEST(LockableGeometryTest, APlainDrawBetweenLockableOnesLeavesNoUnitToSave)
{
    SceneRig rig;
    RecordingRenderer& renderer = rig.mRenderer;
    SmartPointer<LMesh> lockable = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<LockableEffect> three = TexturedLockableEffect(3, 0);
    lockable->AddLockableEffect(three);
    lockable->Bind(&renderer, 0);
    SmartPointer<TriMesh> plain = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<Effect> shared(new Effect);
    shared->mTextures.Append(three->mTextures[0]);
    plain->SetCurrentEffect(shared);

    renderer.mGlobalStatesEnabled = false;
    renderer.BeginScene(rig.mCamera);
    // The lockable draw leaves units 0 to 2 on before the plain draw starts.
    renderer.DrawLockable(lockable);
    renderer.ClearCalls();
    renderer.DrawGeometry(plain);
    // The plain draw turns off units 1 and 2, which its own single texture does not use; each call
    // carries the unit and 0.
    EXPECT_EQ(Only(renderer.GetCalls(), "DisableLockableTexture"),
        (std::vector<Call>{Call{"DisableLockableTexture", {1, 0}}, Call{"DisableLockableTexture", {2, 0}}}));
    // After the plain draw nothing counts as bound on unit 0, even though the plain draw used the
    // same texture there.
    EXPECT_EQ(renderer.GetBoundTexture(0), nullptr);

    renderer.ClearCalls();
    renderer.DrawLockable(lockable);
    // Nothing is saved: all three units are set up again, and unit 0 gets texture 0 once more.
    EXPECT_EQ(renderer.GetTextureBindsSaved(), 0);
    EXPECT_EQ(Only(renderer.GetCalls(), "SetTextureUnit").size(), 3u);
    EXPECT_EQ(Only(renderer.GetCalls(), "SetTextureUnit")[0],
        (Call{"SetTextureUnit", {0}, {}, three->mTextures[0].Get()}));

    // The scene's end frees what the lockable draw left on.
    renderer.ClearCalls();
    renderer.EndScene();
    // EndScene turns off all three units the last lockable draw left on.
    EXPECT_EQ(Only(renderer.GetCalls(), "DisableLockableTexture").size(), 3u);
}

namespace
{

// Reads the shader-constant sources while it draws a lockable geometry.
class ConstantReadingRenderer : public RecordingRenderer
{
public:
    // Reads the renderer's fog and light sources for shader constants at the moment of the draw,
    // after the base class has recorded the call.
    void DrawElements2() override
    {
        RecordingRenderer::DrawElements2();
        GetFogParameters(0, mFog);
        GetLightDiffuse(0, mDiffuse);
        // A sentinel in the first slot: if it is still there after the read, nothing was written
        // for light index 1.
        mPastTheLights[0] = -1.0f;
        GetLightAmbient(1, mPastTheLights);
    }

    // The fog parameters read for index 0, as four floats.
    float mFog[4] = {};
    // The diffuse colour read for light 0.
    float mDiffuse[4] = {};
    // The ambient read for light index 1, with only one light attached to the mesh.
    float mPastTheLights[4] = {};
};

}

TEST(LockableGeometryTest, ShaderConstantsReadTheLockableGeometrysStatesAndLights)
{
    ConstantReadingRenderer renderer;
    SmartPointer<LMesh> mesh = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<FogState> fog(new FogState);
    fog->mStart = 3.0f;
    fog->mEnabled = true;
    SmartPointer<Light> light(new Light(Light::LT_POINT));
    light->mDiffuse = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    mesh->AttachGlobalState(fog);
    mesh->AttachLight(light);
    // The fog and the light reach the draw only after UpdateRenderState. No Bind precedes this
    // DrawLockable.
    mesh->UpdateRenderState();
    renderer.DrawLockable(mesh);
    // The fog start, 3, is expected in the first slot and 1 in the fourth for this enabled fog.
    EXPECT_EQ(renderer.mFog[0], 3.0f);
    EXPECT_EQ(renderer.mFog[3], 1.0f);
    // The blue channel of the light's diffuse colour.
    EXPECT_EQ(renderer.mDiffuse[2], 0.75f);
    EXPECT_EQ(renderer.mPastTheLights[0], -1.0f) << "nothing is written past the lights";
}

TEST(LockableGeometryTest, BindingMakesDeviceCopiesThatTheRendererReleases)
{
    TestSupport::LogCapture log;
    // The renderer is held in a unique_ptr so it can be destroyed partway through the test.
    auto renderer = std::make_unique<RecordingRenderer>();
    SmartPointer<LMesh> mesh = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    mesh->SetName(String("quad"));
    SmartPointer<LockableEffect> effect = TexturedLockableEffect(1, 0, 4);
    // Writes (0.5, 0.25) into vertex 3 of the effect's semantic-6 stream through a write access,
    // which is released before Bind so the copy includes it.
    VertexAccess* uv = effect->GetVertexInterface()->GetVertexAccess(VertexInterface::WRITE, 6, 0);
    const float coordinates[2] = {0.5f, 0.25f};
    std::memcpy(uv->GetElement(3), coordinates, sizeof(coordinates));
    effect->GetVertexInterface()->ReleaseVertexAccess(uv);
    mesh->AddLockableEffect(effect);
    mesh->Bind(renderer.get(), 0);

    VertexInterface* vertices = mesh->GetVertexInterface();
    VertexBuffer* device = vertices->GetHardwareBuffer();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsDeviceResource());
    // The device buffer is named after the mesh with a suffix added.
    EXPECT_EQ(device->GetName(), String("quad-GlVB"));
    // The mesh and its effect share one device buffer, and the effect's semantic-6 element comes
    // last, at element 2.
    EXPECT_EQ(effect->GetVertexInterface()->GetHardwareBuffer(), device) << "the effect's streams after the mesh's";
    EXPECT_EQ(device->GetDeclaration()->GetElementQuantity(), 3);
    EXPECT_EQ(device->GetDeclaration()->GetElementSemantic(2), 6);
    // Making the device copy clears the memory-dirty mark.
    EXPECT_FALSE(vertices->IsMemoryDirty()) << "synchronised";
    float position[3] = {};
    // Semantic 0, index 0, vertex 2: the quad's corner at x 1, z -10.
    std::memcpy(position, device->GetStreamPointer(0, 0, 2), sizeof(position));
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[2], -10.0f);
    float uvInDevice[2] = {};
    std::memcpy(uvInDevice, device->GetStreamPointer(6, 0, 3), sizeof(uvInDevice));
    EXPECT_EQ(uvInDevice[1], 0.25f);
    IndexInterface* indices = mesh->GetIndexInterface();
    ASSERT_NE(indices->GetHardwareBuffer(), nullptr);
    EXPECT_EQ(indices->GetRenderer(), renderer.get());
    int third = 0;
    // Index 2 of the device index buffer is read as a 4-byte int and holds 2.
    std::memcpy(&third, indices->GetHardwareBuffer()->GetPointer(2), 4);
    EXPECT_EQ(third, 2);

    // A second bind finds the copies in place.
    renderer->ClearCalls();
    // A second Bind finds the existing copy and leaves the pointer unchanged.
    mesh->Bind(renderer.get(), 0);
    EXPECT_EQ(vertices->GetHardwareBuffer(), device);

    log.Clear();
    // One VB is counted even though the mesh and the effect both point to it; the IB and the
    // effect are counted once each.
    renderer->ReleaseHWBuffers();
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|Renderer2::ReleaseHWBuffers, released 1 VBs, 1 IBs, 1 Effects, 0 Shaders"});
    // Releasing clears the buffer and renderer pointers on the mesh's interfaces and on the
    // effect's interface.
    EXPECT_EQ(vertices->GetHardwareBuffer(), nullptr);
    EXPECT_EQ(vertices->GetRenderer(), nullptr);
    EXPECT_EQ(effect->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    EXPECT_EQ(indices->GetHardwareBuffer(), nullptr);
    EXPECT_EQ(indices->GetRenderer(), nullptr);

    // Bound again, then the renderer goes: every interface is let go.
    mesh->Bind(renderer.get(), 0);
    // Destroying the renderer clears the interfaces' pointers just as ReleaseHWBuffers does.
    renderer.reset();
    EXPECT_EQ(vertices->GetRenderer(), nullptr);
    EXPECT_EQ(indices->GetHardwareBuffer(), nullptr);
}

TEST(LockableGeometryTest, SharedMemoryBuffersShareTheirDeviceCopy)
{
    // Three interfaces over one shared memory buffer of two vertices.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Wm3.VertexDeclaration").Int(7).Text("layout").Int(1).Byte(2).Byte(0).Byte(0).Byte(0).Text("").Int(0);
    // The memory buffer refers to declaration 7 and holds 24 data bytes, written next with values
    // 0 to 23.
    file.Text("Wm3.MemoryVertexBuffer").Int(8).Text("shared").Int(7).Int(2).Int(2).Byte(1).Int(1).Int(24);
    for (int b = 0; b < 24; ++b)
    {
        file.Byte(b);
    }
    file.Int(0);
    // Three top-level vertex interfaces, 9, 10 and 11, all name memory buffer 8.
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
        // The Stream's objects at 0, 1 and 2 are the three interfaces, each given to its own mesh.
        meshes.emplace_back(new LMesh(nullptr, DynamicCast<VertexInterface>(stream.GetObjectAt(i))));
    }
    ASSERT_TRUE(meshes[0]->GetVertexInterface()->SharesHardwareBuffer());
    // Only the third mesh gets an effect with streams of its own, so its vertex layout differs
    // from the other two.
    meshes[2]->AddLockableEffect(TexturedLockableEffect(0, 0, 2));

    RecordingRenderer renderer;
    for (const SmartPointer<LMesh>& mesh : meshes)
    {
        mesh->Bind(&renderer, 0);
    }
    VertexBuffer* device = meshes[0]->GetVertexInterface()->GetHardwareBuffer();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(meshes[1]->GetVertexInterface()->GetHardwareBuffer(), device);
    // Meshes 0 and 1 share one device copy, but the third needs a copy of its own because its
    // layout differs.
    EXPECT_NE(meshes[2]->GetVertexInterface()->GetHardwareBuffer(), device) << "another declaration";
    // The renderer's entry for the shared memory buffer points to the third mesh's copy.
    EXPECT_EQ(renderer.GetSharedVertexBuffer(meshes[0]->GetVertexInterface()->GetMemoryBuffer()),
        meshes[2]->GetVertexInterface()->GetHardwareBuffer());
    // Two vertices in 24 bytes make 12 bytes per vertex, so vertex 1 of stream 0 starts at byte
    // 12, whose value is 12.
    EXPECT_EQ(device->GetStreamPointer(0, 0, 1)[0], 12);

    // Each interface is let go, the one that found its copy shared too.
    TestSupport::LogCapture log;
    renderer.ReleaseHWBuffers();
    // Three VBs are counted even though meshes 0 and 1 share one device copy.
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|Renderer2::ReleaseHWBuffers, released 3 VBs, 0 IBs, 1 Effects, 0 Shaders"});
    for (const SmartPointer<LMesh>& mesh : meshes)
    {
        EXPECT_EQ(mesh->GetVertexInterface()->GetRenderer(), nullptr);
        EXPECT_EQ(mesh->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    }
}

TEST(LockableGeometryTest, DyingInterfacesAndEffectsLeaveTheRendererClean)
{
    TestSupport::LogCapture log;
    RecordingRenderer renderer;
    SmartPointer<LMesh> mesh = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<LockableEffect> effect = TexturedLockableEffect(1, 0, 4);
    // A clone shares the effect's vertex interface and outlives the effect.
    SmartPointer<LockableEffect> clone = effect->Clone();
    mesh->AddLockableEffect(effect);
    mesh->Bind(&renderer, 0);
    // Dropping the test's reference before ResetEffects leaves the mesh holding the last reference
    // to the effect.
    effect = nullptr;
    // ResetEffects removes every alternative and the current effect, and drops the mesh's own
    // device vertex buffer.
    mesh->ResetEffects();
    EXPECT_EQ(mesh->GetLockableEffect(), nullptr);
    EXPECT_EQ(mesh->GetLockableEffects().GetQuantity(), 0);
    EXPECT_EQ(mesh->GetVertexInterface()->GetHardwareBuffer(), nullptr);
    // The clone's shared interface keeps its device copy through the reset.
    EXPECT_NE(clone->GetVertexInterface()->GetHardwareBuffer(), nullptr);

    // The mesh's interfaces die with it and tell the renderer.
    mesh = nullptr;
    log.Clear();
    renderer.ReleaseHWBuffers();
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|Renderer2::ReleaseHWBuffers, released 0 VBs, 0 IBs, 1 Effects, 0 Shaders"});
    // The effect entry counted above takes the clone's device copy with it.
    EXPECT_EQ(clone->GetVertexInterface()->GetHardwareBuffer(), nullptr);

    log.Clear();
    // A null vertex interface is logged; a null index interface returns without any log line.
    renderer.ReleaseVertexInterface(nullptr);
    renderer.ReleaseIndexInterface(nullptr);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|Renderer2::ReleaseVertexInterface: called with NULL"});

    // A device copy that will not release its resources.
    SmartPointer<LMesh> other = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    other->Bind(&renderer, 0);
    // The fake index buffer is told to report failure when it is released.
    static_cast<FakeIndexBuffer*>(other->GetIndexInterface()->GetHardwareBuffer())->mReleaseAnswer = false;
    log.Clear();
    // Dropping the last reference runs the release, and the failure is logged instead of stopping
    // it.
    other = nullptr;
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|Renderer2::ReleaseIndexInterface: releasing HW resources failed"});
}

TEST(LockableGeometryTest, RecordHoldsTheInterfacesTheBoundAndTheAlternatives)
{
    // An LMesh with three alternatives, the second empty: 20 + 12 bytes after the
    // Spatial record.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    // Bound 21 has radius 4 and bound 22 is all zeros; the loaded radius of 4 shows the
    // LockableGeometry part's bound id wins.
    file.Text("Wm3.SphereBV").Int(21).Text("").Int(0).Float(1).Float(2).Float(3).Float(4).Int(0);
    file.Text("Wm3.SphereBV").Int(22).Text("").Int(0).Float(0).Float(0).Float(0).Float(0).Int(0);
    file.Text("Wm3.LockableEffect").Int(31).Text("a").Int(0).Int(0).Int(0).Int(0);
    file.Text("Wm3.LockableEffect").Int(33).Text("c").Int(0).Int(0).Int(0).Int(0);
    file.Text("Wm3.IndexInterface").Int(41).Text("i").Int(0).Int(0);
    file.Text("Wm3.VertexInterface").Int(42).Text("v").Int(0).Int(0);
    file.Text("Top Level").Text("Wm3.LMesh").Int(50).Text("mesh").Int(0).Identity().Identity();
    file.Byte(0).Byte(0).Byte(0).Int(22).Int(0).Int(0).Int(0).Int(0);
    // Index id, vertex id, bound id, current effect id, then a count of 3 and alternatives 31, 0
    // (empty) and 33.
    file.Int(41).Int(42).Int(21).Int(33).Int(3).Int(31).Int(0).Int(33).Int(0);
    const SmartPointer<LMesh> mesh = LoadAs<LMesh>(file.Get());
    ASSERT_NE(mesh.Get(), nullptr);
    EXPECT_EQ(mesh->GetIndexInterface()->GetName(), String("i"));
    EXPECT_EQ(mesh->GetVertexInterface()->GetName(), String("v"));
    EXPECT_EQ(mesh->mModelBound->GetRadius(), 4.0f);
    ASSERT_NE(mesh->GetLockableEffect(), nullptr);
    EXPECT_EQ(mesh->GetLockableEffect()->GetName(), String("c"));
    ASSERT_EQ(mesh->GetLockableEffects().GetQuantity(), 3);
    EXPECT_EQ(mesh->GetLockableEffects()[0]->GetName(), String("a"));
    EXPECT_EQ(mesh->GetLockableEffects()[1].Get(), nullptr);
    EXPECT_EQ(mesh->GetLockableEffects()[2].Get(), mesh->GetLockableEffect());
    // An LMesh reports itself as a triangle mesh.
    EXPECT_EQ(mesh->GetGeometryType(), Geometry::GT_TRIMESH);

    const int spatial = mesh->Spatial::GetDiskSize(StreamVersion());
    EXPECT_EQ(mesh->GetDiskSize(StreamVersion()) - spatial, 32);
    EXPECT_EQ(mesh->GetMemorySize() - mesh->Spatial::GetMemorySize(), 112);
    const Bytes saved = Save(mesh);
    // Skips the Spatial part's own bytes so that tail points at the LockableGeometry fields.
    const std::size_t tail =
        AfterName(saved, "mesh") + static_cast<std::size_t>(spatial - mesh->Object::GetDiskSize(StreamVersion()));
    // Offsets 0, 4, 8 and 12 hold the index, vertex, bound and current ids; 16 holds the count,
    // and 20, 24 and 28 hold the alternatives.
    EXPECT_EQ(ReadInt(saved, tail + 16), 3);
    EXPECT_EQ(ReadInt(saved, tail + 24), 0) << "the empty alternative";
    EXPECT_EQ(ReadInt(saved, tail + 12), ReadInt(saved, tail + 28)) << "the current one is the third";
}

TEST(LockableGeometryTest, InstanceMeshRecordFollowsTheLMeshPart)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Wm3.Vector3fArray").Int(60).Text("positions").Int(0).Int(1).Int(3).Float(1).Float(2).Float(3).Int(1).Int(0);
    file.Text("Wm3.FloatArray").Int(61).Text("alphas").Int(0).Int(0).Int(3).Int(1).Int(0);
    file.Text("Top Level").Text("Wm3.TestInstanceMesh").Int(50).Text("instances").Int(0).Identity().Identity();
    file.Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(0).Int(0).Int(0).Int(0).Int(0);
    // An instance quantity of 9, then the four range values.
    file.Int(9).Float(1.5f).Float(2.5f).Float(3.5f).Float(4.5f);
    // The first colour and then the second, as three floats each.
    file.Float(0.1f).Float(0.2f).Float(0.3f).Float(0.4f).Float(0.5f).Float(0.6f);
    // Array ids for slots 0 to 3, where 0 means none, followed by a 0.
    file.Int(60).Int(0).Int(0).Int(61).Int(0);
    const SmartPointer<TestInstanceMesh> mesh = LoadAs<TestInstanceMesh>(file.Get());
    ASSERT_NE(mesh.Get(), nullptr);
    // The quantity read from the file is limited by the positions array's maximum.
    EXPECT_EQ(mesh->GetInstanceQuantity(), 3) << "9 is clamped to the positions' maximum";
    ASSERT_NE(mesh->GetPositions(), nullptr);
    EXPECT_EQ(mesh->GetInstanceArray(3)->GetName(), String("alphas"));
    EXPECT_EQ(mesh->GetInstanceArray(1), nullptr);
    EXPECT_EQ(mesh->mRangeValues[3], 4.5f);
    EXPECT_EQ(mesh->mFirstColor.g, 0.2f);
    EXPECT_EQ(mesh->mSecondColor.b, 0.6f);
    ASSERT_EQ(mesh->GetInstanceFlagQuantity(), 3);
    EXPECT_EQ(mesh->GetInstanceFlag(2), 0);

    const int lmesh = mesh->LMesh::GetDiskSize(StreamVersion());
    // 4 bytes of quantity, 16 of range values, 24 of colours and 16 of array ids add up to 60.
    EXPECT_EQ(mesh->GetDiskSize(StreamVersion()) - lmesh, 60);
    EXPECT_EQ(mesh->GetMemorySize() - mesh->LMesh::GetMemorySize(), 84);
    const Bytes saved = Save(mesh);
    const std::size_t tail =
        AfterName(saved, "instances") + static_cast<std::size_t>(lmesh - mesh->Object::GetDiskSize(StreamVersion()));
    // Offset 0 is the quantity, 4 the first range value, 20 the first colour, 40 the last colour
    // float, and 44 and 48 the first two array ids.
    EXPECT_EQ(ReadInt(saved, tail), 3);
    EXPECT_EQ(ReadFloat(saved, tail + 4), 1.5f);
    EXPECT_EQ(ReadFloat(saved, tail + 20), 0.1f);
    EXPECT_EQ(ReadFloat(saved, tail + 40), 0.6f);
    EXPECT_NE(ReadInt(saved, tail + 44), 0);
    EXPECT_EQ(ReadInt(saved, tail + 48), 0);

    // A default instance mesh: the colours and range values it starts with.
    TestInstanceMesh fresh;
    // A fresh instance mesh starts with a white first colour, a black second colour and range
    // values 1, 2, 1000, 1001.
    EXPECT_EQ(fresh.mFirstColor, ColorRGB(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(fresh.mSecondColor, ColorRGB(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(std::vector<float>(fresh.mRangeValues, fresh.mRangeValues + 4),
        (std::vector<float>{1.0f, 2.0f, 1000.0f, 1001.0f}));
    EXPECT_EQ(fresh.GetGeometryType(), Geometry::GT_TRIMESH);
}

TEST(LockableGeometryTest, InstanceFlagsComeOutOfTheLoadsBudget)
{
    // A small file (a budget of 4 MiB) with an empty array of 100,000 positions
    // (1.2 MB) that every mesh names: each mesh's flags take 400 KB more.
    const auto file = [](int meshes) {
        FileWriter writer(9);
        writer.Int(0).Int(0).Int(0);
        // The array declares a maximum of 100,000 positions but holds no data, so the budget is
        // used by what it reserves.
        writer.Text("Wm3.Vector3fArray").Int(60).Text("positions").Int(0).Int(0).Int(100000).Int(1).Int(0);
        for (int m = 0; m < meshes; ++m)
        {
            writer.Text("Top Level").Text("Wm3.TestInstanceMesh").Int(100 + m).Text("m" + std::to_string(m));
            writer.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
            writer.Int(0).Int(0).Int(0).Int(0).Int(0).Int(0);
            for (int f = 0; f < 10; ++f)
            {
                writer.Float(1.0f);
            }
            // Every mesh names array 60 as its positions.
            writer.Int(60).Int(0).Int(0).Int(0).Int(0);
        }
        return writer.Get();
    };
    Stream few;
    ASSERT_TRUE(few.Load(file(3).data(), static_cast<int>(file(3).size())));
    EXPECT_TRUE(few.Link(nullptr));
    // 1.2 MB plus 3 × 400 KB is 2.4 MB, under 4 MiB (4,194,304 bytes); each mesh gets one flag per
    // position slot.
    EXPECT_EQ(DynamicCast<TestInstanceMesh>(few.GetObjectAt(2))->GetInstanceFlagQuantity(), 100000);

    TestSupport::LogCapture log;
    Stream many;
    ASSERT_TRUE(many.Load(file(8).data(), static_cast<int>(file(8).size())));
    // 1.2 MB plus 8 × 400 KB is 4.4 MB, over the budget, so Link fails and logs exactly one
    // message.
    EXPECT_FALSE(many.Link(nullptr));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("allocation budget"), std::string::npos) << log.Messages()[0];
}

TEST(LockableGeometryTest, InstanceMeshesKeepTheirQuantityWithinThePositions)
{
    SmartPointer<TestInstanceMesh> mesh(new TestInstanceMesh);
    SmartPointer<Vector3fArray> positions(new Vector3fArray(4,
        new Vector3f[4]{Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(100, 0, 0), Vector3f(200, 0, 0)}, 1));
    SmartPointer<FloatArray> alphas(new FloatArray(4, new float[4](), 1));
    mesh->SetInstanceArray(0, positions);
    mesh->SetInstanceArray(3, alphas);
    // A quantity above the positions' maximum of 4 sets the quantity to 0 rather than clamping it,
    // and leaves the array's quantity as it was.
    mesh->SetInstanceQuantity(5);
    EXPECT_EQ(mesh->GetInstanceQuantity(), 0) << "above the positions' maximum";
    EXPECT_EQ(positions->GetQuantity(), 4);
    // A quantity within the maximum also sets each attached array's quantity to 2.
    mesh->SetInstanceQuantity(2);
    EXPECT_EQ(mesh->GetInstanceQuantity(), 2);
    EXPECT_EQ(positions->GetQuantity(), 2);
    EXPECT_EQ(alphas->GetQuantity(), 2);

    // The bound holds the instances in use; the positions keep their quantity.
    positions->SetQuantity(4);
    // The bound uses only the 2 instances in use, at x 0 and 2, so its centre x is 1; the
    // positions at 100 and 200 are ignored.
    mesh->UpdateModelBound();
    EXPECT_EQ(mesh->mModelBound->GetCenter().x, 1.0f);
    EXPECT_EQ(positions->GetQuantity(), 4);

    // Drawing updates the instances for the renderer's camera, and only with one.
    SceneRig rig;
    mesh->Bind(&rig.mRenderer, 0);
    EXPECT_EQ(mesh->GetRenderer(), &rig.mRenderer);
    // Without BeginScene the renderer has no camera, so no camera is recorded, yet DrawElements2
    // still runs.
    mesh->Draw(&rig.mRenderer, 0);
    EXPECT_TRUE(mesh->mCameras.empty());
    rig.mRenderer.BeginScene(rig.mCamera);
    mesh->Draw(&rig.mRenderer, 0);
    rig.mRenderer.EndScene();
    // Inside a scene the renderer's camera is the one the instances are updated for.
    EXPECT_EQ(mesh->mCameras, std::vector<Camera*>{rig.mCamera.Get()});
    // Both draws issue DrawElements2, with or without a camera.
    EXPECT_EQ(Names(rig.mRenderer.GetCalls(), "DrawElements2").size(), 2u);
}

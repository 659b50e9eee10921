/*
 * Checks the base Renderer through RecordingRenderer, which logs each call it receives as a Call
 * made of a name, ints, floats and an object. GetDraw(n) picks out the calls of one draw, Only
 * keeps the calls with one name and Names lists the names. Draws run inside BeginScene and
 * EndScene, and the end of a scene clears the renderer's caches. Covered are when global states
 * are applied, the call sequences of the plain, shader and lockable draw paths, how texture units
 * are shared between a geometry's effect and a node's effect, and the sources of shader constants.
 * Also covered are the kept index check, deferred drawing with a culler effect, the life of render
 * targets, and what a dying array or renderer releases.
 */
#include "scene/renderer/Renderer.h"

#include "RecordingRenderer.h"
#include "SceneFixtures.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/ResourceId.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Texture.h"
#include "scene/geometry/LMesh.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/ShaderEffect.h"
#include "scene/renderer/VertexShader.h"
#include "scene/states/FogState.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string_view>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// The names of the state appliers among the calls, in order.
std::vector<std::string> AppliedStates(std::span<const Call> calls)
{
    // Keeps only the state appliers. SetFogState passes, while SetWorldTransformation and
    // SetActiveTextureUnit do not end in "State" and are dropped.
    std::vector<std::string> names;
    for (const Call& call : calls)
    {
        const std::string_view name(call.name);
        if (name.starts_with("Set") && name.ends_with("State"))
        {
            names.emplace_back(name);
        }
    }
    return names;
}

SmartPointer<Effect> TexturedEffect(int textures, int uvs)
{
    // The texture and UV counts are independent, so an effect can carry more textures than UV
    // sets; each UV array is empty.
    SmartPointer<Effect> effect(new Effect);
    for (int i = 0; i < textures; ++i)
    {
        effect->mTextures.Append(SmartPointer<Texture>(new Texture));
    }
    for (int i = 0; i < uvs; ++i)
    {
        effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(0, nullptr, 1)));
    }
    return effect;
}

// A scene of two quads under a root, drawn in one scene per call.
struct TwoQuads
{
    TwoQuads()
    {
        // Both quads are attached and updated once here, so each Draw only has to bracket a new
        // scene.
        root->AttachChild(first);
        root->AttachChild(second);
        root->UpdateGeometricState(0.0, true);
        root->UpdateRenderState();
    }

    void Draw()
    {
        // Each call opens and closes a scene, so the state cache starts empty every time.
        rig.mRenderer.BeginScene(rig.mCamera);
        root->OnDraw(&rig.mRenderer, 0);
        rig.mRenderer.EndScene();
    }

    SceneRig rig;
    SmartPointer<Node> root{new Node};
    SmartPointer<TriMesh> first = Quad(Vector3f(-2.0f, 0.0f, -10.0f));
    SmartPointer<TriMesh> second = Quad(Vector3f(2.0f, 0.0f, -10.0f));
};

// The order in which a scene's first draw applies the states. Dither is missing because it is
// switched off, and no shadow state is applied.
const std::vector<std::string> gsEveryState = {"SetAlphaState", "SetCullState", "SetFogState", "SetMaterialState",
    "SetShadeState", "SetWireframeState", "SetZBufferState", "SetColorBufferState", "SetStencilBufferState",
    "SetColorState", "SetZBiasState"};

}

TEST(RendererTest, StatesAreAppliedWhenTheyChangeAndTheColourStateAlways)
{
    TwoQuads scene;
    RecordingRenderer& renderer = scene.rig.mRenderer;
    scene.Draw();
    EXPECT_EQ(AppliedStates(renderer.GetDraw(1)), gsEveryState) << "dither is off, shadow never applied";
    // Every state of the second quad matches the cache, so only the colour state is sent; it is
    // applied on each draw.
    EXPECT_EQ(AppliedStates(renderer.GetDraw(2)), std::vector<std::string>{"SetColorState"});
    EXPECT_EQ(Only(renderer.GetDraw(1), "SetFogState")[0].object, GlobalState::GetDefault(GlobalState::FOG));

    // A new scene applies everything again; a state of its own is applied too.
    SmartPointer<FogState> fog(new FogState);
    scene.second->AttachGlobalState(fog);
    scene.root->UpdateRenderState();
    // With this switch on, the first draw applies one more state than the list holds.
    renderer.mStateEnabled[2] = true;
    renderer.ClearCalls();
    scene.Draw();
    EXPECT_EQ(AppliedStates(renderer.GetDraw(1)).size(), gsEveryState.size() + 1);
    // Only the second quad's own fog differs from the cache, so it is sent before the colour
    // state.
    EXPECT_EQ(AppliedStates(renderer.GetDraw(2)), (std::vector<std::string>{"SetFogState", "SetColorState"}));
    EXPECT_EQ(Only(renderer.GetDraw(2), "SetFogState")[0].object, fog.Get());
    EXPECT_EQ(renderer.GetCachedState(GlobalState::FOG), nullptr) << "the scene's end forgets the cache";
}

TEST(RendererTest, AGeometryWithoutRenderStatesIsDrawnWithTheDefaults)
{
    SceneRig rig;
    SmartPointer<TriMesh> fresh = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    fresh->UpdateGeometricState(0.0, true);
    // The quad's render state was never updated, so it holds no states.
    ASSERT_EQ(fresh->GetState(GlobalState::ALPHA), nullptr);
    ASSERT_EQ(rig.DrawnGeometries(fresh).size(), 1u);
    const std::vector<Call> draw = rig.mRenderer.GetDraw(1);
    // Even with every slot empty, each state is applied, from its default object.
    EXPECT_EQ(AppliedStates(draw), gsEveryState);
    EXPECT_EQ(Only(draw, "SetAlphaState")[0].object, GlobalState::GetDefault(GlobalState::ALPHA));
    EXPECT_EQ(Only(draw, "SetZBiasState")[0].object, GlobalState::GetDefault(GlobalState::ZBIAS));
}

TEST(RendererTest, ThePlainDrawFunctionSequencesTheDraw)
{
    SceneRig rig;
    RecordingRenderer& renderer = rig.mRenderer;
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    mesh->GenerateNormals(false);
    SmartPointer<Effect> effect = TexturedEffect(1, 1);
    // Both colour arrays are set, yet the sequence below enables only the RGBA one.
    effect->mColorRGBs = new ColorRGBArray(0, nullptr, 1);
    effect->mColorRGBAs = new ColorRGBAArray(0, nullptr, 1);
    mesh->AddEffect(effect);
    mesh->Bind(&renderer, 0);
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    // Switched off so the record holds only the draw sequence and no state appliers.
    renderer.mGlobalStatesEnabled = false;
    renderer.ClearCalls();
    renderer.BeginScene(rig.mCamera);
    // Draws 1 and 2 are the world-space and screen-space draws; draw 3 follows once lighting,
    // normals, colours and textures are switched off.
    renderer.DrawGeometry(mesh);
    renderer.DrawInScreenSpace(mesh);
    renderer.mLightingEnabled = false;
    renderer.mNormalsEnabled = false;
    renderer.mColorsEnabled = false;
    renderer.mTexturesEnabled = false;
    renderer.DrawGeometry(mesh);
    const std::vector<std::string> first = Names(renderer.GetDraw(1));
    // The teardown runs in the reverse order of the setup, with DisableTexGen after
    // DisableTexture. The single UV set rides with EnableTexture and gets no EnableUVs call of its
    // own.
    EXPECT_EQ(first, (std::vector<std::string>{"BeginScene", "PrepareDraw", "EnableLighting", "EnableVertices",
                         "EnableNormals", "EnableColorRGBAs", "EnableTexture", "SetWorldTransformation",
                         "DrawElements", "RestoreWorldTransformation", "DisableTexture", "DisableTexGen",
                         "DisableColorRGBAs", "DisableNormals", "DisableVertices", "DisableLighting"}));
    EXPECT_EQ(Only(renderer.GetDraw(1), "EnableLighting")[0], (Call{"EnableLighting", {Renderer::LIGHT_ALL}}));
    const std::vector<Call> placed = Only(renderer.GetDraw(1), "SetWorldTransformation");
    ASSERT_EQ(placed.size(), 1u);
    // The world transformation carries the mesh's homogeneous world matrix;
    // RestoreWorldTransformation after the draw undoes it.
    EXPECT_EQ(placed[0], (Call{"SetWorldTransformation", {}, MatrixFloats(mesh->mWorld.GetHomogeneous()), mesh.Get()}));
    // The screen-space draw sets a screen transformation instead of a world one.
    EXPECT_EQ(Names(renderer.GetDraw(2), "Set"), std::vector<std::string>{"SetScreenTransformation"});
    EXPECT_EQ(Names(renderer.GetDraw(3)), (std::vector<std::string>{"PrepareDraw", "EnableVertices",
                                              "SetWorldTransformation", "DrawElements", "RestoreWorldTransformation",
                                              "DisableVertices"}));
    renderer.EndScene();
}

namespace
{

// A renderer that draws screen-space geometry its own way.
class ScreenRecorder : public RecordingRenderer
{
public:
    // Overrides the hook so the base call below can be seen to reach it.
    void DrawInScreenSpace(Geometry* geometry) override { Record("DrawInScreenSpace", {}, geometry); }
};

}

TEST(RendererTest, TheBaseAnswersTheSlotsNothingInTheSystemCalls)
{
    ScreenRecorder renderer;
    Renderer& base = renderer;
    renderer.ClearCalls();
    // The base answers -1 for the limit.
    EXPECT_EQ(base.QueryLimit(), -1);
    base.LightHook(3, 7);
    EXPECT_TRUE(renderer.GetCalls().empty()) << "the hook does nothing";
    // A concrete renderer's own screen-space drawing is reached through the base.
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, -5.0f));
    base.DrawInScreenSpace(mesh);
    EXPECT_EQ(renderer.GetCalls()[0], (Call{"DrawInScreenSpace", {}, {}, mesh.Get()}));
    std::int32_t value = 0;
    // The base records the request with its two arguments and returns 0.
    EXPECT_EQ(base.GetProgramLimit(0, 6, value), 0);
    EXPECT_EQ(renderer.GetCalls()[1], (Call{"GetProgramLimit", {0, 6}}));
}

TEST(RendererTest, TheShaderDrawFunctionSequencesTheDraw)
{
    SceneRig rig;
    RecordingRenderer& renderer = rig.mRenderer;
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    mesh->GenerateNormals(false);
    SmartPointer<ShaderEffect> effect(new ShaderEffect);
    // The plain effect's one texture and three UV sets are copied into the shader effect.
    TexturedEffect(1, 3)->CopyTo(effect);
    // Points the effect at the shader draw path.
    effect->mDraw = &Renderer::DrawShader;
    effect->mVertexShader = new VertexShader;
    effect->mPixelShader = new PixelShader;
    mesh->AddEffect(effect);
    mesh->Bind(&renderer, 0);
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    // Turns on the switch that makes SetDitherState appear in the sequence below.
    renderer.mStateEnabled[2] = true;
    renderer.ClearCalls();
    renderer.BeginScene(rig.mCamera);
    renderer.DrawGeometry(mesh);
    const std::vector<Call> draw(renderer.GetCalls().begin(), renderer.GetCalls().end());
    // No lighting, fog or material states; the sets past the texture on their units.
    EXPECT_EQ(Names(draw), (std::vector<std::string>{"BeginScene", "SetAlphaState", "SetCullState",
                               "SetDitherState", "SetShadeState", "SetWireframeState", "SetZBufferState",
                               "SetColorBufferState", "SetStencilBufferState", "SetColorState", "SetZBiasState",
                               "PrepareDraw", "EnableVertices", "EnableNormals", "EnableTexture",
                               "SetActiveTextureUnit", "EnableUVs", "SetActiveTextureUnit", "EnableUVs",
                               "SetWorldTransformation", "EnableShaderAttributes", "EnableVertexShader",
                               "EnablePixelShader", "DrawElements", "DisableVertexShader", "DisableShaderAttributes",
                               "DisablePixelShader", "RestoreWorldTransformation", "SetActiveTextureUnit", "DisableUVs",
                               "SetActiveTextureUnit", "DisableUVs", "DisableTexture", "DisableTexGen",
                               "DisableNormals", "DisableVertices"}));
    // UV sets 1 and 2 go on units 1 and 2, each unit selected once when the set is enabled and
    // again when it is disabled; set 0 stays with the texture.
    EXPECT_EQ(Only(draw, "SetActiveTextureUnit"),
        (std::vector<Call>{{"SetActiveTextureUnit", {1}}, {"SetActiveTextureUnit", {2}},
            {"SetActiveTextureUnit", {1}}, {"SetActiveTextureUnit", {2}}}));
    EXPECT_EQ(Only(draw, "EnableUVs")[1], (Call{"EnableUVs", {}, {}, effect->mUVs[2].Get()}));
    EXPECT_EQ(Only(draw, "EnableVertexShader")[0].object, effect->mVertexShader.Get());
    EXPECT_EQ(Only(draw, "EnablePixelShader")[0].object, effect->mPixelShader.Get());
    // The fog and material switches are as they were.
    EXPECT_TRUE(renderer.mStateEnabled[3]);
    EXPECT_TRUE(renderer.mStateEnabled[4]);
    renderer.EndScene();

    // A shader effect without shaders draws the geometry plainly, unlit.
    effect->mVertexShader = nullptr;
    effect->mPixelShader = nullptr;
    // Fog's switch is turned off before the draw without shaders, to see that the draw leaves it
    // off.
    renderer.mStateEnabled[3] = false;
    renderer.ClearCalls();
    renderer.BeginScene(rig.mCamera);
    renderer.DrawGeometry(mesh);
    // With no EnableLighting and no shader calls, the plain path runs with the texture and both
    // extra UV sets.
    EXPECT_EQ(Names(renderer.GetCalls(), "Enable"),
        (std::vector<std::string>{"EnableVertices", "EnableNormals", "EnableTexture", "EnableUVs", "EnableUVs"}));
    EXPECT_FALSE(renderer.mStateEnabled[3]) << "a switch that was off stays off";
    renderer.EndScene();
}

TEST(RendererTest, ShaderConstantsAreFilledFromTheSourceOfTheirType)
{
    SceneRig rig;
    RecordingRenderer& renderer = rig.mRenderer;
    // The camera's location is the value the position source must write.
    rig.mCamera->SetLocation(Vector3f(1.0f, 2.0f, 3.0f), false);
    rig.mCamera->UpdateGeometricState(0.0, true);
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    mesh->UpdateRenderState();
    renderer.BeginScene(rig.mCamera);
    // The sources read the states and lights of the current geometry.
    renderer.SetCurrentGeometry(mesh);
    SmartPointer<VertexShader> shader(new VertexShader);
    const struct
    {
        int type;
        int registers;
        bool filled;
    } cases[] = {
        {ShaderConstant::WORLD_MATRIX, 4, true},
        // Fewer registers than the source writes.
        {ShaderConstant::WORLD_VIEW_PROJECTION_MATRIX, 3, false},
        {4, 1, true},
        {4, 0, false},
        {ShaderConstant::LIGHT_DIRECTION, 1, true},
        {ShaderConstant::NOT_UPLOADED, 1, false},
        {ShaderConstant::NO_SOURCE, 1, false},
        {ShaderConstant::USER_VALUES, 2, false},
        {25, 1, false},
        {-1, 1, false},
    };
    for (const auto& c : cases)
    {
        SmartPointer<ShaderConstant> constant(new ShaderConstant(c.type, 0, 0, c.registers));
        for (int r = 0; r < c.registers; ++r)
        {
            // Every register starts at -7, so any float that gets written shows up.
            constant->SetRegister(r, -7.0f, -7.0f, -7.0f, -7.0f);
        }
        shader->mConstants.Append(constant);
    }
    // A null entry at the end is passed over.
    shader->mConstants.Append(nullptr);
    // Types outside the table, such as 25 and -1, and the types without a source write nothing; a
    // constant with 0 registers has nothing to write.
    renderer.UpdateShaderConstants(shader);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    {
        const ShaderConstant* constant = shader->mConstants[i];
        SCOPED_TRACE(constant->GetConstantType());
        for (int f = 0; f < 4 * constant->GetRegisterCount(); ++f)
        {
            EXPECT_EQ(constant->GetData()[f] != -7.0f, cases[i].filled) << f;
        }
    }
    // The camera's position, w = 1.
    EXPECT_EQ(shader->mConstants[2]->GetData()[0], 1.0f);
    EXPECT_EQ(shader->mConstants[2]->GetData()[3], 1.0f);
    // Only the world matrix reached the concrete renderer's matrix source; the three-register
    // projection constant was skipped before asking it.
    EXPECT_EQ(Names(renderer.GetCalls(), "SetConstant"), std::vector<std::string>{"SetConstantWorldMatrix"});
    renderer.EndScene();
}

TEST(RendererTest, TheIndexVerdictIsKeptUntilTheArraysChange)
{
    SceneRig rig;
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    ASSERT_EQ(rig.DrawnGeometries(mesh).size(), 1u);

    // Written in place: the verdict stands until the writer tells the array.
    int* indices = mesh->mIndices->GetData();
    // Index 4 lies past the quad's four vertices, but the array has not been told of the change.
    indices[4] = 4;
    EXPECT_EQ(rig.DrawnGeometries(mesh).size(), 1u) << "checked once, not at every draw";
    // MarkChanged drops the kept verdict, so the next draw checks again and refuses the mesh.
    mesh->mIndices->MarkChanged();
    EXPECT_TRUE(rig.DrawnGeometries(mesh).empty());
    indices[4] = 2;
    mesh->mIndices->MarkChanged();
    EXPECT_EQ(rig.DrawnGeometries(mesh).size(), 1u);

    // Fewer vertices, or other indices, are checked again.
    mesh->mVertices->SetQuantity(2);
    EXPECT_TRUE(rig.DrawnGeometries(mesh).empty());
    mesh->mVertices->SetQuantity(4);
    EXPECT_EQ(rig.DrawnGeometries(mesh).size(), 1u);
    // Index 5 is beyond the quad's 4 vertices.
    mesh->mIndices = new IntArray(3, new int[3]{0, 1, 5}, 1);
    EXPECT_TRUE(rig.DrawnGeometries(mesh).empty());

    // One index array under meshes of different vertex counts: each its own verdict.
    SmartPointer<TriMesh> small = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<TriMesh> large = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    large->mVertices = new Vector3fArray(6, new Vector3f[6], 1);
    large->mIndices = new IntArray(3, new int[3]{0, 4, 5}, 1);
    // Indices {0, 4, 5} fit the 6 vertices of large but not the 4 of small.
    small->mIndices = large->mIndices;
    // The second round shows that one mesh's kept verdict is not reused for the other.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_FALSE(small->IndicesFit()) << "round " << round;
        EXPECT_TRUE(large->IndicesFit()) << "round " << round;
    }
}

TEST(RendererTest, ANodeEffectsTexturesFollowTheGeometrysOwnOnTheFreeUnits)
{
    SceneRig rig;
    RecordingRenderer& renderer = rig.mRenderer;
    SmartPointer<Node> node(new Node);
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    node->AttachChild(mesh);
    SmartPointer<Effect> own = TexturedEffect(3, 3);
    SmartPointer<Effect> shared = TexturedEffect(2, 2);
    // Generation mode 3 for the node effect's first texture, which shows up in SetupTexGen and at
    // teardown.
    shared->mTextures[0]->mTexGenMode = 3;
    // The node effect uses the draw function that draws its children.
    shared->mDraw = RecordingRenderer::ChildrenDrawFunction();
    mesh->AddEffect(own);
    node->AddEffect(shared);
    node->Bind(&renderer, 0);
    node->UpdateGeometricState(0.0, true);
    node->UpdateRenderState();

    EXPECT_EQ(rig.DrawnGeometries(node), std::vector<const void*>{mesh.Get()});
    const std::vector<Call> draw = renderer.GetDraw(1);
    // EnableTexture carries a unit and a texture index. The mesh's three textures fill units 0 to
    // 2, and the node effect's first texture takes unit 3.
    EXPECT_THAT(Only(draw, "EnableTexture"),
        testing::ElementsAre(Call{"EnableTexture", {0, 0}, {}, own.Get()}, Call{"EnableTexture", {1, 1}, {}, own.Get()},
            Call{"EnableTexture", {2, 2}, {}, own.Get()}, Call{"EnableTexture", {3, 0}, {}, shared.Get()}))
        << "the node effect's second texture finds no unit";
    EXPECT_THAT(Only(draw, "SetupTexGen"), testing::ElementsAre(Call{"SetupTexGen", {3, 0}, {}, shared.Get()}));
    // Generation is switched off on every unit the draw used, the node effect's too;
    // the unit keeps the mode of the texture set up on it for that.
    EXPECT_THAT(Only(draw, "DisableTexGen"),
        testing::ElementsAre(Call{"DisableTexGen", {3, 0, 0}}, Call{"DisableTexGen", {0, -1, 0}},
            Call{"DisableTexGen", {1, -1, 0}}, Call{"DisableTexGen", {2, -1, 0}}, Call{"DisableTexGen", {3, -1, 3}}));
    // Four units are bound: three by the mesh and one by the node effect.
    EXPECT_EQ(renderer.GetTextureBinds(), 4);
    EXPECT_EQ(Only(draw, "DisableTexture").size(), 4u);

    // A plain or a shader effect on a node has a geometry's draw function, and the
    // node no geometry: its subtree is drawn as if the node had no effect, not
    // dropped, and the node keeps its effect.
    for (const Effect::DrawFunction draw : {&Renderer::DrawPrimitive, &Renderer::DrawShader})
    {
        // These draw functions expect a geometry.
        shared->mDraw = draw;
        renderer.ClearCalls();
        EXPECT_EQ(rig.DrawnGeometries(node), std::vector<const void*>{mesh.Get()});
        EXPECT_EQ(Only(renderer.GetDraw(1), "EnableTexture").size(), 3u) << "the mesh's own textures only";
        EXPECT_EQ(node->GetCurrentEffect(), shared.Get());
    }
}

TEST(RendererTest, APlainDrawTurnsOffItsUnitsAndTheSceneEndResetsEveryUnit)
{
    TwoQuads scene;
    RecordingRenderer& renderer = scene.rig.mRenderer;
    // Three textures on the first quad and one on the second.
    scene.first->AddEffect(TexturedEffect(3, 2));
    scene.second->AddEffect(TexturedEffect(1, 1));
    scene.root->Bind(&renderer, 0);
    renderer.ClearCalls();
    renderer.BeginScene(scene.rig.mCamera);
    scene.root->OnDraw(&renderer, 0);
    // The first draw turns off each of its three units before it ends.
    EXPECT_EQ(Only(renderer.GetDraw(1), "DisableTexture").size(), 3u);
    // The units the first draw turned off hold no texture: the second has none to
    // free.
    EXPECT_TRUE(Only(renderer.GetDraw(2), "DisableLockableTexture").empty());
    // After both draws, no unit holds a texture.
    for (int unit = 0; unit < renderer.GetTextureUnitCount(); ++unit)
    {
        EXPECT_EQ(renderer.GetBoundTexture(unit), nullptr) << unit;
    }

    renderer.ClearCalls();
    renderer.EndScene();
    const std::span<const Call> calls = renderer.GetCalls();
    EXPECT_TRUE(Only(calls, "DisableLockableTexture").empty());
    // EndScene resets texture generation on all four of the rig's units, with no lockable texture
    // to free.
    EXPECT_EQ(Only(calls, "DisableTexGen").size(), 4u) << "every unit";
}

TEST(RendererTest, CachesForgetObjectsThatGoWithinAScene)
{
    // A state and a texture go in the middle of a scene; a new state, which may
    // take the freed one's address, is still applied, and the texture's unit,
    // left on by a lockable draw, is still switched off by the next draw that
    // leaves it free.
    TwoQuads scene;
    RecordingRenderer& renderer = scene.rig.mRenderer;
    SmartPointer<FogState> fog(new FogState);
    scene.first->AttachGlobalState(fog);
    SmartPointer<LMesh> lockable = LockableQuad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<LockableEffect> effect = TexturedLockableEffect(1, 0);
    lockable->AddLockableEffect(effect);
    scene.root->Bind(&renderer, 0);
    lockable->Bind(&renderer, 0);
    scene.root->UpdateRenderState();
    renderer.BeginScene(scene.rig.mCamera);
    scene.first->OnDraw(&renderer, 0);
    // With states off, the lockable draw leaves the first quad's fog in the cache for the check
    // below.
    renderer.mGlobalStatesEnabled = false;
    renderer.DrawLockable(lockable);
    renderer.mGlobalStatesEnabled = true;
    ASSERT_EQ(renderer.GetCachedState(GlobalState::FOG), fog.Get());
    ASSERT_EQ(renderer.GetBoundTexture(0), effect->mTextures[0].Get());

    scene.first->DetachAllGlobalStates();
    scene.first->UpdateRenderState();
    // The last references go, and the renderer's caches must not keep them.
    fog = nullptr;
    effect->mTextures[0] = nullptr;
    EXPECT_EQ(renderer.GetCachedState(GlobalState::FOG), nullptr);
    EXPECT_EQ(renderer.GetBoundTexture(0), nullptr);
    // The unit is still marked as bound, although its texture reads null.
    EXPECT_TRUE(renderer.IsTextureUnitBound(0));

    SmartPointer<FogState> next(new FogState);
    scene.second->AttachGlobalState(next);
    scene.second->UpdateRenderState();
    renderer.ClearCalls();
    scene.second->OnDraw(&renderer, 0);
    // The new fog is applied even if it sits at the freed fog's address, because the cache forgot
    // the old one.
    const std::vector<Call> fogs = Only(renderer.GetCalls(), "SetFogState");
    ASSERT_EQ(fogs.size(), 1u);
    EXPECT_EQ(fogs[0].object, next.Get());
    // The second quad has no texture on unit 0, so its draw releases the unit that the lockable
    // draw left on.
    EXPECT_THAT(Only(renderer.GetCalls(), "DisableLockableTexture"),
        testing::ElementsAre(Call{"DisableLockableTexture", {0, 0}}));
    EXPECT_FALSE(renderer.IsTextureUnitBound(0));
    renderer.EndScene();
}

TEST(RendererTest, TheCameraTheCullerAndDeferredDrawsReadNullOnceGone)
{
    TwoQuads scene;
    RecordingRenderer& renderer = scene.rig.mRenderer;
    {
        SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
        renderer.BeginScene(camera);
        SmartPointer<Effect> culler(new Effect);
        // Both owners go at the end of this block, and the renderer's references then read null.
        renderer.mCullerEffect = culler;
    }
    EXPECT_EQ(renderer.GetCamera(), nullptr);
    EXPECT_EQ(renderer.mCullerEffect.Get(), nullptr);
    renderer.ClearCalls();
    scene.root->OnDraw(&renderer, 0);
    EXPECT_TRUE(Only(renderer.GetCalls(), "DrawElements").empty()) << "nothing is drawn without a camera";
    renderer.EndScene();

    // In deferred mode, draws are recorded in a list instead of being drawn.
    renderer.mDeferred = true;
    {
        const SmartPointer<TriMesh> gone = Quad(Vector3f(0.0f, 0.0f, -10.0f));
        gone->UpdateGeometricState(0.0, true);
        renderer.BeginScene(scene.rig.mCamera);
        gone->OnDraw(&renderer, 0);
        renderer.EndScene();
        ASSERT_EQ(renderer.GetDrawCount(), 1);
        EXPECT_EQ(renderer.GetDrawnObject(0), gone.Get());
    }
    // The list entry outlives its object: the object reads null while the kind stays.
    EXPECT_EQ(renderer.GetDrawnObject(0), nullptr);
    EXPECT_EQ(renderer.GetDrawKind(0), Renderer::DRAW_GEOMETRY);
    renderer.mDeferred = false;
    EXPECT_EQ(scene.rig.DrawnGeometries(scene.root), (std::vector<const void*>{scene.first.Get(), scene.second.Get()}));
}

TEST(RendererTest, TheUnitCountIsKeptToTheTables)
{
    RecordingRenderer renderer;
    renderer.SetTextureUnits(40);
    // The count is clamped: 40 comes down to MAX_TEXTURE_UNITS, and -1 goes up to 0.
    EXPECT_EQ(renderer.GetTextureUnitCount(), Renderer::MAX_TEXTURE_UNITS);
    renderer.SetTextureUnits(-1);
    EXPECT_EQ(renderer.GetTextureUnitCount(), 0);
}

TEST(RendererTest, AnUnbalancedSceneBracketIsReported)
{
    RecordingRenderer renderer;
    TestSupport::LogCapture log;
    // EndScene without a BeginScene logs a message and still lowers the count, to -1.
    renderer.EndScene();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"renderer|Renderer::EndScene: scenecount is not 0"});
    EXPECT_EQ(renderer.GetSceneCount(), -1);
}

TEST(RendererTest, DeferredDrawsAreRecordedAndTheCullerEffectIsAsked)
{
    class Refusing : public Effect
    {
    public:
        bool AcceptsGeometry(Geometry* geometry) override { return geometry != mRefused; }
        Geometry* mRefused = nullptr;
    };
    TwoQuads scene;
    RecordingRenderer& renderer = scene.rig.mRenderer;
    SmartPointer<Refusing> culler(new Refusing);
    // The culler refuses only the first quad.
    culler->mRefused = scene.first;
    renderer.mCullerEffect = culler;
    // An effect on the root makes the root itself the deferred entry.
    scene.root->AddEffect(TexturedEffect(0, 0));
    scene.root->Bind(&renderer, 0);
    renderer.mDeferred = true;
    scene.Draw();
    ASSERT_EQ(renderer.GetDrawCount(), 1);
    // There is one DRAW_NODE entry for the root, even though it holds the refused quad.
    EXPECT_EQ(renderer.GetDrawnObject(0), scene.root.Get());
    EXPECT_EQ(renderer.GetDrawKind(0), Renderer::DRAW_NODE);

    renderer.ResetDrawList();
    scene.root->DetachAllGlobalStates();
    SmartPointer<Node> plain(new Node);
    plain->AttachChild(scene.first);
    plain->AttachChild(scene.second);
    plain->UpdateGeometricState(0.0, true);
    renderer.ClearCalls();
    renderer.BeginScene(scene.rig.mCamera);
    // Without a node effect, each geometry is offered to the culler and only the second quad is
    // recorded; nothing is drawn in deferred mode.
    plain->OnDraw(&renderer, 0);
    renderer.EndScene();
    ASSERT_EQ(renderer.GetDrawCount(), 1);
    EXPECT_EQ(renderer.GetDrawnObject(0), scene.second.Get());
    EXPECT_EQ(renderer.GetDrawKind(0), Renderer::DRAW_GEOMETRY);
    EXPECT_TRUE(Only(renderer.GetCalls(), "DrawElements").empty());

    renderer.mDeferred = false;
    // The culler applies to immediate draws too.
    EXPECT_EQ(scene.rig.DrawnGeometries(plain), std::vector<const void*>{scene.second.Get()});
}

TEST(RendererTest, RenderTargets)
{
    RecordingRenderer renderer;
    // A null texture is accepted.
    EXPECT_TRUE(renderer.BeginRenderTarget(nullptr));
    SmartPointer<Texture> plain(new Texture);
    EXPECT_FALSE(renderer.BeginRenderTarget(plain)) << "not a render-target texture";
    EXPECT_EQ(renderer.GetCurrentRenderTarget(), nullptr);

    SmartPointer<Texture> target(new Texture(nullptr, true));
    target->mTargetWidth = 64;
    target->mTargetHeight = 32;
    target->mMinFilter = Texture::MN_LINEAR;
    // Creation is made to fail, so the begin reports false and the texture keeps no slot.
    renderer.mRenderTargetsFail = true;
    EXPECT_FALSE(renderer.BeginRenderTarget(target));
    EXPECT_EQ(target->mRenderTargetIndex, -1);
    renderer.mRenderTargetsFail = false;

    renderer.ClearCalls();
    ASSERT_TRUE(renderer.BeginRenderTarget(target));
    EXPECT_EQ(Names(renderer.GetCalls()), (std::vector<std::string>{"RenderTarget::Create",
                                              "RenderTarget::ReleaseFromTexture", "RenderTarget::Enable"}));
    EXPECT_EQ(renderer.GetCalls()[0], (Call{"RenderTarget::Create", {64, 32}, {}, target.Get()}));
    EXPECT_EQ(renderer.mLastTargetSettings.mDepthFormat, 3);
    EXPECT_EQ(renderer.mLastTargetSettings.mStencilFormat, 0);
    EXPECT_EQ(renderer.mLastTargetSettings.mBuffering, 1);
    EXPECT_EQ(renderer.mLastTargetSettings.mRenderToTexture, 1) << "no mipmaps for a linear filter";
    // The first target takes slot 0.
    EXPECT_EQ(target->mRenderTargetIndex, 0);
    EXPECT_FALSE(renderer.BeginRenderTarget(plain)) << "a target is active";

    renderer.ClearCalls();
    // Ending disables the target, then binds it back to its texture.
    renderer.EndRenderTarget();
    EXPECT_EQ(Names(renderer.GetCalls()),
        (std::vector<std::string>{"RenderTarget::Disable", "RenderTarget::BindToTexture"}));
    ASSERT_TRUE(renderer.BeginRenderTarget(target));
    renderer.EndRenderTarget();

    // Releasing the texture releases its target once; the slot is taken again.
    renderer.ClearCalls();
    ResourceId id;
    // Releasing a render-target texture destroys its target once and frees the slot; a second
    // release finds nothing.
    EXPECT_TRUE(renderer.ReleaseTexture(id, target));
    EXPECT_EQ(Only(renderer.GetCalls(), "RenderTarget::Destroy").size(), 1u);
    EXPECT_EQ(target->mRenderTargetIndex, -1);
    EXPECT_FALSE(renderer.ReleaseTextureRenderTarget(target));
    SmartPointer<Texture> mipmapped(new Texture(nullptr, true));
    // A default render-target texture takes the freed slot 0; its filter asks for mipmaps.
    ASSERT_TRUE(renderer.BeginRenderTarget(mipmapped));
    EXPECT_EQ(mipmapped->mRenderTargetIndex, 0);
    EXPECT_EQ(renderer.mLastTargetSettings.mRenderToTexture, 2) << "mipmaps for a mipmapping filter";
    renderer.EndRenderTarget();
    EXPECT_TRUE(renderer.ReleaseTextureRenderTarget(mipmapped));

    // Misuse: the active target's texture is released and dropped before the
    // target ends. The renderer's record of it reads null: the end has nothing to
    // read, and the next target starts.
    {
        // The texture is released while its target is active and dropped at the end of the block.
        const SmartPointer<Texture> dropped(new Texture(nullptr, true));
        ASSERT_TRUE(renderer.BeginRenderTarget(dropped));
        EXPECT_TRUE(renderer.ReleaseTexture(id, dropped));
        EXPECT_EQ(renderer.GetCurrentRenderTarget(), dropped.Get());
    }
    // The current target reads null once its texture is gone, and ending it records nothing.
    EXPECT_EQ(renderer.GetCurrentRenderTarget(), nullptr);
    renderer.ClearCalls();
    renderer.EndRenderTarget();
    EXPECT_TRUE(renderer.GetCalls().empty());
    ASSERT_TRUE(renderer.BeginRenderTarget(mipmapped));
    renderer.EndRenderTarget();
    EXPECT_TRUE(renderer.ReleaseTextureRenderTarget(mipmapped));
}

TEST(RendererTest, EachRendererMakesItsOwnRenderTargets)
{
    RecordingRenderer first;
    SmartPointer<Texture> target(new Texture(nullptr, true));
    {
        // The second renderer's targets are its own and are recorded only on it.
        RecordingRenderer second;
        SmartPointer<Texture> other(new Texture(nullptr, true));
        ASSERT_TRUE(second.BeginRenderTarget(other));
        second.EndRenderTarget();
        EXPECT_TRUE(second.ReleaseTextureRenderTarget(other));
        EXPECT_TRUE(Only(first.GetCalls(), "RenderTarget::Create").empty());
    }
    // The second renderer's end leaves the first its functions.
    ASSERT_TRUE(first.BeginRenderTarget(target));
    EXPECT_EQ(Only(first.GetCalls(), "RenderTarget::Create").size(), 1u);
    first.EndRenderTarget();
    EXPECT_TRUE(first.ReleaseTextureRenderTarget(target));
    EXPECT_EQ(Only(first.GetCalls(), "RenderTarget::Destroy").size(), 1u);
}

TEST(RendererTest, ARenderersEndTakesItsTargetsWithIt)
{
    SmartPointer<Texture> kept(new Texture(nullptr, true));
    {
        RecordingRenderer renderer;
        ASSERT_TRUE(renderer.BeginRenderTarget(kept));
        renderer.EndRenderTarget();
        // A target keeps its texture alive: this one goes with the renderer.
        SmartPointer<Texture> dropped(new Texture(nullptr, true));
        ASSERT_TRUE(renderer.BeginRenderTarget(dropped));
        renderer.EndRenderTarget();
        EXPECT_EQ(kept->mRenderTargetIndex, 0);
    }
    // Destroying the renderer destroyed the target of kept and set its index back to -1.
    EXPECT_EQ(kept->mRenderTargetIndex, -1);
    RecordingRenderer again;
    ASSERT_TRUE(again.BeginRenderTarget(kept));
    // A new renderer must create its own target for the same texture.
    EXPECT_EQ(Only(again.GetCalls(), "RenderTarget::Create").size(), 1u);
    again.EndRenderTarget();
}

TEST(RendererTest, TheRecordSplitsPlainAndLockableDraws)
{
    TwoQuads scene;
    RecordingRenderer& renderer = scene.rig.mRenderer;
    renderer.mLightingEnabled = false;
    renderer.ClearCalls();
    renderer.BeginScene(scene.rig.mCamera);
    scene.root->OnDraw(&renderer, 0);
    // The lockable path's sequence, as its draw function records it.
    for (const char* name : {"PrepareDraw", "EnableLockableLighting", "SetLockableWorldTransformation",
             "DrawElements2", "RestoreLockableWorldTransformation", "DisableLockableLighting"})
    {
        // Recorded by hand, in the order the lockable draw function records them.
        renderer.Record(name);
    }
    renderer.EndScene();
    // Lighting is switched off, so the plain draw ends with its vertices, not its lighting.
    EXPECT_EQ(Names(renderer.GetDraw(2)).back(), "DisableVertices") << "without lighting";
    EXPECT_EQ(Names(renderer.GetDraw(3)),
        (std::vector<std::string>{"PrepareDraw", "EnableLockableLighting", "SetLockableWorldTransformation",
            "DrawElements2", "RestoreLockableWorldTransformation", "DisableLockableLighting"}));
    EXPECT_TRUE(renderer.GetDraw(4).empty()) << "the scene's end is no draw";
}

TEST(RendererTest, TheTextureManagersHooks)
{
    RecordingRenderer renderer;
    ASSERT_NE(renderer.GetTextureManager(), nullptr);
    EXPECT_TRUE(renderer.IsAvailable());
    renderer.mAvailable = false;
    EXPECT_FALSE(renderer.IsAvailable());
    SmartPointer<Texture> texture(new Texture);
    ResourceId id;
    // The request is recorded, and a name is handed back through the id.
    renderer.CreateTexture(id, texture, nullptr, 2);
    unsigned name = 0;
    id.Get(4, &name);
    EXPECT_NE(name, 0u);
    EXPECT_EQ(Only(renderer.GetCalls(), "CreateTexture")[0], (Call{"CreateTexture", {2, -1}, {}, texture.Get()}));
    // The plain texture has no render target to release, so the call returns false, yet the id's
    // name is cleared.
    EXPECT_FALSE(renderer.ReleaseTexture(id, texture));
    id.Get(4, &name);
    EXPECT_EQ(name, 0u);
}

TEST(RendererTest, ADyingArrayIsReleasedByEveryRendererKeepingACopy)
{
    RecordingRenderer first;
    RecordingRenderer second;
    SmartPointer<Vector3fArray> vertices(new Vector3fArray(0, nullptr, 2));
    const void* address = vertices.Get();
    first.HoldVertices(vertices);
    second.HoldVertices(vertices);
    // The array's last reference goes, and each renderer holding it receives a release for its
    // address.
    vertices = nullptr;
    for (const RecordingRenderer* renderer : {&first, &second})
    {
        const std::vector<Call> released = Only(renderer->GetCalls(), "ReleaseVector3Array");
        ASSERT_EQ(released.size(), 1u);
        EXPECT_EQ(released[0].object, address);
    }
}

TEST(RendererTest, ADyingRendererLeavesNoBindingBehind)
{
    SmartPointer<Vector3fArray> vertices(new Vector3fArray(0, nullptr, 2));
    {
        RecordingRenderer first;
        RecordingRenderer second;
        first.HoldVertices(vertices);
        second.HoldVertices(vertices);
        // Each HoldVertices adds one binding to the array.
        ASSERT_EQ(vertices->GetBindings().GetQuantity(), 2);
    }
    // Each renderer removes its binding from the array when it is destroyed.
    EXPECT_EQ(vertices->GetBindings().GetQuantity(), 0);
}

TEST(RendererTest, ShaderConstantSources)
{
    SceneRig rig;
    RecordingRenderer& renderer = rig.mRenderer;
    rig.mCamera->SetLocation(Vector3f(1.0f, 2.0f, 3.0f), false);
    // The camera sources below return these axes as they were given.
    rig.mCamera->SetAxes(Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), false);
    rig.mCamera->UpdateGeometricState(0.0, true);
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<FogState> fog(new FogState);
    fog->mEnabled = true;
    fog->mStart = 2.0f;
    fog->mEnd = 30.0f;
    fog->mDensity = 0.5f;
    fog->mColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    mesh->AttachGlobalState(fog);
    SmartPointer<Light> light(new Light(Light::LT_SPOT));
    // The light's position (4, 5, 6) and direction (0, -1, 0) are what sources 15 and 16 report.
    light->SetFrame(Vector3f(4.0f, 5.0f, 6.0f), Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),
        Vector3f(1.0f, 0.0f, 0.0f));
    light->mAmbient = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    light->mAngle = 0.5f;
    light->mExponent = 2.0f;
    light->mConstant = 0.5f;
    light->mLinear = 0.25f;
    light->mQuadratic = 0.125f;
    light->mIntensity = 3.0f;
    mesh->AttachLight(light);
    mesh->UpdateRenderState();
    renderer.BeginScene(rig.mCamera);
    renderer.SetCurrentGeometry(mesh);

    struct Case
    {
        int type;
        int option;
        bool written;
        float value[4];
    };
    // Source 4 writes the camera position with w = 1. Sources 5, 6 and 7 write the third, second
    // and first axes given to SetAxes with w = 0, and option 2 negates source 5. Sources 8 and 9
    // write the fog colour and its start, end and density. Source 20 writes the angle, its cosine
    // and sine (about 0.878 and 0.479 for 0.5), then the exponent. Source 21 writes the constant,
    // linear and quadratic terms, then the intensity.
    const Case cases[] = {
        {4, 0, true, {1.0f, 2.0f, 3.0f, 1.0f}},
        {5, 0, true, {1.0f, 0.0f, 0.0f, 0.0f}},
        {5, 2, true, {-1.0f, 0.0f, 0.0f, 0.0f}},
        {6, 0, true, {0.0f, 1.0f, 0.0f, 0.0f}},
        {7, 0, true, {0.0f, 0.0f, 1.0f, 0.0f}},
        {8, 0, true, {0.1f, 0.2f, 0.3f, 0.4f}},
        {9, 0, true, {2.0f, 30.0f, 0.5f, 1.0f}},
        {10, 0, true, {0.0f, 0.0f, 0.0f, 1.0f}},
        {11, 0, true, {0.2f, 0.2f, 0.2f, 1.0f}},
        {12, 0, true, {0.8f, 0.8f, 0.8f, 1.0f}},
        {13, 0, true, {0.0f, 0.0f, 0.0f, 1.0f}},
        {14, 0, true, {1.0f, 0.0f, 0.0f, 0.0f}},
        {15, 0, true, {4.0f, 5.0f, 6.0f, 1.0f}},
        {15, 1, false, {}},
        {16, 0, true, {0.0f, -1.0f, 0.0f, 0.0f}},
        {16, 1, true, {0.0f, 0.0f, 0.0f, 1.0f}},
        {17, 0, true, {0.5f, 0.5f, 0.5f, 1.0f}},
        {18, 0, true, {0.0f, 0.0f, 0.0f, 1.0f}},
        {19, -1, false, {}},
        {20, 0, true, {0.5f, std::cos(0.5f), std::sin(0.5f), 2.0f}},
        {21, 0, true, {0.5f, 0.25f, 0.125f, 3.0f}},
    };
    for (const Case& c : cases)
    {
        // Refilled for each case, so a source that writes nothing leaves -7 in place.
        float destination[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
        (renderer.*Renderer::SHADER_CONSTANT_SOURCES[c.type])(c.option, destination);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(destination[i], c.written ? c.value[i] : -7.0f)
                << "source " << c.type << " option " << c.option << " component " << i;
        }
    }
    // With the light off, its ambient reads as black.
    light->mOn = false;
    float ambient[4] = {};
    renderer.GetLightAmbient(0, ambient);
    EXPECT_EQ(ambient[0], 0.0f) << "a light that is off gives black";

    // The matrix sources are the concrete renderer's.
    float matrix[16];
    (renderer.*Renderer::SHADER_CONSTANT_SOURCES[3])(1, matrix);
    EXPECT_EQ(Names(renderer.GetCalls(), "SetConstant"), std::vector<std::string>{"SetConstantWorldViewProjectionMatrix"});
    // Without a current geometry the geometry's sources write nothing.
    renderer.SetCurrentGeometry(nullptr);
    float untouched[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    renderer.GetFogColor(0, untouched);
    EXPECT_EQ(untouched[0], -7.0f);
    renderer.EndScene();
}

/*
 * Checks that each loadable scene class survives a save and a load. Entries pairs every class name
 * with a builder that moves the object off its defaults; one test runs ExpectRoundTrip on each
 * entry, and another checks the table against the classes the object system can create under the
 * listed roots. A round trip compares the loader with the saver, so a third test pins some records
 * to hand-written bytes. Fields renders a record and WritePart writes its parent parts.
 * ReferencedObjects supplies the objects its ids point to, and each Pinned check inspects the
 * loaded object before its saved bytes are compared with the same fields again.
 */
#include "ObjectFiles.h"
#include "RoundTrip.h"
#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "foundation/resource/Vector4fArray.h"
#include "imaging/Texture.h"
#include "scene/SceneClasses.h"
#include "scene/vertexdata/VertexAccess.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Every field of the state moved off its default.
template <class S>
SmartPointer<Object> ChangedState()
{
    // S must supply a static Fields() returning a tuple of pointers to its members; std::apply
    // unpacks them and the fold applies change to each field in turn, so a field left out of
    // Fields() keeps its default and no round trip sees it.
    SmartPointer<S> state(new S);
    S& self = *state;
    std::apply(
        [&self](auto... fields) {
            auto change = [](auto& value) {
                using T = std::remove_reference_t<decltype(value)>;
                // Each branch gives a value unlike the one before it: a bool flips, so true comes
                // back as false.
                if constexpr (std::is_same_v<T, bool>)
                {
                    value = !value;
                }
                else if constexpr (std::is_same_v<T, ColorRGBA>)
                {
                    // Each channel moves by a different amount, so a load that swapped two
                    // channels would not give the same colour back: red 0 becomes 0.25 and an
                    // alpha of 1 becomes 0.5.
                    value = ColorRGBA(value.r + 0.25f, value.g + 0.5f, value.b + 0.75f, value.a - 0.5f);
                }
                else if constexpr (std::is_same_v<T, float>)
                {
                    value += 0.5f;
                }
                else
                {
                    // Any other field, an integer or enumeration, is raised by 3 and cast back to
                    // its own type, so a field of 1 becomes 4; the result may name no enumerator.
                    value = static_cast<T>(value + 3);
                }
            };
            (change(self.*fields), ...);
        },
        S::Fields());
    return state;
}

// Each list gets a different length, RGB colours two, RGBA colours one, textures two and UVs one,
// so a count read into the wrong list shows up as a mismatch.
SmartPointer<Effect> ColouredEffect()
{
    SmartPointer<Effect> effect(new Effect);
    effect->mColorRGBs = new ColorRGBArray(2, new ColorRGB[2]{ColorRGB(1, 0, 0), ColorRGB(0, 1, 0)}, 1);
    effect->mColorRGBAs = new ColorRGBAArray(1, new ColorRGBA[1]{ColorRGBA(0, 0, 1, 0.5f)}, 2);
    // A texture reached from an effect is saved as an external reference, which
    // loads only through a stream set: the slots stay empty here.
    effect->mTextures.Append(nullptr);
    effect->mTextures.Append(nullptr);
    effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(1, new Vector2f[1]{Vector2f(0.5f, 1)}, 1)));
    return effect;
}

// A user block of two registers from the base register.
SmartPointer<ShaderConstant> UserConstant(int baseRegister)
{
    SmartPointer<ShaderConstant> constant(new ShaderConstant(ShaderConstant::USER_VALUES, 7, baseRegister, 2));
    // The two registers hold distinct values, negatives and fractions among them, so a register
    // saved out of order or cut short comes back different.
    constant->SetRegister(0, 1.0f, 2.0f, 3.0f, 4.0f);
    constant->SetRegister(1, -1.0f, 0.5f, 0.25f, 8.0f);
    return constant;
}

SmartPointer<VertexShader> DressedVertexShader()
{
    SmartPointer<VertexShader> shader(new VertexShader);
    // A user block at register 10 and a one-register light-direction constant at register 4 put
    // constants of two kinds into the list.
    shader->mConstants.Append(UserConstant(10));
    shader->mConstants.Append(
        SmartPointer<ShaderConstant>(new ShaderConstant(ShaderConstant::LIGHT_DIRECTION, 0, 4, 1)));
    // The arrays fill scattered slots, 8, 2 and 15, and leave the others empty, so a load that
    // packed them into the first slots would not match.
    shader->mVector2fArrays[8] = new Vector2fArray(1, new Vector2f[1]{Vector2f(0.5f, 1.0f)}, 1);
    shader->mVector3fArrays[2] = new Vector3fArray(1, new Vector3f[1]{Vector3f(0.0f, 0.0f, 1.0f)}, 1);
    shader->mVector4fArrays[15] = new Vector4fArray(1, new Vector4f[1]{Vector4f(1.0f, 2.0f, 3.0f, 4.0f)}, 1);
    return shader;
}

template <class E>
SmartPointer<Object> ShaderEffectOf(bool pixelShader)
{
    SmartPointer<E> effect(new E);
    // CopyTo carries the coloured effect's arrays and texture slots into E, so a shader-effect
    // round trip also covers the Effect part of its record.
    ColouredEffect()->CopyTo(effect);
    effect->mVertexShader = DressedVertexShader();
    // SkinningEffect is built without a pixel shader and ShaderEffect with one, so both the empty
    // and the filled slot are saved.
    if (pixelShader)
    {
        effect->mPixelShader = new PixelShader;
    }
    return effect;
}

// A flight between two straight paths, a third curve beside them.
SmartPointer<Object> DressedSplineCamera()
{
    SmartPointer<SplineCamera> flight(new SplineCamera);
    // The curves have different end points and third arguments, so a load that exchanged two of
    // them would not match.
    flight->mPositionCurve = StraightCurve(Vector3f(0, 0, 0), Vector3f(5, 0, 0), 1.0f);
    flight->mTargetCurve = StraightCurve(Vector3f(0, 0, -5), Vector3f(5, 1, -5), 0.5f);
    flight->mThirdCurve = StraightCurve(Vector3f(1, 1, 1), Vector3f(2, 2, 2), 0.25f).Get();
    // The two speeds, 0.5 and 2.0, differ, so swapping them on load shows up.
    flight->mLoop = true;
    flight->mPositionSpeed = 0.5f;
    flight->mTargetSpeed = 2.0f;
    return flight;
}

SmartPointer<Object> DressedReplayCamera()
{
    SmartPointer<ReplayCamera> camera(new ReplayCamera);
    // Fills the 4×4 placement row by row with 0.5·i, so every entry differs: i = 6 puts 3.0 at row
    // 1, column 2, and a transposed load would put it at row 2, column 1.
    for (int i = 0; i < 16; ++i)
    {
        camera->mPlacement(i / 4, i % 4) = 0.5f * static_cast<float>(i);
    }
    camera->mActivationBox.center = Vector3f(1, 2, 3);
    camera->mActivationBox.extent[1] = 4.0f;
    camera->mInitialRailSpeed = 1.5f;
    camera->mMaxAcceleration = 2.0f;
    camera->mMaxDeceleration = 3.0f;
    camera->mInitialFieldOfView = 40.0f;
    camera->mBaseFieldOfView = 50.0f;
    camera->mZoomFactor = 0.75f;
    camera->mLookAtSpeed = 6.0f;
    camera->mFieldOfViewRate = 7.0f;
    camera->mRoll = 0.125f;
    // The stored value is negative, so its sign has to survive the round trip.
    camera->mPriority = 3;
    camera->mLookMode = ReplayCamera::LOOK_ALONG_RAIL;
    camera->mStoredValue = -4;
    camera->mProgressCurve = StraightCurve(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 1.0f);
    camera->mRailCurve = StraightCurve(Vector3f(0, 5, 0), Vector3f(0, 5, 10), 2.0f);
    return camera;
}

// A shadow mesh of a quad's shape under a quad, made by its controller from the
// quad in a directional light.
SmartPointer<ShadowMesh> DressedShadowMesh()
{
    // The shadow mesh takes the quad's vertex and index arrays and computes its model bound from
    // them before the reference is set.
    SmartPointer<ShadowMesh> mesh(new ShadowMesh);
    const SmartPointer<TriMesh> shape = Quad(Vector3f(0, 0, 0));
    mesh->mVertices = shape->mVertices;
    mesh->mIndices = shape->mIndices;
    mesh->UpdateModelBound();
    mesh->mReference.mMesh = Quad(Vector3f(0, 3, 0)).Get();
    mesh->mReference.mNode = SmartPointer<Node>(new Node).Get();
    // The controller makes the shadow from its sources, here only the reference quad 3 units
    // above, under a directional light; attaching it gives the mesh a controller in its
    // SceneObject part.
    SmartPointer<ShadowMeshController> controller(new ShadowMeshController);
    controller->mLight = new Light(Light::LT_DIRECTIONAL);
    Array<SmartPointer<Geometry>> sources(0, 1);
    sources.Append(mesh->mReference.mMesh);
    controller->SetSources(sources);
    mesh->AttachController(controller);
    return mesh;
}

// A quad decal with texture coordinates and colours, its flags off their defaults.
SmartPointer<Decal> DressedDecal(int sequence)
{
    // The sequence number also sets the quad's depth, so decals built with 1 and 2 differ in both
    // their vertices and their number.
    const SmartPointer<TriMesh> shape = Quad(Vector3f(0, 0, static_cast<float>(sequence)));
    SmartPointer<Decal> decal(new Decal);
    decal->mVertices = shape->mVertices;
    decal->mIndices = shape->mIndices;
    decal->UpdateModelBound();
    decal->mTextureCoordinates =
        new Vector2fArray(4, new Vector2f[4]{Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)}, 1);
    decal->mColors = new ColorRGBAArray(4, new ColorRGBA[4]{ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 1, 0, 1),
        ColorRGBA(0, 0, 1, 1), ColorRGBA(1, 1, 1, 0.5f)}, 1);
    decal->mSequenceNumber = sequence;
    // The flags are set to a fixed mix, two true and one false, which the load must bring back.
    decal->mKept = true;
    decal->mChanged = true;
    decal->mHidden = false;
    return decal;
}

SmartPointer<Object> DressedDecalMesh()
{
    SmartPointer<DecalMesh> mesh(new DecalMesh);
    const SmartPointer<TriMesh> shape = Quad(Vector3f(0, 0, 0));
    mesh->mVertices = shape->mVertices;
    mesh->mIndices = shape->mIndices;
    // The array is value-initialised, so all four pairs are zero.
    mesh->mTextureCoordinates = new Vector2fArray(4, new Vector2f[4](), 1);
    // A capacity of 8 with two decals added, sequences 1 and 2, so the saved count differs from
    // the capacity.
    mesh->mMaxDecalQuantity = 8;
    mesh->mStoredValue = 3;
    mesh->AddDecal(DressedDecal(1));
    mesh->AddDecal(DressedDecal(2));
    return mesh;
}

// Moves the spatial off the defaults that every spatial shares.
void Dress(Spatial& spatial)
{
    // A rotation of 0.3 radians about y, unequal scales and a translation make each part of the
    // local transformation distinct.
    spatial.mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 0.3f));
    spatial.mLocal.SetScale(Vector3f(1.0f, 2.0f, 3.0f));
    spatial.mLocal.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
    // Runs the geometric update at time 0 so the world state follows the new local transformation
    // before anything is saved.
    spatial.UpdateGeometricState(0.0, true);
    spatial.mForceCull = true;
}

SmartPointer<Object> DressedNode(Node* node)
{
    // The node is taken into a smart pointer before anything else, so it is owned through the
    // calls below and handed back as held.
    SmartPointer<Node> held(node);
    Dress(*node);
    // Children go into slots 0 and 2 with slot 1 left empty, so the saved child list has a gap to
    // keep.
    node->SetChild(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->SetChild(2, SmartPointer<Light>(new Light(Light::LT_POINT)));
    // Two global states, two lights and two effects (one coloured, one empty): lists of two, as
    // the Node entries' reverses flag and spatialEffects count of 2 describe.
    node->AttachGlobalState(SmartPointer<FogState>(new FogState));
    node->AttachGlobalState(SmartPointer<AlphaState>(new AlphaState));
    node->AttachLight(SmartPointer<Light>(new Light));
    node->AttachLight(SmartPointer<Light>(new Light(Light::LT_SPOT)));
    node->AddEffect(ColouredEffect());
    node->AddEffect(SmartPointer<Effect>(new Effect));
    RecordingRenderer renderer;
    // The renderer is local to this function and is destroyed at return, before the round trip
    // saves the node.
    node->Bind(&renderer, 0);
    // The flag is set after binding, so the saved record carries it set.
    node->mWorldIsCurrent = true;
    return held;
}

// A level-of-detail node with a range for each of its three slots.
SmartPointer<Object> DressedLod(DlodNode* node, bool initModelBound = false)
{
    for (int i = 0; i < 3; ++i)
    {
        // Slot i gets the range [10i, 10(i+1)], so the slots hold 0–10, 10–20 and 20–30 and a
        // shift between slots shows.
        node->SetModelDistance(i, 10.0f * i, 10.0f * (i + 1));
    }
    node->mModelCenter = Vector3f(1.0f, -2.0f, 3.0f);
    node->mDistanceOffset = 1.5f;
    // The camera is set before DressedNode takes ownership of the node.
    node->mLodCamera = new PerspectiveCamera;
    SmartPointer<Object> held = DressedNode(node);
    if (initModelBound)
    {
        // Callers pass true only for the selective-update and skinning variants; the static_cast
        // is unchecked, so a node that is not a SelectiveUpdateDlodNode must never reach it.
        static_cast<SelectiveUpdateDlodNode*>(node)->InitModelBound();
    }
    return held;
}

template <class C>
SmartPointer<Object> DressedCamera()
{
    SmartPointer<C> camera(new C);
    // Every frustum and viewport value is distinct, so any two exchanged on load would not match.
    camera->SetFrustum(-2.0f, 1.0f, -0.5f, 0.75f, 0.5f, 500.0f);
    camera->SetViewport(0.1f, 0.9f, 0.8f, 0.2f);
    camera->SetLocation(Vector3f(1.0f, 2.0f, 3.0f), false);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

// A vertex interface of three vertices with positions and texture coordinates
// counting up.
SmartPointer<VertexInterface> FilledVertices()
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_STATIC, String("position"));
    // The access loop asks for each element by its semantic and by the index given here as the
    // third argument, 0 for position and 1 for uv1.
    declaration->AddElement(6, 1, 1, VertexDeclaration::USAGE_READ_BACK, String("uv1"));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 3));
    for (int semantic : {0, 6})
    {
        VertexAccess* access = vertices->GetVertexAccess(VertexInterface::WRITE, semantic, semantic == 6 ? 1 : 0);
        for (int b = 0; b < access->mCount * access->mStride; ++b)
        {
            // Byte b of semantic s gets s + b, cut to a byte, so the two streams start at 0 and 6
            // and count up: byte 3 of uv1 is 9. Swapped or shifted streams would change the bytes.
            access->mData[b] = static_cast<unsigned char>(semantic + b);
        }
        vertices->ReleaseVertexAccess(access);
    }
    // Only 2 of the 3 vertices are active, so the active quantity and the capacity are saved as
    // different numbers.
    vertices->SetActiveQuantity(2);
    return vertices;
}

SmartPointer<IndexInterface> FilledIndices()
{
    SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_DYNAMIC, 4));
    VertexAccess* access = indices->GetIndexAccess(IndexInterface::WRITE);
    const int values[4] = {3, 1, 2, 0};
    // The four values are copied as 4-byte ints, so the access buffer must hold at least 16 bytes;
    // the order 3, 1, 2, 0 is neither sorted nor reversed.
    std::memcpy(access->mData, values, sizeof(values));
    indices->ReleaseIndexAccess(access);
    // Active quantity 3 of capacity 4, again so the two counts differ.
    indices->SetActiveQuantity(3);
    return indices;
}

SmartPointer<LockableEffect> DressedLockableEffect()
{
    SmartPointer<LockableEffect> effect(new LockableEffect);
    effect->SetVertexInterface(FilledVertices());
    // Reached from the effect, textures save as external references: the slots
    // load empty here.
    effect->mTextures.Append(nullptr);
    effect->mTextures.Append(nullptr);
    // One transform has every field set and mActive 1, the other stays default, so both the active
    // and the inactive form are saved.
    TextureTransform transform;
    transform.mMatrix = Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.5f);
    transform.mScale = Vector3f(2.0f, 3.0f, 1.0f);
    transform.mTranslation = Vector3f(0.25f, 0.5f, 0.0f);
    transform.mActive = 1;
    effect->mTransforms.Append(transform);
    effect->mTransforms.Append(TextureTransform());
    return effect;
}

SmartPointer<Object> DressedLockable(LMesh* mesh)
{
    // Owned first, as in DressedNode.
    SmartPointer<LMesh> held(mesh);
    Dress(*mesh);
    // The box bound is put in before the update, so UpdateModelBound works on a box rather than on
    // whatever bound the mesh started with.
    mesh->mModelBound = new BoxBV;
    mesh->UpdateModelBound();
    // Both lockable effects go in before Bind, which gives the effects' interfaces device buffers
    // and binds their textures.
    mesh->AddLockableEffect(DressedLockableEffect());
    mesh->AddLockableEffect(TexturedLockableEffect(0, 0));
    RecordingRenderer renderer;
    // The renderer lives only for this call; it releases the fake device buffers Bind made when it
    // is destroyed at return, before the round trip saves the mesh.
    mesh->Bind(&renderer, 0);
    return held;
}

SmartPointer<Object> LoadVisibilityRecord(const std::string& name)
{
    // Loads a stored record from the scene/visibility test data; the sliced-mesh entries
    // dereference the result as a Spatial without a null check, so the file must exist and load.
    const std::string bytes = TestSupport::ReadFile(TestSupport::DataPath("scene/visibility/" + name + ".bin"));
    return Load(Bytes(bytes.begin(), bytes.end()));
}

std::vector<RoundTripEntry> Entries()
{
    // The builders are lambdas or function pointers, so building the table makes no objects; only
    // ExpectRoundTrip calls them. Each name must match its class's Rtti name exactly for the
    // coverage test.
    return {
        {"Wm3.SphereBV",
            [] {
                SmartPointer<SphereBV> sphere(new SphereBV);
                sphere->SetCenter(Vector3f(1.0f, 2.0f, 3.0f));
                sphere->SetRadius(4.0f);
                return SmartPointer<Object>(sphere);
            },
            false, -1},
        {"Wm3.BoxBV",
            [] {
                SmartPointer<BoxBV> box(new BoxBV);
                const Vector3f points[3] = {Vector3f(1, 2, 3), Vector3f(-4, 0, 1), Vector3f(2, 2, -2)};
                // The box is fitted to three points, so its centre, axes and extents come from
                // ComputeFromData and are not set by hand.
                box->ComputeFromData(3, points);
                return SmartPointer<Object>(box);
            },
            false, -1},
        {"Wm3.AlphaState", ChangedState<AlphaState>, false, -1},
        {"Wm3.CullState", ChangedState<CullState>, false, -1},
        {"Wm3.DitherState", ChangedState<DitherState>, false, -1},
        {"Wm3.FogState", ChangedState<FogState>, false, -1},
        {"Wm3.MaterialState", ChangedState<MaterialState>, false, -1},
        {"Wm3.ShadeState", ChangedState<ShadeState>, false, -1},
        {"Wm3.WireframeState", ChangedState<WireframeState>, false, -1},
        {"Wm3.ZBufferState", ChangedState<ZBufferState>, false, -1},
        {"Wm3.StencilBufferState", ChangedState<StencilBufferState>, false, -1},
        {"Wm3.ColorState", ChangedState<ColorState>, false, -1},
        {"Wm3.ShadowState", ChangedState<ShadowState>, false, -1},
        {"Wm3.ZBiasState", ChangedState<ZBiasState>, false, -1},
        {"Wm3.ColorBufferState", ChangedState<ColorBufferState>, false, -1},
        {"Wm3.Node", [] { return DressedNode(new Node(3, 2)); }, true, 2},
        {"Wm3.SwitchNode",
            [] {
                auto* node = new SwitchNode(3, 2);
                // Child 2 is the last slot, which DressedNode fills with the point light.
                node->SetActiveChild(2);
                return DressedNode(node);
            },
            true, 2},
        {"Wm3.BillboardNode", [] { return DressedNode(new BillboardNode(3, 2)); }, true, 2},
        {"Wm3.ScalingBillboardNode",
            [] {
                auto* node = new ScalingBillboardNode(3, 2);
                node->mMaxDistance = 50.0f;
                node->mHidden = true;
                return DressedNode(node);
            },
            true, 2},
        {"Wm3.DlodNode", [] { return DressedLod(new DlodNode(3, 2)); }, true, 2},
        {"Wm3.DlodNodeDraw", [] { return DressedLod(new DlodNodeDraw(3, 2)); }, true, 2},
        {"Wm3.SelectiveUpdateDlodNode", [] { return DressedLod(new SelectiveUpdateDlodNode(3, 2), true); }, true, 2},
        {"Wm3.SkinningDlodNode", [] { return DressedLod(new SkinningDlodNode(3, 2), true); }, true, 2},
        {"Wm3.PolyBudgetNode",
            [] {
                auto* node = new PolyBudgetNode(3, 2);
                node->mTriangleBudget = 900;
                return DressedNode(node);
            },
            true, 2},
        {"Wm3.Light",
            [] {
                // Every light field gets a distinct value, so a field read into its neighbour
                // would not match; spatialEffects is 0 because a light's Spatial part holds no
                // effects.
                SmartPointer<Light> light(new Light(Light::LT_SPOT));
                light->SetFrame(Vector3f(1, 2, 3), Vector3f(0, -1, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0));
                light->mAmbient = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
                light->mDiffuse = ColorRGBA(0.5f, 0.6f, 0.7f, 0.8f);
                light->mSpecular = ColorRGBA(0.9f, 1.0f, 0.0f, 0.5f);
                light->mIntensity = 2.0f;
                light->mConstant = 0.5f;
                light->mLinear = 0.25f;
                light->mQuadratic = 0.125f;
                light->mAttenuate = true;
                light->mOn = false;
                light->mExponent = 3.0f;
                light->mAngle = 0.75f;
                return SmartPointer<Object>(light);
            },
            false, 0},
        {"Wm3.Locator",
            [] {
                SmartPointer<Locator> locator(new Locator);
                locator->mPosition = Vector3f(1.0f, -2.0f, 3.5f);
                return SmartPointer<Object>(locator);
            },
            false, -1},
        {"Wm3.PerspectiveCamera", DressedCamera<PerspectiveCamera>, false, 0},
        {"Wm3.ParallelCamera", DressedCamera<ParallelCamera>, false, 0},
        {"Wm3.TriMesh",
            [] {
                SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 1.0f, 2.0f));
                // Normals are generated and a box bound put in before the bound update, so the
                // mesh saves vertices, normals, indices and a box.
                mesh->GenerateNormals(true);
                mesh->mModelBound = new BoxBV;
                mesh->UpdateModelBound();
                mesh->AddEffect(ColouredEffect());
                // One coloured effect matches the entry's spatialEffects of 1; with no states or
                // lights attached there is nothing for a load to reverse, hence false.
                Dress(*mesh);
                return SmartPointer<Object>(mesh);
            },
            false, 1},
        {"Wm3.ScreenPolygon",
            [] {
                FileWriter file(9);
                // The object comes from a hand-written record, not a constructor: three leading
                // zeros, the top-level marker, the type, id 5, the name and an empty SceneObject
                // part, then the polygon's fields and a closing 0.
                file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.ScreenPolygon").Int(5).Text("screen").Int(0);
                file.Int(2).Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f).Byte(1).Int(0);
                return Load(file.Get());
            },
            false, -1},
        {"Wm3.Effect", [] { return SmartPointer<Object>(ColouredEffect()); }, false, -1},
        {"Wm3.ShaderConstant", [] { return SmartPointer<Object>(UserConstant(10)); }, false, -1},
        {"Wm3.VertexShader", [] { return SmartPointer<Object>(DressedVertexShader()); }, false, -1},
        {"Wm3.PixelShader",
            [] {
                SmartPointer<PixelShader> shader(new PixelShader);
                shader->mConstants.Append(UserConstant(3));
                return SmartPointer<Object>(shader);
            },
            false, -1},
        {"Wm3.ShaderEffect", [] { return ShaderEffectOf<ShaderEffect>(true); }, false, -1},
        {"Wm3.SkinningEffect", [] { return ShaderEffectOf<SkinningEffect>(false); }, false, -1},
        {"Wm3.TriSorter",
            [] {
                SmartPointer<TriSorter> sorter(new TriSorter);
                sorter->SetAscending(true);
                // Changes two Controller fields, mActive and the repeat type, so the Controller
                // part of the record is checked along with the sort order.
                sorter->mActive = false;
                sorter->mRepeatType = Controller::RT_CYCLE;
                return SmartPointer<Object>(sorter);
            },
            false, -1},
        {"Wm3.CompressedSolidBspTreef",
            [] {
                SmartPointer<CompressedSolidBspTreef> tree(new CompressedSolidBspTreef);
                // Two nodes, each a normal, a constant and two ints, with values that differ
                // between the nodes, so their order matters.
                tree->GetNodes().Append(BspNodef{{0.0f, 1.0f, 0.0f}, 2.5f, {1, -1}});
                tree->GetNodes().Append(BspNodef{{0.6f, 0.0f, 0.8f}, -1.0f, {-1, -2}});
                return SmartPointer<Object>(tree);
            },
            false, -1},
        {"Wm3.CompressedSolidBspTreed",
            [] {
                SmartPointer<CompressedSolidBspTreed> tree(new CompressedSolidBspTreed);
                // A constant of 1e-300 lies far below the range of a float, so the round trip
                // passes only if the value stays a double.
                tree->GetNodes().Append(BspNoded{{0.1, 0.2, 0.3}, 1e-300, {7, 8}});
                return SmartPointer<Object>(tree);
            },
            false, -1},
        // 100 cells with their axes and the neighbourhood.
        {"Wm3.GridCulling", [] { return LoadVisibilityRecord("grid-1.09"); }, true, -1, 36 * 100 + 13},
        {"Wm3.DrawableBoxBV",
            [] {
                SmartPointer<DrawableBoxBV> box(new DrawableBoxBV);
                const Vector3f points[3] = {Vector3f(1, 2, 3), Vector3f(-4, 0, 1), Vector3f(2, 2, -2)};
                box->ComputeFromData(3, points);
                return SmartPointer<Object>(box);
            },
            false, -1},
        {"Wm3.LSlicedMesh",
            [] {
                SmartPointer<Object> mesh = LoadVisibilityRecord("lsliced-mesh-1.09");
                // The stored record is loaded and then dressed, so the transformation fields saved
                // are the dressed ones; versionedBytes is 25 × 36 = 900.
                Dress(*DynamicCast<Spatial>(mesh.Get()));
                return mesh;
            },
            true, 0, 25 * 36},
        // 25 slices with indices and their axes, and the grid.
        {"Wm3.SlicedMesh",
            [] {
                SmartPointer<Object> mesh = LoadVisibilityRecord("sliced-mesh-1.09");
                Dress(*DynamicCast<Spatial>(mesh.Get()));
                return mesh;
            },
            true, 0, 25 * 36},
        {"Wm3.VertexDeclaration", [] { return SmartPointer<Object>(FilledVertices()->GetDeclaration()); }, false,
            -1},
        {"Wm3.MemoryVertexBuffer", [] { return SmartPointer<Object>(FilledVertices()->GetMemoryBuffer()); }, false,
            -1},
        {"Wm3.MemoryIndexBuffer", [] { return SmartPointer<Object>(FilledIndices()->GetMemoryBuffer()); }, false,
            -1},
        {"Wm3.VertexInterface", [] { return SmartPointer<Object>(FilledVertices()); }, false, -1},
        {"Wm3.IndexInterface", [] { return SmartPointer<Object>(FilledIndices()); }, false, -1},
        {"Wm3.LockableEffect", [] { return SmartPointer<Object>(DressedLockableEffect()); }, false, -1},
        {"Wm3.LMesh", [] { return DressedLockable(new LMesh(FilledIndices(), FilledVertices())); }, false, 0},
        {"Wm3.TestInstanceMesh",
            [] {
                auto* mesh = new TestInstanceMesh;
                // DressedLockable runs first and binds the mesh, and the instance data is set
                // afterwards; slots 0 and 2 get two entries each while the instance quantity is 1.
                SmartPointer<Object> held = DressedLockable(mesh);
                mesh->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(2,
                    new Vector3f[2]{Vector3f(1.0f, 2.0f, 3.0f), Vector3f(4.0f, 5.0f, 6.0f)}, 1)));
                mesh->SetInstanceArray(2, SmartPointer<ColorRGBArray>(new ColorRGBArray(2, new ColorRGB[2], 1)));
                mesh->SetInstanceQuantity(1);
                mesh->mRangeValues[1] = 20.0f;
                mesh->mFirstColor = ColorRGB(0.5f, 0.25f, 0.125f);
                mesh->mSecondColor = ColorRGB(0.75f, 1.0f, 0.0f);
                return held;
            },
            false, 0},
        {"Wm3.SplineCamera", DressedSplineCamera, false, -1},
        {"Wm3.SplineCameraController",
            [] {
                SmartPointer<SplineCameraController> controller(new SplineCameraController);
                // The controller points at a dressed spline camera, so the saved controller
                // references a full SplineCamera record.
                controller->mSplineCamera = DynamicCast<SplineCamera>(DressedSplineCamera().Get());
                controller->mRepeatType = Controller::RT_CYCLE;
                controller->mActive = false;
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.ReplayCamera", DressedReplayCamera, false, -1},
        {"Wm3.ReplayCameraController",
            [] {
                SmartPointer<ReplayCameraController> controller(new ReplayCameraController);
                controller->mFrequency = 2.0;
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.ShadowMesh", [] { return SmartPointer<Object>(DressedShadowMesh()); }, false, 0},
        {"Wm3.ShadowMeshController",
            [] {
                SmartPointer<ShadowMeshController> controller(new ShadowMeshController);
                // A point light here, where the shadow mesh uses a directional one, plus a height
                // offset and a minimum time.
                controller->mLight = new Light(Light::LT_POINT);
                controller->SetHeightOffset(0.5f);
                controller->mMinTime = 1.0;
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.Decal", [] { return SmartPointer<Object>(DressedDecal(-7)); }, false, 0},
        {"Wm3.DecalMesh", DressedDecalMesh, false, 0},
        {"Wm3.LShadowMesh",
            [] {
                auto* mesh = new LShadowMesh;
                SmartPointer<Object> held = DressedLockable(mesh);
                // The reference mesh and node are set after DressedLockable has bound the mesh.
                mesh->mReference.mMesh = Quad(Vector3f(0, 3, 0)).Get();
                mesh->mReference.mNode = SmartPointer<Node>(new Node).Get();
                return held;
            },
            false, 0},
        {"Wm3.DecalLMesh",
            [] {
                auto* mesh = new DecalLMesh(FilledIndices(), FilledVertices());
                SmartPointer<Object> held = DressedLockable(mesh);
                // The decal capacity, the three flags and two decals are set after binding.
                mesh->mMaxDecalQuantity = 6;
                mesh->mUseNormals = true;
                mesh->mUseVertexColor = true;
                mesh->mHasTexture = true;
                mesh->AddDecal(DressedDecal(1));
                mesh->AddDecal(DressedDecal(2));
                return held;
            },
            false, 0},
        {"Wm3.DecalInstanceMesh",
            [] {
                auto* mesh = new DecalInstanceMesh;
                SmartPointer<Object> held = DressedLockable(mesh);
                mesh->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(1,
                    new Vector3f[1]{Vector3f(1.0f, 2.0f, 3.0f)}, 1)));
                // Each per-instance array holds one element, and the tile layout numbers differ, 4
                // per row, width 0.25 and height 0.125, so each field can be told from its
                // neighbours.
                mesh->mSizes = new FloatArray(1, new float[1]{2.0f}, 1);
                mesh->mTiles = new IntArray(1, new int[1]{5}, 1);
                mesh->mSecondVectors = new Vector3fArray(1, new Vector3f[1]{Vector3f(0.0f, 1.0f, 0.0f)}, 1);
                mesh->mSizeScale = 0.5f;
                mesh->mMode = DecalInstanceMesh::AXIS_ALIGNED;
                mesh->mFrameCount = 16;
                mesh->mPremultiplied = true;
                mesh->mTilesPerRow = 4;
                mesh->mTileWidth = 0.25f;
                mesh->mTileHeight = 0.125f;
                return held;
            },
            false, 0},
        {"Wm3.Text3D",
            [] {
                SmartPointer<Text3D> text(new Text3D);
                // Only dressed; spatialEffects is 0 because the text holds no effect.
                Dress(*text);
                return SmartPointer<Object>(text);
            },
            false, 0},
    };
}

}

// Records pinned by hand-written bytes: the round trip above compares the code with
// itself, so a field order wrong in both Load and Save would pass it.
namespace
{

// A record's fields written by hand, in file order. An id names the object it
// points to: a hand-written file and a saved one give their objects ids of their
// own, and each is compared with the same fields.
class Fields
{
public:
    using IdOf = std::function<std::int32_t(const std::string&)>;

    // Each piece keeps its width and is rendered little-endian later; ids are resolved only at
    // Render, so the same fields serve the written file and the saved one.
    Fields& Int(std::int32_t value)
    {
        mPieces.push_back({value, 4, ""});
        return *this;
    }
    Fields& Floats(std::initializer_list<float> values)
    {
        for (float value : values)
        {
            // bit_cast keeps the float's exact bits, so it is written bit for bit, with no
            // conversion or rounding.
            Int(std::bit_cast<std::int32_t>(value));
        }
        return *this;
    }
    Fields& Byte(int value)
    {
        // A byte piece writes only the low 8 bits of its value.
        mPieces.push_back({value, 1, ""});
        return *this;
    }
    Fields& Id(const std::string& name)
    {
        // The name is kept and the value left 0; Render asks idOf for the number: fileId for the
        // hand-written file, the id read back for the saved one.
        mPieces.push_back({0, 4, name});
        return *this;
    }
    Bytes Render(const IdOf& idOf) const
    {
        Bytes bytes;
        for (const Piece& piece : mPieces)
        {
            // A piece with a name is an id; every other piece uses its value. The cast to uint32_t
            // keeps the right shifts well defined for negatives: Int(-1) renders as four 0xFF
            // bytes, and Int(0x0F0F) as 0F 0F 00 00.
            const auto value = static_cast<std::uint32_t>(piece.name.empty() ? piece.value : idOf(piece.name));
            for (int b = 0; b < piece.width; ++b)
            {
                bytes.push_back(static_cast<char>(value >> (8 * b)));
            }
        }
        return bytes;
    }

private:
    struct Piece
    {
        std::int32_t value;
        int width;
        std::string name;
    };
    std::vector<Piece> mPieces;
};

// What comes between a record's name and its own fields: the SceneObject part (no
// controllers), the Spatial part (identity transformations, no bound, states,
// lights or effects) or the Node part (no child slots, growth step 1).
enum class Part
{
    SceneObject,
    Spatial,
    Node
};

std::size_t PartSize(Part part)
{
    // Must equal the bytes WritePart writes for the part: 4 for the SceneObject part's single int;
    // 153 for the Spatial part, which is that int plus three bytes and five ints (27 in all) and
    // the two identity transformations, leaving 126 bytes for the pair; Node adds three ints for
    // 165.
    return part == Part::SceneObject ? 4 : part == Part::Spatial ? 153 : 165;
}

void WritePart(FileWriter& file, Part part)
{
    // Every part opens with the SceneObject part, a single 0.
    file.Int(0);
    if (part != Part::SceneObject)
    {
        // Node records share these Spatial fields, so a Node part is a Spatial part with three
        // more ints.
        file.Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    }
    if (part == Part::Node)
    {
        // Three more ints for the Node part, one of them the growth step of 1 named in the enum's
        // note.
        file.Int(0).Int(1).Int(0);
    }
}

// The objects a pinned record may point to, after their SceneObject parts.
struct Referenced
{
    const char* type;
    const char* name;
    // The fields start after the SceneObject part, which the test writes as the int after the
    // name.
    Fields fields;
};

const std::vector<Referenced>& ReferencedObjects()
{
    // Built once; an object's id is 100 plus its position in this list, so the order fixes every
    // hand-written id: "vertices" is 100, "bound" 102 and "uv" 106.
    static const std::vector<Referenced> sObjects = {
        {"Wm3.Vector3fArray", "vertices", Fields().Int(1).Int(1).Floats({1, 2, 3}).Int(1)},
        {"Wm3.Vector3fArray", "normals", Fields().Int(1).Int(1).Floats({0, 0, 1}).Int(1)},
        {"Wm3.SphereBV", "bound", Fields().Floats({1, 2, 3, 0.5f})},
        {"Wm3.IntArray", "indices", Fields().Int(3).Int(3).Int(0).Int(0).Int(0).Int(1)},
        {"Wm3.ColorRGBArray", "rgb", Fields().Int(1).Int(1).Floats({1, 0, 0}).Int(1)},
        {"Wm3.ColorRGBAArray", "rgba", Fields().Int(1).Int(1).Floats({0, 1, 0, 0.5f}).Int(1)},
        {"Wm3.Vector2fArray", "uv", Fields().Int(1).Int(1).Floats({0.5f, 0.25f}).Int(1)},
    };
    return sObjects;
}

struct Pinned
{
    const char* type;
    // Picks which parent parts WritePart writes before the fields, and how many bytes PartSize
    // skips in the saved copy.
    Part part;
    Fields fields;
    // What the loaded object must show.
    std::function<void(Object&)> check;
};

template <class T>
std::function<void(Object&)> Expect(std::function<void(T&)> check)
{
    // ASSERT_NE inside the lambda returns from the lambda only, so a wrong type fails the test and
    // skips the field checks, and the caller still goes on to save.
    return [check](Object& object) {
        T* typed = DynamicCast<T>(&object);
        ASSERT_NE(typed, nullptr);
        check(*typed);
    };
}

// Turns a colour or vector into a float vector, so EXPECT_EQ compares whole values and prints
// every component on a mismatch.
std::vector<float> Components(const ColorRGBA& color)
{
    return {color.r, color.g, color.b, color.a};
}

std::vector<float> Components(const Vector3f& vector)
{
    return {vector.x, vector.y, vector.z};
}

std::vector<Pinned> PinnedRecords()
{
    using V = std::vector<float>;
    // Each record's Fields run in file order and each check reads the same values back in that
    // order, so a field the loader reads out of place shows as a wrong value.
    return {
        {"Wm3.AlphaState", Part::SceneObject, Fields().Byte(1).Int(2).Int(8).Byte(1).Int(3).Floats({0.25f}),
            Expect<AlphaState>([](AlphaState& state) {
                // The two bytes are the flags, the three ints the blend and test modes, and the
                // float 0.25 is the test reference.
                EXPECT_TRUE(state.mBlendEnabled);
                EXPECT_EQ(state.mSrcBlend, 2);
                EXPECT_EQ(state.mDstBlend, 8);
                EXPECT_TRUE(state.mTestEnabled);
                EXPECT_EQ(state.mTest, 3);
                EXPECT_EQ(state.mReference, 0.25f);
            })},
        {"Wm3.CullState", Part::SceneObject, Fields().Byte(0).Int(1).Int(0), Expect<CullState>([](CullState& state) {
             // The enabled byte is 0 and the two ints are 1 and 0, so a swapped front face and
             // cull face would fail.
             EXPECT_FALSE(state.mEnabled);
             EXPECT_EQ(state.mFrontFace, 1);
             EXPECT_EQ(state.mCullFace, 0);
         })},
        {"Wm3.DitherState", Part::SceneObject, Fields().Byte(1),
            Expect<DitherState>([](DitherState& state) { EXPECT_TRUE(state.mEnabled); })},
        {"Wm3.FogState", Part::SceneObject, Fields().Byte(1).Floats({2, 3, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f}).Int(2).Int(1),
            Expect<FogState>([](FogState& state) {
                // Start, end and density come first, then the colour, then the two function ints,
                // density before apply.
                EXPECT_TRUE(state.mEnabled);
                EXPECT_EQ(V({state.mStart, state.mEnd, state.mDensity}), V({2, 3, 0.5f}));
                EXPECT_EQ(Components(state.mColor), V({0.1f, 0.2f, 0.3f, 0.4f}));
                EXPECT_EQ(state.mDensityFunction, 2);
                EXPECT_EQ(state.mApplyFunction, 1);
            })},
        {"Wm3.MaterialState", Part::SceneObject,
            Fields().Floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1, 0.15f, 0.25f, 0.35f, 0.45f, 0.55f,
                0.65f, 8}),
            Expect<MaterialState>([](MaterialState& state) {
                // The seventeen floats are read as four colours of four, emissive, ambient,
                // diffuse and specular, with shininess last: the ninth float, 0.9, is diffuse red.
                EXPECT_EQ(Components(state.mEmissive), V({0.1f, 0.2f, 0.3f, 0.4f}));
                EXPECT_EQ(Components(state.mAmbient), V({0.5f, 0.6f, 0.7f, 0.8f}));
                EXPECT_EQ(Components(state.mDiffuse), V({0.9f, 1, 0.15f, 0.25f}));
                EXPECT_EQ(Components(state.mSpecular), V({0.35f, 0.45f, 0.55f, 0.65f}));
                EXPECT_EQ(state.mShininess, 8.0f);
            })},
        {"Wm3.ShadeState", Part::SceneObject, Fields().Int(0),
            Expect<ShadeState>([](ShadeState& state) { EXPECT_EQ(state.mShade, 0); })},
        {"Wm3.WireframeState", Part::SceneObject, Fields().Byte(1),
            Expect<WireframeState>([](WireframeState& state) { EXPECT_TRUE(state.mEnabled); })},
        {"Wm3.ZBufferState", Part::SceneObject, Fields().Byte(0).Byte(1).Int(6),
            Expect<ZBufferState>([](ZBufferState& state) {
                // The bytes are 0 then 1, so reading enabled and writable in the other order would
                // fail.
                EXPECT_FALSE(state.mEnabled);
                EXPECT_TRUE(state.mWritable);
                EXPECT_EQ(state.mCompare, 6);
            })},
        {"Wm3.StencilBufferState", Part::SceneObject,
            Fields().Byte(1).Byte(0).Int(5).Int(7).Int(0x0F0F).Int(1).Int(2).Int(3),
            Expect<StencilBufferState>([](StencilBufferState& state) {
                // Two bytes then six ints; the mask 0x0F0F is compared as unsigned.
                EXPECT_TRUE(state.mEnabled);
                EXPECT_FALSE(state.mWriteEnabled);
                EXPECT_EQ(state.mCompare, 5);
                EXPECT_EQ(state.mReference, 7);
                EXPECT_EQ(state.mMask, 0x0F0Fu);
                EXPECT_EQ(state.mOnFail, 1);
                EXPECT_EQ(state.mOnZFail, 2);
                EXPECT_EQ(state.mOnZPass, 3);
            })},
        {"Wm3.ColorState", Part::SceneObject, Fields().Floats({0.1f, 0.2f, 0.3f, 0.4f}).Byte(1),
            Expect<ColorState>([](ColorState& state) {
                EXPECT_EQ(Components(state.mColor), V({0.1f, 0.2f, 0.3f, 0.4f}));
                EXPECT_TRUE(state.mFlag);
            })},
        {"Wm3.ShadowState", Part::SceneObject, Fields().Byte(1).Byte(0),
            Expect<ShadowState>([](ShadowState& state) {
                // 1 then 0, so swapping the two flag bytes would not go unnoticed.
                EXPECT_TRUE(state.mCastShadow);
                EXPECT_FALSE(state.mFlag);
            })},
        {"Wm3.ZBiasState", Part::SceneObject, Fields().Floats({1.5f, -2}),
            Expect<ZBiasState>([](ZBiasState& state) {
                // The depth bias comes before the slope-scale bias, which is negative.
                EXPECT_EQ(state.mDepthBias, 1.5f);
                EXPECT_EQ(state.mSlopeScaleBias, -2.0f);
            })},
        {"Wm3.ColorBufferState", Part::SceneObject, Fields().Byte(0),
            Expect<ColorBufferState>([](ColorBufferState& state) { EXPECT_FALSE(state.mColorWrite); })},
        {"Wm3.BoxBV", Part::SceneObject, Fields().Floats({1, 2, 3, 0, 1, 0, 0, 0, 1, 1, 0, 0, 4, 5, 6}),
            Expect<BoxBV>([](BoxBV& box) {
                // Fifteen floats: the centre, the three axes as unit vectors along y, z and x,
                // then the three extents.
                const Box3f& shape = box.GetBox();
                EXPECT_EQ(Components(shape.center), V({1, 2, 3}));
                EXPECT_EQ(Components(shape.axis[0]), V({0, 1, 0}));
                EXPECT_EQ(Components(shape.axis[1]), V({0, 0, 1}));
                EXPECT_EQ(Components(shape.axis[2]), V({1, 0, 0}));
                EXPECT_EQ(V(shape.extent, shape.extent + 3), V({4, 5, 6}));
            })},
        {"Wm3.Effect", Part::SceneObject, Fields().Id("rgb").Id("rgba").Int(1).Int(0).Int(1).Id("uv"),
            Expect<Effect>([](Effect& effect) {
                // The fields are the RGB and RGBA ids, a texture count of 1 with id 0 in its slot,
                // then a UV count of 1 and the uv id; the check shows that an id of 0 loads as an
                // empty texture slot.
                ASSERT_NE(effect.mColorRGBs.Get(), nullptr);
                ASSERT_NE(effect.mColorRGBAs.Get(), nullptr);
                EXPECT_EQ(effect.mColorRGBs->GetName(), String("rgb"));
                EXPECT_EQ(effect.mColorRGBAs->GetName(), String("rgba"));
                ASSERT_EQ(effect.mTextures.GetQuantity(), 1);
                EXPECT_EQ(effect.mTextures[0].Get(), nullptr);
                ASSERT_EQ(effect.mUVs.GetQuantity(), 1);
                EXPECT_EQ(effect.mUVs[0]->GetName(), String("uv"));
            })},
        {"Wm3.TriMesh", Part::Spatial, Fields().Id("vertices").Id("normals").Id("bound").Id("indices"),
            Expect<Geometry>([](Geometry& mesh) {
                // After the Spatial part the record holds four ids, read as vertices, normals,
                // model bound and indices; the names tell each referenced object from the others.
                ASSERT_NE(mesh.mVertices.Get(), nullptr);
                ASSERT_NE(mesh.mNormals.Get(), nullptr);
                ASSERT_NE(mesh.mIndices.Get(), nullptr);
                EXPECT_EQ(mesh.mVertices->GetName(), String("vertices"));
                EXPECT_EQ(mesh.mNormals->GetName(), String("normals"));
                EXPECT_EQ(mesh.mModelBound->GetName(), String("bound"));
                EXPECT_EQ(mesh.mIndices->GetName(), String("indices"));
            })},
        {"Wm3.Light", Part::Spatial,
            Fields()
                .Int(3)
                .Floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1, 0.15f, 0.25f, 2, 0.5f, 0.25f, 0.125f})
                .Byte(1)
                .Byte(0)
                .Floats({3, 0.75f}),
            Expect<Light>([](Light& light) {
                // The type int 3 comes first, then three colours, the four attenuation values, the
                // attenuate and on bytes, and the exponent and angle.
                EXPECT_EQ(light.mType, 3);
                EXPECT_EQ(Components(light.mAmbient), V({0.1f, 0.2f, 0.3f, 0.4f}));
                EXPECT_EQ(Components(light.mDiffuse), V({0.5f, 0.6f, 0.7f, 0.8f}));
                EXPECT_EQ(Components(light.mSpecular), V({0.9f, 1, 0.15f, 0.25f}));
                EXPECT_EQ(V({light.mIntensity, light.mConstant, light.mLinear, light.mQuadratic}),
                    V({2, 0.5f, 0.25f, 0.125f}));
                EXPECT_TRUE(light.mAttenuate);
                EXPECT_FALSE(light.mOn);
                EXPECT_EQ(light.mExponent, 3.0f);
                EXPECT_EQ(light.mAngle, 0.75f);
            })},
        // The frustum in the order near, far, bottom, top, left, right; then the
        // viewport left, right, top, bottom and the planes.
        {"Wm3.PerspectiveCamera", Part::Spatial,
            Fields()
                .Floats({0.5f, 500, -0.25f, 0.75f, -2, 1})
                .Floats({0.1f, 0.9f, 0.8f, 0.2f})
                .Int(6)
                .Floats({0, 0.5f, -1, 10, 1, 0.5f, -1, 11, 2, 0.5f, -1, 12, 3, 0.5f, -1, 13, 4, 0.5f, -1, 14, 5, 0.5f,
                    -1, 15}),
            Expect<Camera>([](Camera& camera) {
                float left, right, bottom, top, nearDistance, farDistance;
                // GetFrustum fills left, right, bottom, top, near and far, so the values are
                // compared in that order although the file holds near first.
                camera.GetFrustum(left, right, bottom, top, nearDistance, farDistance);
                EXPECT_EQ(V({left, right, bottom, top, nearDistance, farDistance}), V({-2, 1, -0.25f, 0.75f, 0.5f, 500}));
                // The same variables are reused for the viewport in the order left, right, top,
                // bottom.
                camera.GetViewport(left, right, top, bottom);
                EXPECT_EQ(V({left, right, top, bottom}), V({0.1f, 0.9f, 0.8f, 0.2f}));
                ASSERT_EQ(camera.GetPlaneQuantity(), 6);
                // Six planes of four floats each, normal then constant; plane k has first
                // component k and constant 10 + k, so plane 4 reads (4, 0.5, −1) and 14.
                EXPECT_EQ(Components(camera.GetPlane(4).normal), V({4, 0.5f, -1}));
                EXPECT_EQ(camera.GetPlane(4).constant, 14.0f);
            })},
        {"Wm3.Text3D", Part::Spatial, Fields().Id("vertices").Id("normals").Id("bound").Id("indices"),
            Expect<Text3D>([](Text3D& text) {
                // The same four ids as a TriMesh record; the check also reads layout value 3 of
                // the loaded text.
                ASSERT_NE(text.mVertices.Get(), nullptr);
                ASSERT_NE(text.mIndices.Get(), nullptr);
                EXPECT_EQ(text.mVertices->GetName(), String("vertices"));
                EXPECT_EQ(text.mIndices->GetName(), String("indices"));
                EXPECT_EQ(text.GetLayoutValue(3), -13.0f);
            })},
        {"Wm3.SwitchNode", Part::Node, Fields().Int(5),
            Expect<SwitchNode>([](SwitchNode& node) { EXPECT_EQ(node.GetActiveChild(), 5); })},
        {"Wm3.ScalingBillboardNode", Part::Node, Fields().Floats({50}).Byte(1),
            Expect<ScalingBillboardNode>([](ScalingBillboardNode& node) {
                EXPECT_EQ(node.mMaxDistance, 50.0f);
                EXPECT_TRUE(node.mHidden);
            })},
    };
}

}

TEST(RoundTripTest, RecordsLoadFromAndSaveToHandWrittenBytes)
{
    const std::vector<Referenced>& referenced = ReferencedObjects();
    // Ids in the hand-written file are 100 plus the object's position in ReferencedObjects; an
    // unknown name fails the test and renders as 0.
    const auto fileId = [&referenced](const std::string& name) {
        for (std::size_t i = 0; i < referenced.size(); ++i)
        {
            if (name == referenced[i].name)
            {
                return static_cast<std::int32_t>(100 + i);
            }
        }
        ADD_FAILURE() << name;
        return 0;
    };
    for (const Pinned& pinned : PinnedRecords())
    {
        SCOPED_TRACE(pinned.type);
        // The record as the top-level object, then every object it may point to.
        FileWriter file(9);
        // Three leading zeros, the top-level marker, the type, id 1 and the name "pinned", which
        // the saved copy is later searched for.
        file.Int(0).Int(0).Int(0).Text("Top Level").Text(pinned.type).Int(1).Text("pinned");
        WritePart(file, pinned.part);
        // The record's own fields, with ids from fileId, then the closing 0 that ends every record
        // here.
        file.Raw(pinned.fields.Render(fileId)).Int(0);
        for (const Referenced& object : referenced)
        {
            // Every referenced object goes into every file, whether the record points to it or
            // not, each as type, id, name, an empty SceneObject part, fields and a closing 0.
            file.Text(object.type).Int(fileId(object.name)).Text(object.name).Int(0).Raw(object.fields.Render(fileId));
            file.Int(0);
        }
        const SmartPointer<Object> loaded = Load(file.Get());
        ASSERT_NE(loaded.Get(), nullptr);
        // The load must give back an object of exactly the written type; ASSERT_STREQ compares the
        // names as text.
        ASSERT_STREQ(loaded->GetType().GetName(), pinned.type);
        pinned.check(*loaded);

        // Saved again, the fields are the same bytes, with the saved objects' ids:
        // each saved id stands before its object's name.
        const Bytes saved = Save(loaded);
        const auto savedId = [&saved](const std::string& name) {
            // Finds an id in the saved bytes by its object's name: it sits name.size() + 8 bytes
            // before the end of the name, so for "rgb" eleven bytes back.
            return ReadInt(saved, AfterName(saved, name) - name.size() - 8);
        };
        // The expected bytes are the same fields rendered with the saved ids, so only the
        // numbering may differ from the hand-written file.
        const Bytes expected = pinned.fields.Render(savedId);
        // The record's fields begin after the name "pinned" and the part; skipping the part by
        // PartSize holds only while the saver writes the part in as many bytes as WritePart does.
        const std::size_t at = AfterName(saved, "pinned") + PartSize(pinned.part);
        // Stops the test before the slice below could run past the end of saved.
        ASSERT_LE(at + expected.size(), saved.size());
        EXPECT_EQ(Bytes(saved.begin() + static_cast<std::ptrdiff_t>(at),
                      saved.begin() + static_cast<std::ptrdiff_t>(at + expected.size())),
            expected);
    }
}

TEST(RoundTripTest, EverySceneClassComesBackByteForByte)
{
    for (const RoundTripEntry& entry : Entries())
    {
        // The table is built anew here and each entry's builder runs once, inside ExpectRoundTrip.
        ExpectRoundTrip(entry);
    }
}

TEST(RoundTripTest, TheHarnessKnowsEveryLoadableSceneClass)
{
    // A loadable class under any of these roots needs an entry, and an entry naming a class
    // outside them makes the counts in ExpectEveryClassCovered differ; no class is named as
    // covered elsewhere.
    ExpectEveryClassCovered(Entries(), {&BoundingVolume::ClassType(), &GlobalState::ClassType(),
        &Spatial::ClassType(), &Effect::ClassType(), &Locator::ClassType(), &Shader::ClassType(),
        &ShaderConstant::ClassType(), &VertexDeclaration::ClassType(), &VertexBuffer::ClassType(),
        &IndexBuffer::ClassType(), &VertexInterface::ClassType(), &IndexInterface::ClassType(),
        &LockableEffect::ClassType(), &Controller::ClassType(), &SplineCamera::ClassType(),
        &ReplayCamera::ClassType(), &GridCulling::ClassType(), &CompressedSolidBspTreef::ClassType(),
        &CompressedSolidBspTreed::ClassType()});
}

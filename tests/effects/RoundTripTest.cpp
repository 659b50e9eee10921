/*
 * Builds one object of every loadable effects-library class, each with its saved fields moved off
 * their defaults, and runs two checks over the list. Entries returns a RoundTripEntry per class: a
 * name in the "Wm3." form, a factory that makes a fresh object as a SmartPointer<Object>, a flag
 * and an integer. The first test hands every entry to ExpectRoundTrip from RoundTrip.h. The second
 * hands the same list to ExpectEveryClassCovered along with a set of class types and a set of
 * names. Each test calls Entries itself, which also sets the built-in program language, so the two
 * tests start from the same state.
 */
#include "RoundTrip.h"

#include "SceneFixtures.h"
#include "effects/EffectsClasses.h"
#include "effects/shaders/BuiltInPrograms.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/QuaternionfArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/SphereBV.h"
#include "scene/camera/ParallelCamera.h"
#include "scene/graph/Light.h"
#include "scene/renderer/ShaderConstant.h"

#include <gtest/gtest.h>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// The effect's colours and a coordinate set, moved off the defaults.
template <class E>
SmartPointer<E> Coloured(E* made)
{
    // The raw pointer is wrapped before anything else touches it, so the new effect is owned from
    // its first use. Returning the typed pointer lets the entries below set fields that only the
    // derived effect has.
    SmartPointer<E> effect(made);
    // Two RGB colours and one RGBA colour with alpha 0.5 give arrays of different lengths and
    // distinct values, so lost, swapped or truncated colours would change the record.
    effect->mColorRGBs = new ColorRGBArray(2, new ColorRGB[2]{ColorRGB(1, 0, 0), ColorRGB(0, 1, 0)}, 1);
    effect->mColorRGBAs = new ColorRGBAArray(1, new ColorRGBA[1]{ColorRGBA(0, 0, 1, 0.5f)}, 2);
    // One UV set is appended to the effect's list, so the list is non-empty but holds a single
    // element.
    effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(1, new Vector2f[1]{Vector2f(0.5f, 1)}, 1)));
    return effect;
}

// Factory used by the entries whose effects need nothing beyond the shared colours and UV set:
// default-construct E, colour it, and upcast to Object.
template <class E>
SmartPointer<Object> ColouredObject()
{
    return SmartPointer<Object>(Coloured(new E));
}

// Makes a single user-value constant whose base register is the argument. Register 0 gets four
// distinct values, so a mixed-up component order would show in the record.
SmartPointer<ShaderConstant> UserConstant(int baseRegister)
{
    SmartPointer<ShaderConstant> constant(new ShaderConstant(ShaderConstant::USER_VALUES, -1, baseRegister, 1));
    constant->SetRegister(0, 0.25f, 0.5f, 1.0f, 2.0f);
    return constant;
}

// Identity matrix with its (0,3) entry set to the translation, for example Offset(-2.0f) puts -2
// at row 0, column 3. Only the four diagonal entries and (0,3) are written here; the rest keep
// what Matrix4f's default constructor gives.
Matrix4f Offset(float translation)
{
    Matrix4f offset;
    for (int i = 0; i < 4; ++i)
    {
        offset(i, i) = 1.0f;
    }
    offset(0, 3) = translation;
    return offset;
}

// Skinning data shared by the SkinningShader, SkinningData and SkinningController entries. Each
// call builds a fresh, separate object.
SmartPointer<SkinningData> Skinning()
{
    SmartPointer<SkinningData> data(new SkinningData);
    // The bones are the scene's: saved alone, the data holds empty slots.
    data->AddBone(nullptr, Offset(1.0f));
    // The two offsets differ in sign and size (+1 and -2), so the bones' matrices cannot be
    // swapped without notice.
    data->AddBone(nullptr, Offset(-2.0f));
    // The first argument of each AddWeight call below stays under this count of 3, and the second
    // under the two bones.
    data->SetVertexQuantity(3);
    // Vertex 0 takes bone 1 alone, vertex 1 gets no weight at all, and vertex 2 is split 0.25/0.75
    // between the bones. Together these cover a single weight, a missing weight and a shared
    // weight.
    data->AddWeight(0, 1, 1.0);
    data->AddWeight(2, 0, 0.25);
    data->AddWeight(2, 1, 0.75);
    // Root bone 1 rather than 0, so a default of 0 would not pass for the saved value.
    data->mRootBone = 1;
    SmartPointer<SphereBV> bound(new SphereBV);
    bound->SetRadius(3.0f);
    // The data is given a sphere bound with radius 3 instead of its default bound.
    data->mModelBound = bound.Get();
    return data;
}

// Every saved field of an emitter moved off its default.
void Tuned(ParticleEmitter& emitter)
{
    // The values below are all distinct. Each min/max pair holds two different numbers, so a
    // swapped or dropped field changes the record.
    emitter.mRate = 12.5;
    emitter.mRemoveWhenDone = true;
    emitter.mRemainingTime = 3.0;
    emitter.mDirection = Vector3d(0.0, 1.0, 0.0);
    emitter.mSpreadAngle = 0.25;
    emitter.mSpeedMin = 1.0;
    emitter.mSpeedMax = 2.0;
    emitter.mMassMin = 0.5;
    emitter.mMassMax = 1.5;
    emitter.mLifetimeMin = 3.0;
    emitter.mLifetimeMax = 4.0;
    emitter.mBounceMin = 0.1;
    emitter.mBounceMax = 0.2;
    emitter.mDragMin = 0.3;
    emitter.mDragMax = 0.4;
    emitter.mFrame = 3;
    emitter.mFrameMode = 1;
    emitter.mAlphaScale = 0.5;
    emitter.mSizeScale = 2.0;
}

// The argument shows up only in the translation's x. This lets the hip (1), knee (-1) and
// stand-alone (4) tracks be told apart.
SmartPointer<AnimationTrack> Track(float x)
{
    SmartPointer<AnimationTrack> track(new AnimationTrack);
    AnimationKey key;
    key.mTime = 0.25;
    key.mRotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    key.mTranslation = Vector3f(x, 2.0f, 3.0f);
    track->AppendKey(key);
    // The same key is reused with only its time changed, so the track's two keys differ in time
    // alone (0.25, then 1.5).
    key.mTime = 1.5;
    track->AppendKey(key);
    return track;
}

SmartPointer<Animation> Walk()
{
    SmartPointer<Animation> animation(new Animation);
    animation->mText = String("walk cycle");
    // The duration of 1.5 equals the time of each track's last key.
    animation->SetDuration(1.5);
    animation->AddTrack(Track(1.0f), String("hip"));
    animation->AddTrack(Track(-1.0f), String("knee"));
    return animation;
}

// The two animations are built by separate Walk calls, so the mixer holds two distinct objects
// with equal content.
SmartPointer<Mixer> WalkMixer()
{
    SmartPointer<Mixer> mixer(new Mixer);
    mixer->AddAnimation(Walk());
    mixer->AddAnimation(Walk());
    return mixer;
}

// One entry per effects class. Every factory lambda builds new objects each time it is called, so
// no two round trips share an instance.
std::vector<RoundTripEntry> Entries()
{
    // Set before the list is returned, so the language is already chosen when any factory runs.
    // Each call to Entries sets it again.
    BuiltInPrograms::SetLanguage(BuiltInPrograms::ARB_VERTEX_PROGRAM);
    return {
        {"Wm3.TextureEffect", ColouredObject<TextureEffect>, false, -1},
        {"Wm3.VertexColorEffect", ColouredObject<VertexColorEffect>, false, -1},
        {"Wm3.DarkMapEffect", ColouredObject<DarkMapEffect>, false, -1},
        {"Wm3.LightMapEffect", ColouredObject<LightMapEffect>, false, -1},
        {"Wm3.GlossMapEffect", ColouredObject<GlossMapEffect>, false, -1},
        {"Wm3.EnvironmentMapEffect", ColouredObject<EnvironmentMapEffect>, false, -1},
        {"Wm3.BumpMapEffect",
            [] {
                // The bump map effect is built on the shared colours and also gets a point light
                // of its own.
                SmartPointer<BumpMapEffect> effect = Coloured(new BumpMapEffect);
                effect->mLight = new Light(Light::LT_POINT);
                return SmartPointer<Object>(effect);
            },
            false, -1},
        {"Wm3.ProjectedTextureEffect",
            [] {
                SmartPointer<ProjectedTextureEffect> effect = Coloured(new ProjectedTextureEffect);
                effect->mProjector = new ParallelCamera;
                return SmartPointer<Object>(effect);
            },
            false, -1},
        {"Wm3.PointSpriteEffect",
            [] {
                SmartPointer<PointSpriteEffect> effect = Coloured(new PointSpriteEffect);
                // Parameter i is set to 0.5*i - 1, which gives -1, -0.5, 0, 0.5 and so on. Every
                // slot gets a different value, including a zero.
                for (int i = 0; i < PointSpriteEffect::PARAMETERS; ++i)
                {
                    effect->mParameters[i] = 0.5f * static_cast<float>(i) - 1.0f;
                }
                return SmartPointer<Object>(effect);
            },
            false, -1},
        {"Wm3.AlphaSpotEffect",
            [] {
                SmartPointer<AlphaSpotEffect> effect = Coloured(new AlphaSpotEffect);
                effect->mFirstVector = Vector3f(1.0f, 2.0f, 3.0f);
                effect->mSecondVector = Vector3f(0.5f, 0.25f, 4.0f);
                return SmartPointer<Object>(effect);
            },
            false, -1},
        {"Wm3.PlanarReflectionEffect",
            [] {
                // Three planes, of which only 0 and 2 are set. Plane 1 keeps its default, so both
                // set and unset slots are covered.
                SmartPointer<PlanarReflectionEffect> effect = Coloured(new PlanarReflectionEffect(3));
                effect->SetPlane(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
                effect->SetPlane(2, Quad(Vector3f(0.0f, 1.0f, 0.0f)));
                effect->SetReflectance(0, 0.25f);
                effect->SetReflectance(2, 0.75f);
                return SmartPointer<Object>(effect);
            },
            false, -1},
        {"Wm3.PlanarShadowEffect",
            [] {
                // Two slots: both get a light and a shadow colour, but only plane 0 is set. The
                // lights are of two different types.
                SmartPointer<PlanarShadowEffect> effect = Coloured(new PlanarShadowEffect(2));
                effect->SetPlane(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
                effect->SetLight(0, SmartPointer<Light>(new Light(Light::LT_DIRECTIONAL)));
                effect->SetLight(1, SmartPointer<Light>(new Light(Light::LT_SPOT)));
                effect->SetShadowColor(0, ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
                effect->SetShadowColor(1, ColorRGBA(0.5f, 0.6f, 0.7f, 0.8f));
                return SmartPointer<Object>(effect);
            },
            false, -1},
        {"Wm3.ShadowMapEffect",
            [] {
                SmartPointer<ShadowMapEffect> effect = Coloured(new ShadowMapEffect);
                // None of its own fields is saved.
                effect->mPass = ShadowMapEffect::AFTER_DEPTH_PASS;
                effect->mShadowColor = Vector3f(0.5f, 0.5f, 0.5f);
                return SmartPointer<Object>(effect);
            },
            false, -1},
        {"Wm3.DepthTexture",
            [] {
                // Size and second setting are both moved off their defaults.
                SmartPointer<DepthTexture> texture(new DepthTexture);
                texture->mSize = 1024;
                texture->mSecondSetting = 3;
                return SmartPointer<Object>(texture);
            },
            false, -1},
        {"Wm3.VertexBlendingShader",
            [] {
                SmartPointer<VertexBlendingShader> shader(new VertexBlendingShader);
                // Five constants at base registers 0, 2, 4, 6 and 8, each built by UserConstant
                // with the same four values.
                for (int i = 0; i < 5; ++i)
                {
                    shader->mConstants.Append(UserConstant(2 * i));
                }
                shader->SetBlendFactor(0.75f);
                return SmartPointer<Object>(shader);
            },
            false, -1},
        {"Wm3.SkinningShader",
            [] {
                SmartPointer<SkinningShader> shader(new SkinningShader);
                shader->SetSkinningData(Skinning());
                // Called after the skinning data is set, so the update runs on this data rather
                // than on an empty shader.
                shader->UpdateConstants();
                return SmartPointer<Object>(shader);
            },
            false, -1},
        {"Wm3.SkinningData", [] { return SmartPointer<Object>(Skinning()); }, false, -1},
        {"Wm3.AnimationTrack", [] { return SmartPointer<Object>(Track(4.0f)); }, false, -1},
        {"Wm3.KeyFrame",
            [] {
                SmartPointer<KeyFrame> frame(new KeyFrame);
                frame->mTime = 0.75;
                frame->mRotation = Quaternionf(0.0f, 1.0f, 0.0f, 0.0f);
                frame->mTranslation = Vector3f(5.0f, 6.0f, 7.0f);
                return SmartPointer<Object>(frame);
            },
            false, -1},
        {"Wm3.Animation", [] { return SmartPointer<Object>(Walk()); }, false, -1},
        {"Wm3.Mixer", [] { return SmartPointer<Object>(WalkMixer()); }, false, -1},
        {"Wm3.MixerController",
            [] {
                SmartPointer<MixerController> controller(new MixerController);
                controller->mMaxTime = 2.0;
                controller->SetTranslation(Vector3f(1.0f, -2.0f, 3.0f));
                controller->SetRotation(Matrix3f::FromAxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 0.5f));
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.KeyframeController",
            [] {
                SmartPointer<KeyframeController> controller(new KeyframeController);
                // One FloatArray object is stored in both the translation and rotation time
                // fields, so the object graph holds an array reached from two places. The scale
                // keys use their own arrays of length 1.
                SmartPointer<FloatArray> times(new FloatArray(2, new float[2]{0.0f, 1.0f}));
                controller->mTranslationTimes = times;
                controller->mTranslationData =
                    new Vector3fArray(2, new Vector3f[2]{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f)});
                controller->mRotationTimes = times;
                controller->mRotationData = new QuaternionfArray(
                    2, new Quaternionf[2]{Quaternionf(1.0f, 0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 1.0f, 0.0f)});
                controller->mScaleTimes = new FloatArray(1, new float[1]{0.5f});
                controller->mScaleData = new FloatArray(1, new float[1]{2.0f});
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.MorphController",
            [] {
                SmartPointer<MorphController> controller(new MorphController);
                controller->mVertexQuantity = 1;
                // Two targets of one vertex each, which matches mVertexQuantity of 1. The first
                // target comes from an empty brace initializer and the second from (1, 2, 3).
                controller->mTargets.Append(SmartPointer<Vector3fArray>(new Vector3fArray(1, new Vector3f[1]{})));
                controller->mTargets.Append(
                    SmartPointer<Vector3fArray>(new Vector3fArray(1, new Vector3f[1]{Vector3f(1.0f, 2.0f, 3.0f)})));
                controller->mTimes = new FloatArray(2, new float[2]{0.0f, 1.0f});
                // One key-weight array per time: weight 0 at time 0 and weight 1 at time 1.
                controller->mKeyWeights.Append(SmartPointer<FloatArray>(new FloatArray(1, new float[1]{0.0f})));
                controller->mKeyWeights.Append(SmartPointer<FloatArray>(new FloatArray(1, new float[1]{1.0f})));
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.VertexAnimationController",
            [] {
                SmartPointer<VertexAnimationController> controller(new VertexAnimationController);
                // The frame count of 2 matches the two frame arrays appended below.
                controller->mFrameQuantity = 2;
                controller->mDuration = 1.5f;
                controller->mHasFrames = true;
                controller->mFrames.Append(SmartPointer<IntArray>(new IntArray(1, new int[1]{0})));
                controller->mFrames.Append(SmartPointer<IntArray>(new IntArray(1, new int[1]{1})));
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.PointController",
            [] {
                // Points come from an object, which the controller does not hold; the
                // record with points is pinned by the controller's own test.
                SmartPointer<PointController> controller(new PointController);
                controller->mSystemLinearSpeed = 1.5f;
                controller->mSystemAngularSpeed = -0.5f;
                controller->mSystemLinearAxis = Vector3f(1.0f, 0.0f, 0.0f);
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.SkinningController",
            [] {
                SmartPointer<SkinningController> controller(new SkinningController);
                // The repeat type is moved to wrap.
                controller->mRepeatType = Controller::RT_WRAP;
                controller->SetSkinningData(Skinning());
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.IKGoal",
            [] {
                SmartPointer<IKGoal> goal(new IKGoal);
                goal->mWeight = 0.25f;
                // The goal gets two separate nodes, one as target and one as effector.
                goal->mTarget = new Node;
                goal->mEffector = new Node;
                return SmartPointer<Object>(goal);
            },
            false, -1},
        {"Wm3.IKJoint",
            [] {
                SmartPointer<IKJoint> joint(new IKJoint);
                // A single element of each per-axis array is moved: rotation on index 2 and
                // translation limit on index 1.
                joint->mAllowRotation[2] = true;
                joint->mMaxTranslation[1] = 4.0f;
                joint->AddGoal(SmartPointer<IKGoal>(new IKGoal));
                return SmartPointer<Object>(joint);
            },
            false, -1},
        {"Wm3.IKController",
            [] {
                SmartPointer<IKController> controller(new IKController);
                controller->mIterations = 4;
                controller->mBackwards = true;
                SmartPointer<IKGoal> goal(new IKGoal);
                SmartPointer<IKJoint> joint(new IKJoint);
                // The same goal object is added to both the joint and the controller, so the
                // controller's graph reaches it twice.
                joint->AddGoal(goal);
                controller->AddJoint(joint);
                controller->AddGoal(goal);
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.Bone",
            [] {
                SmartPointer<Bone> bone(new Bone);
                bone->mBoneIndex = 0;
                bone->mAnimated = true;
                // The bone holds a full mixer of two walk animations and one child bone, so its
                // record nests a mixer and a second bone.
                bone->mBoneMixer = WalkMixer();
                bone->AttachChild(SmartPointer<Bone>(new Bone));
                return SmartPointer<Object>(bone);
            },
            false, 0},
        {"Wm3.Polyline",
            [] {
                SmartPointer<Polyline> line(new Polyline);
                // Two vertices with the active count set to both. The line's two flags are both
                // set to true.
                line->mVertices = new Vector3fArray(2, new Vector3f[2]{Vector3f(0, 0, 0), Vector3f(1, 2, 3)}, 1);
                line->mActiveQuantity = 2;
                line->SetFlags(true, true);
                return SmartPointer<Object>(line);
            },
            false, 0},
        {"Wm3.Polypoint",
            [] {
                SmartPointer<Polypoint> points(new Polypoint);
                points->mVertices = new Vector3fArray(1, new Vector3f[1]{Vector3f(1, 2, 3)}, 1);
                points->mActiveQuantity = 1;
                return SmartPointer<Object>(points);
            },
            false, 0},
        {"Wm3.LineBatch",
            [] {
                SmartPointer<LineBatch> batch(new LineBatch);
                batch->mCount = 12;
                batch->SetLineMode(LineBatch::CLOSED_LOOP);
                return SmartPointer<Object>(batch);
            },
            false, 1},
        {"Wm3.Particles",
            [] {
                SmartPointer<Particles> particles(new Particles);
                particles->mVertices = new Vector3fArray(4, new Vector3f[4]{}, 1);
                // The six indices make two triangles, 0-1-2 and 0-2-3, over the four vertices.
                particles->mIndices = new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}, 1);
                particles->mParticlePositions = new Vector3fArray(1, new Vector3f[1]{Vector3f(1, 2, 3)}, 1);
                particles->mParticleSizes = new FloatArray(1, new float[1]{0.5f}, 1);
                particles->mSizeFactor = 2.0f;
                // The active count of 1 matches the single particle position and size above.
                particles->mActiveQuantity = 1;
                particles->AddEffect(Coloured(new VertexColorEffect));
                return SmartPointer<Object>(particles);
            },
            false, 1},
        {"Wm3.DynamicParticleSystem",
            [] {
                SmartPointer<DynamicParticleSystem> system(new DynamicParticleSystem);
                system->mFrequency = 2.0;
                // One emitter and one force are added, so both of the system's lists are
                // non-empty.
                system->AddEmitter(SmartPointer<CubeEmitter>(new CubeEmitter));
                system->AddForce(SmartPointer<GravityForce>(new GravityForce));
                return SmartPointer<Object>(system);
            },
            false, -1},
        {"Wm3.WrappingParticleSystem",
            [] {
                SmartPointer<WrappingParticleSystem> system(new WrappingParticleSystem);
                system->mWrapSize = Vector3d(10.0, 20.0, 30.0);
                system->AddForce(SmartPointer<WindForce>(new WindForce));
                return SmartPointer<Object>(system);
            },
            false, -1},
        {"Wm3.StaticParticleSystem",
            [] {
                SmartPointer<StaticParticleSystem> system(new StaticParticleSystem);
                // The static system gets one static emitter, which is left at its defaults.
                system->AddEmitter(SmartPointer<StaticParticleEmitter>(new StaticParticleEmitter));
                return SmartPointer<Object>(system);
            },
            false, -1},
        {"Wm3.SingleEmitter",
            [] {
                SmartPointer<SingleEmitter> emitter(new SingleEmitter);
                Tuned(*emitter);
                emitter->mPosition = Vector3d(1.0, 2.0, 3.0);
                return SmartPointer<Object>(emitter);
            },
            false, -1},
        {"Wm3.PointEmitter",
            [] {
                SmartPointer<PointEmitter> emitter(new PointEmitter);
                Tuned(*emitter);
                emitter->mPosition = Vector3d(-1.0, 0.5, 3.0);
                return SmartPointer<Object>(emitter);
            },
            false, -1},
        {"Wm3.CubeEmitter",
            [] {
                SmartPointer<CubeEmitter> emitter(new CubeEmitter);
                Tuned(*emitter);
                emitter->mCenter = Vector3d(1.0, 2.0, 3.0);
                emitter->mAxis1 = Vector3d(0.0, 0.0, 1.0);
                emitter->mExtents = Vector3d(4.0, 5.0, 6.0);
                return SmartPointer<Object>(emitter);
            },
            false, -1},
        {"Wm3.LineEmitter",
            [] {
                SmartPointer<LineEmitter> emitter(new LineEmitter);
                Tuned(*emitter);
                emitter->mLineStart = Vector3d(1.0, 0.0, 0.0);
                emitter->mLineEnd = Vector3d(0.0, 2.0, 0.0);
                return SmartPointer<Object>(emitter);
            },
            false, -1},
        {"Wm3.StaticParticleEmitter",
            [] {
                SmartPointer<StaticParticleEmitter> emitter(new StaticParticleEmitter);
                Tuned(*emitter);
                return SmartPointer<Object>(emitter);
            },
            false, -1},
        {"Wm3.ParticleForce",
            [] {
                SmartPointer<ParticleForce> force(new ParticleForce);
                force->mForceVector = Vector3d(1.0, 2.0, 3.0);
                // Update is called with 2.5 before the force is handed back, so the record is
                // taken after one update.
                force->Update(2.5);
                return SmartPointer<Object>(force);
            },
            false, -1},
        {"Wm3.GravityForce",
            [] {
                SmartPointer<GravityForce> force(new GravityForce);
                force->mGravityDirection = Vector3d(0.0, 0.0, -1.0);
                force->mStrength = 3.0;
                return SmartPointer<Object>(force);
            },
            false, -1},
        {"Wm3.DragForce",
            [] {
                SmartPointer<DragForce> force(new DragForce);
                force->mDragParameter = 0.5;
                force->mWindDirection = Vector3d(0.0, 1.0, 0.0);
                force->mWindSpeed = 4.0;
                return SmartPointer<Object>(force);
            },
            false, -1},
        {"Wm3.WindForce",
            [] {
                SmartPointer<WindForce> force(new WindForce);
                force->mMainDirection = Vector3d(1.0, 0.0, 0.0);
                force->mTurnAngle = 0.5;
                force->mStrengthMin = 1.0;
                force->mStrengthMax = 2.0;
                force->mWaveNumber = 0.25;
                force->mWaveFrequency = 3.0;
                return SmartPointer<Object>(force);
            },
            false, -1},
        {"Wm3.WindBurstForce",
            [] {
                SmartPointer<WindBurstForce> force(new WindBurstForce);
                force->mBurstDirection = Vector3d(1.0, 1.0, 0.0);
                force->mFirstParameter = 2.0;
                force->mSecondParameter = 3.0;
                force->mOrigin = Vector3d(4.0, 5.0, 6.0);
                return SmartPointer<Object>(force);
            },
            false, -1},
        {"Wm3.CollisionForce", [] { return SmartPointer<Object>(new CollisionForce); }, false, -1},
        {"Wm3.ParticleCascade",
            [] {
                SmartPointer<ParticleCascade> cascade(new ParticleCascade);
                SmartPointer<ParticleCascade> inner(new ParticleCascade);
                // The inner cascade holds one cube emitter with a null cascade link.
                inner->AddEntry(SmartPointer<CubeEmitter>(new CubeEmitter), 1, nullptr);
                cascade->AddEntry(SmartPointer<LineEmitter>(new LineEmitter), 0, inner);
                // The last entry has a null emitter and points back at the cascade itself. This
                // puts a self-reference in the graph, next to the link to the inner cascade.
                cascade->AddEntry(nullptr, 5, cascade);
                return SmartPointer<Object>(cascade);
            },
            false, -1},
        {"Wm3.LodController",
            [] {
                // One range, which fills the lists' first capacity as a load does.
                SmartPointer<LodController> controller(new LodController);
                // The one range runs from 5 to 50. The negative bias and wrap repeat type move the
                // controller's other saved fields.
                controller->SetModelDistance(0, 5.0f, 50.0f);
                controller->mDistanceBias = -2.5f;
                controller->mRepeatType = Controller::RT_WRAP;
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.DecalMeshController",
            [] {
                SmartPointer<DecalMeshController> controller(new DecalMeshController);
                controller->mRepeatType = Controller::RT_CYCLE;
                controller->mPhase = 0.25;
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.DecalLMeshController",
            [] {
                SmartPointer<DecalLMeshController> controller(new DecalLMeshController);
                controller->mMaxTime = 3.0;
                controller->mActive = false;
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.EcoAnimatedBillboardsController",
            [] {
                SmartPointer<EcoAnimatedBillboardsController> controller(new EcoAnimatedBillboardsController);
                controller->mFramesPerColumn = 4;
                controller->mFramesPerRow = 2;
                controller->mTotalFrames = 8;
                controller->mDuration = 2.5;
                controller->mIsPingPongLoop = true;
                return SmartPointer<Object>(controller);
            },
            false, -1},
        {"Wm3.EcoMesh",
            [] {
                // Four corner vertices and six indices make a two-triangle square on the z = 0
                // plane.
                SmartPointer<EcoMesh> mesh(new EcoMesh(new Vector3fArray(4, new Vector3f[4]{{-1, -1, 0}, {1, -1, 0},
                    {1, 1, 0}, {-1, 1, 0}}, 1), new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}, 1)));
                // Neither the billboards nor the switches are saved.
                mesh->AddBillboard(Quad(Vector3f(0, 0, 0)), Transformation());
                mesh->mFaceCamera = true;
                return SmartPointer<Object>(mesh);
            },
            false, 0},
        {"Wm3.LShadowMeshController",
            [] {
                SmartPointer<LShadowMeshController> controller(new LShadowMeshController);
                // The controller gets a spot light. The near fade distance of 10 is set below the
                // far one of 20.
                controller->mLight = new Light(Light::LT_SPOT);
                controller->mFadeNearDistance = 10.0f;
                controller->mFadeFarDistance = 20.0f;
                return SmartPointer<Object>(controller);
            },
            false, -1},
    };
}

}

TEST(RoundTripTest, EveryEffectsClassComesBackByteForByte)
{
    // Each entry is checked on its own. A failure is reported by ExpectRoundTrip, and the loop
    // still goes on to the rest.
    for (const RoundTripEntry& entry : Entries())
    {
        ExpectRoundTrip(entry);
    }
}

TEST(RoundTripTest, TheHarnessKnowsEveryLoadableEffectsClass)
{
    // Along with the entries, this passes a set of class types and a set of six names. None of
    // those six names has an entry above, so no other test in the file covers them.
    ExpectEveryClassCovered(Entries(),
        {&Effect::ClassType(), &Shader::ClassType(), &SkinningData::ClassType(), &Texture::ClassType(),
            &Animation::ClassType(), &AnimationTrack::ClassType(), &KeyFrame::ClassType(), &Mixer::ClassType(),
            &MixerController::ClassType(), &KeyframeController::ClassType(), &MorphController::ClassType(),
            &VertexAnimationController::ClassType(), &PointController::ClassType(), &Bone::ClassType(),
            &SkinningController::ClassType(), &IKGoal::ClassType(), &IKJoint::ClassType(),
            &IKController::ClassType(), &LodController::ClassType(), &Polyline::ClassType(), &Polypoint::ClassType(),
            &LineBatch::ClassType(), &Particles::ClassType(), &DecalMeshController::ClassType(),
            &DecalLMeshController::ClassType(), &LShadowMeshController::ClassType(),
            &EcoAnimatedBillboardsController::ClassType(), &EcoMesh::ClassType(), &ParticleSystem::ClassType(),
            &ParticleEmitter::ClassType(), &ParticleForce::ClassType(), &ParticleCascade::ClassType()},
        {"Wm3.Effect", "Wm3.ShaderEffect", "Wm3.SkinningEffect", "Wm3.VertexShader", "Wm3.PixelShader",
            "Wm3.Texture"});
}

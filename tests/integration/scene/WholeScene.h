#pragma once

#include "foundation/math/Vector3f.h"
#include "foundation/object/SmartPointer.h"

#include <vector>

namespace Wm3
{
class Node;
class StreamSet;
}

// One scene that uses the whole engine, made in code, for the integration test and
// its benchmark. The world is y-up (the particle systems' ground is y-up): a
// 40 x 40 ground in the plane y = 0.
namespace WholeScene
{

// The hand's place in the arm at rest, and where each animation takes it in
// HAND_ANIMATION_SECONDS: "wave" along +z, "reach" along -x. Blended half and half
// the hand moves by (-0.5, 0, 0.5) a second.
inline constexpr Wm3::Vector3f ARM_OFFSET{-0.5f, 0.0f, 0.0f};
inline constexpr Wm3::Vector3f HAND_AT_REST{-1.0f, 0.0f, 0.0f};
inline constexpr Wm3::Vector3f HAND_WAVED{-1.0f, 0.0f, 4.0f};
inline constexpr Wm3::Vector3f HAND_REACHED{-5.0f, 0.0f, 0.0f};
inline constexpr double HAND_ANIMATION_SECONDS = 4.0;
// Down and towards +x: a caster at height h shades the ground 0.75 h to +x of it.
inline constexpr Wm3::Vector3f SUN_DIRECTION{0.6f, -0.8f, 0.0f};
inline constexpr Wm3::Vector3f PARTICLE_ORIGIN{-1.0f, 3.0f, -5.0f};
inline constexpr float DECAL_HALF_SIDE = 1.5f;
inline constexpr Wm3::Vector3f DECAL_CENTERS[2] = {{-7.0f, 0.02f, -4.0f}, {-7.0f, 0.02f, 4.0f}};
inline constexpr Wm3::Vector3f LOD_CENTER{6.0f, 0.0f, -4.0f};
inline constexpr float LOD_SWITCH_DISTANCE = 40.0f;
inline constexpr Wm3::Vector3f BILLBOARD_CENTER{6.0f, 0.0f, 4.0f};
inline constexpr Wm3::Vector3f SPEAKER_AT{0.0f, 1.0f, 6.0f};
inline constexpr Wm3::Vector3f SIGN_CENTER{0.0f, 0.3f, 5.5f};
inline constexpr float AD_DISPLAY_SECONDS = 0.4f;

// The ground ("trackShape", so that the shadow pass gives it the shadow texture)
// with a light map; a skinned character ("character": bones "body", "arm" and
// "hand", the skinned mesh "skin") whose body's mixer blends the animations "wave"
// and "reach" on the hand; the particle mesh "particles" under a dynamic particle
// system with a cube emitter and gravity; the decal mesh "decals" with two red
// decals; the level-of-detail node "lod" over the green "lodNear" and the blue
// "lodFar"; the billboard "billboard" turning the poster "poster"; the directional
// light "sun"; the sound node "speaker"; the sign "sign" with a rotation ad
// controller; a shadow-map effect on the root. What object files do not keep is
// given by SceneRun.
Wm3::SmartPointer<Wm3::Node> BuildScene();

// The scene's object file. Textures are resources of their own: the scene refers
// to them by name, and the set keeps them, one stream per texture, for loads to
// link to. A set serves one save.
std::vector<char> SaveScene(Wm3::Node* root, Wm3::StreamSet& textures);
// The scene of the file, linked against the textures; null when it does not load.
Wm3::SmartPointer<Wm3::Node> LoadScene(const std::vector<char>& bytes, Wm3::StreamSet& textures);

}

#pragma once

#include <cstdint>

// Loads the import table (GLImports.h) for the current context and keeps, for
// every extension group, how many of its entry points were found and whether
// all were. The groups are those of GLEntryPoints.def and WGLEntryPoints.def,
// named by the group's name less its "GL_" or "WGL_" (an underscore stands
// before a leading digit): GLGroup::VERSION_1_3, GLGroup::ARB_texture_env_add,
// WGLGroup::EXT_swap_control. GLGroup::Base is OpenGL 1.1.
//
// Mesa answers an address for any "gl..." name, so an entry point counts as found
// only when the context offers its group: a version group up to the context's
// version, an extension group named in its extension string. The WGL entry
// points found are the few this program stands in for over the platform layer
// (WGLStandIns.h: the swap interval, pbuffers and render textures). As on
// Windows, a group without entry points is complete whether the driver offers
// it or not: whoever needs such an extension searches the extension string.
namespace Wm3
{

enum class GLGroup : int
{
#define GL_GROUP(id, name) id,
#define GL_ENTRY(group, name)
#include "renderer/opengl/GLEntryPoints.def"
#undef GL_ENTRY
#undef GL_GROUP
    Count
};

enum class WGLGroup : int
{
#define WGL_GROUP(id, name) id,
#define WGL_ENTRY(group, name, type)
#include "renderer/opengl/WGLEntryPoints.def"
#undef WGL_ENTRY
#undef WGL_GROUP
    Count
};

enum class GLExtensionStatus : std::int32_t
{
    // Before the first loading.
    NotLoaded = 0,
    // Loaded, but at least one of the group's entry points was not found.
    Incomplete = 1,
    // Every entry point of the group was found, or the group has none.
    Complete = 2
};

// Loads every OpenGL group for the context current on this thread: GL 1.1's 336
// entry points first (always complete), then each group in table order, its
// count reset before it is counted. Loading again reloads everything.
void LoadGLExtensions();
// Loads every WGL group the same way.
void LoadWGLExtensions();

GLExtensionStatus GetExtensionStatus(GLGroup group);
GLExtensionStatus GetExtensionStatus(WGLGroup group);
inline bool IsExtensionComplete(GLGroup group)
{
    return GetExtensionStatus(group) == GLExtensionStatus::Complete;
}
inline bool IsExtensionComplete(WGLGroup group)
{
    return GetExtensionStatus(group) == GLExtensionStatus::Complete;
}
// The number of the group's entry points found by the last loading.
std::int32_t GetExtensionCount(GLGroup group);
std::int32_t GetExtensionCount(WGLGroup group);

// The group's name ("GL_VERSION_1_3") and the number of its entry points.
const char* GetGroupName(GLGroup group);
const char* GetGroupName(WGLGroup group);
int GetGroupSize(GLGroup group);
int GetGroupSize(WGLGroup group);

}

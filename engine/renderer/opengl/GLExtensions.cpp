#include "renderer/opengl/GLExtensions.h"

#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WGLStandIns.h"

#include <cstdio>
#include <iterator>

namespace Wm3
{

namespace
{

// Ties an imported entry point object to the index of its group.
struct EntryRecord
{
    int mGroup;
    GLEntryPoint* mEntry;
};

// The records follow the order of the .def file, which Load relies on being group order.
constexpr EntryRecord kGLEntries[] = {
#define GL_GROUP(id, name)
#define GL_ENTRY(group, name) {static_cast<int>(GLGroup::group), &name},
#include "renderer/opengl/GLEntryPoints.def"
#undef GL_ENTRY
#undef GL_GROUP
};

// One name per group, indexed by the group's enum value.
constexpr const char* kGLGroupNames[] = {
#define GL_GROUP(id, name) name,
#define GL_ENTRY(group, name)
#include "renderer/opengl/GLEntryPoints.def"
#undef GL_ENTRY
#undef GL_GROUP
};

constexpr EntryRecord kWGLEntries[] = {
#define WGL_GROUP(id, name)
#define WGL_ENTRY(group, name, type) {static_cast<int>(WGLGroup::group), &name},
#include "renderer/opengl/WGLEntryPoints.def"
#undef WGL_ENTRY
#undef WGL_GROUP
};

constexpr const char* kWGLGroupNames[] = {
#define WGL_GROUP(id, name) name,
#define WGL_ENTRY(group, name, type)
#include "renderer/opengl/WGLEntryPoints.def"
#undef WGL_ENTRY
#undef WGL_GROUP
};

// A table's groups with what the last loading found; every status starts at 0
// (not loaded).
struct GroupTable
{
    const char* const* mNames;
    const EntryRecord* mEntries;
    int mEntryCount;
    int mGroupCount;
    std::int32_t* mCounts;
    GLExtensionStatus* mStatuses;

    // Counts over every entry on each call; nothing is cached.
    int GetSize(int group) const
    {
        int size = 0;
        for (int i = 0; i < mEntryCount; ++i)
        {
            size += mEntries[i].mGroup == group;
        }
        return size;
    }

    // Asks for every entry point of the groups first to end - 1, in order (the
    // entries are in group order); a group's entry points are asked for only
    // when it is offered.
    template <class Offered, class Lookup>
    void Load(int firstGroup, int endGroup, Offered offered, Lookup lookup)
    {
        int entry = 0;
        // Skips the entries of earlier groups, which works only because the entries are sorted by
        // group.
        while (entry < mEntryCount && mEntries[entry].mGroup < firstGroup)
        {
            ++entry;
        }
        for (int group = firstGroup; group < endGroup; ++group)
        {
            // The offer is asked once per group, before any of its lookups.
            const bool isOffered = offered(mNames[group]);
            mCounts[group] = 0;
            int size = 0;
            for (; entry < mEntryCount && mEntries[entry].mGroup == group; ++entry)
            {
                GLEntryPoint& point = *mEntries[entry].mEntry;
                // The entries of a group that is not offered are set to null, which clears any
                // address left by an earlier load.
                point.SetAddress(isOffered ? lookup(point.GetName()) : nullptr);
                mCounts[group] += point ? 1 : 0;
                ++size;
            }
            // A group without entries has 0 == 0 and is Complete; a group with 2 of 3 entry points
            // found is Incomplete.
            mStatuses[group] = mCounts[group] == size ? GLExtensionStatus::Complete : GLExtensionStatus::Incomplete;
        }
    }
};

constexpr int kGLGroupCount = static_cast<int>(GLGroup::Count);
constexpr int kWGLGroupCount = static_cast<int>(WGLGroup::Count);
// The enums and these name tables expand the same .def files, and this check fails the build if
// their counts differ.
static_assert(std::size(kGLGroupNames) == kGLGroupCount && std::size(kWGLGroupNames) == kWGLGroupCount);

std::int32_t gGLCounts[kGLGroupCount] = {};
GLExtensionStatus gGLStatuses[kGLGroupCount] = {};
std::int32_t gWGLCounts[kWGLGroupCount] = {};
GLExtensionStatus gWGLStatuses[kWGLGroupCount] = {};

GroupTable gGLTable{kGLGroupNames, kGLEntries, static_cast<int>(std::size(kGLEntries)), kGLGroupCount, gGLCounts,
    gGLStatuses};
GroupTable gWGLTable{kWGLGroupNames, kWGLEntries, static_cast<int>(std::size(kWGLEntries)), kWGLGroupCount,
    gWGLCounts, gWGLStatuses};

// Whether the current context offers a group: a version group up to the
// context's version, an extension group named in its extension string.
class ContextOffer
{
public:
    ContextOffer()
    {
        // glGetString is itself an imported entry point; when it is missing or the version does
        // not parse, the version is 0.0, which offers no version group.
        const char* version = glGetString ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : nullptr;
        if (!version || std::sscanf(version, "%d.%d", &mMajor, &mMinor) != 2)
        {
            mMajor = 0;
            mMinor = 0;
        }
        // The extension string is asked for only when a version string came back.
        mExtensions = version ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
    }

    bool operator()(const char* group) const
    {
        int major = 0;
        int minor = 0;
        // For example, a context version of "2.1" offers GL_VERSION_1_3 and GL_VERSION_2_1 but not
        // GL_VERSION_3_0.
        if (std::sscanf(group, "GL_VERSION_%d_%d", &major, &minor) == 2)
        {
            return major < mMajor || (major == mMajor && minor <= mMinor);
        }
        return Platform::ListsExtension(mExtensions, group);
    }

private:
    int mMajor = 0;
    int mMinor = 0;
    const char* mExtensions = nullptr;
};

}

void LoadGLExtensions()
{
    const int base = static_cast<int>(GLGroup::Base);
    gGLTable.Load(base, base + 1, [](const char*) { return true; }, &Platform::GetGLProcAddress);
    // OpenGL 1.1 is the platform library's own and counts as complete.
    gGLCounts[base] = gGLTable.GetSize(base);
    gGLStatuses[base] = GLExtensionStatus::Complete;
    // The ContextOffer is built only after the Base load, so glGetString is already loaded when it
    // reads the version.
    gGLTable.Load(base + 1, kGLGroupCount, ContextOffer(), &Platform::GetGLProcAddress);
}

void LoadWGLExtensions()
{
    gWGLTable.Load(0, kWGLGroupCount, [](const char*) { return true; }, &LookUpWGLStandIn);
}

GLExtensionStatus GetExtensionStatus(GLGroup group)
{
    // The group must be below Count, since there is no range check.
    return gGLStatuses[static_cast<int>(group)];
}

GLExtensionStatus GetExtensionStatus(WGLGroup group)
{
    return gWGLStatuses[static_cast<int>(group)];
}

std::int32_t GetExtensionCount(GLGroup group)
{
    return gGLCounts[static_cast<int>(group)];
}

std::int32_t GetExtensionCount(WGLGroup group)
{
    return gWGLCounts[static_cast<int>(group)];
}

const char* GetGroupName(GLGroup group)
{
    return kGLGroupNames[static_cast<int>(group)];
}

const char* GetGroupName(WGLGroup group)
{
    return kWGLGroupNames[static_cast<int>(group)];
}

int GetGroupSize(GLGroup group)
{
    return gGLTable.GetSize(static_cast<int>(group));
}

int GetGroupSize(WGLGroup group)
{
    return gWGLTable.GetSize(static_cast<int>(group));
}

}

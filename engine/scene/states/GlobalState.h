#pragma once

#include "foundation/object/Main.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

// The abstract base of the render states: small shared objects, each fixing one
// aspect of rasterisation, attached to spatials and handed down the scene graph on
// one stack per state type, so that every geometry ends up with exactly one state
// of each type. Each type has a default instance that lives from the engine's
// start-up (Main's initializers, priority 2) to its exit (Main's terminators).
//
// Record: the SceneObject part, then each concrete class's fields in declaration
// order (booleans one byte, int32 and float four bytes, colours four floats).
class GlobalState : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    // The state types: the index into every per-type table (the state stacks, a
    // geometry's states, the defaults, the renderer's cache).
    enum StateType
    {
        ALPHA,
        CULL,
        DITHER,
        FOG,
        MATERIAL,
        SHADE,
        WIREFRAME,
        ZBUFFER,
        STENCIL,
        COLOR,
        SHADOW,
        ZBIAS,
        COLORBUFFER,
        MAX_STATE
    };

    // The compare codes of the alpha test, the depth test and the stencil test.
    enum CompareMode
    {
        CF_NEVER,
        CF_LESS,
        CF_EQUAL,
        CF_LEQUAL,
        CF_GREATER,
        CF_NOTEQUAL,
        CF_GEQUAL,
        CF_ALWAYS
    };

    virtual int GetStateType() const = 0;
    // True when the other state is not null and of the same type; each concrete
    // class also compares every field of its own (floats with ==).
    virtual bool IsEqual(const GlobalState* other) const;

    // Nothing when the stream is not loading; otherwise SceneObject's part.
    void Load(Stream& stream, LinkRecord& record) override;

    // The default instance of a state type; null outside the engine's run and for
    // a type outside 0 .. MAX_STATE - 1.
    static GlobalState* GetDefault(int type);

    // Queues, once per class, the creation of S's default instance on Main's
    // initializers at priority 2 and its release on Main's terminators. Every file
    // that includes a state class's header calls it (WM3_REGISTER_DEFAULT_STATE).
    template <class S>
    static bool RegisterDefault();

protected:
    GlobalState() = default;

private:
    template <class S>
    static void CreateDefault()
    {
        SetDefault(S::STATE_TYPE, new S);
    }
    template <class S>
    static void ReleaseDefault()
    {
        SetDefault(S::STATE_TYPE, nullptr);
    }
    static void SetDefault(int type, GlobalState* state);
};

template <class S>
bool GlobalState::RegisterDefault()
{
    static bool sQueued = false;
    if (!sQueued)
    {
        Main::AddInitializer(&CreateDefault<S>, 2);
        Main::AddTerminator(&ReleaseDefault<S>);
        sQueued = true;
    }
    return true;
}

}

// After WM3_REGISTER_CLASS in each state class's header.
#define WM3_REGISTER_DEFAULT_STATE(Class) \
    [[maybe_unused]] static const bool WM3_UNIQUE_NAME(gsDefaultState) = ::Wm3::GlobalState::RegisterDefault<Class>()

WM3_REGISTER_CLASS(Wm3::GlobalState);

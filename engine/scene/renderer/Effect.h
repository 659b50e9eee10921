#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class ColorRGBAArray;
class ColorRGBArray;
class Geometry;
class Renderer;
class Texture;
class Vector2fArray;

// How a spatial is drawn: per-vertex colours, the textures of units 0, 1, ... with
// their coordinate sets, and the renderer operation that draws an object with the
// effect. The base class is itself usable: vertex colours and textures drawn by
// Renderer::DrawPrimitive; concrete effects install their own draw function. The
// draw function is not saved: a loaded effect draws with its class's.
//
// Record, after the SceneObject part: the ids of the RGB and the RGBA colours,
// int32 n and n texture ids, int32 m and m coordinate-set ids.
class Effect : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    using DrawFunction = void (Renderer::*)();

    Effect();
    ~Effect() override;

    // A new effect of the same settings; concrete effects make their own class.
    virtual SmartPointer<Effect> Clone();
    // Binds every texture to the renderer through its texture manager.
    virtual void Bind(Renderer* renderer, int flag);
    // Whether the renderer may draw the geometry while this effect is its culler
    // effect; always here.
    virtual bool AcceptsGeometry(Geometry* geometry);
    // Gives the target this effect's draw function and colours, and appends this
    // effect's textures and coordinate sets to the target's.
    virtual void CopyTo(Effect* target);

    // SceneObject's + 52 + 4 per slot of both arrays' capacities.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 16 + 4 per texture and per coordinate set.
    int GetDiskSize(const StreamVersion& version) const override;

    DrawFunction mDraw;
    SmartPointer<ColorRGBArray> mColorRGBs;
    // Drawn in preference to the RGB colours.
    SmartPointer<ColorRGBAArray> mColorRGBAs;
    // The number of texture units the effect needs is the count of textures.
    // Both with capacity 8 and growth step 8.
    Array<SmartPointer<Texture>> mTextures;
    Array<SmartPointer<Vector2fArray>> mUVs;

protected:
    // SceneObject's answer, then the colours, each texture and each coordinate set.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;
};

}

WM3_REGISTER_CLASS(Wm3::Effect);

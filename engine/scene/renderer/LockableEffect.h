#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"
#include "scene/renderer/TextureTransform.h"

namespace Wm3
{

class Renderer;
class Texture;
class VertexInterface;

// The effect of lockable geometry: textures for units 0, 1, ..., one texture
// transformation per texture, and a vertex interface with the effect's own
// per-vertex data (texture coordinates, colours), which the renderer puts into
// the geometry's device buffer after the geometry's streams. Not an Effect: the
// renderer draws it in its lockable path.
//
// Record, after the SceneObject part: the vertex interface's id (0 for none),
// int32 n, then per texture its id, the transform's nine matrix floats, its
// translation, its scale and its active word. A texture without a transform saves
// an inactive zero one.
class LockableEffect : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    LockableEffect();
    ~LockableEffect() override;

    // A new effect with this one's textures, transforms and vertex interface.
    virtual SmartPointer<LockableEffect> Clone();
    // Binds every texture, in order, through the renderer's texture manager.
    virtual void Bind(Renderer* renderer);
    // The target shares this effect's vertex interface and gets its textures and
    // transforms after its own.
    virtual void CopyTo(LockableEffect* target);

    int GetTextureQuantity() const { return mTextures.GetQuantity(); }
    // Texture i's transform; null for a texture without one.
    const TextureTransform* GetTransform(int i) const;
    // Whether texture i has an active transform.
    bool HasTextureMatrix(int i) const;
    VertexInterface* GetVertexInterface() const { return mVertexInterface; }
    void SetVertexInterface(VertexInterface* vertexInterface);

    // SceneObject's + 68 per slot of the textures' capacity + 56.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 8 + 68 per texture.
    int GetDiskSize(const StreamVersion& version) const override;

    // Capacity 8, growth step 8; reached from the effect, a texture saves as an
    // external reference.
    Array<SmartPointer<Texture>> mTextures;
    // Entry i belongs to texture i; capacity 0, growth step 1.
    Array<TextureTransform> mTransforms;

protected:
    // SceneObject's answer, then each texture's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    SmartPointer<VertexInterface> mVertexInterface;
};

}

WM3_REGISTER_CLASS(Wm3::LockableEffect);

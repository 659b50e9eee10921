#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

class Camera;

// A node effect that projects its textures onto its subtree from a projector
// camera (Renderer::DrawProjectedTexture).
//
// Record: Effect's, then the projector's id.
class ProjectedTextureEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    ProjectedTextureEffect();
    ~ProjectedTextureEffect() override;

    SmartPointer<Effect> Clone() override;
    // Effect's, then the projector (shared).
    void CopyTo(Effect* target) override;

    // Effect's + 4.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Effect's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<Camera> mProjector;

protected:
    // Effect's answer, then the projector's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;
};

}

WM3_REGISTER_CLASS(Wm3::ProjectedTextureEffect);

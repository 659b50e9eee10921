#pragma once

#include "scene/renderer/Effect.h"

namespace Wm3
{

class PixelShader;
class VertexShader;

// An effect drawn with a vertex program and, optionally, a pixel program instead
// of the fixed-function path (Renderer::DrawShader). Spatials keep shader effects
// ahead of their other alternatives; a renderer that refuses one takes the next.
//
// Record, after the Effect record: the vertex shader's id, then the pixel
// shader's (0 when absent).
class ShaderEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    ShaderEffect();
    ~ShaderEffect() override;

    SmartPointer<Effect> Clone() override;
    // Effect's, then both shaders (shared).
    void CopyTo(Effect* target) override;

    // Effect's + 8.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Effect's + 8.
    int GetDiskSize(const StreamVersion& version) const override;

    // Released in reverse order: the pixel shader first.
    SmartPointer<VertexShader> mVertexShader;
    SmartPointer<PixelShader> mPixelShader;

protected:
    // Effect's answer, then the vertex shader's, then the pixel shader's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;
};

}

WM3_REGISTER_CLASS(Wm3::ShaderEffect);

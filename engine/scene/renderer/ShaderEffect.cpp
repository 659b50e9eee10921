/*
 * Implements an effect whose draw hook goes through the renderer's shader path, holding a vertex
 * shader and a pixel shader that clones share. Streaming keeps one order throughout: the vertex
 * shader first, then the pixel shader. Load records their two ids, Link resolves them, Register
 * adds each present shader after the effect, and Save writes both pointers. Name searches try
 * Effect, then the vertex shader, then the pixel shader.
 */
#include "scene/renderer/ShaderEffect.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/Renderer.h"
#include "scene/renderer/VertexShader.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ShaderEffect, Effect, "Wm3.ShaderEffect");
WM3_IMPLEMENT_FACTORY(ShaderEffect);

ShaderEffect::ShaderEffect()
{
    // Sets the hook so the renderer draws this effect with DrawShader.
    mDraw = &Renderer::DrawShader;
}

ShaderEffect::~ShaderEffect() = default;

SmartPointer<Effect> ShaderEffect::Clone()
{
    // Clone creates the concrete type and CopyTo fills it, so each subclass overrides Clone to
    // create its own type.
    SmartPointer<Effect> clone(new ShaderEffect);
    CopyTo(clone);
    return clone;
}

void ShaderEffect::CopyTo(Effect* target)
{
    Effect::CopyTo(target);
    // A target that is not a ShaderEffect receives only the Effect part; the shaders are shared by
    // pointer, not duplicated.
    if (auto* effect = DynamicCast<ShaderEffect>(target))
    {
        effect->mVertexShader = mVertexShader;
        effect->mPixelShader = mPixelShader;
    }
}

Object* ShaderEffect::SearchObjectByName(const String& name)
{
    if (Object* found = Effect::SearchObjectByName(name))
    {
        return found;
    }
    // The first match wins, so the pixel shader is searched only when nothing else matched.
    if (Object* found = NameSearch::Find(mVertexShader, name))
    {
        return found;
    }
    return NameSearch::Find(mPixelShader, name);
}

void ShaderEffect::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    // Matches from all three parts are appended in this order.
    Effect::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mVertexShader, name, objects);
    NameSearch::FindAll(mPixelShader, name, objects);
}

int ShaderEffect::GetMemorySize() const
{
    return Effect::GetMemorySize() + 8;
}

void ShaderEffect::Load(Stream& stream, LinkRecord& record)
{
    Effect::Load(stream, record);
    // Both ids pass through one variable and are queued in order, so Link must take the vertex id
    // before the pixel id.
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);
    stream.Read4(id);
    record.AddLinkId(id);
}

void ShaderEffect::Link(Stream& stream, LinkRecord& record)
{
    Effect::Link(stream, record);
    // The first queued id is the vertex shader's, matching Load.
    VertexShader* vertexShader = DynamicCast<VertexShader>(stream.FindLinkedObject(record.GetNextLinkId()));
    if (vertexShader != mVertexShader.Get())
    {
        mVertexShader = vertexShader;
    }
    PixelShader* pixelShader = DynamicCast<PixelShader>(stream.FindLinkedObject(record.GetNextLinkId()));
    if (pixelShader != mPixelShader.Get())
    {
        mPixelShader = pixelShader;
    }
}

bool ShaderEffect::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Effect::Register(stream, parent, externalName))
    {
        return false;
    }
    // Absent shaders are not registered; Save writes a pointer for both anyway.
    if (mVertexShader)
    {
        stream.Register(mVertexShader, this, nullptr);
    }
    if (mPixelShader)
    {
        stream.Register(mPixelShader, this, nullptr);
    }
    return true;
}

void ShaderEffect::Save(Stream& stream) const
{
    Effect::Save(stream);
    stream.WriteObjectPointer(mVertexShader);
    stream.WriteObjectPointer(mPixelShader);
}

int ShaderEffect::GetDiskSize(const StreamVersion& version) const
{
    // 8 covers the two 4-byte ids that Load reads.
    return Effect::GetDiskSize(version) + 8;
}

}

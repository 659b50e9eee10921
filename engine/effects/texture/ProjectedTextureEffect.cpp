/*
 * Projects textures onto a node's subtree from a projector camera through
 * Renderer::DrawProjectedTexture. The camera is held by reference, shared by clones and searched
 * by name after the base effect. Load queues the projector's id behind the base effect's ids. Link
 * resolves it, leaving it empty when Join refuses. Register and Save then carry it back out.
 */
#include "effects/texture/ProjectedTextureEffect.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/camera/Camera.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ProjectedTextureEffect, Effect, "Wm3.ProjectedTextureEffect");
WM3_IMPLEMENT_FACTORY(ProjectedTextureEffect);

ProjectedTextureEffect::ProjectedTextureEffect()
{
    mDraw = &Renderer::DrawProjectedTexture;
}

ProjectedTextureEffect::~ProjectedTextureEffect() = default;

SmartPointer<Effect> ProjectedTextureEffect::Clone()
{
    SmartPointer<Effect> clone(new ProjectedTextureEffect);
    CopyTo(clone);
    return clone;
}

void ProjectedTextureEffect::CopyTo(Effect* target)
{
    Effect::CopyTo(target);
    if (auto* effect = DynamicCast<ProjectedTextureEffect>(target))
    {
        // The projector is shared: both effects refer to the same camera.
        effect->mProjector = mProjector;
    }
}

Object* ProjectedTextureEffect::SearchObjectByName(const String& name)
{
    if (Object* found = Effect::SearchObjectByName(name))
    {
        return found;
    }
    // The projector is searched only when the base effect finds nothing.
    return NameSearch::Find(mProjector, name);
}

void ProjectedTextureEffect::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Effect::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mProjector, name, objects);
}

int ProjectedTextureEffect::GetMemorySize() const
{
    return Effect::GetMemorySize() + 4;
}

void ProjectedTextureEffect::Load(Stream& stream, LinkRecord& record)
{
    Effect::Load(stream, record);
    // The id is queued after the base effect's ids; Link takes it with GetNextLinkId in that same
    // order.
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);
}

void ProjectedTextureEffect::Link(Stream& stream, LinkRecord& record)
{
    Effect::Link(stream, record);
    // The result is null when the id names no object or an object that is not a Camera.
    Camera* projector = DynamicCast<Camera>(stream.FindLinkedObject(record.GetNextLinkId()));
    // A projector that would hold this effect (as its own effect) stays empty: the
    // name searches would never end.
    if (projector && !stream.Join(this, projector, "ProjectedTextureEffect::Link", "projector"))
    {
        projector = nullptr;
    }
    if (projector != mProjector.Get())
    {
        mProjector = projector;
    }
}

bool ProjectedTextureEffect::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Effect::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mProjector)
    {
        // The projector is registered with this effect as its parent, after the base effect's
        // objects.
        stream.Register(mProjector, this, nullptr);
    }
    return true;
}

void ProjectedTextureEffect::Save(Stream& stream) const
{
    Effect::Save(stream);
    stream.WriteObjectPointer(mProjector);
}

int ProjectedTextureEffect::GetDiskSize(const StreamVersion& version) const
{
    // These are the 4 bytes of the projector's id that Load reads back.
    return Effect::GetDiskSize(version) + 4;
}

}

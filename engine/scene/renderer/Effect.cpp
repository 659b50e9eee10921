/*
 * Implements the base drawing effect. It holds an RGB and an RGBA colour array, lists of textures
 * and coordinate sets, and a draw member function. Clone and CopyTo duplicate the settings, Bind
 * hands each texture to the renderer, and the name searches look through every held object. Load,
 * Link, Register and Save move the held objects through the stream as ids: Load queues the ids and
 * sizes the arrays with empty slots, and Link fills those slots in the same order.
 */
#include "scene/renderer/Effect.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "imaging/Texture.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Effect, SceneObject, "Wm3.Effect");
WM3_IMPLEMENT_FACTORY(Effect);

// Plain effects draw through Renderer::DrawPrimitive until a subclass or CopyTo replaces it.
Effect::Effect()
    : mDraw(&Renderer::DrawPrimitive),
      mTextures(8, 8),
      mUVs(8, 8)
{
}

Effect::~Effect() = default;

SmartPointer<Effect> Effect::Clone()
{
    SmartPointer<Effect> clone(new Effect);
    // The new effect's arrays start empty, so CopyTo's appends leave exactly this effect's
    // textures and coordinate sets.
    CopyTo(clone);
    return clone;
}

// The int argument is not used here.
void Effect::Bind(Renderer* renderer, int)
{
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        // Empty texture slots are skipped.
        if (mTextures[i])
        {
            mTextures[i]->Bind(renderer);
        }
    }
}

bool Effect::AcceptsGeometry(Geometry*)
{
    return true;
}

void Effect::CopyTo(Effect* target)
{
    target->mDraw = mDraw;
    target->mColorRGBs = mColorRGBs;
    target->mColorRGBAs = mColorRGBAs;
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        target->mTextures.Append(mTextures[i]);
    }
    for (int i = 0; i < mUVs.GetQuantity(); ++i)
    {
        target->mUVs.Append(mUVs[i]);
    }
}

Object* Effect::SearchObjectByName(const String& name)
{
    if (Object* found = SceneObject::SearchObjectByName(name))
    {
        return found;
    }
    if (Object* found = NameSearch::Find(mColorRGBs, name))
    {
        return found;
    }
    if (Object* found = NameSearch::Find(mColorRGBAs, name))
    {
        return found;
    }
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        if (Object* found = NameSearch::Find(mTextures[i], name))
        {
            return found;
        }
    }
    for (int i = 0; i < mUVs.GetQuantity(); ++i)
    {
        if (Object* found = NameSearch::Find(mUVs[i], name))
        {
            return found;
        }
    }
    return nullptr;
}

void Effect::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    SceneObject::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mColorRGBs, name, objects);
    NameSearch::FindAll(mColorRGBAs, name, objects);
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        NameSearch::FindAll(mTextures[i], name, objects);
    }
    for (int i = 0; i < mUVs.GetQuantity(); ++i)
    {
        NameSearch::FindAll(mUVs[i], name, objects);
    }
}

int Effect::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 52 + 4 * (mTextures.GetMaxQuantity() + mUVs.GetMaxQuantity());
}

void Effect::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    std::uint32_t id = 0;
    // The two colour ids come first, as raw words. Link resolves them in this same order.
    stream.Read4(id);
    record.AddLinkId(id);
    stream.Read4(id);
    record.AddLinkId(id);
    int quantity = 0;
    // If a counted read fails, the method stops and no later slots are appended.
    if (!record.ReadLinkIds(stream, quantity))
    {
        return;
    }
    for (int i = 0; i < quantity; ++i)
    {
        // The null placeholders fix how many texture ids Link takes from the record.
        mTextures.Append(nullptr);
    }
    if (!record.ReadLinkIds(stream, quantity))
    {
        return;
    }
    for (int i = 0; i < quantity; ++i)
    {
        mUVs.Append(nullptr);
    }
}

void Effect::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    // Ids are taken in the order Load queued them: RGB, RGBA, textures, then coordinate sets.
    // Reordering any read here or in Load shifts every later link.
    mColorRGBs = DynamicCast<ColorRGBArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mColorRGBAs = DynamicCast<ColorRGBAArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        mTextures[i] = DynamicCast<Texture>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
    for (int i = 0; i < mUVs.GetQuantity(); ++i)
    {
        mUVs[i] = DynamicCast<Vector2fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool Effect::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    // Null holders are not registered.
    if (mColorRGBs)
    {
        stream.Register(mColorRGBs, this, nullptr);
    }
    if (mColorRGBAs)
    {
        stream.Register(mColorRGBAs, this, nullptr);
    }
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        if (mTextures[i])
        {
            stream.Register(mTextures[i], this, nullptr);
        }
    }
    for (int i = 0; i < mUVs.GetQuantity(); ++i)
    {
        if (mUVs[i])
        {
            stream.Register(mUVs[i], this, nullptr);
        }
    }
    return true;
}

void Effect::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.WriteObjectPointer(mColorRGBs);
    stream.WriteObjectPointer(mColorRGBAs);
    // Each list is written as a count followed by its pointers, matching the two counted reads in
    // Load.
    stream.Write4(static_cast<std::int32_t>(mTextures.GetQuantity()));
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mTextures[i]);
    }
    stream.Write4(static_cast<std::int32_t>(mUVs.GetQuantity()));
    for (int i = 0; i < mUVs.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mUVs[i]);
    }
}

int Effect::GetDiskSize(const StreamVersion& version) const
{
    // The 16 is the two colour ids plus the two counts. For example, 2 textures and 1 coordinate
    // set add 12 more.
    return SceneObject::GetDiskSize(version) + 16 + 4 * (mTextures.GetQuantity() + mUVs.GetQuantity());
}

}

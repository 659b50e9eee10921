/*
 * Implements an effect for lockable geometry. It holds a vertex interface, textures and, for each
 * texture, a TextureTransform of matrix, translation, scale and an active word. Clone and CopyTo
 * duplicate the lists, GetTransform gives bounds-checked access to a transform, and
 * HasTextureMatrix reports whether that transform is active. On file, the vertex interface id is
 * followed by a count and then each texture's id and transform. Load therefore fills the
 * transforms directly and queues only the ids, which Link resolves into the textures.
 */
#include "scene/renderer/LockableEffect.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "imaging/Texture.h"
#include "scene/vertexdata/VertexInterface.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LockableEffect, SceneObject, "Wm3.LockableEffect");
WM3_IMPLEMENT_FACTORY(LockableEffect);

namespace
{

// A transform's bytes on file: nine matrix floats, translation, scale, the word.
constexpr int TRANSFORM_DISK_SIZE = 64;

}

// Transforms start with no capacity and grow one entry at a time.
LockableEffect::LockableEffect()
    : mTextures(8, 8),
      mTransforms(0, 1)
{
}

LockableEffect::~LockableEffect() = default;

SmartPointer<LockableEffect> LockableEffect::Clone()
{
    SmartPointer<LockableEffect> clone(new LockableEffect);
    // CopyTo appends, so the fresh effect ends with exactly this effect's lists.
    CopyTo(clone);
    return clone;
}

void LockableEffect::Bind(Renderer* renderer)
{
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        if (mTextures[i])
        {
            mTextures[i]->Bind(renderer);
        }
    }
}

void LockableEffect::CopyTo(LockableEffect* target)
{
    target->mVertexInterface = mVertexInterface;
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        target->mTextures.Append(mTextures[i]);
    }
    for (int i = 0; i < mTransforms.GetQuantity(); ++i)
    {
        target->mTransforms.Append(mTransforms[i]);
    }
}

const TextureTransform* LockableEffect::GetTransform(int i) const
{
    // Indices outside the transform list give null, for example -1 or any i at or past the
    // transform count.
    return i >= 0 && i < mTransforms.GetQuantity() ? &mTransforms[i] : nullptr;
}

bool LockableEffect::HasTextureMatrix(int i) const
{
    const TextureTransform* transform = GetTransform(i);
    // False both for a missing transform and for one that is present but inactive.
    return transform && transform->IsActive();
}

void LockableEffect::SetVertexInterface(VertexInterface* vertexInterface)
{
    mVertexInterface = vertexInterface;
}

Object* LockableEffect::SearchObjectByName(const String& name)
{
    if (Object* found = SceneObject::SearchObjectByName(name))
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
    return nullptr;
}

void LockableEffect::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    SceneObject::SearchAllObjectsByName(name, objects);
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        NameSearch::FindAll(mTextures[i], name, objects);
    }
}

int LockableEffect::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 68 * mTextures.GetMaxQuantity() + 56;
}

void LockableEffect::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);
    std::int32_t quantity = 0;
    stream.Read4(quantity);
    // A zero or negative count ends the load with no textures, and the stream does not fail.
    if (quantity <= 0)
    {
        return;
    }
    // Each texture takes 4 bytes of id and 64 of transform, 68 in all; dividing rather than
    // multiplying avoids overflow. With 200 bytes left, at most 2 textures pass, so a count of 3
    // fails the stream.
    if (quantity > stream.GetRemaining() / (4 + TRANSFORM_DISK_SIZE))
    {
        stream.Fail("Stream::Load: %s '%s' has %d textures past the data", GetType().GetName(), GetName().GetText(),
            quantity);
        return;
    }
    if (!stream.ReserveAllocation(quantity,
            static_cast<std::int64_t>(sizeof(TextureTransform) + sizeof(SmartPointer<Texture>))))
    {
        // When the stream refuses the allocation, neither list is sized.
        return;
    }
    mTransforms.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        stream.Read4(id);
        record.AddLinkId(id);
        // One placeholder is appended per id, so Link resolves exactly as many texture ids as Load
        // queued.
        mTextures.Append(nullptr);
        TextureTransform& transform = mTransforms[i];
        float values[15] = {};
        stream.Read4Array(15, values);
        // The first nine values are the matrix, in the order Save takes them from GetData;
        // translation and scale follow.
        transform.mMatrix = Matrix3f(values[0], values[1], values[2], values[3], values[4], values[5], values[6],
            values[7], values[8]);
        transform.mTranslation = Vector3f(values[9], values[10], values[11]);
        transform.mScale = Vector3f(values[12], values[13], values[14]);
        stream.Read4(transform.mActive);
    }
}

void LockableEffect::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    // The vertex interface id was queued first, so it is taken before the texture ids.
    mVertexInterface = DynamicCast<VertexInterface>(stream.FindLinkedObject(record.GetNextLinkId()));
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        Texture* texture = DynamicCast<Texture>(stream.FindLinkedObject(record.GetNextLinkId()));
        if (mTextures[i].Get() != texture)
        {
            mTextures[i] = texture;
        }
    }
}

bool LockableEffect::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mVertexInterface)
    {
        stream.Register(mVertexInterface, this, nullptr);
    }
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        if (mTextures[i])
        {
            stream.Register(mTextures[i], this, nullptr);
        }
    }
    return true;
}

void LockableEffect::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.WriteObjectPointer(mVertexInterface);
    stream.Write4(static_cast<std::int32_t>(mTextures.GetQuantity()));
    // This default transform is written for textures past the end of mTransforms, so every entry
    // stays 68 bytes and matches the layout Load expects.
    const TextureTransform missing;
    for (int i = 0; i < mTextures.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mTextures[i]);
        const TextureTransform* transform = GetTransform(i);
        const TextureTransform& saved = transform ? *transform : missing;
        const float* matrix = saved.mMatrix.GetData();
        const float values[15] = {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5], matrix[6],
            matrix[7], matrix[8], saved.mTranslation.x, saved.mTranslation.y, saved.mTranslation.z, saved.mScale.x,
            saved.mScale.y, saved.mScale.z};
        stream.Write4Array(15, values);
        stream.Write4(saved.mActive);
    }
}

int LockableEffect::GetDiskSize(const StreamVersion& version) const
{
    // The 8 is the vertex interface id plus the count. For example, 2 textures give 8 + 136 = 144
    // bytes beyond the base.
    return SceneObject::GetDiskSize(version) + 8 + (4 + TRANSFORM_DISK_SIZE) * mTextures.GetQuantity();
}

}

/*
 * Implements the decal's index check and its persistence. Load reads the sequence number and three
 * flags, then queues two link ids that Link resolves to the texture coordinates and the colours.
 * Register and Save keep the same order, so Load, Link, Register and Save have to change together.
 * mCulled is neither read nor written.
 */
#include "scene/decal/Decal.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Decal, Geometry, "Wm3.Decal");
WM3_IMPLEMENT_FACTORY(Decal);

Decal::Decal()
    : Geometry(GT_TRIMESH)
{
}

Decal::~Decal() = default;

bool Decal::CheckIndices(const char* operation, const String& meshName) const
{
    if (!mIndices || IndicesFit())
    {
        return true;
    }
    // The vertex count logged is 0 when the decal has no vertex array.
    LogError("%s: '%s' drops decal '%s', whose indices do not fit its %d vertices", operation, meshName.GetText(),
        GetName().GetText(), mVertices ? mVertices->GetQuantity() : 0);
    return false;
}

int Decal::GetMemorySize() const
{
    return Geometry::GetMemorySize() + 16;
}

void Decal::Load(Stream& stream, LinkRecord& record)
{
    Geometry::Load(stream, record);
    stream.Read4(mSequenceNumber);
    stream.ReadBool(mKept);
    stream.ReadBool(mChanged);
    stream.ReadBool(mHidden);
    // Two ids, queued after Geometry's own: texture coordinates first, then colours. Link takes
    // them back in this order with GetNextLinkId.
    for (int i = 0; i < 2; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void Decal::Link(Stream& stream, LinkRecord& record)
{
    Geometry::Link(stream, record);
    // An id that names no object of the wanted type leaves the pointer null.
    mTextureCoordinates = DynamicCast<Vector2fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mColors = DynamicCast<ColorRGBAArray>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool Decal::Register(Stream& stream, Object* parent, const String* externalName)
{
    // When the base part fails, the arrays are not registered.
    if (!Geometry::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mTextureCoordinates)
    {
        stream.Register(mTextureCoordinates, this, nullptr);
    }
    if (mColors)
    {
        stream.Register(mColors, this, nullptr);
    }
    return true;
}

void Decal::Save(Stream& stream) const
{
    Geometry::Save(stream);
    // The fields go out in the order Load reads them, and the arrays as pointers in the order Link
    // resolves them.
    stream.Write4(static_cast<std::int32_t>(mSequenceNumber));
    stream.WriteBool(mKept);
    stream.WriteBool(mChanged);
    stream.WriteBool(mHidden);
    stream.WriteObjectPointer(mTextureCoordinates);
    stream.WriteObjectPointer(mColors);
}

int Decal::GetDiskSize(const StreamVersion& version) const
{
    // The 15 bytes are the 4-byte sequence number, three 1-byte flags and two 4-byte ids: 4 + 3 +
    // 8.
    return Geometry::GetDiskSize(version) + 15;
}

}

/*
 * Implements the vertex layout. Elements enter through AddElement, AppendElementsFrom or Load, and
 * each of these ends, when it completes, by rebuilding the sorted key array that IsEqual and
 * IsDisjoint compare. Lookups by position, by semantic and index, or by name walk the element
 * array in order and answer -1 when nothing matches. Load checks each element against the table
 * bounds before appending it, and Save writes the same four field bytes and name per element that
 * Load reads back.
 */
#include "scene/vertexdata/VertexDeclaration.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/Stream.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(VertexDeclaration, Object, "Wm3.VertexDeclaration");
WM3_IMPLEMENT_FACTORY(VertexDeclaration);

namespace
{

// Bytes per vertex of each element type: 1 to 4 floats, 4 bytes, 1 to 4 shorts and
// three more kinds of 4 bytes.
constexpr int gsTypeSizes[VertexDeclaration::TYPE_QUANTITY] = {4, 8, 12, 16, 4, 2, 4, 6, 8, 4, 4, 4};

}

VertexDeclaration::VertexDeclaration()
    : mElements(0, 1),
      mKeys(0, 1)
{
}

bool VertexDeclaration::FitsTables(int semantic, int type, int semanticIndex)
{
    // Keeping type below 12 and semantic and index below 16 also keeps each value within its
    // unsigned-char field and its 8-bit slot of the key. Semantic 15 with index 15 is the last
    // table slot, 15 x 16 + 15 = 255.
    return type >= 0 && type < TYPE_QUANTITY && semantic >= 0 && semantic < SEMANTIC_QUANTITY && semanticIndex >= 0
        && semanticIndex < SEMANTIC_INDEX_QUANTITY;
}

bool VertexDeclaration::AddElement(int semantic, int type, int semanticIndex, int usage, const String& name)
{
    if (!FitsTables(semantic, type, semanticIndex))
    {
        LogError("VertexDeclaration::AddElement: type %d, semantic %d, index %d is outside the tables", type,
            semantic, semanticIndex);
        return false;
    }
    VertexElement element;
    element.mType = static_cast<unsigned char>(type);
    element.mSemantic = static_cast<unsigned char>(semantic);
    element.mSemanticIndex = static_cast<unsigned char>(semanticIndex);
    element.mUsage = static_cast<unsigned char>(usage);
    element.mName = name;
    mElements.Append(element);
    // The keys are rebuilt and sorted again on every append, so building n elements one by one
    // sorts n times.
    RebuildKeys();
    return true;
}

void VertexDeclaration::AppendElementsFrom(const VertexDeclaration& other)
{
    // A copy first: the other declaration may be this one.
    const Array<VertexElement> elements = other.mElements;
    for (int i = 0; i < elements.GetQuantity(); ++i)
    {
        mElements.Append(elements[i]);
    }
    RebuildKeys();
}

bool VertexDeclaration::GetElement(int i, int& semantic, int& type, int& semanticIndex, int& usage) const
{
    // Only the empty case is refused here; i goes straight to the array's indexing.
    if (mElements.GetQuantity() == 0)
    {
        return false;
    }
    const VertexElement& element = mElements[i];
    semantic = element.mSemantic;
    type = element.mType;
    semanticIndex = element.mSemanticIndex;
    usage = element.mUsage;
    return true;
}

bool VertexDeclaration::GetElementWithName(int i, int& semantic, int& type, int& semanticIndex, int& usage,
    String& name) const
{
    if (!GetElement(i, semantic, type, semanticIndex, usage))
    {
        return false;
    }
    // Same i as GetElement just accepted.
    name = mElements[i].mName;
    return true;
}

int VertexDeclaration::GetElementType(int i) const
{
    return i >= 0 && i < mElements.GetQuantity() ? mElements[i].mType : -1;
}

int VertexDeclaration::GetElementSemantic(int i) const
{
    return i >= 0 && i < mElements.GetQuantity() ? mElements[i].mSemantic : -1;
}

int VertexDeclaration::GetElementSemanticIndex(int i) const
{
    return i >= 0 && i < mElements.GetQuantity() ? mElements[i].mSemanticIndex : -1;
}

int VertexDeclaration::FindElement(int semantic, int semanticIndex) const
{
    // The first match wins. A later element with the same semantic and index is never returned by
    // this or by the lookups built on it.
    for (int i = 0; i < mElements.GetQuantity(); ++i)
    {
        if (mElements[i].mSemantic == semantic && mElements[i].mSemanticIndex == semanticIndex)
        {
            return i;
        }
    }
    return -1;
}

int VertexDeclaration::FindElementByName(const String& name) const
{
    for (int i = 0; i < mElements.GetQuantity(); ++i)
    {
        if (mElements[i].mName == name)
        {
            return i;
        }
    }
    return -1;
}

int VertexDeclaration::GetElementTypeOf(int semantic, int semanticIndex) const
{
    const int i = FindElement(semantic, semanticIndex);
    return i < 0 ? -1 : mElements[i].mType;
}

int VertexDeclaration::GetElementUsageOf(int semantic, int semanticIndex) const
{
    const int i = FindElement(semantic, semanticIndex);
    return i < 0 ? -1 : mElements[i].mUsage;
}

bool VertexDeclaration::IsEqual(const VertexDeclaration& other) const
{
    // The keys are sorted, so comparing them position by position is enough. Declarations
    // {position, normal} and {normal, position} are equal. {position, position} and {position}
    // differ in count.
    if (mKeys.GetQuantity() != other.mKeys.GetQuantity())
    {
        return false;
    }
    for (int i = 0; i < mKeys.GetQuantity(); ++i)
    {
        if (mKeys[i] != other.mKeys[i])
        {
            return false;
        }
    }
    return true;
}

bool VertexDeclaration::IsDisjoint(const VertexDeclaration& other) const
{
    // This is a merge walk over two ascending lists: the smaller key cannot occur further on in
    // the other list, so its side advances. Keys {1, 5} against {3, 5}: 1 < 3 moves i, 5 > 3 moves
    // j, then 5 == 5 answers false.
    int i = 0;
    int j = 0;
    while (i < mKeys.GetQuantity() && j < other.mKeys.GetQuantity())
    {
        if (mKeys[i] == other.mKeys[j])
        {
            return false;
        }
        if (mKeys[i] < other.mKeys[j])
        {
            ++i;
        }
        else
        {
            ++j;
        }
    }
    return true;
}

int VertexDeclaration::GetTypeSize(int type)
{
    // There is no bounds check; stored types are already below TYPE_QUANTITY through FitsTables.
    return gsTypeSizes[type];
}

std::uint32_t VertexDeclaration::KeyOf(const VertexElement& element)
{
    // Example: type 2, semantic 0, index 1 and usage 3 give 0x02000103. Sorted keys therefore
    // order by type first, then semantic, index and usage.
    return static_cast<std::uint32_t>(element.mType) << 24 | static_cast<std::uint32_t>(element.mSemantic) << 16
        | static_cast<std::uint32_t>(element.mSemanticIndex) << 8 | element.mUsage;
}

void VertexDeclaration::RebuildKeys()
{
    const int quantity = mElements.GetQuantity();
    // The keys are sized to the element count before filling, so stale keys from an earlier size
    // do not remain.
    mKeys.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        mKeys[i] = KeyOf(mElements[i]);
    }
    // Ascending, as the exchange sort the format was written with leaves them, in
    // n log n: a file may declare an element every eight bytes.
    std::sort(mKeys.GetArray(), mKeys.GetArray() + quantity);
}

int VertexDeclaration::GetMemorySize() const
{
    return Object::GetMemorySize() + 44;
}

void VertexDeclaration::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    int quantity = 0;
    // Each element takes four bytes and a name of at least four.
    if (!stream.ReadCount(quantity, 8)
        || !stream.ReserveAllocation(quantity, static_cast<std::int64_t>(sizeof(VertexElement))))
    {
        return;
    }
    // Reserves room for the checked count, so the appends below do not grow the array step by
    // step.
    mElements.SetMaxQuantity(quantity, false);
    for (int i = 0; i < quantity; ++i)
    {
        char fields[4] = {};
        VertexElement element;
        stream.ReadCharArray(4, fields);
        stream.ReadString(element.mName);
        // Failure is checked after each element's reads, so a truncated file stops before a
        // half-read element is appended.
        if (stream.HasFailed())
        {
            return;
        }
        element.mType = static_cast<unsigned char>(fields[0]);
        element.mSemantic = static_cast<unsigned char>(fields[1]);
        element.mSemanticIndex = static_cast<unsigned char>(fields[2]);
        element.mUsage = static_cast<unsigned char>(fields[3]);
        if (!FitsTables(element.mSemantic, element.mType, element.mSemanticIndex))
        {
            stream.Fail("Stream::Load: %s '%s' has an element of type %d, semantic %d, index %d outside the tables",
                GetType().GetName(), GetName().GetText(), element.mType, element.mSemantic, element.mSemanticIndex);
            return;
        }
        mElements.Append(element);
    }
    RebuildKeys();
}

void VertexDeclaration::Save(Stream& stream) const
{
    Object::Save(stream);
    // The field order here matches what Load reads: count, then per element four bytes and the
    // name.
    stream.Write4(static_cast<std::int32_t>(mElements.GetQuantity()));
    for (int i = 0; i < mElements.GetQuantity(); ++i)
    {
        const VertexElement& element = mElements[i];
        const char fields[4] = {static_cast<char>(element.mType), static_cast<char>(element.mSemantic),
            static_cast<char>(element.mSemanticIndex), static_cast<char>(element.mUsage)};
        stream.WriteCharArray(4, fields);
        stream.WriteString(element.mName);
    }
}

int VertexDeclaration::GetDiskSize(const StreamVersion& version) const
{
    int size = Object::GetDiskSize(version) + 4;
    for (int i = 0; i < mElements.GetQuantity(); ++i)
    {
        // Each element takes 4 field bytes plus the name's 4-byte length, then its characters.
        // Names "pos" and "uv" give 4 + 11 + 10 = 25 over Object's size.
        size += mElements[i].mName.GetLength() + 8;
    }
    return size;
}

}

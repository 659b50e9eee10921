#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"

#include <cstdint>

namespace Wm3
{

// The layout of a vertex buffer: one element per stream, never interleaved. An
// element is one value per vertex of one type (TYPE_QUANTITY types, GetTypeSize
// bytes each), with a semantic (what the value means to the renderer), a semantic
// index (which of several like streams, e.g. the texture-coordinate set), a usage
// code (Usage; index buffers use the same codes) and a name that matches streams
// of different buffers. Beside the elements the declaration keeps their keys,
// type << 24 | semantic << 16 | semantic index << 8 | usage (the name is not part
// of it), sorted ascending, so that declarations compare quickly.
//
// Record, after the Object part: int32 n, then n times the type, semantic,
// semantic index and usage bytes and the name (int32 length and its bytes). The
// keys are not saved. The file is outside input: a load refuses an element whose
// type, semantic or semantic index is outside the tables (as AddElement does).
class VertexDeclaration : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Who reads and writes a stream: the usage codes of elements and index buffers.
    enum Usage
    {
        USAGE_READ_BACK,
        USAGE_DYNAMIC,
        USAGE_STREAM,
        USAGE_STATIC
    };

    static constexpr int TYPE_QUANTITY = 12;
    // Semantics and semantic indices each run below 16: buffers table their streams
    // by semantic x 16 + semantic index.
    static constexpr int SEMANTIC_QUANTITY = 16;
    static constexpr int SEMANTIC_INDEX_QUANTITY = 16;

    VertexDeclaration();

    // Appends the element and sorts the keys again; an element outside the tables
    // is refused with a line.
    bool AddElement(int semantic, int type, int semanticIndex, int usage, const String& name);
    // Appends a copy of every element of the other declaration, in its order.
    void AppendElementsFrom(const VertexDeclaration& other);

    int GetElementQuantity() const { return mElements.GetQuantity(); }
    // Element i, i clamped into the elements; false for an empty declaration.
    bool GetElement(int i, int& semantic, int& type, int& semanticIndex, int& usage) const;
    bool GetElementWithName(int i, int& semantic, int& type, int& semanticIndex, int& usage, String& name) const;
    // A field of element i; -1 outside the elements.
    int GetElementType(int i) const;
    int GetElementSemantic(int i) const;
    int GetElementSemanticIndex(int i) const;
    // The first element of the semantic and index, or of the name (exactly); -1.
    int FindElement(int semantic, int semanticIndex) const;
    int FindElementByName(const String& name) const;
    // The type or usage of FindElement's element; -1 without one.
    int GetElementTypeOf(int semantic, int semanticIndex) const;
    int GetElementUsageOf(int semantic, int semanticIndex) const;

    // The same keys: the same elements in any order, whatever their names.
    bool IsEqual(const VertexDeclaration& other) const;
    // No key in both; an empty declaration is disjoint from every declaration.
    bool IsDisjoint(const VertexDeclaration& other) const;
    int GetKeyQuantity() const { return mKeys.GetQuantity(); }
    std::uint32_t GetKey(int i) const { return mKeys[i]; }

    // Bytes per vertex of a type below TYPE_QUANTITY.
    static int GetTypeSize(int type);

    // Object's + 44.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Object's + 4 + 8 per element + its name's length.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    struct VertexElement
    {
        unsigned char mType = 0;
        unsigned char mSemantic = 0;
        unsigned char mSemanticIndex = 0;
        unsigned char mUsage = 0;
        String mName;
    };

    static bool FitsTables(int semantic, int type, int semanticIndex);
    static std::uint32_t KeyOf(const VertexElement& element);
    void RebuildKeys();

    // Growth step 1 each.
    Array<VertexElement> mElements;
    Array<std::uint32_t> mKeys;
};

}

WM3_REGISTER_CLASS(Wm3::VertexDeclaration);

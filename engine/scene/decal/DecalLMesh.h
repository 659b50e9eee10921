#pragma once

#include "foundation/core/DoubleLinkedList.h"
#include "foundation/math/ColorRGBA.h"
#include "scene/decal/Decal.h"
#include "scene/geometry/LMesh.h"

#include <cstdint>

namespace Wm3
{

class Camera;
class VertexAccess;

// Many decals drawn as one lockable mesh, written straight into its vertex and
// index buffers: UpdateVisibleDecals culls the decals against a camera and writes
// the visible ones again when one of them changed or was hidden before. Texture
// coordinates go to the current lockable effect's own vertex interface. The
// fields come from the class attributes "MaxDecalQuantity", "UseNormals",
// "UseVertexColor", "DecalDoubleLinkedList" (the decals) and "HasTexture".
//
// Record: the LMesh part.
class DecalLMesh : public LMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    DecalLMesh();
    DecalLMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface);
    ~DecalLMesh() override;

    // Appends the decal to the list; nothing for null.
    void AddDecal(Decal* decal);
    // Whether the last update left anything to draw.
    bool IsVisible() const { return mVisible; }

    // Drops the decals whose indices do not fit their vertices (Decal::
    // CheckIndices), culls every decal and, when a visible one is new to the build
    // or changed, writes the visible ones that fit the buffers (in list order, the
    // others count as culled for this frame) and fits the model bound to them.
    // Nothing is visible without decals or without one that fits; a write access
    // refused logs "DecalMesh: failed to get vertex access" and leaves the
    // buffers as they were.
    void UpdateVisibleDecals(Camera* camera);

    // The colour as 32 bits: alpha in bits 24-31, green in 8-15, red in 16-23 and
    // blue in 0-7, or red and blue swapped with colorOrder; each component clamped
    // into [0, 1] before it is scaled by 255 and truncated.
    static std::uint32_t PackColor(const ColorRGBA& color, bool colorOrder);

    // The LMesh drawing, only while visible.
    void Draw(Renderer* renderer, int flag) override;
    // LMesh's, then the attributes' references (the decals).
    void Link(Stream& stream, LinkRecord& record) override;

    int mMaxDecalQuantity = 0;
    bool mUseNormals = false;
    bool mUseVertexColor = false;
    bool mHasTexture = false;
    // Swaps red and blue in the packed colours; no attribute sets it.
    bool mColorOrder = false;
    // Of decals, as the attribute loads them; other objects are passed over.
    DoubleLinkedList<SmartPointer<Object>> mDecals;

private:
    // The write accesses of one build; null where the stream is not written.
    struct Accesses;

    void DropUnfitDecals();
    // Counts the visible decals that fit into the totals; answers whether a
    // visible one needs writing.
    bool CullDecals(Camera* camera, int& vertexTotal, int& indexTotal);
    bool GetAccesses(int vertexTotal, int indexTotal, Accesses& accesses);
    void ReleaseAccesses(Accesses& accesses);
    void WriteDecals(const Accesses& accesses);

    bool mVisible = false;
};

}

WM3_REGISTER_CLASS(Wm3::DecalLMesh);

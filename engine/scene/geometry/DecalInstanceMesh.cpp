/*
 * Rebuilds, on every draw, one quad per visible instance into the mesh's lockable position buffer,
 * then fills atlas coordinates and packed colours in the first lockable effect's vertex streams.
 * UpdateInstances first marks every instance hidden. It then works out how many instances all the
 * needed arrays cover and how many quads the vertex and index buffers hold, and hands both numbers
 * to the builder for the mode; each builder clears the flag of every instance it wrote. The atlas
 * and colour writers walk the instances in order, skip flagged ones and count quads themselves, so
 * their vertices line up with the builders' output. The camera frame is stored last for the next
 * call's camera streaks.
 */
#include "scene/geometry/DecalInstanceMesh.h"

#include "foundation/math/Mathf.h"
#include "foundation/math/Vector2f.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/Camera.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/renderer/Renderer.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DecalInstanceMesh, InstanceMesh, "Wm3.DecalInstanceMesh");
WM3_IMPLEMENT_FACTORY(DecalInstanceMesh);

namespace
{

// Stream indices handed to GetVertexAccess: positions in the mesh's own vertex interface, colours
// and texture coordinates in the effect's.
constexpr int POSITIONS = 0;
constexpr int COLORS = 4;
constexpr int TEXTURE_COORDINATES = 6;
// The instance arrays of InstanceMesh that this mesh reads beside the positions.
constexpr int COLOR_PARAMETERS = 2;
constexpr int ALPHAS = 3;
// Flag value for an instance that got no quad this frame; zero means drawn.
constexpr std::int32_t HIDDEN = 1;

// The element types that hold at least the given number of leading floats.
bool HoldsFloats(const VertexAccess& access, int floats)
{
    return access.mElementType >= floats - 1 && access.mElementType <= 3 && access.mData;
}

// Writes three floats at the start of each of vertices 4*quad to 4*quad+3; the caller checks the
// element type and the quad count.
void WriteQuad(VertexAccess& access, int quad, const Vector3f (&corners)[4])
{
    for (int j = 0; j < 4; ++j)
    {
        const float values[3] = {corners[j].x, corners[j].y, corners[j].z};
        std::memcpy(access.GetElement(4 * quad + j), values, sizeof(values));
    }
}

int QuantityOf(const SharedArray<float>* array)
{
    // A missing array counts as zero, so it drives the minimum in GetUsableInstances to zero.
    return array ? array->GetQuantity() : 0;
}

// The screen position of an eye-space point through the camera's perspective
// projection, x and y divided by w.
Vector2f Project(const float (&frustum)[6], const Vector3f& eye)
{
    // Reads left, right, bottom, top and near from the array GetFrustum fills; the sixth value is
    // not used here.
    const float left = frustum[0], right = frustum[1], bottom = frustum[2], top = frustum[3], nearDistance = frustum[4];
    const float x = 2.0f * nearDistance / (right - left) * eye.x + (right + left) / (right - left) * eye.z;
    const float y = 2.0f * nearDistance / (top - bottom) * eye.y + (top + bottom) / (top - bottom) * eye.z;
    const float w = -eye.z;
    return Vector2f(x / w, y / w);
}

}

DecalInstanceMesh::DecalInstanceMesh() = default;

DecalInstanceMesh::DecalInstanceMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface)
    : InstanceMesh(indexInterface, vertexInterface)
{
}

DecalInstanceMesh::~DecalInstanceMesh() = default;

int DecalInstanceMesh::GetUsableInstances() const
{
    const Vector3fArray* positions = GetPositions();
    // Example: quantity 10, 8 positions, 12 flags and 9 sizes give 8; outside camera-facing mode,
    // 5 second vectors lower it to 5.
    int instances = std::min({mInstanceQuantity, positions ? positions->GetQuantity() : 0,
        mInstanceFlags.GetQuantity(), QuantityOf(mSizes)});
    if (mMode != CAMERA_FACING)
    {
        instances = std::min(instances, mSecondVectors ? mSecondVectors->GetQuantity() : 0);
    }
    // A negative instance quantity comes out as zero.
    return std::max(instances, 0);
}

void DecalInstanceMesh::UpdateInstances(Camera* camera)
{
    if (!camera)
    {
        return;
    }
    const int instances = GetUsableInstances();
    // Every flag starts hidden, not only the usable ones, so instances past the usable count or
    // skipped by a builder stay hidden.
    for (int i = 0; i < mInstanceFlags.GetQuantity(); ++i)
    {
        mInstanceFlags[i] = HIDDEN;
    }
    int quads = 0;
    VertexAccess* access = mVertexInterface
        ? mVertexInterface->GetVertexAccess(VertexInterface::WRITE, POSITIONS, 0)
        : nullptr;
    if (access)
    {
        // Each quad needs four vertices and six indices: 40 vertices and room for 48 indices give
        // min(10, 8) = 8 quads.
        const int maxQuads = std::min(access->mCount / 4, mIndexInterface ? mIndexInterface->GetMaxQuantity() / 6 : 0);
        if (instances > 0 && HoldsFloats(*access, 3))
        {
            switch (mMode)
            {
            case CAMERA_FACING:
                quads = BuildCameraFacing(*camera, *access, instances, maxQuads);
                break;
            case OBJECT_STREAK:
            case CAMERA_STREAK:
                quads = BuildStreaks(*camera, *access, instances, maxQuads);
                break;
            case AXIS_ALIGNED:
                quads = BuildAxisAligned(*camera, *access, instances, maxQuads);
                break;
            default:
                break;
            }
        }
        // Released on both paths; quads stays 0 when no builder ran.
        mVertexInterface->ReleaseVertexAccess(access);
    }
    // Runs even when no quad was built, since the writer only touches instances whose flag was
    // cleared.
    if (instances > 0 && mTilesPerRow != 1)
    {
        WriteAtlasCoordinates(instances);
    }
    if (instances > 0 && mRenderer)
    {
        WriteColors(*camera, instances);
    }
    if (mIndexInterface)
    {
        // Six indices per built quad; zero when there was no position access.
        mIndexInterface->SetActiveQuantity(6 * quads);
    }
    // Saved after building, so the next call's camera streaks measure movement from this frame.
    mPreviousCameraFrame = camera->mWorld;
}

int DecalInstanceMesh::BuildCameraFacing(const Camera& camera, VertexAccess& access, int instances, int maxQuads)
{
    const Matrix3f& rotation = mWorld.GetRotate();
    const Vector3f right = camera.GetWorldAxis(0);
    const Vector3f up = camera.GetWorldAxis(1);
    // The camera's right and up turned into model space; a and b are the quad's diagonals, so the
    // corners are p plus s times right minus up, right plus up, up minus right, then minus right
    // minus up.
    const Vector3f a = mSizeScale * rotation.TransformTransposed(right + up);
    const Vector3f b = mSizeScale * rotation.TransformTransposed(up - right);
    const Vector3f* positions = GetPositions()->GetData();
    const float* sizes = mSizes->GetData();
    // Instance i always fills quad i here, so flags and quads line up without packing.
    const int quads = std::min(instances, maxQuads);
    for (int i = 0; i < quads; ++i)
    {
        const Vector3f p = positions[i] - mWorld.GetTranslate();
        const float s = sizes[i];
        WriteQuad(access, i, {p - s * b, p + s * a, p + s * b, p - s * a});
        mInstanceFlags[i] = 0;
    }
    return quads;
}

int DecalInstanceMesh::BuildAxisAligned(const Camera& camera, VertexAccess& access, int instances, int maxQuads)
{
    const Vector3f eye = camera.GetWorldLocation();
    const Vector3f* positions = GetPositions()->GetData();
    const Vector3f* axes = mSecondVectors->GetData();
    const float* sizes = mSizes->GetData();
    const int quads = std::min(instances, maxQuads);
    for (int i = 0; i < quads; ++i)
    {
        const Vector3f p = positions[i] - mWorld.GetTranslate();
        Vector3f view = eye - p;
        view.Normalize();
        Vector3f axis = axes[i];
        // Normalize returns the former length, which lengthens the quad: axis length 2, size 0.5
        // and scale 1 give a half-length of 0.5 * 3 = 1.5 along the axis.
        const float length = axis.Normalize();
        // Cross of two unit vectors, so its length is the sine of the angle between view and axis,
        // and the quad narrows to a line when the axis points at the camera.
        const Vector3f x = view.Cross(axis);
        const Vector3f e = (length + 1.0f) * axis;
        const float c = sizes[i] * mSizeScale;
        WriteQuad(access, i, {p - c * (e + x), p + c * (e - x), p + c * (e + x), p - c * (e - x)});
        mInstanceFlags[i] = 0;
    }
    return quads;
}

int DecalInstanceMesh::BuildStreaks(const Camera& camera, VertexAccess& access, int instances, int maxQuads)
{
    const Matrix3f& rotation = mWorld.GetRotate();
    const Vector3f right = rotation.TransformTransposed(camera.GetWorldAxis(0));
    const Vector3f up = rotation.TransformTransposed(camera.GetWorldAxis(1));
    const Vector3f eye = camera.GetWorldLocation();
    float frustum[6];
    camera.GetFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);
    const float nearDistance = frustum[4];
    const bool cameraMotion = mMode == CAMERA_STREAK;
    // Camera streaks fade over a deeper band past the near plane and may grow longer: 3 and 8
    // against 0.5 and 4.
    const float band = cameraMotion ? 3.0f : 0.5f;
    const float maximum = cameraMotion ? 8.0f : 4.0f;
    // Object streaks see both ends from the current camera frame, so only the instance's own
    // motion makes a streak.
    const Transformation& previousFrame = cameraMotion ? mPreviousCameraFrame : camera.mWorld;
    const Vector3f* positions = GetPositions()->GetData();
    const Vector3f* motions = mSecondVectors->GetData();
    const float* sizes = mSizes->GetData();
    int quads = 0;
    // Skipped instances take no quad here, so quads are packed and the quad index can fall behind
    // i.
    for (int i = 0; i < instances && quads < maxQuads; ++i)
    {
        const Vector3f e = camera.mWorld.ApplyInverse(positions[i]);
        // Negated so that a NaN depth is skipped too; only points at camera-frame z of at least 1
        // are drawn.
        if (!(e.z >= 1.0f))
        {
            continue;
        }
        // The previous position is the current one less the motion vector, seen from the previous
        // frame.
        const Vector3f q = previousFrame.ApplyInverse(positions[i] - motions[i]);
        if (!(q.z >= 1.0f) || !(q.z * e.z >= 0.0f))
        {
            continue;
        }
        const Vector2f screen = Project(frustum, e) - Project(frustum, q);
        // Screen motion times 50 is the streak length in sizes; above 0.001 it is capped at the
        // mode's maximum.
        float length = 50.0f * screen.Length();
        Vector3f along = up;
        Vector3f across = right;
        // With little or no motion the quad keeps the camera's up and right and the uncapped
        // length, so it stays close to square.
        if (length > 0.001f)
        {
            along = screen.x * right + screen.y * up;
            across = along.Cross(eye - positions[i]);
            length = std::min(length, maximum);
            along.Normalize();
            across.Normalize();
        }
        if (e.z > nearDistance && e.z < nearDistance + band)
        {
            // Linear fade just past the near plane: near 1, band 3, depth 2.5 and length 6 give 6
            // * 1.5 / 3 = 3.
            length = (e.z - nearDistance) * length / band;
        }
        const float s = sizes[i] * mSizeScale;
        // Half-length s*(length+1), half-width s: size 0.2, scale 1 and length 3 give 0.8 by 0.2.
        along = (s * (length + 1.0f)) * along;
        across = s * across;
        const Vector3f p = positions[i] - mWorld.GetTranslate();
        WriteQuad(access, quads, {p + along + across, p + along - across, p - along - across, p - along + across});
        mInstanceFlags[i] = 0;
        ++quads;
    }
    return quads;
}

void DecalInstanceMesh::WriteAtlasCoordinates(int instances)
{
    LockableEffect* effect = mLockableEffects.GetQuantity() > 0 ? mLockableEffects[0].Get() : nullptr;
    VertexInterface* streams = effect ? effect->GetVertexInterface() : nullptr;
    if (!streams || mTilesPerRow < 1 || !mTiles)
    {
        return;
    }
    VertexAccess* access = streams->GetVertexAccess(VertexInterface::WRITE, TEXTURE_COORDINATES, 0);
    if (!access)
    {
        return;
    }
    if (HoldsFloats(*access, 2))
    {
        const int* tiles = mTiles->GetData();
        // A tiles array shorter than the instances leaves the later quads' coordinates unwritten.
        const int reachable = std::min(instances, mTiles->GetQuantity());
        const int maxQuads = access->mCount / 4;
        const float w = mTileWidth;
        const float h = mTileHeight;
        int quad = 0;
        for (int i = 0; i < reachable && quad < maxQuads; ++i)
        {
            // The quad counter advances only for drawn instances, in the same order the builders
            // packed them.
            if (mInstanceFlags[i] != 0)
            {
                continue;
            }
            // Tiles are numbered row by row: with 4 per row, tile 6 is column 2, row 1, so u = 2w
            // and v = h.
            const float u = static_cast<float>(tiles[i] % mTilesPerRow) * w;
            const float v = static_cast<float>(tiles[i] / mTilesPerRow) * h;
            const float cameraFacing[8] = {u, v + h, u, v, u + w, v, u + w, v + h};
            const float other[8] = {u + w, v + h, u, v + h, u, v, u + w, v};
            // Two corner orders, matching the two vertex orders the builders write.
            const float* corners = mMode == CAMERA_FACING ? cameraFacing : other;
            for (int j = 0; j < 4; ++j)
            {
                std::memcpy(access->GetElement(4 * quad + j), corners + 2 * j, 2 * sizeof(float));
            }
            ++quad;
        }
    }
    streams->ReleaseVertexAccess(access);
}

void DecalInstanceMesh::WriteColors(const Camera& camera, int instances)
{
    LockableEffect* effect = mLockableEffects.GetQuantity() > 0 ? mLockableEffects[0].Get() : nullptr;
    VertexInterface* streams = effect ? effect->GetVertexInterface() : nullptr;
    const auto* parameters = DynamicCast<FloatArray>(mInstanceArrays[COLOR_PARAMETERS].Get());
    const auto* alphas = DynamicCast<FloatArray>(mInstanceArrays[ALPHAS].Get());
    if (!streams || !parameters || !alphas)
    {
        return;
    }
    VertexAccess* access = streams->GetVertexAccess(VertexInterface::WRITE, COLORS, 0);
    if (!access)
    {
        return;
    }
    // Each vertex takes one packed 32-bit colour, so element types smaller than four bytes are
    // left alone.
    if (access->mData && VertexDeclaration::GetTypeSize(access->mElementType) >= 4)
    {
        const Vector3f* positions = GetPositions()->GetData();
        const int reachable = std::min({instances, parameters->GetQuantity(), alphas->GetQuantity()});
        const int maxQuads = access->mCount / 4;
        const Vector3f eye = camera.GetWorldLocation();
        const float nearFade = mRangeValues[0];
        const float farFade = mRangeValues[1];
        int quad = 0;
        for (int i = 0; i < reachable && quad < maxQuads; ++i)
        {
            if (mInstanceFlags[i] != 0)
            {
                continue;
            }
            const float c = parameters->GetData()[i];
            const float a = alphas->GetData()[i];
            // The parameter blends the two colours: 0.25 with reds 0 and 1 gives 0.25; values
            // outside 0 to 1 extrapolate.
            float red = mFirstColor.r + c * (mSecondColor.r - mFirstColor.r);
            float green = mFirstColor.g + c * (mSecondColor.g - mFirstColor.g);
            float blue = mFirstColor.b + c * (mSecondColor.b - mFirstColor.b);
            float alpha = a;
            // Premultiplied colours scale red, green and blue by alpha and skip the distance fade;
            // otherwise only alpha changes.
            if (mPremultiplied)
            {
                red *= a;
                green *= a;
                blue *= a;
            }
            else
            {
                const float distance2 = (positions[i] - eye).SquaredLength();
                // The fade is given the squared distance, and its factor is capped at 1.
                alpha = a * std::min(1.0f, LinearStep(nearFade, distance2, farFade));
            }
            const std::uint32_t packed = mRenderer->PackColorRGBA(red, green, blue, alpha);
            for (int j = 0; j < 4; ++j)
            {
                // All four vertices of a quad share one colour.
                std::memcpy(access->GetElement(4 * quad + j), &packed, sizeof(packed));
            }
            ++quad;
        }
    }
    streams->ReleaseVertexAccess(access);
}

int DecalInstanceMesh::GetMemorySize() const
{
    return InstanceMesh::GetMemorySize() + 116;
}

void DecalInstanceMesh::Load(Stream& stream, LinkRecord& record)
{
    // An empty stream leaves every field at its default.
    if (!stream.HasData())
    {
        return;
    }
    InstanceMesh::Load(stream, record);
    // The order must match Save: six four-byte values, one flag byte and three four-byte ids make
    // the 37 in GetDiskSize.
    stream.Read4(mSizeScale);
    stream.Read4(mMode);
    stream.Read4(mFrameCount);
    stream.ReadBool(mPremultiplied);
    stream.Read4(mTilesPerRow);
    stream.Read4(mTileWidth);
    stream.Read4(mTileHeight);
    for (int i = 0; i < 3; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        // Ids queued here are taken back in Link in the same order: sizes, tiles, second vectors.
        record.AddLinkId(id);
    }
}

void DecalInstanceMesh::Link(Stream& stream, LinkRecord& record)
{
    InstanceMesh::Link(stream, record);
    // An id that names nothing or the wrong type gives null, which GetUsableInstances and the
    // writers treat as no data.
    mSizes = DynamicCast<FloatArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mTiles = DynamicCast<IntArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mSecondVectors = DynamicCast<Vector3fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool DecalInstanceMesh::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!InstanceMesh::Register(stream, parent, externalName))
    {
        return false;
    }
    // Null arrays are skipped; the others are registered with this mesh as parent after the base
    // class's objects.
    SceneObject* const arrays[3] = {mSizes, mTiles, mSecondVectors};
    for (SceneObject* array : arrays)
    {
        if (array)
        {
            stream.Register(array, this, nullptr);
        }
    }
    return true;
}

void DecalInstanceMesh::Save(Stream& stream) const
{
    InstanceMesh::Save(stream);
    stream.Write4(mSizeScale);
    // Written as int32 to match the four-byte reads in Load.
    stream.Write4(static_cast<std::int32_t>(mMode));
    stream.Write4(static_cast<std::int32_t>(mFrameCount));
    stream.WriteBool(mPremultiplied);
    stream.Write4(static_cast<std::int32_t>(mTilesPerRow));
    stream.Write4(mTileWidth);
    stream.Write4(mTileHeight);
    stream.WriteObjectPointer(mSizes);
    stream.WriteObjectPointer(mTiles);
    stream.WriteObjectPointer(mSecondVectors);
}

int DecalInstanceMesh::GetDiskSize(const StreamVersion& version) const
{
    return InstanceMesh::GetDiskSize(version) + 37;
}

}

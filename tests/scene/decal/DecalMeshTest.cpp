/*
 * Checks DecalMesh, which copies decal geometry into its own fixed-capacity arrays and keeps a
 * list of decals. RoomFor gives a mesh whose vertex, index, normal, texture-coordinate and colour
 * arrays have capacity but quantity 0, and QuadDecal gives quads whose vertex 3 normal, texture
 * coordinate and colour carry the height y, so appended data can be traced. The tests append with
 * AppendGeometry, prune the list with DropUnfitDecals and RemoveOldestDecal, and check the layout,
 * sizes and reload of saved Decal and DecalMesh records.
 */
#include "scene/decal/DecalMesh.h"

#include "ObjectFiles.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// A quad decal at height y: four vertices, two triangles, texture coordinates,
// colours and normals, each vertex's x its number.
SmartPointer<Decal> QuadDecal(float y, int sequence)
{
    SmartPointer<Decal> decal(new Decal);
    // Vertex k has x = k and every vertex has y, so an appended vertex shows which quad and which
    // corner it came from.
    decal->mVertices = new Vector3fArray(4, new Vector3f[4]{{0, y, 0}, {1, y, 0}, {2, y, 1}, {3, y, 1}}, 1);
    decal->mIndices = new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}, 1);
    decal->mNormals = new Vector3fArray(4, new Vector3f[4]{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, y, 0}}, 1);
    decal->mTextureCoordinates = new Vector2fArray(4, new Vector2f[4]{{0, 0}, {1, 0}, {1, 1}, {0, y}}, 1);
    decal->mColors = new ColorRGBAArray(4, new ColorRGBA[4]{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {y, y, y, y}}, 1);
    decal->mSequenceNumber = sequence;
    return decal;
}

template <class A>
SmartPointer<A> EmptyArray(int maxQuantity)
{
    // Room for maxQuantity value-initialised elements; the quantity is then set to 0 so appends
    // fill the array from its start.
    SmartPointer<A> array(new A(maxQuantity, new typename A::Element[maxQuantity](), 1));
    array->SetQuantity(0);
    return array;
}

// A decal mesh with room for the vertices and indices, every stream present.
SmartPointer<DecalMesh> RoomFor(int vertices, int indices)
{
    SmartPointer<DecalMesh> mesh(new DecalMesh);
    mesh->mVertices = EmptyArray<Vector3fArray>(vertices);
    mesh->mIndices = EmptyArray<IntArray>(indices);
    mesh->mNormals = EmptyArray<Vector3fArray>(vertices);
    mesh->mTextureCoordinates = EmptyArray<Vector2fArray>(vertices);
    mesh->mColors = EmptyArray<ColorRGBAArray>(vertices);
    return mesh;
}

std::vector<int> Indices(const DecalMesh& mesh)
{
    // Only the first GetQuantity indices are copied, not the whole capacity.
    return std::vector<int>(mesh.mIndices->GetData(), mesh.mIndices->GetData() + mesh.mIndices->GetQuantity());
}

}

TEST(DecalMeshTest, DecalsAreAppendedAfterTheMeshsVertices)
{
    SmartPointer<DecalMesh> mesh = RoomFor(8, 12);
    // Two quads into room for exactly 8 vertices and 12 indices.
    mesh->AppendGeometry(*QuadDecal(1.0f, 0));
    mesh->AppendGeometry(*QuadDecal(2.0f, 1));
    EXPECT_EQ(mesh->mVertices->GetQuantity(), 8);
    // The second quad's indices are shifted by the first quad's 4 vertices.
    EXPECT_EQ(Indices(*mesh), (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Vertex 6 is the second quad's vertex 2 with y 2; vertex 3 is the first quad's last vertex, x
    // 3.
    EXPECT_EQ(mesh->mVertices->GetData()[6].y, 2.0f);
    EXPECT_EQ(mesh->mVertices->GetData()[3].x, 3.0f);
    EXPECT_EQ(mesh->mNormals->GetQuantity(), 8);
    // Entry 7 is the second quad's vertex 3, whose normal, coordinate and colour carry y = 2.
    EXPECT_EQ(mesh->mNormals->GetData()[7].y, 2.0f);
    EXPECT_EQ(mesh->mTextureCoordinates->GetQuantity(), 8);
    EXPECT_EQ(mesh->mTextureCoordinates->GetData()[7].y, 2.0f);
    EXPECT_EQ(mesh->mColors->GetQuantity(), 8);
    EXPECT_EQ(mesh->mColors->GetData()[7].a, 2.0f);
}

TEST(DecalMeshTest, AnAppendThatDoesNotFitChangesNothing)
{
    struct Case
    {
        const char* what;
        int vertices;
        int indices;
        // change edits the mesh or the second decal before either append; the first append fills 4
        // vertices and 6 indices.
        void (*change)(DecalMesh& mesh, Decal& decal);
        // The vertex and index quantities after appending one quad to a mesh that
        // holds one.
        int vertexQuantity;
        int indexQuantity;
    };
    // 7 vertices or 11 indices of room fall one short of two quads; a short optional mesh stream,
    // or a decal stream shorter than its vertices, also refuses the whole quad; missing optional
    // streams on either side do not; a decal without indices adds its 4 vertices and no indices.
    const Case cases[] = {
        {"room for both", 8, 12, [](DecalMesh&, Decal&) {}, 8, 12},
        {"too few vertices", 7, 12, [](DecalMesh&, Decal&) {}, 4, 6},
        {"too few indices", 8, 11, [](DecalMesh&, Decal&) {}, 4, 6},
        {"too few texture coordinates", 8, 12,
            [](DecalMesh& m, Decal&) { m.mTextureCoordinates = EmptyArray<Vector2fArray>(7); }, 4, 6},
        {"too few colours", 8, 12, [](DecalMesh& m, Decal&) { m.mColors = EmptyArray<ColorRGBAArray>(7); }, 4, 6},
        {"too few normals", 8, 12, [](DecalMesh& m, Decal&) { m.mNormals = EmptyArray<Vector3fArray>(7); }, 4, 6},
        {"a decal with fewer colours than vertices", 8, 12,
            [](DecalMesh&, Decal& d) { d.mColors->SetQuantity(3); }, 4, 6},
        {"a mesh without texture coordinates, colours and normals", 8, 12,
            [](DecalMesh& m, Decal&) {
                m.mTextureCoordinates = nullptr;
                m.mColors = nullptr;
                m.mNormals = nullptr;
            },
            8, 12},
        {"a decal without texture coordinates, colours and normals", 8, 12,
            [](DecalMesh&, Decal& d) {
                d.mTextureCoordinates = nullptr;
                d.mColors = nullptr;
                d.mNormals = nullptr;
            },
            8, 12},
        {"a decal without indices", 8, 12, [](DecalMesh&, Decal& d) { d.mIndices = nullptr; }, 8, 6},
    };
    for (const Case& c : cases)
    {
        SmartPointer<DecalMesh> mesh = RoomFor(c.vertices, c.indices);
        SmartPointer<Decal> decal = QuadDecal(2.0f, 1);
        c.change(*mesh, *decal);
        mesh->AppendGeometry(*QuadDecal(1.0f, 0));
        mesh->AppendGeometry(*decal);
        EXPECT_EQ(mesh->mVertices->GetQuantity(), c.vertexQuantity) << c.what;
        EXPECT_EQ(mesh->mIndices->GetQuantity(), c.indexQuantity) << c.what;
        // A vertex quantity of 8 means the second quad went in, so each optional stream held by
        // both must have grown to 8, else stayed at 4.
        const bool appended = c.vertexQuantity == 8;
        if (mesh->mTextureCoordinates && decal->mTextureCoordinates)
        {
            EXPECT_EQ(mesh->mTextureCoordinates->GetQuantity(), appended ? 8 : 4) << c.what;
        }
        if (mesh->mColors && decal->mColors)
        {
            EXPECT_EQ(mesh->mColors->GetQuantity(), appended ? 8 : 4) << c.what;
        }
    }

    // A mesh without vertices or indices takes nothing.
    SmartPointer<DecalMesh> bare(new DecalMesh);
    // A DecalMesh with no arrays: the append leaves mVertices null.
    bare->AppendGeometry(*QuadDecal(1.0f, 0));
    EXPECT_EQ(bare->mVertices.Get(), nullptr);
}

TEST(DecalMeshTest, ADecalWithAnIndexOutsideItsVerticesIsNeitherAppendedNorKept)
{
    // 4 equals the vertex count, -1 is below 0 and 1000 far past; each is out of range for a
    // four-vertex quad.
    for (int index : {4, -1, 1000})
    {
        SCOPED_TRACE(index);
        SmartPointer<DecalMesh> mesh = RoomFor(12, 18);
        mesh->SetName(String("marks"));
        SmartPointer<Decal> bad = QuadDecal(2.0f, 1);
        bad->SetName(String("skid"));
        bad->mIndices->GetData()[5] = index;
        mesh->AppendGeometry(*QuadDecal(1.0f, 0));
        // The bad quad is refused whole: only the first quad's 4 vertices and 6 indices remain.
        mesh->AppendGeometry(*bad);
        EXPECT_EQ(mesh->mVertices->GetQuantity(), 4);
        EXPECT_EQ(Indices(*mesh), (std::vector<int>{0, 1, 2, 0, 2, 3}));

        // In the list it goes, with one line however often the list is looked at.
        mesh->AddDecal(QuadDecal(1.0f, 0));
        // The same bad decal goes into the list between two good ones.
        mesh->AddDecal(bad);
        mesh->AddDecal(QuadDecal(3.0f, 2));
        TestSupport::LogCapture log;
        mesh->DropUnfitDecals();
        // The second call finds nothing left to drop, so there is one line.
        mesh->DropUnfitDecals();
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"|DecalMesh::DropUnfitDecals: 'marks' drops decal "
                                                           "'skid', whose indices do not fit its 4 vertices"});
        // The good decals stay, in the order added.
        ASSERT_EQ(mesh->GetDecalQuantity(), 2);
        EXPECT_EQ(mesh->GetDecal(0)->mSequenceNumber, 0);
        EXPECT_EQ(mesh->GetDecal(1)->mSequenceNumber, 2);
    }
}

TEST(DecalMeshTest, TheOldestHiddenDecalMakesRoomOnePerCall)
{
    struct Decals
    {
        int sequence;
        bool culled;
        bool kept;
    };
    const struct
    {
        const char* what;
        int max;
        std::vector<Decals> decals;
        // The sequence numbers left after one call.
        std::vector<int> left;
    } cases[] = {
        {"the culled one goes", 2, {{0, false, false}, {1, true, false}, {2, false, false}}, {0, 2}},
        {"a kept one stays", 2, {{0, false, false}, {1, true, true}, {2, false, false}}, {0, 1, 2}},
        {"within the maximum nothing goes", 3, {{0, true, false}, {1, true, false}, {2, true, false}}, {0, 1, 2}},
        {"the lowest unsigned number: -1 is the newest", 1, {{-1, true, false}, {5, true, false}, {7, true, false}},
            {-1, 7}},
        {"the first of equal ones", 1, {{4, true, false}, {4, true, false}}, {4}},
        {"one per call", 0, {{3, true, false}, {2, true, false}, {1, true, false}}, {3, 2}},
    };
    for (const auto& c : cases)
    {
        SmartPointer<DecalMesh> mesh(new DecalMesh);
        // One call removes at most one culled, not kept decal with the lowest sequence number read
        // as unsigned, and only when the list exceeds the maximum; -1 reads as the largest, so 5
        // goes before it, and with maximum 0 and three candidates only sequence 1 goes.
        mesh->mMaxDecalQuantity = c.max;
        std::vector<Decal*> added;
        for (const Decals& d : c.decals)
        {
            SmartPointer<Decal> decal(new Decal);
            decal->mSequenceNumber = d.sequence;
            decal->mCulled = d.culled;
            decal->mKept = d.kept;
            mesh->AddDecal(decal);
            added.push_back(decal);
        }
        mesh->RemoveOldestDecal();
        std::vector<int> left;
        for (int i = 0; i < mesh->GetDecalQuantity(); ++i)
        {
            left.push_back(mesh->GetDecal(i)->mSequenceNumber);
        }
        EXPECT_EQ(left, c.left) << c.what;
        if (std::string(c.what) == "the first of equal ones")
        {
            // Of equal sequence numbers the first added goes, so the second added is left.
            EXPECT_EQ(mesh->GetDecal(0), added[1]) << c.what;
        }
    }
}

TEST(DecalMeshTest, ANewDecalIsHiddenAndNotCulled)
{
    SmartPointer<Decal> decal(new Decal);
    EXPECT_TRUE(decal->mHidden);
    EXPECT_FALSE(decal->mCulled);
    EXPECT_FALSE(decal->mChanged);
    EXPECT_FALSE(decal->mKept);
    EXPECT_EQ(decal->mSequenceNumber, 0);
    // A decal reports itself as a TriMesh.
    EXPECT_EQ(decal->GetGeometryType(), Geometry::GT_TRIMESH);
}

TEST(DecalMeshTest, TheRecordsAndSizes)
{
    // After the name: the controller count, the Spatial part of a spatial without
    // states, lights or effects (149 bytes), the Geometry part's four ids.
    const std::size_t afterGeometry = 4 + 149 + 16;
    // Sequence -2 checks that a negative number is saved as written.
    SmartPointer<Decal> decal = QuadDecal(1.0f, -2);
    decal->mKept = true;
    decal->mHidden = false;
    decal->SetName("mark");
    Bytes saved = Save(decal);
    // own is the offset of the decal's first field, its sequence number.
    std::size_t own = AfterName(saved, "mark") + afterGeometry;
    EXPECT_EQ(ReadInt(saved, own), -2);
    // Three flag bytes follow: kept 1, hidden 0 and a third 0.
    EXPECT_EQ(std::vector<char>(saved.begin() + static_cast<std::ptrdiff_t>(own + 4),
                  saved.begin() + static_cast<std::ptrdiff_t>(own + 7)),
        (std::vector<char>{1, 0, 0}));
    EXPECT_NE(ReadInt(saved, own + 7), 0);
    EXPECT_NE(ReadInt(saved, own + 11), 0);
    SmartPointer<Geometry> plain(new TriMesh);
    // "mark" adds 4 bytes of name; "Wm3.Decal" is 2 characters shorter than "Wm3.TriMesh", so
    // nameAndType is 4 - 2 = 2.
    const int nameAndType = 4 + static_cast<int>(std::string("Wm3.Decal").size() - std::string("Wm3.TriMesh").size());
    // The 15 bytes are the decal's own fields above: a 4-byte sequence number, 3 flag bytes and
    // two 4-byte ints.
    EXPECT_EQ(decal->GetDiskSize(StreamVersion()), plain->GetDiskSize(StreamVersion()) + nameAndType + 15);
    EXPECT_EQ(decal->GetMemorySize(), plain->GetMemorySize() + 4 + 16);
    const SmartPointer<Decal> loaded = LoadAs<Decal>(saved);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_TRUE(loaded->mKept);
    EXPECT_FALSE(loaded->mHidden);
    ASSERT_NE(loaded->mColors.Get(), nullptr);
    // Vertex 3's colour alpha is y = 1, kept through the round trip.
    EXPECT_EQ(loaded->mColors->GetData()[3].a, 1.0f);

    // A mesh of two decals.
    SmartPointer<DecalMesh> mesh = RoomFor(8, 12);
    // mStoredValue 9 lands after the maximum and the decal count.
    mesh->mMaxDecalQuantity = 5;
    mesh->mStoredValue = 9;
    mesh->AddDecal(QuadDecal(1.0f, 1));
    mesh->AddDecal(QuadDecal(2.0f, 2));
    mesh->SetName("marks");
    saved = Save(mesh);
    own = AfterName(saved, "marks") + afterGeometry;
    // The mesh's fields: maximum 5, count 2, stored value 9, then four nonzero ints from own + 12
    // to own + 24.
    EXPECT_EQ(ReadInt(saved, own), 5);
    EXPECT_EQ(ReadInt(saved, own + 4), 2);
    EXPECT_EQ(ReadInt(saved, own + 8), 9);
    for (int id = 0; id < 4; ++id)
    {
        EXPECT_NE(ReadInt(saved, own + 12 + 4 * id), 0) << id;
    }
    // "marks" is 5 bytes; "Wm3.DecalMesh" is 2 characters longer than "Wm3.TriMesh", giving 7.
    const int meshNameAndType =
        5 + static_cast<int>(std::string("Wm3.DecalMesh").size() - std::string("Wm3.TriMesh").size());
    // 20 + 8 covers the seven ints read from own to own + 24.
    EXPECT_EQ(mesh->GetDiskSize(StreamVersion()), plain->GetDiskSize(StreamVersion()) + meshNameAndType + 20 + 8);
    EXPECT_EQ(mesh->GetMemorySize(), plain->GetMemorySize() + 5 + 24 + 8);

    // The second decal's id changed to one that names nothing: the mesh comes back
    // with the first, and saves what it counts.
    const std::int32_t nothing = 12345;
    // own + 24 is the last of the four ints, the second decal's id.
    std::memcpy(saved.data() + own + 24, &nothing, 4);
    // The load still succeeds, with the first decal (sequence 1) and maximum 5.
    const SmartPointer<DecalMesh> partial = LoadAs<DecalMesh>(saved);
    ASSERT_NE(partial.Get(), nullptr);
    ASSERT_EQ(partial->GetDecalQuantity(), 1);
    EXPECT_EQ(partial->GetDecal(0)->mSequenceNumber, 1);
    EXPECT_EQ(partial->mMaxDecalQuantity, 5);
    const Bytes again = Save(partial);
    ASSERT_FALSE(again.empty());
    // Saved again, the count field is 1, matching the list, so the reload finds one decal.
    EXPECT_EQ(ReadInt(again, AfterName(again, "marks") + afterGeometry + 4), 1);
    const SmartPointer<DecalMesh> reloaded = LoadAs<DecalMesh>(again);
    ASSERT_NE(reloaded.Get(), nullptr);
    EXPECT_EQ(reloaded->GetDecalQuantity(), 1);
}

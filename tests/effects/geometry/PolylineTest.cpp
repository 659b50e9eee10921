#include "effects/geometry/Polyline.h"

#include "ObjectFiles.h"
#include "effects/geometry/Polypoint.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/geometry/TriMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// A top-level record of the type named "line": an identity Spatial part without
// bound, states, lights or effects, a Geometry part without arrays, then the
// fields.
Bytes GeometryRecord(const std::string& type, const FileWriter& fields)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text(type).Int(1).Text("line").Int(0);
    file.Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(0).Int(0).Int(0).Int(0);
    return file.Raw(fields.Get()).Int(0).Get();
}

// The bytes of a saved "line" record after its Geometry part, as many as the
// fields hold.
Bytes SavedFields(Object* object, const FileWriter& fields)
{
    const Bytes saved = Save(object);
    const std::size_t at = AfterName(saved, "line") + 153 + 16;
    const std::size_t end = std::min(at + fields.Get().size(), saved.size());
    return Bytes(saved.begin() + static_cast<std::ptrdiff_t>(std::min(at, end)),
        saved.begin() + static_cast<std::ptrdiff_t>(end));
}

}

TEST(PolylineTest, TheFlagsOfTheRecordChooseTheGeometryType)
{
    struct Case
    {
        bool closed;
        bool contiguous;
        int type;
    };
    // The closed flag matters only for a contiguous line.
    const Case cases[] = {{false, false, 1}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.closed << c.contiguous);
        FileWriter fields;
        fields.Int(12).Byte(c.closed ? 1 : 0).Byte(c.contiguous ? 1 : 0);
        const SmartPointer<Polyline> line = LoadAs<Polyline>(GeometryRecord("Wm3.Polyline", fields));
        ASSERT_NE(line.Get(), nullptr);
        EXPECT_EQ(line->GetGeometryType(), c.type);
        EXPECT_EQ(line->mActiveQuantity, 12);
        EXPECT_EQ(line->IsClosed(), c.closed);
        EXPECT_EQ(line->IsContiguous(), c.contiguous);
        EXPECT_EQ(SavedFields(line, fields), fields.Get());
    }
    Polyline made;
    EXPECT_EQ(made.GetGeometryType(), 1);
    made.SetFlags(true, true);
    EXPECT_EQ(made.GetGeometryType(), 3);
}

TEST(PolylineTest, RecordSizesAddToTheGeometrysOwn)
{
    SmartPointer<Polyline> line(new Polyline);
    SmartPointer<Polypoint> points(new Polypoint);
    SmartPointer<TriMesh> mesh(new TriMesh);
    EXPECT_EQ(points->GetGeometryType(), 0);
    // A TriMesh has the Geometry record and sizes; the type names "Wm3.Polyline" and
    // "Wm3.Polypoint" are one and two letters longer than "Wm3.TriMesh".
    const StreamVersion version;
    EXPECT_EQ(line->GetDiskSize(version) - mesh->GetDiskSize(version), 6 + 1);
    EXPECT_EQ(line->GetMemorySize() - mesh->GetMemorySize(), 8);
    EXPECT_EQ(points->GetDiskSize(version) - mesh->GetDiskSize(version), 4 + 2);
    EXPECT_EQ(points->GetMemorySize() - mesh->GetMemorySize(), 4);

    FileWriter fields;
    fields.Int(7);
    const SmartPointer<Polypoint> loaded = LoadAs<Polypoint>(GeometryRecord("Wm3.Polypoint", fields));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mActiveQuantity, 7);
    EXPECT_EQ(SavedFields(loaded, fields), fields.Get());
}

/*
 * Tests the level-of-detail switch nodes, which pick one child to show by how far a camera is from
 * a centre point. DlodNode picks during the geometric update and scales its model-space ranges
 * into world space. DlodNodeDraw picks while drawing and subtracts the bound's radius.
 * SelectiveUpdateDlodNode updates only the chosen child, and only when it is visible and has a
 * model bound. SkinningDlodNode keeps a skeleton in its last slot and updates it before the shown
 * level. The helpers build zoomed cameras, two-level nodes and hand-written file records, and each
 * test runs a table of cases under SCOPED_TRACE.
 */
#include "scene/lod/DlodNode.h"
#include "scene/lod/DlodNodeDraw.h"
#include "scene/lod/PolyBudgetNode.h"
#include "scene/lod/SelectiveUpdateDlodNode.h"
#include "scene/lod/SkinningDlodNode.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/bounds/BoxBV.h"
#include "scene/graph/Light.h"
#include "support/LogCapture.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// A perspective camera with a zoom factor of the test's choosing.
class ZoomedCamera : public PerspectiveCamera
{
public:
    // DlodNode multiplies the measured distance by this factor before adding its offset. With
    // offset 3, zoom 2 and distance 5, the value is 5 x 2 + 3 = 13. DlodNodeDraw does not use the
    // zoom at all.
    float GetZoomFactor() override { return mZoom; }

    float mZoom = 1.0f;
};

// A camera at the location looking down -z, its world frame up to date.
SmartPointer<Camera> ViewerAt(const Vector3f& location, float zoom = 1.0f)
{
    // The raw pointer is kept only to set the zoom before the SmartPointer takes ownership; after
    // that the object is reached through camera.
    auto* zoomed = new ZoomedCamera;
    zoomed->mZoom = zoom;
    SmartPointer<Camera> camera(zoomed);
    // The frustum reaches from 1 to 1000 units along the view direction, so a node at a distance
    // such as 1e30 lies outside it.
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
    camera->SetLocation(location, false);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

// A level-of-detail node of the class with a quad about the origin in each of
// its slots and the ranges [0, 10) and [10, 100).
template <class N>
SmartPointer<N> TwoLevels()
{
    SmartPointer<N> node(new N);
    // The children take slots 0 and 1 in attach order, and SetModelDistance fills the model-space
    // range lists slot by slot to match.
    node->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->SetModelDistance(0, 0.0f, 10.0f);
    node->SetModelDistance(1, 10.0f, 100.0f);
    return node;
}

// The Spatial and Node parts of a hand-written record with identity frames, no
// world bound, states, lights or effects, and the given child ids.
void NodeParts(FileWriter& file, const std::vector<int>& children)
{
    // This field sequence has to match what Spatial::Load reads for the file's version. Adding or
    // dropping a word shifts every field after it, including the DlodNode fields that the load
    // tests check.
    file.Int(0).Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    const int slots = static_cast<int>(children.size());
    // The slot count is written twice around a single word and is followed by one id per slot.
    // DlodFile passes ids of 0, and the test that loads it fills both slots itself with SetChild.
    file.Int(slots).Int(1).Int(slots);
    for (int child : children)
    {
        file.Int(child);
    }
}

// A file holding one DlodNode without children: world counts, then the model lists.
Bytes DlodFile(int worldMinCount, int worldMaxCount, const std::vector<float>& mins, const std::vector<float>& maxs)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Top Level").Text("Wm3.DlodNode").Int(5).Text("lod");
    NodeParts(file, {0, 0});
    // This is the active child. LoadedRecords expects -1 back, so a loaded node starts with
    // nothing chosen.
    file.Int(-1);
    // These are the model centre (1, 2, 3) and the distance offset 0.5, followed by the world-list
    // counts. Load compares the world counts against the model counts that come next and refuses
    // the record on any mismatch.
    file.Float(1.0f).Float(2.0f).Float(3.0f).Float(0.5f).Int(worldMinCount).Int(worldMaxCount);
    file.Int(static_cast<int>(mins.size()));
    for (float value : mins)
    {
        file.Float(value);
    }
    file.Int(static_cast<int>(maxs.size()));
    for (float value : maxs)
    {
        file.Float(value);
    }
    // A zero camera id and no instance attributes close the record. This is the same layout that
    // TheRecordAndSizes reads after the model maximum list.
    file.Int(0).Int(0);
    return file.Get();
}

}

TEST(DlodNodeTest, TheFirstRangeThatHoldsTheScaledDistancePlusOffsetWins)
{
    struct Case
    {
        const char* what;
        Vector3f scale;
        float offset;
        float zoom;
        float distance;
        int active;
        float value;
    };
    // World ranges are the model ranges times the largest scale component. At scale 2 the ranges
    // become [0, 20) and [20, 200), so 19 picks slot 0. With scale (1, 3, 2) the factor is 3,
    // giving [0, 30), so 25 picks slot 0. A distance of exactly 100 fails [10, 100) and so picks
    // nothing (-1). With offset -20, the value 5 - 20 is clamped to 0 and picks slot 0.
    const Case cases[] = {
        {"inside the first range", Vector3f(1, 1, 1), 0.0f, 1.0f, 5.0f, 0, 5.0f},
        {"a range holds its minimum", Vector3f(1, 1, 1), 0.0f, 1.0f, 10.0f, 1, 10.0f},
        {"but not its maximum", Vector3f(1, 1, 1), 0.0f, 1.0f, 100.0f, -1, 100.0f},
        {"scale 2 doubles the ranges", Vector3f(2, 2, 2), 0.0f, 1.0f, 19.0f, 0, 19.0f},
        {"scale 2, far level", Vector3f(2, 2, 2), 0.0f, 1.0f, 150.0f, 1, 150.0f},
        {"the largest scale counts", Vector3f(1, 3, 2), 0.0f, 1.0f, 25.0f, 0, 25.0f},
        {"an offset is added", Vector3f(1, 1, 1), 10.0f, 1.0f, 5.0f, 1, 15.0f},
        {"a value below 0 becomes 0", Vector3f(1, 1, 1), -20.0f, 1.0f, 5.0f, 0, 0.0f},
        {"the zoom scales the distance only", Vector3f(1, 1, 1), 3.0f, 2.0f, 5.0f, 1, 13.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SmartPointer<DlodNode> node = TwoLevels<DlodNode>();
        node->mLocal.SetScale(c.scale);
        node->mDistanceOffset = c.offset;
        // The camera sits on the +z axis and the node's centre is at the origin, so the measured
        // distance equals c.distance before zoom and offset are applied.
        node->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, c.distance), c.zoom);
        node->UpdateGeometricState(0.0, true);
        EXPECT_EQ(node->GetActiveChild(), c.active);
        EXPECT_FLOAT_EQ(node->GetLastDistance(), c.value);
        const float largest = std::fmax(c.scale.x, std::fmax(c.scale.y, c.scale.z));
        // The world maximum is recomputed from the scale on every choice, while the stored model
        // maximum stays at 100.
        EXPECT_FLOAT_EQ(node->GetRanges().GetWorldMaxDistances()[1], 100.0f * largest);
        EXPECT_EQ(node->GetRanges().GetModelMaxDistances()[1], 100.0f);
    }
}

TEST(DlodNodeTest, TheDistanceIsMeasuredFromTheWorldCentre)
{
    SmartPointer<DlodNode> node = TwoLevels<DlodNode>();
    // The model centre (0, 0, 2) goes through the node's world transform (translate -10 in z) to
    // give (0, 0, -8). From the camera at the origin that is 8 units, which falls in [0, 10) and
    // so picks slot 0.
    node->mModelCenter = Vector3f(0.0f, 0.0f, 2.0f);
    node->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    node->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 0.0f));
    node->UpdateGeometricState(0.0, true);
    EXPECT_EQ(node->mWorldCenter.CompareBytes(Vector3f(0.0f, 0.0f, -8.0f)), 0);
    EXPECT_FLOAT_EQ(node->GetLastDistance(), 8.0f);
    EXPECT_EQ(node->GetActiveChild(), 0);
}

TEST(DlodNodeTest, AChildWithoutARangeIsNeverChosen)
{
    SmartPointer<DlodNode> bare(new DlodNode);
    bare->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    bare->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    bare->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 5.0f));
    // With no ranges set, the choice overwrites this 1 with -1 rather than keeping the earlier
    // pick.
    bare->SetActiveChild(1);
    bare->UpdateGeometricState(0.0, true);
    EXPECT_EQ(bare->GetActiveChild(), -1) << "no ranges at all";
    EXPECT_EQ(bare->GetRanges().GetWorldMinDistances().GetQuantity(), 0) << "nothing is written past the lists";

    SmartPointer<DlodNode> short_(TwoLevels<DlodNode>());
    // The third child has no range, and the world lists stay at two entries instead of growing to
    // match the child count.
    short_->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    short_->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 500.0f));
    short_->UpdateGeometricState(0.0, true);
    EXPECT_EQ(short_->GetActiveChild(), -1) << "the third slot has no range";
    EXPECT_EQ(short_->GetRanges().GetWorldMaxDistances().GetQuantity(), 2);

    // A file may hold more minima than maxima: the second slot's range is
    // [0, none), and a slot without a maximum is not given the first one's.
    SmartPointer<DlodNode> loaded = LoadAs<DlodNode>(DlodFile(2, 1, {20.0f, 0.0f}, {100.0f}));
    ASSERT_NE(loaded.Get(), nullptr);
    loaded->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 5.0f));
    loaded->SetChild(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    loaded->SetChild(1, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    // These reset the centre (1, 2, 3) and offset 0.5 read from the file, so that the measured
    // distance is exactly 5.
    loaded->mModelCenter = Vector3f(0.0f, 0.0f, 0.0f);
    loaded->mDistanceOffset = 0.0f;
    loaded->UpdateGeometricState(0.0, true);
    EXPECT_EQ(loaded->GetActiveChild(), -1);
}

// An application's call without a camera has no distance to choose by.
TEST(DlodNodeTest, WithoutACameraTheChoiceStays)
{
    SmartPointer<DlodNode> node = TwoLevels<DlodNode>();
    node->SetActiveChild(1);
    // A null camera leaves GetActiveChild unchanged, for both the update-time and the draw-time
    // selection calls.
    node->SelectLevelOfDetail(nullptr);
    EXPECT_EQ(node->GetActiveChild(), 1);
    SmartPointer<DlodNodeDraw> drawn = TwoLevels<DlodNodeDraw>();
    drawn->SetActiveChild(1);
    drawn->SelectLevelOfDetailForDraw(nullptr);
    EXPECT_EQ(drawn->GetActiveChild(), 1);
}

TEST(DlodNodeTest, LoadedRecords)
{
    SmartPointer<DlodNode> node = LoadAs<DlodNode>(DlodFile(2, 2, {0.0f, 10.0f}, {10.0f, 100.0f}));
    ASSERT_NE(node.Get(), nullptr);
    EXPECT_EQ(node->mModelCenter.CompareBytes(Vector3f(1.0f, 2.0f, 3.0f)), 0);
    EXPECT_EQ(node->mDistanceOffset, 0.5f);
    EXPECT_EQ(node->GetActiveChild(), -1);
    const LodRanges& ranges = node->GetRanges();
    ASSERT_EQ(ranges.GetModelMinDistances().GetQuantity(), 2);
    EXPECT_EQ(ranges.GetModelMinDistances()[1], 10.0f);
    EXPECT_EQ(ranges.GetModelMaxDistances()[1], 100.0f);
    // Load sizes the world lists to the model counts but fills them with zeros. The scaled values
    // only appear after the first level choice.
    EXPECT_EQ(ranges.GetWorldMinDistances()[1], 0.0f) << "world values wait for the first choice";
    EXPECT_EQ(ranges.GetWorldMaxDistances().GetQuantity(), 2);

    // World counts that differ from the model counts are refused.
    for (const auto& counts : {std::pair{3, 2}, std::pair{2, 1000000000}, std::pair{-1, 2}})
    {
        TestSupport::LogCapture log;
        const Bytes bytes = DlodFile(counts.first, counts.second, {0.0f, 10.0f}, {10.0f, 100.0f});
        Stream stream;
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        const std::string expected = "objectsystem|DlodNode::Load: 'lod' has " + std::to_string(counts.first) +
                                     " and " + std::to_string(counts.second) +
                                     " world distances for 2 and 2 model distances";
        EXPECT_EQ(log.Messages(), std::vector<std::string>{expected});
    }

    // A model list the data cannot hold fails the load before the world counts,
    // a gigabyte each here, size anything: the process's peak stays put.
    {
        TestSupport::LogCapture log;
        const long peakBefore = TestSupport::PeakResidentKilobytes();
        // Each world count of 2^28 floats would need a gigabyte. The peak check below proves
        // neither list was allocated.
        Bytes bytes = DlodFile(1 << 28, 1 << 28, {0.0f, 10.0f}, {10.0f, 100.0f});
        // Counting back from the end of the record: 8 bytes of camera id and attribute count, 8 of
        // maximum floats, 4 of maximum count, 8 of minimum floats, then the 4-byte model minimum
        // count. This gives the offset of that count.
        const std::size_t modelMinCount = bytes.size() - 8 - 4 - 8 - 4 - 8;
        // Setting the count's fourth byte to 1 makes it vastly larger than the few bytes left in
        // the record; this relies on ints being stored low byte first. The load must fail on that
        // count, before it reaches the world counts.
        bytes[modelMinCount + 3] = 0x01;
        Stream stream;
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        for (const std::string& line : log.Messages())
        {
            EXPECT_EQ(line.find("world distances"), std::string::npos) << line;
        }
        // The peak resident size may grow by less than 256 MB, far below the gigabyte that either
        // world list would take.
        EXPECT_LT(TestSupport::PeakResidentKilobytes() - peakBefore, 256 * 1024);
    }
}

TEST(DlodNodeTest, TheRecordAndSizes)
{
    SmartPointer<DlodNode> node(new DlodNode(2, 1));
    node->SetName("lod");
    node->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->SetModelDistance(0, 0.0f, 10.0f);
    node->SetModelDistance(1, 10.0f, 100.0f);
    node->mModelCenter = Vector3f(1.0f, 2.0f, 3.0f);
    node->mDistanceOffset = -0.5f;
    node->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 0.0f));
    const Bytes bytes = Save(node);
    // After the Spatial part, the Node part of two slots and the active child.
    const std::size_t at = AfterName(bytes, "lod") + 4 + 149 + 12 + 8 + 4;
    EXPECT_EQ(ReadFloat(bytes, at), 1.0f);
    EXPECT_EQ(ReadFloat(bytes, at + 8), 3.0f);
    EXPECT_EQ(ReadFloat(bytes, at + 12), -0.5f);
    // Both world counts read 2 even though the choice has not run; they follow the model lists.
    EXPECT_EQ(ReadInt(bytes, at + 16), 2);
    EXPECT_EQ(ReadInt(bytes, at + 20), 2);
    EXPECT_EQ(ReadInt(bytes, at + 24), 2);
    EXPECT_EQ(ReadFloat(bytes, at + 28), 0.0f);
    EXPECT_EQ(ReadFloat(bytes, at + 32), 10.0f);
    EXPECT_EQ(ReadInt(bytes, at + 36), 2);
    EXPECT_EQ(ReadFloat(bytes, at + 40), 10.0f);
    EXPECT_EQ(ReadFloat(bytes, at + 44), 100.0f);
    // The camera id closes DlodNode's own part of the record.
    EXPECT_NE(ReadInt(bytes, at + 48), 0) << "the camera's id";
    EXPECT_EQ(ReadInt(bytes, at + 52), 0) << "no instance attributes follow";

    const StreamVersion version;
    // The 52 bytes break down as 12 for the centre, 4 for the offset, 8 for the two world counts,
    // 12 for each model list (a count plus two floats), and 4 for the camera id.
    EXPECT_EQ(node->GetDiskSize(version) - node->SwitchNode::GetDiskSize(version), 52);
    // Four lists of capacity 2.
    EXPECT_EQ(node->GetMemorySize() - node->SwitchNode::GetMemorySize(), 116 + 32);

    SmartPointer<SelectiveUpdateDlodNode> selective(new SelectiveUpdateDlodNode(2, 1));
    // The 36 is the DlodNode part with both model lists empty, which is 52 minus their four
    // floats. The selective node adds 4 more bytes on disk and 4 more in memory.
    EXPECT_EQ(selective->GetDiskSize(version) - selective->SwitchNode::GetDiskSize(version), 36 + 4);
    EXPECT_EQ(selective->GetMemorySize() - selective->SwitchNode::GetMemorySize(), 116 + 32 + 4);
}

TEST(DlodNodeDrawTest, TheDrawChoiceSubtractsTheScaledBoundAndIgnoresTheZoom)
{
    struct Case
    {
        const char* what;
        float scale;
        float offset;
        int drawn;
    };
    // The node's world bound has radius sqrt(2) x scale, 20 units from the camera.
    const Case cases[] = {
        {"20 - 1.41 lies in [10, 100)", 1.0f, 0.0f, 1},
        {"an offset of -10 brings it to 8.59", 1.0f, -10.0f, 0},
        {"scale 2: 20 - 2.83 x 2 lies in [0, 20)", 2.0f, 0.0f, 0},
        {"a large negative offset gives 0", 1.0f, -100.0f, 0},
        {"a far offset passes every range", 1.0f, 200.0f, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SceneRig rig;
        SmartPointer<DlodNodeDraw> node = TwoLevels<DlodNodeDraw>();
        node->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -20.0f));
        node->mLocal.SetUniformScale(c.scale);
        node->mDistanceOffset = c.offset;
        node->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 0.0f), 4.0f);
        // The update must leave this 1 in place; the choice happens only while the rig draws.
        node->SetActiveChild(1);
        node->UpdateGeometricState(0.0, true);
        EXPECT_EQ(node->GetActiveChild(), 1) << "the update chooses nothing";
        node->UpdateRenderState();
        const std::vector<const void*> drawn = rig.DrawnGeometries(node);
        EXPECT_EQ(node->GetActiveChild(), c.drawn);
        if (c.drawn < 0)
        {
            EXPECT_TRUE(drawn.empty());
        }
        else
        {
            EXPECT_EQ(drawn, std::vector<const void*>{node->GetChild(c.drawn).Get()});
        }
    }
    SceneRig rig;
    SmartPointer<DlodNodeDraw> node = TwoLevels<DlodNodeDraw>();
    node->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -20.0f));
    // No mLodCamera is assigned here, yet drawing still records the distance 20 - sqrt(2) from the
    // world bound.
    node->UpdateGeometricState(0.0, true);
    rig.DrawnGeometries(node);
    EXPECT_FLOAT_EQ(node->GetLastDistance(), 20.0f - std::sqrt(2.0f));
}

TEST(SelectiveUpdateDlodNodeTest, OnlyTheChosenVisibleChildIsUpdated)
{
    SmartPointer<SelectiveUpdateDlodNode> node = TwoLevels<SelectiveUpdateDlodNode>();
    SmartPointer<CountingController> near(new CountingController);
    SmartPointer<CountingController> far(new CountingController);
    SmartPointer<CountingController> own(new CountingController);
    node->GetChild(0)->AttachController(near);
    node->GetChild(1)->AttachController(far);
    node->AttachController(own);
    node->UpdateGeometricState(1.0, true);
    // Without a camera, even the node's own controller is not called.
    EXPECT_EQ(own->mUpdates, 0) << "without a camera nothing at all happens";

    // InitModelBound has to run before a selective update can do anything. The world bound is then
    // derived from this model bound.
    node->InitModelBound();
    SmartPointer<Camera> camera = ViewerAt(Vector3f(0.0f, 0.0f, 20.0f));
    node->mLodCamera = camera;
    node->UpdateGeometricState(2.0, true);
    // From z = 20 the distance to the origin is 20, which falls in [10, 100). So only child 1, the
    // far level, is updated.
    EXPECT_EQ(node->GetActiveChild(), 1);
    EXPECT_EQ(own->mUpdates, 1);
    EXPECT_EQ(far->mUpdates, 1);
    EXPECT_EQ(near->mUpdates, 0);
    EXPECT_TRUE(node->mWorldBound->Contains(Vector3f(0.5f, 0.5f, 0.0f))) << "the model bound in world space";

    // Behind the camera: nothing is shown or updated, and the camera's plane-state
    // word comes back as it was.
    camera->SetPlaneState(0x5u);
    node->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, 40.0f));
    node->UpdateGeometricState(3.0, true);
    EXPECT_EQ(node->GetActiveChild(), -1);
    EXPECT_EQ(far->mUpdates, 1);
    EXPECT_EQ(camera->GetPlaneState(), 0x5u);
    // The world bound still follows the new translation, even though no child is updated.
    EXPECT_EQ(node->mWorldBound->GetCenter().CompareBytes(Vector3f(0.0f, 0.0f, 40.0f)), 0);
}

TEST(SelectiveUpdateDlodNodeTest, WithoutAModelBoundOnlyAGivenWorldBoundServes)
{
    SmartPointer<SelectiveUpdateDlodNode> node = TwoLevels<SelectiveUpdateDlodNode>();
    node->SetName("trees");
    SmartPointer<CountingController> near(new CountingController);
    node->GetChild(0)->AttachController(near);
    node->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 5.0f));
    {
        TestSupport::LogCapture log;
        node->UpdateGeometricState(1.0, true);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"|InitModelBound() must be called to initialize 'trees'."});
        EXPECT_EQ(near->mUpdates, 0);
    }
    // With no model bound, a world bound marked current and set by hand lets the update go on.
    // From 5 units away it picks slot 0, so the near child is updated.
    node->mWorldBoundIsCurrent = true;
    node->mWorldBound->SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    node->mWorldBound->SetRadius(2.0f);
    TestSupport::LogCapture log;
    node->UpdateGeometricState(2.0, true);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(near->mUpdates, 1);
}

TEST(SelectiveUpdateDlodNodeTest, TheModelCentreIsARunningMidpoint)
{
    SmartPointer<SelectiveUpdateDlodNode> node(new SelectiveUpdateDlodNode);
    // Slot 1 is left empty; the empty slot is skipped when the bound is built and does not enter
    // the midpoint.
    node->SetChild(0, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->SetChild(2, Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->SetChild(3, Quad(Vector3f(6.0f, 0.0f, 0.0f)));
    node->GetChild(0)->mLocal.SetTranslate(Vector3f(50.0f, 0.0f, 0.0f));
    node->UpdateGeometricState(0.0, true);
    node->InitModelBound();
    // (0 + 0) / 2, then (0 + 6) / 2: 3, not the mean 2.
    EXPECT_EQ(node->mModelCenter.CompareBytes(Vector3f(3.0f, 0.0f, 0.0f)), 0);
    ASSERT_NE(node->GetModelBound(), nullptr);
    // The model bound is a separate object, so later changes to a child's world bound do not move
    // it.
    EXPECT_NE(node->GetModelBound(), node->GetChild(0)->mWorldBound.Get()) << "a copy";
    EXPECT_TRUE(node->GetModelBound()->Contains(Vector3f(-0.5f, -0.5f, 0.0f)));
    EXPECT_TRUE(node->GetModelBound()->Contains(Vector3f(6.5f, 0.5f, 0.0f)));
    // Child 0's translate of 50 is ignored: the children's bounds are taken as if they sat at the
    // origin, which is what places the midpoint at 3.
    EXPECT_FALSE(node->GetModelBound()->Contains(Vector3f(50.0f, 0.0f, 0.0f))) << "children are measured in place";

    // A box bound stays a box.
    SmartPointer<SelectiveUpdateDlodNode> boxed(new SelectiveUpdateDlodNode);
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    mesh->mWorldBound = new BoxBV;
    boxed->AttachChild(mesh);
    boxed->InitModelBound();
    ASSERT_NE(boxed->GetModelBound(), nullptr);
    // The model bound keeps the type of its first child's bound, so a box stays a box rather than
    // becoming a sphere.
    EXPECT_EQ(boxed->GetModelBound()->GetBVType(), BoundingVolume::BV_BOX);
}

TEST(SkinningDlodNodeTest, TheSkeletonIsUpdatedFirstAndNeverShown)
{
    SmartPointer<SkinningDlodNode> node = TwoLevels<SkinningDlodNode>();
    SmartPointer<TriMesh> skeleton = Quad(Vector3f(100.0f, 0.0f, 0.0f));
    node->AttachChild(skeleton);
    node->InitModelBound();
    const LodRanges& ranges = node->GetRanges();
    ASSERT_EQ(ranges.GetModelMinDistances().GetQuantity(), 3);
    // InitModelBound adds a range for the skeleton's slot that starts at FLT_MAX. No finite
    // distance reaches it, so the skeleton is never chosen to be shown.
    EXPECT_EQ(ranges.GetModelMinDistances()[2], 3.4028235e38f);
    EXPECT_EQ(ranges.GetModelMaxDistances()[2], FLT_MAX);
    EXPECT_EQ(node->GetQuantity(), 3);
    EXPECT_EQ(node->GetChild(2).Get(), skeleton.Get());
    // The skeleton quad at x = 100 is left out of the model bound; only the level children make it
    // up.
    EXPECT_FALSE(node->GetModelBound()->Contains(Vector3f(100.0f, 0.0f, 0.0f))) << "the skeleton is not in the bound";

    std::vector<std::string> order;
    struct Recorder : public Controller
    {
        Recorder(std::vector<std::string>& order, const char* name) : mOrder(order), mName(name) {}
        bool Update(double) override
        {
            mOrder.push_back(mName);
            return true;
        }
        std::vector<std::string>& mOrder;
        std::string mName;
    };
    node->GetChild(0)->AttachController(SmartPointer<Controller>(new Recorder(order, "level 0")));
    node->GetChild(1)->AttachController(SmartPointer<Controller>(new Recorder(order, "level 1")));
    skeleton->AttachController(SmartPointer<Controller>(new Recorder(order, "skeleton")));
    node->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 50.0f));
    node->UpdateGeometricState(1.0, true);
    // From 50 units away, slot 1 is chosen. The skeleton's controller runs before that level's,
    // and level 0 is not updated.
    EXPECT_EQ(order, (std::vector<std::string>{"skeleton", "level 1"}));

    order.clear();
    node->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 1e30f));
    node->UpdateGeometricState(2.0, true);
    EXPECT_EQ(node->GetActiveChild(), -1) << "no distance reaches the skeleton's range";
    // At that distance nothing is updated, not even the skeleton, so the skeleton is only updated
    // together with a shown level.
    EXPECT_TRUE(order.empty());
}

TEST(SkinningDlodNodeTest, AMissingModelOrSkeletonOrBoundIsLogged)
{
    SmartPointer<SkinningDlodNode> node(new SkinningDlodNode);
    node->SetName("runner");
    node->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    node->SetModelDistance(0, 0.0f, 10.0f);
    {
        TestSupport::LogCapture log;
        node->InitModelBound();
        EXPECT_EQ(log.Messages(), std::vector<std::string>{
            "|SkinningDlodNode 'runner' has only 1 child. Either the model or the skeleton is missing."});
    }
    // A node with too few children is left unchanged: no slot is moved, no model bound is made and
    // no range is added.
    EXPECT_EQ(node->GetQuantity(), 1) << "the node is left as it was";
    EXPECT_NE(node->GetChild(0).Get(), nullptr);
    EXPECT_EQ(node->GetModelBound(), nullptr);
    EXPECT_EQ(node->GetRanges().GetModelMinDistances().GetQuantity(), 1);

    // Without a model bound the update is skipped, even with a given world bound.
    SmartPointer<CountingController> level(new CountingController);
    node->GetChild(0)->AttachController(level);
    node->mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 5.0f));
    // Unlike the selective node above, a world bound marked current does not stand in for a
    // missing model bound here. The update is still skipped and the message is logged.
    node->mWorldBoundIsCurrent = true;
    TestSupport::LogCapture log;
    node->UpdateGeometricState(1.0, true);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|InitModelBound() must be called to initialize 'runner'."});
    EXPECT_EQ(level->mUpdates, 0);
}

namespace
{

// Child 0 gets a controller that detaches it from the node at its first call,
// counting into calls[0]; child 1 one that counts into calls[1].
void FirstChildDetachesItself(Node& node, int* calls)
{
    // These raw pointers are not holds. Once DetachChild runs, child 0 is no longer held by the
    // node, and calls[1] shows whether the node's walk still reaches child 1.
    Node* parent = &node;
    Spatial* first = node.GetChild(0);
    first->AttachController(SmartPointer<Controller>(
        new ScriptedController(&calls[0], [parent, first] { parent->DetachChild(first); })));
    node.GetChild(1)->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[1])));
}

// The child in the slot gets a controller that detaches it from the node at its
// first call, counting into calls[0], and a light whose controller counts into
// calls[1]: the light's controllers run after the child's own, within the
// child's update.
void ChildDetachesItselfBeforeItsLight(Node& node, int slot, int* calls)
{
    Node* parent = &node;
    // This local hold ends when the function returns, so afterwards the node is the child's only
    // holder. The lambda detaches by slot index rather than by pointer.
    const SmartPointer<Spatial> child = node.GetChild(slot);
    child->AttachController(SmartPointer<Controller>(
        new ScriptedController(&calls[0], [parent, slot] { parent->DetachChildAt(slot); })));
    const SmartPointer<Light> light(new Light);
    light->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[1])));
    // The light is attached after the child's controller. Its count shows the child's update ran
    // to its end even though the child had detached itself.
    child->AttachLight(light);
}

}

// A controller that a level-of-detail node's own steps call edits the node (only
// the node is held, as an application holds its scene): the node's steps go on
// with what they hold and read again what may have changed. Counters: the
// editing controller, then the other controllers the case names.
TEST(DlodNodeTest, TheNodesOwnStepsOutliveTheEditsOfTheControllersTheyCall)
{
    struct Case
    {
        const char* mEdit;
        SmartPointer<Spatial> (*mBuild)(int* calls);
        bool mDraw;
        std::vector<int> mCalls;
    };
    // A selective node 20 units in front of its camera, showing level 1.
    static const auto shownFar = [](SelectiveUpdateDlodNode& node) {
        node.InitModelBound();
        node.mLodCamera = ViewerAt(Vector3f(0.0f, 0.0f, 20.0f));
    };
    // The first case gives 1, 0: the node's own controller runs before the shown level, and the
    // node reads its camera again afterwards. The second case gives 1, 1: the level's controller
    // removes the camera only after the node's own controller has already run.
    const Case cases[] = {
        {"a selective node's controller takes its camera away",
            [](int* calls) {
                SmartPointer<SelectiveUpdateDlodNode> node = TwoLevels<SelectiveUpdateDlodNode>();
                shownFar(*node);
                SelectiveUpdateDlodNode* edited = node;
                node->AttachController(SmartPointer<Controller>(
                    new ScriptedController(&calls[0], [edited] { edited->mLodCamera = nullptr; })));
                node->GetChild(1)->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[1])));
                return SmartPointer<Spatial>(node);
            },
            false, {1, 0}},
        {"the shown level's controller takes the selective node's camera away",
            [](int* calls) {
                SmartPointer<SelectiveUpdateDlodNode> node = TwoLevels<SelectiveUpdateDlodNode>();
                shownFar(*node);
                SelectiveUpdateDlodNode* edited = node;
                node->GetChild(1)->AttachController(SmartPointer<Controller>(
                    new ScriptedController(&calls[0], [edited] { edited->mLodCamera = nullptr; })));
                node->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[1])));
                return SmartPointer<Spatial>(node);
            },
            false, {1, 1}},
        {"the skeleton's controller empties the shown level's slot",
            [](int* calls) {
                SmartPointer<SkinningDlodNode> node = TwoLevels<SkinningDlodNode>();
                node->AttachChild(Quad(Vector3f(100.0f, 0.0f, 0.0f)));
                shownFar(*node);
                SkinningDlodNode* edited = node;
                node->GetChild(2)->AttachController(SmartPointer<Controller>(
                    new ScriptedController(&calls[0], [edited] { edited->DetachChildAt(1); })));
                node->GetChild(1)->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[1])));
                return SmartPointer<Spatial>(node);
            },
            false, {1, 0}},
        {"a selective node's controller takes its camera away once a level is shown",
            [](int* calls) {
                SmartPointer<SelectiveUpdateDlodNode> node = TwoLevels<SelectiveUpdateDlodNode>();
                shownFar(*node);
                // The earlier update makes level 1 the active child, so this case checks that a
                // stored choice does not bypass the camera check.
                node->UpdateGeometricState(0.0, true);
                SelectiveUpdateDlodNode* edited = node;
                node->AttachController(SmartPointer<Controller>(
                    new ScriptedController(&calls[0], [edited] { edited->mLodCamera = nullptr; })));
                node->GetChild(1)->AttachController(SmartPointer<Controller>(new ScriptedController(&calls[1])));
                return SmartPointer<Spatial>(node);
            },
            false, {1, 0}},
        {"the skeleton detaches itself",
            [](int* calls) {
                SmartPointer<SkinningDlodNode> node = TwoLevels<SkinningDlodNode>();
                node->AttachChild(Quad(Vector3f(100.0f, 0.0f, 0.0f)));
                shownFar(*node);
                ChildDetachesItselfBeforeItsLight(*node, 2, calls);
                return SmartPointer<Spatial>(node);
            },
            false, {1, 1}},
        {"the shown level of a budget node's selective child detaches itself",
            [](int* calls) {
                SmartPointer<SelectiveUpdateDlodNode> selective = TwoLevels<SelectiveUpdateDlodNode>();
                shownFar(*selective);
                ChildDetachesItselfBeforeItsLight(*selective, 1, calls);
                SmartPointer<PolyBudgetNode> node(new PolyBudgetNode);
                node->AttachChild(selective);
                return SmartPointer<Spatial>(node);
            },
            false, {1, 1}},
        {"a budget node's child detaches itself",
            [](int* calls) {
                SmartPointer<PolyBudgetNode> node(new PolyBudgetNode);
                node->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
                node->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
                FirstChildDetachesItself(*node, calls);
                return SmartPointer<Spatial>(node);
            },
            false, {1, 1}},
        {"a draw-time node's shown level detaches itself before it is drawn",
            [](int* calls) {
                SmartPointer<DlodNodeDraw> node = TwoLevels<DlodNodeDraw>();
                // Five units away minus the radius sqrt(2) gives about 3.59, which picks slot 0.
                // Only drawing runs in this case, so child 0's controller is called during the
                // draw.
                node->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
                node->UpdateGeometricState(0.0, true);
                FirstChildDetachesItself(*node, calls);
                return SmartPointer<Spatial>(node);
            },
            true, {1, 0}},
    };
    for (const Case& edit : cases)
    {
        SCOPED_TRACE(edit.mEdit);
        int calls[2] = {};
        SceneRig rig;
        // Only this pointer holds the built scene, so the detaches inside the update or draw
        // remove the only hold on the detached child.
        const SmartPointer<Spatial> root = edit.mBuild(calls);
        if (edit.mDraw)
        {
            rig.DrawnGeometries(root);
        }
        else
        {
            root->UpdateGeometricState(1.0, true);
        }
        // Every case expects exactly one call from the editing controller. The second count shows
        // whether the other controller still ran after the edit.
        EXPECT_EQ(std::vector<int>(calls, calls + 2), edit.mCalls);
    }
}

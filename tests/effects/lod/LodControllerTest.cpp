/*
 * Tests LodController, which measures the camera's distance to a SwitchNode's world bound and adds
 * a bias. It then activates the first child whose scaled range holds that result, or no child (-1)
 * when none does. Helpers build a camera looking down -z, sphere bounds, switch nodes of identical
 * quads, and a controller with the model ranges [0, 10) and [10, 100). Further tests cover
 * ComputeDistance for box and sphere bounds, the cases with no range, no camera or a plain Node, a
 * full draw, the saved record and sizes, and the checks made while loading a record built byte by
 * byte.
 */
#include "effects/lod/LodController.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/bounds/BoxBV.h"
#include "scene/bounds/SphereBV.h"
#include "scene/graph/SwitchNode.h"
#include "support/LogCapture.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// A camera at the location looking down -z, its world frame up to date.
SmartPointer<Camera> ViewerAt(const Vector3f& location)
{
    // The frustum spans -1 to 1 with near 1 and far 1000; updating the geometric state puts the
    // location into the camera's world frame before a controller reads it.
    SmartPointer<Camera> camera(new PerspectiveCamera);
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1000.0f);
    camera->SetLocation(location, false);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

SmartPointer<BoundingVolume> Sphere(const Vector3f& center, float radius)
{
    SmartPointer<BoundingVolume> sphere(new SphereBV);
    sphere->SetCenter(center);
    sphere->SetRadius(radius);
    return sphere;
}

// A switch node of the given child slots, each a quad about the origin.
SmartPointer<SwitchNode> Levels(int slots)
{
    SmartPointer<SwitchNode> node(new SwitchNode);
    for (int i = 0; i < slots; ++i)
    {
        // All the quads are alike, so tests tell the levels apart by the active child index or by
        // object identity.
        node->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    }
    return node;
}

// A controller with the ranges [0, 10) and [10, 100) on the node.
SmartPointer<LodController> TwoRanges(SwitchNode* node)
{
    SmartPointer<LodController> controller(new LodController);
    // Ranges are half open: 10 belongs to slot 1, and 100 belongs to no slot.
    controller->SetModelDistance(0, 0.0f, 10.0f);
    controller->SetModelDistance(1, 10.0f, 100.0f);
    node->AttachController(controller);
    return controller;
}

Bytes DoubleBytes(double value)
{
    Bytes bytes(8);
    // Copies the double's eight bytes in the machine's own byte order, the way the record's time
    // fields are written.
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// A file holding one LodController named "lod" that drives nothing: repeat type 1,
// times [0, 2], frequency 1, active, bias 0.5, then the world counts and the model
// lists.
Bytes LodFile(int worldMinCount, int worldMaxCount, const std::vector<float>& mins, const std::vector<float>& maxs)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Top Level").Text("Wm3.LodController").Int(5).Text("lod");
    file.Int(0).Int(1).Raw(DoubleBytes(0.0)).Raw(DoubleBytes(2.0)).Raw(DoubleBytes(0.0)).Raw(DoubleBytes(1.0));
    file.Byte(1).Int(0);
    // After the bias come the two world list counts, which the loader checks against the model
    // list sizes. Each model list is then a count followed by its floats, and a final zero int
    // ends the record.
    file.Float(0.5f).Int(worldMinCount).Int(worldMaxCount);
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
    file.Int(0);
    return file.Get();
}

}

TEST(LodControllerTest, TheFirstRangeThatHoldsTheBiasedScaledDistanceWins)
{
    // A sphere bound of radius 2 about the origin, the camera on the z axis.
    struct Case
    {
        const char* what;
        Vector3f scale;
        float bias;
        float cameraZ;
        int active;
        float distance;
    };
    // The distance is the camera's z minus the radius 2: 7 gives 5, in [0, 10); 12 gives 10, where
    // the first range ends and the second starts; 102 gives 100, in no range. Inside, -1 plus a
    // bias of 3 gives 2 before the clamp at 0. Scale multiplies the ranges by its largest
    // component, so with 3 slot 0 runs to 30 and 25 falls in it. A bias of -45 turns 50 into 5,
    // +10 turns 5 into 15, and -20 turns 5 into -15, which is clamped to 0.
    const Case cases[] = {
        {"5 from the surface", Vector3f(1, 1, 1), 0.0f, 7.0f, 0, 5.0f},
        {"a range holds its minimum", Vector3f(1, 1, 1), 0.0f, 12.0f, 1, 10.0f},
        {"but not its maximum", Vector3f(1, 1, 1), 0.0f, 102.0f, -1, 100.0f},
        {"inside the sphere is 0", Vector3f(1, 1, 1), 0.0f, 1.0f, 0, 0.0f},
        {"the bias is added before raising to 0", Vector3f(1, 1, 1), 3.0f, 1.0f, 0, 2.0f},
        {"scale 2 doubles the ranges", Vector3f(2, 2, 2), 0.0f, 17.0f, 0, 15.0f},
        {"scale 2, far level", Vector3f(2, 2, 2), 0.0f, 152.0f, 1, 150.0f},
        {"the largest scale counts", Vector3f(1, 3, 2), 0.0f, 27.0f, 0, 25.0f},
        {"a negative bias brings far levels nearer", Vector3f(1, 1, 1), -45.0f, 52.0f, 0, 5.0f},
        {"a positive bias pushes them away", Vector3f(1, 1, 1), 10.0f, 7.0f, 1, 15.0f},
        {"a negative bias past the distance gives 0", Vector3f(1, 1, 1), -20.0f, 7.0f, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SmartPointer<SwitchNode> node = Levels(2);
        SmartPointer<LodController> controller = TwoRanges(node);
        controller->mDistanceBias = c.bias;
        node->mWorld.SetScale(c.scale);
        // The bound is set directly and left unscaled, so only the ranges grow with the scale.
        node->mWorldBound = Sphere(Vector3f(0.0f, 0.0f, 0.0f), 2.0f);
        EXPECT_TRUE(controller->PrepareForDraw(ViewerAt(Vector3f(0.0f, 0.0f, c.cameraZ))));
        EXPECT_EQ(node->GetActiveChild(), c.active);
        EXPECT_FLOAT_EQ(controller->GetCurrentDistance(), c.distance);
        const float largest = std::max({c.scale.x, c.scale.y, c.scale.z});
        // The world maxima are the model maxima times the largest scale component, while the model
        // values stay as set.
        EXPECT_FLOAT_EQ(controller->GetRanges().GetWorldMaxDistances()[1], 100.0f * largest);
        EXPECT_EQ(controller->GetRanges().GetModelMaxDistances()[1], 100.0f);
    }

    SmartPointer<SwitchNode> overlapping = Levels(2);
    SmartPointer<LodController> controller(new LodController);
    controller->SetModelDistance(0, 0.0f, 50.0f);
    controller->SetModelDistance(1, 10.0f, 100.0f);
    overlapping->AttachController(controller);
    EXPECT_TRUE(controller->PrepareForDraw(ViewerAt(Vector3f(0.0f, 0.0f, 20.0f))));
    EXPECT_EQ(overlapping->GetActiveChild(), 0) << "overlapping ranges: the lower slot wins";
}

TEST(LodControllerTest, TheDistanceIsFromTheBoxOrTheSurfaceOfAnyOtherBound)
{
    // A box about (1, 2, 3) turned a quarter about z: axes (0, 1, 0), (-1, 0, 0),
    // (0, 0, 1), extents 1, 2, 3.
    Box3f box;
    box.center = Vector3f(1.0f, 2.0f, 3.0f);
    box.axis[0] = Vector3f(0.0f, 1.0f, 0.0f);
    box.axis[1] = Vector3f(-1.0f, 0.0f, 0.0f);
    box.axis[2] = Vector3f(0.0f, 0.0f, 1.0f);
    box.extent[0] = 1.0f;
    box.extent[1] = 2.0f;
    box.extent[2] = 3.0f;
    struct Case
    {
        const char* what;
        bool isBox;
        Vector3f camera;
        float distance;
    };
    // A box distance is the largest over the axes of the offset's projection minus that axis's
    // extent, clamped at 0. From (1, 6, 3) the offset (0, 4, 0) projects to 4 on the first axis,
    // and less extent 1 that gives 3. From (-3, 5, 13) the offset (-4, 3, 10) gives 2, 2 and 7,
    // and 7 wins. A sphere distance is the centre distance minus the radius 2, without a clamp: 10
    // - 2 = 8 and 1 - 2 = -1.
    const Case cases[] = {
        {"the box's centre", true, Vector3f(1, 2, 3), 0.0f},
        {"inside near a corner", true, Vector3f(2.5f, 2.9f, 5.9f), 0.0f},
        {"4 along the first axis", true, Vector3f(1, 6, 3), 3.0f},
        {"6 along the second axis", true, Vector3f(-5, 2, 3), 4.0f},
        {"the farthest face counts", true, Vector3f(-3, 5, 13), 7.0f},
        {"on a face", true, Vector3f(1, 2, 6), 0.0f},
        {"outside a sphere", false, Vector3f(1, 2, 13), 8.0f},
        {"inside a sphere is negative", false, Vector3f(1, 2, 4), -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SmartPointer<SwitchNode> node = Levels(1);
        node->mWorldBound = c.isBox ? SmartPointer<BoundingVolume>(new BoxBV(box)) : Sphere(box.center, 2.0f);
        EXPECT_FLOAT_EQ(LodController::ComputeDistance(*node, *ViewerAt(c.camera)), c.distance);
    }
}

TEST(LodControllerTest, ASlotWithoutARangeIsNeverChosen)
{
    struct Case
    {
        const char* what;
        int slots;
        int ranges;
        float cameraZ;
    };
    const Case cases[] = {
        {"no ranges at all", 2, 0, 5.0f},
        {"the third slot has none", 3, 2, 500.0f},
        {"a range past the slots", 2, 3, 250.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SmartPointer<SwitchNode> node = Levels(c.slots);
        SmartPointer<LodController> controller(new LodController);
        for (int i = 0; i < c.ranges; ++i)
        {
            controller->SetModelDistance(i, 100.0f * static_cast<float>(i), 100.0f * static_cast<float>(i + 1));
        }
        node->AttachController(controller);
        // Slot 1 is made active first, so -1 afterwards shows that the controller cleared the old
        // choice rather than leaving it.
        node->SetActiveChild(1);
        EXPECT_TRUE(controller->PrepareForDraw(ViewerAt(Vector3f(0.0f, 0.0f, c.cameraZ))));
        EXPECT_EQ(node->GetActiveChild(), -1);
        EXPECT_EQ(controller->GetRanges().GetWorldMinDistances().GetQuantity(), c.ranges)
            << "nothing is written past the lists";
    }

    // With no children there is no slot to pick; the distance is never computed and stays at its
    // initial 0.
    SmartPointer<SwitchNode> empty(new SwitchNode);
    SmartPointer<LodController> controller = TwoRanges(empty);
    empty->SetActiveChild(0);
    EXPECT_TRUE(controller->PrepareForDraw(ViewerAt(Vector3f(0.0f, 0.0f, 5.0f))));
    EXPECT_EQ(empty->GetActiveChild(), -1) << "no child slots";
    EXPECT_EQ(controller->GetCurrentDistance(), 0.0f) << "nothing was measured";
}

TEST(LodControllerTest, OnlyASwitchNodeIsControlledWhateverTheActiveFlag)
{
    SmartPointer<Node> plain(new Node);
    plain->AttachChild(Quad(Vector3f(0.0f, 0.0f, 0.0f)));
    SmartPointer<LodController> controller(new LodController);
    controller->SetModelDistance(0, 0.0f, 10.0f);
    plain->AttachController(controller);
    // A plain Node is refused with false, yet the world ranges were already worked out: 10 at the
    // default unit scale.
    EXPECT_FALSE(controller->PrepareForDraw(ViewerAt(Vector3f(0.0f, 0.0f, 5.0f))));
    EXPECT_EQ(controller->GetRanges().GetWorldMaxDistances()[0], 10.0f);

    SmartPointer<SwitchNode> node = Levels(2);
    SmartPointer<LodController> inactive = TwoRanges(node);
    // An inactive controller still chooses: with a zero-radius bound at the origin, the camera at
    // 50 is 50 away, in [10, 100), so slot 1 is chosen.
    inactive->mActive = false;
    node->mWorldBound = Sphere(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_TRUE(inactive->PrepareForDraw(ViewerAt(Vector3f(0.0f, 0.0f, 50.0f))));
    EXPECT_EQ(node->GetActiveChild(), 1);
}

TEST(LodControllerTest, WithoutACameraNoLevelIsChosen)
{
    SmartPointer<SwitchNode> node = Levels(2);
    SmartPointer<LodController> controller = TwoRanges(node);
    node->SetActiveChild(1);
    // Without a camera the call fails and leaves the active child as it was.
    EXPECT_FALSE(controller->PrepareForDraw(nullptr));
    EXPECT_EQ(node->GetActiveChild(), 1);
}

TEST(LodControllerTest, TheDrawChoosesWithTheDrawsCamera)
{
    // The rig's camera sits at the origin looking down -z.
    SceneRig rig;
    SmartPointer<SwitchNode> node(new SwitchNode);
    SmartPointer<TriMesh> fine = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<TriMesh> coarse = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    node->AttachChild(fine);
    node->AttachChild(coarse);
    TwoRanges(node);
    // Moving the node to z -5 and then -50, in front of the rig's camera, puts it in the near
    // range and then the far one; each draw must reach exactly the chosen child.
    for (const auto& [z, drawn] : {std::pair{-5.0f, fine.Get()}, std::pair{-50.0f, coarse.Get()}})
    {
        node->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, z));
        node->UpdateGeometricState(0.0, true);
        EXPECT_EQ(rig.DrawnGeometries(node), std::vector<const void*>{drawn}) << z;
    }
}

TEST(LodControllerTest, TheRecordAndSizes)
{
    SmartPointer<LodController> controller(new LodController);
    controller->SetName("lod");
    controller->SetModelDistance(0, 0.0f, 10.0f);
    controller->SetModelDistance(1, 10.0f, 100.0f);
    controller->mDistanceBias = -0.5f;
    const Bytes bytes = Save(controller);
    // After the SceneObject part and the Controller's 41 bytes.
    const std::size_t at = AfterName(bytes, "lod") + 4 + 41;
    EXPECT_EQ(ReadFloat(bytes, at), -0.5f);
    // The two world counts come first, then each model list as a count and its floats: minima 0
    // and 10, maxima 10 and 100.
    EXPECT_EQ(ReadInt(bytes, at + 4), 2);
    EXPECT_EQ(ReadInt(bytes, at + 8), 2);
    EXPECT_EQ(ReadInt(bytes, at + 12), 2);
    EXPECT_EQ(ReadFloat(bytes, at + 16), 0.0f);
    EXPECT_EQ(ReadFloat(bytes, at + 20), 10.0f);
    EXPECT_EQ(ReadInt(bytes, at + 24), 2);
    EXPECT_EQ(ReadFloat(bytes, at + 28), 10.0f);
    EXPECT_EQ(ReadFloat(bytes, at + 32), 100.0f);
    EXPECT_EQ(ReadInt(bytes, at + 36), 0) << "no instance attributes follow";
    EXPECT_EQ(bytes.size(), at + 40);

    const StreamVersion version;
    // The bias, the two world counts and the two list counts take 20 bytes; the four model floats
    // take 16.
    EXPECT_EQ(controller->GetDiskSize(version) - controller->Controller::GetDiskSize(version), 20 + 16);
    // Four lists grown from capacity 1 to 3 by the second slot's range.
    EXPECT_EQ(controller->GetMemorySize() - controller->Controller::GetMemorySize(), 88 + 48);
    SmartPointer<LodController> fresh(new LodController);
    // A fresh controller's 16 bytes are one float of capacity in each of the four lists.
    EXPECT_EQ(fresh->GetMemorySize() - fresh->Controller::GetMemorySize(), 88 + 16);
}

TEST(LodControllerTest, LoadedRecords)
{
    SmartPointer<LodController> controller = LoadAs<LodController>(LodFile(2, 2, {0.0f, 10.0f}, {10.0f, 100.0f}));
    ASSERT_NE(controller.Get(), nullptr);
    EXPECT_EQ(controller->mRepeatType, Controller::RT_WRAP);
    EXPECT_EQ(controller->mMaxTime, 2.0);
    EXPECT_EQ(controller->mDistanceBias, 0.5f);
    const LodRanges& ranges = controller->GetRanges();
    ASSERT_EQ(ranges.GetModelMinDistances().GetQuantity(), 2);
    EXPECT_EQ(ranges.GetModelMinDistances()[1], 10.0f);
    EXPECT_EQ(ranges.GetModelMaxDistances()[1], 100.0f);
    // On load the world lists get the model counts as their sizes, but they hold zeros until
    // PrepareForDraw fills them.
    EXPECT_EQ(ranges.GetWorldMaxDistances()[1], 0.0f) << "world values wait for the first choice";
    EXPECT_EQ(ranges.GetWorldMinDistances().GetQuantity(), 2);

    // World counts size lists: counts that differ from the model counts are refused.
    for (const auto& counts : {std::pair{3, 2}, std::pair{2, 1000000000}, std::pair{-1, 2}})
    {
        TestSupport::LogCapture log;
        const Bytes bytes = LodFile(counts.first, counts.second, {0.0f, 10.0f}, {10.0f, 100.0f});
        Stream stream;
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        const std::string expected = "objectsystem|LodController::Load: 'lod' has " + std::to_string(counts.first) +
                                     " and " + std::to_string(counts.second) +
                                     " world distances for 2 and 2 model distances";
        EXPECT_EQ(log.Messages(), std::vector<std::string>{expected});
    }

    // A model list the data cannot hold fails the load before the world counts,
    // a gigabyte each here, size anything: the process's peak stays put.
    {
        TestSupport::LogCapture log;
        const long peakBefore = TestSupport::PeakResidentKilobytes();
        Bytes bytes = LodFile(1 << 28, 1 << 28, {0.0f, 10.0f}, {10.0f, 100.0f});
        // Counting back from the end, past the final zero int, the two maximum floats, their count
        // and the two minimum floats, lands on the model minimum count.
        const std::size_t modelMinCount = bytes.size() - 4 - 4 - 8 - 4 - 8;
        // Overwriting the count's fourth byte makes it larger than the bytes that follow can hold.
        bytes[modelMinCount + 3] = 0x01;
        Stream stream;
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        for (const std::string& line : log.Messages())
        {
            // No log line mentions world distances, so the load stopped at the model list.
            EXPECT_EQ(line.find("world distances"), std::string::npos) << line;
        }
        // The peak may rise by less than 256 MiB, a quarter of what one world list of 1 << 28
        // floats would need.
        EXPECT_LT(TestSupport::PeakResidentKilobytes() - peakBefore, 256 * 1024);
    }
}

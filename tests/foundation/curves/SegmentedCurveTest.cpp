/*
 * Checks SegmentedCurvef and SegmentedCurved, which sample a BSplineCurve3 every segment length of
 * arc, answer positions and closest distances from those samples, and save and load through
 * Stream. Files are built byte by byte with ByteWriter: CurveFile wraps a curve record in a file
 * of a chosen version, CurveRecord writes a float curve with points at x = 1, 2 and so on, and
 * LoadOnly loads and links the file, then casts its first object. The load tests also compare the
 * exact log line for each refused file: bad counts and degrees, bad segment lengths, and loads
 * past the allocation or sample budget.
 */
#include "foundation/curves/SegmentedCurved.h"
#include "foundation/curves/SegmentedCurvef.h"

#include "StreamTestClasses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace StreamTestClasses;
using namespace Wm3;

namespace
{

using SegmentedCurveTest = StreamTest;

// Points evenly spaced on the x axis from 0 to length.
template <class Vector>
std::vector<Vector> Line(int quantity, double length)
{
    std::vector<Vector> points;
    for (int i = 0; i < quantity; ++i)
    {
        // Spacing is length / (quantity - 1), so the first point is at 0 and the last exactly at
        // length.
        points.emplace_back(length * i / (quantity - 1), 0, 0);
    }
    return points;
}

const std::string gsName = "(curve)";

// A file holding one segmented curve named gsName: the segment length, then the
// curve record given.
template <class Real>
Bytes CurveFile(Real segmentLength, const Bytes& curve, const char* version = "1.09")
{
    // Versions compare as strings, which orders these two-digit forms correctly: before 1.03 an
    // extra int precedes the segment length, from 1.04 an int is written before the object and
    // another after the record, and from 1.07 one more int comes first.
    const bool old = std::string(version) < "1.03";
    const bool sizeFlag = std::string(version) >= "1.07";
    const bool definitions = std::string(version) >= "1.04";
    ByteWriter writer;
    writer.Header(version);
    if (sizeFlag)
    {
        writer.Int(0);
    }
    writer.Int(0);
    if (definitions)
    {
        writer.Int(0);
    }
    writer.Text("Top Level").Text(sizeof(Real) == 4 ? "Wm3.SegmentedCurvef" : "Wm3.SegmentedCurved").Int(9).Text(gsName);
    if (old)
    {
        // The value that files before 1.03 carry ahead of the segment length; the loader skips it,
        // so any int serves.
        writer.Int(12345);
    }
    // The width of the reals follows the class: 4-byte floats for SegmentedCurvef, doubles for
    // SegmentedCurved.
    if (sizeof(Real) == 4)
    {
        writer.Float(static_cast<float>(segmentLength));
    }
    else
    {
        writer.Double(segmentLength);
    }
    writer.Raw(curve);
    if (definitions)
    {
        writer.Int(0);
    }
    return writer.Get();
}

// The record of a float curve: counts, flags, points (x = 1, 2, ...; y = z = 0),
// then knots.
Bytes CurveRecord(int quantity, int degree, bool loop, bool open, bool uniform, const std::vector<float>& knots)
{
    ByteWriter writer;
    // Loop, open and uniform take one byte each, after the point count and the degree.
    writer.Int(quantity).Int(degree).Byte(loop).Byte(open).Byte(uniform);
    for (int i = 0; i < quantity; ++i)
    {
        writer.Float(static_cast<float>(i + 1)).Float(0).Float(0);
    }
    // The knots are written exactly as the caller gives them, no-values included.
    for (float knot : knots)
    {
        writer.Float(knot);
    }
    return writer.Get();
}

Bytes Slice(const Bytes& bytes, std::size_t start)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
}

template <class Curve>
Curve* LoadOnly(Stream& stream, const Bytes& bytes)
{
    if (!StreamTest::LoadAndLink(stream, bytes))
    {
        return nullptr;
    }
    // The loaded curve is expected to be the first object in the stream.
    return DynamicCast<Curve>(stream.GetObjectAt(0));
}

}

TEST_F(SegmentedCurveTest, AStraightCurveIsSampledEverySegmentLength)
{
    const std::vector<Vector3f> ends = Line<Vector3f>(2, 10);
    SmartPointer<SegmentedCurvef> sampled(new SegmentedCurvef);
    // Ten units of line at 3 per segment give samples at arc lengths 0, 3, 6 and 9; the remaining
    // 1 is shorter than a segment, so there is no fifth sample.
    sampled->Build(BSplineCurve3f(2, ends.data(), 1, false, true), 3.0f);
    ASSERT_EQ(sampled->GetSampleQuantity(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(sampled->GetSample(i).position.x, 3.0f * i, 1e-4f) << i;
        // A constant speed of 10 makes t the arc length over 10, so t rises by 0.3 per sample.
        EXPECT_NEAR(sampled->GetSample(i).t, 0.3f * i, 1e-5f) << i;
    }
    EXPECT_NEAR(sampled->GetLength(), 10.0f, 1e-4f);
    EXPECT_EQ(sampled->GetEndPoint().x, 10.0f);
    // The tangents are the curve's first derivative, 10 along x for a line that covers 10 units
    // over t in [0, 1].
    EXPECT_EQ(sampled->GetStartTangent().x, 10.0f);
    EXPECT_EQ(sampled->GetEndTangent().x, 10.0f);
    EXPECT_EQ(sampled->GetSegmentLength(), 3.0f);
    EXPECT_EQ(sampled->GetMemorySize(), 132);
    EXPECT_EQ(SmartPointer<SegmentedCurved>(new SegmentedCurved)->GetMemorySize(), 200);
}

TEST_F(SegmentedCurveTest, ACurveShorterThanOneSegmentEndsByItsStepping)
{
    // Seven points step by 1/28, which passes t = 1: the start is the only sample.
    const std::vector<Vector3f> seven = Line<Vector3f>(7, 1);
    SmartPointer<SegmentedCurvef> sampled(new SegmentedCurvef);
    // Both steps named in the comments equal 1 / (4 × point count), 1/28 for seven points and 1/16
    // for four, so on a unit line the point count alone decides whether the stepping lands on t =
    // 1.
    sampled->Build(BSplineCurve3f(7, seven.data(), 1, false, true), 5.0f);
    ASSERT_EQ(sampled->GetSampleQuantity(), 1);
    EXPECT_EQ(sampled->GetSample(0).t, 0.0f);
    EXPECT_FLOAT_EQ(sampled->GetLength(), 1.0f) << "the distance from the start to the end";

    // Four points step by 1/16, which reaches t = 1 exactly: the bisection places
    // a second sample next to the end, and the length becomes one segment.
    const std::vector<Vector3f> four = Line<Vector3f>(4, 1);
    sampled->Build(BSplineCurve3f(4, four.data(), 1, false, true), 5.0f);
    ASSERT_EQ(sampled->GetSampleQuantity(), 2);
    EXPECT_NEAR(sampled->GetSample(1).t, 1.0f, 1e-5f);
    // With the second sample near t = 1, the length counts a whole segment of 5 from the start
    // sample, although the line is only 1 long.
    EXPECT_NEAR(sampled->GetLength(), 5.0f, 1e-4f);
}

TEST_F(SegmentedCurveTest, BuildingAlwaysEnds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vector3f> line = Line<Vector3f>(5, 1);
    std::vector<Vector3f> broken = line;
    broken[2].y = nan;
    struct Case
    {
        const char* what;
        const std::vector<Vector3f>& points;
        float segmentLength;
        bool capped;
    };
    // Only a zero segment length reaches MAX_SAMPLES; NaN and infinite lengths and a NaN point end
    // with at least one sample all the same.
    const Case cases[] = {
        {"a NaN segment length", line, nan, false},
        {"a NaN control point", broken, 0.1f, false},
        {"an infinite segment length", line, std::numeric_limits<float>::infinity(), false},
        {"a zero segment length, a sample every few millionths", line, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SmartPointer<SegmentedCurvef> sampled(new SegmentedCurvef);
        sampled->Build(BSplineCurve3f(5, c.points.data(), 2, false, true), c.segmentLength);
        EXPECT_GE(sampled->GetSampleQuantity(), 1) << c.what;
        EXPECT_LE(sampled->GetSampleQuantity(), SegmentedCurvef::MAX_SAMPLES) << c.what;
        EXPECT_EQ(sampled->GetSampleQuantity() == SegmentedCurvef::MAX_SAMPLES, c.capped) << c.what;
    }
}

TEST_F(SegmentedCurveTest, ALoopingUniformCurveSavesItsOwnPointsAndNoKnots)
{
    const std::vector<Vector3f> points = {{1, 0, 0}, {2, 1, 0}, {3, 0, 1}, {4, 2, 0}, {5, 0, 0}};
    SmartPointer<SegmentedCurvef> sampled(new SegmentedCurvef);
    sampled->SetName(gsName.c_str());
    sampled->Build(BSplineCurve3f(5, points.data(), 3, true, true), 0.5f);
    // The curve record takes 4 + 4 + 3 bytes of counts and flags, 5 × 12 bytes of points and 3 × 4
    // bytes of knot slots, 83 in all; a loop saves its five given points, not the six it stores.
    EXPECT_EQ(sampled->GetCurve().GetDiskSize(), 16 * 5 - 4 * 3 + 15);

    const Bytes saved = SaveObject(sampled);
    // The slice starts right after the object's name, where the segment length is the first field.
    const std::size_t start = Find(saved, gsName) + gsName.size();
    ByteWriter expected;
    expected.Float(0.5f).Int(5).Int(3).Byte(1).Byte(1).Byte(1);
    for (const Vector3f& point : points)
    {
        expected.Float(point.x).Float(point.y).Float(point.z);
    }
    // A uniform basis has no knots to give, so its 5 - 3 + 1 = 3 knot slots all hold the float
    // maximum.
    expected.Float(FLT_MAX).Float(FLT_MAX).Float(FLT_MAX).Int(0);
    EXPECT_EQ(Slice(saved, start), expected.Get());

    Stream stream;
    auto* loaded = LoadOnly<SegmentedCurvef>(stream, saved);
    ASSERT_NE(loaded, nullptr);
    // Loading rebuilds the loop from the five saved points and replicates one of them to make six.
    EXPECT_EQ(loaded->GetCurve().GetBasis().GetQuantity(), 6) << "one replicated point";
    EXPECT_EQ(loaded->GetCurve().GetControlPoint(5).x, 1.0f);
    ASSERT_EQ(loaded->GetSampleQuantity(), sampled->GetSampleQuantity());
    for (int i = 0; i < loaded->GetSampleQuantity(); ++i)
    {
        // No samples are saved, so the load must recompute them and reproduce each t exactly.
        EXPECT_EQ(loaded->GetSample(i).t, sampled->GetSample(i).t) << i;
    }
    EXPECT_EQ(loaded->GetLength(), sampled->GetLength());
}

TEST_F(SegmentedCurveTest, ANonUniformCurveKeepsItsKnotsThroughCopiesAndFiles)
{
    // Six points of degree 2: three interior knots, written with the two no-values
    // that end every non-looping non-uniform record.
    const Bytes record = ByteWriter()
                             .Int(6).Int(2).Byte(0).Byte(1).Byte(0)
                             .Double(0).Double(0).Double(0).Double(1).Double(2).Double(0).Double(2).Double(0)
                             .Double(0).Double(3).Double(2).Double(0).Double(4).Double(0).Double(1)
                             .Double(5).Double(1).Double(1)
                             .Double(0.1).Double(0.2).Double(0.9).Double(DBL_MAX).Double(DBL_MAX)
                             .Get();
    Stream stream;
    // 0.25 is the segment length, which CurveFile writes before this record.
    auto* loaded = LoadOnly<SegmentedCurved>(stream, CurveFile(0.25, record));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->GetCurve().IsUniform());
    EXPECT_EQ(loaded->GetCurve().GetBasis().GetKnot(1), 0.2);
    const Bytes saved = SaveObject(loaded);
    // The 8 skipped bytes are the double segment length; after them the save reproduces the record
    // byte for byte, the two trailing no-values included.
    EXPECT_EQ(Slice(saved, Find(saved, gsName) + gsName.size() + 8), ByteWriter().Raw(record).Int(0).Get());

    // The samples follow the non-uniform curve, not a uniform one of its points.
    const BSplineCurve3d& curve = loaded->GetCurve();
    for (int i = 0; i < loaded->GetSampleQuantity(); ++i)
    {
        const Vector3d expected = curve.GetPosition(loaded->GetSample(i).t);
        // Positions compare exactly, because each sample's position is the curve's position at its
        // t.
        EXPECT_EQ(loaded->GetSample(i).position.x, expected.x) << i;
    }
    const std::vector<Vector3d> points = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 1}, {5, 1, 1}};
    const BSplineCurve3d uniform(6, points.data(), 2, false, true);
    // At t = 0.5 the non-uniform curve differs in x by more than 0.01 from a uniform one on the
    // same points, so samples taken on a uniform basis would not match.
    EXPECT_GT(std::fabs(uniform.GetPosition(0.5).x - curve.GetPosition(0.5).x), 0.01);
}

TEST_F(SegmentedCurveTest, AVersion102FileHasAnIgnoredValueBeforeTheSegmentLength)
{
    // Two points of degree 1 take 2 - 1 + 1 = 2 knot slots, both no-values for a uniform basis.
    const Bytes file = CurveFile(2.0f, CurveRecord(2, 1, false, true, true, {FLT_MAX, FLT_MAX}), "1.02");
    Stream stream;
    auto* loaded = LoadOnly<SegmentedCurvef>(stream, file);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetSegmentLength(), 2.0f);
    EXPECT_EQ(loaded->GetCurve().GetControlPoint(1).x, 2.0f);
    // Version 1.2 counts the skipped int, 4 bytes more than the current layout.
    EXPECT_EQ(loaded->GetDiskSize(StreamVersion(1, 2)), loaded->GetDiskSize(StreamVersion()) + 4);
}

TEST_F(SegmentedCurveTest, CurveCountsThatCannotFitTheirDegreeAreRefused)
{
    struct Case
    {
        const char* what;
        Bytes curve;
        std::string line;
    };
    // The curve record begins at byte 96 of the file, and the file ends with
    // 4 bytes of instance attribute count.
    const Case cases[] = {
        {"a degree as large as the count", CurveRecord(3, 3, false, true, true, {}),
            "objectsystem|BSplineCurve3::Load: 3 control points cannot carry degree 3"},
        {"a negative degree", CurveRecord(3, -1, false, true, true, {}),
            "objectsystem|BSplineCurve3::Load: 3 control points cannot carry degree -1"},
        {"a degree without points", CurveRecord(0, 2, false, true, true, {}),
            "objectsystem|BSplineCurve3::Load: 0 control points cannot carry degree 2"},
        {"a degree above the limit", CurveRecord(10, 9, false, true, true, {}),
            "objectsystem|BSplineCurve3::Load: 10 control points cannot carry degree 9"},
        {"a negative count", ByteWriter().Int(-2).Int(0).Get(),
            "objectsystem|Stream::Load: count -2 at byte 96 exceeds the data"},
        {"more points than the data", ByteWriter().Int(100).Int(1).Byte(0).Byte(1).Byte(1).Get(),
            "objectsystem|Stream::Load: count 100 at byte 96 exceeds the data"},
        {"knots cut short", CurveRecord(3, 1, false, true, true, {FLT_MAX}),
            "objectsystem|Stream::Load: the data ends early at byte 151"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        // The degree must be at least 0 and below both the point count and a limit that 9 exceeds;
        // a count that is negative or larger than the data left is refused with the byte where it
        // sits. In the last case the record starts at byte 96, its counts, flags and 3 points
        // reach 96 + 11 + 36 = 143, and its one knot reaches 147. The file's trailing 4-byte int
        // is read as a second knot, so the third knot would begin at 151, past the end.
        const Bytes file = CurveFile(1.0f, c.curve);
        EXPECT_FALSE(LoadAlone(file, file.size(), lines)) << c.what;
        EXPECT_THAT(lines, testing::ElementsAre(c.line)) << c.what;
    }
}

TEST_F(SegmentedCurveTest, LengthsThatAreNoPositiveNumberAndSamplesPastTheBudgetFailTheLoad)
{
    // A line of length 1 that a segment length of 0.05 samples 21 times.
    const Bytes line = CurveRecord(2, 1, false, true, true, {FLT_MAX, FLT_MAX});
    // The curve after an int array of spare capacity that leaves the budget room
    // for the given number of samples (the curve's points and knots take 32 bytes).
    const auto afterSpareArray = [&line](int samples) {
        // The integer division leaves 16 bytes per sample after the 4-byte ints and the curve's 32
        // bytes; a 0.05 segment on the unit line needs 1 / 0.05 + 1 = 21 samples, so room for 21
        // loads.
        const int spare = (4194304 - 32 - 16 * samples) / 4;
        return ByteWriter()
            .Header().Int(0).Int(0).Int(0)
            .Text("Top Level").Text("Wm3.IntArray").Int(7).Text("spare").Int(0).Int(0).Int(spare).Int(1).Int(0)
            .Text("Top Level").Text("Wm3.SegmentedCurvef").Int(9).Text(gsName).Float(0.05f).Raw(line).Int(0)
            .Get();
    };
    // Sixteen curves that each take the most samples a curve may have spend the
    // sample budget of a file of 300 kB (an int array of 75,000 elements first,
    // which leaves the allocation budget room); a seventeenth has none left for
    // the two samples that any curve takes.
    ByteWriter budgetWriter;
    budgetWriter.Header().Int(0).Int(0).Int(0);
    // 75,000 ints of 4 bytes each make the file about 300 kB.
    budgetWriter.Text("Top Level").Text("Wm3.IntArray").Int(7).Text("ints").Int(0).Int(75000).Int(75000);
    for (int i = 0; i < 75000; ++i)
    {
        budgetWriter.Int(i);
    }
    budgetWriter.Int(1).Int(0);
    for (int i = 0; i < 17; ++i)
    {
        // A 1e-5 segment on the unit line would need about 100,000 samples, so each curve stops at
        // MAX_SAMPLES.
        budgetWriter.Text("Wm3.SegmentedCurvef").Int(0).Text(gsName).Float(1e-5f).Raw(line).Int(0);
    }
    const Bytes pastSampleBudget = budgetWriter.Get();
    // The case relies on seventeen curves at MAX_SAMPLES exceeding Stream::LOAD_SAMPLE_FLOOR,
    // checked at compile time.
    static_assert(17 * SegmentedCurvef::MAX_SAMPLES > Stream::LOAD_SAMPLE_FLOOR);
    const std::string prefix = "objectsystem|Stream::Load: ";
    struct Case
    {
        const char* what;
        Bytes file;
        std::string line;
    };
    // Segment lengths of 0, negative, NaN and infinity are each refused with the value printed.
    // Both budget refusals point at the file size minus 4, where the last object's trailing int
    // begins.
    const Case cases[] = {
        {"a length of 0", CurveFile(0.0f, line), prefix + "Wm3.SegmentedCurvef '(curve)' has segment length 0, which "
                                                           "is no positive finite number"},
        {"a negative length", CurveFile(-2.0f, line), prefix + "Wm3.SegmentedCurvef '(curve)' has segment length -2, "
                                                               "which is no positive finite number"},
        {"no number", CurveFile(std::numeric_limits<float>::quiet_NaN(), line),
            prefix + "Wm3.SegmentedCurvef '(curve)' has segment length nan, which is no positive finite number"},
        {"an infinite length", CurveFile(std::numeric_limits<float>::infinity(), line),
            prefix + "Wm3.SegmentedCurvef '(curve)' has segment length inf, which is no positive finite number"},
        {"room for 10 samples", afterSpareArray(10),
            prefix + "11 x 16 bytes at byte " + std::to_string(afterSpareArray(10).size() - 4)
                + " exceed the 160 bytes left of the load's allocation budget"},
        {"room for the 21 samples", afterSpareArray(21), ""},
        {"samples past the sample budget", pastSampleBudget,
            prefix + "2 curve samples at byte " + std::to_string(pastSampleBudget.size() - 4)
                + " exceed the 0 left of the load's sample budget"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> lines;
        // A load succeeds exactly when no log line is expected, and then the log must be empty.
        EXPECT_EQ(LoadAlone(c.file, c.file.size(), lines), c.line.empty()) << c.what;
        EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.what;
    }
}

TEST_F(SegmentedCurveTest, AnUnbuiltCurveSavesAnEmptyCurveAndLoadsUnbuilt)
{
    SmartPointer<SegmentedCurvef> unbuilt(new SegmentedCurvef);
    unbuilt->SetName(gsName.c_str());
    const Bytes saved = SaveObject(unbuilt);
    // An unbuilt curve saves a length of 0, a point count and degree of 0, zeroed flags, 0 - 0 + 1
    // = 1 knot slot and the trailing int.
    EXPECT_EQ(Slice(saved, Find(saved, gsName) + gsName.size()),
        ByteWriter().Float(0).Int(0).Int(0).Byte(0).Byte(0).Byte(0).Float(FLT_MAX).Int(0).Get());
    Stream stream;
    auto* loaded = LoadOnly<SegmentedCurvef>(stream, saved);
    ASSERT_NE(loaded, nullptr);
    // The segment length of 0 that refuses the two-point record above still loads here, where the
    // curve has no points.
    EXPECT_EQ(loaded->GetSampleQuantity(), 0);
    EXPECT_EQ(loaded->GetCurve().GetQuantity(), 0);
}

TEST_F(SegmentedCurveTest, APositionAtAnArcLengthBlendsTheSamplesAroundIt)
{
    // Samples at x = 0, 3, 6 and 9, the end point at 10.
    const std::vector<Vector3f> ends = Line<Vector3f>(2, 10);
    SmartPointer<SegmentedCurvef> line(new SegmentedCurvef);
    line->Build(BSplineCurve3f(2, ends.data(), 1, false, true), 3.0f);
    const struct
    {
        float arcLength;
        float x;
    } cases[] = {
        {-1.0f, 0.0f}, {0.0f, 0.0f}, {4.5f, 4.5f}, {6.0f, 6.0f},
        // After the last sample the fraction is of a whole segment toward the end.
        {9.5f, 9.0f + 1.0f / 6.0f}, {line->GetLength(), 10.0f}, {11.0f, 10.0f},
        {std::numeric_limits<float>::quiet_NaN(), 10.0f},
    };
    for (const auto& c : cases)
    {
        // Arc lengths below 0 clamp to the start, and those at or past the length, or NaN, give
        // the end point. Between samples the position blends linearly, so 4.5 lies halfway from 3
        // to 6; from the last sample at 9, 9.5 goes (9.5 - 9) / 3 = 1/6 of the way to the end
        // point at 10.
        const Vector3f position = line->GetPosition(c.arcLength);
        EXPECT_NEAR(position.x, c.x, 1e-4f) << c.arcLength;
        EXPECT_EQ(position.y, 0.0f) << c.arcLength;
    }
    // With no samples the position's x is 0.
    EXPECT_EQ(SmartPointer<SegmentedCurvef>(new SegmentedCurvef)->GetPosition(1.0f).x, 0.0f);

    // A segment length of -0 turns every arc length into -infinity segments: the
    // end point.
    line->Build(BSplineCurve3f(2, ends.data(), 1, false, true), -0.0f);
    ASSERT_GT(line->GetLength(), 0.0f);
    EXPECT_EQ(line->GetPosition(0.5f * line->GetLength()).x, line->GetEndPoint().x);
}

TEST_F(SegmentedCurveTest, TheClosestDistanceMeasuresAlongTheNearestSample)
{
    const std::vector<Vector3f> ends = Line<Vector3f>(2, 10);
    SmartPointer<SegmentedCurvef> line(new SegmentedCurvef);
    line->Build(BSplineCurve3f(2, ends.data(), 1, false, true), 3.0f);
    const struct
    {
        const char* what;
        Vector3f point;
        float distance;
    } cases[] = {
        {"ahead of a sample", {4.0f, 1.0f, 0.0f}, 4.0f},
        {"behind a sample", {2.5f, 0.0f, 0.0f}, 2.5f},
        {"behind the end point", {9.8f, 0.0f, 0.0f}, 9.8f},
        {"past the end, moved back by a length", {12.0f, 0.0f, 0.0f}, 2.0f},
        {"on the end point", {10.0f, 0.0f, 0.0f}, 0.0f},
        {"before the start, against its tangent, moved on by a length", {-1.0f, 0.0f, 0.0f}, 9.0f},
        // Behind the first sample means against the start tangent: a point just
        // past the start is not measured from the far end.
        {"just past the start, along its tangent", {0.5f, 0.0f, 0.0f}, 0.5f},
    };
    for (const auto& c : cases)
    {
        // Each expected result is the nearest sample's arc length plus the point's offset along
        // the line. (4, 1) is nearest sample 3, giving 3 + 1; (2.5, 0) lies behind it, giving 3 -
        // 0.5. A result of 12 is past the length, so 10 is taken off to give 2, and -1 is before
        // the start, so 10 is added to give 9.
        EXPECT_NEAR(line->GetClosestDistance(c.point, false), c.distance, 1e-4f) << c.what;
    }
    // A curve without samples gives a distance of 0.
    EXPECT_EQ(SmartPointer<SegmentedCurvef>(new SegmentedCurvef)->GetClosestDistance(Vector3f(1, 2, 3), false), 0.0f);

    // An open non-uniform curve keeps a result outside its length.
    Stream stream;
    auto* nonUniform = LoadOnly<SegmentedCurvef>(
        stream, CurveFile(0.25f, CurveRecord(2, 1, false, true, false, {FLT_MAX, FLT_MAX})));
    ASSERT_NE(nonUniform, nullptr);
    // This two-point curve runs from x = 1 to 2 and keeps -1 for the origin instead of adding its
    // length; (1.6, 5) gives 0.6, and the offset across the line does not count.
    EXPECT_NEAR(nonUniform->GetClosestDistance(Vector3f(0.0f, 0.0f, 0.0f), false), -1.0f, 1e-5f);
    EXPECT_NEAR(nonUniform->GetClosestDistance(Vector3f(1.6f, 5.0f, 0.0f), false), 0.6f, 1e-5f);
}

TEST_F(SegmentedCurveTest, TheClosestSampleIsFoundCoarselyThenFinely)
{
    // 300 samples about one apart: the coarse search picks sample 200 for x = 150.4,
    // the fine one the nearest sample within 99 of it. The samples drift from their
    // nominal arc lengths by the bisection's tolerance, so the sample measured from
    // shows.
    const std::vector<Vector3f> ends = Line<Vector3f>(2, 300);
    SmartPointer<SegmentedCurvef> line(new SegmentedCurvef);
    line->Build(BSplineCurve3f(2, ends.data(), 1, false, true), 1.0f);
    ASSERT_GE(line->GetSampleQuantity(), 300);
    // The samples sit about one unit of arc apart, so sample k is taken to be at arc length k, and
    // the point's x offset from that sample is added.
    auto measuredFrom = [&line](int k, float x) { return static_cast<float>(k) + (x - line->GetSample(k).position.x); };
    int nearest = 0;
    for (int k = 1; k < line->GetSampleQuantity(); ++k)
    {
        if (std::fabs(line->GetSample(k).position.x - 150.4f) < std::fabs(line->GetSample(nearest).position.x - 150.4f))
        {
            nearest = k;
        }
    }
    // Guards that the choice of sample matters: measuring from sample 200 differs from measuring
    // from the nearest sample by more than 0.01.
    ASSERT_GT(std::fabs(measuredFrom(nearest, 150.4f) - measuredFrom(200, 150.4f)), 0.01f);
    EXPECT_NEAR(line->GetClosestDistance(Vector3f(150.4f, 0.0f, 0.0f), false), measuredFrom(nearest, 150.4f), 1e-4f);
    // Flat: the height does not count.
    EXPECT_NEAR(line->GetClosestDistance(Vector3f(3.25f, 700.0f, 0.0f), true), measuredFrom(3, 3.25f), 1e-4f);
}

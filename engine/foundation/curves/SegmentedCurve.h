#pragma once

#include "foundation/core/Array.h"
#include "foundation/curves/BSplineCurve3.h"
#include "foundation/object/Object.h"

#include <type_traits>

namespace Wm3
{

// A B-spline curve sampled at equal chord distances (the segment length), in float
// (SegmentedCurvef) or double (SegmentedCurved) arithmetic: the samples with their
// curve parameters, the end point, an approximate arc length, the tangents at both
// ends and a copy of the sampled curve. Until it is built or loaded it has no
// samples and an empty curve.
//
// Stream form, after Object's part: before version 1.03 one ignored int32; the
// segment length (a real); the curve's stream form (BSplineCurve3). Loading builds
// the samples again from them.
template <class Real>
class SegmentedCurve : public Object
{
public:
    using Curve = BSplineCurve3<Real>;
    using Vector = typename Curve::Vector;

    struct Sample
    {
        Vector position;
        Real t;
    };

    // Samples the curve every segment length along its chords and keeps a copy:
    //   step = 0.25 / N (N the curve's control points); the first sample is at t = 0;
    //   from the last sample at t, step ahead until a point lies a segment length
    //   away or t + step would pass 1; then bisect the parameter to within 0.00001
    //   for the point at that distance and sample it. The sampling ends when the
    //   end of the curve lies within a segment length of the last sample, when a
    //   sample reaches t = 1, or at MAX_SAMPLES samples. The length is the segment
    //   length times the gaps plus the distance from the last sample to the end
    //   point. An empty curve gives no samples.
    void Build(const Curve& curve, Real segmentLength) { BuildSamples(curve, segmentLength, MAX_SAMPLES); }

    // More than any path needs. A segment length too short for the bisection to
    // resolve would otherwise give a sample every few millionths of the parameter,
    // hundreds of thousands of them, each costing a dozen evaluations.
    static constexpr int MAX_SAMPLES = 1 << 14;

    int GetSampleQuantity() const { return mSamples.GetQuantity(); }
    const Sample& GetSample(int i) const { return mSamples[i]; }
    const Vector& GetEndPoint() const { return mEndPoint; }
    Real GetLength() const { return mLength; }
    Real GetSegmentLength() const { return mSegmentLength; }
    const Vector& GetStartTangent() const { return mStartTangent; }
    const Vector& GetEndTangent() const { return mEndTangent; }
    const Curve& GetCurve() const { return mCurve; }

    // The point at an arc length along the samples: the first sample below 0, the
    // end point at or past the length, otherwise the point a fraction f of the way
    // from sample k to the next one (the end point after the last sample), where k
    // and f are the whole and fractional parts of arcLength / segment length. An
    // unbuilt curve answers its end point.
    Vector GetPosition(Real arcLength) const;
    // The arc length of the curve's point nearest to the point, found among the
    // samples and the end point: every CLOSEST_STEP-th sample first, then the
    // samples within CLOSEST_STEP - 1 of the best, an earlier one winning ties.
    // From the nearest one Q the result moves back by the point's offset along the
    // previous sample (before the first sample: against the start tangent) when it
    // lies behind Q, else on by its offset toward the next one. Unless the basis is
    // open and not uniform, a result below 0 or at or past the length is moved by
    // one length into the curve. With flat set only x and z are compared. An
    // unbuilt curve answers 0.
    Real GetClosestDistance(const Vector& point, bool flat) const;
    static constexpr int CLOSEST_STEP = 100;

    // 132 for floats, 200 for doubles.
    int GetMemorySize() const override;
    // A curve with control points needs a segment length that is a positive finite
    // number, and the samples it gives must fit the load's sample and allocation
    // budgets; either fault fails the load and leaves the object without samples.
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Object's + the segment length + the curve's (+ 4 before version 1.03).
    int GetDiskSize(const StreamVersion& version) const override;

private:
    static constexpr int REAL_SIZE = std::is_same_v<Real, float> ? 4 : 8;

    // Build, stopping at sampleLimit samples.
    void BuildSamples(const Curve& curve, Real segmentLength, int sampleLimit);

    // No spare capacity: a file may hold thousands of curves of a few samples.
    Array<Sample> mSamples{0, 1};
    Vector mEndPoint{Real(0), Real(0), Real(0)};
    Real mLength = Real(0);
    Real mSegmentLength = Real(0);
    Curve mCurve;
    Vector mStartTangent{Real(0), Real(0), Real(0)};
    Vector mEndTangent{Real(0), Real(0), Real(0)};
};

extern template class SegmentedCurve<float>;
extern template class SegmentedCurve<double>;

}

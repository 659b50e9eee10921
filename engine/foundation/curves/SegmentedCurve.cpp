/*
 * Approximates a B-spline curve by samples one segment length apart in straight-line distance, so
 * arc length can map to position and back. BuildSamples walks the curve once for the samples, the
 * total length, the end point and the end tangents. GetPosition interpolates along the samples,
 * and GetClosestDistance projects a point onto them. Save keeps only the segment length and the
 * curve, and Load rebuilds the samples within the stream's budgets.
 */
#include "foundation/curves/SegmentedCurve.h"

#include "foundation/objectfile/StreamElements.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Wm3
{

template <class Real>
void SegmentedCurve<Real>::BuildSamples(const Curve& curve, Real segmentLength, int sampleLimit)
{
    // The tangents and end point are set before the empty check, so an empty curve gives zero
    // vectors and no samples.
    mCurve = curve;
    mSegmentLength = segmentLength;
    mSamples.RemoveAll();
    mStartTangent = curve.GetFirstDerivative(Real(0));
    mEndTangent = curve.GetFirstDerivative(Real(1));
    mEndPoint = curve.GetPosition(Real(1));
    mLength = Real(0);
    if (curve.GetQuantity() == 0)
    {
        return;
    }

    const Real squaredLength = segmentLength * segmentLength;
    const Real step = Real(0.25) / static_cast<Real>(curve.GetQuantity());
    const Real precision = Real(0.00001);
    Real t = Real(0);
    Vector point = curve.GetPosition(t);
    mSamples.Append(Sample{point, t});
    // point is captured by reference, so distances are always measured from the latest sample.
    auto squaredDistance = [&curve, &point](Real time) {
        const Vector difference = curve.GetPosition(time) - point;
        return difference.Dot(difference);
    };
    for (;;)
    {
        // Step ahead to the first point a segment length away. The step stops when
        // adding it no longer changes the sum, which only absurd control-point
        // counts reach.
        Real lower = Real(0);
        Real upper = step;
        while (t + upper < Real(1) && squaredDistance(t + upper) < squaredLength && upper + step > upper)
        {
            upper += step;
        }
        // Past the end, the bracket is cut to reach t = 1; if the end point lies within a segment,
        // sampling stops and that gap goes into mLength.
        if (t + upper > Real(1))
        {
            upper = Real(1) - t;
            if (squaredDistance(Real(1)) < squaredLength)
            {
                break;
            }
        }

        // Bisect for the parameter at that distance.
        Real middle = upper * Real(0.5);
        if (!(upper - lower < precision))
        {
            do
            {
                if (squaredDistance(t + middle) > squaredLength)
                {
                    upper = middle;
                }
                else
                {
                    lower = middle;
                }
                middle = (upper + lower) * Real(0.5);
            } while (!(upper - lower < precision));
        }

        t += middle;
        point = curve.GetPosition(t);
        mSamples.Append(Sample{point, t});
        if (t >= Real(1) || mSamples.GetQuantity() >= sampleLimit)
        {
            break;
        }
    }
    const Vector rest = mEndPoint - point;
    // Each step counts as one segment length, plus the gap to the end: 3 samples 2 apart with 0.5
    // left give 4.5.
    mLength = segmentLength * static_cast<Real>(mSamples.GetQuantity() - 1) + std::sqrt(rest.Dot(rest));
}

template <class Real>
typename SegmentedCurve<Real>::Vector SegmentedCurve<Real>::GetPosition(Real arcLength) const
{
    const int quantity = mSamples.GetQuantity();
    if (quantity == 0)
    {
        return mEndPoint;
    }
    if (arcLength < Real(0))
    {
        return mSamples[0].position;
    }
    // With segment length 2, arc length 5 gives segments 2.5, halfway between samples 2 and 3 (or
    // toward the end point after the last sample).
    const Real segments = arcLength / mSegmentLength;
    // Also the end point for NaN, and for a segment length that is not positive.
    if (!(arcLength < mLength) || !(segments >= Real(0) && segments < static_cast<Real>(quantity)))
    {
        return mEndPoint;
    }
    const int k = static_cast<int>(segments);
    const Real fraction = segments - static_cast<Real>(k);
    const Vector& next = k + 1 < quantity ? mSamples[k + 1].position : mEndPoint;
    return mSamples[k].position * (Real(1) - fraction) + next * fraction;
}

template <class Real>
Real SegmentedCurve<Real>::GetClosestDistance(const Vector& point, bool flat) const
{
    const int quantity = mSamples.GetQuantity();
    if (quantity == 0)
    {
        return Real(0);
    }
    // flat drops the y difference, measuring in the x–z plane; the projections below use the full
    // offset.
    auto squaredDistance = [&point, flat](const Vector& sample) {
        Vector difference = point - sample;
        if (flat)
        {
            difference.y = Real(0);
        }
        return difference.Dot(difference);
    };
    int best = 0;
    Real bestDistance = squaredDistance(mSamples[0].position);
    auto consider = [&](int i, const Vector& sample) {
        const Real distance = squaredDistance(sample);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    };
    // A coarse pass over every CLOSEST_STEP-th sample and the end point (as index quantity) comes
    // first, then a scan of the samples within CLOSEST_STEP - 1 of the winner.
    for (int i = CLOSEST_STEP; i < quantity; i += CLOSEST_STEP)
    {
        consider(i, mSamples[i].position);
    }
    consider(quantity, mEndPoint);
    const int last = std::min(best + CLOSEST_STEP - 1, quantity - 1);
    for (int i = std::max(best - (CLOSEST_STEP - 1), 0); i <= last; ++i)
    {
        consider(i, mSamples[i].position);
    }

    const bool atEnd = best == quantity;
    const Vector nearest = atEnd ? mEndPoint : mSamples[best].position;
    // The first sample's back is the reversed start tangent; the end point's forward is the
    // reverse of back.
    const Vector back = best == 0 ? -mStartTangent : mSamples[best - 1].position - nearest;
    const Vector forward = atEnd ? -back : (best + 1 < quantity ? mSamples[best + 1].position : mEndPoint) - nearest;
    const Real arc = atEnd ? mLength : static_cast<Real>(best) * mSegmentLength;
    const Vector offset = point - nearest;
    const Real backLength = std::sqrt(back.Dot(back));
    // A positive projection on back puts the point before the nearest sample and is subtracted;
    // otherwise the projection on forward, which may be negative, is added.
    const Real behind = backLength > Real(0) ? offset.Dot(back) / backLength : Real(0);
    Real result = arc - behind;
    if (!(behind > Real(0)))
    {
        const Real forwardLength = std::sqrt(forward.Dot(forward));
        result = arc + (forwardLength > Real(0) ? offset.Dot(forward) / forwardLength : Real(0));
    }
    // The answer is wrapped once into [0, mLength) for a periodic or uniform curve: with length
    // 10, -1 becomes 9.
    if (!mCurve.IsOpen() || mCurve.IsUniform())
    {
        if (result < Real(0))
        {
            result += mLength;
        }
        else if (result >= mLength)
        {
            result -= mLength;
        }
    }
    return result;
}

template <class Real>
int SegmentedCurve<Real>::GetMemorySize() const
{
    return std::is_same_v<Real, float> ? 132 : 200;
}

template <class Real>
void SegmentedCurve<Real>::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    // Streams before format 1.3 hold an extra int32 here, which is dropped; GetDiskSize counts its
    // 4 bytes.
    if (stream.GetVersion() < StreamVersion(1, 3))
    {
        std::int32_t unused = 0;
        stream.Read4(unused);
    }
    Real segmentLength = Real(0);
    StreamReadComponent(stream, segmentLength);
    Curve curve;
    if (!curve.Load(stream))
    {
        return;
    }
    // An unbuilt curve saves an empty curve with length 0, which samples nothing.
    if (curve.GetQuantity() > 0 && (!(segmentLength > Real(0)) || !std::isfinite(segmentLength)))
    {
        stream.Fail("Stream::Load: %s '%s' has segment length %g, which is no positive finite number",
            GetType().GetName(), GetName().GetText(), static_cast<double>(segmentLength));
        return;
    }

    // Sampling one past what the budgets cover shows that they do not.
    constexpr std::int64_t sampleSize = sizeof(Sample);
    const std::int64_t affordable = std::min(stream.GetAllocationLeft() / sampleSize, stream.GetSamplesLeft());
    BuildSamples(curve, segmentLength, static_cast<int>(std::min<std::int64_t>(MAX_SAMPLES, affordable + 1)));
    // Samples over either budget are dropped and the length zeroed, so GetPosition answers the end
    // point and GetClosestDistance 0.
    if (!stream.ReserveSamples(mSamples.GetQuantity()) || !stream.ReserveAllocation(mSamples.GetQuantity(), sampleSize))
    {
        mSamples.SetMaxQuantity(0, false);
        mLength = Real(0);
    }
}

template <class Real>
void SegmentedCurve<Real>::Save(Stream& stream) const
{
    Object::Save(stream);
    // The samples are not written; Load rebuilds them.
    StreamWriteComponent(stream, mSegmentLength);
    mCurve.Save(stream);
}

template <class Real>
int SegmentedCurve<Real>::GetDiskSize(const StreamVersion& version) const
{
    const int ignored = version < StreamVersion(1, 3) ? 4 : 0;
    return Object::GetDiskSize(version) + ignored + REAL_SIZE + mCurve.GetDiskSize();
}

template class SegmentedCurve<float>;
template class SegmentedCurve<double>;

}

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
    mLength = segmentLength * static_cast<Real>(mSamples.GetQuantity() - 1) + std::sqrt(rest.Dot(rest));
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

    // Sampling one past what the budget covers shows that it does not.
    constexpr std::int64_t sampleSize = sizeof(Sample);
    const std::int64_t affordable = stream.GetAllocationLeft() / sampleSize;
    BuildSamples(curve, segmentLength, static_cast<int>(std::min<std::int64_t>(MAX_SAMPLES, affordable + 1)));
    if (!stream.ReserveAllocation(mSamples.GetQuantity(), sampleSize))
    {
        mSamples.SetMaxQuantity(0, false);
        mLength = Real(0);
    }
}

template <class Real>
void SegmentedCurve<Real>::Save(Stream& stream) const
{
    Object::Save(stream);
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

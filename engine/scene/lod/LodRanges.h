#pragma once

#include "foundation/core/Array.h"

namespace Wm3
{

class Stream;
class Transformation;

// The distance ranges of a level-of-detail choice, one per child slot of a switch
// node: slot i shows while a distance d lies in [min i, max i). The model ranges
// are given; the world ranges are the model ranges times the largest world scale,
// recomputed at each choice. A slot past the end of any of the four lists has no
// range and is never chosen, and nothing is read or written past a list.
//
// Record: int32 the world minimum count, int32 the world maximum count, int32 n
// and n floats of the model minima, int32 m and m floats of the model maxima. The
// world lists are saved by their counts only; a load sizes them with zeros.
class LodRanges
{
public:
    LodRanges(int maxQuantity, int growBy);

    // Entry i of all four lists, which grow to hold it; nothing for a negative i.
    void SetModelDistance(int i, float minDistance, float maxDistance);

    // The largest of the three scale components when the transformation keeps
    // rotation and scale apart, else 1.
    static float GetWorldScale(const Transformation& world);
    // World = scale x model for every entry both lists hold.
    void ScaleToWorld(float scale);
    // The first slot below slotCount whose world range holds the distance; -1 when
    // none does.
    int Select(float distance, int slotCount) const;

    const Array<float>& GetModelMinDistances() const { return mModelMin; }
    const Array<float>& GetModelMaxDistances() const { return mModelMax; }
    const Array<float>& GetWorldMinDistances() const { return mWorldMin; }
    const Array<float>& GetWorldMaxDistances() const { return mWorldMax; }

    // Reads the record: the model lists take their values and the world lists are
    // sized by their counts. World counts that differ from the model counts fail
    // the load with "<owner>::Load: '<name>' has a and b world distances for c and
    // d model distances"; a failed load sizes no world list.
    void Load(Stream& stream, const char* owner, const char* name);
    void Save(Stream& stream) const;
    // 16 + 4 x (n + m).
    int GetDiskSize() const;
    // 4 x the sum of the four lists' capacities.
    int GetCapacityBytes() const;

private:
    Array<float> mModelMin;
    Array<float> mModelMax;
    Array<float> mWorldMin;
    Array<float> mWorldMax;
};

}

#pragma once

#include "foundation/core/HashKey.h"
#include "scene/culling/GridCellKey.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Wm3
{

// Values by grid cell, walked in the order of the engine's hash table of the
// stored bucket count (HashTable): bucket by bucket from 0, where a cell's bucket
// is the golden-ratio bucket of its x index, and within a bucket the latest cell
// first. The files keep that order. Lookups go through an ordered map of the
// whole key, so cells that share a column, which that table would chain in one
// bucket, cost log n each like any others.
template <class V>
class GridCellTable
{
public:
    explicit GridCellTable(int bucketCount)
        : mBucketCount(bucketCount > 0 ? bucketCount : 1)
    {
    }

    // False, with nothing changed, when the cell has a value.
    bool Insert(const GridCellKey& key, const V& value)
    {
        const bool inserted = mCells.emplace(key, Entry{value, mNextSequence}).second;
        if (inserted)
        {
            ++mNextSequence;
            mOrder.clear();
        }
        return inserted;
    }

    // Null for a cell without a value.
    V* Find(const GridCellKey& key)
    {
        const auto found = mCells.find(key);
        return found != mCells.end() ? &found->second.mValue : nullptr;
    }
    const V* Find(const GridCellKey& key) const { return const_cast<GridCellTable*>(this)->Find(key); }

    // False when the cell has no value.
    bool Remove(const GridCellKey& key)
    {
        mOrder.clear();
        return mCells.erase(key) > 0;
    }
    void RemoveAll()
    {
        mCells.clear();
        mOrder.clear();
    }

    int GetQuantity() const { return static_cast<int>(mCells.size()); }
    int GetBucketCount() const { return mBucketCount; }

    // Calls visit(key, value) for every cell in the table's order; the table must
    // not change during the walk.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        if (mOrder.size() != mCells.size())
        {
            Sort();
        }
        for (const auto* cell : mOrder)
        {
            visit(cell->first, cell->second.mValue);
        }
    }

private:
    struct Entry
    {
        V mValue;
        std::uint64_t mSequence;
    };
    struct KeyLess
    {
        bool operator()(const GridCellKey& a, const GridCellKey& b) const
        {
            return a.mX != b.mX ? a.mX < b.mX : a.mZ < b.mZ;
        }
    };
    using Cells = std::map<GridCellKey, Entry, KeyLess>;

    void Sort() const
    {
        std::vector<std::pair<int, const typename Cells::value_type*>> keyed;
        keyed.reserve(mCells.size());
        for (const auto& cell : mCells)
        {
            keyed.emplace_back(GoldenRatioBucket(static_cast<std::uint32_t>(cell.first.mX), mBucketCount), &cell);
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second->second.mSequence > b.second->second.mSequence;
        });
        mOrder.clear();
        for (const auto& cell : keyed)
        {
            mOrder.push_back(cell.second);
        }
    }

    int mBucketCount;
    std::uint64_t mNextSequence = 0;
    Cells mCells;
    // The walk's order, made again after a change.
    mutable std::vector<const typename Cells::value_type*> mOrder;
};

}

/*
 * Holds a rows-by-columns float matrix in one zeroed block, with a table of row pointers into it.
 * SetSize always frees the previous storage first.
 */
#include "foundation/math/DynamicMatrix.h"

#include "foundation/core/Allocate.h"

#include <cstdlib>
#include <cstring>

namespace Wm3
{

DynamicMatrix::DynamicMatrix(int rows, int columns)
{
    SetSize(rows, columns);
}

DynamicMatrix::~DynamicMatrix()
{
    Free();
}

void DynamicMatrix::SetSize(int rows, int columns)
{
    Free();
    // A non-positive size leaves the matrix empty, with zero counts and null pointers, because
    // Free has already run.
    if (rows <= 0 || columns <= 0)
    {
        return;
    }
    mRows = rows;
    mColumns = columns;
    mQuantity = rows * columns;
    std::size_t bytes = static_cast<std::size_t>(mQuantity) * sizeof(float);
    mData = static_cast<float*>(Allocate(bytes));
    std::memset(mData, 0, bytes);
    // Each row pointer points into the single data block, so mRow[r][c] is element r * columns +
    // c.
    mRow = static_cast<float**>(Allocate(static_cast<std::size_t>(rows) * sizeof(float*)));
    for (int row = 0; row < rows; ++row)
    {
        mRow[row] = mData + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
    }
}

void DynamicMatrix::Free()
{
    std::free(mData);
    std::free(mRow);
    // The reset lets Free run again safely, since freeing a null pointer does nothing.
    mRows = 0;
    mColumns = 0;
    mQuantity = 0;
    mData = nullptr;
    mRow = nullptr;
}

}

#pragma once

namespace Wm3
{

// A matrix of floats sized at run time: one zero-filled buffer, row by row, and a
// table of row pointers into it. Not copyable.
class DynamicMatrix
{
public:
    DynamicMatrix() = default;
    DynamicMatrix(int rows, int columns);
    ~DynamicMatrix();
    DynamicMatrix(const DynamicMatrix&) = delete;
    DynamicMatrix& operator=(const DynamicMatrix&) = delete;

    // Frees the old buffers; a row or column count of 0 or less leaves the matrix
    // empty, otherwise it holds rows x columns zeros.
    void SetSize(int rows, int columns);

    int GetRows() const { return mRows; }
    int GetColumns() const { return mColumns; }
    int GetQuantity() const { return mQuantity; }

    float* operator[](int row) { return mRow[row]; }
    const float* operator[](int row) const { return mRow[row]; }

private:
    void Free();

    int mRows = 0;
    int mColumns = 0;
    int mQuantity = 0;
    float* mData = nullptr;
    float** mRow = nullptr;
};

}

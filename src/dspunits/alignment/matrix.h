#pragma once

// A row-major matrix. The alignment's matrices run to many megabytes and are written whole before they are
// read, so a new one is left unfilled.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>

namespace dspunits {

template <class Value>
class Matrix {
public:
    Matrix() = default;
    Matrix(int rows, int cols)
        : rows(rows), cols(cols),
          cells(std::make_unique_for_overwrite<Value[]>(static_cast<size_t>(rows) * cols)) {}

    int getRows() const { return rows; }
    int getCols() const { return cols; }

    std::span<Value> operator[](int row) { return {start(row), start(row + 1)}; }
    std::span<const Value> operator[](int row) const { return {start(row), start(row + 1)}; }

    void fill(Value value) { std::fill(start(0), start(rows), value); }

private:
    Value* start(int row) const { return cells.get() + static_cast<size_t>(row) * cols; }

    int rows = 0;
    int cols = 0;
    std::unique_ptr<Value[]> cells;
};

} // namespace dspunits

#pragma once

// What the path search reads of a cost: the means of a few diagonals, and then rows one after the other.
// A cost of a long piece is made again row by row rather than kept whole.

#include "dspunits/alignment/matrix.h"
#include "dspunits/unit.h"

#include <functional>
#include <limits>

namespace dspunits {

class CostSource {
public:
    using RowVisitor = std::function<void(int row, Frame cells)>;

    virtual ~CostSource() = default;

    virtual int getRows() const = 0;
    virtual int getCols() const = 0;
    // The mean of the cells from (row, col) diagonally to the border; NaN for a start outside the matrix.
    virtual double getDiagonalCostAt(int row, int col) const = 0;
    // Hands the cells of the columns from firstCol to endCol - 1 of each row from firstRow to endRow - 1 to
    // visit, in order.
    virtual void forEachRow(int firstRow, int endRow, int firstCol, int endCol,
                            const RowVisitor& visit) const = 0;
};

// A cost that is held whole.
class MatrixCost : public CostSource {
public:
    explicit MatrixCost(const Matrix<float>& cells) : cells(cells) {}

    int getRows() const override { return cells.getRows(); }
    int getCols() const override { return cells.getCols(); }

    double getDiagonalCostAt(int row, int col) const override {
        const int length = std::min(getRows() - row, getCols() - col);
        if (row < 0 || col < 0 || length <= 0) return std::numeric_limits<double>::quiet_NaN();
        double sum = 0;
        for (int k = 0; k < length; ++k) sum += cells[row + k][col + k];
        return sum / length;
    }

    void forEachRow(int firstRow, int endRow, int firstCol, int endCol,
                    const RowVisitor& visit) const override {
        for (int row = firstRow; row < endRow; ++row)
            visit(row, cells[row].subspan(firstCol, endCol - firstCol));
    }

private:
    const Matrix<float>& cells;
};

} // namespace dspunits

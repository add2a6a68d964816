/*
 * Scales tick counts and derives a bar's length from its time signature.
 */
#include "scoreio/model/ticks.h"

#include <vector>

#include "utils/numbers.h"
#include "utils/textutils.h"

namespace scoreio {

void scaleTicks(int64_t& ticks, double factor) {
    ticks = utils::truncateTo<int64_t>(static_cast<double>(ticks) * factor);
}

TimeSig TimeSig::parse(const std::string& text) {
    const std::vector<int> numbers = utils::splitInt(text, '/');
    return numbers.size() < 2 ? TimeSig{} : TimeSig{numbers[0], numbers[1]};
}

int64_t TimeSig::barTicks(int64_t resolution) const {
    if (resolution <= 0 || numerator <= 0 || denominator <= 0) return 0;
    // Tested by division, because the product itself could overflow.
    if (resolution > MaxTicks / numerator) return MaxTicks;
    // Multiplying first keeps the precision: 4 * 7 / 8 is 3, while 4 / 8 * 7 is 0.
    return resolution * numerator / denominator;
}

} // namespace scoreio

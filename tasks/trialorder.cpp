/*
 * Builds the shuffled trial orders the tasks share and checks restored ones. trialOrder starts
 * from the identity order plus an extra final entry and applies rounds of swaps whose positions a
 * drawing function chooses. isTrialOrder checks only that an order is a permutation of that shape.
 */
#include "tasks/trialorder.h"

#include "app/rng.h"

#include <algorithm>
#include <utility>

namespace vesk {
namespace {
// a <= x < b; with the bounds reversed, b <= x < a.
int randomRange(int a, int b) {
    if (a > b) std::swap(a, b);
    return a + Random(b - a);
}
} // namespace

std::vector<int16_t> trialOrder(int randomize, int count, int swaps, int *lastSwap, int *lastFirst) {
    if (lastSwap) *lastSwap = 0;
    if (lastFirst) *lastFirst = 0;
    count = std::max(0, count);
    std::vector<int16_t> order(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        order[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    // With fewer than two lines there is nothing to swap, so nothing is drawn and both outputs
    // stay 0.
    if (count < 2) return order;
    // Draws the first position, then the second, and swaps their entries.
    const auto swapDrawn = [&](const auto &draw) {
        const int a = draw();
        const int b = draw();
        std::swap(order[static_cast<size_t>(a)], order[static_cast<size_t>(b)]);
        if (lastSwap) *lastSwap = b;
        if (lastFirst) *lastFirst = a;
    };
    // Random(count) never reaches count, so the extra last entry stays last.
    const auto anywhere = [count] { return Random(count); };

    if (randomize == 1) {
        for (int s = 0; s < swaps; ++s)
            swapDrawn(anywhere);
    } else if (randomize >= 2 && randomize <= 100) {
        const int b = randomize;
        if (b >= count) {
            // One block shorter than its size: shuffle what there is, never past the list.
            for (int s = 0; s < swaps; ++s)
                swapDrawn(anywhere);
            return order;
        }
        const int blocks = count / b; // whole blocks
        // Example: count 10 with block 3 gives three blocks. k 0 shuffles positions 0 to 2, k 2
        // shuffles 6 to 8, and k 1 and k 3 each shuffle the pool 3 to 6; position 9 is never
        // moved.
        for (int k = 0; k <= blocks; ++k) {
            if (k == 0 || k == blocks - 1) {
                const auto inBlock = [k, b] { return k * b + Random(b); };
                for (int s = 0; s < swaps; ++s)
                    swapDrawn(inBlock);
            } else {
                const auto inPool = [b, count] { return randomRange(b, count - b); };
                for (int s = 0; s < swaps; ++s)
                    swapDrawn(inPool);
            }
        }
    }
    return order;
}

bool isTrialOrder(const std::vector<int16_t> &order, int count) {
    if (count < 0 || order.size() != static_cast<size_t>(count) + 1) return false;
    std::vector<bool> seen(order.size(), false);
    for (int16_t v : order) {
        // Out-of-range or repeated values fail, so every accepted value lies within 0 to count.
        if (v < 0 || v > count || seen[static_cast<size_t>(v)]) return false;
        seen[static_cast<size_t>(v)] = true;
    }
    return true;
}

} // namespace vesk

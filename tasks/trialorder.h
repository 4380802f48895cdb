#pragma once
// The presentation order of a trial list, shared by every task that shuffles its
// definition's list by the definition's `randomize` value.
#include <cstdint>
#include <vector>

namespace vesk {

// Entries 0 ... count, entry i naming the list line of trial i (the extra last entry
// is count itself and is never played). `randomize`:
//   1        -> 1200 swaps of two positions drawn from the whole list;
//   2 ... 100 -> block shuffle with that block size: the first and the last whole
//               block are shuffled within themselves, the positions between them as
//               one pool;
//   other    -> list order.
// Draws come from Random() of the shared generator; the caller seeds it.
// `lastSwap`, when given, receives the second position drawn by the last swap (0
// when nothing was swapped); `lastFirst` the first. Tasks record them in their trial lines.
std::vector<int16_t> trialOrder(int randomize, int count, int swaps = 1200, int *lastSwap = nullptr,
                                int *lastFirst = nullptr);

// Whether `order` can be an order of a `count`-line list as trialOrder makes it:
// count + 1 entries, each of 0 ... count once. A restored order is checked so a
// damaged record cannot index past the list.
bool isTrialOrder(const std::vector<int16_t> &order, int count);

} // namespace vesk

/*
 * Binds the kit's sequence helpers to trialOrder and isTrialOrder, and supplies the shared
 * "randomize" column rule.
 */
#include "tasks/kit/trialsequence.h"

#include "tasks/trialorder.h"

namespace vesk::kit {

std::vector<int16_t> presentationOrder(int randomize, int count, int swaps) {
    // Any randomize value other than 1 is passed on as 0, list order.
    return trialOrder(randomize == 1 ? 1 : 0, count, swaps);
}

bool fitsOrder(const std::vector<int16_t> &order, int count) {
    return isTrialOrder(order, count);
}

ColumnRule randomizeColumn() {
    return {QStringLiteral("randomize"), Integer, -kNoLimit, kNoLimit, {}, QStringLiteral("0")};
}

} // namespace vesk::kit

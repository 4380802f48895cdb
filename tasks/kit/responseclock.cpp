/*
 * Times responses from start() on the shared clock's counter. take() gives one reaction time per
 * start and ignores any response under the floor without stopping the clock.
 */
#include "tasks/kit/responseclock.h"

#include "app/clock.h"

namespace vesk::kit {

void ResponseClock::start() {
    start_ = clock().counter();
    running_ = true;
}

double ResponseClock::elapsedMs() const {
    return counterToMs(start_, clock().counter());
}

std::optional<double> ResponseClock::take() {
    if (!running_) return std::nullopt;
    const double rt = elapsedMs();
    if (rt < floorMs_) return std::nullopt;
    running_ = false;
    return rt;
}

} // namespace vesk::kit

#include "tasks/attention/gamerecord.h"

#include <cmath>

namespace vesk::attention {

double roundHalfEven(double value) { return std::nearbyint(value); } // default rounding mode: to nearest even

} // namespace vesk::attention

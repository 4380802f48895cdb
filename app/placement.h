#pragma once
// Controls placed relative to the area they sit in (centred, or at a side) that
// must follow the area when the window is resized.
#include <functional>

class QWidget;

namespace vesk {

// Calls `place` whenever `area` is resized or shown (and once now).
void placeOnResize(QWidget *area, std::function<void()> place);

// Moves `control` so its middle is on the middle of its parent, shifted by dx, dy.
void centreInParent(QWidget *control, int dx = 0, int dy = 0);

} // namespace vesk

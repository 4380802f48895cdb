#pragma once
// The three screens a layout is checked on. The test program starts the offscreen
// platform with one virtual screen of each size side by side, and windows are
// placed (fitted and centred) as on a desktop.
#include <QString>

class QScreen;
class QWidget;

namespace vesk::test::layout {

struct ScreenSize {
    int width;
    int height;
    QString name() const { return QStringLiteral("%1x%2").arg(width).arg(height); }
};
inline constexpr ScreenSize kScreens[] = {{1024, 768}, {1366, 768}, {1920, 1080}};

QScreen *screenOf(const ScreenSize &size);
// Puts a top-level form on that screen (before it is shown).
void putOn(QWidget &form, const ScreenSize &size);

} // namespace vesk::test::layout

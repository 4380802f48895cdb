/*
 * Writes, before the application exists, a JSON list of virtual screens for Qt's offscreen
 * platform and points QT_QPA_PLATFORM at it, so the application made later in main() starts with
 * one screen per entry of kScreens, laid side by side. The file carries the process id in its name
 * and is removed when the static object is destroyed at exit. screenOf finds one of those screens
 * by size, and putOn moves a form onto it.
 */
#include "layout/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vesk::test::layout {
namespace {

// Runs before main() makes the application: the offscreen platform reads its
// screens from a file named in the platform argument.
struct OffscreenScreens {
    OffscreenScreens() {
        path = "/tmp/vesk-layout-screens-" + std::to_string(getpid()) + ".json";
        if (FILE *f = std::fopen(path.c_str(), "w")) {
            std::fputs("{\"screens\":[", f);
            int x = 0;
            const char *comma = "";
            for (const ScreenSize &s : kScreens) {
                std::fprintf(f,
                             "%s{\"name\":\"%dx%d\",\"x\":%d,\"y\":0,\"width\":%d,\"height\":%d,"
                             "\"logicalDpi\":96}",
                             comma, s.width, s.height, x, s.width, s.height);
                // Each screen starts where the previous one ends: 1024x768 at x 0, 1366x768 at x
                // 1024, 1920x1080 at x 2390.
                x += s.width;
                comma = ",";
            }
            std::fputs("]}", f);
            std::fclose(f);
        }
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1);
        setenv("VESK_PLACE_WINDOWS", "1", 1); // fit and centre windows as on a desktop
    }
    ~OffscreenScreens() { std::remove(path.c_str()); }
    std::string path;
};
const OffscreenScreens screens;

} // namespace

QScreen *screenOf(const ScreenSize &size) {
    for (QScreen *s : QGuiApplication::screens())
        if (s->geometry().size() == QSize(size.width, size.height)) return s;
    return nullptr;
}

void putOn(QWidget &form, const ScreenSize &size) {
    QScreen *s = screenOf(size);
    // Without a matching screen the form is left where it is.
    if (!s) return;
    form.setScreen(s);
    form.move(s->geometry().topLeft());
}

} // namespace vesk::test::layout

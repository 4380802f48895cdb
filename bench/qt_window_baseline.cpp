// Baseline for the start-up benchmark: a Qt program that shows one empty window,
// reports when the window is on screen (exposed) and quits.
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {
class Watch : public QObject {
  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            std::printf("window shown\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("baseline"));
    w.resize(1000, 700);
    w.show();
    Watch watch;
    w.windowHandle()->installEventFilter(&watch);
    return QApplication::exec();
}

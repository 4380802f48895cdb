// From a participant's response to the next display change being in the pixels
// the screen shows (the window's backing store, read at the start of the first wait
// that follows the response), for the demo attention-training game launched as the
// participant launches it; beside it, measured in the same run, the engine's own
// work over the same span with nothing drawn. Waits run in virtual time, so only
// the work (scoring, storing the trial, drawing) is timed; each change is checked on
// the pixels afterwards, untimed.
#include "app/clock.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/rng.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "data/demostudy.h"
#include "markers/radiogroup.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/posform.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vesk;
using namespace vesk::attention;

namespace {
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double p99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(0.99 * v.size()))];
}

QString demoSources() {
    const QString env = qEnvironmentVariable("VESK_DEMO_SOURCES");
    if (!env.isEmpty()) return env;
    const QString beside = QStringLiteral(VESK_BINARY_DIR "/../assets/demo");
    return QFileInfo(beside).isDir() ? beside : db::demoSourceFolder();
}

QImage stimulusPixels(TPosform *f) {
    const QImage all = f->screen()->grabWindow(f->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return all.copy(f->Panel1->geometry());
}

// The engine alone: draws nothing, notes when the first wait after a response begins.
class NullPresenter : public AttentionPresenter {
  public:
    void wait(int ms) override {
        if (armed) {
            firstWaitUs = nowUs();
            armed = false;
        }
        zutimems(ms);
    }
    void setTrialTimer(bool, int) override {}
    void appendTrialLine(const QString &line) override { bytes += line.size(); }
    void openMarkerPort(int) override {}
    void sendMarker(const MarkerCode &) override {}
    void message(const PlayerMessage &) override {}
    void saveGame(const SavedGame &) override {}
    void exportGame(bool) override {}
    void finished() override {}
    bool armed = false;
    double firstWaitUs = 0;
    qsizetype bytes = 0;
};

// Notes when the stimulus panel (or an element on it) first paints after a response.
class PaintWatch : public QObject {
  public:
    bool eventFilter(QObject *, QEvent *e) override {
        if (armed && e->type() == QEvent::Paint) {
            atUs = nowUs();
            armed = false;
        }
        return false;
    }
    bool armed = false;
    double atUs = 0;
};

int button(const AttentionEngine &e, int r) {
    const int direction = e.state().fields.value(5).toInt();
    return r < 90 ? direction : 3 - direction; // nine answers in ten right
}
} // namespace

int main(int argc, char **argv) {
    const int responses = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir home;
    setHomeDir(home.path());
    QString error;
    if (!db::createDemoStudy(home.path(), demoSources(), &error)) {
        std::fprintf(stderr, "attention_pixels_bench: %s\n", qPrintable(error));
        return 1;
    }
    ui::ScriptedDialogs dialogs; // every box answered at once

    // The participant's path: sign in, "Click when Ready" (the demo game), words, "New Game".
    createForms();
    Signin->show();
    Signin->UsernameE->setText(QStringLiteral("demo"));
    Signin->PasswordE->setText(QStringLiteral("demo"));
    Signin->ContinueB->click();
    lessons->ReadyB->click();
    TPosform *f = posForm;
    if (!f->isVisible()) {
        std::fprintf(stderr, "attention_pixels_bench: the demo game did not open\n");
        return 1;
    }
    // On screen (mapped) before anything is drawn, as after the hub's launch.
    for (int i = 0; i < 100 && !(f->windowHandle() && f->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents();
    const char *words[] = {"happy", "love",  "peace", "joy",   "kiss",  "death", "fear", "pain",
                           "war",   "shame", "chair", "table", "paper", "door",  "lawn"};
    for (int i = 0; i < 15; ++i)
        f->wordEdits[static_cast<size_t>(i)]->setText(QLatin1String(words[i]));
    f->donebtn->click();

    ScopedVirtualClock vclock;
    pinSeed(2024);
    f->choiceRGroup->button(1)->click(); // "New Game"
    if (!f->engine().state().playing) {
        std::fprintf(stderr, "attention_pixels_bench: %s\n", qPrintable(f->lastStartMessage()));
        return 1;
    }

    // The form: response sent, first wait begins with the change drawn.
    bool armed = false;
    double firstWaitUs = 0;
    QImage atWait;
    kit::TaskForm::waitObserver() = [&](kit::TaskForm &, int) {
        if (!armed) return;
        firstWaitUs = nowUs();
        armed = false;
        atWait = stimulusPixels(f); // after the time is taken
    };
    PaintWatch paint;
    f->Panel1->installEventFilter(&paint);
    for (QWidget *w : f->Panel1->findChildren<QWidget *>())
        w->installEventFilter(&paint); // a box over the probe's place paints instead of the panel
    std::vector<double> toPixels, toPaint;
    int changed = 0;
    for (int r = 0; r < responses && f->isVisible() && f->engine().state().playing; ++r) {
        const QImage before = stimulusPixels(f); // the probe on screen
        vclock->advanceMs(400 + Random(300));
        const int which = button(f->engine(), Random(100));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                          which == 1 ? Qt::LeftButton : Qt::RightButton,
                          which == 1 ? Qt::LeftButton : Qt::RightButton, Qt::NoModifier);
        armed = paint.armed = true;
        atWait = QImage();
        const double t0 = nowUs();
        QApplication::sendEvent(f->ANSupdownbtn, &press);
        if (armed) continue; // the game ended without another wait
        toPixels.push_back(firstWaitUs - t0);
        if (!paint.armed) toPaint.push_back(paint.atUs - t0);

        changed += atWait != before;
    }
    kit::TaskForm::waitObserver() = nullptr;

    // The engine alone, same definition and words, same span.
    std::vector<double> engineOnly;
    {
        NullPresenter p;
        AttentionEngine e(p, f->engine().context());
        e.setDefinition(f->engine().definition());
        e.words = f->engine().words;
        e.options = f->engine().options;
        e.generateList();
        pinSeed(2024);
        e.startGame();
        for (int r = 0; r < responses && e.state().playing; ++r) {
            vclock->advanceMs(400 + Random(300));
            const int which = button(e, Random(100));
            p.armed = true;
            const double t0 = nowUs();
            e.mouseDown(which);
            if (p.armed) continue;
            engineOnly.push_back(p.firstWaitUs - t0);
        }
    }

    const double base = median(engineOnly);
    std::printf("Attention-training game \"%s\" (demo study), offscreen: from a response to its display "
                "change being in the window's pixels (microseconds): the first repaint in the stimulus area, "
                "and the start of the next wait, where the pixels are read; "
                "baseline: the engine's own work over the same span with nothing drawn, same run. "
                "Changed pixels confirmed after %d of %zu responses.\n\n",
                qPrintable(f->engine().definition().name), changed, toPixels.size());
    std::printf("| measure | samples | median us | p99 us | median / baseline |\n|---|---|---|---|---|\n");
    std::printf("| response to the stimulus area's first repaint | %zu | %.1f | %.1f | %.1f |\n",
                toPaint.size(), median(toPaint), p99(toPaint), base > 0 ? median(toPaint) / base : 0.0);
    std::printf(
        "| response to pixels on screen at the next wait (trial stored) | %zu | %.1f | %.1f | %.1f |\n",
        toPixels.size(), median(toPixels), p99(toPixels), base > 0 ? median(toPixels) / base : 0.0);
    std::printf("| engine only (baseline) | %zu | %.1f | %.1f | 1.0 |\n", engineOnly.size(), base,
                p99(engineOnly));
    return changed == static_cast<int>(toPixels.size()) ? 0 : 2;
}

// The bench's picture-and-marker chain on the simulated U3: the offset from the
// marker's lines rising to the picture being drawn, beside a bare LabJack marker
// call (call to return) measured in the same run. Median and p99 in milliseconds.
#include "app/clock.h"
#include "app/forms.h"
#include "app/settings.h"
#include "markers/eegform.h"
#include "markers/labjackchains.h"
#include "markers/labjackud.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
struct Stats {
    double median, p99;
};

// The vector is taken by value and sorted. at(q) picks index floor(q·n), clamped to n−1, so n =
// 300 gives the median at index 150 and p99 at index 297, and n = 10 gives p99 at index 9.
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v.at(std::min(v.size() - 1, static_cast<size_t>(q * v.size()))); };
    return {at(0.5), at(0.99)};
}

// Converts counter ticks to milliseconds with the clock's frequency; for example, 25,000 ticks at
// 10 MHz give 2.5 ms.
double counterMs(int64_t counter) {
    return static_cast<double>(counter) * 1000.0 / static_cast<double>(vesk::clock().counterFrequency());
}

// Shows a real panel on the form and stamps the moment its repaint has returned.
class StampingPresenter final : public vesk::markers::PictureChainPresenter {
  public:
    StampingPresenter(QWidget *form, QLabel *panel) : form_(form), panel_(panel) {}
    // The path is ignored: every load shows the same 700 × 700 pixmap and reports success.
    bool loadPicture(const QString &) override {
        panel_->setPixmap(picture_);
        return true;
    }
    // repaint() paints synchronously, so the stamp taken after it marks the draw as having
    // returned. Only showing the panel is stamped; hiding it is not.
    void showPanel(bool visible) override {
        panel_->setVisible(visible);
        form_->repaint();
        if (visible) drawn.push_back(counterMs(vesk::clock().counter()));
    }
    std::vector<double> drawn;

  private:
    QWidget *form_;
    QLabel *panel_;
    QPixmap picture_{700, 700};
};
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // A given repeat count is raised to at least 10; the default is 300.
    const int repeats = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    QTemporaryDir home;
    vesk::setHomeDir(home.path());
    // The simulated LabJack is selected before the form is created.
    vesk::setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
    EEGform = new TEEGform();
    // Showing the form and processing events lays out and paints the panel once before the first
    // timed repaint.
    EEGform->show();
    QLabel *panel = EEGform->PicPanel;
    panel->setGeometry(vesk::markers::kPicturePanelX, vesk::markers::kPicturePanelY,
                       vesk::markers::kPicturePanelSize, vesk::markers::kPicturePanelSize);
    app.processEvents();

    // The chain and the bare call use the same toggle time, so both hold the marker lines for the
    // same time.
    constexpr int kToggleMs = 5;
    vesk::markers::PictureChainSettings s;
    s.value = 1;
    s.markers = true;
    s.refresh = true;
    s.durationMs = 2;
    s.lagMs = 2;
    s.repetitions = 1;
    s.toggleMs = kToggleMs;
    auto &u3 = vesk::labjack::simulatedU3();
    std::vector<double> offset, bare;
    for (int i = 0; i < repeats; ++i) { // interleaved, so both see the same machine state
        // Clearing the events each iteration makes events().front() this iteration's marker.
        u3.clearEvents();
        // A fresh presenter makes drawn.front() the first draw of this chain alone.
        StampingPresenter presenter(EEGform, panel);
        vesk::markers::pictureChain(EEGform->ports, presenter, s, QStringLiteral("Performance(new)"),
                                    QStringLiteral("Yes"));
        if (u3.events().empty() || presenter.drawn.empty()) {
            std::fprintf(stderr, "no marker or no picture\n");
            return 1;
        }
        // Event times are in microseconds and are divided by 1000 to match the millisecond draw
        // stamp; a positive offset means the picture came after the lines rose.
        offset.push_back(presenter.drawn.front() - u3.events().front().us / 1000.0);

        // The bare marker call is timed from call to return on the same counter as the chain.
        const double t0 = counterMs(vesk::clock().counter());
        vesk::markers::labJackMarker(EEGform->ports, 1, 7, kToggleMs);
        bare.push_back(counterMs(vesk::clock().counter()) - t0);
        // Clearing the error memo keeps its text from growing across hundreds of repeats.
        EEGform->errormemo->clear();
    }
    const Stats o = stats(offset), b = stats(bare);
    std::printf(
        "Picture-and-marker chain on the simulated U3 (milliseconds), %d repeats, toggle time %d ms:\n"
        "marker lines rising to the picture drawn, and a bare LabJack marker call\n\n",
        repeats, kToggleMs);
    std::printf("| path | median | p99 |\n|---|---|---|\n");
    std::printf("| bare marker call (baseline) | %.3f | %.3f |\n", b.median, b.p99);
    std::printf("| marker to picture drawn | %.3f | %.3f |\n", o.median, o.p99);
    std::printf("| ratio chain / baseline | %.3f | %.3f |\n", o.median / b.median, o.p99 / b.p99);
    return 0;
}

#include "markers/taskmarkers.h"

#include "app/forms.h"
#include "markers/eegform.h"
#include "markers/radiogroup.h"

#include <QLineEdit>
#include <QtGlobal>
#include <exception>

namespace vesk::markers {

namespace {
// The one boundary between a task and the marker hardware.
template <typename F> void guarded(const char *what, F &&f) {
    if (!EEGform) return;
    try {
        f(*EEGform);
    } catch (const std::exception &e) {
        qWarning("marker %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("marker %s failed", what);
    }
}
} // namespace

MarkerKind markerKind(int eeg) {
    switch (eeg) {
    case 1:
        return MarkerKind::Serial;
    case 2:
        return MarkerKind::Parallel;
    case 3:
        return MarkerKind::LabJack;
    default:
        return MarkerKind::None;
    }
}

void TaskMarkers::start() const {
    switch (kind_) {
    case MarkerKind::Serial:
    case MarkerKind::Parallel:
        guarded("open", [this](TEEGform &f) {
            f.OpenportRadioG->setItemIndex(kind_ == MarkerKind::Serial ? 0 : 1);
            f.OpenportRadioGClick();
            f.NportsetupbtnClick();
        });
        break;
    case MarkerKind::LabJack:
        guarded("set-up", [](TEEGform &f) {
            f.writemoderadio->setItemIndex(TEEGform::SingleBitSquare);
            f.setlabjackbtnClick();
        });
        break;
    case MarkerKind::None:
        break;
    }
}

void TaskMarkers::send(int code) const {
    if (active()) send(QString::number(code));
}

void TaskMarkers::send(const QString &code) const {
    switch (kind_) {
    case MarkerKind::Serial:
    case MarkerKind::Parallel:
        guarded("write", [this, &code](TEEGform &f) {
            f.EEGedit->setText(code);
            f.serialparallel(kind_ == MarkerKind::Serial ? 0 : 1);
        });
        break;
    case MarkerKind::LabJack:
        guarded("pulse", [&code](TEEGform &f) {
            f.TickTotaledit->setText(code);
            f.decitobit();
        });
        break;
    case MarkerKind::None:
        break;
    }
}

} // namespace vesk::markers

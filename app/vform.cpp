/*
 * Base window that every form derives from. Before a hidden form is shown, setVisible fits it to
 * the available area of its screen and centres it. On resize, controls that were centred stay
 * centred when the form has no layout. On a non-spontaneous show, showEvent runs FormShow and
 * gives a form with no visible children a single button back to the target set with
 * setShellReturn. Hide, close and activation events are passed on to the virtual Form handlers. A
 * single std::function held in a function-local static is shared by all forms.
 */
#include "app/vform.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cstdlib>

VForm::VForm(const QString &instanceName, const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(instanceName);
    setWindowTitle(caption);
}

// The next form is shown before this one hides; a null next only hides this form.
void VForm::handOver(QWidget *next) {
    if (next) next->show();
    hide();
}

namespace {
std::function<QWidget *()> &shellReturn() {
    static std::function<QWidget *()> target;
    return target;
}
} // namespace

void VForm::setShellReturn(std::function<QWidget *()> target) {
    shellReturn() = std::move(target);
}

void VForm::fitOnScreen() {
    const QScreen *s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    // The frame is known once the window has been on screen; before that allow
    // for a title bar and borders.
    QMargins frame(4, 32, 4, 4);
    // Measured margins are used once the native window exists and its frame differs from the
    // client area. For example, a frame top of 100 and a client top of 130 give a top margin of
    // 30.
    if (testAttribute(Qt::WA_WState_Created) && frameGeometry() != geometry())
        frame = QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    // For example, an area of 1920x1040 with the default margins leaves room for 1912x1004; max(1,
    // …) keeps the size positive on a tiny screen.
    const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                     std::max(1, area.height() - frame.top() - frame.bottom()));
    // The minimum is lowered first, because resize cannot go below it.
    if (minimumWidth() > room.width() || minimumHeight() > room.height())
        setMinimumSize(minimumSize().boundedTo(room));
    const QSize fitted = size().boundedTo(room);
    if (fitted != size()) resize(fitted);
    const int outerWidth = fitted.width() + frame.left() + frame.right();
    const int outerHeight = fitted.height() + frame.top() + frame.bottom();
    // The outer frame is what gets centred. For example, a width of 1000 plus 8 for borders in a
    // 1920-wide area puts x at area.x() + 456.
    move(area.x() + (area.width() - outerWidth) / 2, area.y() + (area.height() - outerHeight) / 2);
}

bool VForm::placesWindows() {
    // VESK_PLACE_WINDOWS: offscreen too, for the tests that check layouts as shown.
    static const bool places = QGuiApplication::platformName() != QLatin1String("offscreen") ||
                               qEnvironmentVariableIsSet("VESK_PLACE_WINDOWS");
    return places;
}

void VForm::setVisible(bool visible) {
    // Only a hidden-to-shown change fits the form, so a form moved by the participant is recentred
    // at its next showing. Fitting comes before QWidget::setVisible, so the window first appears
    // in its final place.
    if (visible && !isVisible() && placesWindows() &&
        !(windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)))
        fitOnScreen();
    QWidget::setVisible(visible);
}

void VForm::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (placesWindows()) keepCentred(event->oldSize(), event->size());
}

void VForm::keepCentred(const QSize &before, const QSize &now) {
    // An invalid before means the first resize. A form with a layout is skipped, since the layout
    // places its children itself.
    if (!before.isValid() || before == now || layout()) return;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) continue;
        const QRect g = child->geometry();
        QPoint to = g.topLeft();
        // Centred: narrower than the form, its middle on the form's middle (to a pixel).
        if (g.width() < before.width() && std::abs(2 * g.x() + g.width() - before.width()) <= 2)
            to.setX((now.width() - g.width()) / 2);
        if (g.height() < before.height() && std::abs(2 * g.y() + g.height() - before.height()) <= 2)
            to.setY((now.height() - g.height()) / 2);
        if (to != g.topLeft()) child->move(to);
    }
}

void VForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring from minimised, and do not
    // run FormShow.
    if (event->spontaneous()) return;
    FormShow();
    const auto children = findChildren<QWidget *>();
    const bool shell =
        std::none_of(children.begin(), children.end(), [this](QWidget *w) { return w->isVisibleTo(this); });
    // The name check stops a second button from being added when the form is shown again.
    if (shellReturn() && shell && !findChild<QPushButton *>(QStringLiteral("backToHubB"))) {
        auto *back = new QPushButton(QStringLiteral("Back to the hub"), this);
        back->setObjectName(QStringLiteral("backToHubB"));
        back->move(20, 20);
        back->show();
        connect(back, &QPushButton::clicked, this, [this] {
            // The target is fetched when the button is clicked; a null target or this form itself
            // does nothing.
            if (QWidget *target = shellReturn() ? shellReturn()() : nullptr; target && target != this)
                handOver(target);
        });
    }
}

void VForm::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void VForm::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    // QWidget's own handler accepts the event, so FormClose runs unless the event is later
    // ignored.
    if (event->isAccepted()) FormClose();
}

void VForm::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // ActivationChange arrives both when the form gains and when it loses activation;
    // isActiveWindow lets only a gain call FormActivate.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

#include "app/vform.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

VForm::VForm(const QString &instanceName, const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(instanceName);
    setWindowTitle(caption);
}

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

void VForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    FormShow();
    const auto children = findChildren<QWidget *>();
    const bool shell =
        std::none_of(children.begin(), children.end(), [this](QWidget *w) { return w->isVisibleTo(this); });
    if (shellReturn() && shell && !findChild<QPushButton *>(QStringLiteral("backToHubB"))) {
        auto *back = new QPushButton(QStringLiteral("Back to the hub"), this);
        back->setObjectName(QStringLiteral("backToHubB"));
        back->move(20, 20);
        back->show();
        connect(back, &QPushButton::clicked, this, [this] {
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
    if (event->isAccepted()) FormClose();
}

void VForm::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

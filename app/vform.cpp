#include "app/vform.h"

#include <QCloseEvent>
#include <QEvent>
#include <QShowEvent>

VForm::VForm(const QString &instanceName, const QString &caption, QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(instanceName);
    setWindowTitle(caption);
}

void VForm::handOver(QWidget *next) {
    if (next) next->show();
    hide();
}

void VForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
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

/*
 * Synthesises input by handing events straight to a widget through QApplication::sendEvent, so
 * each is handled before the call returns: sendKey sends a press and then a release of one key
 * with the given modifiers, and sendClick sends a press and then a release at the widget's centre.
 */
#include "tasks/kit/scriptedinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace vesk::kit {

void sendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &up);
}

void sendClick(QWidget *target, Qt::MouseButton button) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent down(QEvent::MouseButtonPress, at, target->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    // The release lists Qt::NoButton as the buttons still held, because none is down once it is
    // over, while the press lists the pressed button.
    QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), button, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

} // namespace vesk::kit

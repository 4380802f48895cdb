#pragma once
// Input delivered as the platform delivers it, for scripted participants (the tests'
// harness and the whole-programme dry run): a key press and release to a control, a
// mouse press and release at the middle of a control.
#include <Qt>

class QWidget;

namespace vesk::kit {

void sendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void sendClick(QWidget *target, Qt::MouseButton button = Qt::LeftButton);

} // namespace vesk::kit

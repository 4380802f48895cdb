#pragma once
// The message and input boxes of the dialog seam (app/dialogs.h), built without
// being shown, so their layout can be checked as the participant would see it.
#include "app/dialogs.h"

#include <QMessageBox>
#include <memory>

class QDialog;
class QWidget;

namespace vesk::ui {

// The box a request shows, at least wide enough for its title bar to show the whole title.
std::unique_ptr<QDialog> buildBox(const Request &request, QWidget *parent,
                                  QMessageBox::Icon icon = QMessageBox::NoIcon,
                                  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// The width a window's title bar needs for `title`: the text in the bold title
// font beside the window's icon and its three buttons.
int titleBarWidth(const QWidget &window, const QString &title);

// After a box over `window` closed: draws the whole window at once, so the box's
// pixels do not stay on it while a task waits without handling events.
void redrawUnderBox(QWidget *window);

} // namespace vesk::ui

#pragma once
// What the session screens share: the experimenter tools' visibility, the font
// dialog, and choosing a lesson file and storing its edited texts in the study.
#include "curriculum/lessonfile.h"

#include <QVariantMap>

class QWidget;

namespace vesk::lessontools {

// The experimenter tools show for the experimenter account and while the hub's
// hidden tabs are open.
bool experimenterTools();

// "Change font(s)": the font dialog for `target`.
void changeFont(QWidget *parent, QWidget *target);

// Asks for a lesson file ("Zuo files (*.db)") and opens it read-only; a file that
// fails the check is reported once and `file` is left as it was. True when opened.
bool chooseLessonFile(QWidget *parent, const QString &caption, lessonfile::LessonFile &file);

// Stores edited texts into the study's "VESK" row `sid`; reports a failure once.
bool postContent(int sid, const QVariantMap &values);

} // namespace vesk::lessontools

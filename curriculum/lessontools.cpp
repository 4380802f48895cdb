/*
 * Implements the helpers that the session screens share: whether the experimenter tools show, the
 * font dialog, choosing and opening a lesson file, and storing edited lesson texts in the study
 * database. Each helper that can fail returns a bool. A file that will not open, or content that
 * cannot be stored, gets one message box. A cancelled file choice returns false with no message.
 */
#include "curriculum/lessontools.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "data/studytables.h"

#include <QFileInfo>
#include <QFontDialog>

namespace vesk::lessontools {

bool experimenterTools() {
    // The hub may not exist yet, so it is checked before its showtab is read; the password dialog
    // sets showtab to 2.
    return session().experimenter || (lessons && lessons->showtab == 2);
}

void changeFont(QWidget *parent, QWidget *target) {
    QFontDialog dialog(target->font(), parent);
    ui::Request request;
    request.kind = ui::Kind::Custom;
    request.title = QStringLiteral("Font");
    if (ui::execDialog(dialog, request) == QDialog::Accepted) target->setFont(dialog.currentFont());
}

bool chooseLessonFile(QWidget *parent, const QString &caption, lessonfile::LessonFile &file) {
    const QString path = ui::openFileName(parent, caption, homeDir(), QStringLiteral("Zuo files (*.db)"));
    if (path.isEmpty()) return false;
    // The file is opened into a local object and moved into `file` only on success, so a failed
    // open leaves the caller's file unchanged.
    lessonfile::LessonFile chosen;
    if (!chosen.open(path)) {
        ui::ShowMessage(
            QStringLiteral("%1 is not a lesson file: %2.").arg(QFileInfo(path).fileName(), chosen.error()));
        return false;
    }
    file = std::move(chosen);
    return true;
}

bool postContent(int sid, const QVariantMap &values) {
    QString why;
    // `why` is filled either here or by storeContent's out-parameter, and both failures reach the
    // one message below.
    if (!db::study() || !db::study()->mainDatabase().isConnected())
        why = QStringLiteral("the study database is not open");
    else if (lessonfile::storeContent(db::study()->mainDatabase(), sid, values, &why))
        return true;
    ui::ShowMessage(QStringLiteral("The lesson text could not be stored: %1").arg(why));
    return false;
}

} // namespace vesk::lessontools

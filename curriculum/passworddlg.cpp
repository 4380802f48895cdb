/*
 * Builds the staff access dialog: a password field, a page choice and OK/Cancel buttons. OK
 * compares the typed text with pvalue, which this code never sets. On a match it acts by whatodo:
 * 1 shows the results viewer, 2 saves the hub's log, 3 shows all of the hub's tabs. Any other text
 * is mapped by staff::staffFormFor to one of four staff forms, or the prompt turns into an error.
 * OK and Cancel also set the hub's showtab, which lessontools::experimenterTools reads.
 */
#include "curriculum/passworddlg.h"

#include "analysis/analyzeform.h"
#include "analysis/seef.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "curriculum/staffaccess.h"
#include "data/dbform.h"
#include "markers/eegform.h"
#include "tasks/questionnaires/ocassessf.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace vesk;

namespace {
const char *kPrompt = "For reseach user only; Enter password:";

template <typename T> T *named(T *w, const char *name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

TPasswordDlg::TPasswordDlg(QWidget *parent)
    : VForm(QStringLiteral("PasswordDlg"), QStringLiteral("Staff Access"), parent) {
    Label1 = named(new QLabel(QLatin1String(kPrompt), this), "Label1");
    // Plain text keeps the prompt from being read as rich text.
    Label1->setTextFormat(Qt::PlainText);
    Password = named(new QLineEdit(this), "Password");
    Password->setEchoMode(QLineEdit::Password);
    RadioGroup1 = named(new QGroupBox(QStringLiteral("Which page?"), this), "RadioGroup1");
    Page1 = named(new QRadioButton(QStringLiteral("Page 1"), RadioGroup1), "Page1");
    Page2 = named(new QRadioButton(QStringLiteral("Page 2"), RadioGroup1), "Page2");
    Page1->setChecked(true);
    auto *pages = new QVBoxLayout(RadioGroup1);
    pages->addWidget(Page1);
    pages->addWidget(Page2);
    OKBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    OKBtn->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Password);
    layout->addWidget(RadioGroup1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // Pressing Enter in the field behaves exactly like clicking OK.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(Password, &QLineEdit::returnPressed, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    resize(340, 240);
}

void TPasswordDlg::FormShow() {
    // A password typed for the previous opening is never offered to the next person.
    Password->clear();
    Password->setFocus();
}

void TPasswordDlg::OKBtnClick() {
    const QString typed = Password->text();
    // The field is emptied before the comparison, so the typed text is gone whichever branch runs.
    Password->clear();
    if (staff::sameSecret(typed, pvalue)) {
        switch (whatodo) {
        case 1: // the results viewer, whichever page is chosen
            if (seef) seef->show();
            hide();
            break;
        case 2:
            // Unlike cases 1 and 3, the dialog stays open after the log is saved.
            saveHubLog();
            break;
        case 3:
            if (lessons) lessons->showAllTabs();
            hide();
            break;
        default:
            break;
        }
    } else {
        // On no match the dialog stays open; the prompt becomes an error only when the text names
        // no staff form.
        switch (staff::staffFormFor(typed)) {
        case staff::StaffForm::Analysis:
            if (analyzeform) analyzeform->show();
            break;
        case staff::StaffForm::Assessment:
            if (OCASSESSF) OCASSESSF->show();
            break;
        case staff::StaffForm::Database:
            if (DBform) DBform->show();
            break;
        case staff::StaffForm::Markers:
            if (EEGform) EEGform->show();
            break;
        case staff::StaffForm::None:
            Label1->setText(QStringLiteral("Incorrect password try again"));
            break;
        }
    }
    // This runs after both branches, so showtab becomes 2 after every OK, whatever was typed.
    if (lessons) lessons->showtab = 2;
}

void TPasswordDlg::CancelBtnClick() {
    Password->clear();
    // Cancel undoes OK's setting of showtab and replaces any "Incorrect password" text with the
    // plain prompt.
    if (lessons) lessons->showtab = 1;
    Label1->setText(QStringLiteral("Enter Password"));
    hide();
}

// Shows the hub's log and saves its lines to a file the experimenter names; a
// file already there is kept as the same name with ".BAK".
void TPasswordDlg::saveHubLog() {
    if (!lessons) return;
    lessons->showLogMemo();
    const QString name = ui::saveFileName(this, QStringLiteral("Save the log"), homeDir(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    if (name.isEmpty()) return;
    if (QFileInfo::exists(name)) {
        const QFileInfo info(name);
        // For "/home/a/log.v2.txt", completeBaseName is "log.v2", giving "/home/a/log.v2.BAK".
        const QString backup =
            info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".BAK");
        // An old backup is removed first because QFile::rename does not overwrite an existing
        // target.
        if (QFileInfo::exists(backup)) QFile::remove(backup);
        if (!QFile::rename(name, backup)) {
            ui::messageBox(this, QMessageBox::Critical, windowTitle(),
                           QStringLiteral("Unable to create backup file."));
            // Nothing is written if the old file could not be moved aside, so it is not
            // overwritten.
            return;
        }
    }
    QString text = lessons->Memo1->toPlainText();
    // A non-empty log always ends in a newline; an empty log writes an empty file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    // QSaveFile writes to a temporary file and replaces `name` only on commit, so a failed write
    // leaves no partial file there.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        ui::messageBox(this, QMessageBox::Critical, windowTitle(),
                       QStringLiteral("Unable to save the log to %1: %2").arg(name, file.errorString()));
}

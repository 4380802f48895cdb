// Staff access: the dialog's actions and the staff passwords of the settings.
#include "curriculum/passworddlg.h"

#include "analysis/analyzeform.h"
#include "analysis/seef.h"
#include "app/settings.h"
#include "curriculum/staffaccess.h"
#include "markers/eegform.h"
#include "signinfixture.h"
#include "tasks/questionnaires/ocassessf.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

using namespace vesk;
using vesk::test::GlobalForm;

// The expected values fit the tab word, then the weekday number (Monday 1 to Sunday 7, as
// QDate::dayOfWeek counts), then the month: 7 and 12 give meadow712, and 1 and 1 give meadow11.
TEST(StaffPasswords, DefaultsSettingsAndTheDailyTabPassword) {
    test::TempHome home;
    EXPECT_EQ(staff::revealTabsPassword(QDate(2026, 12, 13)), "meadow712"); // Sunday, December
    EXPECT_EQ(staff::revealTabsPassword(QDate(2026, 1, 5)), "meadow11");    // Monday, January
    struct Case {
        QString typed;
        staff::StaffForm form;
    };
    // Matching is exact. A changed capital or a trailing space opens nothing, the report password
    // is not a staff password, and an empty entry opens no form.
    const Case cases[] = {
        {"saltmarsh", staff::StaffForm::Analysis},
        {"fernglade", staff::StaffForm::Assessment},
        {"tidewrack", staff::StaffForm::Database},
        {"cobblestone", staff::StaffForm::Markers},
        {"Saltmarsh", staff::StaffForm::None},
        {"saltmarsh ", staff::StaffForm::None},
        {staff::reportPassword(), staff::StaffForm::None},
        {"", staff::StaffForm::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(staff::staffFormFor(c.typed), c.form) << c.typed.toStdString();
    // Five distinct words.
    const QStringList words{staff::reportPassword(), "saltmarsh", "fernglade", "tidewrack", "cobblestone"};
    // With five distinct words, no entry can pass as the report password and also open a staff
    // form, and no entry can open two forms.
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 5);

    // A study sets its own; a blanked one opens nothing.
    setSetting(staff::kTabWordKey, "harbor");
    // Settings replace the defaults. The tab word changes only the prefix of the daily password,
    // and an emptied analysis password matches neither "" nor its old default. A marker password
    // takes the place of the default marker word.
    setSetting(staff::kAnalysisPasswordKey, "");
    setSetting(staff::kMarkerPasswordKey, "pulses");
    EXPECT_EQ(staff::revealTabsPassword(QDate(2026, 12, 13)), "harbor712");
    EXPECT_EQ(staff::staffFormFor(""), staff::StaffForm::None);
    EXPECT_EQ(staff::staffFormFor("saltmarsh"), staff::StaffForm::None);
    EXPECT_EQ(staff::staffFormFor("cobblestone"), staff::StaffForm::None);
    EXPECT_EQ(staff::staffFormFor("pulses"), staff::StaffForm::Markers);
}

namespace {
// Each GlobalForm member is built from a global form name and a fresh instance. The dialog's
// actions are judged by which of these forms end up visible.
class PasswordDlgTest : public test::HomeTest {
  protected:
    // Every form is hidden after each test, so a window left open cannot change what the next test
    // sees as visible.
    void TearDown() override {
        for (QWidget *w : std::initializer_list<QWidget *>{&*dlg, &*hub, &*viewer, &*analysis, &*assessment,
                                                           &*database, &*markerForm})
            w->hide();
    }
    // Shows the dialog as the hub does and presses OK with typed.
    void open(int whatodo, const QString &pvalue) {
        dlg->whatodo = whatodo;
        dlg->pvalue = pvalue;
        dlg->show();
    }
    // The text is set before the click, so the OK handler reads exactly typed, including trailing
    // spaces and empty text.
    void ok(const QString &typed) {
        dlg->Password->setText(typed);
        dlg->OKBtn->click();
    }
    // Names are listed in a fixed order, so a test can compare the result with a QStringList that
    // holds only the one form it expects.
    QStringList visibleForms() const {
        QStringList v;
        for (QWidget *w :
             std::initializer_list<QWidget *>{&*viewer, &*analysis, &*assessment, &*database, &*markerForm})
            if (w->isVisible()) v << w->objectName();
        return v;
    }
    // Answers pushed here go to the file dialogs in order, and the messages shown are collected
    // for texts().
    ui::ScriptedDialogs dialogs;
    GlobalForm<Tlessons> hub{lessons, new Tlessons()};
    GlobalForm<Tseef> viewer{seef, new Tseef()};
    GlobalForm<Tanalyzeform> analysis{analyzeform, new Tanalyzeform()};
    GlobalForm<TOCASSESSF> assessment{OCASSESSF, new TOCASSESSF()};
    GlobalForm<TDBform> database{DBform, new TDBform()};
    GlobalForm<TEEGform> markerForm{EEGform, new TEEGform()};
    GlobalForm<TPasswordDlg> dlg{PasswordDlg, new TPasswordDlg()};
};
} // namespace

TEST_F(PasswordDlgTest, ControlsAndCancel) {
    EXPECT_EQ(dlg->Label1->text(), "For reseach user only; Enter password:");
    EXPECT_EQ(dlg->Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg->RadioGroup1->title(), "Which page?");
    EXPECT_EQ(dlg->Page1->text(), "Page 1");
    EXPECT_EQ(dlg->Page2->text(), "Page 2");
    // Cancel hides the dialog and puts the hub back on tab 1, even from tab 2. It also replaces
    // the research prompt with "Enter Password".
    open(1, staff::reportPassword());
    hub->showtab = 2;
    dlg->Password->setText("half typed");
    dlg->CancelBtn->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(hub->showtab, 1);
    EXPECT_EQ(dlg->Label1->text(), "Enter Password");
    // A password typed earlier is never offered to the next person.
    dlg->Password->setText(staff::reportPassword());
    // Hiding and showing again must empty the field, even after the report password was typed into
    // it.
    dlg->hide();
    dlg->show();
    EXPECT_TRUE(dlg->Password->text().isEmpty());
}

// The checked page makes no difference to whatodo 1. Each pass opens only the viewer, hides the
// dialog and moves the hub to tab 2.
TEST_F(PasswordDlgTest, PvalueCarriesOutWhatodoAndStaffPasswordsOpenTheirForms) {
    // whatodo 1: the results viewer on either page, dialog hidden.
    for (QRadioButton *page : {dlg->Page1, dlg->Page2}) {
        viewer->hide();
        hub->showtab = 1;
        page->setChecked(true);
        open(1, staff::reportPassword());
        ok(staff::reportPassword());
        EXPECT_EQ(visibleForms(), QStringList{"seef"}) << page->text().toStdString();
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(hub->showtab, 2);
    }
    viewer->hide();
    // whatodo 3 with today's password: tabs revealed, dialog hidden, nothing else opened.
    hub->showtab = 1;
    // For whatodo 3 the pvalue is today's tab password, built from the same current date the
    // answer uses.
    open(3, staff::revealTabsPassword(QDate::currentDate()));
    ok(staff::revealTabsPassword(QDate::currentDate()));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(hub->showtab, 2);
    EXPECT_TRUE(visibleForms().isEmpty());

    // Not pvalue: one of the four staff passwords, or the refusal.
    struct Case {
        const char *typed, *form; // form "": refused
    };
    const Case cases[] = {
        {"saltmarsh", "analyzeform"}, {"fernglade", "OCASSESSF"}, {"tidewrack", "DBform"},
        {"cobblestone", "EEGform"},   {"quillpond ", ""},         {"", ""},
    };
    // Each pass resets the hub tab and the prompt first, so each OK is judged only by what it
    // changes. A refusal rewrites the prompt and an accepted word leaves it alone. Either way the
    // field is emptied and tab 2 is set.
    for (const auto &c : cases) {
        hub->showtab = 1;
        open(3, staff::revealTabsPassword(QDate::currentDate()));
        dlg->Label1->setText("For reseach user only; Enter password:");
        ok(c.typed);
        EXPECT_EQ(visibleForms(), *c.form ? QStringList{c.form} : QStringList{}) << c.typed;
        EXPECT_EQ(dlg->Label1->text(),
                  *c.form ? "For reseach user only; Enter password:" : "Incorrect password try again")
            << c.typed;
        EXPECT_EQ(hub->showtab, 2) << c.typed; // after every OK
        EXPECT_TRUE(dlg->Password->text().isEmpty()) << c.typed;
        for (QWidget *w :
             std::initializer_list<QWidget *>{&*analysis, &*assessment, &*database, &*markerForm})
            w->hide();
    }
    // An empty pvalue (the hub not having set one) opens nothing.
    open(1, "");
    // An empty entry equals the empty pvalue and is still refused, so an unset pvalue can never be
    // matched.
    ok("");
    EXPECT_TRUE(visibleForms().isEmpty());
    EXPECT_EQ(dlg->Label1->text(), "Incorrect password try again");
}

// whatodo 2 with the report password saves the hub's Memo1 to the file named by the queued answer.
// The saved text gains a trailing newline.
TEST_F(PasswordDlgTest, SavingTheHubLogKeepsTheOldFileAsBak) {
    hub->Memo1->setPlainText("line one\nline two");
    const QString target = home.file("log.txt"), backup = home.file("log.BAK");
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
    };
    auto save = [&](const ui::Answer &answer) {
        dialogs.push(answer);
        open(2, staff::reportPassword());
        ok(staff::reportPassword());
    };

    save(ui::Answer::withText(target));
    EXPECT_FALSE(hub->Memo1->isHidden()); // shown with the hub
    EXPECT_EQ(read(target), "line one\nline two\n");
    EXPECT_EQ(read(backup), "<missing>");

    // The second save moves the first file's text into log.BAK before it writes the new text.
    hub->Memo1->setPlainText("second");
    save(ui::Answer::withText(target));
    EXPECT_EQ(read(target), "second\n");
    EXPECT_EQ(read(backup), "line one\nline two\n");

    hub->Memo1->setPlainText("third");
    save(ui::Answer::withText(target)); // an older backup gives way
    EXPECT_EQ(read(target), "third\n");
    EXPECT_EQ(read(backup), "second\n");

    // No file chosen: nothing written.
    hub->Memo1->setPlainText("fourth");
    // A cancelled file dialog writes nothing, so the target still holds "third".
    save(ui::Answer::cancel());
    EXPECT_EQ(read(target), "third\n");

    // The backup cannot be made (a folder holds its name): told, the file left as it was.
    ASSERT_TRUE(QFile::remove(backup));
    ASSERT_TRUE(QDir(home.path()).mkpath("log.BAK/inside"));
    // The log is cleared so that the check below sees only messages from this one save.
    dialogs.clear();
    save(ui::Answer::withText(target));
    EXPECT_TRUE(dialogs.texts().contains("Unable to create backup file."));
    EXPECT_EQ(read(target), "third\n");
}

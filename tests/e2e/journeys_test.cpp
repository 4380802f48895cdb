// Whole journeys across forms: signed in through the sign-in form, the hub, the
// form a button opens, the thanks form, back to the hub, the hub closed and the
// export queued; and one person following another at the same computer.
#include "analysis/analysiscore.h"
#include "app/session.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/definitionspecs.h"
#include "curriculum/exportupload.h"
#include "curriculum/hubfixture.h"
#include "curriculum/hublogic.h"
#include "curriculum/launchtable.h"
#include "data/dbcontrols.h"
#include "data/demostudy.h"
#include "data/expdialform.h"
#include "data/study.h"
#include "support/taskfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <optional>
#include <set>
#include <stdexcept>

using namespace vesk;
using vesk::test::HubTest;

namespace {

class Journey : public HubTest {
  protected:
    // A participant with a password, signed in through the sign-in form.
    void registerAccount(int sid, int programme, const std::map<QString, QVariant> &fields = {}) {
        auto all = fields;
        all["password"] = db::hashPassword(QStringLiteral("pw%1").arg(sid));
        addParticipant(sid, "DEM", programme, all);
        vesk::setSession(vesk::Session{}); // registered, not signed in
    }
    void signInViaForm(int sid) {
        static_cast<QWidget *>(Signin)->show();
        Signin->UsernameE->setText(QStringLiteral("user%1").arg(sid));
        Signin->PasswordE->setText(QStringLiteral("pw%1").arg(sid));
        Signin->ContinueB->click();
        ASSERT_TRUE(lessons->isVisible()) << Signin->GroupBox1->title().toStdString();
    }
    // What a task does when its run ends: itself hidden, the thanks form shown.
    static void taskEnds(QWidget *task) {
        task->hide();
        Thanks->show();
    }
    static QWidget *shownWindow() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup) return w;
        return nullptr;
    }
    static QStringList queued() { return upload::queuedFiles(); }
    static const LaunchButton &button(const QString &definition) {
        for (const LaunchButton &b : experimenterButtons())
            if (b.definition == definition) return b;
        throw std::logic_error("no launch button for " + definition.toStdString());
    }
    static QStringList tabsShown() {
        QStringList shown;
        for (int i = 0; i < lessons->PageControl1->count(); ++i)
            if (lessons->PageControl1->isTabVisible(i)) shown << lessons->PageControl1->tabText(i);
        return shown;
    }
    static QString experimenterLog() {
        QFile f(upload::uploadLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static constexpr const char *kNotSetUp =
        "This task is not set up on this computer; please tell the experimenter";
};

} // namespace

// The experimenter closes the hub (the staged export's text and a task's log in
// the memos); the next person signs in and sees none of it, and the memo that
// stages the export is never shown to anyone.
TEST_F(Journey, NextPersonSeesNothingOfTheOneBefore) {
    addDefinition("GAMBLE");
    registerAccount(1100, 700);
    registerAccount(1200, 700);
    signInViaForm(1100);
    vesk::Session s = vesk::session();
    s.experimenter = s.developer = true; // the experimenter at this computer
    vesk::setSession(s);
    lessons->Memo1->append("1,GAMBLE,left,412"); // a task's log handed to the hub
    lessons->showLogMemo();
    lessons->close();
    ASSERT_TRUE(static_cast<QWidget *>(Signin)->isVisible());
    EXPECT_FALSE(lessons->RichEdit2->isVisibleTo(lessons)) << "the staged export is never shown";
    for (QTextEdit *memo : {lessons->Memo1, lessons->RichEdit2, lessons->RichEdit3})
        EXPECT_TRUE(memo->toPlainText().isEmpty()) << memo->objectName().toStdString();

    signInViaForm(1200);
    for (QTextEdit *memo : {lessons->Memo1, lessons->RichEdit2, lessons->RichEdit3}) {
        EXPECT_TRUE(memo->toPlainText().isEmpty()) << memo->objectName().toStdString();
        EXPECT_FALSE(memo->isVisibleTo(lessons)) << memo->objectName().toStdString();
    }
    EXPECT_EQ(queued().size(), 1);
}

// A failed sign-in, then "New user": the registration boxes hold nothing of the
// person who typed before, nor of the participant who signed out.
TEST_F(Journey, NewUserAfterAFailedSignInStartsEmpty) {
    registerAccount(1300, 3001);
    signInViaForm(1300);
    lessons->close(); // signed out: the sign-in form again
    Signin->UsernameE->setText("alice");
    Signin->PasswordE->setText("wrong");
    Signin->ContinueB->click();
    ASSERT_FALSE(lessons->isVisible());
    Signin->NewUserB->click();
    EXPECT_EQ(Signin->UsernameE->text(), "????");
    EXPECT_EQ(Signin->PasswordE->text(), "????");
    EXPECT_EQ(Signin->Code1E->text(), "0000");
    EXPECT_EQ(Signin->Code2E->text(), "0000");
    EXPECT_EQ(Signin->SiteE->text(), "XXX");
    EXPECT_EQ(Signin->PROGt->text(), "0009") << "not the last participant's programme";
}

// Two sittings closed within one second: two exports wait, neither replaced, and
// the analysis takes both names as the same participant's.
TEST_F(Journey, TwoClosesInOneSecondQueueTwoExports) {
    registerAccount(1400, 3001);
    const QDateTime moment(QDate(2026, 3, 5), QTime(14, 7, 9));
    QStringList names;
    for (int sitting = 0; sitting < 2; ++sitting) {
        vesk::Session pinned;
        pinned.fixedNow = moment.addMSecs(300 * sitting);
        vesk::setSession(pinned);
        signInViaForm(1400);
        lessons->close();
        names << lessons->tempfilename;
    }
    EXPECT_EQ(names, (QStringList{"1400DEM_05-03-26_14_07_09.cdat", "1400DEM_05-03-26_14_07_09-2.cdat"}));
    const QStringList waiting = queued();
    ASSERT_EQ(waiting.size(), 2) << waiting.join(" ").toStdString();
    for (const QString &path : waiting) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString error;
        const QString text = cdat::decryptToText(f.readAll(), cdat::exportPassphrase(), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(text.contains("REGS")) << path.toStdString();
    }
    EXPECT_EQ(analysis::largestPerParticipant(waiting).size(), 1) << "one participant's two exports";
}

// Programmes whose thanks route ends the program close the sitting first: the
// export written and queued, the participant told, then the end.
TEST_F(Journey, EndingTheProgramRunsTheClosingProcedure) {
    registerAccount(1530, 153);
    signInViaForm(1530);
    Thanks->thnksuserwhere = 0;
    lessons->ReadyB->click(); // programme 153: the questionnaires
    QWidget *questionnaires = form("Assess");
    ASSERT_TRUE(questionnaires->isVisible());
    taskEnds(questionnaires);
    Thanks->ContinueB->click();
    EXPECT_EQ(programEnds, 1);
    const QStringList waiting = queued();
    ASSERT_EQ(waiting.size(), 1) << "the export of the sitting";
    EXPECT_TRUE(QFileInfo(waiting.first()).fileName().startsWith("1530DEM_"));
    EXPECT_TRUE(dialogs.texts().join("\n").contains("Your data are kept safely on this computer"))
        << dialogs.texts().join("\n").toStdString();
}

// Programme 9001 opens the symptom form; closed by the window's button it leaves
// the hub on screen, not an empty one.
TEST_F(Journey, ClosingTheSymptomFormLeadsBackToTheHub) {
    addDefinition("PICAS");
    registerAccount(1901, 9001);
    signInViaForm(1901);
    lessons->ReadyB->click();
    QWidget *symptoms = form("OCASSESSF");
    ASSERT_TRUE(symptoms->isVisible());
    symptoms->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownWindow(), static_cast<QWidget *>(lessons));
}

// Every form the hub's buttons open, closed by the window's button, leaves the
// thanks form or the hub on screen.
TEST_F(Journey, EveryFormTheHubOpensClosesToTheThanksFormOrTheHub) {
    std::set<QString> walked;
    std::vector<const LaunchButton *> buttons;
    for (const LaunchButton &b : experimenterButtons())
        if (walked.insert(b.form).second) buttons.push_back(&b);
    for (const LaunchButton *b : buttons)
        addDefinition(b->definition);
    registerAccount(1902, 3001);
    signInViaForm(1902);
    const QStringList formsWithoutDefinition = {"question", "NEWASSESS", "Assess",      "HWForm", "Lesson",
                                                "assform",  "Quizform",  "vidrateform", "EXPform"};
    const auto walk = [&](const QString &name, const std::function<bool()> &open) {
        static_cast<QWidget *>(Thanks)->hide();
        lessons->show();
        dialogs.clear();
        ASSERT_TRUE(open()) << name.toStdString();
        QWidget *opened = form(name.toLatin1().constData());
        ASSERT_TRUE(opened && opened->isVisible()) << name.toStdString();
        opened->close();
        QCoreApplication::processEvents();
        QWidget *shown = shownWindow();
        EXPECT_TRUE(shown == static_cast<QWidget *>(lessons) || shown == static_cast<QWidget *>(Thanks))
            << name.toStdString() << " left " << (shown ? shown->objectName().toStdString() : "nothing");
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != static_cast<QWidget *>(lessons)) w->hide();
    };
    for (const LaunchButton *b : buttons)
        walk(b->form, [&] {
            lessons->launchButtonClick(*b);
            return form(b->form.toLatin1().constData())->isVisible();
        });
    for (const QString &name : formsWithoutDefinition)
        walk(name, [&] { return hub::showForm(name, lessons); });
}

// "Click when Ready" always tells the participant what to do: a definition
// missing from the study is named to the experimenter, a curriculum participant
// is sent to the session tab.
TEST_F(Journey, ClickWhenReadyAlwaysSaysWhatToDo) {
    registerAccount(1001, 3001); // runs "POSA", which this study lacks
    registerAccount(1540, 154, {{"t2", 1}});
    signInViaForm(1001);
    lessons->ReadyB->click();
    EXPECT_TRUE(lessons->isVisible());
    EXPECT_TRUE(dialogs.texts().contains(kNotSetUp)) << dialogs.texts().join("\n").toStdString();
    EXPECT_TRUE(experimenterLog().contains("\"POSA\"")) << experimenterLog().toStdString();
    lessons->close();

    dialogs.clear();
    signInViaForm(1540);
    lessons->PageControl1->setCurrentWidget(lessons->IntroTab);
    lessons->ReadyB->click();
    EXPECT_EQ(lessons->PageControl1->currentWidget(), lessons->SessionTabs[1]);
    ASSERT_FALSE(dialogs.texts().isEmpty());
    EXPECT_TRUE(dialogs.texts().last().contains("\"Session 2\"")) << dialogs.texts().last().toStdString();
}

// The experimenter ticks "Have IMP" and types the sentences; IDIOINT launched in
// the same run goes straight to them, not to the word-entry panel.
TEST_F(Journey, IdiographicEditsAreSeenByTheNextLaunch) {
    addDefinition("IDIOINT");
    registerAccount(1501, 5001, {{"imphave", 0}});
    signInViaForm(1501);
    lessons->ReadyB->click(); // read once with imphave 0: the word-entry panel
    EXPECT_TRUE(hub::lastLaunch().wordEntry);
    form("Inttrain")->hide();
    lessons->show();

    auto *editor = dynamic_cast<TExpdialform *>(form("Expdialform"));
    ASSERT_TRUE(editor);
    ASSERT_TRUE(hub::showForm("Expdialform", nullptr));
    editor->impMemo->setPlainText("The exam went well.\nThe friend called back.");
    editor->HaveIMPCheck->click();
    editor->hide();
    ASSERT_EQ(storedRegs("imphave").toInt(), 1);

    lessons->ReadyB->click();
    EXPECT_TRUE(form("Inttrain")->isVisible());
    EXPECT_FALSE(hub::lastLaunch().wordEntry);
    EXPECT_EQ(hub::lastLaunch().words, "The exam went well.\nThe friend called back.");
}

// The experimenter comes back from a task to the tabs he had; a participant to
// the introduction alone.
TEST_F(Journey, AfterATaskTheExperimenterKeepsHisTabs) {
    addDefinition("GAMBLE");
    struct Case {
        const char *who;
        bool experimenter;
    };
    for (const Case c : {Case{"experimenter", true}, Case{"participant", false}}) {
        SCOPED_TRACE(c.who);
        registerAccount(c.experimenter ? 1701 : 1702, 700);
        signInViaForm(c.experimenter ? 1701 : 1702);
        vesk::Session s = vesk::session();
        s.experimenter = c.experimenter;
        vesk::setSession(s);
        lessons->showAllTabs(); // the experimenter's sign-in, or the staff dialog
        lessons->PageControl1->setCurrentWidget(lessons->ExpTab);
        const QStringList before = tabsShown();
        lessons->launchButtonClick(button("GAMBLE"));
        QWidget *task = form("gambleForm");
        ASSERT_TRUE(task->isVisible());
        taskEnds(task);
        Thanks->ContinueB->click();
        ASSERT_TRUE(lessons->isVisible());
        if (c.experimenter) {
            EXPECT_EQ(tabsShown(), before);
            EXPECT_EQ(lessons->PageControl1->currentWidget(), lessons->ExpTab);
        } else {
            EXPECT_EQ(tabsShown(), QStringList{"Introduction"});
        }
        lessons->close();
    }
}

// The video rating after a lesson: boxes left untouched store empty answers, and
// no prompt reaches the export.
TEST_F(Journey, VideoRatingPromptsNeverBecomeAnswers) {
    registerAccount(1151, 3001);
    signInViaForm(1151);
    ASSERT_TRUE(hub::showForm("vidrateform", lessons)); // "Self reports": "VidRate"
    auto *rating = form("vidrateform");
    auto *why = rating->findChild<QLineEdit *>("whyE");
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->text().isEmpty());
    EXPECT_EQ(why->placeholderText(), "Why or why not?");
    why->insert("clear and short"); // typed where the cursor stands
    rating->findChild<QPushButton *>("DoneB")->click();
    ASSERT_TRUE(Thanks->isVisible());
    Thanks->ContinueB->click();
    ASSERT_TRUE(lessons->isVisible());
    lessons->close();

    const QStringList waiting = queued();
    ASSERT_EQ(waiting.size(), 1);
    QFile f(waiting.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString error;
    const QStringList lines =
        cdat::decryptToText(f.readAll(), cdat::exportPassphrase(), &error).split("\r\n").filter(",assess,");
    ASSERT_EQ(lines.size(), 1) << error.toStdString();
    EXPECT_TRUE(lines.first().contains(",clear and short,")) << lines.first().toStdString();
    for (const char *prompt : {"Why or why not?", "1)", "2)", "3)"})
        EXPECT_FALSE(lines.first().contains(QLatin1String(prompt))) << lines.first().toStdString();
}

namespace {

// The demo study as "vesk --create-demo" makes it, with the program's forms.
class DemoJourney : public vesk::test::HomeTest {
  protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(db::createDemoStudy(home.path(), QStringLiteral(VESK_SOURCE_DIR "/assets/demo"), &error,
                                        [](const QString &name, const QHash<QString, QString> &columns) {
                                            return hub::definitionProblem(name, columns);
                                        }))
            << error.toStdString();
        ASSERT_TRUE(db::readSourceRecords(QStringLiteral(VESK_SOURCE_DIR "/assets/demo/participants.txt"),
                                          participants, &error))
            << error.toStdString();
        forms_.emplace();
        vesk::setSession(vesk::Session{});
        lessons->connectionTest = [] { return false; };
        Thanks->endProgram = [this] { ++programEnds; };
    }
    void TearDown() override { forms_.reset(); }

    std::vector<db::SourceRecord> participants;
    int programEnds = 0;
    ui::ScriptedDialogs dialogs;
    test::RecordingMedia media;

  private:
    std::optional<test::ProgramForms> forms_;
};

} // namespace

// What the participant guide promises, for every demo participant: signed in,
// "Click when Ready" (or the session tab it points to) opens a task, the task's
// end leads on, and closing the hub leaves one export for the sitting.
TEST_F(DemoJourney, EveryDemoParticipantReachesATaskAndEachSittingLeavesOneExport) {
    ASSERT_FALSE(participants.empty());
    int sittings = 0;
    for (const db::SourceRecord &p : participants) {
        const QString user = p.value("username");
        SCOPED_TRACE(user.toStdString());
        dialogs.clear();
        Thanks->thnksuserwhere = 0;
        static_cast<QWidget *>(Signin)->show();
        Signin->UsernameE->setText(user);
        Signin->PasswordE->setText(p.value("password"));
        Signin->ContinueB->click();
        ASSERT_TRUE(lessons->isVisible()) << Signin->GroupBox1->title().toStdString();

        lessons->ReadyB->click();
        if (lessons->isVisible()) {
            // A curriculum participant is sent to the session tab: its first button.
            QWidget *tab = lessons->PageControl1->currentWidget();
            ASSERT_NE(tab, lessons->IntroTab) << dialogs.texts().join("\n").toStdString();
            QPushButton *first = nullptr;
            for (QPushButton *b : tab->findChildren<QPushButton *>())
                if (b->isVisibleTo(tab) && (!first || b->y() < first->y())) first = b;
            ASSERT_TRUE(first);
            first->click();
        }
        QWidget *task = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != static_cast<QWidget *>(lessons)) task = w;
        ASSERT_TRUE(task) << dialogs.texts().join("\n").toStdString();
        for (const QString &said : dialogs.texts())
            EXPECT_FALSE(said.contains("not set up")) << said.toStdString();

        // The task ends: the thanks form leads on; the sitting ends at the hub's close
        // (or where the programme's route ends the program).
        task->hide();
        Thanks->show();
        const int endsBefore = programEnds;
        Thanks->ContinueB->click();
        ++sittings;
        if (programEnds == endsBefore) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != static_cast<QWidget *>(lessons)) w->hide();
            lessons->show();
            lessons->close();
        }
        ASSERT_TRUE(static_cast<QWidget *>(Signin)->isVisible());
        EXPECT_EQ(upload::queuedFiles().size(), sittings);
    }
}

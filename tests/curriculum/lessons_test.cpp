/*
 * Checks the hub in two layers: first the pure rules in hub (build label, pending study order,
 * session tabs), then the lessons form driven through the HubTest fixture. Each form test adds the
 * task definitions and one participant it needs, sets a programme in Signin->PROGt or the
 * participant row, clicks a hub button and checks which form became visible. The checks also read
 * currentDefinition, hub::lastLaunch and the stored registration fields, which together record
 * what a launch chose. The hub is shown again before each click, because a launch hides it.
 */
#include "app/aboutbox.h"
#include "app/kelpounit.h"
#include "app/rng.h"
#include "curriculum/hublogic.h"
#include "curriculum/launchtable.h"
#include "curriculum/passworddlg.h"
#include "curriculum/staffaccess.h"
#include "hubfixture.h"
#include "markers/radiogroup.h"
#include "tasks/attention/posform.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>

using namespace vesk;
using vesk::test::HubTest;

// With a zero first entry the label is the fixed build text, even when the second entry is 3000;
// otherwise the five entries are listed over three lines, as pairs and then the last one.
TEST(HubRules, BuildLabelAndPendingStudyOrder) {
    EXPECT_EQ(hub::buildLabelText({0, 3000, 0, 0, 0}), "Build: 11.23");
    EXPECT_EQ(hub::buildLabelText({3003, 3000, 0, 0, 7}), "Build: 3003 , 3000\n0 , 0\n7");
    struct Case {
        hub::StudyOrder order;
        std::optional<int> pending;
    };
    // The cases show the rule for the pending code: the first entry above zero and below 1000000.
    // For example, 1003003 counts as done and is skipped in favour of 3000, while 0 and -5 are
    // skipped and 999999 is taken. When every entry is zero, negative or at least 1000000, there
    // is no pending code.
    const Case cases[] = {
        {{3003, 3000, 0, 0, 0}, 3003},
        {{1003003, 3000, 0, 0, 0}, 3000},
        {{1003003, 1003000, 0, 0, 0}, std::nullopt},
        {{0, -5, 999999, 0, 0}, 999999},
        {{0, 0, 0, 0, 1000000}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hub::pendingStudyProgram(c.order), c.pending) << c.order[0];
}

// An all-zero flag array shows no tab and gives active -1. Tabs with a nonzero flag are shown, and
// the last of them is active, whatever its value: a flag of 3 at index 11 makes tab 11 active.
TEST(HubRules, SessionTabsOpenByFlagsAndTheLastIsActive) {
    std::array<int, 12> flags{};
    EXPECT_EQ(hub::sessionTabs(flags).active, -1);
    flags[0] = flags[1] = 1;
    hub::SessionTabs tabs = hub::sessionTabs(flags);
    EXPECT_TRUE(tabs.shown[0] && tabs.shown[1] && !tabs.shown[2]);
    EXPECT_EQ(tabs.active, 1);
    flags[11] = 3;
    EXPECT_EQ(hub::sessionTabs(flags).active, 11);
    // nextSessionFlag(n) names the field of the session after n, so 3 gives "t4". Session 12 has
    // no successor, so it gives an empty string.
    EXPECT_EQ(hub::nextSessionFlag(3), "t4");
    EXPECT_EQ(hub::nextSessionFlag(11), "t12");
    EXPECT_EQ(hub::nextSessionFlag(12), "");
}

// ---------------------------------------------------------------- the form

namespace {
// Returns the first push button under root with exactly this caption, or null. The callers assert
// on the null.
QPushButton *buttonWithText(QWidget *root, const QString &text) {
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}
// Returns the first RadioGroup under root with exactly this title, or null.
RadioGroup *groupWithTitle(QWidget *root, const QString &title) {
    for (RadioGroup *g : root->findChildren<RadioGroup *>())
        if (g->title() == title) return g;
    return nullptr;
}
// Looks the page up in the hub's page control by index and reports whether its tab is shown.
bool tabVisible(QWidget *page) {
    return lessons->PageControl1->isTabVisible(lessons->PageControl1->indexOf(page));
}
} // namespace

// "Click when Ready": programme -> definition -> form shown, hub or lesson form hidden.
TEST_F(HubTest, ReadyDispatchShowsTheTaskFormAndHidesHubOrLessonForm) {
    struct Case {
        int program;
        const char *definition; // "" for forms shown without one
        const char *form;
        bool lessonHidden;
    };
    const Case cases[] = {
        {101, "DPTRAIN", "DPROBEform", true},
        {102, "DPTRAINN", "DPROBEform", true},
        {105, "dotp", "DPROBEform", false},
        {113, "INTBTrain", "Inttrain", true},
        {152, "", "Lesson", false},
        {158, "", "Assess", false},
        {155, "GENANSCA", "posForm", false},
        {161, "TMSDPSPA", "DPROBEform", false},
        {300, "CRT", "CRTform", false},
        {651, "CRTSPPLC", "CRTform", false},
        {700, "GAMBLE", "gambleForm", false},
        {1001, "AATSP", "aatform", false},
        {1014, "TSTAAOCDB3", "aatform", false},
        {2001, "IMGEXP", "quarvform", false},
        {3001, "POSA", "posForm", false},
        {3006, "FLANKERNF", "posForm", false},
        {7001, "StSigPRAC", "stopsignalform", false},
        {8001, "IMAGELET", "Imageform", false},
        {9001, "PICAS", "OCASSESSF", false},
    };
    // Longer names first, so a prefix match would pick the wrong one.
    for (const char *d :
         {"DPTRAINN", "DPTRAIN",   "dotpptsd", "dotp",      "INTBTrain",  "GENANSCA", "TMSDPSPA",
          "CRTSPPLC", "CRT",       "GAMBLE",   "AATSP",     "TSTAAOCDB3", "IMGEXP",   "POSANTP",
          "POSA",     "FLANKERNF", "FLANKER",  "StSigPRAC", "IMAGELET",   "PICAS"})
        addDefinition(d);
    addParticipant(12345678, "ABC", 101);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        Signin->PROGt->setText(QString::number(c.program));
        lessons->show();
        // Lesson is shown before each click, so a hidden lesson form afterwards proves that the
        // launch hid it.
        static_cast<QWidget *>(Lesson)->show();
        QWidget *target = form(c.form);
        ASSERT_NE(target, nullptr);
        lessons->ReadyB->click();
        EXPECT_TRUE(target->isVisible());
        if (*c.definition) {
            EXPECT_EQ(currentDefinition(), c.definition);
        }
        // A row either hides the lesson form and leaves the hub alone, or hides the hub. The test
        // checks only the side the row names.
        if (c.lessonHidden) {
            EXPECT_FALSE(static_cast<QWidget *>(Lesson)->isVisible());
        } else {
            EXPECT_FALSE(lessons->isVisible());
        }
        // hub::lastLaunch records the form name of the launch just made. Each target is hidden
        // again so that the next row starts clean.
        EXPECT_EQ(hub::lastLaunch().form, c.form);
        target->hide();
    }
}

TEST_F(HubTest, ReadyPresetsTheAttentionTrainingForm) {
    struct Case {
        int program;
        const char *definition;
        int bias;
        bool toward, away;
    };
    const Case cases[] = {
        {3002, "GENANSRA", 7, false, false},
        {3040, "NEGANSCA", 5, false, true},
        {3041, "POSANSCA", 6, true, false},
        {3045, "POSANSRA", 6, false, false},
    };
    for (const Case &c : cases)
        addDefinition(c.definition);
    addParticipant(12345678, "ABC", 3002);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        // Each box starts in the opposite state from the one expected, so the checks show that
        // Ready set the boxes and did not just leave them as they were.
        posForm->traintowardCBox->setChecked(!c.toward);
        posForm->trainawayCBox->setChecked(!c.away);
        Signin->PROGt->setText(QString::number(c.program));
        lessons->show();
        lessons->ReadyB->click();
        EXPECT_EQ(currentDefinition(), c.definition);
        EXPECT_EQ(posForm->biastypeRbox->ItemIndex(), c.bias);
        EXPECT_EQ(posForm->traintowardCBox->isChecked(), c.toward);
        EXPECT_EQ(posForm->trainawayCBox->isChecked(), c.away);
        static_cast<QWidget *>(posForm)->hide();
    }
}

TEST_F(HubTest, MissingDefinitionOrUnknownProgrammeStartsNothing) {
    addDefinition("FIRST");
    // The wanted definition is "dotp". "dot" is added to show that a shorter name is not taken in
    // its place.
    addDefinition("dot"); // shorter than the wanted "dotp": no match
    addParticipant(12345678, "ABC", 105);
    for (int program : {105, 4242}) {
        Signin->PROGt->setText(QString::number(program));
        lessons->show();
        // The definitions cursor is moved before the click. The expected "FIRST" records where a
        // failed lookup leaves it, for both a missing definition (105) and an unknown programme
        // (4242).
        definitions().last();
        lessons->ReadyB->click();
        EXPECT_TRUE(lessons->isVisible()) << program;
        EXPECT_FALSE(form("DPROBEform")->isVisible()) << program;
        EXPECT_EQ(currentDefinition(), "FIRST") << program;
    }
}

TEST_F(HubTest, IdiographicLaunchAsksForWordsOrHandsOverTheParticipantsWords) {
    addDefinition("WMIDIO");
    // With wmhave 0 the launch asks for words. The second half sets wmhave to 1 and expects the
    // stored wmwords to be handed over instead.
    addParticipant(12345678, "ABC", 4001, {{"wmhave", 0}, {"wmwords", "sun\nrain"}});
    lessons->show();
    lessons->ReadyB->click();
    EXPECT_TRUE(form("wmform")->isVisible());
    EXPECT_TRUE(hub::lastLaunch().wordEntry);
    form("wmform")->hide();

    regs().edit();
    regs().fieldByName("wmhave").setInteger(1);
    ASSERT_TRUE(regs().post());
    lessons->show();
    lessons->ReadyB->click();
    EXPECT_FALSE(hub::lastLaunch().wordEntry);
    EXPECT_EQ(hub::lastLaunch().words, "sun\nrain");
}

TEST_F(HubTest, TextFileLaunchLoadsTheChosenFileAndCancelStartsNothing) {
    addDefinition("IDEODP");
    addParticipant(12345678, "ABC", 103);
    const QString words = home.file("words.txt");
    QFile f(words);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("spider\nweb\n");
    f.close();
    lessons->show();
    // Cancelling the text-file dialog leaves the hub shown and starts nothing. The second try
    // answers with the file, whose whole content becomes the launch words, and the dialog filter
    // is checked.
    dialogs.push(ui::Answer::cancel());
    lessons->ReadyB->click();
    EXPECT_TRUE(lessons->isVisible());
    EXPECT_FALSE(form("DPROBEform")->isVisible());

    dialogs.push(ui::Answer::withText(words));
    lessons->ReadyB->click();
    EXPECT_TRUE(form("DPROBEform")->isVisible());
    EXPECT_EQ(hub::lastLaunch().words, "spider\nweb\n");
    EXPECT_EQ(dialogs.log().back().filter, "Text files (*.txt)");
}

TEST_F(HubTest, StudyOrderRunsItsFirstPendingCodeAndStoresIt) {
    addDefinition("GENANSCA");
    addDefinition("ANT");
    // The participant has no programme of their own, only study order codes 3003 and 3000. The
    // first pending code is run and written both to PROGt and to the stored progt.
    addParticipant(12345678, "ABC", 0, {{"studyord1", 3003}, {"studyord2", 3000}});
    lessons->show();
    EXPECT_EQ(AboutBox->debuglbl->text(), "Build: 3003 , 3000\n0 , 0\n0");
    lessons->ReadyB->click();
    EXPECT_EQ(currentDefinition(), "GENANSCA");
    EXPECT_TRUE(static_cast<QWidget *>(posForm)->isVisible());
    EXPECT_EQ(posForm->biastypeRbox->ItemIndex(), 0);
    EXPECT_EQ(Signin->PROGt->text(), "3003");
    EXPECT_EQ(storedRegs("progt").toInt(), 3003);
    static_cast<QWidget *>(posForm)->hide();

    // "Exit" marks the code done; the next session runs the second one.
    regs().edit();
    // Adding 1000000 to a code marks it done (3003 becomes 1003003), so the next Ready runs 3000
    // instead, matching the pendingStudyProgram rule above.
    regs().fieldByName("studyord1").setInteger(1003003);
    ASSERT_TRUE(regs().post());
    lessons->show();
    lessons->ReadyB->click();
    EXPECT_EQ(currentDefinition(), "ANT");
    EXPECT_EQ(Signin->PROGt->text(), "3000");
}

TEST_F(HubTest, Programme200ReachesEachOfItsFourDefinitions) {
    const QStringList four{"PLOVA1", "PLOVA2", "PLOVA3", "PLOVA4"};
    for (const QString &d : four)
        addDefinition(d);
    addParticipant(12345678, "ABC", 200);
    // A fixed seed makes the 200 random choices repeatable. Four equal definitions would average
    // 50 launches each, so more than 25 for every one shows that all four are reached with no
    // heavy bias.
    seedRandom(5);
    std::map<QString, int> counts;
    for (int i = 0; i < 200; ++i) {
        lessons->show();
        lessons->ReadyB->click();
        ASSERT_TRUE(form("DPROBEform")->isVisible());
        form("DPROBEform")->hide();
        ++counts[currentDefinition()];
    }
    ASSERT_EQ(counts.size(), 4u);
    for (const QString &d : four)
        EXPECT_GT(counts[d], 25) << d.toStdString();
}

TEST_F(HubTest, CurriculumShowsOpenSessionsWithTheLastActive) {
    // Flag t2 opens session 2 on top of session 1, so only the first two tabs are shown and the
    // second is active. The s<n>t<m> fields give button captions.
    addParticipant(12345678, "ABC", 150, {{"t2", 1}, {"s1t1", "Faces first"}, {"s2t5", "Quiz two"}});
    lessons->show();
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(tabVisible(lessons->SessionTabs[n - 1]), n <= 2) << n;
    EXPECT_FALSE(tabVisible(lessons->ExpTab));
    EXPECT_FALSE(tabVisible(lessons->SetupTab));
    EXPECT_EQ(lessons->PageControl1->currentWidget(), lessons->SessionTabs[1]);
    // In these tests cusession is the programme times ten plus the session number: 150 and session
    // 2 give 1502, 153 and session 9 give 1539.
    EXPECT_EQ(lessons->cusession, 1502);
    EXPECT_EQ(lessons->SessionButtons[0][0]->text(), "Faces first");
    EXPECT_EQ(lessons->SessionButtons[1][4]->text(), "Quiz two");
    // Slot 2 of session 2 is hidden in this programme; the quiz button is then expected at y 185.
    EXPECT_FALSE(lessons->SessionButtons[1][2]->isVisibleTo(lessons));
    EXPECT_EQ(lessons->SessionButtons[1][4]->y(), 185);
}

TEST_F(HubTest, TodaysAssignmentOpensTheNextSession) {
    addParticipant(12345678, "ABC", 154, {{"t2", 1}, {"t3", 1}});
    lessons->show();
    EXPECT_FALSE(tabVisible(lessons->SessionTabs[3]));
    // Slot 3 of session 3 is the day's assignment. It shows assform, stamps session 1543 and
    // stores t4, so the next showing of the hub opens tab 4 and makes it active.
    lessons->SessionButtons[2][3]->click();
    EXPECT_TRUE(form("assform")->isVisible());
    EXPECT_FALSE(lessons->isVisible());
    EXPECT_EQ(lessons->cusession, 1543);
    EXPECT_EQ(storedRegs("t4").toInt(), 1);
    form("assform")->hide();
    lessons->show();
    EXPECT_TRUE(tabVisible(lessons->SessionTabs[3]));
    EXPECT_EQ(lessons->PageControl1->currentWidget(), lessons->SessionTabs[3]);
}

TEST_F(HubTest, SessionButtonsStampTheirOwnSession) {
    addDefinition("DPTRAINN");
    addParticipant(12345678, "ABC", 153);
    struct Case {
        int slot;
        const char *form;
    };
    // Homework review of 153 runs the dot probe (lesson form hidden) and opens the next session.
    const Case cases[] = {{1, "Assess"}, {2, "Lesson"}, {4, "Quizform"}, {0, "DPROBEform"}};
    // Sessions 1 and 9 to 12 cover the start and the end of the range. In the cases, slot 0 comes
    // last for each session because the homework review also opens the next session.
    for (int n : {1, 9, 10, 11, 12}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "session " << n << " slot " << c.slot);
            lessons->show();
            lessons->SessionButtons[n - 1][c.slot]->click();
            EXPECT_TRUE(form(c.form)->isVisible());
            EXPECT_EQ(lessons->cusession, 1530 + n);
            form(c.form)->hide();
        }
    }
    // The review of session 11 sets t12. Session 12 has no next flag (nextSessionFlag(12) is
    // empty), so t13 stays zero.
    EXPECT_EQ(storedRegs("t12").toInt(), 1);
    EXPECT_EQ(storedRegs("t13").toInt(), 0);
}

TEST_F(HubTest, ExperimenterButtonsAndChoiceGroupsLaunchAtOnce) {
    for (const char *d : {"dotp", "FLANKER", "POSA", "LEXDECB2", "INTPRAC"})
        addDefinition(d);
    addParticipant(12345678, "ABC", 105);
    struct Case {
        const char *page, *caption;
        // Choice groups are found by title and buttons by caption, on the experimenter page named
        // by page.
        int item; // -1: a button; else the item of the choice group named by caption
        const char *definition, *form;
    };
    const Case cases[] = {
        {"Probe detection", "Faces", -1, "dotp", "DPROBEform"},
        {"Posner", "ERN train", -1, "FLANKER", "posForm"},
        {"Interpretation", "AAIPRAC", -1, "INTPRAC", "Inttrain"},
        {"Posner", "SP (Posner)", 1, "POSA", "posForm"},
        {"Priming/NPR", "Homographs", 5, "LEXDECB2", "lexdecform"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        lessons->show();
        lessons->showAllTabs();
        QWidget *page = nullptr;
        for (int i = 0; i < lessons->ExpPages->count(); ++i)
            if (lessons->ExpPages->tabText(i) == c.page) page = lessons->ExpPages->widget(i);
        ASSERT_NE(page, nullptr);
        if (c.item < 0) {
            QPushButton *b = buttonWithText(page, c.caption);
            ASSERT_NE(b, nullptr);
            b->click();
        } else {
            RadioGroup *g = groupWithTitle(page, c.caption);
            ASSERT_NE(g, nullptr);
            g->button(c.item)->click();
            // After a choice starts a task, the group is cleared to no selection, so the same item
            // can be clicked again.
            EXPECT_EQ(g->ItemIndex(), -1);
        }
        EXPECT_EQ(currentDefinition(), c.definition);
        EXPECT_TRUE(form(c.form)->isVisible());
        EXPECT_FALSE(lessons->isVisible());
        form(c.form)->hide();
    }
}

TEST_F(HubTest, ChangeStudyStoresProgrammeAndResetsSessionsAtOnce) {
    addParticipant(12345678, "ABC", 105, {{"t2", 1}, {"t5", 1}, {"dphave", 1}});
    struct Case {
        int choice;
        int stored;
        const char *answers[2]; // cohort, place for 3080
    };
    // Searches cohorts 1 to 200 for one where ranarrayAt(c, 3) is nonzero, and a second lambda
    // below searches for one where it is zero. Both fall back to 1, so the 3080 cases take both
    // branches only when such cohorts exist.
    const int cohortWithGroup = [] {
        for (int c = 1; c <= 200; ++c)
            if (ranarrayAt(c, 3) != 0) return c;
        return 1;
    }();
    const int cohortWithout = [] {
        for (int c = 1; c <= 200; ++c)
            if (ranarrayAt(c, 3) == 0) return c;
        return 1;
    }();
    const std::string withGroup = std::to_string(cohortWithGroup), without = std::to_string(cohortWithout);
    // Choosing 3080 asks two questions (cohort, then place "3") and stores 3063 or 3062 depending
    // on the cohort. The other choices are stored unchanged.
    const Case cases[] = {
        {3041, 3041, {nullptr, nullptr}},
        {150, 150, {nullptr, nullptr}},
        {3080, 3063, {withGroup.c_str(), "3"}},
        {3080, 3062, {without.c_str(), "3"}},
    };
    lessons->show();
    lessons->showAllTabs();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        if (c.answers[0]) {
            dialogs.push(ui::Answer::withText(c.answers[0]));
            dialogs.push(ui::Answer::withText(c.answers[1]));
        }
        int index = -1;
        const auto &items = changeStudyItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].first == c.choice) index = int(i);
        ASSERT_GE(index, 0);
        // Every change sets t1 to 1, clears the later session flags, retitles the group "Changed"
        // and clears its selection. dphave is cleared as well, as checked after the loop.
        lessons->ChangeStudyRG->button(index)->click();
        EXPECT_EQ(storedRegs("progt").toInt(), c.stored);
        EXPECT_EQ(Signin->PROGt->text(), QString::number(c.stored));
        EXPECT_EQ(storedRegs("t1").toInt(), 1);
        EXPECT_EQ(storedRegs("t2").toInt(), 0);
        EXPECT_EQ(storedRegs("t5").toInt(), 0);
        EXPECT_EQ(lessons->ChangeStudyRG->title(), "Changed");
        EXPECT_EQ(lessons->ChangeStudyRG->ItemIndex(), -1);
    }
    EXPECT_EQ(storedRegs("dphave").toInt(), 0);
}

TEST_F(HubTest, ShellFormLeadsBackToTheHub) {
    // A programme whose form has no controls of its own yet.
    const vesk::ReadyLaunch *launch = nullptr;
    // Looks for a ready launch whose form has no child widgets, apart from a backToHubB left by an
    // earlier showing, with one definition, no text-file choice and no idiographic flag. If none
    // qualifies, the test is skipped.
    for (const vesk::ReadyLaunch &l : vesk::readyLaunchTable()) {
        QWidget *f = vesk::hub::formByName(l.form);
        const auto children = f ? f->findChildren<QWidget *>() : QList<QWidget *>();
        const bool shell = std::all_of(children.begin(), children.end(), [](QWidget *w) {
            return w->objectName() == QLatin1String("backToHubB"); // added by an earlier showing
        });
        if (f && shell && l.definitions.size() == 1 && !l.options.chooseTextFile &&
            l.options.idiographicFlag.isEmpty()) {
            launch = &l;
            break;
        }
    }
    if (!launch) GTEST_SKIP() << "every launched form has controls";
    addDefinition(launch->definitions.first());
    addParticipant(12345678, "ABC", launch->program);
    lessons->show();
    lessons->ReadyB->click();
    QWidget *shell = vesk::hub::formByName(launch->form);
    ASSERT_TRUE(shell->isVisible()) << launch->form.toStdString();
    // A form with no controls of its own gets a backToHubB, which hides it and shows the hub
    // again.
    auto *back = shell->findChild<QPushButton *>("backToHubB");
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_FALSE(shell->isVisible());
    EXPECT_TRUE(lessons->isVisible());
    // A real form (with controls of its own) gets no such button.
    lessons->ReadyB->click();
    EXPECT_EQ(lessons->findChild<QPushButton *>("backToHubB"), nullptr);
}

TEST_F(HubTest, HiddenTabsToggle) {
    addParticipant(12345678, "ABC", 105);
    lessons->show();
    lessons->HiddenTabsB->click();
    QWidget *dlg = form("PasswordDlg");
    EXPECT_TRUE(dlg->isVisible());
    // HiddenTabsB opens the password dialog in mode 3, with the password derived from today's
    // date.
    EXPECT_EQ(PasswordDlg->whatodo, 3);
    EXPECT_EQ(PasswordDlg->pvalue, staff::revealTabsPassword(QDate::currentDate()));
    dlg->hide();
    // Opening every tab sets showtab to 2. Pressing the button again sets it back to 1 and hides
    // both the experimenter tab and the first session tab.
    lessons->showAllTabs();
    EXPECT_EQ(lessons->showtab, 2);
    EXPECT_TRUE(tabVisible(lessons->ExpTab));
    lessons->HiddenTabsB->click();
    EXPECT_EQ(lessons->showtab, 1);
    EXPECT_FALSE(tabVisible(lessons->ExpTab));
    EXPECT_FALSE(tabVisible(lessons->SessionTabs[0]));
}

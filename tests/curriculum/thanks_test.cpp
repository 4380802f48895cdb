/*
 * Checks where the program goes after the Thanks screen. It first tests the pure hub::thanksRoute
 * decision over a table of cases, then drives the real Thanks form through HubTest and reads that
 * fixture's participants, forms and programEnds counter. The form tests show Thanks, press
 * Continue or close it, and check which form became visible. The last two tests check the debrief
 * text and the translated captions.
 */
#include "app/kelpounit.h"
#include "curriculum/hublogic.h"
#include "hubfixture.h"

#include <QPushButton>

using namespace vesk;
using vesk::test::HubTest;
using R = vesk::hub::ThanksRoute;

// Each row gives the programme, the count before, the days since registration and assessord, then
// the expected route, the count after and cusession (nullopt when none is set). Programme 151
// steps through its stages by count: 0 goes to Lesson and becomes 1, 1 goes to Questionnaires and
// becomes 2, and 2 ends the programme and stays 2. The 179 rows at 100024 and 100025 days sit on
// either side of a change of route.
TEST(ThanksRoutes, ByProgrammeCountDaysAndStage) {
    struct Case {
        int program, count;
        qint64 days;
        int assessord;
        R route;
        int countAfter;
        std::optional<int> cusession;
    };
    const Case cases[] = {
        {104, 0, 0, 0, R::Lesson, 0, 1041},
        {141, 3, 0, 0, R::Lesson, 3, 1411},
        {150, 0, 0, 0, R::Questionnaires, 1, 1501},
        {152, 1, 0, 0, R::EndProgram, 1, std::nullopt},
        {151, 0, 0, 0, R::Lesson, 1, std::nullopt},
        {151, 1, 0, 0, R::Questionnaires, 2, std::nullopt},
        {151, 2, 0, 0, R::EndProgram, 2, std::nullopt},
        {153, 0, 0, 0, R::EndProgram, 0, std::nullopt},
        // 170-179: the questionnaire windows after registration, then the hub.
        {170, 0, 2, 0, R::Hub, 1, std::nullopt},
        {170, 0, 4, 0, R::Questionnaires, 1, std::nullopt},
        {170, 0, 6, 1, R::Hub, 1, std::nullopt},
        {175, 0, 10, 0, R::Questionnaires, 1, std::nullopt},
        {175, 0, 11, 1, R::Questionnaires, 1, std::nullopt},
        {175, 0, 17, 2, R::Hub, 1, std::nullopt},
        {179, 0, 24, 2, R::Questionnaires, 1, std::nullopt},
        {179, 0, 25, 3, R::Questionnaires, 1, std::nullopt},
        {179, 0, 100024, 0, R::Questionnaires, 1, std::nullopt},
        {179, 0, 100025, 0, R::Hub, 1, std::nullopt},
        {170, 1, 6, 0, R::Hub, 1, std::nullopt},
        {180, 0, 6, 0, R::Hub, 0, std::nullopt},
        {3003, 0, 6, 0, R::Hub, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        // thanksRoute takes plain values and returns the decision, so these cases need no database
        // or forms.
        const hub::ThanksDecision d = hub::thanksRoute(c.program, c.count, c.days, c.assessord);
        EXPECT_EQ(d.route, c.route) << c.program << " count " << c.count << " days " << c.days;
        EXPECT_EQ(d.count, c.countAfter) << c.program << " count " << c.count;
        EXPECT_EQ(d.cusession, c.cusession) << c.program;
    }
}

TEST_F(HubTest, ThanksFormOfProgramme151LessonThenQuestionnairesThenEnd) {
    // Runs the same 151 sequence through the form: the first two ends show Lesson and then Assess,
    // and only the third calls the programme end, leaving thnksuserwhere at 2.
    addParticipant(12345678, "ABC", 151);
    const char *expected[] = {"Lesson", "Assess"};
    for (const char *name : expected) {
        Thanks->show();
        Thanks->ContinueB->click();
        EXPECT_FALSE(Thanks->isVisible());
        EXPECT_TRUE(form(name)->isVisible()) << name;
        form(name)->hide();
    }
    EXPECT_EQ(programEnds, 0);
    Thanks->show();
    Thanks->close(); // closing routes as "Continue" does
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(Thanks->thnksuserwhere, 2);
}

TEST_F(HubTest, ThanksFormOfProgramme170ByDaysSinceRegistration) {
    struct Case {
        int daysAgo, assessord;
        const char *shown;
    };
    const Case cases[] = {{2, 0, "lessons"}, {6, 0, "Assess"}, {6, 1, "lessons"}, {12, 1, "Assess"}};
    int sid = 12345000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.daysAgo);
        // Each case gets its own sid. Its registration date is set back one more minute, so the
        // elapsed time is clearly past daysAgo whole days rather than on the edge.
        addParticipant(++sid, "ABC", 170,
                       {{"tdate", QDateTime::currentDateTime().addDays(-c.daysAgo).addSecs(-60)},
                        {"assessord", c.assessord}});
        // Reset so that each participant's first Continue counts as the first end in this run.
        Thanks->thnksuserwhere = 0;
        Thanks->show();
        Thanks->ContinueB->click();
        EXPECT_TRUE(form(c.shown)->isVisible());
        form(c.shown)->hide();
        // Later ends of this run go to the hub.
        Thanks->show();
        Thanks->ContinueB->click();
        EXPECT_TRUE(lessons->isVisible());
        lessons->hide();
    }
}

TEST_F(HubTest, ThanksShowsTheDefinitionsDebrief) {
    addDefinition("POSA", {{"debrief", "Well done, that was the last block."}});
    addParticipant(12345678, "ABC", 3001);
    ASSERT_TRUE(findDefinition("POSA"));
    Thanks->show();
    EXPECT_EQ(Thanks->Label1->text(), "Well done, that was the last block.");
    // Plain text format means any markup in a definition's debrief is shown as typed.
    EXPECT_EQ(Thanks->Label1->textFormat(), Qt::PlainText);
    Thanks->ContinueB->click();
    EXPECT_TRUE(lessons->isVisible());
}

TEST_F(HubTest, SwedishLocaleTextsOnHubAndThanks) {
    addParticipant(12345678, "ABC", 105);
    const QLocale before = userLocale();
    setUserLocale(QLocale(QLocale::Swedish, QLocale::Sweden));
    lessons->show();
    Thanks->show();
    const QString ready = lessons->ReadyB->text(), thanks = Thanks->Label1->text(),
                  button = Thanks->ContinueB->text();
    // Switching to English and showing both forms again checks that the captions are set on each
    // show, not only once.
    setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    lessons->hide();
    lessons->show();
    Thanks->hide();
    Thanks->show();
    // Restored before any check, so later tests keep the locale they started with.
    setUserLocale(before);
    EXPECT_EQ(ready, "Starta träning");
    EXPECT_EQ(thanks, "Tack!");
    EXPECT_EQ(button, "Fortsätt");
    EXPECT_EQ(lessons->ReadyB->text(), "Click when Ready\n(or close if done)");
    EXPECT_EQ(Thanks->ContinueB->text(), "Continue");
}

// The game's ways in and out: a simulated participant in any game definition, a
// definition that cannot be read, and the program's end while a game runs.
#include "posformfixture.h"

#include "markers/radiogroup.h"

#include <QCoreApplication>
#include <QDir>
#include <QRadioButton>

using namespace vesk;
using namespace vesk::attention;
using vesk::test::PosformTest;

namespace {
QStringList storedTrials(const QString &faces) {
    return faces.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// An experimenter dry-runs any game with a simulated participant: on the trial
// timer when the definition has a trial length, otherwise at the simulated
// participant's mean speed; the timer fires in virtual time as it would for real.
TEST_F(PosformTest, SimulatedParticipantPlaysEveryGameDefinition) {
    struct Case {
        const char *name, *simulate, *framewidth;
        double minimumTrialMs; // virtual time from one probe to the next at least
    };
    const Case cases[] = {{"GENANSCA", "1", "0", 1250 + 500 + 600}, // demo game, no trial length
                          {"MYGAME", "2", "800", 800},              // no waits, the timer paces it
                          {"ANS", "1", "1500", 1500}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        addDefinition(
            QLatin1String(c.name),
            {{"simulate", c.simulate}, {"framewidth", c.framewidth}, {"end", "12"}, {"simaccu", "96"}});
        launch(QLatin1String(c.name));
        typeWords(demoWords());
        form->donebtn->click();
        form->choiceRGroup->button(1)->click(); // "New Game"
        ASSERT_TRUE(form->engine().state().playing) << form->lastStartMessage();
        ASSERT_TRUE(form->Timer1->isActive()) << "the simulated participant is waiting to answer";
        const double started = clock->nowMs();
        for (int i = 0; i < 400 && form->isVisible(); ++i)
            clock->runFor(250);
        ASSERT_FALSE(form->isVisible()) << "the game ran to its end";
        EXPECT_TRUE(Thanks->isVisible());
        EXPECT_GE(clock->nowMs() - started, 11 * c.minimumTrialMs);
        const QStringList lines = storedTrials(assessFaces().last());
        ASSERT_EQ(lines.size(), 12);
        for (const QString &l : lines) {
            const QStringList f = l.split(QLatin1Char(','));
            EXPECT_EQ(f.value(6), QLatin1String(c.name));
            EXPECT_TRUE(f.value(14) == QLatin1String("91") || f.value(14) == QLatin1String("92") ||
                        f.value(14) == QLatin1String("9"))
                << l;
            EXPECT_GT(f.value(27).toInt(), 300) << "a simulated reaction time around 600 ms: " << l;
            EXPECT_LT(f.value(27).toInt(), 1000) << l;
        }
        Thanks->hide();
    }
}

// A live participant of a game other than "ANS" is never timed out by the timer.
TEST_F(PosformTest, LiveParticipantOfAnotherGameIsNotTimedOut) {
    addDefinition(QStringLiteral("GENANSCA"), {{"framewidth", "1000"}});
    launch(QStringLiteral("GENANSCA"));
    typeWords(demoWords());
    form->donebtn->click();
    form->choiceRGroup->button(1)->click();
    ASSERT_TRUE(form->engine().state().playing);
    clock->runFor(10000);
    EXPECT_EQ(form->engine().state().pi, 0) << "the participant is still on the first trial";
}

// A definition whose field cannot be read: one clear message naming it, then back to
// the hub, with no session row and no empty form left open.
TEST_F(PosformTest, UnreadableDefinitionLeavesForTheHub) {
    // A column the game cannot use, and a trial list with a line the variant cannot
    // run (even though the game would play the participant's own list).
    struct Case {
        QMap<QString, QString> columns;
        const char *named; // what the message names besides the definition
    };
    const Case cases[] = {{{{"FixD", "fast"}}, "FixD"},
                          {{{"trials", "1,a,1,1,1,1\n17,oops,notanumber,,"}}, "line 2"},
                          {{{"whatexp", "2"}, {"trials", "1,a,b,c,9,x,1,x,100"}}, "field 5"}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named);
        dialogs.clear();
        const QString name = QStringLiteral("BADGAME%1").arg(++n);
        addDefinition(name, c.columns);
        lessons->hide();
        launch(name);
        QCoreApplication::processEvents();
        ASSERT_EQ(dialogs.log().size(), 1u);
        EXPECT_TRUE(dialogs.log()[0].text.contains(QLatin1String("BADGAME"))) << dialogs.log()[0].text;
        EXPECT_TRUE(dialogs.log()[0].text.contains(QLatin1String(c.named))) << dialogs.log()[0].text;
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(lessons->isVisible());
        EXPECT_FALSE(Thanks->isVisible());
        EXPECT_TRUE(assessFaces().isEmpty()) << "nothing stored for a run that never began";
    }

    // Mended in the editor, the same launch works.
    addDefinition(QStringLiteral("GOODGAME"));
    launch(QStringLiteral("GOODGAME"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->whatexp(), 3);
}

// The program ends while a game runs (the quit that SIGTERM or the end of the
// session sends closes every window; tests/e2e sends a real one to a process): with autosave 0 the game is
// saved and exported under its automatic name, no dialog is asked, and no window stays open to hold the
// program's end.
TEST_F(PosformTest, ProgramEndDuringAGameSavesItWithoutAsking) {
    addDefinition(QStringLiteral("ANS"), {{"autosave", "0"}});
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    form->choiceRGroup->button(1)->click();
    ASSERT_TRUE(form->engine().state().playing);
    for (int t = 0; t < 3; ++t)
        key(form->ANSupdownbtn, direction() == 1 ? Qt::Key_Left : Qt::Key_Right);
    lessons->hide();
    dialogs.clear();

    form->programEnds(); // as the application's quit event tells it (the process test sends a real one)
    form->close();

    EXPECT_TRUE(dialogs.log().empty()) << dialogs.texts().join(" | ").toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(Thanks->isVisible()) << "a window shown now would cancel the program's end";
    const QStringList games = QDir(home.path()).entryList({QStringLiteral("*.cgm")}, QDir::Files);
    ASSERT_EQ(games.size(), 1) << "exported under its automatic name";
    EXPECT_TRUE(games[0].startsWith(QLatin1String("12ABC_"))) << games[0].toStdString();
    auto summary = openTable(QStringLiteral("summary"));
    EXPECT_EQ(summary->recordCount(), 1) << "the saved-games row";
    const QStringList faces = assessFaces();
    ASSERT_EQ(faces.size(), 1);
    EXPECT_EQ(storedTrials(faces[0]).size(), 3);
}

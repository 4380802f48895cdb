// A participant's path through the real forms: registration and sign-in, the
// attention-training game launched as the hub launches it, a simulated game in
// virtual time, the thanks form, and the run stored under the participant.
#include "app/clock.h"
#include "curriculum/signinfixture.h"
#include "curriculum/thanks.h"
#include "data/definition.h"
#include "markers/eegform.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/posform.h"
#include "tasks/inhibition/soundfrm.h"

#include "app/forms.h"
#include "app/settings.h"
#include "app/startup.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "data/dataset.h"
#include "data/demostudy.h"
#include "data/study.h"
#include "markers/radiogroup.h"
#include "support/testhome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <csignal>
#include <cstdio>

using namespace vesk;

namespace {

// Sign-in fixture extended with the thanks, sound, marker and game forms, each held in an optional
// GlobalForm so it is built only once the base setup has succeeded; members are destroyed in
// reverse order of declaration, so the game form goes first and the clock last.
class AttentionPath : public test::SigninTest {
  protected:
    void SetUp() override {
        SigninTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so this check keeps
        // the forms from being built on a broken fixture.
        if (HasFatalFailure()) return;
        thanks_.emplace(Thanks, new TThanks());
        sound_.emplace(soundfrm, new Tsoundfrm());
        markerForm_.emplace(EEGform, new TEEGform());
        game_.emplace(posForm, new TPosform());
    }
    void TearDown() override {
        // Every top-level window is hidden first, so no form shown by the game or the thanks step
        // stays visible into the base teardown or a later test.
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
        SigninTest::TearDown();
    }
    // Declared before the forms, so it is constructed before them and outlives them.
    ScopedVirtualClock clock;
    std::optional<test::GlobalForm<TThanks>> thanks_;
    std::optional<test::GlobalForm<Tsoundfrm>> sound_;
    std::optional<test::GlobalForm<TEEGform>> markerForm_;
    std::optional<test::GlobalForm<TPosform>> game_;
};

} // namespace

TEST_F(AttentionPath, RegisteredParticipantPlaysASimulatedGameToTheThanksForm) {
    ASSERT_TRUE(registerViaForm(QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("ABC"),
                                QStringLiteral("150"), QStringLiteral("ada"), QStringLiteral("pw")));
    ASSERT_TRUE(signInViaForm(QStringLiteral("ada"), QStringLiteral("pw")));
    // The IDs shown on the sign-in form after signing in are the ones the stored run must carry.
    const QString sid = signin->sidhold->text(), sida = signin->sidahold->text();
    ASSERT_FALSE(sid.isEmpty());
    // The session number set on the hub here is expected back in the run's session column and in
    // field 3 of every result line.
    hub->cusession = 2;

    // The game's definition, as the demo study or the editor stores it.
    db::Dataset &exp = definitions();
    ASSERT_TRUE(exp.append());
    // Every value goes in as a string through setString, decimals such as 0.8 and 5.20 included;
    // "end" is 60, the same as the number of result lines checked below.
    const std::pair<const char *, const char *> columns[] = {{"name", "ANS"},
                                                             {"whatexp", "3"},
                                                             {"randomize", "1"},
                                                             {"FixD", "300"},
                                                             {"PrimeD", "500"},
                                                             {"MaskD", "325"},
                                                             {"MinRT", "150"},
                                                             {"MaxRT", "2000"},
                                                             {"fixt", "0"},
                                                             {"InputDev", "2"},
                                                             {"stypes", "0"},
                                                             {"idiographic", "1"},
                                                             {"Leaveon", "1"},
                                                             {"DoubleS", "0"},
                                                             {"whatisit", "1"},
                                                             {"respwindow", "20"},
                                                             {"stmdirection", "3"},
                                                             {"framewidth", "1500"},
                                                             {"ttype", "0"},
                                                             {"break", "0"},
                                                             {"end", "60"},
                                                             {"rlevelchange", "6"},
                                                             {"clevelchange", "10"},
                                                             {"alevelchange", "20"},
                                                             {"mlevelchange", "3"},
                                                             {"blevelchange", "40"},
                                                             {"winaccu", "0.8"},
                                                             {"autosave", "0"},
                                                             {"dosound", "0"},
                                                             {"simulate", "1"},
                                                             {"simmeanrt", "600"},
                                                             {"simsd", "100"},
                                                             {"simaccu", "95"},
                                                             {"simVTR", "20"},
                                                             {"simVTP", "10"},
                                                             {"somVTNC", "0"},
                                                             {"simVUR", "0"},
                                                             {"simVUP", "0"},
                                                             {"simVUNC", "0"},
                                                             {"simVPR", "30"},
                                                             {"simVPP", "10"},
                                                             {"simVPNC", "0"},
                                                             {"simflankeru", "10"},
                                                             {"simflankert", "20"},
                                                             {"simflankerp", "5"},
                                                             {"EEG", "0"},
                                                             {"dispcolor", "0"},
                                                             {"doboxes", "1"},
                                                             {"boxborder", "0"},
                                                             {"probecolor", "0.24"},
                                                             {"fixationcolor", "0.24"},
                                                             {"wordcolor", "5.20"},
                                                             {"inst", "Attention game\nWatch the cross."}};
    for (const auto &[column, value] : columns)
        exp.fieldByName(QLatin1String(column)).setString(QLatin1String(value));
    // The row must be posted before findDefinition, which then has to find it by the name ANS.
    ASSERT_TRUE(exp.post());

    // The hub's launch: locate, show the task, hide the hub.
    ASSERT_TRUE(findDefinition(QStringLiteral("ANS")));
    // Same order as the hub's own launch: the game shown, then the hub hidden.
    posForm->show();
    hub->hide();
    EXPECT_TRUE(posForm->windowTitle().contains(QStringLiteral("My Code")));
    const QStringList words{"happy", "love",  "peace", "joy",   "kiss",  "death", "fear", "pain",
                            "war",   "shame", "chair", "table", "paper", "door",  "lawn"};
    // Fifteen words are typed into the word boxes and confirmed with the done button before the
    // game is started.
    for (int i = 0; i < 15; ++i)
        posForm->wordEdits[static_cast<size_t>(i)]->setText(words[i]);
    posForm->donebtn->click();
    posForm->ANSstartbtnClick();
    // If the trial timer did not start, the failure shows the message the game gave at start.
    ASSERT_TRUE(posForm->Timer1->isActive()) << posForm->lastStartMessage().toStdString();

    // The simulated participant answers on the trial timer, at participant speed.
    const double started = clock->nowMs();
    // Time is driven by hand: each step moves the virtual clock by the timer's own interval and
    // then runs the timer handler directly, so simulated answers come at participant speed with no
    // real waiting. The 200-step cap ends the loop even if the game never hides itself.
    for (int t = 0; t < 200 && posForm->isVisible(); ++t) {
        clock->advanceMs(posForm->Timer1->interval());
        posForm->Timer1Timer();
    }
    EXPECT_TRUE(Thanks->isVisible());
    EXPECT_FALSE(posForm->isVisible());
    // With 60 trials at 1500 ms each, at least 90000 ms of virtual time must pass between the
    // start and the thanks form.
    EXPECT_GE(clock->nowMs() - started, 60 * 1500.0) << "every trial took at least the trial length";

    auto assess = openTable(QStringLiteral("assess"));
    // Exactly one run row is expected in the assess table, tied to this participant and session
    // and with a non-null end date.
    ASSERT_EQ(assess->recordCount(), 1);
    ASSERT_TRUE(assess->first());
    EXPECT_EQ(assess->fieldByName(QStringLiteral("sid")).asString(), sid);
    EXPECT_EQ(assess->fieldByName(QStringLiteral("sida")).asString(), sida);
    EXPECT_EQ(assess->fieldByName(QStringLiteral("session")).asInteger(), 2);
    EXPECT_FALSE(assess->fieldByName(QStringLiteral("edate")).isNull()) << "the run was closed";
    // Splitting on runs of CR and LF with empty parts skipped turns "a\r\nb\r\n" into two lines,
    // so either line-end style and a trailing break all work.
    const QStringList lines = assess->fieldByName(QStringLiteral("faces"))
                                  .asString()
                                  .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 60);
    int levelMax = 0;
    for (int t = 0; t < 60; ++t) {
        const QStringList f = lines[t].split(QLatin1Char(','));
        // Each result line has 79 comma-separated fields: the 1-based trial number first, then the
        // sid, and the session in field 3.
        ASSERT_EQ(f.size(), 79);
        EXPECT_EQ(f[0], QString::number(t + 1));
        EXPECT_EQ(f[1], sid);
        EXPECT_EQ(f[3], QStringLiteral("2"));
        // The largest value in field 15 across the 60 lines must reach at least 1.
        levelMax = std::max(levelMax, f[15].toInt());
    }
    EXPECT_GE(levelMax, 1) << "an accurate simulated participant climbs";
    // Every stored line must also appear in the hub's Memo1 text.
    for (const QString &l : lines)
        EXPECT_TRUE(hub->Memo1->toPlainText().contains(l));
}

// ---- The program's end during a game, in a process of its own ----------------
//
// The parent builds the demo study and starts this test program again as the
// child, which runs the real program's pieces (every form, the termination-signal
// handling, the event loop): it signs in as the demo participant, launches the demo
// game with "Click when Ready" and starts it. The parent then sends SIGTERM. With
// autosave 0 the game must be exported under its automatic name without asking
// (every dialog of the child is logged), and the process must exit by itself.

namespace {
// Set only in the child's environment; its presence turns the skipped child test into a real run.
const char *const kChildVariable = "VESK_E2E_GAME_CHILD";
} // namespace

TEST(AttentionProgramEndChild, PlaysUntilTheProgramEnds) {
    // In an ordinary run of the suite this test is skipped; it runs only when the parent below
    // starts this program again with the variable set.
    if (qEnvironmentVariableIsEmpty(kChildVariable)) GTEST_SKIP() << "the child of AttentionProgramEnd";
    // The child works in the parent's temporary home, passed through VESK_HOME, and builds the
    // forms there before signing in as the demo participant.
    setHomeDir(qEnvironmentVariable("VESK_HOME"));
    createForms();
    // Installed before the event loop, which the parent's SIGTERM is expected to end with a return
    // code of 0.
    quitOnTerminationSignals();
    Signin->show();
    Signin->UsernameE->setText(QStringLiteral("demo"));
    Signin->PasswordE->setText(QStringLiteral("demo"));
    Signin->ContinueB->click();
    ASSERT_TRUE(lessons->isVisible());
    lessons->ReadyB->click();
    ASSERT_TRUE(posForm->isVisible());
    const QStringList words{"happy", "love",  "peace", "joy",   "kiss",  "death", "fear", "pain",
                            "war",   "shame", "chair", "table", "paper", "door",  "lawn"};
    for (int i = 0; i < 15; ++i)
        posForm->wordEdits[static_cast<size_t>(i)]->setText(words[i]);
    posForm->donebtn->click();
    // Choosing "New Game" starts the game; the child asserts it is playing before announcing it.
    posForm->choiceRGroup->button(1)->click(); // "New Game"
    ASSERT_TRUE(posForm->engine().state().playing) << posForm->lastStartMessage().toStdString();
    // The flush matters: stdout here is a pipe to the parent, which C buffers in blocks, and the
    // parent waits for this exact line before sending the signal.
    std::printf("playing %s\n", qPrintable(posForm->engine().definition().name));
    std::fflush(stdout);
    // Blocks in the event loop until the program ends; the printed code is what the parent checks.
    const int rc = QApplication::exec();
    std::printf("program ended %d\n", rc);
    std::fflush(stdout);
}

// Builds the demo study, runs the child on it offscreen, waits until the game is playing, sends
// SIGTERM, then checks that the child ended by itself with code 0, saved one game file without the
// export dialog, and left one summary row.
TEST(AttentionProgramEnd, SigtermDuringTheDemoGameSavesItAndExits) {
    test::TempHome home;
    QString error;
    ASSERT_TRUE(db::createDemoStudy(home.path(), QStringLiteral(VESK_SOURCE_DIR "/assets/demo"), &error))
        << error.toStdString();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("VESK_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The first dialog is answered with ok and later ones take their defaults; every dialog is
    // logged to the child's stderr, which is checked below.
    env.insert(QStringLiteral("VESK_DIALOG_ANSWERS"), QStringLiteral("ok")); // then defaults, all logged
    child.setProcessEnvironment(env);
    // The same test binary, filtered to the child test alone.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AttentionProgramEndChild.PlaysUntilTheProgramEnds")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    // Reads output in one-second waits until "playing" appears, the child stops, or 60 seconds
    // pass, whichever comes first.
    while (!out.contains("playing") && child.state() == QProcess::Running && waited.elapsed() < 60000)
        if (child.waitForReadyRead(1000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("playing GENANSCA"))
        << out.toStdString() << child.readAllStandardError().toStdString();

    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    // Up to 30 seconds for the child to end on its own; if it has not, it is killed so no process
    // outlives the test, and the assertion below then fails.
    const bool ended = child.waitForFinished(30000);
    if (!ended) child.kill();
    out += child.readAllStandardOutput();
    const QString log = QString::fromLocal8Bit(child.readAllStandardError());
    ASSERT_TRUE(ended) << "the program did not end on SIGTERM\n" << log.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << log.toStdString();
    EXPECT_TRUE(out.contains("program ended 0")) << out.toStdString();
    // No export dialog may appear: with autosave 0 the game is saved under its automatic name
    // without asking.
    EXPECT_FALSE(log.contains(QLatin1String("dialog: Export Game"))) << log.toStdString();

    // Exactly one .cgm file must be in the home folder, its name starting with 1001DEM_ and its
    // size above zero.
    const QStringList games = QDir(home.path()).entryList({QStringLiteral("*.cgm")}, QDir::Files);
    ASSERT_EQ(games.size(), 1) << log.toStdString();
    EXPECT_TRUE(games[0].startsWith(QLatin1String("1001DEM_"))) << games[0].toStdString();
    EXPECT_GT(QFileInfo(QDir(home.path()).filePath(games[0])).size(), 0);

    // The saved-games row is in the study the child left.
    db::Database study;
    // The child's study is reopened here with the study password to check that its summary table
    // holds one row.
    study.setFileName(home.file(QLatin1String(db::kMainFile)));
    study.setPassword(db::databasePassword());
    ASSERT_TRUE(study.connect()) << study.lastError().toStdString();
    db::Dataset summary;
    summary.setDatabase(&study);
    summary.setTableName(QStringLiteral("summary"));
    ASSERT_TRUE(summary.open());
    EXPECT_EQ(summary.recordCount(), 1);
}

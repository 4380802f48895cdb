// Sentence interpretation training run end to end: the hub's launch, the
// scenario numbers, a whole run in virtual time per feedback regime, the stored
// trial lines and saved-game row, and the study export read by the analysis.
#include "analysis/analysiscore.h"
#include "analysis/fields.h"
#include "app/rng.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/cdatexport.h"
#include "curriculum/staffaccess.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dataset.h"
#include "data/dbcontrols.h"
#include "data/dbform.h"
#include "data/sidedb.h"
#include "markers/labjackud.h"
#include "support/taskfixture.h"
#include "tasks/interpretation/crtform.h"
#include "tasks/interpretation/crtgamefile.h"
#include "tasks/interpretation/crtstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Splits one stored trial line with the analysis field splitter, so the quoted sentence keeps its
// quotes and its inner comma does not start a new field. Each line must still come to 70 fields,
// and the tests index the result by field number: 0 trial number, 18 side, 20 feedback, 28 time,
// 30 points, 31 level and 33 trials.
QStringList splitFields(const QString &line) {
    analysis::Fields f;
    f.split(line);
    QStringList out;
    for (int i = 0; i < f.size(); ++i)
        out << f[i].toString();
    return out;
}

// Each test pins the random seed to 5, so the sentence order and the side of the desired answer
// repeat from run to run. TearDown releases the seed before the base fixture is torn down.
class CrtFormTest : public test::TaskTest {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        pinSeed(5);
    }
    void TearDown() override {
        unpinSeed();
        TaskTest::TearDown();
    }
    TCRTform *form() { return TaskTest::form<TCRTform>("CRTform"); }

    // Appends n sentences with IDs 501 upwards, so scenario number i selects ID 500 + i. Only the
    // first one has STYPEN 12, which the marker test relies on. Each sentence gets its own word
    // pair, missedN and relazedN spelled as relaxedN, so a test can tell which word is on screen.
    void addSentences(int n) {
        db::Dataset &crt = *DBform->ABSTable5;
        ASSERT_TRUE(crt.open());
        for (int i = 1; i <= n; ++i) {
            ASSERT_TRUE(crt.append());
            // Writes one field of the record that append() has just opened; it must run before
            // post().
            const auto set = [&](const char *c, const QVariant &v) { crt.fieldByName(c).setValue(v); };
            set("ID", 500 + i);
            set("STYPE", "NEUT");
            set("STYPEN", i == 1 ? 12 : 0);
            set("SET", "Q");
            set("AMBIG", QStringLiteral("At the station, sentence %1 waits for the late train").arg(i));
            set("OPT1", QStringLiteral("missed%1").arg(i));
            set("OPT2", QStringLiteral("relaxed%1").arg(i));
            set("OPT3", "o3");
            set("OPT4", "o4");
            set("OPT5", "o5");
            // All eight question fields are filled; the caption checked in the first test shows
            // the first question.
            for (int q = 1; q <= 8; ++q)
                set(QStringLiteral("QUES%1").arg(q).toLatin1().constData(), QStringLiteral("Ask %1?").arg(q));
            set("SOA", 300);
            ASSERT_TRUE(crt.post());
        }
    }
    // MinRT 100 and MaxRT 3000 bound the answer times that are accepted. PrimeD 800, MaskD 100 and
    // PtTISI 400 are the delays that the marker test traces. EEG stays 0 unless a test passes 3 to
    // switch markers on.
    void addCrt(const QString &name, int eeg = 0) {
        addDefinition(name, {{"whatisit", "2"},
                             {"PrimeD", "800"},
                             {"MaskD", "100"},
                             {"PtTISI", "400"},
                             {"fixt", "0"},
                             {"randomize", "1"},
                             {"break", "0"},
                             {"Leaveon", "0"},
                             {"InputDev", "1"},
                             {"MinRT", "100"},
                             {"MaxRT", "3000"},
                             {"alevelchange", "2"},
                             {"EEG", QString::number(eeg)},
                             {"autosave", "1"},
                             {"inst", "Read each sentence."}});
    }
    // Launches, loads the scenario numbers and starts a new game.
    void startGame(const QString &definition, const QString &scenario) {
        // The launch must bring this form to the front before its widgets are touched.
        ASSERT_TRUE(launch(definition, "CRTform"));
        ASSERT_EQ(visibleForm(), form());
        EXPECT_EQ(form()->instMemo->toPlainText(), "Read each sentence.");
        EXPECT_FALSE(form()->StartB->isVisible()); // only after a selection
        // The memo lines are the pre, training and post numbers; Start only shows once they are
        // loaded.
        form()->pretrainpostMemo->setPlainText(scenario);
        click(form()->loadsentbtn);
        ASSERT_TRUE(form()->StartB->isVisible());
        click(form()->StartB);
    }
    // The answer that is desired (or not) for the word on screen.
    void answer(bool desired, double afterMs) {
        // resprand 1 marks a trial where the right button is the desired answer. The helper
        // therefore presses right exactly when desired and threat agree, so a test can ask for a
        // desired or undesired answer without knowing the random side.
        const bool threat = form()->engine().resprand() == 1;
        press(form()->relatedbutton, threat == desired ? Qt::RightButton : Qt::LeftButton, afterMs);
    }
};

} // namespace

// Programme 600 with one pre sentence and two training sentences: 3 sentences × 2 trials give 6
// trials, and the two pre trials carry no feedback.
TEST_F(CrtFormTest, AnswerDependentRunStoresLinesSummaryAndHandsOver) {
    // These values reappear in fields 3 to 5 (sid, sida, session) and field 26 (programme) of each
    // line.
    signIn({.sid = 12345678, .sida = "ABC", .programme = 600, .session = 3});
    addSentences(3);
    addCrt("CRT");
    startGame("CRT", "1\n2,3\n");
    // The run is counted as soon as Start is clicked, before any answer.
    EXPECT_EQ(runCount(), 1);
    EXPECT_TRUE(form()->relatedbutton->isVisible());
    EXPECT_EQ(form()->relatedbutton->text(), "Ask 1? (related) / (unrelated)");
    // The final set lists the pre numbers first, then the training numbers.
    EXPECT_EQ(form()->finalsetL->text(), "1,2,3");

    // pre "1": no feedback on the first two trials (2 choices x 1 sentence)
    for (int i = 0; i < 6; ++i)
        answer(i != 3, 700);
    // The sixth answer ends the run and hands over to the Thanks form.
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 6);
    // The same six lines reach the hub memo and the form's own Memo4, in the same order.
    EXPECT_EQ(hubMemo(), lines);
    EXPECT_EQ(form()->Memo4->toPlainText().split('\n'), lines);
    QStringList feedback, points, levels;
    for (const QString &line : lines) {
        const QStringList f = splitFields(line);
        // The field count holds even though the sentence text contains a comma.
        ASSERT_EQ(f.size(), 70) << line.toStdString();
        feedback << f[20];
        points << f[30];
        levels << f[31];
        EXPECT_EQ(f.mid(3, 3), (QStringList{"12345678", "ABC", "3"}));
        EXPECT_EQ(f[8], "CRT");
        EXPECT_TRUE(f[11].startsWith("\"At the station, sentence")) << f[11].toStdString();
        EXPECT_EQ(f[26], "600");
    }
    // feedback from the third trial on; the fourth answer is undesired
    EXPECT_EQ(feedback.join(','), "1,1,2,2,2,2");
    // Pre trials score nothing. A desired answer adds 3 and an undesired one takes 1: 0, 0, then
    // 3, 3 − 1 = 2, 2 + 3 = 5, 5 + 3 = 8.
    EXPECT_EQ(points.join(','), "0,0,3,2,5,8");
    // desired pairs: 2nd, 3rd -> 2 = level 1 at the 3rd (with feedback)
    EXPECT_EQ(levels.join(','), "0,0,1,1,1,1");
    // The end date of the run is written only when the run finishes.
    EXPECT_FALSE(runField("edate").isNull());

    // the saved-game row of the participant
    db::Dataset &sum = *DBform->ABSTable17;
    // The participant's summary is the last row of the saved-game table once the run ends.
    ASSERT_TRUE(sum.open());
    ASSERT_TRUE(sum.last());
    EXPECT_EQ(sum.fieldByName("sid").asInteger(), 12345678);
    EXPECT_EQ(sum.fieldByName("sida").asString(), "ABC");
    EXPECT_EQ(sum.fieldByName("session").asInteger(), 3);
    EXPECT_EQ(sum.fieldByName("points").asInteger(), 8);
    EXPECT_EQ(sum.fieldByName("level").asInteger(), 1);
    EXPECT_EQ(sum.fieldByName("ntot").asInteger(), 6); // the trials played, not one more
    // Five of the six answers were desired, and they are spread over these two count columns.
    EXPECT_EQ(sum.fieldByName("CnegN").asInteger() + sum.fieldByName("CposY").asInteger(), 5);
    EXPECT_EQ(sum.fieldByName("sentpre").asString(), "1");
    EXPECT_EQ(sum.fieldByName("senttrain").asString(), "2,3");
    EXPECT_TRUE(sum.fieldByName("tdate").asDateTime().isValid());
    // Reading the row back gives a Game; scenario[1] holds the training line.
    const crt::Game loaded = crt::loadSummary(sum);
    EXPECT_EQ(loaded.totpoints, 8);
    EXPECT_EQ(loaded.scenario[1], "2,3");

    // the export, decoded and analysed: every line arrives whole
    QTemporaryDir out;
    // Exports the study data for this participant into the temporary folder, which is removed with
    // the QTemporaryDir.
    const cdat::WrittenExport written = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678",
                                                          "ABC", QDateTime::currentDateTime(), out.path());
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    analysis::AnalysisOptions options;
    options.outputDir = out.path();
    analysis::AnalysisCore core(options);
    ASSERT_TRUE(core.parseFile(written.path));
    // The lines land whole in the interpretation table, and only there.
    const QString routed = QString::fromUtf8(core.text(analysis::Kind::Interp).text);
    // Each line is counted once, and each ends with CRLF in the routed text.
    EXPECT_EQ(core.text(analysis::Kind::Interp).lines, lines.size());
    for (const QString &line : lines) {
        EXPECT_TRUE(routed.contains(line + "\r\n")) << line.toStdString();
        EXPECT_FALSE(QString::fromUtf8(core.text(analysis::Kind::Assess).text).contains(line));
    }
    QString all;
    // The saved-game summary is exported too, under some kind, tagged with the crtsummary field.
    for (const analysis::KindInfo &k : analysis::kinds())
        all += QString::fromUtf8(core.text(k.kind).text);
    EXPECT_TRUE(all.contains(",crtsummary,")) << all.left(400).toStdString();
}

TEST_F(CrtFormTest, RegimesFollowTheProgramme) {
    struct Case {
        const char *definition;
        int programme;
        QString feedback;
        int points;
    } cases[] = {
        {"CRTSPACT", 650, "2,2,2,2", 12}, {"CRTSPPLC", 651, "2,2,2,2", 0}, {"CRT", 300, "1,1,1,1", 0}};
    addSentences(2);
    for (const Case &c : cases) {
        // Each case adds its own definition and signs in again. The Thanks form is hidden at the
        // end of each case so the next launch finds this form.
        addCrt(c.definition);
        signIn({.programme = c.programme});
        // The pre line is empty, so all four trials (2 sentences × 2) are training trials.
        startGame(c.definition, "\n1,2\n");
        for (int i = 0; i < 4; ++i)
            answer(true, 600);
        ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks)) << c.definition;
        QStringList fb;
        for (const QString &line : trialLines())
            fb << splitFields(line)[20];
        EXPECT_EQ(fb.join(','), c.feedback) << c.definition;
        EXPECT_EQ(form()->engine().game().totpoints, c.points) << c.definition;
        Thanks->hide();
    }
}

TEST_F(CrtFormTest, KeysAnswerAndEarlyPressesAreIgnored) {
    signIn({.programme = 300});
    addSentences(1);
    addCrt("CRT");
    startGame("CRT", "1\n\n\n");
    // 10 ms is under MinRT 100, so the press is dropped and no line is stored.
    press(form()->relatedbutton, Qt::LeftButton, 10); // under the floor
    EXPECT_TRUE(trialLines().isEmpty());
    // Key 1 answers with the left side, which is stored as 0 in field 18.
    key(Qt::Key_1, 400);
    ASSERT_EQ(trialLines().size(), 1);
    EXPECT_EQ(splitFields(trialLines()[0])[18], "0"); // left
    // The time counts from the word's display: the ignored press 10 ms in, plus the key 400 ms
    // later, gives 410. The dropped press does not restart the clock.
    EXPECT_EQ(splitFields(trialLines()[0])[28], "410");
    // F2 only shows the summary panel; it stores no line, as the count of 2 after Key 2 shows.
    key(Qt::Key_F2, 0);
    EXPECT_TRUE(form()->summaryG->isVisible());
    key(Qt::Key_2, 500);
    ASSERT_EQ(trialLines().size(), 2);
    EXPECT_EQ(splitFields(trialLines()[1])[18], "1");
}

TEST_F(CrtFormTest, SpacePausesUntilOkay) {
    signIn({.programme = 300});
    addSentences(1);
    addCrt("CRT");
    startGame("CRT", "1\n\n\n");
    struct Case {
        ui::Answer answer;
        bool shown;
    } cases[] = {{ui::Answer::cancel(), false}, {ui::Answer::ok(), true}};
    for (const Case &c : cases) {
        // The dialog log is cleared so that each case sees only its own pause message.
        dialogs.clear();
        dialogs.push(c.answer);
        key(Qt::Key_Space, 100);
        EXPECT_EQ(dialogs.texts(), QStringList{"Press Okay to Contuine"});
        EXPECT_EQ(form()->relatedbutton->isVisible(), c.shown);
        if (!c.shown) { // while paused a press answers nothing
            press(form()->relatedbutton, Qt::LeftButton, 300);
            EXPECT_TRUE(trialLines().isEmpty());
        }
    }
    // After Ok the first trial is still waiting, so this press stores its one line.
    press(form()->relatedbutton, Qt::LeftButton, 300);
    EXPECT_EQ(trialLines().size(), 1);
}

TEST_F(CrtFormTest, ScenarioNumbersLoadFromAFileAndBuildTheSelection) {
    addSentences(3);
    addCrt("CRT");
    ASSERT_TRUE(launch("CRT", "CRTform"));
    const QString path = home.file("numbers.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The space after the comma and the trailing blank lines are tolerated: the set becomes 3,1,2,
    // in pre-then-training order.
    f.write("3\n1, 2\n\n");
    f.close();
    // The queued dialog answer supplies the path for the file dialog that the button opens.
    dialogs.push(ui::Answer::withText(path));
    click(form()->loadnumbtn);
    ASSERT_FALSE(dialogs.log().empty());
    EXPECT_EQ(dialogs.log()[0].title, "Load Scenario numbers ");
    EXPECT_EQ(form()->pretrainpostMemo->toPlainText(), "3\n1, 2\n\n");
    click(form()->loadsentbtn);
    EXPECT_EQ(form()->finalsetL->text(), "3,1,2");
    EXPECT_TRUE(form()->StartB->isVisible());
    // a file that cannot be read leaves the numbers as they were
    dialogs.clear();
    // The path names no file, so reading fails and the memo keeps the numbers it had.
    dialogs.push(ui::Answer::withText(home.file("missing.txt")));
    click(form()->loadnumbtn);
    EXPECT_EQ(form()->pretrainpostMemo->toPlainText(), "3\n1, 2\n\n");
    EXPECT_TRUE(dialogs.texts().join('|').contains("could not be read"))
        << dialogs.texts().join('|').toStdString();
}

TEST_F(CrtFormTest, ASelectionNamingNoSentenceStartsNothing) {
    addSentences(2);
    addCrt("CRT");
    // Only sentences 1 and 2 exist, so numbers 8 and 9 select nothing.
    startGame("CRT", "8,9\n\n\n");
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.contains("None of the scenario numbers"))
        << dialogs.texts().join("|").toStdString();
    // No run is counted, and Start stays visible so another selection can be loaded.
    EXPECT_EQ(runCount(), 0);
    EXPECT_TRUE(form()->StartB->isVisible());
}

TEST_F(CrtFormTest, AudioModePlaysTheSentencesRecording) {
    signIn({.programme = 300});
    addSentences(1);
    addCrt("CRT");
    db::SideDatabase side;
    // The side database in the home folder holds the recordings. The row's Filename '501' is the
    // number of sentence ID 501, and its bytes are stored under row ID 7.
    ASSERT_TRUE(side.create(homePath("vesksqlite.db"))) << side.lastError().toStdString();
    ASSERT_TRUE(side.execute("INSERT INTO Veskwav (ID, Filename, fname) VALUES (7, '501', '501.wav')"));
    ASSERT_TRUE(side.storeMedia(db::SideDatabase::Kind::Sounds, 7, QByteArray("RIFFdemo")));
    side.close();
    ASSERT_TRUE(launch("CRT", "CRTform"));
    // Index 1 on both radio groups picks audio presentation and the recording source.
    form()->audioRG->setItemIndex(1);
    form()->soundRG->setItemIndex(1);
    form()->pretrainpostMemo->setPlainText("1");
    click(form()->loadsentbtn);
    click(form()->StartB);
    // Exactly one clip plays, with the stored bytes, in background mode, so the trial goes on
    // while it plays.
    ASSERT_EQ(media.played.size(), 1u);
    EXPECT_EQ(media.played[0].bytes, QByteArray("RIFFdemo"));
    EXPECT_EQ(media.played[0].mode, kit::PlayMode::Background);
    // the listening text gave way to the word
    EXPECT_TRUE(form()->Label1->text().startsWith("missed") || form()->Label1->text().startsWith("relaxed"))
        << form()->Label1->text().toStdString();
}

TEST_F(CrtFormTest, SavedGamesExportImportAndTheirRefusals) {
    signIn({.sid = 12345678, .sida = "ABC", .programme = 600});
    addSentences(2);
    addCrt("CRT");
    // An empty pre line means feedback from the first trial, so four desired answers at 3 each
    // give 12 points.
    startGame("CRT", "\n1,2\n");
    for (int i = 0; i < 4; ++i)
        answer(true, 600);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    // The game file is written when the run ends; its name ends with the level reached, here 1.
    const QString file = form()->lastGameFile();
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString(); // written at the end of the run
    EXPECT_TRUE(file.endsWith("lev_1_lev.icgm")) << file.toStdString();
    const crt::DecodedGameFile saved = crt::readGameFile(file);
    ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
    EXPECT_EQ(saved.file.game.ntot, 4);
    EXPECT_EQ(saved.file.game.totpoints, 12);
    Thanks->hide();

    // another participant's row is not listed
    db::Dataset &sum = *DBform->ABSTable17;
    // A row for another participant with 500 points must not appear in this participant's list.
    ASSERT_TRUE(sum.open() && sum.append());
    sum.fieldByName("sid").setInteger(99999999);
    sum.fieldByName("sida").setString("ZZZ");
    sum.fieldByName("points").setInteger(500);
    ASSERT_TRUE(sum.post());
    ASSERT_TRUE(launch("CRT", "CRTform"));
    click(form()->loadbtn);
    // Only the own row is listed, with its 12 points.
    ASSERT_EQ(form()->savedRows().size(), 1u);
    EXPECT_EQ(form()->savedRows()[0].points, 12);
    EXPECT_TRUE(form()->summaryDBGrid->isVisible());
    // "Delete game" removes the chosen row, and only it
    form()->summaryDBGrid->setCurrentCell(0, 0);
    click(form()->deletegamebtn);
    EXPECT_EQ(form()->summaryDBGrid->rowCount(), 0);
    ASSERT_TRUE(sum.first());
    EXPECT_EQ(sum.recordCount(), 1);
    EXPECT_EQ(sum.fieldByName("sid").asInteger(), 99999999);

    // a foreign, then a tampered file: refused, nothing started
    signIn({.sid = 55555555, .sida = "XYZ", .programme = 600});
    dialogs.clear();
    dialogs.push(ui::Answer::withText(file));
    click(form()->impgamebtn);
    EXPECT_TRUE(dialogs.texts().join("|").contains("This game does not belong to your code"))
        << dialogs.texts().join("|").toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray hex = f.readAll();
    f.close();
    // The file is hex text. Switching the eighth character from the end between 'a' and 'b'
    // damages it without making it unreadable.
    hex[hex.size() - 8] = hex[hex.size() - 8] == 'a' ? 'b' : 'a';
    const QString bad = home.file("bad.icgm");
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(hex);
    b.close();
    signIn({.sid = 12345678, .sida = "ABC", .programme = 600});
    dialogs.push(ui::Answer::withText(bad));
    click(form()->impgamebtn);
    // The damaged file starts no run, so the count stays at the first run's 1.
    EXPECT_EQ(runCount(), 1);

    // the own file carries the game on: points and trials continue
    dialogs.push(ui::Answer::withText(file));
    click(form()->impgamebtn);
    ASSERT_EQ(runCount(), 2);
    answer(true, 600);
    const QStringList f1 = splitFields(trialLines().value(0));
    ASSERT_EQ(f1.size(), 70);
    EXPECT_EQ(f1[30], "15"); // 12 + 3
    EXPECT_EQ(f1[33], "5");  // 4 earlier trials + this one
}

TEST_F(CrtFormTest, AnotherParticipantsGameOpensOnlyInDeveloperMode) {
    signIn({.sid = 12345678, .sida = "ABC", .programme = 600});
    addSentences(2);
    addCrt("CRT");
    crt::Game game;
    game.totpoints = 30;
    game.ntot = 10;
    game.scenario = QStringList{"", "1,2", ""};
    const QString file = home.file("theirs.icgm");
    // A game file written for sid 87654321 with 30 points, 10 trials and training numbers 1,2.
    ASSERT_TRUE(crt::writeGameFile(file, crt::gameFileLines({"87654321", "XYZ", "1", "", "15.56"}, game, 0)));
    ASSERT_TRUE(launch("CRT", "CRTform"));
    // Without developer mode the foreign file is refused; with it, the file is imported and a run
    // starts.
    for (bool developer : {false, true}) {
        setDeveloperMode(developer);
        dialogs.clear();
        dialogs.push(ui::Answer::withText(file));
        click(form()->impgamebtn);
        EXPECT_EQ(dialogs.texts().join('|').contains("This game does not belong to your code"), !developer);
        EXPECT_EQ(runCount(), developer ? 1 : 0);
    }
    // The run started in developer mode goes on after the mode is switched off.
    setDeveloperMode(false);
    answer(true, 600);
    const QStringList f = splitFields(trialLines().value(0));
    ASSERT_EQ(f.size(), 70);
    // 30 + 3 for a desired answer, and 10 + 1 trials.
    EXPECT_EQ(f[30], "33");
    EXPECT_EQ(f[33], "11");
}

TEST_F(CrtFormTest, NewGameAfterTheSavedGamesListCarriesOnTheFormsTotals) {
    signIn({.sid = 12345678, .sida = "ABC", .programme = 600});
    addSentences(2);
    addCrt("CRT");
    startGame("CRT", "\n1,2\n");
    for (int i = 0; i < 4; ++i)
        answer(true, 600);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    Thanks->hide();
    ASSERT_TRUE(launch("CRT", "CRTform"));
    // Opening the saved-games list makes a new game started from this form continue that game's
    // totals.
    click(form()->loadbtn);
    ASSERT_EQ(form()->savedRows().size(), 1u);
    EXPECT_EQ(form()->savedRows()[0].ntot, 4);
    form()->pretrainpostMemo->setPlainText("\n1,2\n");
    click(form()->loadsentbtn);
    click(form()->StartB);
    ASSERT_EQ(runCount(), 2);
    answer(true, 600);
    const QStringList f = splitFields(trialLines().value(0));
    ASSERT_EQ(f.size(), 70);
    EXPECT_EQ(f[30], "15"); // 12 + 3
    // The level comes from the listed game, not from a fresh start.
    EXPECT_EQ(f[31], "1");  // the level of the latest saved game
    EXPECT_EQ(f[33], "5");  // the 4 trials of the first run and this one
}

TEST_F(CrtFormTest, AnInterruptedRunGoesOnWithItsGameSelectionAndDisplay) {
    signIn({.sid = 12345678, .sida = "ABC", .programme = 600, .session = 3});
    addSentences(3);
    addCrt("CRT");
    startGame("CRT", "1\n2,3\n");
    for (int i = 0; i < 3; ++i)
        answer(true, 700);
    // The display is captured before leaving, so the continued run can be compared with it.
    const QString points = form()->pointsL->text(), level = form()->levelL->text();
    const QString caption = form()->relatedbutton->text();
    form()->close(); // left mid-run: three trials stored, no end
    ASSERT_EQ(trialLines().size(), 3);
    Thanks->hide();

    // Another selection is loaded at the next start; the continued run keeps its own.
    dialogs.clear();
    // The queued yes answers the offer to continue the interrupted run.
    dialogs.push(ui::Answer::yes());
    // The new selection is ignored by the continued run: the summary below still holds 1 and 2,3.
    startGame("CRT", "2\n3\n");
    EXPECT_EQ(dialogs.texts(),
              QStringList{"This task was interrupted after 3 trials. Continue where it stopped?"});
    EXPECT_EQ(runCount(), 1);
    // npir counts the trials already done, so the run goes on at the fourth.
    EXPECT_EQ(form()->engine().npir(), 3);
    EXPECT_EQ(form()->pointsL->text(), points);
    EXPECT_EQ(form()->levelL->text(), level);
    EXPECT_EQ(form()->relatedbutton->text(), caption);
    for (int i = 3; i < 6; ++i)
        answer(true, 700);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));

    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 7);
    // The resume marker line sits between the old and new trials and is left out of the field
    // checks.
    EXPECT_TRUE(lines[3].startsWith("resumed,")) << lines[3].toStdString();
    QStringList numbers, positions, pointsSeen;
    for (const QString &line : lines.mid(0, 3) + lines.mid(4)) {
        const QStringList f = splitFields(line);
        ASSERT_EQ(f.size(), 70) << line.toStdString();
        numbers << f[0];
        positions << f[2];
        pointsSeen << f[30];
    }
    // Trial numbers carry on across the interruption.
    EXPECT_EQ(numbers.join(','), "1,2,3,4,5,6");
    EXPECT_EQ(pointsSeen.join(','), "0,0,3,6,9,12"); // feedback from the third trial on
    positions.sort();
    EXPECT_EQ(positions.join(','), "1,1,2,2,3,3"); // each sentence once per pass
    db::Dataset &sum = *DBform->ABSTable17;
    ASSERT_TRUE(sum.open());
    ASSERT_TRUE(sum.last());
    // The summary counts all six trials and 4 × 3 points from the two runs together.
    EXPECT_EQ(sum.fieldByName("ntot").asInteger(), 6);
    EXPECT_EQ(sum.fieldByName("points").asInteger(), 12);
    EXPECT_EQ(sum.fieldByName("sentpre").asString(), "1");
    EXPECT_EQ(sum.fieldByName("senttrain").asString(), "2,3");
}

TEST_F(CrtFormTest, AnInterruptedRunOverAChangedSentenceTableStartsFromItsFirstTrial) {
    signIn({.sid = 12345678, .sida = "ABC", .programme = 600});
    addSentences(3);
    addCrt("CRT");
    startGame("CRT", "1\n2,3\n");
    for (int i = 0; i < 2; ++i)
        answer(true, 700);
    form()->close();
    Thanks->hide();
    db::Dataset &table = *DBform->ABSTable5;
    // Sentence 502 is scenario number 2, a training sentence that the saved state refers to.
    ASSERT_TRUE(table.locate(QStringLiteral("ID"), 502));
    ASSERT_TRUE(table.edit());
    table.fieldByName("AMBIG").setString(QStringLiteral("Another sentence in its place"));
    ASSERT_TRUE(table.post());

    dialogs.clear();
    dialogs.push(ui::Answer::yes());
    startGame("CRT", "1\n2,3\n");
    // The offer is answered yes, but the saved state no longer matches the table, so a second
    // dialog reports a fresh start.
    EXPECT_EQ(dialogs.texts(),
              (QStringList{"This task was interrupted after 2 trials. Continue where it stopped?",
                           "The saved state of the interrupted run could not be read back: the task goes on "
                           "from its first trial."}));
    EXPECT_EQ(runCount(), 1);
    // The run restarts with no trials done.
    EXPECT_EQ(form()->engine().npir(), 0);
}

TEST_F(CrtFormTest, SavedGamesAreListedInTheOrderOfTheirTimes) {
    signIn({.sid = 12345678, .sida = "ABC", .programme = 600});
    db::Dataset &sum = *DBform->ABSTable17;
    // The rows are saved under the signed-in participant's sid and sida.
    const db::RunContext me = db::RunContext::current();
    // saved out of order; "02/01/2027" sorts before "31/12/2026" as text
    const QDateTime times[] = {QDateTime(QDate(2027, 1, 2), QTime(9, 0)),
                               QDateTime(QDate(2026, 12, 31), QTime(9, 0)),
                               QDateTime(QDate(2026, 12, 31), QTime(8, 59, 59))};
    // Each row's points equal its index, so the listed order can be read from the points.
    for (int i = 0; i < 3; ++i) {
        crt::Game g;
        g.totpoints = i;
        ASSERT_TRUE(crt::saveSummary(sum, g, 0, me, times[i]));
    }
    const std::vector<crt::SavedGameRow> rows = crt::listSavedGames(*DBform->ABSDatabase1, "12345678", "ABC");
    ASSERT_EQ(rows.size(), 3u);
    // Rows come back by time, earliest first: times[2] (points 2), times[1], then times[0].
    EXPECT_EQ(std::vector<int>({rows[0].points, rows[1].points, rows[2].points}),
              std::vector<int>({2, 1, 0}));
    // The time reads back exactly, seconds included.
    EXPECT_EQ(rows[0].tdate, times[2]);
    // A different sida lists nothing, even with the same sid.
    EXPECT_TRUE(crt::listSavedGames(*DBform->ABSDatabase1, "12345678", "ABD").empty());
}

TEST_F(CrtFormTest, OnlyStaffReachTheSqlPages) {
    addSentences(2);
    addCrt("CRT");
    ASSERT_TRUE(launch("CRT", "CRTform"));
    QTabWidget *pages = form()->PageControl1;
    const auto visible = [&](QWidget *page) { return pages->isTabVisible(pages->indexOf(page)); };
    // All four staff pages are hidden for a participant.
    for (QWidget *page : {form()->sentencesPage, form()->importPage, form()->allsentPage, form()->sentPage})
        EXPECT_FALSE(visible(page));
    EXPECT_EQ(form()->allsentGrid->model()->rowCount(), 0); // not bound for a participant
    // a participant guessing: refused, and the page's actions do nothing
    dialogs.push(ui::Answer::withText("guess"));
    click(form()->staffbtn);
    EXPECT_FALSE(form()->staffAdmitted());
    EXPECT_FALSE(visible(form()->importPage));
    form()->sqlMemo->setPlainText("DELETE FROM CRT");
    // Calling the slot directly while not admitted changes nothing: both sentences remain.
    form()->exesqlbtnClick();
    EXPECT_EQ(DBform->ABSTable5->recordCount(), 2);
    // the experimenter's password opens them
    dialogs.push(ui::Answer::withText(staff::reportPassword()));
    click(form()->staffbtn);
    EXPECT_TRUE(visible(form()->importPage));
    EXPECT_TRUE(visible(form()->allsentPage));
    EXPECT_TRUE(visible(form()->sentPage));
    // both sentence grids show the table; only the second one can be edited
    ASSERT_EQ(form()->allsentGrid->model()->rowCount(), 2);
    ASSERT_EQ(form()->sentGrid->model()->rowCount(), 2);
    // The AMBIG column is found by its header, not by a fixed position.
    const int ambig = [&] {
        for (int c = 0; c < form()->sentGrid->model()->columnCount(); ++c)
            if (form()->sentGrid->model()->headerData(c, Qt::Horizontal).toString() == "AMBIG") return c;
        return -1;
    }();
    ASSERT_GE(ambig, 0);
    const QModelIndex cell = form()->sentGrid->model()->index(1, ambig);
    // The two grids show the same data. The first refuses edits, and an edit made through the
    // second shows in the first.
    EXPECT_FALSE(form()->allsentGrid->model()->flags(cell) & Qt::ItemIsEditable);
    ASSERT_TRUE(form()->sentGrid->model()->setData(cell, "A new sentence, typed by staff", Qt::EditRole));
    EXPECT_EQ(form()->allsentGrid->model()->index(1, ambig).data().toString(),
              "A new sentence, typed by staff");

    // The whole text is taken as one table name, which does not exist, so nothing is dropped and
    // the missing-table message appears.
    form()->tablenameE->setText("CRT; DROP TABLE regs");
    dialogs.clear();
    form()->dropcrtbtnClick();
    EXPECT_EQ(dialogs.texts(), QStringList{"There is no Table to drop"});
    // a typed query shows its rows in the result grid
    form()->sqlMemo->setPlainText("SELECT ID, AMBIG FROM CRT ORDER BY ID");
    form()->exesqlbtnClick();
    QTableWidget *result = form()->sqlresultGrid;
    ASSERT_EQ(result->rowCount(), 2);
    ASSERT_EQ(result->columnCount(), 2);
    EXPECT_EQ(result->horizontalHeaderItem(1)->text(), "AMBIG");
    // The rows come back in ID order, so the first row is sentence 501.
    EXPECT_EQ(result->item(0, 0)->text(), "501");
    EXPECT_EQ(result->item(1, 1)->text(), "A new sentence, typed by staff");
    EXPECT_EQ(form()->sqlstatusL->text(), "2 row(s)");
    form()->sqlMemo->setPlainText("DELETE FROM CRT");
    form()->exesqlbtnClick();
    // The DELETE empties the table, reports the two changed rows and refreshes the grid.
    EXPECT_EQ(DBform->ABSTable5->recordCount(), 0);
    EXPECT_EQ(form()->sqlstatusL->text(), "2 row(s) changed");
    EXPECT_EQ(form()->allsentGrid->model()->rowCount(), 0);
    // a typed statement may even drop the sentence table under the grids
    form()->sqlMemo->setPlainText("DROP TABLE CRT");
    // A typed DROP removes the table itself; the grid then shows no rows.
    form()->exesqlbtnClick();
    EXPECT_FALSE(DBform->ABSDatabase1->tableExists("CRT"));
    EXPECT_EQ(form()->sentGrid->model()->rowCount(), 0);
    // leaving the form closes the pages again
    form()->hide();
    ASSERT_TRUE(launch("CRT", "CRTform"));
    EXPECT_FALSE(visible(form()->importPage));
}

TEST_F(CrtFormTest, MarkersReachTheSimulatedU3AtTheirTimes) {
    // The marker output goes to the simulated device, whose event log is cleared first so only
    // this run is seen.
    setSetting("markers/labjack", "simulated");
    labjack::simulatedU3().clearEvents();
    signIn({.programme = 300});
    addSentences(1); // STYPEN 12: sentence-onset code 8
    // EEG 3 switches markers on for this definition.
    addCrt("CRT", 3);
    startGame("CRT", "1\n\n\n");
    // The side is read before answering, because the word code and the answer code depend on it.
    const bool threat = form()->engine().resprand() == 1;
    answer(true, 600);
    // Lines raised together form one code on EIO0-7 (channels 8-15); codes 16
    // and up are wired as the trigger connector needs (17 -> 0x20, 21 -> 0x60).
    const auto code = [](int mask) {
        // A pulse on channel 13 alone gives mask 1 << 13, shifted by 8 to 0x20 = 32, which is 16
        // or more, so the code is 15 + 32 / 16 = 17.
        const int v = mask >> 8;
        return v < 16 ? v : 15 + v / 0x10;
    };
    std::vector<std::pair<double, int>> pulses; // (start us, raised lines)
    for (const labjack::LineEvent &e : labjack::simulatedU3().events()) {
        // Only rising edges on real lines count; lines raised at the same microsecond are merged
        // into one pulse.
        if (e.channel < 0 || e.level != 1) continue;
        if (pulses.empty() || pulses.back().first != e.us) pulses.push_back({e.us, 0});
        pulses.back().second |= 1 << e.channel;
    }
    QStringList got;
    for (const auto &[us, mask] : pulses)
        got << QStringLiteral("%1@%2").arg(code(mask)).arg(qRound((us - pulses[0].first) / 1000.0));
    // fixation (U3 code 2), onset after 400 ms, word after 800 + 100 ms, question
    // after the 300 ms SOA, the answer 600 ms later, then SOA, the rest of the
    // 2500 ms cycle, the 100 ms lead and the next fixation; each pulse lasts 5 ms.
    const QStringList expected = {"2@0",
                                  "8@405",
                                  QStringLiteral("%1@1310").arg(threat ? 11 : 12),
                                  "21@1615",
                                  QStringLiteral("%1@2220").arg(threat ? 16 : 17),
                                  "2@4525"};
    // More pulses follow the next fixation; only the first six are compared.
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(got.mid(0, int(expected.size())), expected) << got.join(' ').toStdString();
}

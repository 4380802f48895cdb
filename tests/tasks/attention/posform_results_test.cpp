// The attention form's saved-games grid, game files and summary page, driven
// through its named controls over a real study, in virtual time.
#include "app/clock.h"
#include "app/rng.h"
#include "attentiontesting.h"
#include "curriculum/signinfixture.h"
#include "data/definition.h"
#include "markers/radiogroup.h"
#include "sshserver.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/gamestore.h"
#include "tasks/attention/posform.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTableWidget>
#include <QValueAxis>
#include <QXYSeries>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::attention;
namespace vt = vesk::test;
namespace at = vesk::attention::test;

namespace {

class GameResultsForm : public vt::StudyTest {
  protected:
    void SetUp() override {
        StudyTest::SetUp();
        if (HasFatalFailure()) return;
        pinSeed(7);
        // Installs a fresh TDBform as the global DBform; emplacing into the optional ties the
        // global's lifetime to this fixture.
        dbform_.emplace(DBform, new TDBform());
        signin_.emplace(Signin, new TSignin());
        // The sign-in code fields give the participant code 12 and ABC, which automatic game file
        // names begin with, as "12ABC_" in the export checks.
        Signin->sidhold->setText("12");
        Signin->sidahold->setText("ABC");
        Signin->PROGt->setText("155");
        Signin->Label1->setText("15.56");
        // The game's definition, current in the definitions table.
        auto exp = openTable("EXP");
        // The definition row is inserted and posted before the form is created, so
        // findDefinition("POSA") succeeds and the form starts with a current definition.
        ASSERT_TRUE(exp->insert());
        exp->fieldByName("name").setString("POSA");
        QMap<QString, QString> columns = at::gameColumns();
        columns["whatexp"] = "3";
        // Copies only the columns the EXP table actually has; any other key in gameColumns() is
        // skipped.
        for (auto it = columns.begin(); it != columns.end(); ++it)
            if (exp->findField(it.key())) exp->fieldByName(it.key()).setString(it.value());
        ASSERT_TRUE(exp->post());
        ASSERT_TRUE(findDefinition("POSA"));
        // The form is created last, after DBform and Signin exist, and form is a raw alias into
        // the optional that owns it.
        form_.emplace(posForm, new TPosform());
        form = &**form_;
        form->show();
        ASSERT_EQ(form->engine().context().sid, "12");
        // Clears dialogs shown during start-up so each test counts only its own messages.
        dialogs.clear();
    }
    void TearDown() override {
        // Hides the form before the optionals destroy it.
        if (form) form->hide();
        unpinSeed();
    }
    // Plays nothing: sets the values a saved game carries.
    void setGame(int level, int ntot) {
        GameState &s = form->engine().mutableState();
        s.level = level;
        s.ntot = ntot;
        s.pi = 0;
        s.totpoints = level * 10;
    }
    // Matches a substring of a logged dialog's text or its title, so callers can pass part of a
    // message.
    bool messageShown(const QString &text) const {
        for (const auto &r : dialogs.log())
            if (r.text.contains(text) || r.title.contains(text)) return true;
        return false;
    }

    // Virtual time and scripted dialogs live for the whole fixture; the dialogs log every message
    // and supply queued answers in order.
    ScopedVirtualClock clock;
    ui::ScriptedDialogs dialogs;
    // Members are destroyed in reverse order, so the game form goes first, then Signin, then
    // DBform.
    std::optional<vt::GlobalForm<TDBform>> dbform_;
    std::optional<vt::GlobalForm<TSignin>> signin_;
    std::optional<vt::GlobalForm<TPosform>> form_;
    TPosform *form = nullptr;
};

} // namespace

TEST_F(GameResultsForm, SavedGamesLoadTheChosenRowAndDeleteTheSelectedOne) {
    setGame(7, 700);
    form->SavegamebtnClick();
    setGame(9, 900);
    form->SavegamebtnClick();
    setGame(3, 300);
    form->SavegamebtnClick();
    ASSERT_EQ(openTable("summary")->recordCount(), 3);

    setGame(0, 0);
    // With level and ntot zeroed, the only source of level 9 afterwards is the load itself.
    form->ANSloadbtnClick();
    auto *grid = form->findChild<QTableWidget *>("summaryDBGrid");
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->rowCount(), 3);
    // Rows are listed by trial count, highest first: 900, 700, 300, so row 0 column 2 shows 900.
    EXPECT_EQ(grid->item(0, 2)->text(), "900");
    EXPECT_EQ(form->engine().state().level, 9) << "the game with the most trials is loaded";
    EXPECT_EQ(form->engine().state().ntot, 900);

    // An older game only after a typed "Yes".
    grid->setCurrentCell(2, 0);
    // A "No" answer leaves level 9 in place; the lowercase "yes" shows the answer is accepted
    // regardless of case.
    dialogs.push(ui::Answer::withText("No"));
    form->summaryDBGridDblClick();
    EXPECT_EQ(form->engine().state().level, 9);
    dialogs.push(ui::Answer::withText("yes"));
    form->summaryDBGridDblClick();
    EXPECT_EQ(form->engine().state().level, 3);
    EXPECT_TRUE(messageShown("Are you sure you want to load an old (not your last) game?"));

    // Delete takes the row selected in the grid.
    grid->setCurrentCell(1, 0);
    form->DeletegamebtnClick();
    EXPECT_EQ(grid->rowCount(), 2);
    const auto left = listSavedGames(db, "12", "ABC");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].game.ntot, 900);
    EXPECT_EQ(left[1].game.ntot, 300);
}

// A save that fails is told once, by the form, and nothing else speaks up.
TEST_F(GameResultsForm, AFailedSaveIsReportedOnce) {
    setGame(7, 700);
    // Dropping the summary table makes the next save fail inside the database layer.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE summary")));
    dialogs.clear();
    // Emptied so the later check sees only errors raised by this save.
    vesk::test::RecordedErrors::messages().clear();
    form->SavegamebtnClick();
    ASSERT_EQ(dialogs.log().size(), 1u) << dialogs.texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.log()[0].text.startsWith("The game could not be saved: "));
    EXPECT_TRUE(vesk::test::RecordedErrors::messages().isEmpty())
        << vesk::test::RecordedErrors::messages().join("|").toStdString();
}

TEST_F(GameResultsForm, ExportAsksForANameAndImportRefusesWhatIsNotOurs) {
    setGame(14, 1400);
    // autosave 0: a save dialog names the file; ".cgm" is added.
    dialogs.push(ui::Answer::withText(home.file("mine")));
    form->expgamesbtnClick();
    EXPECT_EQ(form->lastGameFile, home.file("mine.cgm"));
    const DecodedGame mine = readGameFile(home.file("mine.cgm"));
    ASSERT_TRUE(mine.ok()) << mine.error;
    EXPECT_EQ(mine.game.level, 14);
    EXPECT_FALSE(messageShown("upload")) << "no upload without autosave";
    // A folder chosen as the name writes nothing (not even a file beside it).
    dialogs.clear();
    // An empty file name makes the answer the home folder itself; the form must refuse it rather
    // than write "<home>.cgm" beside the folder.
    dialogs.push(ui::Answer::withText(home.file("")));
    form->expgamesbtnClick();
    EXPECT_TRUE(messageShown("Please type a name for the game file."));
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(home.path()) + ".cgm"));

    // autosave on: the automatic name in the export folder, no dialog, no upload
    // unless "Upload" is chosen.
    form->engine().setDefinition(at::gameDefinition({{"autosave", "1"}}, "POSA"));
    form->exportFolder = home.file("exports");
    ASSERT_TRUE(QDir().mkpath(form->exportFolder));
    form->choiceRGroup->setItemIndex(0);
    dialogs.clear();
    form->expgamesbtnClick();
    EXPECT_TRUE(dialogs.log().empty());
    EXPECT_EQ(QFileInfo(form->lastGameFile).path(), home.file("exports"));
    EXPECT_TRUE(QFileInfo(form->lastGameFile).fileName().startsWith("12ABC_"));
    // The automatic name ends with the level and trial count, here 14 and 1400.
    EXPECT_TRUE(form->lastGameFile.endsWith("_lev_14_ntot_1400_f.cgm")) << form->lastGameFile;
    EXPECT_TRUE(readGameFile(form->lastGameFile).ok());

    setGame(2, 200);
    GameFile other = mine.game;
    // A copy of a valid game under another participant code must be refused as not belonging to
    // code 12.
    other.sid = "13";
    ASSERT_TRUE(writeGameFile(home.file("other.cgm"), other));
    QFile tampered(home.file("tampered.cgm"));
    ASSERT_TRUE(tampered.open(QIODevice::WriteOnly));
    QByteArray bytes = encodeGameFile(mine.game);
    // One byte of a valid encoding is toggled between '0' and '1', so the file no longer decodes
    // as a usable game.
    bytes[20] = bytes[20] == '0' ? '1' : '0';
    tampered.write(bytes);
    tampered.close();

    struct Case {
        const char *file, *message;
    };
    for (const Case &c : {Case{"other.cgm", "This game does not belong to your code"},
                          Case{"tampered.cgm", "This game file cannot be used"}}) {
        dialogs.clear();
        dialogs.push(ui::Answer::withText(home.file(c.file)));
        form->impgamebtnClick();
        EXPECT_TRUE(messageShown(c.message)) << c.file;
        // Level 2 was set just before, so seeing it here shows a refused import left the current
        // game untouched.
        EXPECT_EQ(form->engine().state().level, 2) << c.file << ": the current game stays";
    }

    dialogs.clear();
    dialogs.push(ui::Answer::withText(home.file("mine.cgm")));
    form->impgamebtnClick();
    EXPECT_EQ(form->engine().state().level, 14);
    // The import takes ntot from the file's record, which reads 1399 for this game even though
    // 1400 was set before export.
    EXPECT_EQ(form->engine().state().ntot, 1399); // the record's count of trials
}

TEST_F(GameResultsForm, SummariesFillTheChartsAndTheLevelGrid) {
    GameFile g;
    g.sid = "12";
    g.sida = "ABC";
    g.version = "15.56";
    g.biasType = "0";
    g.date = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    ASSERT_TRUE(QDir().mkpath(home.file("games")));
    for (int level : {15, 30}) {
        g.level = level;
        // With mean 500 + level, level 30 gives posbias 530 / 3, the y value checked at series
        // point 1.
        g.words.neutral.mean[1] = 500 + level; // posbias = (500 + level) / 3
        ASSERT_TRUE(writeGameFile(home.file(QStringLiteral("games/12ABC_%1.cgm").arg(level)), g));
    }
    dialogs.push(ui::Answer::withText(home.file("games/12ABC_15.cgm")));
    form->plotsummarybtnClick();

    auto *grid = form->findChild<QTableWidget *>("StringGrid3");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 130);
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), "Level");
    // Row 1 is the level-30 file, and the level column shows two decimals.
    EXPECT_EQ(grid->item(1, 3)->text(), "30.00");
    EXPECT_EQ(grid->columnWidth(1), 90);

    auto *chart = form->findChild<QChartView *>("summaryChart1");
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->chart()->series().size(), 1);
    auto *series = qobject_cast<QXYSeries *>(chart->chart()->series().first());
    ASSERT_TRUE(series);
    ASSERT_EQ(series->count(), 2);
    EXPECT_DOUBLE_EQ(series->at(1).x(), 30);
    EXPECT_DOUBLE_EQ(series->at(1).y(), 530.0 / 3);
    EXPECT_TRUE(chart->chart()->title().contains("Version: 15.56"));

    // "Bar" switches the series kind; "Y Axis Range" sets every vertical axis.
    form->PlottypeRGroup->setItemIndex(1);
    form->PlottypeRGroupClick();
    EXPECT_EQ(chart->chart()->series().first()->type(), QAbstractSeries::SeriesTypeBar);
    // Index 4 of the range group gives a vertical range of -500 to 500 on every chart.
    form->YAxisRGroup->setItemIndex(4);
    form->YAxisRGroupClick();
    auto *y = qobject_cast<QValueAxis *>(chart->chart()->axes(Qt::Vertical).first());
    ASSERT_TRUE(y);
    EXPECT_EQ(y->max(), 500);
    EXPECT_EQ(y->min(), -500);

    // The level grid starts hidden; ticking the box shows it together with the send-data button.
    EXPECT_TRUE(grid->isHidden());
    form->showgridcBox->setChecked(true);
    form->showgridcBoxClick();
    EXPECT_FALSE(grid->isHidden());
    EXPECT_FALSE(form->senddatabtn->isHidden());
}

TEST_F(GameResultsForm, UploadAndDownloadReportWhatReallyHappened) {
    // Skips the test when no SSH server is available for the upload.
    REQUIRE_SSH_SERVER();
    gametest::ServerGameFolder folder;
    ASSERT_TRUE(folder.made().ok()) << folder.made().message;
    // Port and host key point the form's transfer at the test server and let it verify that
    // server.
    setSetting("upload/port", gametest::server().port);
    setSetting("upload/hostkey", gametest::server().hostKey);
    const QString user = gametest::server().user, password = gametest::server().password;

    setGame(5, 500);
    // The manual export is named 12ABC_manual, the file later uploaded and downloaded.
    dialogs.push(ui::Answer::withText(home.file("12ABC_manual")));
    form->expgamesbtnClick();
    ASSERT_EQ(form->lastGameFile, home.file("12ABC_manual.cgm"));

    dialogs.clear();
    // Mode 1 uploads lastGameFile to the server folder, and the test confirms it with a local copy
    // of that folder.
    EXPECT_TRUE(form->send_cgm_to_server(1, "127.0.0.1", password, user));
    EXPECT_TRUE(messageShown("Upload successful"));
    EXPECT_TRUE(QFileInfo::exists(folder.local("12ABC_manual.cgm")));

    dialogs.clear();
    // Mode 2 downloads the same file into gameDownloadFolder().
    EXPECT_TRUE(form->send_cgm_to_server(2, "127.0.0.1", password, user));
    EXPECT_TRUE(messageShown("Download successful"));
    EXPECT_TRUE(QFileInfo::exists(QDir(TPosform::gameDownloadFolder()).filePath("12ABC_manual.cgm")));

    // A refused log-in is reported as a failure and nothing is copied.
    dialogs.clear();
    // A changed password makes the log-in fail; the call returns false and shows the connection
    // message instead of success.
    EXPECT_FALSE(form->send_cgm_to_server(1, "127.0.0.1", password + "x", user));
    EXPECT_TRUE(messageShown("Problem connecting to the server, are you online?"));
    EXPECT_FALSE(messageShown("Upload successful"));
}

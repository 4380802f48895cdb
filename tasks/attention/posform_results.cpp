// The attention-training form's saved games, game files, server exchange and
// "Get summaries" page. The work is done by the game store; these handlers ask,
// show and hand the results to the engine.
#include "app/session.h"
#include "tasks/attention/posform.h"

#include "analysis/analyzeform.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/settings.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "markers/radiogroup.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/gamestore.h"
#include "tasks/further/zuform.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

using namespace vesk::attention;

// Per-form state of the results pages, held by resultsView and created in setupResultsControls.
// rows keeps each saved game with its database row id, so a grid row index selects the game to
// load or delete. summary and axis keep the last "Get summaries" result, so the charts and the
// level grid can be redrawn without reading the files again.
struct TPosform::ResultsView {
    std::vector<SavedGameRow> rows; // the saved-games grid's rows, in its order
    QListWidget *files = nullptr;   // the game files of the last summary
    // One chart view per summary series, in the order of summaryChartTitles(); PlottypeRGroupClick
    // draws series[i] into charts[i].
    std::array<QChartView *, 5> charts{};
    SummaryResult summary;
    SummaryAxis axis = SummaryAxis::Level;
};

namespace {

const QString kGameFilter = QStringLiteral("Vesk Export files (*.cgm)");
// Shown instead of starting a transfer when vesk::upload::isOnline() reports no connection, both
// before an automatic upload and before a download.
const QString kOffline = QStringLiteral("Internet is not Connected.  Please try sending data later");

// Developer mode lifts the ownership check on imports, lets summaries take in any participant's
// files, and shows the transfer tool's raw output after each remote step.
bool developerMode() {
    return vesk::session().developer;
}

// Creates a named push button with a fixed position and size on parent; the name lets the button
// be found by object name.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &where) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(where);
    return b;
}

// Programmes whose loaded game is announced with the progress picture.
bool announcesLoadedGame(int programme) {
    // Only these programme numbers get the "Your game is ready!" box before a saved game is
    // loaded. Any other number, including 0, returns false and loads without the box.
    switch (programme) {
    case 3062:
    case 3063:
    case 3071:
    case 3074:
    case 3075:
    case 3076:
    case 3078:
    case 3079:
        return true;
    default:
        return false;
    }
}

// The study server and account of the current definition and programme.
struct ServerAccount {
    // All three fields stay empty unless filled below; an empty server is passed on unchanged to
    // the transfer.
    QString server, user, password;
};
// The server comes only from the definition's "cserver1" text. The user and password come from
// vesk::upload::accountFor, given the programme and the definition's "username1"/"password1" pair,
// which stays default-constructed when reading the definition throws.
ServerAccount serverAccount(const QString &definitionName, int programme) {
    ServerAccount a;
    vesk::upload::Account fromDefinition;
    try {
        if (!definitionName.isEmpty()) vesk::findDefinition(definitionName);
        const vesk::Definition def;
        a.server = def.text(QStringLiteral("cserver1"));
        fromDefinition = {def.text(QStringLiteral("username1")), def.text(QStringLiteral("password1"))};
    } catch (const vesk::DefinitionError &) {
        // No definition row: the server stays empty and the transfer is refused.
    }
    // Runs even after a DefinitionError, so the user and password are still set from the programme
    // when the server is empty.
    const vesk::upload::Account acc = vesk::upload::accountFor(programme, fromDefinition);
    a.user = acc.user;
    a.password = acc.password;
    return a;
}

} // namespace

// Must run before any results handler, because those handlers dereference resultsView and the
// controls made here without checking them. A null impexpTab or summaryTab puts its controls
// straight on the form instead.
void TPosform::setupResultsControls() {
    resultsView = std::make_shared<ResultsView>();
    QWidget *io = impexpTab ? impexpTab : this;
    QWidget *sum = summaryTab ? summaryTab : this;

    // Saved games and game files.
    savedGamesGroup = new QGroupBox(QStringLiteral("Saved games"), io);
    savedGamesGroup->setObjectName(QStringLiteral("savedGamesGroup"));
    // Fixed at 200 pixels high; ANSloadbtnClick sets the same height again each time it shows the
    // group.
    savedGamesGroup->setGeometry(5, 5, 760, 200);
    // Seven columns, matching the seven cells that ANSloadbtnClick writes for each saved game.
    summaryDBGrid = new QTableWidget(0, 7, savedGamesGroup);
    summaryDBGrid->setObjectName(QStringLiteral("summaryDBGrid"));
    summaryDBGrid->setHorizontalHeaderLabels(
        {QStringLiteral("tdate"), QStringLiteral("level"), QStringLiteral("ntot"), QStringLiteral("points"),
         QStringLiteral("accuracy"), QStringLiteral("name"), QStringLiteral("session")});
    // Single whole-row selection, so currentRow() in the double-click and delete handlers always
    // names one saved game.
    summaryDBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    summaryDBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    summaryDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    (new QVBoxLayout(savedGamesGroup))->addWidget(summaryDBGrid);
    // Stays hidden until the saved games are first loaded.
    savedGamesGroup->hide();
    connect(summaryDBGrid, &QTableWidget::cellDoubleClicked, this, [this] { summaryDBGridDblClick(); });

    impgamebtn = button(io, "impgamebtn", QStringLiteral("Import game"), {780, 10, 140, 30});
    analyzedatabtn = button(io, "analyzedatabtn", QStringLiteral("Analyze data"), {780, 50, 140, 30});
    connect(impgamebtn, &QPushButton::clicked, this, [this] { impgamebtnClick(); });
    connect(analyzedatabtn, &QPushButton::clicked, this, [this] { analyzedatabtnClick(); });

    // "Get summaries": options, file list, five charts, level grid.
    plotsummarybtn = button(sum, "plotsummarybtn", QStringLiteral("Get summaries"), {345, 10, 130, 30});
    connect(plotsummarybtn, &QPushButton::clicked, this, [this] { plotsummarybtnClick(); });
    // Helper that builds a RadioGroup on the summary page with the given items, the initially
    // selected index and a fixed geometry.
    const auto group = [sum](const char *name, const QString &title, const QStringList &items, int index,
                             const QRect &where) {
        auto *g = new RadioGroup(QLatin1String(name), title, items, index, sum);
        g->setGeometry(where);
        return g;
    };
    XAxisRGroup = group("XAxisRGroup", QStringLiteral("X axis"),
                        {QStringLiteral("Level"), QStringLiteral("Total points"), QStringLiteral("Date")}, 0,
                        {345, 45, 130, 90});
    IncrementalRGroup = group("IncrementalRGroup", QStringLiteral("Incremental?"),
                              {QStringLiteral("No"), QStringLiteral("Yes")}, 0, {345, 140, 130, 65});
    NormalizeRGroup = group("NormalizeRGroup", QStringLiteral("Normaize Bias"),
                            {QStringLiteral("No"), QStringLiteral("Yes")}, 0, {480, 140, 130, 65});
    // Eleven choices, "0", "10" ... "100". Only the chosen index is passed on, as firstLevelIndex;
    // the number shown is not read back.
    QStringList levels;
    for (int i = 0; i <= 10; ++i)
        levels << QString::number(i * 10);
    FirstLevelRGroup =
        group("FirstLevelRGroup", QStringLiteral("First Level"), levels, 0, {615, 5, 120, 200});
    PlottypeRGroup = group("PlottypeRGroup", QStringLiteral("Plot type"),
                           {QStringLiteral("Line"), QStringLiteral("Bar")}, 0, {480, 45, 130, 90});
    // Index 2 selects "100" at start, so the vertical axes begin at -100..100.
    YAxisRGroup = group("YAxisRGroup", QStringLiteral("Y Axis Range"),
                        {QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100"),
                         QStringLiteral("200"), QStringLiteral("500")},
                        2, {740, 5, 110, 200});
    // The axis, increment, normalize and first-level groups have no handler. Changing them takes
    // effect only at the next "Get summaries".
    connect(PlottypeRGroup, &RadioGroup::Click, this, [this] { PlottypeRGroupClick(); });
    connect(YAxisRGroup, &RadioGroup::Click, this, [this] { YAxisRGroupClick(); });

    showgridcBox = new QCheckBox(QStringLiteral("Show Level Grid"), sum);
    showgridcBox->setObjectName(QStringLiteral("showgridcBox"));
    showgridcBox->setGeometry(860, 10, 150, 25);
    connect(showgridcBox, &QCheckBox::clicked, this, [this] { showgridcBoxClick(); });
    // Hidden with the level grid; showgridcBoxClick shows and hides both together.
    senddatabtn = button(sum, "senddatabtn", QStringLiteral("Copy Grid"), {860, 40, 120, 30});
    senddatabtn->hide();
    connect(senddatabtn, &QPushButton::clicked, this, [this] { senddatabtnClick(); });

    auto *files = new QListWidget(sum);
    files->setObjectName(QStringLiteral("summaryFileList"));
    files->setGeometry(860, 80, 300, 125);
    resultsView->files = files;

    // Lays out three charts per row, each 390 pixels apart and 260 pixels between rows. For
    // example, i = 4 gives column 1 and row 1, so x = 395 and y = 470.
    for (size_t i = 0; i < 5; ++i) {
        auto *view = new QChartView(new QChart, sum);
        view->setObjectName(QStringLiteral("summaryChart%1").arg(i + 1));
        view->setGeometry(5 + static_cast<int>(i % 3) * 390, 210 + static_cast<int>(i / 3) * 260, 385, 255);
        view->chart()->setTitle(summaryChartTitles()[static_cast<int>(i)]);
        resultsView->charts[i] = view;
    }

    // Covers the same area as the charts, from y 210 for 515 pixels, so showing it hides them. It
    // starts empty and hidden; zudisplaymatrixClick fills it.
    StringGrid3 = new QTableWidget(0, 0, sum);
    StringGrid3->setObjectName(QStringLiteral("StringGrid3"));
    StringGrid3->setGeometry(5, 210, 1160, 515);
    StringGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid3->hide();
}

// ---- Saved games ----

void TPosform::SavegamebtnClick() {
    // Does nothing without the summary table; a failed save reports through reportResult, so it
    // only warns on stderr while the program ends.
    if (!DBform || !DBform->ABSTable16) return;
    QString error;
    if (!saveGame(*DBform->ABSTable16, engine_->savedGame(), &error))
        reportResult(QStringLiteral("The game could not be saved: %1").arg(error));
}

void TPosform::ANSloadbtnClick() {
    if (!DBform || !DBform->ABSTable16) return;
    vesk::db::Dataset &summary = *DBform->ABSTable16;
    // Opens the summary dataset on demand; if it cannot be opened, nothing is listed and the grid
    // keeps its old rows.
    if (!summary.isOpen() && !summary.open()) return;
    const ParticipantContext &ctx = engine_->context();
    QString error;
    // Replaces the cached rows, so rows and grid always hold the same games in the same order for
    // the double-click and delete handlers.
    resultsView->rows = listSavedGames(*summary.database(), ctx.sid, ctx.sida, &error);
    const auto &rows = resultsView->rows;
    summaryDBGrid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const SavedGame &g = rows[static_cast<size_t>(r)].game;
        // The cells follow the grid's header order: date, level, ntot, points, accuracy, name,
        // session.
        const QStringList cells{g.tdate.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                QString::number(g.level),
                                QString::number(g.ntot),
                                QString::number(g.points),
                                twoDecimals(g.accuracy),
                                g.name,
                                g.session};
        for (int c = 0; c < cells.size(); ++c)
            summaryDBGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    savedGamesGroup->setFixedHeight(200);
    savedGamesGroup->show();
    summaryDBGrid->show();
    // The engine's savedgame flag is set even when the list turns out empty or unreadable.
    engine_->mutableState().savedgame = true;
    if (rows.empty()) {
        // An empty list with an error text means reading failed; an empty list without an error
        // means the participant has no games.
        vesk::ui::ShowMessage(error.isEmpty()
                                  ? QStringLiteral("You have no saved game yet.")
                                  : QStringLiteral("The saved games cannot be read: %1").arg(error));
        return;
    }
    summaryDBGrid->setCurrentCell(0, 0); // the game with the most trials
    // Loads the first row straight away; row 0 skips the confirmation asked for older games.
    summaryDBGridDblClick();
}

void TPosform::summaryDBGridDblClick() {
    const int row = summaryDBGrid->currentRow();
    // Ignores a double-click with no current row or with a row past the cached list.
    if (row < 0 || row >= static_cast<int>(resultsView->rows.size())) return;
    // Any row but the first needs the answer "Yes" or "yes"; a cancelled query or any other text
    // leaves the current game.
    if (row > 0) {
        QString answer;
        if (!vesk::ui::InputQuery(
                QStringLiteral("Are you sure you want to load an old (not your last) game?"),
                QStringLiteral("Enter Yes to load the old game; No to load the last game saved"), answer) ||
            (answer != QLatin1String("Yes") && answer != QLatin1String("yes")))
            return;
    }
    // A copy of the row's game, taken before loadGame changes the engine's state.
    const SavedGame game = resultsView->rows[static_cast<size_t>(row)].game;
    // The progress counts a 240-line list per session, 17 sessions in all.
    const int done = game.ntot + engine_->state().pi + 1;
    if (ntotProgressBar) ntotProgressBar->setValue(done / 240);
    if (progressL)
        progressL->setText(QStringLiteral(" You are at session: %1 ; And %2 percent done!!")
                               .arg(game.ntot / 240)
                               .arg(twoDecimals(done * 100.0 / 4080)));
    if (announcesLoadedGame(engine_->context().programme))
        vesk::ui::messageBox(
            this, QMessageBox::Information, windowTitle(),
            QStringLiteral("Your game is ready! When ready\n\rpress okay to begin\n\rSee above for "
                           "your progress"));
    // Only after the engine has loaded the game are the option boxes, word edits and labels
    // refilled from it. A non-empty message is shown after that refresh.
    const QString message = engine_->loadGame(game);
    optionsFromEngine();
    wordsFromEngine();
    refreshLabels();
    if (!message.isEmpty()) vesk::ui::ShowMessage(message);
}

void TPosform::DeletegamebtnClick() {
    if (!DBform || !DBform->ABSTable16) return;
    // A missing grid counts as no selection, so the same request to load and select is shown.
    const int row = summaryDBGrid ? summaryDBGrid->currentRow() : -1;
    if (row < 0 || row >= static_cast<int>(resultsView->rows.size())) {
        vesk::ui::ShowMessage(QStringLiteral("Please load your games and select the game to delete."));
        return;
    }
    QString error;
    if (!deleteSavedGame(*DBform->ABSTable16, resultsView->rows[static_cast<size_t>(row)].rowId, &error)) {
        vesk::ui::ShowMessage(QStringLiteral("The game could not be deleted: %1").arg(error));
        return;
    }
    // Removed from the cache and the grid together, only after the database delete succeeded, to
    // keep both row lists aligned.
    resultsView->rows.erase(resultsView->rows.begin() + row);
    summaryDBGrid->removeRow(row);
}

// ---- Game files ----

void TPosform::reportResult(const QString &text) {
    // While the program ends, a message box would have no one to close it.
    if (programEnding_)
        qWarning("%s", qPrintable(text)); // the program is closing: nobody to answer a box
    else
        vesk::ui::ShowMessage(text);
}

void TPosform::expgamesbtnClick() {
    const GameFile game = engine_->gameFile();
    // An empty exportFolder (no "Save game location" chosen) falls back to vesk::homeDir().
    const QString folder = exportFolder.isEmpty() ? vesk::homeDir() : exportFolder;
    QString path;
    // At the program's end nobody may be there to answer a file dialog.
    const bool automatic = engine_->definition().autosave != 0 || programEnding_;
    if (automatic) {
        path = automaticGameFileName(folder, game, QDateTime::currentDateTime());
        if (path.isEmpty()) {
            reportResult(
                QStringLiteral("The game cannot be exported: the participant code cannot name a file."));
            return;
        }
    } else {
        const QString chosen =
            vesk::ui::saveFileName(this, QStringLiteral("Export Game"), folder, kGameFilter);
        if (chosen.isEmpty()) return;
        // A chosen folder is refused rather than given the .cgm extension; otherwise the name gets
        // the extension through withGameExtension.
        if (QFileInfo(chosen).isDir()) { // a folder is no file name; never write beside it
            vesk::ui::ShowMessage(QStringLiteral("Please type a name for the game file."));
            return;
        }
        path = withGameExtension(chosen);
    }
    QString error;
    if (!writeGameFile(path, game, &error)) {
        reportResult(error);
        return;
    }
    // Recorded before any upload, because send_cgm_to_server uploads lastGameFile, not the path
    // given here.
    lastGameFile = path;
    if (programEnding_) return; // no upload on the way out: it would hold the program's end
    // Uploads only after an automatic export, and only when the choice group's current item is
    // "Upload".
    if (!automatic || !choiceRGroup || choiceRGroup->itemText() != QLatin1String("Upload")) return;
    if (!vesk::upload::isOnline()) {
        vesk::ui::ShowMessage(kOffline);
        return;
    }
    vesk::ui::ShowMessage(QStringLiteral("Please wait while we upload your data"));
    const ServerAccount a = serverAccount(engine_->definition().name, engine_->context().programme);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The result is not checked here; send_cgm_to_server shows its own success or failure message.
    send_cgm_to_server(1, a.server, a.password, a.user);
    QApplication::restoreOverrideCursor();
}

// sendget 1 uploads lastGameFile. Any other value downloads the participant's games into
// gameDownloadFolder(). Returns false when the log-in test fails, otherwise whether the transfer
// itself succeeded.
bool TPosform::send_cgm_to_server(int sendget, const QString &server, const QString &password,
                                  const QString &username) {
    const vesk::upload::Target target = vesk::upload::targetFor(server, {username, password});
    // The log-in test first; its exit status (not whether it printed) decides.
    const vesk::upload::Result login = vesk::upload::runRemote(target, {QStringLiteral("exit")});
    // The log-in output is shown to developers before the result is judged, so they can see why a
    // failed connection failed.
    if (developerMode()) vesk::ui::ShowMessage(login.message + QLatin1Char('\n') + login.tool.text());
    if (!login.ok()) {
        vesk::ui::ShowMessage(QStringLiteral("Problem connecting to the server, are you online?"));
        return false;
    }
    // This box waits for the participant before the transfer starts.
    vesk::ui::ShowMessage(QStringLiteral("Ready to connect, please press okay"));
    vesk::upload::Result result;
    if (sendget == 1) {
        result = uploadGame(target, lastGameFile);
    } else {
        const ParticipantContext &ctx = engine_->context();
        // Downloads are filtered by the participant's sid and sida, so only that participant's
        // games are asked for.
        result = downloadGames(target, ctx.sid, ctx.sida, gameDownloadFolder()).result;
    }
    if (developerMode()) vesk::ui::ShowMessage(result.message + QLatin1Char('\n') + result.tool.text());
    if (sendget == 1)
        vesk::ui::ShowMessage(result.ok()
                                  ? QStringLiteral("Upload successful")
                                  : QStringLiteral("Problem uploading you data, please try again later"));
    else
        vesk::ui::ShowMessage(result.ok()
                                  ? QStringLiteral("Download successful")
                                  : QStringLiteral("Problem downloading you data, please try again later"));
    return result.ok();
}

QString TPosform::gameDownloadFolder() {
    // Resolved through vesk::homePath each call; getimportgameClick creates the folder when it is
    // missing.
    return vesk::homePath(QStringLiteral("cgmdownloads"));
}

// A download is always followed by the import dialog. The import itself then applies the usual
// checks, including ownership.
void TPosform::getfromserverbtnClick() {
    if (!vesk::upload::isOnline()) {
        vesk::ui::ShowMessage(kOffline);
        return;
    }
    vesk::ui::ShowMessage(QStringLiteral("Please wait while we try to download your data From the cloud"));
    const ServerAccount a = serverAccount(engine_->definition().name, engine_->context().programme);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    send_cgm_to_server(2, a.server, a.password, a.user);
    QApplication::restoreOverrideCursor();
    getimportgameClick(); // also after a download that brought nothing
}

void TPosform::impgamebtnClick() {
    const QString path =
        vesk::ui::openFileName(this, QStringLiteral("Import game"), vesk::homeDir(), kGameFilter);
    if (!path.isEmpty()) importGameFile(path);
}

void TPosform::getimportgameClick() {
    // Makes sure the download folder exists before the dialog opens there, even when no download
    // has happened yet.
    QDir().mkpath(gameDownloadFolder());
    const QString path =
        vesk::ui::openFileName(this, QStringLiteral("Import game"), gameDownloadFolder(), kGameFilter);
    if (!path.isEmpty()) importGameFile(path);
}

bool TPosform::importGameFile(const QString &path) {
    // A file that cannot be decoded is refused with its error, before the ownership check and
    // before the engine is touched.
    const DecodedGame d = readGameFile(path);
    if (!d.ok()) {
        vesk::ui::ShowMessage(QStringLiteral("This game file cannot be used: %1").arg(d.error));
        return false;
    }
    const ParticipantContext &ctx = engine_->context();
    const bool developer = developerMode();
    // Outside developer mode a game whose sid/sida differ from the current participant is refused;
    // in developer mode the engine is told, through the second argument, to accept it.
    if (!developer && !belongsTo(d.game, ctx.sid, ctx.sida)) {
        vesk::ui::messageBox(this, QMessageBox::Information, QStringLiteral("Note"),
                             QStringLiteral("This game does not belong to your code"));
        return false;
    }
    const QString message = engine_->importGame(d.game, developer);
    // The form is refilled from the engine even when the import was refused. The engine keeps its
    // game on refusal, so this shows the unchanged game again.
    optionsFromEngine();
    wordsFromEngine();
    refreshLabels();
    if (!message.isEmpty()) {
        vesk::ui::ShowMessage(message);
        return false;
    }
    return true;
}

// ---- "Get summaries" ----

void TPosform::plotsummarybtnClick() {
    ResultsView &v = *resultsView;
    // Clears the file list and the last summary first. Cancelling the dialog then redraws all five
    // charts empty.
    v.files->clear();
    v.summary = {};
    const QString picked =
        vesk::ui::openFileName(this, QStringLiteral("Get summaries"),
                               exportFolder.isEmpty() ? vesk::homeDir() : exportFolder, kGameFilter);
    if (picked.isEmpty()) {
        PlottypeRGroupClick();
        return;
    }
    // Only the picked file's folder is used; every game file found there enters the summary, not
    // just the one picked.
    const QStringList files = findGameFiles(QFileInfo(picked).absolutePath());
    const ParticipantContext &ctx = engine_->context();
    SummaryOptions o;
    o.sid = ctx.sid;
    o.sida = ctx.sida;
    // The researcher role (Researcher == 1) or developer mode lets the summary include other
    // participants' files. Otherwise the summary's own refusals end up in the "Left out:" lines.
    o.anyParticipant = developerMode() || Researcher == 1;
    // A negative radio index (nothing chosen) falls back to the first item: level on the X axis,
    // first-level index 0.
    o.axis = static_cast<SummaryAxis>(std::max(0, XAxisRGroup->ItemIndex()));
    o.incremental = IncrementalRGroup->ItemIndex() == 1;
    o.normalize = NormalizeRGroup->ItemIndex() == 1;
    o.firstLevelIndex = std::max(0, FirstLevelRGroup->ItemIndex());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    v.summary = summarizeGames(files, o);
    QApplication::restoreOverrideCursor();
    // Keeps the axis the summary was built with, so a later plot-type change labels the X axis
    // correctly even after the X-axis radio has changed.
    v.axis = o.axis;
    for (const QString &f : v.summary.files)
        v.files->addItem(f);
    for (const QString &r : v.summary.refused)
        v.files->addItem(QStringLiteral("Left out: ") + r);
    PlottypeRGroupClick();
    zudisplaymatrixClick();
}

void TPosform::PlottypeRGroupClick() {
    const ResultsView &v = *resultsView;
    // Rebuilds every chart from the stored summary on each call: old series and axes are removed
    // and the axes deleted before the new ones are added.
    const bool bars = PlottypeRGroup->ItemIndex() == 1;
    const QStringList titles = summaryChartTitles();
    const QString xTitle = v.axis == SummaryAxis::Level    ? QStringLiteral("Level")
                           : v.axis == SummaryAxis::Points ? QStringLiteral("Total points")
                                                           : QStringLiteral("Date");
    for (size_t i = 0; i < 5; ++i) {
        QChart *chart = v.charts[i]->chart();
        chart->removeAllSeries();
        for (QAbstractAxis *a : chart->axes()) {
            chart->removeAxis(a);
            delete a;
        }
        chart->setTitle(titles[static_cast<int>(i)] + QStringLiteral("\nVersion: ") + v.summary.version);
        chart->legend()->hide();
        const std::vector<QPointF> &points = v.summary.series[i];
        QAbstractAxis *x = nullptr;
        if (bars) {
            auto *set = new QBarSet(titles[static_cast<int>(i)]);
            auto *categories = new QBarCategoryAxis;
            // In bar mode each point becomes one category. Date x values are read as milliseconds
            // since the epoch and labelled dd/MM/yy; other x values are labelled with their
            // number.
            for (const QPointF &p : points) {
                *set << p.y();
                categories->append(v.axis == SummaryAxis::Date
                                       ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(p.x()))
                                             .toString(QStringLiteral("dd/MM/yy"))
                                       : QString::number(p.x()));
            }
            auto *series = new QBarSeries;
            series->append(set);
            chart->addSeries(series);
            x = categories;
            chart->addAxis(x, Qt::AlignBottom);
            series->attachAxis(x);
        } else {
            auto *series = new QLineSeries;
            for (const QPointF &p : points)
                series->append(p);
            chart->addSeries(series);
            if (v.axis == SummaryAxis::Date) {
                auto *d = new QDateTimeAxis;
                d->setFormat(QStringLiteral("dd/MM/yy"));
                x = d;
            } else {
                x = new QValueAxis;
            }
            chart->addAxis(x, Qt::AlignBottom);
            series->attachAxis(x);
        }
        x->setTitleText(xTitle);
        auto *y = new QValueAxis;
        chart->addAxis(y, Qt::AlignLeft);
        // The series added just above is the chart's first, so the new vertical axis is attached
        // to it; an empty series still gets both axes.
        chart->series().first()->attachAxis(y);
    }
    // Called last because the new vertical axes need the range of the current Y-axis choice.
    YAxisRGroupClick();
}

void TPosform::YAxisRGroupClick() {
    // The chosen text becomes a symmetric range. For example, "50" sets every chart's vertical
    // axis to -50..50.
    const double v = YAxisRGroup->itemText().toDouble();
    for (QChartView *view : resultsView->charts)
        for (QAbstractAxis *a : view->chart()->axes(Qt::Vertical))
            a->setRange(-v, v);
}

void TPosform::showgridcBoxClick() {
    const bool show = showgridcBox->isChecked();
    StringGrid3->setVisible(show);
    senddatabtn->setVisible(show);
    if (show) {
        // Raised because the grid lies over the charts; the instructions panel is hidden so it
        // does not cover it.
        StringGrid3->raise();
        if (instPanel) instPanel->hide();
    }
}

void TPosform::senddatabtnClick() {
    ZUprintgrid(StringGrid3);
}

void TPosform::zudisplaymatrixClick() {
    // The grid is rebuilt from the last summary's matrix, which is empty after a cancelled or
    // not-yet-run summary, leaving only the captions. A row shorter than the captions leaves its
    // last cells empty.
    const QStringList captions = levelGridCaptions();
    const auto &matrix = resultsView->summary.matrix;
    StringGrid3->clear();
    StringGrid3->setColumnCount(static_cast<int>(captions.size()));
    StringGrid3->setRowCount(static_cast<int>(matrix.size()));
    StringGrid3->setHorizontalHeaderLabels(captions);
    for (int c = 0; c < captions.size(); ++c)
        StringGrid3->setColumnWidth(c, levelGridColumnWidth(c));
    for (int r = 0; r < static_cast<int>(matrix.size()); ++r) {
        const QStringList &row = matrix[static_cast<size_t>(r)];
        for (int c = 0; c < row.size(); ++c)
            StringGrid3->setItem(r, c, new QTableWidgetItem(row[c]));
    }
}

void TPosform::analyzedatabtnClick() {
    // Does nothing when no analysis form exists.
    if (analyzeform) analyzeform->show();
}

/*
 * Builds a tabbed developer workbench and wires its controls to handlers for the study database,
 * program settings, the system browser, a test tone and two list tests. The constructor builds the
 * pages and connects the handlers, then starts an asynchronous host lookup. Database handlers
 * reach the database through studyDatabase(), which can be null. They call zu helpers that return
 * error text rather than throwing, and the handlers show that text. One DataSource feeds DBGrid1
 * and DBNavigator1 while table_ owns the dataset behind it, so the source is detached before
 * table_ changes. QueryGrid takes DBGrid1's place for query results.
 */
#include "tasks/further/zuform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/session.h"
#include "app/settings.h"
#include "data/dataset.h"
#include "data/dbcontrols.h"
#include "data/dbform.h"
#include "markers/radiogroup.h"
#include "tasks/further/zutools.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace vesk;

// Default opener. ConnectServerBtnClick and RefreshBtnClick call through it and turn a false
// return into a message.
std::function<bool(const QUrl &)> Tzuform::openUrl = [](const QUrl &url) {
    return QDesktopServices::openUrl(url);
};

namespace {
// Shown verbatim in the read-only NotesMemo on the first page.
const char *const kNotes = "Program codes (the programme number of a participant's registration):\n"
                           "  0   Social anxiety\n"
                           "  1   Tric\n"
                           "  2   Sexual Dysf\n"
                           "  5   New CBT\n"
                           "  9   Screening\n"
                           "  140 Idio with test\n"
                           "\n"
                           "Developer mode is on while the experimenter account is signed in; forms then\n"
                           "offer their diagnostic keys. Markers: EEG 1 serial, 2 parallel, 3 LabJack.\n";
const char *const kSqlFilter = "sql files (*.sql)";
const char *const kAnsFilter = "ANS file (*.cgm *.CGM)";

// A parented button is deleted with its parent, and the object name lets the control be found by
// name.
QPushButton *button(QWidget *parent, const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The page is created without a parent, and addTab makes the tab widget its owner.
QWidget *page(QTabWidget *tabs, const char *name, const char *caption) {
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    tabs->addTab(w, QString::fromLatin1(caption));
    return w;
}

// Null when DBform does not exist; each caller checks for null before using the result.
db::Database *studyDatabase() {
    return DBform ? DBform->ABSDatabase1 : nullptr;
}

// The server's page from the settings: the study web server over HTTPS.
QUrl serverPage() {
    // Whitespace around the configured host is trimmed before setHost, and an unset setting falls
    // back to a built-in host.
    const QString host = settingText(QStringLiteral("web/server"), QStringLiteral("vesk.example.org"));
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host.trimmed());
    url.setPath(QStringLiteral("/veskweb/index.php"));
    return url;
}
} // namespace

Tzuform::Tzuform(QWidget *parent) : VForm(QStringLiteral("zuform"), QStringLiteral("zuform"), parent) {
    // buildPages must run first, because lookUpAddress writes to IpLabel, which buildPages
    // creates.
    buildPages();
    lookUpAddress();
    resize(900, 650);
}

Tzuform::~Tzuform() = default;

void Tzuform::followDeveloperMode() {
    if (session().developer) {
        // Only a hidden form is minimised, so a window the user already restored stays as it is.
        if (!isVisible()) showMinimized();
    } else {
        hide();
    }
}

void Tzuform::lookUpAddress() {
    // The look-up runs in the background; the label fills when it answers.
    IpLabel->setText(QStringLiteral("Computer ip : "));
    // Passing this as the context drops the callback if the form is destroyed before the answer
    // comes. Of several IPv4 addresses, the last one listed wins; with none, the label keeps only
    // its prefix.
    QHostInfo::lookupHost(QHostInfo::localHostName(), this, [this](const QHostInfo &info) {
        QString last;
        for (const QHostAddress &a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) last = a.toString();
        IpLabel->setText(QStringLiteral("Computer ip : ") + last);
    });
}

void Tzuform::buildPages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    IpLabel = new QLabel(this);
    IpLabel->setObjectName(QStringLiteral("IpLabel"));
    // Plain text keeps addresses and table names from being read as rich text.
    IpLabel->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(IpLabel);
    layout->addWidget(PageControl1);

    // "Blue cloud codes"
    QWidget *notes = page(PageControl1, "NotesPage", "Blue cloud codes");
    NotesMemo = new QPlainTextEdit(QString::fromLatin1(kNotes), notes);
    NotesMemo->setObjectName(QStringLiteral("NotesMemo"));
    NotesMemo->setReadOnly(true);
    (new QVBoxLayout(notes))->addWidget(NotesMemo);

    // "SQL": plain text without a length limit.
    QWidget *sql = page(PageControl1, "SQLPage", "SQL");
    SQLMemo = new QPlainTextEdit(sql);
    SQLMemo->setObjectName(QStringLiteral("SQLMemo"));
    SQLMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    MysqlBtn = button(sql, "MysqlBtn", "Connect to mysql");
    auto *sqlLayout = new QVBoxLayout(sql);
    sqlLayout->addWidget(SQLMemo, 1);
    sqlLayout->addWidget(MysqlBtn);

    // "Settings"
    QWidget *settingsPage = page(PageControl1, "SettingsPage", "Settings");
    // Names follow the order of kProgramChoices, so ProgramRadioClick can use the chosen index
    // directly into that array.
    QStringList programs;
    for (const auto &c : zu::kProgramChoices)
        programs << QString::fromLatin1(c.name);
    ProgramRadio = new RadioGroup(QStringLiteral("ProgramRadio"), QStringLiteral("Choose program:"), programs,
                                  -1, settingsPage);
    ConvertNumBtn = button(settingsPage, "ConvertNumBtn", "VOZ to number");
    ConvertStrBtn = button(settingsPage, "ConvertStrBtn", "1626 to letters");
    ConvertNumEdit = new QLineEdit(settingsPage);
    ConvertNumEdit->setObjectName(QStringLiteral("ConvertNumEdit"));
    ConvertStrEdit = new QLineEdit(settingsPage);
    ConvertStrEdit->setObjectName(QStringLiteral("ConvertStrEdit"));
    auto *settingsLayout = new QGridLayout(settingsPage);
    settingsLayout->addWidget(ProgramRadio, 0, 0, 1, 2);
    settingsLayout->addWidget(ConvertNumBtn, 1, 0);
    settingsLayout->addWidget(ConvertNumEdit, 1, 1);
    settingsLayout->addWidget(ConvertStrBtn, 2, 0);
    settingsLayout->addWidget(ConvertStrEdit, 2, 1);
    settingsLayout->setRowStretch(3, 1);

    // "Database"
    QWidget *dbPage = page(PageControl1, "DatabasePage", "Database");
    TableList = new QListWidget(dbPage);
    TableList->setObjectName(QStringLiteral("TableList"));
    SelectedTableL = new QLabel(dbPage);
    SelectedTableL->setObjectName(QStringLiteral("SelectedTableL"));
    SelectedTableL->setTextFormat(Qt::PlainText);
    // One source, owned by the form, feeds both the grid and the navigator; showTable and
    // DropTableBtnClick swap the dataset behind it.
    source_ = new db::DataSource(this);
    DBGrid1 = new db::DBGrid(dbPage);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->bind(source_);
    DBNavigator1 = new db::DBNavigator(dbPage);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->bind(source_);
    QueryGrid = new QTableWidget(dbPage);
    QueryGrid->setObjectName(QStringLiteral("QueryGrid"));
    // Query results are display-only; editing happens in DBGrid1.
    QueryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Starts hidden; showResult and showTable switch between it and DBGrid1.
    QueryGrid->hide();
    auto *query = new QGroupBox(QStringLiteral("Query"), dbPage);
    ExecSQLBtn = button(query, "ExecSQLBtn", "Exec SQL");
    OpenBtn = button(query, "OpenBtn", "Open");
    LiveCheck = new QCheckBox(QStringLiteral("Request Live"), query);
    LiveCheck->setObjectName(QStringLiteral("LiveCheck"));
    auto *queryLayout = new QHBoxLayout(query);
    for (QWidget *w : std::initializer_list<QWidget *>{ExecSQLBtn, OpenBtn, LiveCheck})
        queryLayout->addWidget(w);
    auto *files = new QGroupBox(QStringLiteral("Get and save files"), dbPage);
    GetSqlBtn = button(files, "GetSqlBtn", "Get Sql file");
    SaveSqlBtn = button(files, "SaveSqlBtn", "Save Sql File");
    auto *filesLayout = new QHBoxLayout(files);
    filesLayout->addWidget(GetSqlBtn);
    filesLayout->addWidget(SaveSqlBtn);
    DropTableBtn = button(dbPage, "DropTableBtn", "Drop selected table");
    InitBtn = button(dbPage, "InitBtn", "Initialize (press this to begin)");
    DbStatusL = new QLabel(dbPage);
    DbStatusL->setObjectName(QStringLiteral("DbStatusL"));
    DbStatusL->setTextFormat(Qt::PlainText);
    auto *side = new QVBoxLayout;
    side->addWidget(InitBtn);
    side->addWidget(TableList, 1);
    side->addWidget(DropTableBtn);
    auto *main = new QVBoxLayout;
    main->addWidget(SelectedTableL);
    main->addWidget(DBNavigator1);
    main->addWidget(DBGrid1, 1);
    main->addWidget(QueryGrid, 1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(query);
    groups->addWidget(files);
    main->addLayout(groups);
    main->addWidget(DbStatusL);
    auto *dbLayout = new QHBoxLayout(dbPage);
    dbLayout->addLayout(side);
    dbLayout->addLayout(main, 1);

    // "Vesk Web": the system browser shows the page.
    QWidget *web = page(PageControl1, "WebPage", "Vesk Web");
    ConnectServerBtn = button(web, "ConnectServerBtn", "Connect to Server");
    RefreshBtn = button(web, "RefreshBtn", "Refresh");
    VeskInfoBtn = button(web, "VeskInfoBtn", "Vesk info");
    WebUrlL = new QLabel(web);
    WebUrlL->setObjectName(QStringLiteral("WebUrlL"));
    WebUrlL->setTextFormat(Qt::PlainText);
    auto *webLayout = new QVBoxLayout(web);
    for (QWidget *w : std::initializer_list<QWidget *>{ConnectServerBtn, RefreshBtn, VeskInfoBtn, WebUrlL})
        webLayout->addWidget(w);
    webLayout->addStretch(1);

    // "Filelist"
    QWidget *fileList = page(PageControl1, "FilelistPage", "Filelist");
    AnsBtn = button(fileList, "AnsBtn", "Get list of ANS scores");
    auto *fileLayout = new QVBoxLayout(fileList);
    fileLayout->addWidget(AnsBtn);
    fileLayout->addStretch(1);

    // "Sounds"
    QWidget *sounds = page(PageControl1, "SoundsPage", "Sounds");
    FrequencyEdit = new QLineEdit(QString::fromLatin1(zu::kDefaultFrequency), sounds);
    FrequencyEdit->setObjectName(QStringLiteral("FrequencyEdit"));
    PlayBtn = button(sounds, "PlayBtn", "play");
    auto *soundLayout = new QHBoxLayout(sounds);
    soundLayout->addWidget(new QLabel(QStringLiteral("Frequency"), sounds));
    soundLayout->addWidget(FrequencyEdit);
    soundLayout->addWidget(PlayBtn);
    soundLayout->addStretch(1);

    // "Test functions"
    QWidget *tests = page(PageControl1, "TestPage", "Test functions");
    TestMemo = new QPlainTextEdit(tests);
    TestMemo->setObjectName(QStringLiteral("TestMemo"));
    TestMemo->setReadOnly(true);
    // Item order matters: TestRadioClick acts on indexes 0 and 1 and returns on any other.
    TestRadio = new RadioGroup(QStringLiteral("TestRadio"), QStringLiteral("Test Functions"),
                               {QStringLiteral("Test NZM Fx (coma delimiter)"), QStringLiteral("Test queue"),
                                QStringLiteral("Reset")},
                               -1, tests);
    auto *testLayout = new QHBoxLayout(tests);
    testLayout->addWidget(TestMemo, 1);
    testLayout->addWidget(TestRadio);

    // Connected last, once every control the handlers touch exists.
    connect(ProgramRadio, &RadioGroup::Click, this, &Tzuform::ProgramRadioClick);
    connect(ConvertNumBtn, &QPushButton::clicked, this, &Tzuform::ConvertNumBtnClick);
    connect(ConvertStrBtn, &QPushButton::clicked, this, &Tzuform::ConvertStrBtnClick);
    connect(InitBtn, &QPushButton::clicked, this, &Tzuform::InitBtnClick);
    connect(TableList, &QListWidget::itemClicked, this, &Tzuform::TableListClick);
    connect(DropTableBtn, &QPushButton::clicked, this, &Tzuform::DropTableBtnClick);
    connect(OpenBtn, &QPushButton::clicked, this, &Tzuform::OpenBtnClick);
    connect(ExecSQLBtn, &QPushButton::clicked, this, &Tzuform::ExecSQLBtnClick);
    connect(GetSqlBtn, &QPushButton::clicked, this, &Tzuform::GetSqlBtnClick);
    connect(SaveSqlBtn, &QPushButton::clicked, this, &Tzuform::SaveSqlBtnClick);
    connect(MysqlBtn, &QPushButton::clicked, this, &Tzuform::MysqlBtnClick);
    connect(ConnectServerBtn, &QPushButton::clicked, this, &Tzuform::ConnectServerBtnClick);
    connect(RefreshBtn, &QPushButton::clicked, this, &Tzuform::RefreshBtnClick);
    connect(AnsBtn, &QPushButton::clicked, this, &Tzuform::AnsBtnClick);
    connect(PlayBtn, &QPushButton::clicked, this, &Tzuform::PlayBtnClick);
    connect(TestRadio, &RadioGroup::Click, this, &Tzuform::TestRadioClick);
}

void Tzuform::FormShow() {
    // Runs on each showing. Audio is readied before PlayBtnClick can play, and both lists are
    // emptied and given room for kListCapacity values.
    InitAudioSys();
    testQueue.clear();
    testQueue.reserve(zu::kListCapacity);
    testList.clear();
    testList.reserve(zu::kListCapacity);
}

// ---- Settings page ----

void Tzuform::ProgramRadioClick() {
    // A negative index, or one at or past the end of kProgramChoices, is ignored, so no
    // out-of-range entry is read.
    const int item = ProgramRadio->ItemIndex();
    if (item < 0 || item >= static_cast<int>(std::size(zu::kProgramChoices))) return;
    setProgramme(zu::kProgramChoices[item].programme); // the sign-in form's PROGt mirrors it
}

void Tzuform::ConvertNumBtnClick() {
    // Converts a fixed constant, not the edit's text; the edit only shows the result.
    ConvertNumEdit->setText(QString::number(sidaconvertonum(QString::fromLatin1(zu::kConversionLetters))));
}

void Tzuform::ConvertStrBtnClick() {
    ConvertStrEdit->setText(sidaconvertostr(zu::kConversionNumber));
}

// ---- Database page ----

void Tzuform::InitBtnClick() {
    // Cleared first, so a failed start leaves no stale names. A missing DBform and an unconnected
    // database get different messages.
    TableList->clear();
    db::Database *db = studyDatabase();
    if (!db || !db->isConnected()) {
        ui::ShowMessage(db ? db->unavailableMessage() : QStringLiteral("The study database is not open."));
        return;
    }
    TableList->addItems(zu::tableList(*db));
}

void Tzuform::TableListClick() {
    const QListWidgetItem *item = TableList->currentItem();
    db::Database *db = studyDatabase();
    if (!item || !db) return;
    const QString name = item->text();
    if (name == QLatin1String(zu::kDictionary)) {
        // The catalogue is shown read-only, never opened for editing.
        const zu::QueryResult r = zu::dictionary(*db);
        // The error is shown, yet any rows read before it still go into the grid.
        if (!r.error.isEmpty()) ui::ShowMessage(r.error);
        showResult(r.columns, r.rows);
        return;
    }
    showTable(*db, name);
}

void Tzuform::showTable(db::Database &db, const QString &name) {
    SelectedTableL->setText(name);
    // The source is detached before table_ is replaced, because assigning a new dataset destroys
    // the old one the source still points to. If open fails, table_ is dropped and the source
    // stays detached, so the grid shows nothing.
    source_->setDataSet(nullptr);
    table_ = std::make_unique<db::Dataset>();
    table_->setDatabase(&db);
    table_->setTableName(name);
    if (!table_->open()) {
        ui::ShowMessage(table_->lastError());
        table_.reset();
        return;
    }
    source_->setDataSet(table_.get());
    QueryGrid->hide();
    DBGrid1->show();
}

void Tzuform::DropTableBtnClick() {
    db::Database *db = studyDatabase();
    // The target is whatever name showTable last put in SelectedTableL, whether it came from the
    // list or from a live query.
    const QString name = SelectedTableL->text();
    if (!db || name.isEmpty()) {
        ui::ShowMessage(QStringLiteral("No table is selected."));
        return;
    }
    if (ui::MessageDlg(QStringLiteral("Drop the table ") + name + QStringLiteral(" and every row in it?"),
                       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The dataset is detached and closed before dropping, so nothing on the form still refers to
    // the table being removed.
    source_->setDataSet(nullptr);
    if (table_) table_->close();
    table_.reset();
    const QString error = zu::dropTable(*db, name);
    if (!error.isEmpty()) {
        ui::ShowMessage(error);
        return;
    }
    // On success, the label and the list are rebuilt from the database, so the dropped name
    // disappears.
    SelectedTableL->clear();
    TableList->clear();
    TableList->addItems(zu::tableList(*db));
    DbStatusL->setText(QStringLiteral("Dropped ") + name);
}

void Tzuform::showResult(const QStringList &columns, const std::vector<QVariantList> &rows) {
    // clear removes the old items and headers first. A row shorter than the columns leaves its
    // trailing cells empty, and 3 rows give the status "3 rows".
    QueryGrid->clear();
    QueryGrid->setColumnCount(static_cast<int>(columns.size()));
    QueryGrid->setHorizontalHeaderLabels(columns);
    QueryGrid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[static_cast<size_t>(r)].size()); ++c)
            QueryGrid->setItem(r, c, new QTableWidgetItem(rows[static_cast<size_t>(r)][c].toString()));
    DBGrid1->hide();
    QueryGrid->show();
    DbStatusL->setText(QStringLiteral("%1 rows").arg(rows.size()));
}

void Tzuform::OpenBtnClick() {
    db::Database *db = studyDatabase();
    if (!db) return;
    const QString sql = SQLMemo->toPlainText();
    if (LiveCheck->isChecked()) {
        // A live result is editable: the table the query reads, opened in the grid.
        const QString table = zu::liveTable(sql);
        if (table.isEmpty() || !db->tableExists(table)) {
            ui::ShowMessage(QStringLiteral("A live result needs a query of the form SELECT * FROM table."));
            return;
        }
        // The highlighted list entry may not be the table the query names, so the selection is
        // cleared.
        TableList->setCurrentRow(-1);
        showTable(*db, table);
        return;
    }
    // runQuery refuses statements that change data or that hold more than one statement; those
    // belong to Exec SQL.
    const zu::QueryResult r = zu::runQuery(*db, sql);
    if (!r.error.isEmpty()) {
        ui::ShowMessage(r.error);
        return;
    }
    showResult(r.columns, r.rows);
}

void Tzuform::ExecSQLBtnClick() {
    db::Database *db = studyDatabase();
    if (!db) return;
    const QString error = zu::execSql(*db, SQLMemo->toPlainText());
    if (!error.isEmpty()) {
        ui::ShowMessage(error);
        return;
    }
    // An open table is refreshed so the grid shows what the statement changed.
    if (table_) table_->refresh();
    DbStatusL->setText(QStringLiteral("Executed"));
}

void Tzuform::GetSqlBtnClick() {
    const QString path =
        ui::openFileName(this, QStringLiteral("Get Sql file"), homeDir(), QString::fromLatin1(kSqlFilter));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ui::ShowMessage(QStringLiteral("Could not read ") + path + QStringLiteral(": ") + f.errorString());
        return;
    }
    SQLMemo->setPlainText(QString::fromUtf8(f.readAll()));
}

void Tzuform::SaveSqlBtnClick() {
    QString path =
        ui::saveFileName(this, QStringLiteral("Save Sql File"), homeDir(), QString::fromLatin1(kSqlFilter));
    if (path.isEmpty()) return;
    // The extension is added unless it is already there in any case: "dump" becomes dump.sql,
    // while "dump.SQL" is kept.
    if (!path.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) path += QStringLiteral(".sql");
    // QSaveFile writes to a temporary file and replaces the target only on commit. The || chain
    // skips write and commit once a step fails, leaving the old file intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(SQLMemo->toPlainText().toUtf8()) < 0 ||
        !f.commit())
        ui::ShowMessage(QStringLiteral("Could not write ") + path + QStringLiteral(": ") + f.errorString());
}

// ---- SQL page: the outside connection ----

void Tzuform::MysqlBtnClick() {
    // Settings are read on each click, so changed connection values apply without reopening the
    // form.
    const zu::OdbcResult r =
        zu::odbcFirstValue(zu::OdbcSettings::fromSettings(), QString::fromLatin1(zu::kOdbcQuery));
    ui::ShowMessage(r.ok ? r.value : r.error);
}

// ---- Web page ----

void Tzuform::ConnectServerBtnClick() {
    // Stored so that Refresh reopens the same URL without reading the settings again.
    page_ = serverPage();
    WebUrlL->setText(page_.toString());
    if (!openUrl(page_)) ui::ShowMessage(QStringLiteral("Could not open ") + page_.toString());
}

void Tzuform::RefreshBtnClick() {
    // Refresh before any Connect does nothing.
    if (page_.isEmpty()) return;
    if (!openUrl(page_)) ui::ShowMessage(QStringLiteral("Could not open ") + page_.toString());
}

// ---- Filelist, Sounds ----

void Tzuform::AnsBtnClick() {
    OpenDialogFilter = QString::fromLatin1(kAnsFilter);
}

void Tzuform::PlayBtnClick() {
    bool ok = false;
    // Trimmed before parsing: "abc", "0" and "-5" are refused, while " 440 " plays.
    const double frequency = FrequencyEdit->text().trimmed().toDouble(&ok);
    if (!ok || frequency <= 0) {
        ui::ShowMessage(QStringLiteral("'%1' is not a valid frequency").arg(FrequencyEdit->text()));
        return;
    }
    // The tone's length and volume come from zu constants; only the frequency is taken from the
    // edit.
    CreatePureSineTone(frequency, zu::kToneMs, zu::kToneVolume);
    PlaySound();
}

// ---- Test functions ----

void Tzuform::TestRadioClick() {
    // Only items 0 and 1 act; any other index, Reset's included, returns before the memo is
    // touched.
    const int item = TestRadio->ItemIndex();
    if (item != 0 && item != 1) return; // "Reset"
    TestMemo->clear();
    // Only the queue test clears testQueue; the mean test leaves it as it is.
    if (item == 1) testQueue.clear();
    QString answer;
    const QString title =
        item == 0 ? QStringLiteral("Test the non-zero mean function") : QStringLiteral("Enter List");
    // Cancelling the prompt leaves the memo empty.
    if (!ui::InputQuery(title, QStringLiteral("Enter number 1 to N seperated by commas:"), answer)) return;
    const zu::TestOutput out = item == 0 ? zu::nonZeroMeanTest(answer) : zu::listTest(answer);
    TestMemo->setPlainText(out.lines.join(QLatin1Char('\n')));
    // The error is shown after the lines are set, so the parsed parts are still displayed when one
    // of them is not a number.
    if (!out.error.isEmpty()) ui::ShowMessage(out.error);
}

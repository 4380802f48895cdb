/*
 * Builds the "Analyze" window and drives an AnalysisCore from its widgets. The constructor lays
 * out the tabbed pages; the Files page picks a data type and options, getrawdatabtnClick lists the
 * matching files, and a list click or a button sends them through fileClicked, parseFiles or
 * runBatch. Each of these first calls prepareCore, which copies the current radio choices and
 * decoder into the core. showResults then copies the core's texts, summaries, logs and chart
 * points into the memos and charts. The server page builds a fresh ServerData for each request,
 * and the ERP page turns a loaded CSV and a folder of pdf files into page text.
 */
#include "analysis/analyzeform.h"

#include "analysis/bidsdataset.h"
#include "app/session.h"

#include "analysis/datadefinitions.h"
#include "analysis/erppage.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "tasks/further/zuform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

using namespace vesk::analysis;

namespace {

// Each button's id in the group is its index in items, and its object name is name plus that
// index; radioYes depends on that naming to find button 1. A checked value of -1 leaves every
// button unchecked. The QButtonGroup is parented to owner, not to the box, and is handed back
// through the group reference.
QGroupBox *radioGroup(const QString &name, const QString &title, const QStringList &items,
                      QButtonGroup *&group, QWidget *owner, int checked = 0) {
    auto *box = new QGroupBox(title);
    box->setObjectName(name);
    auto *layout = new QVBoxLayout(box);
    group = new QButtonGroup(owner);
    group->setObjectName(name + QStringLiteral("Group"));
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i]);
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        layout->addWidget(b);
    }
    // An index with no button (past the end) makes button() return null, so nothing is checked.
    if (checked >= 0 && group->button(checked)) group->button(checked)->setChecked(true);
    return box;
}

// No wrapping, so each data line stays on one row and tab-separated columns line up.
QPlainTextEdit *readOnlyMemo(const QString &name) {
    auto *m = new QPlainTextEdit;
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// The core ends every line with CR LF; the memos get LF only, e.g. "a\r\nb\r\n" becomes "a\nb\n".
// The bytes are copied first because replace changes its object and the argument is const.
QString displayText(const QByteArray &crlf) {
    return QString::fromUtf8(QByteArray(crlf).replace("\r\n", "\n"));
}
// The same CR LF to LF conversion for text that is already a QString, again working on a copy.
QString displayText(const QString &crlf) {
    return QString(crlf).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The server page works only with a network, except against this machine.
bool isOnline(const QString &server) {
    const QHostAddress address(server);
    if (server == QLatin1String("localhost") || (!address.isNull() && address.isLoopback())) return true;
    // Any interface that is up, running, not loopback and has at least one address counts as
    // online; the server itself is never contacted here.
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) &&
            !(f & QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

} // namespace

// Tab order is Files, Data, Summaries, Graph, Data Definitions, See my files, Show ERP.
// buildDataPages adds its two tabs to PageControl1 itself, so it must run between the Files and
// Graph pages to keep that order.
Tanalyzeform::Tanalyzeform(QWidget *parent)
    : VForm(QStringLiteral("analyzeform"), QStringLiteral("Analyze"), parent),
      core_(std::make_unique<AnalysisCore>()) {
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // Creates an empty named page, appends it as the next tab and returns it for one of the build
    // functions to fill.
    auto addPage = [&](const QString &name, const QString &title) {
        auto *page = new QWidget;
        page->setObjectName(name);
        PageControl1->addTab(page, title);
        return page;
    };
    buildStartPage(addPage(QStringLiteral("StartSheet"), QStringLiteral("Files")));
    buildDataPages();
    buildGraphPage(addPage(QStringLiteral("GraphSheet"), QStringLiteral("Graph")));
    buildDefinitionsPage(addPage(QStringLiteral("DefinitionsSheet"), QStringLiteral("Data Definitions")));
    buildServerPage(addPage(QStringLiteral("ServerSheet"), QStringLiteral("See my files")));
    buildErpPage(addPage(QStringLiteral("ERPSheet"), QStringLiteral("Show ERP")));
    resize(1100, 760);
}

Tanalyzeform::~Tanalyzeform() = default;

void Tanalyzeform::buildStartPage(QWidget *page) {
    auto *row = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    row->addLayout(left);

    QStringList items;
    for (const DataTypeInfo &t : dataTypes())
        items << QString::fromUtf8(t.item);
    // No data type starts checked (-1); dataType() then falls back to ANS. Button ids are
    // positions in dataTypes(), which dataTypeInfo treats as the DataType value.
    dtyperadio = radioGroup(QStringLiteral("dtyperadio"), QStringLiteral("Raw Data type"), items, dtypeGroup,
                            this, -1);
    connect(dtypeGroup, &QButtonGroup::idClicked, this, [this] { dtyperadioClick(); });
    left->addWidget(dtyperadio);

    // g is reused for three groups; their choices are read later by object name through radioYes,
    // never through g.
    QButtonGroup *g = nullptr;
    left->addWidget(radioGroup(QStringLiteral("filetoprocessradio"), QStringLiteral("File to process:"),
                               {QStringLiteral("File selected"), QStringLiteral("All files")}, g, this));
    left->addWidget(radioGroup(QStringLiteral("decryptedradio"), QStringLiteral("Decrypted?"),
                               {QStringLiteral("No"), QStringLiteral("Yes")}, g, this));
    left->addWidget(radioGroup(QStringLiteral("largestradio"), QStringLiteral("Get largest:"),
                               {QStringLiteral("No"), QStringLiteral("Yes")}, g, this));
    // Starts with no summary type checked; dtyperadioClick clears it again whenever the data type
    // changes.
    left->addWidget(radioGroup(QStringLiteral("summarytyperadio"), QStringLiteral("Summary type"),
                               {QStringLiteral("Faces"), QStringLiteral("Words"), QStringLiteral("ANS")},
                               summaryTypeGroup, this, -1));
    left->addStretch();

    auto *mid = new QVBoxLayout;
    row->addLayout(mid, 1);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const QString &name, const QString &caption, void (Tanalyzeform::*handler)()) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
        return b;
    };
    getrawdatabtn = button(QStringLiteral("getrawdatabtn"), QStringLiteral("Get raw data"),
                           &Tanalyzeform::getrawdatabtnClick);
    // Stays hidden until a data type is clicked, because its file filter and extension come from
    // that type.
    getrawdatabtn->hide();
    button(QStringLiteral("parsebtn"), QStringLiteral("Parse data (cdat,cgmm)"),
           &Tanalyzeform::parsebtnClick);
    button(QStringLiteral("savebtn"), QStringLiteral("Save data"), &Tanalyzeform::savebtnClick);
    button(QStringLiteral("rawexportbtn"), QStringLiteral("Raw export"), &Tanalyzeform::rawexportbtnClick);
    button(QStringLiteral("savebidsbtn"), QStringLiteral("Save as BIDS…"), &Tanalyzeform::savebidsbtnClick);
    mid->addLayout(buttons);

    auto *lists = new QHBoxLayout;
    // FileListBox1 lists every file found; FileListBox2 lists the largest per participant when
    // "Get largest" is Yes. Items show the file name and keep the full path under Qt::UserRole,
    // which activeFiles and fileClicked read.
    FileListBox1 = new QListWidget;
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox2 = new QListWidget;
    FileListBox2->setObjectName(QStringLiteral("FileListBox2"));
    connect(FileListBox1, &QListWidget::itemClicked, this, [this] { FileListBox1Click(); });
    connect(FileListBox2, &QListWidget::itemClicked, this, [this] { FileListBox2Click(); });
    lists->addWidget(FileListBox1);
    lists->addWidget(FileListBox2);
    mid->addLayout(lists, 2);

    debuglist = new QListWidget;
    debuglist->setObjectName(QStringLiteral("debuglist"));
    mid->addWidget(debuglist, 1);
    // decodedmemo and triallist start hidden. F9 toggles them for developers, and some data types
    // show decodedmemo when a file is clicked.
    decodedmemo = readOnlyMemo(QStringLiteral("decodedmemo"));
    decodedmemo->hide();
    mid->addWidget(decodedmemo, 2);
    triallist = new QListWidget;
    triallist->setObjectName(QStringLiteral("triallist"));
    triallist->hide();
    mid->addWidget(triallist, 1);
}

// One read-only memo per Kind, stored in dataMemos at the Kind's index so showResults can fill
// each from core_->text of the same kind.
void Tanalyzeform::buildDataPages() {
    auto *data = new QTabWidget;
    data->setObjectName(QStringLiteral("DataTabs"));
    for (const KindInfo &k : kinds()) {
        auto *memo = readOnlyMemo(QStringLiteral("DataMemo_") + QString::fromUtf8(k.prefix));
        dataMemos[static_cast<size_t>(k.kind)] = memo;
        data->addTab(memo, QString::fromUtf8(k.tab));
    }
    PageControl1->addTab(data, QStringLiteral("Data"));

    auto *sums = new QWidget;
    sums->setObjectName(QStringLiteral("SummariesSheet"));
    auto *l = new QVBoxLayout(sums);
    auto *tabs = new QTabWidget;
    facesSummaryMemo = readOnlyMemo(QStringLiteral("facesSummaryMemo"));
    wordsSummaryMemo = readOnlyMemo(QStringLiteral("wordsSummaryMemo"));
    ansSummaryMemo = readOnlyMemo(QStringLiteral("ansSummaryMemo"));
    tabs->addTab(facesSummaryMemo, QStringLiteral("Dot probe faces"));
    tabs->addTab(wordsSummaryMemo, QStringLiteral("Dot probe words"));
    tabs->addTab(ansSummaryMemo, QStringLiteral("Attention training"));
    l->addWidget(tabs, 3);
    // Only its size is set here; FormShow gives it rows and column headers.
    refgrid = new QTableWidget;
    refgrid->setObjectName(QStringLiteral("refgrid"));
    l->addWidget(refgrid, 1);
    PageControl1->addTab(sums, QStringLiteral("Summaries"));
}

void Tanalyzeform::buildGraphPage(QWidget *page) {
    auto *l = new QVBoxLayout(page);
    // Plain text format, so an identity read from data files is shown literally and never parsed
    // as rich text.
    idlabel = new QLabel(QStringLiteral("Vesk code and id"));
    idlabel->setObjectName(QStringLiteral("idlabel"));
    idlabel->setTextFormat(Qt::PlainText);
    l->addWidget(idlabel);
    // Three fixed charts; setupCharts sets their titles and axes for the chosen type, and
    // fillCharts adds the series after a parse.
    for (int i = 0; i < 3; ++i) {
        chartViews[i] = new QChartView(new QChart);
        chartViews[i]->setObjectName(QStringLiteral("Chart%1").arg(i + 1));
        l->addWidget(chartViews[i], 1);
    }
}

// Pages whose tab name starts with "App/" go under one nested "App" tab, created on the first such
// page, with the four-character prefix removed: "App/Levels" becomes tab "Levels" inside "App".
// Other pages stay top level, in the order dataDefinitions gives them.
void Tanalyzeform::buildDefinitionsPage(QWidget *page) {
    auto *l = new QVBoxLayout(page);
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("DefinitionTabs"));
    QTabWidget *app = nullptr;
    for (const DefinitionPage &d : dataDefinitions()) {
        auto *memo = readOnlyMemo(QStringLiteral("Definition_") + d.tab);
        memo->setPlainText(d.text);
        if (d.tab.startsWith(QLatin1String("App/"))) {
            if (!app) {
                app = new QTabWidget;
                app->setObjectName(QStringLiteral("AppTabs"));
                tabs->addTab(app, QStringLiteral("App"));
            }
            app->addTab(memo, d.tab.mid(4));
        } else {
            tabs->addTab(memo, d.tab);
        }
    }
    l->addWidget(tabs);
}

void Tanalyzeform::buildServerPage(QWidget *page) {
    auto *l = new QVBoxLayout(page);
    auto *boxes = new QHBoxLayout;
    auto edit = [&](const QString &name, const QString &text) {
        auto *e = new QLineEdit(text);
        e->setObjectName(name);
        boxes->addWidget(e);
        return e;
    };
    // The default text "Server" is treated by findbtnClick as if no server had been entered.
    ServerEdit = edit(QStringLiteral("ServerEdit"), QStringLiteral("Server"));
    UsernameEdit = edit(QStringLiteral("UsernameEdit"), QString());
    UsernameEdit->setPlaceholderText(QStringLiteral("Username"));
    PasswordEdit = edit(QStringLiteral("PasswordEdit"), QString());
    PasswordEdit->setPlaceholderText(QStringLiteral("Password"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    l->addLayout(boxes);

    QButtonGroup *what = nullptr;
    // None is checked, so the first click on any item fires idClicked; whattogetClick receives the
    // item's index.
    l->addWidget(
        radioGroup(QStringLiteral("whattoget"), QStringLiteral("What to get"),
                   {QStringLiteral("Levels for all participants"), QStringLiteral("All cdats (raw data)"),
                    QStringLiteral("List of all cdats"), QStringLiteral("Leaderboard and highest levels"),
                    QStringLiteral("Update raw data files on the server"),
                    QStringLiteral("Update levels on the server")},
                   what, this, -1));
    connect(what, &QButtonGroup::idClicked, this, &Tanalyzeform::whattogetClick);
    auto *find = new QPushButton(QStringLiteral("Find a participant's training"));
    find->setObjectName(QStringLiteral("findbtn"));
    connect(find, &QPushButton::clicked, this, &Tanalyzeform::findbtnClick);
    l->addWidget(find);

    auto *tabs = new QTabWidget;
    resultslist = new QListWidget;
    resultslist->setObjectName(QStringLiteral("resultslist"));
    levelmemo = readOnlyMemo(QStringLiteral("levelmemo"));
    filelistmemo = readOnlyMemo(QStringLiteral("filelistmemo"));
    maxlevelsmemo = readOnlyMemo(QStringLiteral("maxlevelsmemo"));
    tabs->addTab(resultslist, QStringLiteral("Results"));
    tabs->addTab(levelmemo, QStringLiteral("Training Level"));
    tabs->addTab(filelistmemo, QStringLiteral("File list"));
    tabs->addTab(maxlevelsmemo, QStringLiteral("Max levels"));
    auto *emails = new QWidget;
    auto *el = new QVBoxLayout(emails);
    emaillistMemo = new QPlainTextEdit(QStringLiteral("emaillistMemo"));
    emaillistMemo->setObjectName(QStringLiteral("emaillistMemo"));
    el->addWidget(emaillistMemo, 1);
    auto *process = new QPushButton(QStringLiteral("Process emails"));
    process->setObjectName(QStringLiteral("processemails"));
    connect(process, &QPushButton::clicked, this, &Tanalyzeform::processemailsClick);
    el->addWidget(process, 0, Qt::AlignLeft);
    tabs->addTab(emails, QStringLiteral("send emails"));
    l->addWidget(tabs, 1);
}

void Tanalyzeform::buildErpPage(QWidget *page) {
    auto *l = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    l->addLayout(left);
    auto button = [&](const QString &name, const QString &caption, void (Tanalyzeform::*handler)()) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, handler);
        left->addWidget(b);
    };
    button(QStringLiteral("geterpdatabtn"), QStringLiteral("Get data"), &Tanalyzeform::geterpdatabtnClick);
    button(QStringLiteral("getfilebtn"), QStringLiteral("Get pdf files"), &Tanalyzeform::getfilebtnClick);
    QStringList formats;
    for (const char *f : erp::kFormatItems)
        formats << QLatin1String(f);
    // The CSV format group defaults to item 0 and the name-removal group to "No" (index 0).
    left->addWidget(radioGroup(QStringLiteral("csv_format_RaddioG"),
                               QStringLiteral("CSV Format (old vs new)"), formats, csvFormatGroup, this));
    left->addWidget(new QLabel(QStringLiteral("What to remove from fname")));
    removeeb = new QLineEdit(QLatin1String(erp::kDefaultRemove));
    removeeb->setObjectName(QStringLiteral("removeeb"));
    left->addWidget(removeeb);
    left->addWidget(radioGroup(QStringLiteral("removeffRG"), QStringLiteral("Remove From File name"),
                               {QStringLiteral("No"), QStringLiteral("Yes")}, removeFromNameGroup, this));
    ernsettingeb = new QLineEdit(QLatin1String(erp::kDefaultSettings));
    ernsettingeb->setObjectName(QStringLiteral("ernsettingeb"));
    left->addWidget(ernsettingeb);
    left->addStretch();

    auto *texts = new QVBoxLayout;
    l->addLayout(texts, 1);
    topmemo = readOnlyMemo(QStringLiteral("topmemo"));
    topmemo->setPlainText(erp::headTemplate());
    resMemo = readOnlyMemo(QStringLiteral("resMemo"));
    bottommemo = readOnlyMemo(QStringLiteral("bottommemo"));
    bottommemo->setPlainText(erp::tailTemplate(3));
    texts->addWidget(topmemo, 1);
    texts->addWidget(resMemo, 3);
    texts->addWidget(bottommemo, 1);
}

// Loads the chosen CSV into decodedmemo, which getfilebtnClick later hands to erp::buildPage. The
// memo is shown even when the dialog is cancelled.
void Tanalyzeform::geterpdatabtnClick() {
    decodedmemo->show();
    const QString path =
        vesk::ui::openFileName(this, QStringLiteral("Get data"), vesk::homeDir(),
                               QStringLiteral("Comma-separated text (*.csv *.txt);;All files (*)"));
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        vesk::ui::ShowMessage(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
        return;
    }
    decodedmemo->clear();
    decodedmemo->setPlainText(QString::fromUtf8(f.readAll()));
}

void Tanalyzeform::getfilebtnClick() {
    resMemo->clear();
    const QString chosen = vesk::ui::openFileName(this, QStringLiteral("Get pdf files"), vesk::homeDir(),
                                                  QStringLiteral("All files (*)"));
    if (chosen.isEmpty()) return;
    // The chosen file only picks a folder: every pdf in it and its sub-folders is used.
    const QStringList pdfs = findDataFiles(QFileInfo(chosen).absolutePath(), QStringLiteral("pdf"));
    FileListBox1->clear();
    // Items are added as full paths with no UserRole data, unlike getrawdatabtnClick.
    FileListBox1->addItems(pdfs);
    erp::PageOptions options;
    // An unchecked group gives -1, so the format is clamped to the first one.
    options.format = static_cast<erp::Format>(std::max(0, csvFormatGroup->checkedId()));
    options.settings = ernsettingeb->text();
    options.removeFromName = removeFromNameGroup->checkedId() == 1;
    options.remove = removeeb->text();
    resMemo->setPlainText(erp::buildPage(pdfs, decodedmemo->toPlainText(), options));
}

// A file that was picked and read replaces the memo text first. Whether or not one was, the memo
// text is always rewritten by progressListText together with the Training Level page's text.
void Tanalyzeform::processemailsClick() {
    const QString path = vesk::ui::openFileName(this, QStringLiteral("Process emails"), vesk::homeDir(),
                                                QStringLiteral("Text files (*.txt *.csv);;All files (*)"));
    if (!path.isEmpty()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            emaillistMemo->setPlainText(QString::fromUtf8(f.readAll()));
        else
            vesk::ui::ShowMessage(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    }
    emaillistMemo->setPlainText(
        erp::progressListText(emaillistMemo->toPlainText(), levelmemo->toPlainText()));
}

// Resets the window each time it is shown: Files tab first, refgrid headers, and the server pages
// cleared.
void Tanalyzeform::FormShow() {
    PageControl1->setCurrentIndex(0);
    const QStringList rows = {QStringLiteral("Rt"), QStringLiteral("valid"), QStringLiteral("invalid"),
                              QStringLiteral("FUI valid"), QStringLiteral("FUI invalid")};
    QStringList cols;
    // Nine columns, three kinds per valence, in this order: "Neutral (R)", "Neutral (C)", "Neutral
    // (NP)", "Negative (R)" and so on; with the five rows this gives a 5 by 9 grid of empty cells.
    for (const char *valence : {"Neutral", "Negative", "Positive"})
        for (const char *kind : {"R", "C", "NP"})
            cols << QStringLiteral("%1 (%2)").arg(QLatin1String(valence), QLatin1String(kind));
    refgrid->setRowCount(static_cast<int>(rows.size()));
    refgrid->setColumnCount(static_cast<int>(cols.size()));
    refgrid->setVerticalHeaderLabels(rows);
    refgrid->setHorizontalHeaderLabels(cols);
    resultslist->clear();
    levelmemo->clear();
    maxlevelsmemo->clear();
    filelistmemo->setPlainText(QStringLiteral("Please wait while we download your data"));
}

// Checks button 1 of a two-item group: "Yes" for decryptedradio and largestradio, "All files" for
// filetoprocessradio. A missing button reads as false.
bool Tanalyzeform::radioYes(const QString &name) const {
    auto *b = findChild<QRadioButton *>(name + QStringLiteral("1"));
    return b && b->isChecked();
}

// The checked id is the DataType value; with nothing checked the type is ANS.
DataType Tanalyzeform::dataType() const {
    const int id = dtypeGroup->checkedId();
    return id < 0 ? DataType::ANS : static_cast<DataType>(id);
}

// Called before every core run, so radio choices made since the last run always take effect.
void Tanalyzeform::prepareCore() {
    core_->options() = currentOptions();
    core_->setDecoder(exportDecoder()); // the decoder installed now, not at start-up
}

AnalysisOptions Tanalyzeform::currentOptions() const {
    AnalysisOptions o;
    o.type = dataType();
    o.decrypted = radioYes(QStringLiteral("decryptedradio"));
    o.largest = radioYes(QStringLiteral("largestradio"));
    // Attention charts are plotted only when "File selected" is chosen, not "All files".
    o.plotAttention = !radioYes(QStringLiteral("filetoprocessradio"));
    o.outputDir = vesk::homeDir();
    return o;
}

// Full paths from FileListBox2 when "Get largest" is Yes, otherwise from FileListBox1.
// FileListBox2 is filled only if "Get largest" was already Yes when the files were fetched, so
// switching it afterwards gives an empty list.
QStringList Tanalyzeform::activeFiles() const {
    QListWidget *list = radioYes(QStringLiteral("largestradio")) ? FileListBox2 : FileListBox1;
    QStringList files;
    for (int i = 0; i < list->count(); ++i)
        files << list->item(i)->data(Qt::UserRole).toString();
    return files;
}

// An exclusive group refuses to leave every button unchecked, so exclusivity is turned off while
// the summary type is cleared and then restored.
void Tanalyzeform::dtyperadioClick() {
    summaryTypeGroup->setExclusive(false);
    for (QAbstractButton *b : summaryTypeGroup->buttons())
        b->setChecked(false);
    summaryTypeGroup->setExclusive(true);
    getrawdatabtn->show();
    const DataType t = dataType();
    // Only ANS and Tolvik get chart layouts; any other type leaves the last layout and chartsType
    // unchanged.
    if (t == DataType::ANS || t == DataType::Tolvik) setupCharts();
}

// chartsType records which layout was built, and fillCharts draws by it rather than by the current
// radio choice.
void Tanalyzeform::setupCharts() {
    const bool ans = dataType() == DataType::ANS;
    chartsType = static_cast<int>(dataType());
    const QStringList titles =
        ans ? QStringList{QStringLiteral("Positive bias Session data by total trials "),
                          QStringLiteral("Attention control Session data by total trials "),
                          QStringLiteral("Negatvie  bias Session data by total trials ")}
            : QStringList{QStringLiteral("Session data for Number of Trials (0-160)"),
                          QStringLiteral("Session data Accuracy (%) < 64 call "),
                          QStringLiteral("Session data Xbias varies increase call ")};
    const QStringList left =
        ans ? QStringList{QStringLiteral("Positive bias"), QStringLiteral("Attention control"),
                          QStringLiteral("Negative bias")}
            : QStringList{QStringLiteral("Number of trials"), QStringLiteral("Accuracy"),
                          QStringLiteral("XBias")};
    for (int i = 0; i < 3; ++i) {
        QChart *chart = chartViews[i]->chart();
        chart->removeAllSeries();
        // removeAxis does not delete the axis, so each one is deleted here before fresh axes are
        // added; otherwise they would pile up on every type change.
        for (QAbstractAxis *a : chart->axes()) {
            chart->removeAxis(a);
            delete a;
        }
        chart->setTitle(titles[i]);
        auto *x = new QValueAxis;
        x->setTitleText(ans ? QStringLiteral("Total trials") : QStringLiteral("Sessions"));
        auto *y = new QValueAxis;
        y->setTitleText(left[i]);
        // ANS biases use a fixed -100..100 scale, and only its first chart shows a legend, to tell
        // "Session data" from "Level".
        if (ans) y->setRange(-100, 100);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        chart->legend()->setVisible(ans && i == 0);
    }
}

void Tanalyzeform::fillCharts() {
    // Nothing is drawn until setupCharts has chosen a layout.
    if (chartsType < 0) return;
    const ChartData &data = core_->charts();
    // Returns {minX, maxX, minY, maxY} of the points drawn; with no points it keeps the defaults
    // 0, 1, 0, 1. Each new series is attached to the chart's existing axes.
    auto addSeries = [](QChart *chart, const std::vector<QPointF> &points, const QString &name) {
        // Each file is its own line: a NaN point ends one segment.
        QLineSeries *series = nullptr;
        // These starting values are replaced by the first real point through `first`, so they last
        // only when no point is drawn.
        double minX = 0, maxX = 1, minY = 0, maxY = 1;
        bool first = true;
        for (const QPointF &p : points) {
            // A NaN x closes the current series; the next real point starts a new one with the
            // same name.
            if (std::isnan(p.x())) {
                series = nullptr;
                continue;
            }
            if (!series) {
                series = new QLineSeries;
                series->setName(name);
                chart->addSeries(series);
                for (QAbstractAxis *a : chart->axes())
                    series->attachAxis(a);
            }
            series->append(p);
            minX = first ? p.x() : std::min(minX, p.x());
            maxX = first ? p.x() : std::max(maxX, p.x());
            minY = first ? p.y() : std::min(minY, p.y());
            maxY = first ? p.y() : std::max(maxY, p.y());
            first = false;
        }
        return std::array<double, 4>{minX, maxX, minY, maxY};
    };
    const bool ans = chartsType == static_cast<int>(DataType::ANS);
    for (int i = 0; i < 3; ++i) {
        QChart *chart = chartViews[i]->chart();
        // removeAllSeries deletes the previous parse's series; the axes stay.
        chart->removeAllSeries();
        const auto range = addSeries(chart, data.charts[i], ans ? QStringLiteral("Session data") : QString());
        // The level line shares the first ANS chart, but its range is ignored: the axes follow the
        // session data only.
        if (ans && i == 0) addSeries(chart, data.level, QStringLiteral("Level"));
        const auto horizontal = chart->axes(Qt::Horizontal);
        // The x range is at least one unit wide: points only at x = 5 give 5..6 instead of an
        // empty range.
        if (!horizontal.isEmpty()) horizontal.first()->setRange(range[0], std::max(range[1], range[0] + 1));
        const auto vertical = chart->axes(Qt::Vertical);
        // For non-ANS charts the y range always contains 0 and reaches at least 1: y values 20..80
        // give 0..80, and values -3..0.5 give -3..1.
        if (!ans && !vertical.isEmpty())
            vertical.first()->setRange(std::min(0.0, range[2]), std::max(range[3], 1.0));
    }
}

// The dialog only picks a folder: the type's extension is searched in the picked file's folder and
// its sub-folders, and skipped symbolic links are reported together in one message.
void Tanalyzeform::getrawdatabtnClick() {
    const DataTypeInfo &t = dataTypeInfo(dataType());
    const QString ext = QString::fromUtf8(t.extension);
    const QString filter = QString::fromUtf8(t.filter) + QStringLiteral(";;All files (*)");
    const QString picked =
        vesk::ui::openFileName(this, QStringLiteral("Get raw data"), vesk::homeDir(), filter);
    if (picked.isEmpty()) return;
    QStringList links;
    const QStringList files = findDataFiles(QFileInfo(picked).absolutePath(), ext, &links);
    if (!links.isEmpty())
        vesk::ui::ShowMessage(
            QStringLiteral("Symbolic links are not followed; skipped:\n%1").arg(links.join('\n')));
    FileListBox1->clear();
    FileListBox2->clear();
    auto fill = [](QListWidget *list, const QStringList &paths) {
        for (const QString &p : paths) {
            auto *item = new QListWidgetItem(QFileInfo(p).fileName(), list);
            item->setData(Qt::UserRole, p);
            item->setToolTip(p);
        }
    };
    fill(FileListBox1, files);
    if (radioYes(QStringLiteral("largestradio"))) fill(FileListBox2, largestPerParticipant(files));
    // Resets the chosen row, so "Parse" with "File selected" does nothing until a file in the new
    // list is clicked.
    chosenIndex = -1;
}

void Tanalyzeform::FileListBox1Click() {
    fileClicked(FileListBox1);
}
void Tanalyzeform::FileListBox2Click() {
    fileClicked(FileListBox2);
}

// The clicked row becomes chosenIndex for parsebtnClick. What happens next depends on the data
// type; types with no case here (ANT, Tot, Out and so on) do nothing on a click.
void Tanalyzeform::fileClicked(QListWidget *list) {
    chosenIndex = list->currentRow();
    if (chosenIndex < 0) return;
    const QString path = list->currentItem()->data(Qt::UserRole).toString();
    switch (dataType()) {
    case DataType::ANS:
    case DataType::Txt:
    case DataType::Tolvik:
    case DataType::CdatGAD:
        // For these types a click parses right away: every active file when "All files" is chosen,
        // otherwise only the clicked one.
        parseFiles(radioYes(QStringLiteral("filetoprocessradio")) ? activeFiles() : QStringList{path});
        break;
    case DataType::CdatDp: {
        prepareCore();
        // Old dot-probe files are cleared and parsed one file per click, and saved only when the
        // parse succeeds; problems are shown in one message either way.
        core_->clear();
        if (core_->oldDotProbe(path)) core_->save();
        showResults();
        if (!core_->problems().isEmpty()) vesk::ui::ShowMessage(core_->problems().join(QLatin1Char('\n')));
        break;
    }
    case DataType::CdatImgLet: {
        QString text, error;
        prepareCore();
        // Decoded text is only displayed here; nothing is routed or saved.
        if (core_->readFile(path, text, error))
            decodedmemo->setPlainText(displayText(text));
        else
            vesk::ui::ShowMessage(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error));
        decodedmemo->show();
        break;
    }
    case DataType::CgmmRaw:
    case DataType::CgmmClean:
    case DataType::Cgm2: {
        QString text, error;
        prepareCore();
        if (core_->mobileText(path, text, error))
            decodedmemo->setPlainText(text);
        else
            vesk::ui::ShowMessage(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), error));
        decodedmemo->show();
        break;
    }
    case DataType::RawExport:
    case DataType::TestCdats:
        // Batch types work on the whole active list, whatever row was clicked.
        runBatch();
        break;
    default:
        break;
    }
}

void Tanalyzeform::showProgress(const Progress &p) {
    // A batch caption replaces the per-line one; otherwise the caption shows the line, the FSID,
    // the file and the running count of each kind, each number padded to six places.
    if (!p.caption.isEmpty()) {
        setCaption(p.caption);
    } else {
        const auto &c = p.counts;
        auto n = [&](Kind k) { return c[static_cast<size_t>(k)]; };
        setCaption(QStringLiteral("Analyze, Processing line: ") +
                   QString::asprintf("%6lld", static_cast<long long>(p.line)) +
                   QStringLiteral("  || FSID: ") + p.fsid + QStringLiteral("  || File: ") + p.file +
                   QString::asprintf(
                       " || Faces: %6lld || Words: %6lld || ANS:  %6lld || Idio W DP: %6lld || Flanker: %6lld"
                       " || Doors: %6lld || ANS sum: %6lld || Assess: %6lld",
                       static_cast<long long>(n(Kind::Faces)), static_cast<long long>(n(Kind::Words)),
                       static_cast<long long>(n(Kind::Ans)), static_cast<long long>(n(Kind::IdioP)),
                       static_cast<long long>(n(Kind::Flanker)), static_cast<long long>(n(Kind::Doors)),
                       static_cast<long long>(n(Kind::AnsSummary)), static_cast<long long>(n(Kind::Assess))));
    }
    // Lets the caption repaint during the synchronous parse while keeping user input out, so
    // clicks cannot start a second run inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Tanalyzeform::parseFiles(const QStringList &files) {
    // An empty list leaves the core and the display untouched, without even a clear().
    if (files.isEmpty()) return;
    prepareCore();
    core_->setProgressHandler([this](const Progress &p) { showProgress(p); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // analyze clears, parses every file and saves, so the results are already written when they
    // are shown.
    const int failed = core_->analyze(files);
    QApplication::restoreOverrideCursor();
    showResults();
    // The message lists only the problem lines that contain "could not be read", not the
    // skipped-line notes that problems() also holds.
    if (failed > 0)
        vesk::ui::ShowMessage(
            QStringLiteral("%1 of %2 file(s) could not be read:\n%3")
                .arg(failed)
                .arg(files.size())
                .arg(core_->problems().filter(QStringLiteral("could not be read")).join(QLatin1Char('\n'))));
}

void Tanalyzeform::parsebtnClick() {
    const DataType t = dataType();
    // Types that are not routed go through the click handler again for the current row of the
    // active list.
    if (!isRouted(t)) {
        QListWidget *list = radioYes(QStringLiteral("largestradio")) ? FileListBox2 : FileListBox1;
        if (list->currentRow() >= 0) fileClicked(list);
        return;
    }
    if (radioYes(QStringLiteral("filetoprocessradio"))) {
        parseFiles(activeFiles());
    } else {
        const QStringList files = activeFiles();
        // chosenIndex is the row last clicked in either list, applied to the active list; an index
        // outside it parses nothing.
        if (chosenIndex >= 0 && chosenIndex < files.size()) parseFiles({files[chosenIndex]});
    }
}

void Tanalyzeform::savebtnClick() {
    // Options are read again, so the save uses the current output folder and "Get largest" naming.
    prepareCore();
    core_->save();
    showResults();
}

void Tanalyzeform::rawexportbtnClick() {
    const DataType t = dataType();
    // Batch runs start here only for routed types or RawExport; runBatch then writes the raw
    // export.
    if (isRouted(t) || t == DataType::RawExport) runBatch();
}

void Tanalyzeform::savebidsbtnClick() {
    const QStringList files = activeFiles();
    if (files.isEmpty() || !isRouted(dataType())) {
        vesk::ui::ShowMessage(QStringLiteral("Get the raw data files of an export type first."));
        return;
    }
    const QString folder =
        vesk::ui::existingDirectory(this, QStringLiteral("Save as BIDS (an empty folder)"), vesk::homeDir());
    if (folder.isEmpty()) return;
    vesk::analysis::bids::DatasetOptions o;
    // The dataset is named after the home folder's last path part.
    o.name = QDir(vesk::homeDir()).dirName();
    o.outputDir = folder;
    // Files count as decrypted when their type is not enciphered or the user chose "Yes" under
    // "Decrypted?".
    o.decrypted = !isEnciphered(dataType()) || radioYes(QStringLiteral("decryptedradio"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const vesk::analysis::bids::DatasetResult r = vesk::analysis::bids::writeBidsDataset(files, o);
    QApplication::restoreOverrideCursor();
    vesk::ui::ShowMessage(r.ok() ? QStringLiteral("BIDS dataset written to %1: %2 participant(s), %3 run(s), "
                                                  "%4 trial row(s).")
                                       .arg(folder)
                                       .arg(r.participants)
                                       .arg(r.runs)
                                       .arg(r.trialRows)
                                 : r.error + QStringLiteral("\nNothing was written."));
}

void Tanalyzeform::runBatch() {
    const QStringList files = activeFiles();
    prepareCore();
    // clear() comes first so the log, notices and counts shown afterwards belong to this batch
    // only.
    core_->clear();
    core_->setProgressHandler([this](const Progress &p) { showProgress(p); });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (dataType() == DataType::TestCdats)
        core_->testCdats(files);
    else
        core_->rawExport(files, vesk::homePath(QStringLiteral("raw.tot")));
    QApplication::restoreOverrideCursor();
    showResults();
    // Each notice gets its own message box, one after another.
    for (const QString &n : core_->notices())
        vesk::ui::ShowMessage(n);
}

// Refills every result widget from the core. debuglist shows the per-file timings first, then the
// batch log, then the problems.
void Tanalyzeform::showResults() {
    for (const KindInfo &k : kinds())
        dataMemos[static_cast<size_t>(k.kind)]->setPlainText(displayText(core_->text(k.kind).text));
    facesSummaryMemo->setPlainText(core_->facesSummary().join(QLatin1Char('\n')));
    wordsSummaryMemo->setPlainText(core_->wordsSummary().join(QLatin1Char('\n')));
    ansSummaryMemo->setPlainText(core_->ansSummary().join(QLatin1Char('\n')));
    idlabel->setText(core_->identity());
    debuglist->clear();
    debuglist->addItems(core_->debugList());
    debuglist->addItems(core_->log());
    debuglist->addItems(core_->problems());
    fillCharts();
}

void Tanalyzeform::keyPressEvent(QKeyEvent *event) {
    // F9 toggles the hidden developer memos only when the session's developer flag is set; any
    // other key goes to the form's normal handling.
    if (event->key() == Qt::Key_F9 && vesk::session().developer) {
        decodedmemo->setVisible(!decodedmemo->isVisible());
        triallist->setVisible(!triallist->isVisible());
        return;
    }
    VForm::keyPressEvent(event);
}

void Tanalyzeform::showServerOutcome(const ServerOutcome &o) {
    // Results are appended to the list, never cleared here, so the outcomes of several requests
    // build up until FormShow.
    resultslist->addItems(o.results);
    switch (o.page) {
    case ServerPage::TrainingLevel:
        levelmemo->setPlainText(o.pageText);
        break;
    case ServerPage::FileList:
        filelistmemo->setPlainText(o.pageText);
        break;
    case ServerPage::MaxLevels:
        maxlevelsmemo->setPlainText(o.pageText);
        break;
    case ServerPage::Results:
        break;
    }
}

// item is the clicked button's index in the "What to get" list, passed on as a ServerItem in that
// order.
void Tanalyzeform::whattogetClick(int item) {
    // Only the local network state is checked; a server name that cannot be reached still passes
    // here.
    if (!isOnline(ServerEdit->text().trimmed())) {
        vesk::ui::ShowMessage(QStringLiteral("Internet is not Connected.  Please try later"));
        return;
    }
    ServerData data(accountFromSettings(ServerEdit->text(), UsernameEdit->text(), PasswordEdit->text()),
                    vesk::homeDir());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServerOutcome o = data.get(static_cast<ServerItem>(item));
    QApplication::restoreOverrideCursor();
    showServerOutcome(o);
}

void Tanalyzeform::findbtnClick() {
    const QString server = ServerEdit->text().trimmed();
    // An empty field or the untouched default "Server" stops the search before the code is asked
    // for.
    if (server.isEmpty() || server == QLatin1String("Server")) {
        vesk::ui::ShowMessage(QStringLiteral("Please enter server name, username, and password"));
        return;
    }
    QString code = QStringLiteral("99991111XXX");
    // Cancelling the code dialog aborts; the code is trimmed before the search.
    if (!vesk::ui::InputQuery(QStringLiteral("Find a participant"), QStringLiteral("Please type your code"),
                              code))
        return;
    ServerData data(accountFromSettings(server, UsernameEdit->text(), PasswordEdit->text()), vesk::homeDir());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ServerOutcome o = data.findParticipant(code.trimmed());
    QApplication::restoreOverrideCursor();
    showServerOutcome(o);
}

/*
 * Builds the experimenter form with two tabs. On the Scoring page, recalled words are typed or
 * opened from a text file and scored against a master list taken from the "Veskpic2" table. The
 * counts build up in sheet_ across clicks of the list buttons, are redrawn in ScoreGrid, and are
 * appended as one record to a chosen file. Opening a words file restarts the sheet. On the File
 * Select page, a folder tree and a type filter list a folder's file names, and folder_ remembers
 * the shown folder so that a change of type re-lists it.
 */
#include "analysis/expform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "markers/radiogroup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

using namespace vesk;
namespace recall = vesk::analysis::recall;

namespace {
// "Type of files to list": caption and name filter.
const struct {
    // MaskCB gets these captions in this order, so its current index picks the mask that
    // showFolder applies.
    const char *caption;
    const char *mask;
} kMasks[] = {{"All", "*"}, {".txt", "*.txt"}, {".out", "*.out"}, {".CFS", "*.cfs"}};
} // namespace

TEXPform::TEXPform(QWidget *parent)
    : VForm(QStringLiteral("EXPform"), QStringLiteral("For Experimenter"), parent) {
    resize(900, 640);
    auto *layout = new QVBoxLayout(this);
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = MainMenu1->addMenu(QStringLiteral("&File"));
    // Each menu action calls its handler through a lambda, so the handlers need not be slots.
    OpenA = file->addAction(QStringLiteral("&Open"), this, [this] { OpenClick(); });
    SaveA = file->addAction(QStringLiteral("&Save"), this, [this] { SaveClick(); });
    SaveAsA = file->addAction(QStringLiteral("Save &As"), this, [this] { SaveAsClick(); });
    layout->setMenuBar(MainMenu1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // Scoring.
    auto *scoring = new QWidget;
    scoring->setObjectName(QStringLiteral("ScoringTab"));
    PageControl1->addTab(scoring, QStringLiteral("Scoring"));
    auto *grid = new QGridLayout(scoring);
    QStringList studies;
    for (const recall::Study &s : recall::kStudies)
        studies << QLatin1String(s.caption);
    StudyRG = new RadioGroup(QStringLiteral("StudyRG"), QStringLiteral("Choose study"), studies, 0, scoring);
    QStringList seen;
    for (const char *s : recall::kListsSeen)
        seen << QLatin1String(s);
    ListRG = new RadioGroup(QStringLiteral("ListRG"), QStringLiteral("List seen"), seen, 0, scoring);
    QStringList conditions;
    for (const char *c : recall::kConditions)
        conditions << QLatin1String(c);
    ConditionRG = new RadioGroup(QStringLiteral("ConditionRG"), QStringLiteral("Choose condition"),
                                 conditions, 0, scoring);
    OrderCB = new QComboBox(scoring);
    OrderCB->setObjectName(QStringLiteral("OrderCB"));
    // The chosen text, not its index, is what saveRecord writes into the record.
    OrderCB->addItems(recall::counterbalancingOrders());
    grid->addWidget(StudyRG, 0, 0);
    grid->addWidget(ListRG, 1, 0);
    grid->addWidget(ConditionRG, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Counterbalancing order"), scoring), 3, 0);
    grid->addWidget(OrderCB, 4, 0);

    auto *wordsLabel = new QLabel(QStringLiteral("Enter words here"), scoring);
    WordsMemo = new QPlainTextEdit(scoring);
    WordsMemo->setObjectName(QStringLiteral("WordsMemo"));
    grid->addWidget(wordsLabel, 0, 1);
    grid->addWidget(WordsMemo, 1, 1, 4, 1);

    auto *lists = new QHBoxLayout();
    List1B = new QPushButton(QStringLiteral("List 1"), scoring);
    List2B = new QPushButton(QStringLiteral("List 2"), scoring);
    List3B = new QPushButton(QStringLiteral("List 3"), scoring);
    // n is captured by value, so each button passes its own list number (1, 2 or 3) to ListBClick.
    int n = 1;
    for (QPushButton *b : {List1B, List2B, List3B}) {
        b->setObjectName(QStringLiteral("List%1B").arg(n));
        lists->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, n] { ListBClick(n); });
        ++n;
    }
    grid->addLayout(lists, 5, 0, 1, 2);

    // One row per recall condition and three columns, in the same order as the three counts
    // showCounts writes per row.
    ScoreGrid = new QTableWidget(recall::kConditionCount, 3, scoring);
    ScoreGrid->setObjectName(QStringLiteral("ScoreGrid"));
    ScoreGrid->setVerticalHeaderLabels(conditions);
    ScoreGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Threat"), QStringLiteral("Neutral"), QStringLiteral("Positive")});
    // The grid only displays; every cell is rewritten from sheet_ by showCounts.
    ScoreGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->addWidget(ScoreGrid, 6, 0, 1, 2);
    ExitB = new QPushButton(QStringLiteral("Exit"), scoring);
    ExitB->setObjectName(QStringLiteral("ExitB"));
    connect(ExitB, &QPushButton::clicked, this, &TEXPform::ExitBClick);
    grid->addWidget(ExitB, 7, 1, Qt::AlignRight);
    // Fills the grid with the sheet's starting counts once ScoreGrid exists.
    showCounts();

    // File Select: a folder tree and the folder's files of the chosen type.
    auto *select = new QWidget;
    select->setObjectName(QStringLiteral("FileSelectTab"));
    PageControl1->addTab(select, QStringLiteral("File Select"));
    auto *sl = new QGridLayout(select);
    folders_ = new QFileSystemModel(this);
    // The tree shows folders and drives only; the files of a folder go to FileList through
    // showFolder.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QString());
    FolderTree = new QTreeView(select);
    FolderTree->setObjectName(QStringLiteral("FolderTree"));
    FolderTree->setModel(folders_);
    // Only the name column is kept visible.
    for (int c = 1; c < folders_->columnCount(); ++c)
        FolderTree->hideColumn(c);
    FolderTree->header()->hide();
    connect(FolderTree, &QTreeView::clicked, this,
            [this](const QModelIndex &index) { showFolder(folders_->filePath(index)); });
    FileList = new QListWidget(select);
    FileList->setObjectName(QStringLiteral("FileList"));
    MaskCB = new QComboBox(select);
    MaskCB->setObjectName(QStringLiteral("MaskCB"));
    for (const auto &m : kMasks)
        MaskCB->addItem(QLatin1String(m.caption));
    connect(MaskCB, &QComboBox::currentIndexChanged, this, [this] { MaskCBChange(); });
    SaveNamesB = new QPushButton(QStringLiteral("Click to save the filenames of this type"), select);
    SaveNamesB->setObjectName(QStringLiteral("SaveNamesB"));
    connect(SaveNamesB, &QPushButton::clicked, this, &TEXPform::SaveNamesBClick);
    FileNamesMemo = new QPlainTextEdit(select);
    FileNamesMemo->setObjectName(QStringLiteral("FileNamesMemo"));
    sl->addWidget(FolderTree, 0, 0, 3, 1);
    sl->addWidget(new QLabel(QStringLiteral("Type of files to list"), select), 0, 1);
    sl->addWidget(MaskCB, 1, 1);
    sl->addWidget(FileList, 2, 1);
    sl->addWidget(SaveNamesB, 3, 0, 1, 2);
    sl->addWidget(FileNamesMemo, 4, 0, 1, 2);
    // This must come after MaskCB is filled and folders_ is set, since showFolder reads both.
    showFolder(homeDir());
}

// Replaces every cell with a fresh item holding the sheet's counts; the table takes ownership of
// each new item and deletes the one it replaces.
void TEXPform::showCounts() {
    for (int row = 0; row < recall::kConditionCount; ++row) {
        const recall::Counts &c = sheet_.row(row);
        const int values[3] = {c.threat, c.neutral, c.positive};
        for (int col = 0; col < 3; ++col)
            ScoreGrid->setItem(row, col, new QTableWidgetItem(QString::number(values[col])));
    }
}

// The sheet is restarted only after the file has opened, so a cancelled or failed open keeps the
// counts already gathered. The text is read as UTF-8, and the path is kept for the saved record.
void TEXPform::OpenClick() {
    const QString path = ui::openFileName(this, QStringLiteral("Open"), homeDir(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::ShowMessage(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
        return;
    }
    sheet_.restart();
    WordsMemo->setPlainText(QString::fromUtf8(f.readAll()));
    wordsFile_ = path;
    setCaption(path);
}

// Scores the recalled words against one master list and stores the counts in the chosen
// condition's row. The first "list seen" choice means letter A and any other means B. For example,
// study 0, the second choice and the List 2 button look up masterListName(0, 'B', 2) in "Veskpic2"
// by its fname field.
void TEXPform::ListBClick(int list) {
    const int study = StudyRG->ItemIndex();
    const int condition = ConditionRG->ItemIndex();
    if (study < 0 || condition < 0 || ListRG->ItemIndex() < 0) {
        ui::ShowMessage(QStringLiteral("Please choose the study, the list seen and the condition first."));
        return;
    }
    const QChar letter = ListRG->ItemIndex() == 0 ? QLatin1Char('A') : QLatin1Char('B');
    const QString name = recall::masterListName(study, letter, list);
    db::Dataset pictures;
    // Without DBform the dataset keeps whatever database it has by default.
    if (DBform) pictures.setDatabase(DBform->ABSDatabase1);
    pictures.setTableName(QStringLiteral("Veskpic2"));
    if (!pictures.open()) return; // the dataset has said why
    if (!pictures.locate(QStringLiteral("fname"), name)) {
        ui::ShowMessage(QStringLiteral("The master list \"%1\" is not in the picture store.").arg(name));
        return;
    }
    const recall::MasterList master =
        recall::parseMasterList(pictures.fieldByName(QStringLiteral("Description")).asString(), name);
    if (!master.ok()) {
        ui::ShowMessage(master.error);
        return;
    }
    // The words are taken from the memo at the moment of the click, so edits made after scoring do
    // not change stored counts.
    sheet_.put(condition, letter, list,
               recall::score(master, recall::recalledWords(WordsMemo->toPlainText())));
    showCounts();
}

void TEXPform::SaveClick() {
    saveRecord(QStringLiteral("Save"));
}

void TEXPform::SaveAsClick() {
    saveRecord(QStringLiteral("Save As"));
}

// Save and Save As both ask for a path every time. The record carries the words file's name and
// path, the counterbalancing order and the count of recalled lines, and it is appended to the
// chosen file.
void TEXPform::saveRecord(const QString &caption) {
    const QString path = ui::saveFileName(this, caption, homeDir(), QStringLiteral("All files (*)"));
    if (path.isEmpty()) return; // cancelled: nothing written
    const QString record = sheet_.record(QFileInfo(wordsFile_).fileName(), wordsFile_, OrderCB->currentText(),
                                         recall::recalledLineCount(WordsMemo->toPlainText()));
    QString error;
    if (!recall::appendRecord(path, record, &error)) ui::ShowMessage(error);
}

void TEXPform::ExitBClick() {
    handOver(lessons);
}

// Shows the lessons form again, if there is one, when this form closes.
void TEXPform::FormClose() {
    if (lessons) lessons->show();
}

// Lists the plain and hidden files of the folder that match the chosen mask, sorted by name
// without regard to case, and moves the tree's selection to that folder.
void TEXPform::showFolder(const QString &folder) {
    folder_ = folder;
    FileList->clear();
    // A combo box with nothing chosen reports -1; this falls back to the first mask, "*".
    const int m = std::max(0, MaskCB->currentIndex());
    const QDir dir(folder);
    const QStringList names = dir.entryList({QLatin1String(kMasks[m].mask)}, QDir::Files | QDir::Hidden,
                                            QDir::Name | QDir::IgnoreCase);
    FileList->addItems(names);
    if (folders_) FolderTree->setCurrentIndex(folders_->index(folder));
}

void TEXPform::MaskCBChange() {
    showFolder(folder_);
}

// Copies the names shown in FileList into FileNamesMemo, one per line and in listed order; an
// empty list empties the memo.
void TEXPform::SaveNamesBClick() {
    QStringList names;
    for (int i = 0; i < FileList->count(); ++i)
        names << FileList->item(i)->text();
    FileNamesMemo->setPlainText(names.join(QLatin1Char('\n')));
}

/*
 * Examine form that reads a study database through exam::readExamFile with the table names of
 * kTables. It keeps one current row per table and shows the items row's ids, the assess row's
 * "faces" text and the scale scores computed from the items and items2 rows. openFile closes the
 * previous file first and starts every table at row 0. move steps all tables at once, and every
 * display goes through showRecord, which clears before filling. The save buttons write the Exp
 * data text or every table as CSV.
 */
#include "analysis/seef.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "data/study.h"

#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace vesk;
namespace exam = vesk::analysis::exam;

namespace {
// The enum values index kTables, file_.tables and rows_ alike, so the names and the enum must keep
// one order.
const char *const kTables[] = {"items", "items2", "items3", "assess"};
enum { ItemsTable, Items2Table, Items3Table, AssessTable };

QPushButton *toolButton(const char *name, const char *caption, QWidget *parent, QHBoxLayout *row) {
    auto *b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    row->addWidget(b);
    return b;
}

// error must point to a string, because it is written on any failure of open, write or flush.
bool writeText(const QString &path, const QString &text, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0 || !f.flush()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}
} // namespace

Tseef::Tseef(QWidget *parent) : VForm(QStringLiteral("seef"), QStringLiteral("Examine"), parent) {
    resize(1100, 760);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout();
    OpenB = toolButton("OpenB", "Open a database", this, tools);
    PriorB = toolButton("PriorB", "Previous record", this, tools);
    NextB = toolButton("NextB", "Next record", this, tools);
    SaveExpB = toolButton("SaveExpB", "Save Exp data", this, tools);
    SaveDbaseB = toolButton("SaveDbaseB", "Save as dbase", this, tools);
    tools->addStretch();
    layout->addLayout(tools);
    connect(OpenB, &QPushButton::clicked, this, &Tseef::OpenBClick);
    connect(NextB, &QPushButton::clicked, this, &Tseef::NextBClick);
    connect(PriorB, &QPushButton::clicked, this, &Tseef::PriorBClick);
    connect(SaveExpB, &QPushButton::clicked, this, &Tseef::SaveExpBClick);
    connect(SaveDbaseB, &QPushButton::clicked, this, &Tseef::SaveDbaseBClick);

    auto *record = new QHBoxLayout();
    // Each pair holds a member's address so that one loop creates all three labels; plain text
    // shows database values literally.
    for (auto [label, name] :
         {std::pair{&SidL, "SidL"}, std::pair{&SidaL, "SidaL"}, std::pair{&TdateL, "TdateL"}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(QLatin1String(name));
        (*label)->setTextFormat(Qt::PlainText);
        record->addWidget(*label);
    }
    record->addStretch();
    layout->addLayout(record);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    QWidget *pages[2] = {new QWidget, new QWidget};
    PageControl1->addTab(pages[0], QStringLiteral("Self report page 1"));
    PageControl1->addTab(pages[1], QStringLiteral("Self report page 2"));
    QGridLayout *grids[2] = {new QGridLayout(pages[0]), new QGridLayout(pages[1])};
    std::array<QFormLayout *, exam::kBoxes> boxes{};
    for (int b = 0; b < exam::kBoxes; ++b) {
        // Boxes 0 to 3 fill the first page and the rest the second, two per row: box 5 has place
        // 1, so it goes in row 0, column 1 of page two.
        const int page = b < 4 ? 0 : 1;
        const int place = b < 4 ? b : b - 4;
        auto *box = new QGroupBox(QLatin1String(exam::kBoxTitles[b]), pages[page]);
        box->setObjectName(QStringLiteral("ScoreBox%1").arg(b + 1));
        boxes[static_cast<size_t>(b)] = new QFormLayout(box);
        grids[page]->addWidget(box, place / 2, place % 2);
    }
    // Edits are numbered from 1 in score-table order, and showRecord puts score i into edit i, so
    // computeScores must return scores in that same order.
    int n = 0;
    for (const exam::ScoreDef &s : exam::scoreTable()) {
        ++n;
        auto *label = new QLabel(s.label);
        label->setObjectName(QStringLiteral("ScoreL%1").arg(n));
        label->setTextFormat(Qt::PlainText);
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("ScoreE%1").arg(n));
        edit->setReadOnly(true);
        edit->setMaximumWidth(80);
        boxes[static_cast<size_t>(s.box)]->addRow(label, edit);
        ScoreLabels.push_back(label);
        ScoreEdits.push_back(edit);
    }
    ExpMemo = new QPlainTextEdit(this);
    ExpMemo->setObjectName(QStringLiteral("ExpMemo"));
    ExpMemo->setReadOnly(true);
    ExpMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    PageControl1->addTab(ExpMemo, QStringLiteral("Exp data"));
}

Tseef::~Tseef() = default;

void Tseef::OpenBClick() {
    const QString path = ui::openFileName(this, QStringLiteral("Open a database"), homeDir(),
                                          QStringLiteral("Databse files (abs) (*.abs *.ABS)"));
    // An empty path leaves the open file and its display unchanged.
    if (!path.isEmpty()) openFile(path);
}

bool Tseef::openFile(const QString &path) {
    // Closing first means a failed open leaves nothing open and an empty display, not the previous
    // file's data.
    closeFile();
    QStringList names;
    for (const char *t : kTables)
        names << QLatin1String(t);
    exam::ExamFile file = exam::readExamFile(path, db::databasePassword(), names);
    if (!file.ok()) {
        ui::ShowMessage(QStringLiteral("The file %1 cannot be examined: %2").arg(path, file.error));
        return false;
    }
    file_ = std::move(file);
    path_ = path;
    rows_.fill(0);
    setCaption(QStringLiteral("Examine - ") + path);
    showRecord();
    return true;
}

exam::ExamRecord Tseef::record(int table) const {
    // With no file open, or with a table index the file lacks, a default record is returned.
    if (path_.isEmpty() || table < 0 || table >= static_cast<int>(file_.tables.size())) return {};
    return {&file_.tables[static_cast<size_t>(table)], rows_[static_cast<size_t>(table)]};
}

void Tseef::closeFile() {
    // An empty path_ is what the other methods test to mean that no file is open.
    file_ = {};
    path_.clear();
    rows_.fill(0);
    clearScores();
}

void Tseef::clearScores() {
    for (QLineEdit *e : ScoreEdits)
        e->clear();
    SidL->clear();
    SidaL->clear();
    TdateL->clear();
    ExpMemo->clear();
}

void Tseef::showRecord() {
    // The display is cleared first so that no value of the previous record survives, including
    // when reading fails below.
    clearScores();
    if (path_.isEmpty()) return;
    const exam::ExamRecord items = record(ItemsTable);
    if (items.exists()) {
        SidL->setText(QStringLiteral("sid: ") +
                      items.table->value(items.row, QStringLiteral("sid")).toString());
        SidaL->setText(QStringLiteral("sida: ") +
                       items.table->value(items.row, QStringLiteral("sida")).toString());
        TdateL->setText(QStringLiteral("tdate: ") +
                        items.table->value(items.row, QStringLiteral("tdate")).toString());
    }
    const exam::ExamRecord assess = record(AssessTable);
    if (assess.exists())
        ExpMemo->setPlainText(assess.table->value(assess.row, QStringLiteral("faces")).toString());
    // On failure the message is shown and the score boxes stay empty, while the ids and Exp data
    // remain; the message comes again on each step onto such a record.
    const exam::ItemRead read = exam::readItems(items, record(Items2Table));
    if (!read.ok()) {
        ui::ShowMessage(read.error);
        return;
    }
    const std::vector<int> scores = exam::computeScores(read.q);
    // The loop is bounded by both sizes, so extra scores are dropped and extra boxes stay empty.
    for (size_t i = 0; i < scores.size() && i < ScoreEdits.size(); ++i)
        ScoreEdits[i]->setText(QString::number(scores[i]));
}

// Each table moves on its own and stops at its first and last record.
void Tseef::move(int by) {
    if (path_.isEmpty()) return;
    // Tables of different lengths can rest on different rows: with 5 and 3 rows, four Next clicks
    // leave rows 4 and 2, and an empty table stays at 0.
    for (size_t t = 0; t < rows_.size(); ++t) {
        const int count = static_cast<int>(file_.tables[t].rows.size());
        rows_[t] = std::clamp(rows_[t] + by, 0, std::max(0, count - 1));
    }
    showRecord();
}

void Tseef::NextBClick() {
    move(1);
}

void Tseef::PriorBClick() {
    move(-1);
}

void Tseef::SaveExpBClick() {
    const QString path = ui::saveFileName(this, QStringLiteral("Save Exp data"), homeDir(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    QString error;
    if (!writeText(path, ExpMemo->toPlainText(), &error)) ui::ShowMessage(error);
}

void Tseef::SaveDbaseBClick() {
    if (path_.isEmpty()) {
        ui::ShowMessage(QStringLiteral("Open a database first."));
        return;
    }
    // "items" goes to the chosen file, the other tables beside it (name_items2.csv ...).
    const QString path = ui::saveFileName(this, QStringLiteral("Save as comma-separated text"), homeDir(),
                                          QStringLiteral("Comma-separated text (*.csv)"));
    if (path.isEmpty()) return;
    const QFileInfo chosen(path);
    // completeBaseName drops only the last suffix: choosing /d/out.csv writes items there and the
    // others as /d/out_items2.csv, /d/out_items3.csv and /d/out_assess.csv.
    const QString stem = chosen.path() + QLatin1Char('/') + chosen.completeBaseName();
    QString error;
    for (size_t i = 0; i < file_.tables.size(); ++i) {
        const QString target =
            i == ItemsTable ? path
                            : stem + QLatin1Char('_') + QLatin1String(kTables[i]) + QStringLiteral(".csv");
        // The first failure stops the loop with one message; files already written stay on disk.
        if (!writeText(target, exam::tableCsv(file_.tables[i]), &error)) {
            ui::ShowMessage(error);
            return;
        }
    }
}

void Tseef::FormClose() {
    // closeFile has already cleared the boxes; the lessons form is shown again only when that
    // pointer is set.
    closeFile();
    clearScores();
    if (lessons) lessons->show();
}

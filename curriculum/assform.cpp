/*
 * Shows a session's assignment text in a read-only memo above a grid of the participant's thought
 * record, whose model is loaded for the current run on every show. Grid cells are edited through a
 * delegate that offers the column's pick list, and commitEditing pushes any open editor into the
 * model before printing, exiting or closing. Exit and close both finish the current record, clear
 * the model and close the content dataset; leaving_, set by Exit, keeps FormClose from repeating
 * that. Experimenter actions read the assignment text from a chosen lesson file, let it be edited
 * and posted, and then show the stored row again.
 */
#include "curriculum/assform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/printing.h"
#include "app/settings.h"
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
#include "curriculum/lessontools.h"
#include "data/dataset.h"
#include "data/runrecord.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace vesk;

namespace {

// Cells edited through a drop-down of the column's pick list; any text may be typed.
class PickListDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        // Columns with no pick list get the default editor; the others get an editable combo box,
        // so a value outside the list can still be typed.
        const QStringList items = thoughtrecord::pickList(index.column());
        if (items.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(items);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        // The box is editable, so its text is set even when the stored value is not one of the
        // list's items.
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        // The shown text is stored, whether it was picked or typed, not the item's index.
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// model_ is parented to the form, so Qt deletes it with the form; content_ owns the dataset alone.
Tassform::Tassform(QWidget *parent)
    : VForm(QStringLiteral("assform"), QStringLiteral("Session's assignment"), parent),
      content_(std::make_unique<db::Dataset>()), model_(new thoughtrecord::Model(this)) {
    resize(1200, 760);
    auto *layout = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    PrintA = ToolBar1->addAction(QStringLiteral("Print"));
    PrintA->setObjectName(QStringLiteral("PrintA"));
    PdfA = ToolBar1->addAction(QStringLiteral("Save as PDF"));
    PdfA->setObjectName(QStringLiteral("PdfA"));
    OpenZuoA = ToolBar1->addAction(QStringLiteral("Open Zuo"));
    OpenZuoA->setObjectName(QStringLiteral("OpenZuoA"));
    PostZuoA = ToolBar1->addAction(QStringLiteral("Post"));
    PostZuoA->setObjectName(QStringLiteral("PostZuoA"));
    FontA = ToolBar1->addAction(QStringLiteral("Change fonts"));
    FontA->setObjectName(QStringLiteral("FontA"));
    layout->addWidget(ToolBar1);

    HwMemo = new QPlainTextEdit(this);
    HwMemo->setObjectName(QStringLiteral("HwMemo"));
    // The memo stays read-only until an experimenter opens a lesson file that has a matching row.
    HwMemo->setReadOnly(true);
    QFont f = HwMemo->font();
    f.setPointSize(13);
    HwMemo->setFont(f);
    // With stretch factors 1 and 2, the memo gets one third of the spare height and the grid two
    // thirds.
    layout->addWidget(HwMemo, 1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model_);
    DBGrid1->setItemDelegate(new PickListDelegate(DBGrid1));
    // Columns 0, 1 and 4 get starting widths, and the last column takes whatever width remains.
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setColumnWidth(0, 150);
    DBGrid1->setColumnWidth(1, 260);
    DBGrid1->setColumnWidth(4, 220);
    layout->addWidget(DBGrid1, 2);

    auto *buttons = new QHBoxLayout();
    InsertB = new QPushButton(QStringLiteral("Insert a row"), this);
    InsertB->setObjectName(QStringLiteral("InsertB"));
    ExitB = new QPushButton(QStringLiteral("Exit homework"), this);
    ExitB->setObjectName(QStringLiteral("ExitB"));
    buttons->addWidget(InsertB);
    buttons->addStretch();
    buttons->addWidget(ExitB);
    layout->addLayout(buttons);

    // triggered passes a bool that cannot become the QString path, so a lambda calls PrintAClick
    // with no path, which prints through the dialog.
    connect(PrintA, &QAction::triggered, this, [this] { PrintAClick(); });
    connect(PdfA, &QAction::triggered, this, &Tassform::PdfAClick);
    connect(OpenZuoA, &QAction::triggered, this, &Tassform::OpenZuoAClick);
    connect(PostZuoA, &QAction::triggered, this, &Tassform::PostZuoAClick);
    connect(FontA, &QAction::triggered, this, &Tassform::FontAClick);
    connect(InsertB, &QPushButton::clicked, this, &Tassform::InsertBClick);
    connect(ExitB, &QPushButton::clicked, this, &Tassform::ExitBClick);
}

Tassform::~Tassform() = default;

void Tassform::FormShow() {
    leaving_ = false;
    // Drops any lesson file opened during a previous showing of the form.
    file_ = {};
    const bool tools = lessontools::experimenterTools();
    // The three experimenter actions follow experimenterTools afresh each time the form is shown.
    for (QAction *a : {OpenZuoA, PostZuoA, FontA})
        a->setVisible(tools);
    showContent();
    model_->load(db::RunContext::current());
}

void Tassform::showContent() {
    // Without a lessons form the session is -1 and the program is 0; when no content row is found
    // the memo is blank.
    const bool found = lessonrow::openContent(*content_, lessons ? lessons->cusession : -1,
                                              lessons ? lessons->program() : 0);
    HwMemo->setPlainText(found ? content_->fieldByName(QStringLiteral("hw")).asString() : QString());
    // Read-only is set again because OpenZuoAClick may have made the memo editable.
    HwMemo->setReadOnly(true);
}

void Tassform::InsertBClick() {
    // When the model adds no row, the grid is left as it was.
    if (!model_->insertRecord(db::RunContext::current())) return;
    // The new row is taken to be the last one; its column 1 is selected and its editor opened so
    // typing can start at once.
    const QModelIndex first = model_->index(model_->rowCount() - 1, 1);
    DBGrid1->setCurrentIndex(first);
    DBGrid1->edit(first);
}

void Tassform::commitEditing() {
    // A cell still being typed is stored before the record is printed or left.
    QAbstractItemDelegate *delegate = DBGrid1->itemDelegate();
    // Open editors are the viewport's direct children; only visible combo boxes and line edits
    // among them are treated as editors.
    for (QWidget *editor : DBGrid1->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (editor->isHidden() || (!qobject_cast<QComboBox *>(editor) && !qobject_cast<QLineEdit *>(editor)))
            continue; // closed editors wait hidden for their deletion
        // commitData makes the view store the editor's text through setModelData, and closeEditor
        // then has the view close the editor.
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor);
    }
}

void Tassform::ExitBClick() {
    // Committing comes first so that a cell still being typed is part of the record that
    // finishCurrent ends.
    commitEditing();
    // The flag is set before the teardown and the hand-over, so FormClose returns at once if it
    // runs afterwards.
    leaving_ = true;
    model_->finishCurrent();
    model_->clear();
    content_->close();
    handOver(lessons);
}

void Tassform::FormClose() {
    if (leaving_) return;
    commitEditing();
    // Closing ends the record as "Exit homework" does; the lesson row stays untouched.
    model_->finishCurrent();
    model_->clear();
    content_->close();
    // The lessons form is shown again if it was hidden, since closing does not go through
    // handOver.
    if (lessons && !lessons->isVisible()) lessons->show();
}

bool Tassform::PrintAClick(const QString &pdfPath) {
    commitEditing();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    // A false result from the helper ends printing with nothing drawn and is returned to the
    // caller.
    if (!ui::beginPrinting(this, printer, painter, pdfPath)) return false;
    const QStringList lines = thoughtrecord::printLines(model_->rowsForPrint());
    const QRect page = painter.viewport();
    // The largest size up to 10 points at which a whole line fits the page width.
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    // Sizes 10, 9 and so on down to 5 are tried, stopping at the first that fits; if the first
    // line fits only at 8, then 10 and 9 are tried and 8 is kept, and if none fits, 5 stays in
    // use.
    for (int size = 10; size >= 5; --size) {
        font.setPointSize(size);
        painter.setFont(font);
        if (painter.fontMetrics().horizontalAdvance(lines.front()) <= page.width()) break;
    }
    // y is the top of the next line on the current page; a line that would run past the bottom
    // starts a new page at 0.
    int y = 0;
    for (const QString &line : lines) {
        const int height = painter.fontMetrics().lineSpacing();
        if (y + height > page.height()) {
            printer.newPage();
            y = 0;
        }
        // drawText takes the baseline, so the font's ascent is added to the line's top.
        painter.drawText(0, y + painter.fontMetrics().ascent(), line);
        y += height;
    }
    // The result is whether the painter finished, and PdfAClick reports a failure from it.
    return painter.end();
}

void Tassform::PdfAClick() {
    const QString path =
        ui::saveFileName(this, QStringLiteral("Save as PDF"), homePath(QStringLiteral("thoughtrecord.pdf")),
                         QStringLiteral("PDF files (*.pdf)"));
    // An empty path (a cancelled dialog) does nothing; a name that lacks the extension in any case
    // gets ".pdf" added, so "record" becomes "record.pdf" while "Record.PDF" stays as it is.
    if (!path.isEmpty() && !PrintAClick(path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                            ? path
                                            : path + QStringLiteral(".pdf")))
        ui::ShowMessage(QStringLiteral("The PDF file could not be written."));
}

void Tassform::OpenZuoAClick() {
    if (!lessontools::chooseLessonFile(this, QStringLiteral("Open Zuo"), file_)) return;
    const int program = lessons ? lessons->program() : 0;
    const QVariantMap *row =
        file_.contentRow(lessonrow::contentSid(lessons ? lessons->cusession : -1, program), program * 10);
    // fileSid_ is 0 when the file has no row for this session and program.
    fileSid_ = row ? row->value(QStringLiteral("sid")).toInt() : 0;
    HwMemo->setPlainText(row ? row->value(QStringLiteral("hw")).toString() : QString());
    // The memo becomes editable only when a row was found, and that is what lets PostZuoAClick go
    // ahead.
    HwMemo->setReadOnly(!row);
}

void Tassform::PostZuoAClick() {
    // Posting needs an open lesson file and an editable memo, which means a row found by
    // OpenZuoAClick.
    if (!file_.isOpen() || HwMemo->isReadOnly()) return;
    // The memo text is posted as the "hw" field of row fileSid_; when posting fails, the file and
    // the edited text are kept.
    if (!lessontools::postContent(fileSid_, {{QStringLiteral("hw"), HwMemo->toPlainText()}})) return;
    // After a successful post the lesson file is dropped, and showContent puts the memo back to
    // read-only.
    file_ = {};
    content_->close(); // read the stored row afresh
    showContent();
}

void Tassform::FontAClick() {
    lessontools::changeFont(this, HwMemo);
}

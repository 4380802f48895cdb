/*
 * Provides the experiment-definition editor and a small font dialog. The editor's controls are
 * bound to the definition source that DBform supplies. Its tabs hold the settings pages built from
 * editorSettingsPages(), the trial, instruction, debrief and description memos, a read-only setup
 * grid and an idiographic page. The idiographic page uses its own dataset on "regs" and edits only
 * the signed-in participant's row. FormShow must run after construction: it fills the group labels
 * and locates that row. postParticipant stores the row when the focus leaves a memo, a tick
 * changes, a tab changes, the form hides or the program quits. FontSettingDialog returns a point
 * size and a colour code from 0 to 5, which FontSettingRGClick applies to labels of posForm.
 */
#include "data/expdialform.h"

#include "app/session.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "curriculum/signin.h"
#include "data/dbcontrols.h"
#include "data/dbform.h"
#include "data/definitionfields.h"
#include "data/expeditorfields.h"
#include "data/schema.h"
#include "data/studytables.h"
#include "tasks/attention/posform.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

using vesk::db::DataSource;
using vesk::db::DBCheckBox;
using vesk::db::DBComboBox;
using vesk::db::DBEdit;
using vesk::db::DBGrid;
using vesk::db::DBMemo;
using vesk::db::DBNavigator;

namespace {
// The array index is the colour code: the combo in FontSettingDialog lists these in the same
// order, so its current index is the code passed to colourFromCode.
const char *const kColourNames[] = {"Black", "Grey", "Blue", "Red", "Green", "Yellow"};

// Returns null while DBform does not exist; every control built with a null source is left
// unbound.
DataSource *definitionSource() {
    return DBform ? DBform->DataSource1 : nullptr;
}

// Binds only when a source is given, so a null source yields a working but unbound memo.
DBMemo *boundMemo(const char *name, DataSource *source, const char *column, bool wrap = true) {
    auto *m = new DBMemo;
    m->setObjectName(QLatin1String(name));
    m->setWordWrap(wrap);
    if (source) m->bind(source, QLatin1String(column));
    return m;
}

// Wraps one widget in a plain page with a vertical layout so that it fills its tab.
QWidget *single(QWidget *w) {
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    l->addWidget(w);
    return page;
}
} // namespace

// ------------------------------------------------------------ FontSettingDialog

FontSettingDialog::FontSettingDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FontSettingDialog"));
    setWindowTitle(QStringLiteral("Font"));
    sizeSpin = new QSpinBox(this);
    sizeSpin->setObjectName(QStringLiteral("sizeSpin"));
    sizeSpin->setRange(1, 99); // two digits in a colour-and-size value
    colourCombo = new QComboBox(this);
    colourCombo->setObjectName(QStringLiteral("colourCombo"));
    // Entries read like "Black (0)", so entry index and code are the same number.
    for (int code = 0; code < 6; ++code)
        colourCombo->addItem(QStringLiteral("%1 (%2)").arg(QLatin1String(kColourNames[code])).arg(code));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Size:"), sizeSpin);
    form->addRow(QStringLiteral("Colour:"), colourCombo);
    form->addRow(buttons);
}

// Values outside 1 to 99 are clamped by the spin box. The combo moves to the last code whose
// colour equals the given one; if none matches, it keeps its current index, which is 0 (Black) in
// a fresh dialog.
void FontSettingDialog::setChoice(int pointSize, const QColor &colour) {
    sizeSpin->setValue(pointSize);
    for (int code = 0; code < 6; ++code)
        if (vesk::colourFromCode(code) == colour) colourCombo->setCurrentIndex(code);
}

int FontSettingDialog::pointSize() const {
    return sizeSpin->value();
}

QColor FontSettingDialog::colour() const {
    // Falls back to black when colourFromCode yields no colour for the selected index.
    return vesk::colourFromCode(colourCombo->currentIndex()).value_or(Qt::black);
}

// ----------------------------------------------------------------- TExpdialform

TExpdialform::TExpdialform(QWidget *parent)
    : VForm(QStringLiteral("Expdialform"), QStringLiteral("Expdialform"), parent) {
    resize(900, 700);
    DataSource *exp = definitionSource();
    // The definitions stay open from here on; the hub moves their current row.
    // Without a study (no database connected) the first use reports it instead.
    if (DBform) {
        DBform->ABSTable1->setExclusive(true);
        // The table is opened only when it is closed and the database is connected; otherwise it
        // stays as it is.
        if (!DBform->ABSTable1->isOpen() && DBform->ABSDatabase1->isConnected()) DBform->ABSTable1->open();
    }

    // Toolbar: name, navigator, the sorted list of names.
    DBEdit1 = new DBEdit;
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBNavigator1 = new DBNavigator;
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBComboBox1 = new DBComboBox;
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->setReadOnly(true);
    DBComboBox1->setMinimumContentsLength(12);
    // The name box takes no more than the column holds, so nothing is cut silently.
    if (const vesk::db::TableSchema *expTable = vesk::db::tableSchema(QStringLiteral("EXP")))
        for (const vesk::db::Column &c : expTable->columns)
            if (c.name == QLatin1String("name") && c.size > 0) DBEdit1->setMaxLength(c.size);
    // Without a definition source the name box, navigator and name list stay unbound.
    if (exp) {
        DBEdit1->bind(exp, QStringLiteral("name"));
        DBNavigator1->bind(exp);
        DBComboBox1->bind(exp, QStringLiteral("name"));
        DBComboBox1->setListFromColumn(true);
    }
    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(new QLabel(QStringLiteral("Name:")));
    toolbar->addWidget(DBEdit1);
    toolbar->addWidget(DBNavigator1);
    toolbar->addWidget(DBComboBox1);
    toolbar->addStretch();

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    HelpMemo = new QPlainTextEdit(vesk::editorHelpText());
    HelpMemo->setObjectName(QStringLiteral("HelpMemo"));
    HelpMemo->setReadOnly(true);
    PageControl1->addTab(single(HelpMemo), QStringLiteral("Introduction"));

    SettingsPages = new QTabWidget;
    SettingsPages->setObjectName(QStringLiteral("SettingsPages"));
    // Settings tabs are built in editorSettingsPages() order, so labels_ gets one label per group
    // in that same order, which FormShow relies on.
    for (int i = 0; i < static_cast<int>(vesk::editorSettingsPages().size()); ++i)
        SettingsPages->addTab(buildSettingsPage(i),
                              QString::fromLatin1(vesk::editorSettingsPages()[i].title));
    PageControl1->addTab(single(SettingsPages), QStringLiteral("Settings"));

    trialsLEdit = new DBEdit;
    trialsLEdit->setObjectName(QStringLiteral("trialsLEdit"));
    // Trials are shown without word wrap; trialsLEdit and trialsMemo edit the "trialsL" and
    // "trials" columns.
    trialsMemo = boundMemo("trialsMemo", exp, "trials", false);
    if (exp) trialsLEdit->bind(exp, QStringLiteral("trialsL"));
    auto *trialsPage = new QWidget;
    auto *tl = new QVBoxLayout(trialsPage);
    tl->addWidget(trialsLEdit);
    tl->addWidget(trialsMemo, 1);
    PageControl1->addTab(trialsPage, QStringLiteral("Trials"));

    instMemo = boundMemo("instMemo", exp, "inst");
    debriefMemo = boundMemo("debriefMemo", exp, "debrief");
    infoMemo = boundMemo("infoMemo", exp, "info");
    PageControl1->addTab(single(instMemo), QStringLiteral("Instructions"));
    PageControl1->addTab(single(debriefMemo), QStringLiteral("Debrief"));
    PageControl1->addTab(single(infoMemo), QStringLiteral("Description"));
    PageControl1->addTab(buildIdiographicPage(), QStringLiteral("Idiographic data"));
    // Switching any top tab stores pending participant edits.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { postParticipant(); });

    SetupGrid = new DBGrid;
    SetupGrid->setObjectName(QStringLiteral("SetupGrid"));
    if (exp) {
        SetupGrid->bind(exp);
        // The grid lists every EXP column in schema order except those in secretColumns(), so
        // secret values never appear there.
        QStringList shown;
        if (const auto *t = vesk::db::tableSchema(QStringLiteral("EXP")))
            for (const auto &c : t->columns)
                if (!vesk::secretColumns().contains(c.name)) shown << c.name;
        SetupGrid->setVisibleColumns(shown);
    }
    SetupGrid->setReadOnly(true);
    PageControl1->addTab(single(SetupGrid), QStringLiteral("Setup grid"));

    auto *main = new QVBoxLayout(this);
    main->addLayout(toolbar);
    main->addWidget(PageControl1, 1);
}

// Each group of the page becomes a label beside a column of DBEdits, one per field. The label text
// is filled later by FormShow. Each edit is recorded in edits_ under its column name, and a
// repeated column replaces the earlier entry. Secret fields echo as passwords.
QWidget *TExpdialform::buildSettingsPage(int pageIndex) {
    const vesk::EditorPage &p = vesk::editorSettingsPages()[static_cast<size_t>(pageIndex)];
    DataSource *exp = definitionSource();
    auto *content = new QWidget;
    content->setObjectName(QLatin1String(p.objectName));
    auto *row = new QHBoxLayout(content);
    // One label block beside a column of boxes: each box is two text lines high,
    // so the block's lines (name, blank line) sit beside their boxes.
    const int lineHeight = content->fontMetrics().lineSpacing();
    int groupIndex = 0;
    for (const vesk::EditorGroup &g : p.groups) {
        auto *label = new QLabel;
        // Label names are numbered from 1 within each page, e.g. "DisplaySheetLabel1".
        label->setObjectName(QStringLiteral("%1Label%2").arg(QLatin1String(p.objectName)).arg(++groupIndex));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignTop | Qt::AlignRight);
        // The top margin of half a line centres each name in its two-line box: with a line spacing
        // of 16, boxes are 32 high and the name occupies 8 to 24.
        label->setContentsMargins(0, lineHeight / 2, 0, 0);
        labels_ << label;
        auto *boxes = new QVBoxLayout;
        boxes->setSpacing(0);
        for (const vesk::EditorField &f : g.fields) {
            auto *e = new DBEdit;
            const QString column = QString::fromLatin1(f.column);
            e->setObjectName(column + QStringLiteral("Edit"));
            e->setFixedHeight(2 * lineHeight);
            e->setMaximumWidth(220);
            if (f.secret) e->setEchoMode(QLineEdit::Password);
            if (exp) e->bind(exp, column);
            edits_.insert(column, e);
            boxes->addWidget(e);
        }
        boxes->addStretch();
        auto *pair = new QHBoxLayout;
        pair->addWidget(label, 0, Qt::AlignTop);
        pair->addLayout(boxes);
        // A titled group sits in a framed box; an untitled one is laid out directly in the row.
        if (g.title) {
            auto *frame = new QGroupBox(QString::fromLatin1(g.title));
            frame->setLayout(pair);
            row->addWidget(frame, 0, Qt::AlignTop);
        } else {
            row->addLayout(pair);
        }
    }
    // Only the page named "DisplaySheet" gets the font-setting buttons.
    if (QLatin1String(p.objectName) == QLatin1String("DisplaySheet")) {
        FontSettingRG = new QGroupBox(QStringLiteral("Font setting"));
        FontSettingRG->setObjectName(QStringLiteral("FontSettingRG"));
        FontSettingButtons = new QButtonGroup(FontSettingRG);
        auto *l = new QVBoxLayout(FontSettingRG);
        int id = 0;
        // Button ids run from 0 to 6 in this order; FontSettingRGClick acts on ids 4 (Probe), 5
        // (Fixation) and 6 (Word).
        for (const char *item : {"Reset", "Display", "Box", "Box border", "Probe", "Fixation", "Word"}) {
            auto *b = new QRadioButton(QLatin1String(item));
            FontSettingButtons->addButton(b, id++);
            l->addWidget(b);
        }
        connect(FontSettingButtons, &QButtonGroup::idClicked, this, &TExpdialform::FontSettingRGClick);
        row->addWidget(FontSettingRG, 0, Qt::AlignTop);
    }
    row->addStretch();
    // The page content sits in a scroll area so that wide rows of groups can be scrolled.
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    return scroll;
}

QWidget *TExpdialform::buildIdiographicPage() {
    // The idiographic page has its own dataset on "regs", apart from the definition source; its
    // database is set in showSignedInParticipant.
    participantRegs_ = new vesk::db::Dataset(this);
    participantRegs_->setObjectName(QStringLiteral("IdioRegs"));
    participantRegs_->setTableName(QStringLiteral("regs"));
    participantSource_ = new vesk::db::DataSource(this);
    participantSource_->setDataSet(participantRegs_);
    DataSource *regs = participantSource_;
    IdioPages = new QTabWidget;
    IdioPages->setObjectName(QStringLiteral("IdioPages"));
    wmwordsMemo = boundMemo("wmwordsMemo", regs, "wmwords");
    wmsecondMemo = boundMemo("wmsecondMemo", regs, "wmsecond");
    impMemo = boundMemo("impMemo", regs, "imp");
    dpMemo = boundMemo("dpMemo", regs, "dp");
    IdioPages->addTab(single(wmwordsMemo), QStringLiteral("Idio words for WM"));
    IdioPages->addTab(single(wmsecondMemo), QStringLiteral("Idio Second task for WM"));
    IdioPages->addTab(single(impMemo), QStringLiteral("idio interp"));
    IdioPages->addTab(single(dpMemo), QStringLiteral("Dp idographic words"));
    HaveWMCheck = new DBCheckBox(QStringLiteral("Have WM"));
    HaveIMPCheck = new DBCheckBox(QStringLiteral("Have IMP"));
    HaveDPCheck = new DBCheckBox(QStringLiteral("Have DP"));
    auto *checks = new QHBoxLayout;
    // Each tuple gives a check box, its object name and the "regs" column it edits.
    for (auto [box, name, column] : {std::tuple{HaveWMCheck, "HaveWMCheck", "wmhave"},
                                     std::tuple{HaveIMPCheck, "HaveIMPCheck", "imphave"},
                                     std::tuple{HaveDPCheck, "HaveDPCheck", "dphave"}}) {
        box->setObjectName(QLatin1String(name));
        if (regs) box->bind(regs, QLatin1String(column));
        checks->addWidget(box);
    }
    checks->addStretch();
    // What is typed is stored when the participant's text loses the focus, when
    // a tick changes, when the page or the editor is left and before the program ends.
    for (QWidget *w : std::initializer_list<QWidget *>{wmwordsMemo, wmsecondMemo, impMemo, dpMemo})
        w->installEventFilter(this);
    for (DBCheckBox *box : {HaveWMCheck, HaveIMPCheck, HaveDPCheck})
        connect(box, &QCheckBox::clicked, this, [this] { postParticipant(); });
    connect(IdioPages, &QTabWidget::currentChanged, this, [this] { postParticipant(); });
    // Quitting can store edits only when an application object exists to connect to.
    if (QCoreApplication::instance())
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { postParticipant(); });
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("IdioSheet"));
    auto *l = new QVBoxLayout(page);
    l->addWidget(IdioPages, 1);
    l->addLayout(checks);
    return page;
}

void TExpdialform::FormShow() {
    // li walks labels_ in the order buildSettingsPage filled it, one label per group across all
    // pages, so the number of labels must equal the total number of groups.
    for (int pi = 0, li = 0; pi < static_cast<int>(vesk::editorSettingsPages().size()); ++pi)
        for (const vesk::EditorGroup &g : vesk::editorSettingsPages()[static_cast<size_t>(pi)].groups)
            labels_[li++]->setText(vesk::labelBlock(g));
    DBComboBox1->reloadList();
    // Resetting the model makes the grid re-read the definition rows.
    SetupGrid->datasetModel()->reset();
    showSignedInParticipant();
}

// The idiographic page edits the signed-in participant's own row; with nobody
// signed in it is disabled, so no other row is changed by mistake.
void TExpdialform::showSignedInParticipant() {
    // The page is the IdioSheet widget that holds IdioPages; enabling or disabling it covers the
    // memos and the ticks.
    QWidget *page = IdioPages->parentWidget();
    const QString sid = vesk::session().sid.trimmed();
    const QString sida = vesk::session().sida.trimmed();
    vesk::db::StudyTables *study = vesk::db::study();
    bool shown = false;
    participantRow_ = 0;
    // When the study's database differs from the dataset's, the dataset is closed and repointed
    // before it is opened again.
    if (study && participantRegs_->database() != &study->mainDatabase()) {
        participantRegs_->close();
        participantRegs_->setDatabase(&study->mainDatabase());
    }
    // The row is sought only for a non-empty sid that parses as a number. For example, sid " 12 "
    // becomes 12.0 and is located together with sida; a non-numeric sid leaves the page disabled.
    if (study && !sid.isEmpty() && (participantRegs_->isOpen() || participantRegs_->open())) {
        bool ok = false;
        const double number = sid.toDouble(&ok);
        shown =
            ok && participantRegs_->locate({QStringLiteral("sid"), QStringLiteral("sida")}, {number, sida});
        // The located row id is remembered, so later posts can refuse any other row.
        if (shown) participantRow_ = participantRegs_->rowId();
    }
    page->setEnabled(shown);
}

bool TExpdialform::postParticipant() {
    // With no located participant or a closed dataset there is nothing to store, and the call
    // counts as success.
    if (!participantRow_ || !participantRegs_ || !participantRegs_->isOpen()) return true;
    // The controls hand over what they hold, then the row is stored, once.
    for (vesk::db::DBMemo *m : {wmwordsMemo, wmsecondMemo, impMemo, dpMemo})
        m->link().flush();
    if (!participantRegs_->isEditing()) return true;
    if (participantRegs_->rowId() != participantRow_) { // never another participant's row
        // Pending edits are discarded when the current row is no longer the remembered one, and
        // the call reports failure.
        participantRegs_->cancel();
        return false;
    }
    return participantRegs_->post();
}

void TExpdialform::FormHide() {
    postParticipant();
}

// Only FocusOut events on the watched memos trigger a store; every other event goes straight to
// the base filter.
bool TExpdialform::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        // Let the memo hand its text to the row first, then store it.
        const bool handled = VForm::eventFilter(watched, event);
        // The store is queued so that it runs after this focus-out has been fully handled.
        QMetaObject::invokeMethod(
            this, [this] { postParticipant(); }, Qt::QueuedConnection);
        return handled;
    }
    return VForm::eventFilter(watched, event);
}

// index is the clicked button's id; nothing happens while posForm does not exist.
void TExpdialform::FontSettingRGClick(int index) {
    if (!posForm) return;
    QLabel *target = nullptr;
    switch (index) {
    case 4:
        target = posForm->starl3;
        break;
    case 5:
        target = posForm->FixL;
        break;
    case 6:
        target = posForm->wordL;
        break;
    default:
        return; // Reset, Display, Box and Box border change nothing
    }
    FontSettingDialog dialog(this);
    // The dialog opens with the target's current point size and text colour.
    dialog.setChoice(target->font().pointSize(), target->palette().color(QPalette::WindowText));
    vesk::ui::Request request;
    request.kind = vesk::ui::Kind::Custom;
    request.title = dialog.windowTitle();
    request.text = FontSettingButtons->button(index)->text();
    // Cancelling the dialog leaves every label unchanged.
    if (vesk::ui::execDialog(dialog, request) != QDialog::Accepted) return;
    // apply always sets the chosen point size, and sets the text colour only when asked to.
    auto apply = [&](QLabel *label, bool colour) {
        QFont f = label->font();
        f.setPointSize(dialog.pointSize());
        label->setFont(f);
        if (colour) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, dialog.colour());
            label->setPalette(pal);
        }
    };
    apply(target, true);
    if (index == 4) apply(posForm->StarL, false); // the arrow probe takes the size too
}

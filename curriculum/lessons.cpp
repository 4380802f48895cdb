/*
 * Builds and runs the participant hub: a tabbed window with an introduction page, a
 * getting-started page, twelve session pages of five fixed buttons, experimenter pages of task
 * launchers grouped by form, and a setup page of staff tools. FormShow locates the signed-in
 * participant's row and decides from the programme which tabs and buttons appear. Clicks go
 * through launch(), which gathers presets into a launch request, checks that the definition exists
 * and hands it to the hub. Closing the visible hub writes and uploads an export, then returns to
 * sign-in. FormHide saves the experimenter's visible tabs across a task, and the next FormShow
 * restores them.
 */
#include "curriculum/lessons.h"

#include "analysis/progresspage.h"
#include "app/aboutbox.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/placement.h"
#include "app/printing.h"
#include "app/settings.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "curriculum/lesson.h"
#include "curriculum/passworddlg.h"
#include "curriculum/signin.h"
#include "curriculum/staffaccess.h"
#include "curriculum/studyexport.h"
#include "data/dataset.h"
#include "data/dbcontrols.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "data/study.h"
#include "markers/radiogroup.h"
#include "tasks/attention/posform.h"
#include "tasks/further/zuform.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

using namespace vesk;
namespace db = vesk::db;

namespace {

// Indexed by slot 0-4, in the order sessionButtonClick switches on. kSlotNames gives the matching
// object-name stems, for example "QuizB" for slot 4.
const char *const kSlotCaptions[5] = {"Homework review", "Self assessment", "Begin today's lesson",
                                      "Today's assignment", "Quiz yourself"};
// What a participant is told when a launch finds nothing to run.
const char *const kNotSetUpMessage = "This task is not set up on this computer; please tell the experimenter";
const char *const kSlotNames[5] = {"HomeworkB", "SelfAssessB", "LessonB", "AssignmentB", "QuizB"};

// Experimenter page of each task form's launch buttons.
QString pageOfForm(const QString &form) {
    // Forms missing from the map land on Misc. For example, "DPROBEform" goes to Probe detection
    // and an unknown form goes to Misc. These page names must equal the experimenter tab texts
    // built in buildPages, or the page lookup falls back to the first tab.
    static const std::map<QString, QString> pages = {
        {"DPROBEform", "Probe detection"},
        {"BlinkForm", "Attention Blink"},
        {"VblinkF", "Attention Blink"},
        {"OCASSESSF", "OCD"},
        {"Prospective", "OCD"},
        {"negprime", "Priming/NPR"},
        {"MPRIME", "Priming/NPR"},
        {"lexdecform", "Priming/NPR"},
        {"Inttrain", "Interpretation"},
        {"CRTform", "Interpretation"},
        {"wmform", "W Mem"},
        {"Ginhib", "Misc"},
        {"Videosform", "Misc"},
        {"beepForm", "Misc"},
        {"posForm", "Posner"},
        {"Imageform", "Imagery"},
        {"quarvform", "Imagery"},
        {"IABform", "IAB"},
        {"aatform", "AAT"},
        {"Peltoform", "AAT"},
        {"stopsignalform", "Stop Signal"},
        {"gambleForm", "Gamble"},
    };
    const auto it = pages.find(form);
    return it == pages.end() ? QStringLiteral("Misc") : it->second;
}

// An object name made of a caption: letters and digits only.
QString nameOf(const QString &prefix, const QString &caption) {
    // Everything other than letters and digits is dropped, spaces and punctuation included. For
    // example, prefix "Setup" with "Backup data" gives "SetupBackupdata".
    QString n = prefix;
    for (const QChar c : caption)
        if (c.isLetterOrNumber()) n += c;
    return n;
}

// Lays buttons out in rows of four on a scrollable page; owned by the page.
class ButtonPage : public QObject {
  public:
    // The page gets an outer layout holding a scroll area. Buttons live on the inner widget, so
    // they must be parented to parent(), not to the page.
    explicit ButtonPage(QWidget *page) : QObject(page) {
        auto *outer = new QVBoxLayout(page);
        auto *scroll = new QScrollArea(page);
        scroll->setWidgetResizable(true);
        auto *inner = new QWidget;
        grid_ = new QGridLayout(inner);
        grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        scroll->setWidget(inner);
        outer->addWidget(scroll);
        parent_ = inner;
    }
    QWidget *parent() const { return parent_; }
    // A widget that would cross column 4 starts a new row first, and a filled row wraps after it.
    // For example, at column 3 a span-2 widget moves to the next row at columns 0-1, and the next
    // one starts at column 2.
    void add(QWidget *w, int span = 1) {
        if (column_ + span > 4) {
            ++row_;
            column_ = 0;
        }
        grid_->addWidget(w, row_, column_, 1, span);
        column_ += span;
        if (column_ >= 4) {
            ++row_;
            column_ = 0;
        }
    }

  private:
    QWidget *parent_;
    QGridLayout *grid_;
    int row_ = 0, column_ = 0;
};

ButtonPage &pageLayout(QWidget *page) {
    const char *key = "vesk_buttonPage";
    // One ButtonPage exists per page widget, kept as a raw pointer in a dynamic property. It is a
    // child of the page, so it lives as long as the page. Later calls return the same layout, so
    // buttons keep filling the same grid.
    auto *layout = static_cast<ButtonPage *>(page->property(key).value<void *>());
    if (!layout) {
        layout = new ButtonPage(page);
        page->setProperty(key, QVariant::fromValue(static_cast<void *>(layout)));
    }
    return *layout;
}

db::Dataset &regs() {
    // The participant dataset of the data form. Every participant lookup below moves this
    // dataset's cursor.
    return *DBform->ABSTable7;
}

// `ok` reports whether the file opened. A file that cannot be opened gives an empty string;
// otherwise the whole file is read as UTF-8.
QString readTextFile(const QString &path, bool *ok = nullptr) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    return opened ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// buildMenus creates LessonA, which the tab-change handler below disables, so that handler is
// connected only after the menus exist.
Tlessons::Tlessons(QWidget *parent) : VForm(QStringLiteral("lessons"), QStringLiteral("Vesk 15.56"), parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(MainMenu1);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(ToolBar1);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    buildPages();
    buildExperimenterPages();
    buildMenus();
    resize(1024, 720);

    // Switching to one of session pages 1-9 sets cusession from the programme and page number, and
    // disables the Lesson action. The Setup page only disables the action, and other pages leave
    // both unchanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget *page = PageControl1->widget(index);
        for (int n = 1; n <= 9; ++n) {
            if (page == SessionTabs[size_t(n - 1)]) {
                cusession = hub::sessionNumber(program(), n);
                LessonA->setEnabled(false);
            }
        }
        if (page == SetupTab) LessonA->setEnabled(false);
    });

    // showtab 1 means the staff tabs are hidden. showAllTabs sets it to 2, and HiddenTabsBClick
    // asks for a password while it is 1.
    showtab = 1;
    cusession = -1;
    PageControl1->setCurrentWidget(IntroTab);
    IntroMemo->hide();
    // A form with no controls yet leads back here.
    VForm::setShellReturn([] { return static_cast<QWidget *>(lessons); });
}

namespace {
// "Click when Ready" in the middle of its page and the upload notice above it,
// following the page when the window changes size.
void placeOnIntroPage(QWidget *page, QPushButton *ready, QLabel *wait) {
    // adjustSize runs first, so the label's height is known when the placement lambda centres it.
    wait->adjustSize();
    placeOnResize(page, [ready, wait] {
        centreInParent(ready);
        // The notice is shifted up by half the two heights plus 16 px. For example, a 100 px
        // button and a 20 px label move it 76 px above the centre.
        centreInParent(wait, 0, -(ready->height() + wait->height()) / 2 - 16);
    });
}
} // namespace

void Tlessons::buildPages() {
    // "Introduction".
    IntroTab = new QWidget;
    IntroTab->setObjectName(QStringLiteral("IntroTab"));
    PageControl1->addTab(IntroTab, QStringLiteral("Introduction"));
    // The browser, the memo, the picture and three editors share one rectangle. Which one is seen
    // is switched by showing one and hiding the others.
    WebBrowser1 = new QTextBrowser(IntroTab);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setOpenExternalLinks(true);
    WebBrowser1->setGeometry(10, 10, 980, 560);
    WebBrowser1->hide();
    // Bound to the content table's info field on each FormShow.
    IntroMemo = new db::DBMemo(IntroTab);
    IntroMemo->setObjectName(QStringLiteral("IntroMemo"));
    IntroMemo->setReadOnly(true);
    IntroMemo->setGeometry(10, 10, 980, 560);
    IntroPicture = new QLabel(IntroTab);
    IntroPicture->setObjectName(QStringLiteral("IntroPicture"));
    IntroPicture->setGeometry(10, 10, 980, 560);
    IntroPicture->setAlignment(Qt::AlignCenter);
    IntroPicture->hide();
    // Plain-text, unwrapped editors that stay hidden until a tool fills them. Memo1 takes opened
    // or decrypted text; RichEdit2 and RichEdit3 take the export staging.
    const auto memo = [this](const char *name) {
        auto *m = new QTextEdit(IntroTab);
        m->setObjectName(QLatin1String(name));
        m->setAcceptRichText(false);
        m->setLineWrapMode(QTextEdit::NoWrap);
        m->setGeometry(10, 10, 980, 560);
        m->hide();
        return m;
    };
    Memo1 = memo("Memo1");
    RichEdit2 = memo("RichEdit2");
    RichEdit3 = memo("RichEdit3");
    const auto label = [this](const char *name, const QString &text, int x, int y) {
        auto *l = new QLabel(text, IntroTab);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->move(x, y);
        l->hide();
        return l;
    };
    // These stay hidden until showLogMemo shows and raises them, and clearParticipantTexts resets
    // the values to 0.00.
    AccuracyCaptionL = label("AccuracyCaptionL", QStringLiteral("Accuracy"), 10, 580);
    AccuracyL = label("AccuracyL", QStringLiteral("0.00"), 110, 580);
    MeanRTCaptionL = label("MeanRTCaptionL", QStringLiteral("Mean RT"), 210, 580);
    MeanRTL = label("MeanRTL", QStringLiteral("0.00"), 310, 580);
    WaitL = label("WaitL", QStringLiteral("Please wait while we upload your data"), 350, 300);
    // Connected once here. FormShow only moves and relabels the button.
    ReadyB = new QPushButton(QStringLiteral("Click when Ready"), IntroTab);
    ReadyB->setObjectName(QStringLiteral("ReadyB"));
    ReadyB->resize(300, 100);
    connect(ReadyB, &QPushButton::clicked, this, [this] { ReadyBClick(); });
    placeOnIntroPage(IntroTab, ReadyB, WaitL);

    // "Getting started".
    StartTab = new QWidget;
    StartTab->setObjectName(QStringLiteral("StartTab"));
    PageControl1->addTab(StartTab, QStringLiteral("Getting started"));
    {
        ButtonPage &page = pageLayout(StartTab);
        // Each button spans two of the four grid columns, so the page holds two per row.
        const auto add = [&](const QString &caption, const std::function<void()> &action) {
            auto *b = new QPushButton(caption, page.parent());
            b->setObjectName(nameOf(QStringLiteral("Start"), caption));
            connect(b, &QPushButton::clicked, this, action);
            page.add(b, 2);
        };
        add(QStringLiteral("Before you begin please answer these questions"),
            [this] { hub::showForm(QStringLiteral("question"), this); });
        add(QStringLiteral("Faces"),
            [this] { launch(QStringLiteral("dotp"), QStringLiteral("DPROBEform"), {}, false); });
        add(QStringLiteral("Sentences set A"),
            [this] { launch(QStringLiteral("INTATrain"), QStringLiteral("Inttrain"), {}, false); });
        add(QStringLiteral("Sentences set B"),
            [this] { launch(QStringLiteral("INTBTrain"), QStringLiteral("Inttrain"), {}, false); });
    }

    // "Session 1" ... "Session 12", the buttons at fixed places so programmes can move them.
    for (int n = 1; n <= 12; ++n) {
        auto *tab = new QWidget;
        tab->setObjectName(QStringLiteral("Session%1").arg(n));
        PageControl1->addTab(tab, QStringLiteral("Session %1").arg(n));
        SessionTabs[size_t(n - 1)] = tab;
        // Every page gets all five slots at fixed geometry, 70 px apart from y=40, and FormShow
        // later hides or moves some by programme. Object names join the slot stem and page number,
        // for example "QuizB3".
        for (int slot = 0; slot < 5; ++slot) {
            auto *b = new QPushButton(QLatin1String(kSlotCaptions[slot]), tab);
            b->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kSlotNames[slot])).arg(n));
            b->setGeometry(40, 40 + slot * 70, 320, 50);
            // slot and n are captured by value, so each button reports its own slot and page.
            connect(b, &QPushButton::clicked, this, [this, slot, n] { sessionButtonClick(slot, n); });
            SessionButtons[size_t(n - 1)][size_t(slot)] = b;
        }
    }

    // "EXP".
    ExpTab = new QWidget;
    ExpTab->setObjectName(QStringLiteral("ExpTab"));
    PageControl1->addTab(ExpTab, QStringLiteral("EXP"));
    auto *expLayout = new QVBoxLayout(ExpTab);
    ExperimenterB = new QPushButton(QStringLiteral("Experimenter only"), ExpTab);
    ExperimenterB->setObjectName(QStringLiteral("ExperimenterB"));
    // The number is handed to the password dialog as its mode. Create report uses 1 and the
    // hidden-tabs button uses 3.
    connect(ExperimenterB, &QPushButton::clicked, this, [this] { staffDialog(2); });
    expLayout->addWidget(ExperimenterB, 0, Qt::AlignLeft);
    // The study progress page from this computer's exports, opened in the system's browser.
    auto *progressB = new QPushButton(QStringLiteral("Study progress"), ExpTab);
    progressB->setObjectName(QStringLiteral("ProgressB"));
    // The wait cursor covers only the progress command. The page is opened when progress.html
    // exists and the command did not return 2; otherwise a warning names the output folder.
    connect(progressB, &QPushButton::clicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString outDir = homePath(QStringLiteral("progress"));
        const int rc = analysis::progress::runProgressCommand({outDir});
        QApplication::restoreOverrideCursor();
        const QString page = QDir(outDir).filePath(QStringLiteral("progress.html"));
        if (QFileInfo::exists(page) && rc != 2)
            QDesktopServices::openUrl(QUrl::fromLocalFile(page));
        else
            QMessageBox::warning(this, QStringLiteral("Study progress"),
                                 QStringLiteral("The page could not be written in %1.").arg(outDir));
    });
    expLayout->addWidget(progressB, 0, Qt::AlignLeft);
    QueueL = new QLabel(ExpTab);
    QueueL->setObjectName(QStringLiteral("QueueL"));
    QueueL->setWordWrap(true);
    expLayout->addWidget(QueueL);
    ExpPages = new QTabWidget(ExpTab);
    ExpPages->setObjectName(QStringLiteral("ExpPages"));
    expLayout->addWidget(ExpPages, 1);
    // These texts are the keys used to look up pages in buildExperimenterPages. A page name from
    // pageOfForm that is missing here sends its buttons to the first tab.
    for (const char *name : {"Probe detection", "Attention Blink", "OCD", "Priming/NPR", "Interpretation",
                             "Rating", "Select and Scoring", "W Mem", "Misc", "Posner", "RAA", "Imagery",
                             "IAB", "AAT", "Stop Signal", "Gamble", "Neurofeed"}) {
        auto *page = new QWidget;
        page->setObjectName(nameOf(QStringLiteral("Exp"), QLatin1String(name)));
        ExpPages->addTab(page, QLatin1String(name));
    }

    // "Setup".
    SetupTab = new QWidget;
    SetupTab->setObjectName(QStringLiteral("SetupTab"));
    PageControl1->addTab(SetupTab, QStringLiteral("Setup"));
    // Setup buttons also span two columns, so they sit two per row.
    ButtonPage &setup = pageLayout(SetupTab);
    const auto add = [&](const QString &caption, const std::function<void()> &action) {
        auto *b = new QPushButton(caption, setup.parent());
        b->setObjectName(nameOf(QStringLiteral("Setup"), caption));
        connect(b, &QPushButton::clicked, this, action);
        setup.add(b, 2);
    };
    add(QStringLiteral("Backup data"), [] {});
    add(QStringLiteral("Restore data"), [] {});
    add(QStringLiteral("Create report"), [this] { staffDialog(1); });
    add(QStringLiteral("Exp setup"), [this] { hub::showForm(QStringLiteral("Expdialform"), nullptr); });
    add(QStringLiteral("Send the resutls via internet"), [this] { SendResultsClick(); });
    add(QStringLiteral("Examine data"), [this] { hub::showForm(QStringLiteral("seef"), nullptr); });
    add(QStringLiteral("Decrypt and uncompress data"), [this] { DecryptUncompressClick(); });
    add(QStringLiteral("Encrypt a file"), [this] { EncryptFileClick(); });
    add(QStringLiteral("Decrypt a file or data"), [this] { DecryptChoiceClick(); });
}

void Tlessons::buildExperimenterPages() {
    // Finds an experimenter tab by its text. An unmatched name falls back to the first tab, Probe
    // detection.
    const auto page = [this](const QString &name) -> ButtonPage & {
        for (int i = 0; i < ExpPages->count(); ++i)
            if (ExpPages->tabText(i) == name) return pageLayout(ExpPages->widget(i));
        return pageLayout(ExpPages->widget(0));
    };
    for (const LaunchButton &b : experimenterButtons()) {
        ButtonPage &p = page(pageOfForm(b.form));
        auto *button = new QPushButton(b.caption, p.parent());
        button->setObjectName(nameOf(QStringLiteral("Launch") + b.form + QLatin1Char('_'), b.caption));
        // Each launcher runs its entry through launch() without hiding the Lesson form.
        connect(button, &QPushButton::clicked, this, [this, &b] { launchButtonClick(b); });
        p.add(button);
    }
    // Each choice group becomes one radio group. An item's first member is its caption and its
    // second is the definition launched.
    for (const ChoiceGroup &g : choiceGroups()) {
        QStringList items;
        for (const auto &item : g.items)
            items << item.first;
        ButtonPage &p = page(pageOfForm(g.form));
        auto *rg =
            new RadioGroup(nameOf(QStringLiteral("Choice"), g.caption), g.caption, items, -1, p.parent());
        // The index is read before the selection is cleared, and the clear lets the same item be
        // chosen again on the next click.
        connect(rg, &RadioGroup::Click, this, [this, rg, &g] {
            const int item = rg->ItemIndex();
            rg->setItemIndex(-1);
            choiceGroupClick(g, item);
        });
        p.add(rg, 2);
    }

    // "Self reports": only its sixth item acts.
    {
        ButtonPage &p = page(QStringLiteral("Rating"));
        auto *rg = new RadioGroup(QStringLiteral("SelfReportsRG"), QStringLiteral("Self reports"),
                                  {QStringLiteral("Report 1"), QStringLiteral("Report 2"),
                                   QStringLiteral("Report 3"), QStringLiteral("Report 4"),
                                   QStringLiteral("Report 5"), QStringLiteral("VidRate")},
                                  -1, p.parent());
        // Item 5 is the sixth entry, VidRate; the first five do nothing.
        connect(rg, &RadioGroup::Click, this, [this, rg] {
            const int item = rg->ItemIndex();
            rg->setItemIndex(-1);
            if (item == 5) hub::showForm(QStringLiteral("vidrateform"), this);
        });
        p.add(rg, 2);
    }

    // "Misc": study settings of the signed-in participant and staff tools.
    ButtonPage &misc = page(QStringLiteral("Misc"));
    const auto button = [this](ButtonPage &p, const QString &caption, const std::function<void()> &action) {
        auto *b = new QPushButton(caption, p.parent());
        b->setObjectName(nameOf(QStringLiteral("Misc"), caption));
        connect(b, &QPushButton::clicked, this, action);
        p.add(b);
        return b;
    };
    button(misc, QStringLiteral("Before you begin please answer these question"),
           [this] { hub::showForm(QStringLiteral("NEWASSESS"), this); });
    button(misc, QStringLiteral("Questions after the study"),
           [this] { hub::showForm(QStringLiteral("question"), this); });
    button(misc, QStringLiteral("Experimenter only"), [this] { staffDialog(2); });
    button(misc, QStringLiteral("LOAD PICS"), [] { hub::showForm(QStringLiteral("DBform"), nullptr); });
    button(misc, QStringLiteral("Load ZUOs"), [] { hub::showForm(QStringLiteral("Lesson"), nullptr); });
    button(misc, QStringLiteral("Test EEG markers"),
           [] { hub::showForm(QStringLiteral("EEGform"), nullptr); });
    // Five edits, bound in FormShow to studyord1-5 of the participant row. FormShow and
    // ReadyBClick read those fields as the study order.
    for (int i = 0; i < 5; ++i) {
        auto *e = new db::DBEdit(misc.parent());
        e->setObjectName(QStringLiteral("studyord%1").arg(i + 1));
        e->setPlaceholderText(QStringLiteral("studyord%1").arg(i + 1));
        studyord[size_t(i)] = e;
        misc.add(e);
    }
    // Posts the participant row only when an edit is pending, which stores what the studyord edits
    // changed.
    ModifyStudyOrderB = button(misc, QStringLiteral("Modify study order"), [] {
        if (regs().isEditing()) regs().post();
    });
    // The second member of each changeStudyItems entry is the caption. ChangeStudyRGClick takes
    // the first as the programme number.
    QStringList items;
    for (const auto &item : changeStudyItems())
        items << item.second;
    ChangeStudyRG = new RadioGroup(QStringLiteral("ChangeStudyRG"), QStringLiteral("Change study"), items, -1,
                                   misc.parent());
    connect(ChangeStudyRG, &RadioGroup::Click, this, [this] { ChangeStudyRGClick(); });
    misc.add(ChangeStudyRG, 4);

    ButtonPage &scoring = page(QStringLiteral("Select and Scoring"));
    button(scoring, QStringLiteral("Select Files"),
           [this] { hub::showForm(QStringLiteral("EXPform"), this); });
    button(scoring, QStringLiteral("DFLC Score"), [this] { hub::showForm(QStringLiteral("EXPform"), this); });

    ButtonPage &imagery = page(QStringLiteral("Imagery"));
    // The media editor opens only when DPPRAC exists. Otherwise the click does nothing, without
    // launch()'s missing-definition message.
    button(imagery, QStringLiteral("load Media"), [this] {
        if (!findDefinition(QStringLiteral("DPPRAC"))) return;
        hub::LaunchRequest r;
        r.definition = QStringLiteral("DPPRAC");
        r.form = QStringLiteral("Imageform");
        r.mediaEditing = true;
        hub::launchByName(r, this);
    });
}

void Tlessons::buildMenus() {
    QMenu *file = MainMenu1->addMenu(QStringLiteral("&File"));
    NewA = file->addAction(QStringLiteral("&New"), this, [this] { FileNewClick(); });
    OpenA = file->addAction(QStringLiteral("&Open"), this, [this] { FileOpenClick(); });
    SaveA = file->addAction(QStringLiteral("&Save"), this, [this] { FileSaveClick(); });
    SaveAsA = file->addAction(QStringLiteral("Save &As..."), this, [this] { FileSaveAsClick(); });
    PrintA = file->addAction(QStringLiteral("&Print"), this, [this] { FilePrintClick(); });
    SendA = file->addAction(QStringLiteral("Sen&d"), this, [] {});
    file->addSeparator();
    ExitA = file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    QMenu *edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
    // The Edit commands act on Memo1 only.
    edit->addAction(QStringLiteral("Cu&t"), this, [this] { Memo1->cut(); });
    edit->addAction(QStringLiteral("&Copy"), this, [this] { Memo1->copy(); });
    edit->addAction(QStringLiteral("&Paste"), this, [this] { Memo1->paste(); });
    QMenu *help = MainMenu1->addMenu(QStringLiteral("&Help"));
    // When no About box exists, the action does nothing.
    AboutA = help->addAction(QStringLiteral("&About..."), this, [] {
        if (AboutBox) AboutBox->exec();
    });
    WebPageA = help->addAction(QStringLiteral("Go to web page"), this, [] {
        QDesktopServices::openUrl(
            QUrl(settingText(QStringLiteral("web/studypage"), QStringLiteral("https://vesk.example.org/"))));
    });
    UploadA = help->addAction(QStringLiteral("Upload data"), this, [this] { UploadDataClick(); });
    // Shows the configured updates address as plain text in the browser, replacing the memo and
    // the ready button.
    UpdatesA = help->addAction(QStringLiteral("Check for Updates"), this, [this] {
        WebBrowser1->setPlainText(
            QStringLiteral("Updates: ") +
            settingText(QStringLiteral("web/updates"), QStringLiteral("https://vesk.example.org/updates")));
        IntroMemo->hide();
        WebBrowser1->show();
        ReadyB->hide();
    });
    // Object names come from the action texts with the ampersand and dots dropped, so "Save
    // &As..." gives "MenuSaveAs".
    for (QAction *a :
         {NewA, OpenA, SaveA, SaveAsA, PrintA, SendA, ExitA, AboutA, WebPageA, UploadA, UpdatesA})
        a->setObjectName(nameOf(QStringLiteral("Menu"), a->text()));
    // These three are created but not placed on a menu here. They call the same handlers as the
    // matching setup buttons.
    DecryptDataA = new QAction(QStringLiteral("Decrypt and uncompress data"), this);
    EncryptFileA = new QAction(QStringLiteral("Encrypt a file"), this);
    DecryptFileA = new QAction(QStringLiteral("Decrypt a file"), this);
    connect(DecryptDataA, &QAction::triggered, this, [this] { DecryptUncompressClick(); });
    connect(EncryptFileA, &QAction::triggered, this, [this] { EncryptFileClick(); });
    connect(DecryptFileA, &QAction::triggered, this, [this] { DecryptChoiceClick(); });

    // A blank tool button with only a tooltip. Through HiddenTabsBClick it reveals or hides the
    // staff tabs.
    HiddenTabsB = new QToolButton(ToolBar1);
    HiddenTabsB->setObjectName(QStringLiteral("HiddenTabsB"));
    HiddenTabsB->setToolTip(QStringLiteral("For official use only"));
    HiddenTabsB->setText(QStringLiteral("  "));
    connect(HiddenTabsB, &QToolButton::clicked, this, [this] { HiddenTabsBClick(); });
    ToolBar1->addWidget(HiddenTabsB);
    LessonA = ToolBar1->addAction(QStringLiteral("Lesson"), this,
                                  [this] { hub::showForm(QStringLiteral("Lesson"), this); });
    LessonA->setObjectName(QStringLiteral("LessonA"));
    // Created hidden, and only shown by code elsewhere.
    CloseHubA = ToolBar1->addAction(QStringLiteral("Close"), this, [this] { close(); });
    CloseHubA->setObjectName(QStringLiteral("ToolButton10"));
    CloseHubA->setVisible(false);
}

// ------------------------------------------------------------------ participant

int Tlessons::program() const {
    // Every programme-dependent choice in this file reads the programme through here, from the
    // session.
    return vesk::session().programme;
}

bool Tlessons::locateParticipant() {
    // Needs the data form, the sign-in form and a connected main database. A blank sid also fails
    // before the dataset is touched.
    if (!DBform || !Signin || !DBform->ABSDatabase1->isConnected()) return false;
    const QString sid = vesk::session().sid.trimmed();
    const QString sida = vesk::session().sida.trimmed();
    if (sid.isEmpty()) return false;
    db::Dataset &t = regs();
    if (!t.isOpen() && !t.open()) return false;
    // recNo() > 0 means the cursor stands on a row. Both sid and sida must match as strings.
    const auto sameRow = [&] {
        return t.recNo() > 0 && t.fieldByName(QStringLiteral("sid")).asString() == sid &&
               t.fieldByName(QStringLiteral("sida")).asString() == sida;
    };
    if (sameRow()) {
        // Another form may have stored this row since (the definition editor's
        // "Idiographic data"): the values are read afresh.
        if (!t.isEditing()) t.refresh();
        // The row is checked again, because the refresh may have changed its values.
        return sameRow();
    }
    bool ok = false;
    // The locate uses sid as a number, so a sid that does not parse as one returns false without
    // searching.
    const double number = sid.toDouble(&ok);
    if (!ok) return false;
    return t.locate(QStringList{QStringLiteral("sid"), QStringLiteral("sida")}, QVariantList{number, sida});
}

bool Tlessons::experimenterMode() const {
    return vesk::session().developer;
}

void Tlessons::showQueue() {
    // An empty summary is replaced by a fixed sentence, so the label is never blank.
    const QString waiting = upload::waitingSummary(upload::queueState());
    QueueL->setText(waiting.isEmpty() ? QStringLiteral("No export is waiting.") : waiting);
}

// ------------------------------------------------------------------ showing

void Tlessons::setTabsHidden() {
    // Only the Introduction tab stays visible. FormShow, showAllTabs or a restored experimenter
    // state open the others again.
    for (QWidget *page : {StartTab, ExpTab, SetupTab})
        PageControl1->setTabVisible(PageControl1->indexOf(page), false);
    for (QWidget *page : SessionTabs)
        PageControl1->setTabVisible(PageControl1->indexOf(page), false);
    PageControl1->setTabVisible(PageControl1->indexOf(IntroTab), true);
}

void Tlessons::showAllTabs() {
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabVisible(i, true);
    // The Lesson form's toolbar is shown together with the staff tabs, and hidden with them in
    // HiddenTabsBClick.
    if (QWidget *toolbar = Lesson ? static_cast<QWidget *>(Lesson)->findChild<QToolBar *>() : nullptr)
        toolbar->show();
    showtab = 2;
}

void Tlessons::FormShow() {
    // Without a study (a fresh program folder) the hub shows as it is.
    if (!DBform || !DBform->ABSDatabase1->isConnected()) return;
    // The bindings are remade on every showing. The intro memo shows "info" of whatever row
    // DataSource4 stands on, which the locate further down moves.
    IntroMemo->bind(DBform->DataSource4, QStringLiteral("info"));
    for (int i = 0; i < 5; ++i)
        studyord[size_t(i)]->bind(DBform->DataSource7, QStringLiteral("studyord%1").arg(i + 1));

    // The study order stays all zeros when the participant is not found.
    const bool located = locateParticipant();
    hub::StudyOrder order{};
    if (located) {
        for (int i = 0; i < 5; ++i)
            order[size_t(i)] = int(regs().fieldByName(QStringLiteral("studyord%1").arg(i + 1)).asInteger());
    }
    if (AboutBox) AboutBox->debuglbl->setText(hub::buildLabelText(order));

    const int prog = program();
    // Programmes 400 and 401 show a picture from the home folder instead of the intro text.
    if (prog == 400 || prog == 401) {
        IntroMemo->hide();
        IntroPicture->setPixmap(QPixmap(homePath(QStringLiteral("camo.jpg"))));
        IntroPicture->show();
    } else {
        IntroPicture->hide();
    }

    for (db::Dataset *t : {DBform->ABSTable2, DBform->ABSTable3, DBform->ABSTable4})
        if (!t->isOpen()) t->open();
    // Centres the 300x100 button by hand, clamped at 0 for a page not yet laid out. For example, a
    // 1000x600 page puts it at 350,250.
    ReadyB->move(std::max(0, IntroTab->width() / 2 - 150), std::max(0, IntroTab->height() / 2 - 50));
    ReadyB->setText(QStringLiteral("Click when Ready\n(or close if done)"));
    ReadyB->show();

    const QString user = located ? regs().fieldByName(QStringLiteral("username")).asString() : QString();
    if (located && user == settingText(QLatin1String(db::kExperimenterUserKey), QStringLiteral("kelpo")))
        PageControl1->setCurrentWidget(ExpTab);
    setTabsHidden();
    PageControl1->setCurrentWidget(IntroTab);
    showQueue();

    // Curriculum programmes with a located participant decide the session tabs from the row's
    // t1-t12 flags; shown and active come from hub::sessionTabs.
    if (hub::isCurriculum(prog) && located) {
        if (QWidget *toolbar = Lesson ? static_cast<QWidget *>(Lesson)->findChild<QToolBar *>() : nullptr)
            toolbar->hide();
        std::array<int, 12> flags{};
        for (int n = 1; n <= 12; ++n)
            flags[size_t(n - 1)] = int(regs().fieldByName(QStringLiteral("t%1").arg(n)).asInteger());
        const hub::SessionTabs tabs = hub::sessionTabs(flags);
        for (int n = 1; n <= 12; ++n) {
            PageControl1->setTabVisible(PageControl1->indexOf(SessionTabs[size_t(n - 1)]),
                                        tabs.shown[size_t(n - 1)]);
            auto &buttons = SessionButtons[size_t(n - 1)];
            // A non-empty s<n>t1 or s<n>t5 field replaces the first or fifth caption. For example,
            // s3t5 relabels the fifth button of Session 3.
            const QString first = regs().fieldByName(QStringLiteral("s%1t1").arg(n)).asString();
            const QString fifth = regs().fieldByName(QStringLiteral("s%1t5").arg(n)).asString();
            buttons[0]->setText(first.isEmpty() ? QLatin1String(kSlotCaptions[0]) : first);
            buttons[4]->setText(fifth.isEmpty() ? QLatin1String(kSlotCaptions[4]) : fifth);
            // The middle three slots are hidden here for every curriculum programme.
            for (int slot = 1; slot <= 3; ++slot)
                buttons[size_t(slot)]->hide();
            // The first button shows only for programmes below 155. The switch then hides it for
            // 150/155 and 153/158, moves the fifth button up for 150/155 and 151/156, hides the
            // fifth for 152/157 and 153/158, and shows the fifth in place for any other programme.
            buttons[0]->setVisible(prog < 155);
            QPushButton *fifthB = buttons[4];
            switch (prog) {
            case 150:
            case 155:
                buttons[0]->hide();
                fifthB->move(fifthB->x(), 185);
                fifthB->show();
                break;
            case 151:
            case 156:
                fifthB->move(fifthB->x(), 270);
                fifthB->show();
                break;
            case 152:
            case 157:
                fifthB->hide();
                break;
            case 153:
            case 158:
                buttons[0]->hide();
                fifthB->hide();
                break;
            default:
                fifthB->show();
                break;
            }
        }
        // A negative active index leaves Introduction as the current page.
        if (tabs.active >= 0) PageControl1->setCurrentWidget(SessionTabs[size_t(tabs.active)]);
    }

    db::Dataset &vesk = *DBform->ABSTable4;
    // The content table is put on the programme's row, prog × 10; for example, programme 150
    // locates sid 1500.
    if (vesk.isOpen()) vesk.locate(QStringLiteral("sid"), prog * 10);
    if (useSwedishTexts()) ReadyB->setText(QStringLiteral("Starta träning"));

    // The experimenter comes back from a task to the tabs and page he left; a
    // participant always starts again from the rule above.
    if (vesk::session().experimenter && experimenterTabs_) {
        // Bounded by both counts, so a saved list of a different length is applied only to the
        // tabs they have in common.
        for (int i = 0; i < PageControl1->count() && i < experimenterTabs_->shown.size(); ++i)
            PageControl1->setTabVisible(i, experimenterTabs_->shown[i]);
        if (experimenterTabs_->all) showAllTabs();
        PageControl1->setCurrentIndex(experimenterTabs_->current);
    }
    // Cleared after every showing, so saved tabs are restored at most once.
    experimenterTabs_.reset();
}

void Tlessons::FormHide() {
    // Hidden for a task while the experimenter is signed in: remember his tabs.
    experimenterTabs_.reset();
    // A hide during the closing procedure, or with no experimenter signed in, leaves nothing
    // saved.
    if (!vesk::session().experimenter || closing_) return;
    ExperimenterTabs tabs;
    for (int i = 0; i < PageControl1->count(); ++i)
        tabs.shown.push_back(PageControl1->isTabVisible(i));
    tabs.current = PageControl1->currentIndex();
    tabs.all = showtab == 2;
    experimenterTabs_ = tabs;
}

// ------------------------------------------------------------------ launching

bool Tlessons::launch(const QString &definition, const QString &form, const LaunchOptions &options,
                      bool hideLessonForm) {
    hub::LaunchRequest request;
    request.definition = definition;
    request.form = form;
    request.options = options;
    // hideLessonForm decides which window the launch hides: the Lesson form, or otherwise the hub
    // itself.
    QWidget *hide = hideLessonForm ? static_cast<QWidget *>(Lesson) : this;
    // With chooseTextFile, a cancelled dialog stops the launch. The chosen file's UTF-8 text
    // becomes the word list, and its path is passed as well.
    if (options.chooseTextFile) {
        const QString path =
            ui::openFileName(this, QStringLiteral("Open"), homeDir(), QStringLiteral("Text files (*.txt)"));
        if (path.isEmpty()) return false;
        request.wordFile = path;
        request.words = readTextFile(path);
    }
    // A flag of 0 in the participant row asks the task to collect words. Otherwise the words come
    // from the flag's column, for example dp for dphave, replacing any chosen text file. A flag
    // missing from the table adds no words.
    if (!options.idiographicFlag.isEmpty() && locateParticipant()) {
        static const std::map<QString, QString> wordColumns = {
            {"dphave", "dp"}, {"wmhave", "wmwords"}, {"imphave", "imp"}};
        if (regs().fieldByName(options.idiographicFlag).asInteger() == 0) {
            request.wordEntry = true;
        } else {
            const auto it = wordColumns.find(options.idiographicFlag);
            if (it != wordColumns.end()) request.words = regs().fieldByName(it->second).asString();
        }
    }
    // An empty definition skips the check. A missing definition is logged and reported, and
    // nothing starts.
    if (!definition.isEmpty() && !findDefinition(definition)) {
        reportMissingDefinition(definition, form);
        return false;
    }
    return hub::launchByName(request, hide); // the form reads its presets from the request
}

bool Tlessons::runReadyLaunch(const ReadyLaunch &r) {
    // A ready launch with no definitions only shows its form; otherwise drawDefinition picks the
    // definition and its own hideLesson option applies.
    if (r.definitions.isEmpty()) return hub::showForm(r.form, this);
    return launch(drawDefinition(r), r.form, r.options, r.options.hideLesson);
}

void Tlessons::ReadyBClick() {
    if (!DBform || !DBform->ABSDatabase1->isConnected()) return;
    // Before anything launches, a pending study programme derived from the study order is stored
    // as progt and shown in the sign-in form.
    if (locateParticipant()) {
        hub::StudyOrder order{};
        for (int i = 0; i < 5; ++i)
            order[size_t(i)] = int(regs().fieldByName(QStringLiteral("studyord%1").arg(i + 1)).asInteger());
        if (const auto pending = hub::pendingStudyProgram(order)) {
            regs().edit();
            regs().fieldByName(QStringLiteral("progt")).setInteger(*pending);
            regs().post();
            Signin->PROGt->setText(QString::number(*pending));
        }
    }
    definitions().first();
    const int prog = program();
    // The order of choice is the programme's ready launch, then the session tab for curriculum
    // programmes, then a logged notice.
    if (const ReadyLaunch *r = readyLaunchFor(prog)) {
        runReadyLaunch(*r);
        return;
    }
    if (hub::isCurriculum(prog)) {
        pointToSessionTab();
        return;
    }
    upload::logForExperimenter(
        QStringLiteral("\"Click when Ready\": programme %1 has no task on this button.").arg(prog));
    ui::ShowMessage(QLatin1String(kNotSetUpMessage));
}

void Tlessons::pointToSessionTab() {
    // The last visible session tab in page order is chosen. For example, with Sessions 1-3
    // visible, Session 3 is selected.
    QWidget *last = nullptr;
    for (QWidget *tab : SessionTabs)
        if (PageControl1->isTabVisible(PageControl1->indexOf(tab))) last = tab;
    if (!last) {
        upload::logForExperimenter(
            QStringLiteral("\"Click when Ready\": programme %1 has no session open.").arg(program()));
        ui::ShowMessage(QLatin1String(kNotSetUpMessage));
        return;
    }
    PageControl1->setCurrentWidget(last);
    const QString tab = PageControl1->tabText(PageControl1->indexOf(last));
    ui::ShowMessage(QStringLiteral("Your tasks are on the \"%1\" tab at the top of this window: open it and "
                                   "press the button of today's task.")
                        .arg(tab));
}

void Tlessons::reportMissingDefinition(const QString &definition, const QString &form) {
    upload::logForExperimenter(
        QStringLiteral(
            "The definition \"%1\" (form %2, programme %3) is not in this study; nothing was started.")
            .arg(definition, form)
            .arg(program()));
    ui::ShowMessage(QLatin1String(kNotSetUpMessage));
}

void Tlessons::setNextSessionFlag(int n) {
    // When there is no flag for this page, or no participant, nothing is written.
    const QString flag = hub::nextSessionFlag(n);
    if (flag.isEmpty() || !locateParticipant()) return;
    regs().edit();
    regs().fieldByName(flag).setInteger(1);
    regs().post();
}

void Tlessons::sessionButtonClick(int slot, int n) {
    const int prog = program();
    // cusession is set before any launch, so the launched form sees this session.
    cusession = hub::sessionNumber(prog, n);
    switch (slot) {
    case 0: // "Homework review"
        // Programmes 150-153 run the dot-probe definition instead of HWForm, hiding the Lesson
        // form. Programme 153 also opens the next session's flag first.
        if (prog >= 150 && prog <= 153) {
            if (prog == 153) setNextSessionFlag(n);
            launch(QStringLiteral("DPTRAINN"), QStringLiteral("DPROBEform"), {}, true);
        } else {
            hub::showForm(QStringLiteral("HWForm"), this);
        }
        break;
    case 1: // "Self assessment"
        hub::showForm(QStringLiteral("Assess"), this);
        break;
    case 2: // "Begin today's lesson"
        // Programmes 152 and 157 open the next session when the lesson starts.
        if (prog == 152 || prog == 157) setNextSessionFlag(n);
        hub::showForm(QStringLiteral("Lesson"), this);
        break;
    case 3: // "Today's assignment"
        // For 150 and 151, the Lesson form is hidden only when the participant still has to enter
        // words (dphave is 0).
        if (prog == 150 || prog == 151) {
            LaunchOptions o;
            o.idiographicFlag = QStringLiteral("dphave");
            const bool entry =
                locateParticipant() && regs().fieldByName(QStringLiteral("dphave")).asInteger() == 0;
            launch(QStringLiteral("IDEODP2"), QStringLiteral("DPROBEform"), o, entry);
        } else if (prog == 155 || prog == 156) {
            launch(QStringLiteral("GENANSCA"), QStringLiteral("posForm"), {}, false);
        } else {
            hub::showForm(QStringLiteral("assform"), this);
        }
        // Every branch opens the next session's flag, whatever the launch returned.
        setNextSessionFlag(n);
        break;
    case 4: // "Quiz yourself": each session files its own quiz.
        hub::showForm(QStringLiteral("Quizform"), this);
        break;
    default:
        break;
    }
}

void Tlessons::launchButtonClick(const LaunchButton &b) {
    launch(b.definition, b.form, b.options, false);
}

void Tlessons::choiceGroupClick(const ChoiceGroup &g, int item) {
    // An out-of-range item, such as -1, does nothing.
    if (item < 0 || item >= int(g.items.size())) return;
    launch(g.items[size_t(item)].second, g.form, {}, false);
}

void Tlessons::ChangeStudyRGClick() {
    const int index = ChangeStudyRG->ItemIndex();
    const auto &items = changeStudyItems();
    // A bad index or a participant who cannot be located clears the selection and changes nothing.
    if (index < 0 || index >= int(items.size()) || !locateParticipant()) {
        ChangeStudyRG->setItemIndex(-1);
        return;
    }
    int prog = items[size_t(index)].first;
    if (prog == 3080) {
        // Group assignment as at registration; cancelled keeps 3080.
        QString cohort, place;
        if (ui::InputQuery(QStringLiteral("Please enter participant details below"),
                           QStringLiteral("Cohort(1..200): "), cohort) &&
            ui::InputQuery(QStringLiteral("Please enter participant details below"),
                           QStringLiteral("Order in cohort(1..10): "), place)) {
            bool okC = false, okP = false;
            const int c = cohort.trimmed().toInt(&okC), p = place.trimmed().toInt(&okP);
            // For example, cohort 5 with place 2 picks 3063 when ranarrayAt(5, 2) is non-zero,
            // else 3062. A cancelled prompt, non-numbers, or values outside 1-200 or 1-10 keep
            // 3080.
            if (okC && okP && c >= 1 && c <= 200 && p >= 1 && p <= 10)
                prog = ranarrayAt(c, p) != 0 ? 3063 : 3062;
        }
    }
    db::Dataset &t = regs();
    t.edit();
    t.fieldByName(QStringLiteral("progt")).setInteger(prog);
    // Programmes that collect idiographic words clear their flag, so the next launch asks for the
    // words again.
    switch (prog) {
    case 150:
    case 151:
    case 155:
    case 156:
        t.fieldByName(QStringLiteral("dphave")).setInteger(0);
        break;
    case 4000:
        t.fieldByName(QStringLiteral("wmhave")).setInteger(0);
        break;
    case 5000:
        t.fieldByName(QStringLiteral("imphave")).setInteger(0);
        break;
    default:
        break;
    }
    // Sessions start again from the first; stored with the programme.
    if (prog != 140 && prog != 141 && prog != 142) {
        t.fieldByName(QStringLiteral("t1")).setInteger(1);
        // t1 is set to 1 and t2-t13 are set to 0; programmes 140-142 keep all their session flags.
        for (int n = 2; n <= 13; ++n)
            t.fieldByName(QStringLiteral("t%1").arg(n)).setInteger(0);
    }
    t.post();
    Signin->PROGt->setText(QString::number(prog));

    // The title reads "Changed" for two seconds. The timer uses the group as its context, so it
    // does not fire after the group is gone.
    ChangeStudyRG->setTitle(QStringLiteral("Changed"));
    ChangeStudyRG->repaint();
    ChangeStudyRG->setItemIndex(-1);
    QTimer::singleShot(2000, ChangeStudyRG,
                       [this] { ChangeStudyRG->setTitle(QStringLiteral("Change study")); });
}

void Tlessons::staffDialog(int whatodo) {
    if (!PasswordDlg) return;
    PasswordDlg->whatodo = whatodo;
    // Mode 3 gets a date-dependent password for revealing the tabs; every other mode gets the
    // report password.
    PasswordDlg->pvalue =
        whatodo == 3 ? staff::revealTabsPassword(QDate::currentDate()) : staff::reportPassword();
    PasswordDlg->show();
    PasswordDlg->raise();
}

void Tlessons::showLogMemo() {
    // Raising the controls puts them above the other widgets that share the intro page's
    // rectangle.
    for (QWidget *w :
         std::initializer_list<QWidget *>{Memo1, AccuracyCaptionL, AccuracyL, MeanRTCaptionL, MeanRTL}) {
        w->show();
        w->raise();
    }
}

void Tlessons::HiddenTabsBClick() {
    // While the staff tabs are hidden, the button asks for a password in mode 3. Once they are
    // shown, it hides them again together with the Lesson toolbar.
    if (showtab == 1) {
        staffDialog(3);
        return;
    }
    for (QWidget *page : {StartTab, ExpTab, SetupTab})
        PageControl1->setTabVisible(PageControl1->indexOf(page), false);
    for (QWidget *page : SessionTabs)
        PageControl1->setTabVisible(PageControl1->indexOf(page), false);
    if (QWidget *toolbar = Lesson ? static_cast<QWidget *>(Lesson)->findChild<QToolBar *>() : nullptr)
        toolbar->hide();
    showtab = 1;
}

// ------------------------------------------------------------------ export and upload

bool Tlessons::newupload() {
    if (!DBform || !Signin) return false;
    if (!DBform->ABSDatabase1->isConnected()) {
        ui::ShowMessage(QStringLiteral("The study database is not open; no data file was made."));
        return false;
    }
    const QDateTime moment = vesk::session().now();
    // The export is read from the whole study. Its inner text is put in RichEdit2 only as staging
    // and is hidden at the end.
    const cdat::ExportData data = hub::readStudyExport(DBform->study());
    const QString inner = cdat::buildInnerText(data, cdat::lineKey());
    RichEdit2->setPlainText(inner);
    // The name is free here and in the send queue, so no waiting export is replaced.
    const cdat::WrittenExport written =
        cdat::writeExport(inner, vesk::session().sid.trimmed(), vesk::session().sida.trimmed(), moment,
                          homeDir(), {upload::queueDir()});
    if (!written.ok()) {
        ui::ShowMessage(written.error);
        return false;
    }
    QFile f(written.path);
    // The written file is read back as Latin-1 into RichEdit3. A file that cannot be opened leaves
    // RichEdit3 as it was.
    if (f.open(QIODevice::ReadOnly)) RichEdit3->setPlainText(QString::fromLatin1(f.readAll()));
    // The bare file name inside the home folder; autosendbtn and UploadDataClick rebuild the path
    // from it.
    tempfilename = written.fileName;
    // The staged text holds every participant's rows: it is never shown.
    RichEdit2->hide();
    return true;
}

bool Tlessons::autosendbtn(const QString &server, const QString &username, const QString &password) {
    const upload::Target target = upload::targetFor(server, {username, password});
    // When no connection test is set, the hub counts as online.
    const bool online = !connectionTest || connectionTest();
    // The export is written and read back before any tool runs; it then waits in
    // the queue until the server's copy is confirmed.
    const upload::SendReport report = upload::autosend(
        target,
        [this](QString *error) -> QString {
            // The export is written inside the send, and only a success yields a file path; on
            // failure the error text is set and an empty path is returned.
            if (!newupload()) {
                *error = QStringLiteral("The export could not be written.");
                return {};
            }
            return homePath(tempfilename);
        },
        online);
    const QString details = upload::experimenterDetails(report);
    upload::logForExperimenter(details);
    const QString said = upload::participantMessage(report);
    // The participant's message is always shown, and in experimenter mode the details follow it.
    ui::ShowMessage(experimenterMode() ? said + QStringLiteral("\n\n") + details : said);
    return report.ok();
}

namespace {
// The closing upload's server and account: the current definition's, the group
// account by programme, the server from the settings when they name one.
upload::Target closingTarget(Tlessons &hub) {
    QString server, user, password;
    // Server and account come from the definitions' current row only when the table is open and
    // stands on a row. Otherwise they stay empty for accountFor and the settings default.
    if (DBform && DBform->ABSDatabase1->isConnected() && definitions().isOpen() &&
        definitions().recNo() > 0) {
        server = definitions().fieldByName(QStringLiteral("cserver1")).asString();
        user = definitions().fieldByName(QStringLiteral("username1")).asString();
        password = definitions().fieldByName(QStringLiteral("password1")).asString();
    }
    const upload::Account account = upload::accountFor(hub.program(), {user, password});
    // The upload/server setting takes precedence, and the definition's server is only its default.
    return upload::targetFor(settingText(QStringLiteral("upload/server"), server), account);
}
} // namespace

void Tlessons::runClosingProcedure() {
    // closing_ blocks re-entry, and FormHide sees it set, so hiding during the procedure saves no
    // tabs.
    if (closing_) return;
    closing_ = true;
    WaitL->show();
    WaitL->raise();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the wait notice paint while clicks and key presses are held back.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const upload::Target target = closingTarget(*this);
    autosendbtn(target.server, target.account.user, target.account.password);
    QApplication::restoreOverrideCursor();
    WaitL->hide();
    // After the upload, the participant's texts are cleared before the hub hides and sign-in is
    // shown again.
    clearParticipantTexts();
    hide();
    if (Signin) static_cast<QWidget *>(Signin)->show();
    closing_ = false;
}

// Also resets the accuracy and mean RT labels to 0.00 for the next participant.
void Tlessons::clearParticipantTexts() {
    for (QTextEdit *memo : {Memo1, RichEdit2, RichEdit3}) {
        memo->clear();
        memo->hide();
    }
    for (QLabel *l : {AccuracyCaptionL, AccuracyL, MeanRTCaptionL, MeanRTL})
        l->hide();
    AccuracyL->setText(QStringLiteral("0.00"));
    MeanRTL->setText(QStringLiteral("0.00"));
}

// Closing the shown hub uploads; a hidden hub closed at the end of the process does not.
void Tlessons::FormClose() {
    if (isVisible()) runClosingProcedure();
}

// ------------------------------------------------------------------ file tools

void Tlessons::UploadDataClick() {
    if (experimenterMode()) {
        // The experimenter's "Upload data" sends every export that waits.
        const bool online = !connectionTest || connectionTest();
        upload::SendReport report;
        report.online = online;
        if (online) report.queue = upload::sendQueue(closingTarget(*this));
        report.outcome = upload::SendOutcome::Sent;
        report.queue.left = upload::queueState();
        const QString details = upload::experimenterDetails(report);
        upload::logForExperimenter(details);
        showQueue();
        ui::ShowMessage(details);
        return;
    }
    const auto answer = ui::messageBox(
        this, QMessageBox::Information, QStringLiteral("Upload data"),
        QStringLiteral(
            "You are about to save a file with your data on your computer.  Please do not change the name "
            "of this file but simply save the file on your desktop and then send it to us as a email "
            "attachment. Thank you. "),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return;
    if (!newupload()) return;
    // The dialog proposes the export's own file name in the user's home folder.
    const QString target = ui::saveFileName(this, QStringLiteral("Save your data"),
                                            QDir(QDir::homePath()).filePath(tempfilename),
                                            QStringLiteral("Data files (*.cdat)"));
    if (!target.isEmpty()) {
        // A file already at the target is removed first, because QFile::copy does not overwrite.
        QFile::remove(target);
        if (!QFile::copy(homePath(tempfilename), target))
            ui::ShowMessage(QStringLiteral("Could not save %1.").arg(QDir::toNativeSeparators(target)));
    }
    // Afterwards the browser replaces the intro memo and the ready button.
    IntroMemo->hide();
    WebBrowser1->show();
    ReadyB->hide();
}

void Tlessons::DecryptUncompressClick() {
    const QString path = ui::openFileName(this, QStringLiteral("Open data file"), homeDir(),
                                          QStringLiteral("Data files (*.cdat);;All files (*)"));
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::ShowMessage(QStringLiteral("Could not open %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    QString error;
    // Decrypts with the export passphrase. An empty error means success, and the text then appears
    // in Memo1.
    const QString text = cdat::decryptToText(f.readAll(), cdat::exportPassphrase(), &error);
    if (!error.isEmpty()) {
        ui::ShowMessage(error);
        return;
    }
    Memo1->setPlainText(text);
    Memo1->show();
}

void Tlessons::EncryptFileClick() {
    const QString path =
        ui::openFileName(this, QStringLiteral("Encrypt a file"), homeDir(), QStringLiteral("All files (*)"));
    if (path.isEmpty()) return;
    QString error;
    // An empty result path means failure, and `error` is shown instead of the written path.
    const QString written = cdat::encryptFile(path, cdat::filePassphrase(), &error);
    ui::ShowMessage(written.isEmpty() ? error
                                      : QStringLiteral("Written %1").arg(QDir::toNativeSeparators(written)));
}

void Tlessons::DecryptChoiceClick() {
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Descrypt a file or data"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *title = new QLabel(QStringLiteral("Which task would you like to do?"), &dlg);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Pleae select one"), &dlg));
    auto *fileR = new QRadioButton(QStringLiteral("Decrypt a file"), &dlg);
    auto *dataR = new QRadioButton(QStringLiteral("Decrypt data"), &dlg);
    fileR->setChecked(true);
    layout->addWidget(fileR);
    layout->addWidget(dataR);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    // The request describes the dialog to ui::execDialog; its value lists the two choices
    // separated by "|".
    ui::Request request;
    request.kind = ui::Kind::Custom;
    request.title = QStringLiteral("Descrypt a file or data");
    request.text = QStringLiteral("Which task would you like to do?");
    request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    request.value = QStringLiteral("Decrypt a file|Decrypt data");
    if (ui::execDialog(dlg, request) != QDialog::Accepted) return;
    // Any answer other than "Decrypt data", including the default, decrypts a file.
    if (dataR->isChecked())
        decryptDataCommand();
    else
        decryptFileCommand();
}

void Tlessons::decryptFileCommand() {
    const QString path =
        ui::openFileName(this, QStringLiteral("Decrypt a file"), homeDir(), QStringLiteral("All files (*)"));
    if (path.isEmpty()) return;
    QString error;
    const QString written = cdat::decryptFile(path, cdat::filePassphrase(), &error);
    ui::ShowMessage(written.isEmpty() ? error
                                      : QStringLiteral("Written %1").arg(QDir::toNativeSeparators(written)));
}

void Tlessons::decryptDataCommand() {
    // The expected number depends on today's date. In experimenter mode it is shown before the
    // prompt.
    const int expected = hub::researcherNumber(QDate::currentDate());
    if (experimenterMode()) ui::ShowMessage(QString::number(expected));
    QString typed = QStringLiteral("99");
    if (!ui::InputQuery(QStringLiteral("Please enter the number for reseacher"), QStringLiteral("Number :"),
                        typed))
        return;
    bool ok = false;
    // The prefilled 99 is only a starting value. Text that is not a number, or any other number,
    // fails.
    if (typed.trimmed().toInt(&ok) != expected || !ok) {
        ui::ShowMessage(QStringLiteral("Incorrect code, click participant to try again"));
        return;
    }
    ui::ShowMessage(QStringLiteral("Correct code, welcome Reseacher"));
    const QString path = ui::openFileName(this, QStringLiteral("Open"), homeDir(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    bool read = false;
    QString text = readTextFile(path, &read);
    if (!read) {
        ui::ShowMessage(QStringLiteral("Could not open %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Carriage returns are dropped and one trailing empty line is removed, so the last 8 lines
    // handed on are the file's last 8 text lines.
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    cdat::decipherLastLines(lines, 8, cdat::lineKey());
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    Memo1->show();
}

void Tlessons::SendResultsClick() {
    hub::showForm(QStringLiteral("internetform"), nullptr);
}

void Tlessons::FileNewClick() {
    Memo1->clear();
    Memo1->setReadOnly(false);
    // "Untitled" marks text not yet saved, so Save asks for a name.
    fileName_ = QStringLiteral("Untitled");
}

void Tlessons::FileOpenClick() {
    const QString path = ui::openFileName(this, QStringLiteral("Open"), homeDir(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    bool ok = false;
    const QString text = readTextFile(path, &ok);
    if (!ok) {
        ui::ShowMessage(QStringLiteral("Could not open %1.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    Memo1->setPlainText(text);
    Memo1->setReadOnly(false);
    Memo1->show();
    fileName_ = path;
}

void Tlessons::writeTextFile(const QString &path) {
    QSaveFile f(path);
    const QByteArray bytes = Memo1->toPlainText().toUtf8();
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place. fileName_ changes only on success.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        ui::ShowMessage(
            QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
        return;
    }
    fileName_ = path;
}

void Tlessons::FileSaveClick() {
    if (fileName_ == QLatin1String("Untitled"))
        FileSaveAsClick();
    else
        writeTextFile(fileName_);
}

void Tlessons::FileSaveAsClick() {
    const QString path = ui::saveFileName(this, QStringLiteral("Save As"), homeDir(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    // Only Yes overwrites an existing file; No and Cancel both stop.
    if (QFileInfo::exists(path)) {
        const auto answer = ui::messageBox(this, QMessageBox::Question, QStringLiteral("Save As"),
                                           QStringLiteral("OK to overwrite %1").arg(path),
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer != QMessageBox::Yes) return;
    }
    writeTextFile(path);
}

bool Tlessons::FilePrintClick(const QString &pdfPath) {
    QPrinter printer(QPrinter::HighResolution);
    QPainter painter;
    // pdfPath is passed on to beginPrinting. The method returns false when printing could not
    // begin.
    if (!ui::beginPrinting(this, printer, painter, pdfPath)) return false;
    const QStringList address =
        settingText(QStringLiteral("print/address"),
                    QStringLiteral("VESK study team|Department of Psychology|Study office"))
            .split(QLatin1Char('|'));
    const QRect page = painter.viewport();
    int y = 0;
    // Each line first checks the remaining page height and starts a new page when it would not
    // fit. y is the top of the next line, and text is drawn at its baseline.
    const auto printLine = [&](const QString &line, int size) {
        QFont font(QStringLiteral("Courier New"), size);
        painter.setFont(font);
        const int height = painter.fontMetrics().lineSpacing();
        if (y + height > page.height()) {
            printer.newPage();
            y = 0;
        }
        painter.drawText(0, y + painter.fontMetrics().ascent(), line);
        y += height;
    };
    for (const QString &line : address)
        printLine(line, 12);
    printLine(QString(), 12);
    // The printed text is the content table's info field when that table is open, otherwise the
    // intro memo's text.
    const QString intro = DBform && DBform->ABSTable4->isOpen()
                              ? DBform->ABSTable4->fieldByName(QStringLiteral("info")).asString()
                              : IntroMemo->toPlainText();
    for (const QString &line : intro.split(QLatin1Char('\n')))
        printLine(line, 10);
    // The result reports whether the painter finished.
    return painter.end();
}

/*
 * The attention task's form: it builds all its controls in code, reads the task definition each
 * time it is shown, and sends clicks, keys and timer ticks to one of three task objects chosen by
 * the definition's variant in whatexp_. Variant 1 starts a WordCueTask, 2 and 4 a FlankerTask, and
 * 3 the game engine. The presenter draws trials for these tasks, and engine_ holds the game state
 * that survives hiding when the same participant returns. FormShow has to run before anything
 * starts: it replaces the engine, reads the definition, lays out the variant and opens the
 * session's run. Leaving goes through handOverToThanks or leaveUnstarted, which finish or abandon
 * that run, and saved games and game files go through resultsAction.
 */
#include "tasks/attention/posform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/priority.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "curriculum/staffaccess.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "data/picturestore.h"
#include "data/runrecord.h"
#include "markers/radiogroup.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/flankertask.h"
#include "tasks/attention/formtexts.h"
#include "tasks/attention/glyphfont.h"
#include "tasks/attention/posformpresenter.h"
#include "tasks/attention/tonesettings.h"
#include "tasks/attention/wordcuetask.h"
#include "tasks/further/zuform.h"
#include "tasks/inhibition/soundfrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#if __has_include("tasks/attention/gamestore.h")
// Defined only when the game store header can be included. It decides whether the constructor sets
// up the results controls, and whether resultsAction does the work or only appends a note to the
// lessons memo.
#define VESK_HAS_GAMESTORE 1
#endif

using namespace vesk::attention;

namespace {

// Plain text, so a participant's word is never read as rich text. adjustSize fits the label to its
// text and font, so the later centring arithmetic (width()/2) uses the real width.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QFont &font) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->adjustSize();
    return l;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QCheckBox *makeCheck(QWidget *parent, const char *name, const QString &text, bool checked) {
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    return c;
}

// Panels paint their own background, so setBackground on a panel colours its whole area. The two
// boxes inside Panel1 are switched to a Box frame afterwards.
QFrame *makePanel(QWidget *parent, const char *name) {
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(true);
    return f;
}

void setTextColour(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// setAutoFillBackground is needed for a child widget to paint its Window colour; without it the
// parent's background shows through.
void setBackground(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Applies only the parts a definition setting gives. An absent colour keeps the label's colour,
// and a size of zero or less keeps its point size. adjustSize follows because a new size changes
// the width used for centring.
void applyFontSetting(QLabel *l, const vesk::ColourAndSize &cs) {
    if (cs.colour) setTextColour(l, *cs.colour);
    if (cs.pointSize > 0) {
        QFont f = l->font();
        f.setPointSize(cs.pointSize);
        l->setFont(f);
    }
    l->adjustSize();
}

// Object names of the fifteen word boxes, in the engine's word order: box i holds word i+1, so 1
// to 5 are positive, 6 to 10 negative and 11 to 15 neutral. Each box also starts with its own name
// as text.
const char *const kWordNames[15] = {"posw1",  "posw2",  "posw3",  "posw4",  "posw5",
                                    "negw1",  "negw2",  "negw3",  "negw4",  "negw5",
                                    "neutw1", "neutw2", "neutw3", "neutw4", "neutw5"};

// Captions of columns 1 to 9 of both grids: three valence blocks (neutral, negative, positive) of
// three rules each. refreshLabels computes its column indices in this same order.
const char *const kColumnCaptions[9] = {"Neutral (R)",  "Neutral (C)",  "Neutral (NP)",
                                        "Negative (R)", "Negative (C)", "Negative (NP)",
                                        "Positive (R)", "Positive (C)", "Positive (NP)"};

// Settings keys of the two staff roles' secrets; a study sets its own.
const char *const kExperimenterKey = "attention/experimenterSecret";
// These defaults are used only when a study has stored no secret of its own under these keys;
// staffNumber keys its code with whichever text applies.
const char *const kResearcherKey = "attention/researcherSecret";
const char *const kDefaultExperimenterSecret = "posform-experimenter";
const char *const kDefaultResearcherSecret = "posform-researcher";

// Tells the form when the application is about to close all its windows and quit.
class QuitWatcher : public QObject {
  public:
    QuitWatcher(QObject *parent, std::function<void()> onQuit)
        : QObject(parent), onQuit_(std::move(onQuit)) {}

  protected:
    // Reacts only to the Quit event delivered to the application object itself. It returns false,
    // so the event still reaches the application and every other filter.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) onQuit_();
        return false;
    }

  private:
    std::function<void()> onQuit_;
};

} // namespace

// The presenter is built from the finished controls and the engine from the presenter, so this
// order is required. This first engine has an empty participant context; FormShow replaces it
// before any play.
TPosform::TPosform(QWidget *parent) : TaskForm(QStringLiteral("posForm"), QStringLiteral("Posform"), parent) {
    buildControls();
    presenter_ = std::make_unique<PosformPresenter>(*this);
    engine_ = std::make_unique<AttentionEngine>(*presenter_, ParticipantContext{});
    // The program's end (SIGTERM, the session's end, the last window) closes every
    // window through the application's quit event: a game then saves itself without
    // asking, and the form hands over to nothing.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(new QuitWatcher(this, [this] { programEnds(); }));
#ifdef VESK_HAS_GAMESTORE
    setupResultsControls();
#endif
}

TPosform::~TPosform() = default;

// Creates every control by hand with fixed geometry on a 1280 by 900 form. Most controls start
// hidden and are shown later by layoutVariant, layoutGame or staff admission. The method ends by
// wiring buttons, groups and the timer to their handlers.
void TPosform::buildControls() {
    resize(1280, 900);
    exportFolder = vesk::homeDir();

    Panel1 = makePanel(this, "Panel1");
    Panel1->setGeometry(165, 100, 950, 380);
    Panel1->hide();
    Shape1 = makePanel(Panel1, "Shape1");
    Shape2 = makePanel(Panel1, "Shape2");
    for (QFrame *s : {Shape1, Shape2}) {
        s->resize(139, 44);
        s->setFrameShape(QFrame::Box);
    }
    FixL = makeLabel(Panel1, "FixL", QStringLiteral("+"), textFont(20));
    wordL = makeLabel(Panel1, "wordL", QString(), textFont(20));
    XXXXL = makeLabel(Panel1, "XXXXL", QStringLiteral("XXXXXX"), textFont(20));
    StarL = makeLabel(Panel1, "StarL", QString(), symbolFont(27));
    // StarL and maskl get their text through setGlyphs. The label keeps the code ("h", "u") in its
    // property while it draws the matching Unicode shape.
    setGlyphs(StarL, SymbolFont::Arrows, QStringLiteral("h"));
    starl2 = makeLabel(Panel1, "starl2", QStringLiteral("*"), textFont(20));
    starl3 = makeLabel(Panel1, "starl3", QStringLiteral("E"), textFont(27));
    maskl = makeLabel(Panel1, "maskl", QString(), symbolFont(27));
    setGlyphs(maskl, SymbolFont::Shapes, QStringLiteral("u"));
    setTextColour(maskl, Qt::white);
    targetL = makeLabel(Panel1, "targetL", QString(), textFont(28));
    Image1 = makeLabel(Panel1, "Image1", QString(), textFont(10));
    Image2 = makeLabel(Panel1, "Image2", QString(), textFont(10));
    for (QLabel *i : {Image1, Image2})
        i->resize(201, 161);
    // Everything inside Panel1 starts hidden except the two boxes; the presenter shows each
    // stimulus as a trial needs it.
    for (QWidget *w : Panel1->findChildren<QWidget *>())
        w->hide();
    Shape1->show();
    Shape2->show();

    StartB = makeButton(this, "StartB", QStringLiteral("Start"));
    UPDOWNBTN = makeButton(this, "UPDOWNBTN", QStringLiteral("Left (UP)        Right (Down)"));
    Astartbtn = makeButton(this, "Astartbtn", QStringLiteral("Start"));
    Aupdownbtn = makeButton(this, "Aupdownbtn", QStringLiteral("Left (UP)        Right (Down)"));
    ANSupdownbtn = makeButton(this, "ANSupdownbtn", QStringLiteral("Left (UP)         Right (Down)"));
    for (QPushButton *b : {StartB, UPDOWNBTN, Astartbtn, Aupdownbtn, ANSupdownbtn}) {
        // Start buttons are 120 pixels wide and answer buttons 300. FormShow centres them with
        // these widths (width()/2 - 60 and width()/2 - 150).
        b->resize(b == StartB || b == Astartbtn ? 120 : 300, 40);
        b->hide();
    }

    // Index -1 leaves no item selected. choiceRGroupClick maps items 0 to 8 to actions by their
    // position in this list, so the order of captions must match its cases.
    choiceRGroup =
        new RadioGroup(QStringLiteral("choiceRGroup"), QString(),
                       {QStringLiteral("New Words"), QStringLiteral("New Game"), QStringLiteral("New Set"),
                        QStringLiteral("Load Game"), QStringLiteral("Save Game"),
                        QStringLiteral("Delete Game"), QStringLiteral("Export Game"),
                        QStringLiteral("Download"), QStringLiteral("Upload"), QStringLiteral("Reset")},
                       -1, this);
    choiceRGroup->setGeometry(10, 10, 140, 330);
    choiceRGroup->hide();
    // Index 0 is the participant. whichuserRgroupClick asks for a day code when 1 (experimenter)
    // or 2 is chosen.
    whichuserRgroup = new RadioGroup(
        QStringLiteral("whichuserRgroup"), QStringLiteral("User"),
        {QStringLiteral("Participant"), QStringLiteral("Experimenter"), QStringLiteral("Reseacher")}, 0,
        this);
    whichuserRgroup->setGeometry(10, 350, 140, 110);
    // The index is both the engine's bias type (through biasTypeFromIndex) and what layoutGame
    // uses to hide word groups. Index 5 hides the positive and neutral groups, and index 6 hides
    // the negative and neutral groups.
    biastypeRbox = new RadioGroup(QStringLiteral("biastypeRbox"), QString(),
                                  {QStringLiteral("Neu"), QStringLiteral("Mean"), QStringLiteral("Flank"),
                                   QStringLiteral("CF"), QStringLiteral("IF"), QStringLiteral("neg"),
                                   QStringLiteral("pos"), QStringLiteral("plc")},
                                  0, this);
    biastypeRbox->setGeometry(1130, 10, 120, 250);
    biastypeRbox->setEnabled(false);
    biastypeRbox->hide();

    auto *options = new QWidget(this);
    options->setObjectName(QStringLiteral("optionsPanel"));
    options->setGeometry(1130, 270, 150, 260);
    auto *optionsLayout = new QVBoxLayout(options);
    UIcheckb = makeCheck(options, "UIcheckb", QStringLiteral("Uninformative Cue"), false);
    usewordscheckb = makeCheck(options, "usewordscheckb", QStringLiteral("Use these words"), true);
    trainawayCBox = makeCheck(options, "trainawayCBox", QStringLiteral("Train away FT"), true);
    traintowardCBox = makeCheck(options, "traintowardCBox", QStringLiteral("Train TPo"), true);
    Randomcbox = makeCheck(options, "Randomcbox", QStringLiteral("R"), false);
    NewAMPRadioG =
        new RadioGroup(QStringLiteral("NewAMPRadioG"), QStringLiteral("New AMP"),
                       {QStringLiteral("Bi Directional"), QStringLiteral("New Control")}, -1, options);
    for (QWidget *w : std::initializer_list<QWidget *>{UIcheckb, usewordscheckb, trainawayCBox,
                                                       traintowardCBox, Randomcbox, NewAMPRadioG})
        optionsLayout->addWidget(w);
    // Options start disabled. Only staff admission enables them, and programmes with locked
    // options keep the five checks disabled even then.
    lockOptions(true);

    newsetbtn = makeButton(this, "newsetbtn", QStringLiteral("New Set"));
    sdefaultlocbtn = makeButton(this, "sdefaultlocbtn", QStringLiteral("Save game location"));
    showprizebtn = makeButton(this, "showprizebtn", QStringLiteral("Instructions"));
    newsetbtn->setGeometry(10, 470, 140, 30);
    sdefaultlocbtn->setGeometry(10, 505, 140, 30);
    showprizebtn->setGeometry(10, 540, 140, 30);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(165, 490, 950, 330);
    const auto tab = [this](const char *name, const QString &caption) {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(name));
        PageControl1->addTab(w, caption);
        return w;
    };
    wordsTab = tab("wordsTab", QStringLiteral("Your words"));
    graphsTab = tab("graphsTab", QStringLiteral("Graphs"));
    rtTab = tab("rtTab", QStringLiteral("Reaction time"));
    summaryTab = tab("summaryTab", QStringLiteral("Summary"));
    impexpTab = tab("impexpTab", QStringLiteral("Imp/Exp"));
    leaderTab = tab("leaderTab", QStringLiteral("Leaderboard"));
    // At first only the words tab is visible. Staff admission and layoutGame reveal the analysis
    // tabs, and FormShow shows the leaderboard only in training-study programmes.
    for (QWidget *t : {graphsTab, rtTab, summaryTab, impexpTab, leaderTab})
        PageControl1->setTabVisible(PageControl1->indexOf(t), false);

    // Builds one valence group of five boxes starting at kWordNames[first], storing each box at
    // the same index in wordEdits. The group gets the form's filter so that TaskMouse can answer a
    // click on posGroup, negGroup or neutGroup with example words.
    const auto group = [this](const char *name, const QString &title, int first, int x) {
        auto *g = new QGroupBox(title, wordsTab);
        g->setObjectName(QLatin1String(name));
        g->setGeometry(x, 10, 200, 200);
        auto *l = new QVBoxLayout(g);
        for (int i = first; i < first + 5; ++i) {
            auto *e = new QLineEdit(QLatin1String(kWordNames[i]), g);
            e->setObjectName(QLatin1String(kWordNames[i]));
            l->addWidget(e);
            wordEdits[static_cast<size_t>(i)] = e;
        }
        g->installEventFilter(this);
        return g;
    };
    posGroup = group("posGroup", QStringLiteral("Positive"), 0, 10);
    negGroup = group("negGroup", QStringLiteral("Negative"), 5, 220);
    neutGroup = group("neutGroup", QStringLiteral("Neutral"), 10, 430);
    wordsOpenB = makeButton(wordsTab, "wordsOpenB", QStringLiteral("Open"));
    wordsSaveB = makeButton(wordsTab, "wordsSaveB", QStringLiteral("Save"));
    donebtn = makeButton(wordsTab, "donebtn", QStringLiteral("Done"));
    wordsOpenB->setGeometry(650, 20, 100, 30);
    wordsSaveB->setGeometry(650, 60, 100, 30);
    donebtn->setGeometry(650, 100, 100, 30);
    Memo1 = new QPlainTextEdit(wordsTab);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(760, 10, 170, 200);
    Memo1->setReadOnly(true);

    // Builds a 5 by 10 grid. Row 0 and column 0 hold captions, rows 1 to 4 the four cue
    // conditions, and columns 1 to 9 the valence and rule cells written by refreshLabels.
    const auto grid = [this](const char *name, const QString &corner, int y) {
        auto *g = new QTableWidget(5, 10, rtTab);
        g->setObjectName(QLatin1String(name));
        g->setGeometry(5, y, 930, 140);
        g->horizontalHeader()->setDefaultSectionSize(80);
        g->horizontalHeader()->hide();
        g->verticalHeader()->hide();
        const QStringList rows{corner, QStringLiteral("valid"), QStringLiteral("invalid"),
                               QStringLiteral("FUI valid"), QStringLiteral("FUI invalid")};
        for (int r = 0; r < 5; ++r)
            g->setItem(r, 0, new QTableWidgetItem(rows[r]));
        for (int c = 0; c < 9; ++c)
            g->setItem(0, c + 1, new QTableWidgetItem(QLatin1String(kColumnCaptions[c])));
        return g;
    };
    StringGrid1 = grid("StringGrid1", QStringLiteral("Rt"), 5);
    StringGrid2 = grid("StringGrid2", QStringLiteral("Accuracy"), 150);
    // The default index 2 is the item "4"; the handlers map index i to a cutoff of 2 + i, which
    // gives 4.
    sdremoveRGroup = new RadioGroup(QStringLiteral("sdremoveRGroup"), QStringLiteral("SDs to remove"),
                                    {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                     QStringLiteral("5"), QStringLiteral("6")},
                                    2, summaryTab);
    sdremoveRGroup->setGeometry(5, 5, 120, 200);
    smoothRGroup =
        new RadioGroup(QStringLiteral("smoothRGroup"), QStringLiteral("Windows to use for smoothing"),
                       {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("50"),
                        QStringLiteral("All")},
                       4, summaryTab);
    smoothRGroup->setGeometry(135, 5, 200, 200);
    smoothRGroup->setEnabled(false); // the game chooses it by level

    instPanel = makePanel(this, "instPanel");
    instPanel->setGeometry(165, 100, 950, 380);
    instmemo = new QPlainTextEdit(instPanel);
    instmemo->setObjectName(QStringLiteral("instmemo"));
    instmemo->setReadOnly(true);
    instmemo->setGeometry(0, 0, 950, 380);
    webPanel = makePanel(this, "webPanel");
    webPanel->setGeometry(165, 100, 950, 380);
    webPanel->hide();
    auto *webLayout = new QVBoxLayout(webPanel);
    instBrowser = new QTextBrowser(webPanel);
    instBrowser->setObjectName(QStringLiteral("instBrowser"));
    leaderBrowser = new QTextBrowser(leaderTab);
    leaderBrowser->setObjectName(QStringLiteral("leaderBrowser"));
    leaderBrowser->setGeometry(5, 5, 930, 290);
    for (QTextBrowser *b : {instBrowser, leaderBrowser})
        b->setOpenExternalLinks(true);
    webLayout->addWidget(instBrowser);

    // Creates a hidden panel at the given place and stores it through p. It returns a label
    // anchored top-left and inset by 5 pixels on each side, which the trial, summary, bias and
    // progress readouts use.
    const auto info = [this](const char *panel, const char *label, int x, int y, int w, int h, QFrame **p) {
        *p = makePanel(this, panel);
        (*p)->setGeometry(x, y, w, h);
        (*p)->hide();
        auto *l = makeLabel(*p, label, QString(), textFont(9));
        l->setGeometry(5, 5, w - 10, h - 10);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    // currtrialPanel and summaryPanel occupy the same place. layoutGame shows both only when the
    // definition simulates, and otherwise F1 and F2 toggle them.
    currtrialL = info("currtrialPanel", "currtrialL", 1130, 540, 145, 90, &currtrialPanel);
    summaryL = info("summaryPanel", "summaryL", 1130, 540, 145, 330, &summaryPanel);
    biasheadL = info("biasPanel", "biasheadL", 165, 10, 950, 80, &biasPanel);
    biasheadL->setGeometry(5, 5, 940, 20);
    negbiasL = makeLabel(biasPanel, "negbiasL", QString(), textFont(9));
    posbiasL = makeLabel(biasPanel, "posbiasL", QString(), textFont(9));
    nubiasL = makeLabel(biasPanel, "nubiasL", QString(), textFont(9));
    totbiasL = makeLabel(biasPanel, "totbiasL", QString(), textFont(9));
    colorbiasL = makeLabel(biasPanel, "colorbiasL", QString(), textFont(9));
    int x = 5;
    // The five bias labels sit in one row, 185 pixels apart, below the header line.
    for (QLabel *l : {negbiasL, posbiasL, nubiasL, totbiasL, colorbiasL}) {
        l->setGeometry(x, 30, 180, 40);
        x += 185;
    }
    accuPanel = makePanel(this, "accuPanel");
    accuPanel->setGeometry(1130, 10, 145, 60);
    accuPanel->hide();
    accuracyBar = new QProgressBar(accuPanel);
    accuracyBar->setObjectName(QStringLiteral("accuracyBar"));
    accuracyBar->setGeometry(5, 5, 135, 20);
    nextlevelBar = new QProgressBar(accuPanel);
    nextlevelBar->setObjectName(QStringLiteral("nextlevelBar"));
    // %v shows the bar's value. ANSstartbtnClick sets its range to 0 up to the definition's
    // rlevelchange, and never less than 1.
    nextlevelBar->setFormat(QStringLiteral("Next level %v"));
    nextlevelBar->setGeometry(5, 30, 135, 20);
    progressL = info("progressPanel", "progressL", 165, 830, 950, 60, &progressPanel);
    progressL->setGeometry(5, 5, 400, 20);
    progressPanel->show();
    ntotProgressBar = new QProgressBar(progressPanel);
    ntotProgressBar->setObjectName(QStringLiteral("ntotProgressBar"));
    ntotProgressBar->setGeometry(5, 30, 940, 20);
    diagL = makeLabel(this, "diagL", QString(), textFont(8));
    diagL->setGeometry(1130, 600, 145, 290);
    diagL->setWordWrap(true);
    diagL->hide();
    leveledit = new QLineEdit(QStringLiteral("0"), this);
    leveledit->setObjectName(QStringLiteral("leveledit"));
    leveledit->setGeometry(10, 580, 60, 25);
    leveledit->hide();

    // The kit's trial timer: on the replaceable clock, stopped whenever the form is left.
    Timer1 = trialTimer();
    // Every tick goes to Timer1Timer, which passes it to the engine in variant 3 and otherwise to
    // an existing flanker task.
    connect(Timer1, &vesk::kit::TaskTimer::timeout, this, [this] { Timer1Timer(); });

    connect(StartB, &QPushButton::clicked, this, [this] { StartBClick(); });
    connect(Astartbtn, &QPushButton::clicked, this, [this] { AstartbtnClick(); });
    for (QPushButton *b : {UPDOWNBTN, Aupdownbtn, ANSupdownbtn})
        b->installEventFilter(this);
    connect(choiceRGroup, &RadioGroup::Click, this, [this] { choiceRGroupClick(); });
    connect(whichuserRgroup, &RadioGroup::Click, this, [this] { whichuserRgroupClick(); });
    connect(newsetbtn, &QPushButton::clicked, this, [this] { newsetbtnClick(); });
    connect(sdefaultlocbtn, &QPushButton::clicked, this, [this] { sdefaultlocbtnClick(); });
    connect(showprizebtn, &QPushButton::clicked, this, [this] { showprizebtnClick(); });
    connect(wordsOpenB, &QPushButton::clicked, this, [this] { wordsbtnGItems0Click(); });
    connect(wordsSaveB, &QPushButton::clicked, this, [this] { wordsbtnGItems1Click(); });
    connect(donebtn, &QPushButton::clicked, this, [this] { donebtnClick(); });
    // ItemIndex -1 (nothing chosen) is treated as 0, which gives the smallest cutoff, 2.
    connect(sdremoveRGroup, &RadioGroup::Click, this,
            [this] { engine_->setSdCutoff(2 + std::max(0, sdremoveRGroup->ItemIndex())); });
}

// A snapshot of the signed-in session, with the session number turned into text. FormShow compares
// this snapshot's sid and sida with the engine's to decide whether a game carries over.
ParticipantContext TPosform::participantContext() const {
    ParticipantContext c;
    const vesk::Session &s = vesk::session();
    c.sid = s.sid;
    c.sida = s.sida;
    c.version = s.version;
    c.programme = s.programme;
    c.session = QString::number(s.session);
    return c;
}

// --- Showing the form ---------------------------------------------------------

bool TPosform::readDefinition() {
    // Reads the current definition row, hands it to the engine and keeps its variant in whatexp_.
    // On a definition error it shows the message, keeps it as lastStartMessage_ and returns false,
    // so callers stop before starting anything.
    try {
        const vesk::Definition row;
        definitionName_ = row.name();
        AttentionDefinition def = readAttentionDefinition(
            definitionName_, [&row](const QString &column) { return row.text(column); });
        engine_->setDefinition(def);
        whatexp_ = def.whatexp;
        return true;
    } catch (const vesk::DefinitionError &e) {
        lastStartMessage_ = e.message();
        vesk::ui::ShowMessage(e.message());
        return false;
    }
}

// Builds a new engine on each showing, copying the old state and list only for the same sid and
// sida. playing is always cleared, so a hidden game never goes on by itself. The order matters:
// launch presets before the definition, the definition before the layout (which reads whatexp_),
// and the layout before the run is opened. Each failure sets whatexp_ to 0 so that the queued
// leaveUnstarted acts.
void TPosform::FormShow() {
    const ParticipantContext ctx = participantContext();
    programme_ = ctx.programme;
    handedOver_ = false;
    programEnding_ = false; // a quit that some window refused is over
    // A new participant starts from a fresh game; the same one continues where the
    // form was left (the state survives hiding and showing).
    auto fresh = std::make_unique<AttentionEngine>(*presenter_, ctx);
    if (engine_ && engine_->context().sid == ctx.sid && engine_->context().sida == ctx.sida) {
        fresh->mutableState() = engine_->state();
        fresh->list = engine_->list;
    }
    fresh->mutableState().playing = false;
    fresh->mutableState().flanker = 9;
    fresh->mutableState().myshadechange = 0;
    engine_ = std::move(fresh);
    engine_->setSdCutoff(2 + std::max(0, sdremoveRGroup->ItemIndex()));
    wordCue_.reset();
    flanker_.reset();
    // Staff admission does not outlive a showing: the user group returns to Participant and the
    // options are locked again.
    Researcher = 0;
    staffAdmitted = false;
    whichuserRgroup->setItemIndex(0);
    lockOptions(true);
    presenter_->fixationPlace = 265;
    presenter_->clearSessionLines();
    if (soundfrm)
        soundfrm->biasScores = [this] {
            const BiasMeasures &m = engine_->state().bias;
            return std::pair<double, double>{m.posbias, m.negbias};
        };

    applyLaunchPresets();
    if (!readDefinition()) {
        // The message was shown; an empty form is no place to stay: back to the hub
        // once the showing is complete.
        whatexp_ = 0;
        // Queued so that leaveUnstarted runs after showing is complete. It acts only while the
        // form is visible and whatexp_ is still 0.
        QMetaObject::invokeMethod(
            this, [this] { leaveUnstarted(); }, Qt::QueuedConnection);
        return;
    }
    if (whatexp_ == 4 && !windowFlags().testFlag(Qt::FramelessWindowHint)) {
        // Variant 4 runs frameless over the whole screen (restored whenever the
        // form is left); showing again with the new flags lays the form out once.
        enterFullScreen();
        // Runs this method once more. With the frameless flag now set, the second pass skips this
        // branch, and since the participant is unchanged the new engine takes over the first
        // pass's state.
        FormShow();
        return;
    }

    // Placed from the form's final size, which is known only after the variant-4 switch to full
    // screen.
    ANSupdownbtn->move(width() / 2 - 150, height() - 160);
    UPDOWNBTN->move(width() / 2 - 150, height() - 160);
    Aupdownbtn->move(width() / 2 - 150, height() - 160);
    StartB->move(width() / 2 - 60, height() - 210);
    Astartbtn->move(width() / 2 - 60, height() - 210);
    currtrialL->setText(currentTrialCaptions());
    summaryL->setText(summaryCaptions().join(QLatin1Char('\n')));
    progressL->setText(QStringLiteral(" You on trial : ") + QString::number(engine_->state().ntot));

    const BiasHeader header = biasHeader(programme_);
    for (QLabel *l : {negbiasL, posbiasL, nubiasL, totbiasL, colorbiasL})
        l->setVisible(true);
    // Programmes without their own header get the designed one back.
    biasheadL->setText(
        header.text.isEmpty()
            ? QStringLiteral("Level      Neg Bias        Pos Bias        Neu Bias        Tot Bias")
            : header.text);
    if (header.hideAllBiasLabels)
        for (QLabel *l : {negbiasL, posbiasL, nubiasL, totbiasL})
            l->hide();
    if (header.hideNeutralTotalColour)
        for (QLabel *l : {nubiasL, totbiasL, colorbiasL})
            l->hide();

    const QString code = participantCode(ctx.sid.toInt(), ctx.sida);
    // Built from the designed caption, so showing the form again adds no second code.
    setCaption(captionWithCode(QStringLiteral("Posform"), programme_, code));
    const bool trainingStudy = isTrainingStudyProgramme(programme_);
    PageControl1->setTabVisible(PageControl1->indexOf(leaderTab), trainingStudy);
    showprizebtn->setText(trainingStudy
                              ? QStringLiteral("Double click for help [Click the button below (E) (F) then "
                                               "spacebar to leave the web]")
                              : QStringLiteral("Instructions"));
    layoutVariant();
    // The run's record is opened only after layout; if that fails, the form leaves just as it does
    // for an unreadable definition.
    if (!openSessionRecord()) {
        whatexp_ = 0;
        QMetaObject::invokeMethod(
            this, [this] { leaveUnstarted(); }, Qt::QueuedConnection);
        return;
    }
    // Reached only when the definition was read and the run opened, so priority is raised only for
    // a form that stays.
    vesk::raiseToRealtimePriority();
}

// The options the hub's launch asked for (bias type, training directions).
void TPosform::applyLaunchPresets() {
    // Acts only when the hub's last launch named this form. Each option that launch left unset
    // keeps the control's current state.
    const vesk::hub::LaunchRequest &launch = vesk::hub::lastLaunch();
    if (launch.form != objectName()) return;
    const vesk::LaunchOptions &o = launch.options;
    if (o.biasType) biastypeRbox->setItemIndex(*o.biasType);
    if (o.towardPositive) traintowardCBox->setChecked(*o.towardPositive);
    if (o.awayFromThreat) trainawayCBox->setChecked(*o.awayFromThreat);
}

// First hides every start and answer control and shows the instructions. It then shows only what
// the variant needs: Start for 1, Astartbtn with the boxes hidden for 2 and 4, and the game layout
// for 3. Any other value leaves only the instructions.
void TPosform::layoutVariant() {
    const AttentionDefinition &def = engine_->definition();
    for (QWidget *w : std::initializer_list<QWidget *>{StartB, Astartbtn, ANSupdownbtn, UPDOWNBTN, Aupdownbtn,
                                                       choiceRGroup})
        w->hide();
    Panel1->hide();
    instPanel->show();
    instmemo->setPlainText(def.inst);
    fixationColour_ = Qt::black;
    formColour_ = palette().color(QPalette::Window);
    switch (whatexp_) {
    case 1:
        Panel1->setGeometry(width() / 2 - 350, 111, 856, 210);
        StartB->show();
        wordL->setFont(textFont(wordL->font().pointSize()));
        break;
    case 2:
    case 4: {
        Shape1->hide();
        Shape2->hide();
        Astartbtn->show();
        Panel1->setGeometry(width() / 2 - 500, 111, 856, 210);
        // In variant 4 the fixation cross and word move 10 pixels up and left; variant 2 uses no
        // shift.
        const int shift = whatexp_ == 4 ? 10 : 0;
        presenter_->fixationPlace = Panel1->y() - shift;
        Aupdownbtn->setText(QStringLiteral("Left                      Right"));
        wordL->setFont(textFont(20));
        for (QLabel *l : {FixL, wordL, StarL, starl2, targetL})
            setTextColour(l, Qt::black);
        if (whatexp_ == 4) {
            // A code that does not parse gives no colour, so the form and Panel1 keep their
            // current backgrounds.
            if (const auto c = vesk::colourFromCode(def.dispcolor)) {
                formColour_ = *c;
                setBackground(this, *c);
                setBackground(Panel1, *c);
            }
            applyFontSetting(FixL, def.fixationcolor);
            applyFontSetting(wordL, def.wordcolor);
            applyFontSetting(targetL, def.wordcolor);
            // Black when the definition sets no fixation colour.
            fixationColour_ = def.fixationcolor.colour.value_or(Qt::black);
        }
        FixL->move(Panel1->width() / 2 - FixL->width() / 2 - shift, presenter_->fixationPlace);
        wordL->move(Panel1->width() / 2 - wordL->width() / 2 - 20 - shift, -20 - shift);
        setTextColour(FixL, fixationColour_);
        break;
    }
    case 3:
        layoutGame();
        break;
    default:
        break;
    }
}

// The game variant's layout. In locked-option programmes the four checks are forced to fixed
// values and the AMP choice is hidden. Word groups follow the bias type, and the response window
// and picture sizes are set from the definition.
void TPosform::layoutGame() {
    const AttentionDefinition &def = engine_->definition();
    choiceRGroup->show();
    if (hasLockedOptions(programme_)) {
        UIcheckb->setChecked(false);
        usewordscheckb->setChecked(true);
        trainawayCBox->setChecked(true);
        traintowardCBox->setChecked(true);
        NewAMPRadioG->hide();
    }
    const int bias = biastypeRbox->ItemIndex();
    posGroup->setVisible(bias != 5);
    negGroup->setVisible(bias != 6);
    neutGroup->setVisible(bias != 5 && bias != 6);
    // Without simulation only the progress panel shows. The trial, summary and bias readouts then
    // appear only when F1, F2 or F5 toggle them in break mode.
    const bool simulated = def.simulate > 0;
    for (QWidget *w :
         std::initializer_list<QWidget *>{currtrialPanel, summaryPanel, biasPanel, progressPanel})
        w->setVisible(simulated || w == progressPanel);
    PageControl1->show();
    applyColours();
    GameState &s = engine_->mutableState();
    s.breakMode = true;
    exportLocationChosen = false;
    PageControl1->setCurrentIndex(0);
    // Sets response-window slots 0 to respwindow to 1, bounded by the array's size. For example,
    // respwindow 3 sets slots 0, 1, 2 and 3.
    for (int i = 0; i <= def.respwindow && i < static_cast<int>(s.window.size()); ++i)
        s.window[static_cast<size_t>(i)] = 1;
    // With stypes 1 pictures are scaled into the 201 by 161 labels. With stypes 2 they stay
    // unscaled in labels resized to 200 by 200.
    Image1->setScaledContents(def.stypes == 1);
    Image2->setScaledContents(def.stypes == 1);
    if (def.stypes == 2) {
        Image1->resize(200, 200);
        Image2->resize(200, 200);
    }
    Panel1->setGeometry(width() / 2 - 500, 100, 950, 380);
    QFont cross = FixL->font();
    cross.setBold(true);
    FixL->setFont(cross);
    FixL->adjustSize();
    FixL->move(Panel1->width() / 2 - FixL->width() / 2 - 15, Panel1->y() + 11);
    wordL->setFont(textFont(wordL->font().pointSize()));
    XXXXL->setFont(textFont(XXXXL->font().pointSize()));
    instmemo->setFont(textFont(16));
    QStringList inst = def.inst.split(QLatin1Char('\n'));
    instmemo->setPlainText(inst.mid(1, 17).join(QLatin1Char('\n')));
    const bool web = usesWebInstructions(programme_);
    // The analysis tabs need staff admission and stay hidden in programmes that take their
    // instructions from the web.
    for (QWidget *t : {graphsTab, rtTab, summaryTab, impexpTab})
        PageControl1->setTabVisible(PageControl1->indexOf(t), staffAdmitted && !web);
    engine_->setSdCutoff(2 + std::max(0, sdremoveRGroup->ItemIndex()));
}

// Each colour is applied only when its code parses. A Box frame draws its border in WindowText,
// hence that palette role for the border. fixationColour_ is read back from the label so that it
// holds the label's own colour when the definition gives none.
void TPosform::applyColours() {
    const AttentionDefinition &def = engine_->definition();
    if (const auto c = vesk::colourFromCode(def.dispcolor)) {
        formColour_ = *c;
        setBackground(this, *c);
        setBackground(Panel1, *c);
    }
    const auto fill = vesk::colourFromCode(def.doboxes);
    const auto border = vesk::colourFromCode(def.boxborder);
    for (QFrame *box : {Shape1, Shape2}) {
        if (fill) setBackground(box, *fill);
        if (border) {
            QPalette p = box->palette();
            p.setColor(QPalette::WindowText, *border);
            box->setPalette(p);
        }
    }
    applyFontSetting(starl3, def.probecolor);
    applyFontSetting(FixL, def.fixationcolor);
    fixationColour_ = FixL->palette().color(QPalette::WindowText);
    applyFontSetting(wordL, def.wordcolor);
    applyFontSetting(XXXXL, def.wordcolor);
}

bool TPosform::openSessionRecord() {
    // The game opens its marker port itself when it starts: the run opens none.
    // Its trial list is checked here, before any row exists, as every task's is.
    if (!startRun({.spec = vesk::attention::attentionSpec(whatexp_), .markers = false},
                  [](const vesk::kit::Checked &) {}))
        return false;
    // When an interrupted run can be restored, the progress line names the button that continues
    // it. ANSstartbtnClick then calls continueGame instead of startGame.
    if (run().restorePending())
        progressL->setText(QStringLiteral(" Press %1 to continue where you stopped")
                               .arg(whatexp_ == 3 ? QStringLiteral("New Game") : QStringLiteral("Start")));
    return true;
}

// Works in two steps. Every option first follows locked; then in locked-option programmes the five
// checks stay disabled even when unlocked. NewAMPRadioG and biastypeRbox are not in that second
// list.
void TPosform::lockOptions(bool locked) {
    for (QWidget *w :
         std::initializer_list<QWidget *>{UIcheckb, usewordscheckb, trainawayCBox, traintowardCBox,
                                          Randomcbox, NewAMPRadioG, biastypeRbox})
        w->setEnabled(!locked);
    if (hasLockedOptions(programme_))
        for (QWidget *w : std::initializer_list<QWidget *>{UIcheckb, usewordscheckb, trainawayCBox,
                                                           traintowardCBox, Randomcbox})
            w->setEnabled(false);
}

// --- Words and the generated list ---------------------------------------------

void TPosform::wordsToEngine() {
    // Box i carries engine word i + 1, because the engine numbers words from 1.
    for (int i = 0; i < WordSet::kWords; ++i)
        engine_->words.setWord(i + 1, wordEdits[static_cast<size_t>(i)]->text());
}

void TPosform::wordsFromEngine() {
    for (int i = 0; i < WordSet::kWords; ++i)
        wordEdits[static_cast<size_t>(i)]->setText(engine_->words.word(i + 1));
}

// Copies the controls into the engine's training options. The bias type is taken from
// biastypeRbox's index through biasTypeFromIndex.
void TPosform::optionsToEngine() {
    TrainingOptions &o = engine_->options;
    o.uninformativeCue = UIcheckb->isChecked();
    o.useTheseWords = usewordscheckb->isChecked();
    o.trainAway = trainawayCBox->isChecked();
    o.trainToward = traintowardCBox->isChecked();
    o.random = Randomcbox->isChecked();
    o.newAmp = static_cast<NewAmp>(NewAMPRadioG->ItemIndex());
    engine_->biasType = biasTypeFromIndex(biastypeRbox->ItemIndex());
}

void TPosform::optionsFromEngine() {
    const TrainingOptions &o = engine_->options;
    UIcheckb->setChecked(o.uninformativeCue);
    usewordscheckb->setChecked(o.useTheseWords);
    trainawayCBox->setChecked(o.trainAway);
    traintowardCBox->setChecked(o.trainToward);
    Randomcbox->setChecked(o.random);
    NewAMPRadioG->setItemIndex(static_cast<int>(o.newAmp));
}

void TPosform::examplesClick(int valence) {
    vesk::ui::ShowMessage(exampleWordsMessage(valence));
}

// Replaces the whole word set with the file's UTF-8 text and writes it back into the fifteen
// boxes. A cancelled dialog or an unreadable file leaves the boxes and the engine as they were.
void TPosform::wordsbtnGItems0Click() {
    const QString path = vesk::ui::openFileName(this, QStringLiteral("Open"), vesk::homeDir(),
                                                QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        vesk::ui::ShowMessage(QStringLiteral("The word file \"%1\" cannot be read.").arg(path));
        return;
    }
    engine_->words = WordSet::fromFileText(QString::fromUtf8(file.readAll()));
    wordsFromEngine();
}

// Takes the boxes' words first, so the file holds what is on screen. An open, write or flush
// failure all give the same message.
void TPosform::wordsbtnGItems1Click() {
    const QString path = vesk::ui::saveFileName(this, QStringLiteral("Save"), vesk::homeDir(),
                                                QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty()) return;
    wordsToEngine();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) ||
        file.write(engine_->words.toFileText().toUtf8()) < 0 || !file.flush()) {
        vesk::ui::ShowMessage(QStringLiteral("The word file \"%1\" cannot be written.").arg(path));
    }
}

// The order matters: words and options go to the engine, the engine builds the list and may change
// options, and the options are then read back. Memo1 shows the list one trial per line, and both
// start handlers read it again from there.
void TPosform::donebtnClick() {
    wordsToEngine();
    optionsToEngine();
    engine_->generateList();
    optionsFromEngine();
    Randomcbox->hide();
    NewAMPRadioG->hide();
    Memo1->setPlainText(engine_->list.join(QLatin1Char('\n')));
    PageControl1->setCurrentIndex(0);
}

void TPosform::newsetbtnClick() {
    const QString answer = vesk::ui::InputBox(
        QStringLiteral(
            "You are about to archive your work and begin a new word set. Check upload to also send to "
            "server."),
        QStringLiteral("This will close this form and export your last game.  Type Yes to continue?  "),
        QStringLiteral("No"));
    // Only "Yes" or "yes" continues. Any other answer, including the preset "No" or an empty one,
    // cancels without change.
    if (answer != QLatin1String("Yes") && answer != QLatin1String("yes")) return;
    // The export carries the participant's words, so it is written before the boxes
    // are reset, and the saved games go only once it exists.
    wordsToEngine();
    if (!resultsAction(ResultsAction::Export)) {
        vesk::ui::ShowMessage(
            QStringLiteral("Your last game could not be exported, so nothing was archived: your "
                           "words and saved games are kept."));
        return;
    }
    for (int i = 0; i < WordSet::kWords; ++i)
        wordEdits[static_cast<size_t>(i)]->setText(WordSet::placeholder(i + 1));
    // close() leads to FormClose, where the game engine saves a game in progress. The
    // participant's saved rows are deleted only after that.
    close();
    deleteSavedGames();
    if (summaryDBGrid) summaryDBGrid->hide();
}

// Removes every summary row with this participant's sid and sida by finding the first match again
// and again. It stops when none is left or a removal fails, so a row that cannot be removed does
// not loop forever. Nothing happens when the table is absent or will not open.
void TPosform::deleteSavedGames() {
    if (!DBform || !DBform->ABSTable16) return;
    vesk::db::Dataset &summary = *DBform->ABSTable16;
    if (!summary.isOpen() && !summary.open()) return;
    const ParticipantContext ctx = participantContext();
    while (summary.locate(QStringList{QStringLiteral("sid"), QStringLiteral("sida")},
                          QVariantList{ctx.sid.toLongLong(), ctx.sida}))
        if (!summary.remove()) break;
}

// --- Choice group, staff access, locations, instructions ----------------------

void TPosform::choiceRGroupClick() {
    // The selected item's position decides the action. Item 1 starts or continues a game and item
    // 2 archives the word set; items 3 to 8 go through resultsAction.
    switch (choiceRGroup->ItemIndex()) {
    case 0:
        PageControl1->show();
        PageControl1->setCurrentWidget(wordsTab);
        break;
    case 1:
        ANSstartbtnClick();
        break;
    case 2:
        newsetbtnClick();
        break;
    case 3:
        resultsAction(ResultsAction::Load);
        break;
    case 4:
        resultsAction(ResultsAction::Save);
        break;
    case 5:
        resultsAction(ResultsAction::Delete);
        break;
    case 6:
        resultsAction(ResultsAction::Export);
        break;
    case 7:
        resultsAction(ResultsAction::Download);
        break;
    case 8:
        resultsAction(ResultsAction::Upload);
        break;
    default:
        break;
    }
}

// Makes the staff day code: an HMAC-SHA256 of "role:weekday:month" keyed with the role's secret.
// The first four MAC bytes, read as a big-endian number modulo 9000 plus 1000, give a code from
// 1000 to 9999. The code depends only on role, day of week and month, so the same weekday gives
// the same code all month.
int TPosform::staffNumber(int role, const QDate &day) {
    const QString secret =
        role == 1
            ? vesk::settingText(QLatin1String(kExperimenterKey), QLatin1String(kDefaultExperimenterSecret))
            : vesk::settingText(QLatin1String(kResearcherKey), QLatin1String(kDefaultResearcherSecret));
    const QByteArray message =
        QStringLiteral("%1:%2:%3").arg(role).arg(day.dayOfWeek()).arg(day.month()).toUtf8();
    const QByteArray mac =
        QMessageAuthenticationCode::hash(message, secret.toUtf8(), QCryptographicHash::Sha256);
    const quint32 v = (static_cast<quint32>(static_cast<uchar>(mac[0])) << 24) |
                      (static_cast<quint32>(static_cast<uchar>(mac[1])) << 16) |
                      (static_cast<quint32>(static_cast<uchar>(mac[2])) << 8) | static_cast<uchar>(mac[3]);
    return static_cast<int>(1000 + v % 9000);
}

// Choosing Participant, or nothing, relocks the options and drops admission. For staff, a
// cancelled prompt clears the typed text so it cannot match, and the trimmed entry is compared
// with sameSecret against today's code for the role.
void TPosform::whichuserRgroupClick() {
    const int who = whichuserRgroup->ItemIndex();
    if (who <= 0) {
        lockOptions(true);
        Researcher = 0;
        staffAdmitted = false;
        return;
    }
    const bool experimenter = who == 1;
    QString typed = QStringLiteral("99");
    if (!vesk::ui::InputQuery(experimenter ? QStringLiteral("Please enter the number for experimenter")
                                           : QStringLiteral("Please enter the number for reseacher"),
                              QStringLiteral("Number :"), typed))
        typed.clear();
    const QString expected = QString::number(staffNumber(experimenter ? 1 : 2, QDate::currentDate()));
    if (!vesk::staff::sameSecret(typed.trimmed(), expected)) {
        vesk::ui::ShowMessage(
            experimenter ? QStringLiteral("Incorrect code, click participant to try again or to continue")
                         : QStringLiteral("Incorrect code, click participant to try again"));
        return;
    }
    staffAdmitted = true;
    vesk::ui::ShowMessage(experimenter ? QStringLiteral("Correct code, welcome Experimenter")
                                       : QStringLiteral("Correct code, welcome Reseacher"));
    for (QWidget *t : {graphsTab, rtTab, summaryTab, impexpTab})
        PageControl1->setTabVisible(PageControl1->indexOf(t), true);
    lockOptions(false);
    for (QWidget *w :
         std::initializer_list<QWidget *>{UIcheckb, usewordscheckb, trainawayCBox, traintowardCBox,
                                          Randomcbox, NewAMPRadioG, biastypeRbox})
        w->show();
    // Experimenters stop here. Researchers also set Researcher to 1 and may name the next trial;
    // text that is not a number leaves the next trial as it was.
    if (experimenter) return;
    Researcher = 1;
    const int length = static_cast<int>(engine_->list.size());
    const QString trial =
        vesk::ui::InputBox(QStringLiteral("Hello reseacher, what trial do you want to be 0..") +
                               QString::number(length) + QStringLiteral(" Trials. "),
                           QStringLiteral(" Trial :"), QStringLiteral("230"));
    bool ok = false;
    const int index = trial.trimmed().toInt(&ok);
    if (ok) engine_->setNextTrial(index);
}

// Only the folder of the chosen name is kept. exportLocationChosen records that a folder was
// picked, and layoutGame clears it again.
void TPosform::sdefaultlocbtnClick() {
    const QString path = vesk::ui::saveFileName(this, QStringLiteral("Save game location"),
                                                vesk::homePath(QStringLiteral("veskfiles")),
                                                QStringLiteral("Vesk Export files (*.cgm)"));
    if (path.isEmpty()) return;
    exportFolder = QFileInfo(path).absolutePath();
    exportLocationChosen = true;
}

// Chooses the instructions page by programme. Without a page or a configured study server, the
// instructions memo's text is shown instead. The leaderboard link is set only together with a web
// page and when its own server is configured, and each URL is HTML-escaped inside its link.
void TPosform::showprizebtnClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    webPanel->show();
    const QString server = vesk::settingText(QStringLiteral("attention/studyWebServer"), QString());
    const QString leaders = vesk::settingText(QStringLiteral("attention/leaderboardServer"), QString());
    QString instructionsPage;
    if (programme_ == 3002 || programme_ == 3003 || programme_ == 3052 || programme_ == 3053)
        instructionsPage = QStringLiteral("/veskweb/html/qelmor_get_vesk.html");
    else if (isTrainingStudyProgramme(programme_))
        instructionsPage = QStringLiteral("/qelmor/html/qelmor_get_vesk.html");
    const auto link = [](const QString &url) {
        return QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped());
    };
    if (instructionsPage.isEmpty() || server.isEmpty()) {
        instBrowser->setPlainText(instmemo->toPlainText());
    } else {
        instBrowser->setHtml(link(server + instructionsPage));
        if (!leaders.isEmpty())
            leaderBrowser->setHtml(link(leaders + QStringLiteral("/leaderboard_all.html")));
    }
    QApplication::restoreOverrideCursor();
}

// --- Starting and answering ---------------------------------------------------

void TPosform::ANSstartbtnClick() {
    // Only the game variant starts here. The list is taken from Memo1 as shown, not generated
    // again. A continued game then puts the interrupted game's options and words back into the
    // controls.
    if (whatexp_ != 3) return;
    // The definition is read again: the experimenter may have changed it since showing.
    if (!readDefinition()) return;
    optionsToEngine();
    wordsToEngine();
    engine_->list = Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool continuing = run().restorePending();
    lastStartMessage_ = continuing ? engine_->continueGame() : engine_->startGame();
    if (!lastStartMessage_.isEmpty()) {
        vesk::ui::ShowMessage(lastStartMessage_);
        return;
    }
    if (continuing) { // the options and words the interrupted game was played with
        optionsFromEngine();
        wordsFromEngine();
    }
    const AttentionDefinition &def = engine_->definition();
    // During play the tabs stay visible only when the definition simulates.
    PageControl1->setVisible(def.simulate > 0);
    // At least 1, so that a definition without a level-change count still gives a valid range.
    nextlevelBar->setRange(0, std::max(1, def.rlevelchange));
    refreshLabels();
    ANSupdownbtn->setFocus(); // the answers' control, not "New Game" or a word box
}

void TPosform::ANSupdownbtnMouseDown(int button) {
    if (whatexp_ == 3) engine_->mouseDown(button);
}

void TPosform::Timer1Timer() {
    if (whatexp_ == 3)
        engine_->timerFired();
    else if (flanker_)
        flanker_->timerFired();
}

// Each click builds a new WordCueTask from the definition just read. If start returns a message,
// it is shown and the Start button and tabs stay as they were.
void TPosform::StartBClick() {
    if (whatexp_ != 1 || !readDefinition()) return;
    wordCue_ = std::make_unique<WordCueTask>(*presenter_, participantContext(), engine_->definition());
    wordCue_->useTheseWords = usewordscheckb->isChecked();
    wordCue_->list = Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lastStartMessage_ = wordCue_->start();
    if (!lastStartMessage_.isEmpty()) {
        vesk::ui::ShowMessage(lastStartMessage_);
        return;
    }
    StartB->hide();
    PageControl1->hide();
    UPDOWNBTN->show();
}

void TPosform::UPDOWNBTNMouseDown(int button) {
    if (wordCue_ && wordCue_->running()) wordCue_->mouseDown(button);
}

// Accepts only variants 2 and 4 and builds a new FlankerTask each time. On a start message nothing
// is hidden.
void TPosform::AstartbtnClick() {
    if ((whatexp_ != 2 && whatexp_ != 4) || !readDefinition()) return;
    flanker_ = std::make_unique<FlankerTask>(*presenter_, participantContext(), engine_->definition());
    lastStartMessage_ = flanker_->start();
    if (!lastStartMessage_.isEmpty()) {
        vesk::ui::ShowMessage(lastStartMessage_);
        return;
    }
    Astartbtn->hide();
    StartB->hide();
    PageControl1->hide();
}

void TPosform::AupdownbtnMouseDown(int button) {
    if (flanker_ && flanker_->running()) flanker_->mouseDown(button);
}

// Returns whether the key was used, and does nothing when the definition's InputDev is 0 or less.
// Keypad 1 and 7 answer a running flanker task; every other key acts only in the game variant.
bool TPosform::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const AttentionDefinition &def = engine_->definition();
    if (def.InputDev <= 0) return false;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (flanker_ && flanker_->running() && keypad && (key == Qt::Key_1 || key == Qt::Key_7))
        return flanker_->numpadKey(key == Qt::Key_1 ? 1 : 7);
    if (whatexp_ != 3) return false;
    const bool breakMode = engine_->state().breakMode;
    const bool developer = vesk::session().developer;
    const auto toggle = [](QWidget *w) { w->setVisible(!w->isVisible()); };
    switch (key) {
    case Qt::Key_Space:
        return engine_->keyDown(Key::Space);
    case Qt::Key_Left:
        return engine_->keyDown(Key::LeftArrow);
    case Qt::Key_Right:
        return engine_->keyDown(Key::RightArrow);
    case Qt::Key_Comma:
        return engine_->keyDown(Key::Comma);
    case Qt::Key_Slash:
        return engine_->keyDown(Key::Slash);
    case Qt::Key_F1:
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F4:
    case Qt::Key_F5: {
        // Outside break mode F1 to F5 change nothing but are still reported as used, so they never
        // reach a control during play.
        if (!breakMode) return true;
        QWidget *panels[] = {currtrialPanel, summaryPanel, accuPanel, PageControl1, biasPanel};
        // key - Key_F1 selects the panel: F1 current trial, F2 summary, F3 accuracy, F4 tabs, F5
        // bias. Hiding the bias panel with F5 also hides the web panel.
        QWidget *w = panels[key - Qt::Key_F1];
        toggle(w);
        if (key == Qt::Key_F5 && !w->isVisible()) webPanel->hide();
        return true;
    }
    case Qt::Key_F6:
        // F6 switches the tabs between their designed place and the whole form.
        if (PageControl1->geometry() == rect())
            PageControl1->setGeometry(165, 490, 950, 330);
        else
            PageControl1->setGeometry(rect());
        return true;
    case Qt::Key_F7:
        if (StringGrid3) toggle(StringGrid3);
        if (senddatabtn && StringGrid3) senddatabtn->setVisible(StringGrid3->isVisible());
        return true;
    case Qt::Key_F8:
        restoreWindow();
        show();
        return true;
    case Qt::Key_F9:
        if (developer) toggle(diagL);
        return true;
    case Qt::Key_F10:
        if (developer) {
            toggle(diagL);
            leveledit->setVisible(diagL->isVisible());
        }
        return true;
    case Qt::Key_F11:
        if (soundfrm) {
            if (soundfrm->isVisible())
                soundfrm->hide();
            else
                soundfrm->show();
        }
        return true;
    case Qt::Key_F12:
        // F12, in developer mode only, switches Panel1's background between black and green.
        if (developer)
            setBackground(Panel1, Panel1->palette().color(QPalette::Window) == QColor(Qt::black)
                                      ? QColor(Qt::green)
                                      : QColor(Qt::black));
        return true;
    default:
        return false;
    }
}

// Keys reach the form first (the kit's key preview): arrow keys answer instead of
// moving the focus, and Space never clicks a focused button. While a task runs no
// key reaches a control of the form (Down never selects "New Set" in the choice group).
bool TPosform::TaskKey(const vesk::kit::KeyPress &key) {
    // The key counts as used when KeyDown used it or while any task runs, so no control of the
    // form gets keys during play.
    const bool used = KeyDown(key.key, key.keypad ? Qt::KeypadModifier : Qt::NoModifier);
    return used || taskRunning();
}

bool TPosform::eventFilter(QObject *watched, QEvent *event) {
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // The kit leaves text boxes their keys; during play (outside break mode) a word box
    // that kept the focus must not swallow an arrow key either.
    if (keyEvent && watched != this && taskRunning() && !engine_->state().breakMode &&
        (qobject_cast<QLineEdit *>(watched) || qobject_cast<QPlainTextEdit *>(watched) ||
         qobject_cast<QTextEdit *>(watched))) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (event->type() == QEvent::KeyPress)
            TaskKey(
                {ke->key(), ke->modifiers().testFlag(Qt::KeypadModifier), ke->isAutoRepeat(), ke->text()});
        // Key releases and keys TaskKey did not use are swallowed too, so the box never sees any
        // of them.
        return true;
    }
    return TaskForm::eventFilter(watched, event);
}

bool TPosform::TaskMouse(QWidget *watched, vesk::kit::MouseButton which) {
    {
        // Button value 0 becomes 3, and the others pass as their numeric value. A press on an
        // answer button goes to the task that owns it, and a press on a word group shows that
        // valence's example words. Anything else returns false and goes back to the kit.
        const int button = static_cast<int>(which) == 0 ? 3 : static_cast<int>(which);
        if (watched == ANSupdownbtn)
            ANSupdownbtnMouseDown(button);
        else if (watched == UPDOWNBTN)
            UPDOWNBTNMouseDown(button);
        else if (watched == Aupdownbtn)
            AupdownbtnMouseDown(button);
        else if (watched == posGroup)
            examplesClick(Positive);
        else if (watched == negGroup)
            examplesClick(Negative);
        else if (watched == neutGroup)
            examplesClick(Neutral);
        else
            return false;
        return true;
    }
}

// --- One trial's form-side layout, labels -------------------------------------

void TPosform::setupdisplaybtnClick() {
    // In the game with whatisit 0, loads the pictures named "IN" and "JN" into the two image
    // labels; a picture that is not found clears its label. The diagnostic text is built only
    // while diagL is visible.
    const AttentionDefinition &def = engine_->definition();
    const GameState &s = engine_->state();
    if (whatexp_ == 3 && def.whatisit == 0 && DBform && DBform->ABSTable3) {
        vesk::db::Dataset &pictures = *DBform->ABSTable3;
        if (pictures.isOpen() || pictures.open()) {
            const QImage first = vesk::db::pictureByName(pictures, QStringLiteral("IN"));
            const QImage second = vesk::db::pictureByName(pictures, QStringLiteral("JN"));
            Image1->setPixmap(first.isNull() ? QPixmap() : QPixmap::fromImage(first));
            Image2->setPixmap(second.isNull() ? QPixmap() : QPixmap::fromImage(second));
        }
    }
    if (!diagL->isVisible()) return;
    const TrialDisplay &d = s.display;
    QStringList lines{QStringLiteral("Lev. chng : %1").arg(def.rlevelchange),
                      QStringLiteral("Col. chng : %1").arg(def.clevelchange),
                      QStringLiteral("Arr. chng : %1").arg(def.alevelchange),
                      QStringLiteral("Msk. chng : %1").arg(def.mlevelchange),
                      QStringLiteral("Bias chng : %1").arg(def.blevelchange),
                      QStringLiteral("Rsp. wind  : %1").arg(def.respwindow)};
    for (const QPoint &p :
         {d.wordAt, d.distractorAt, d.arrowProbeAt, d.letterProbeAt, d.maskAt, d.fixationAt})
        lines << QString::number(p.x());
    // Uses pi modulo respwindow, with a respwindow below 1 taken as 1 to avoid dividing by zero.
    // For example, pi 7 and respwindow 3 give 1.
    lines << QStringLiteral("win indx: %1").arg(s.pi % std::max(1, def.respwindow))
          << QStringLiteral("Save locatrion : ") + exportFolder
          << QStringLiteral("ntotflanker_CF : %1").arg(s.ntotflanker_CF);
    diagL->setText(lines.join(QLatin1Char('\n')));
}

// Pairs each summary caption with the value at the same index. When there are more captions than
// values, values.value(i) gives an empty string instead of failing.
void TPosform::refreshLabels() {
    const GameState &s = engine_->state();
    const BiasMeasures &m = s.bias;
    const auto two = [](double v) { return QString::number(v, 'f', 2); };
    const QStringList captions = summaryCaptions();
    const QStringList values{QString::number(s.totpoints),
                             QString::number(s.level),
                             QString::number(s.tottrials),
                             QString::number(s.ntot + s.pi),
                             two(s.overall.rt),
                             two(s.overall.sd),
                             two(s.congruent.rt),
                             two(s.congruent.sd),
                             QString::number(s.piflanker_CF),
                             two(s.incongruent.rt),
                             two(s.incongruent.sd),
                             QString::number(s.piflanker_IF),
                             two(m.neginvrt),
                             two(m.nuinvrt),
                             two(m.posvart),
                             two(m.nuvart),
                             two(m.greenrt),
                             two(m.redrt)};
    QStringList summary;
    for (int i = 0; i < captions.size(); ++i)
        summary << captions[i] + values.value(i);
    summaryL->setText(summary.join(QLatin1Char('\n')));
    currtrialL->setText(
        QStringLiteral("Reponse latency: %1\n\rAccuracy: %2\n\rMask Speed: %3\n\rWindow Accuracy: %4")
            .arg(qRound(s.rt))
            .arg(s.corrresp)
            .arg(s.SOA)
            .arg(two(s.winaccu)));
    negbiasL->setText(QStringLiteral("Level %1  Neg Bias %2").arg(s.level).arg(two(m.negbias)));
    posbiasL->setText(QStringLiteral("Pos Bias %1").arg(two(m.posbias)));
    nubiasL->setText(QStringLiteral("Neu Bias %1").arg(two(m.nubias)));
    totbiasL->setText(QStringLiteral("Tot Bias %1").arg(two(m.totbias)));
    colorbiasL->setText(QStringLiteral("Colour Bias %1").arg(two(m.colorbias)));
    // accuracy is a fraction, so 0.85 shows as 85.
    accuracyBar->setValue(static_cast<int>(100 * s.accuracy));
    // Clamped to the range that ANSstartbtnClick set, so a levelchange beyond the next-level count
    // fills the bar rather than overflowing it.
    nextlevelBar->setValue(std::clamp(s.levelchange, nextlevelBar->minimum(), nextlevelBar->maximum()));
    // The range is at least 1 so that a zero trial count still gives a valid bar, and the value is
    // capped at numtrials.
    ntotProgressBar->setRange(0, std::max(1, s.numtrials));
    ntotProgressBar->setValue(std::min(s.pi, s.numtrials));
    progressL->setText(QStringLiteral(" You on trial : ") + QString::number(s.ntot + s.pi));
    // The cell of the trial's valence and code.
    const int valence = s.fields.value(2).toInt(), code = s.fields.value(4).toInt();
    // Only codes 1 to 12 with valences 1 to 3 have a cell. The block is 0 for neutral, 3 for
    // negative and 6 for positive, and code % 3 picks the offset (1 gives 0, 2 gives 1, 0 gives
    // 2). The row is 1 for codes 1 to 3, 2 for 4 to 6, 3 for 7 to 9 and 4 for 10 to 12. For
    // example, a negative trial with code 5 lands in column 1 + 3 + 1 = 5 ("Negative (C)") and row
    // 2 ("invalid").
    if (code >= 1 && code <= 12 && valence >= 1 && valence <= 3) {
        const int block = valence == Neutral ? 0 : valence == Negative ? 3 : 6;
        const int rule = code % 3; // 1 reward, 2 cost, 0 none
        const int column = 1 + block + (rule == 1 ? 0 : rule == 2 ? 1 : 2);
        const int row = (code <= 3 ? 1 : code <= 6 ? 2 : code <= 9 ? 3 : 4);
        const CodeTable &t = s.words.of(valence);
        const auto set = [](QTableWidget *g, int r, int c, const QString &text) {
            if (!g->item(r, c)) g->setItem(r, c, new QTableWidgetItem);
            g->item(r, c)->setText(text);
        };
        set(StringGrid1, row, column, QString::number(qRound(t.mean[static_cast<size_t>(code)])));
        set(StringGrid2, row, column, QString::number(qRound(100 * t.accu[static_cast<size_t>(code)])));
    }
}

vesk::attention::ToneSettings TPosform::toneSettings() const {
    return soundfrm ? soundfrm->settings() : ToneSettings{};
}

// --- Leaving ------------------------------------------------------------------

void TPosform::handOverToThanks() {
    // Runs only once per showing. It stops the timer and copies the presenter's session lines into
    // the lessons memo, then ends the run: abandoned when the program is ending, finished
    // otherwise. The window is restored before the form hides or hands over to the Thanks form.
    if (handedOver_) return;
    handedOver_ = true;
    Timer1->stop();
    Panel1->hide();
    instPanel->show();
    PageControl1->show();
    if (lessons && lessons->Memo1)
        for (const QString &line : presenter_->sessionLines())
            lessons->Memo1->append(line);
    // A run the program's end cut short keeps its trials without an end.
    if (programEnding_)
        run().abandon();
    else
        run().finish();
    restoreWindow(); // never leave a frameless full-screen window behind
    if (programEnding_)
        hide(); // nothing more is shown: the program is closing its windows
    else
        handOver(Thanks);
}

// Acts only for a visible form whose whatexp_ is 0, which the failure paths in FormShow set. It
// marks the form as handed over so that FormClose does nothing more, abandons the run and returns
// to the lessons form.
void TPosform::leaveUnstarted() {
    if (!isVisible() || whatexp_ != 0) return;
    handedOver_ = true;
    run().abandon();
    restoreWindow();
    handOver(lessons);
}

// True while the game in variant 3 is playing or while a word-cue or flanker task reports that it
// is running. Key routing uses it to keep keys from the form's controls.
bool TPosform::taskRunning() const {
    return (whatexp_ == 3 && engine_->state().playing) || (wordCue_ && wordCue_->running()) ||
           (flanker_ && flanker_->running());
}

void TPosform::FormClose() {
    // The timer stops first, so no tick reaches a task while the form closes, even after it was
    // already handed over.
    Timer1->stop();
    if (handedOver_) return; // already left, with its window restored
    if (whatexp_ == 3)
        engine_->close(); // saves a game in progress, then hands over
    else
        handOverToThanks();
}

// --- Saved games and game files -----------------------------------------------

bool TPosform::resultsAction(ResultsAction action) {
#ifdef VESK_HAS_GAMESTORE
    // Save, Load, Delete and Download always return true. Export and Upload return whether a game
    // file now exists, and newsetbtnClick relies on that to decide whether to archive.
    switch (action) {
    case ResultsAction::Save:
        SavegamebtnClick();
        return true;
    case ResultsAction::Load:
        ANSloadbtnClick();
        return true;
    case ResultsAction::Delete:
        DeletegamebtnClick();
        return true;
    case ResultsAction::Download:
        getfromserverbtnClick();
        return true;
    case ResultsAction::Export:
    case ResultsAction::Upload: {
        // Upload selects item 8 and then calls the same export handler as Export.
        if (action == ResultsAction::Upload) choiceRGroup->setItemIndex(8);
        const QString before = lastGameFile;
        // Cleared so that a name left from an earlier export cannot count as success. If nothing
        // was written and no new name was set, the earlier name is put back.
        lastGameFile.clear();
        expgamesbtnClick();
        const bool written = !lastGameFile.isEmpty() && QFileInfo::exists(lastGameFile);
        if (!written && lastGameFile.isEmpty()) lastGameFile = before;
        return written;
    }
    }
    return false;
#else
    // Every action only appends a note to the lessons memo and returns false. The note's text is
    // picked by the action's numeric value.
    static const char *const names[] = {"Saving a game",    "Loading a game",    "Deleting a game",
                                        "Exporting a game", "Downloading games", "Uploading a game"};
    const QString note =
        QLatin1String(names[static_cast<int>(action)]) + QStringLiteral(" is not available in this build.");
    if (lessons && lessons->Memo1) lessons->Memo1->append(note);
    return false;
#endif
}

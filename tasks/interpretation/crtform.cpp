/*
 * Builds the window for a sentence-and-word response task: a start page with game buttons, a page
 * for scenario numbers, a page of setting groups and password-gated staff pages for sentence and
 * SQL work. Control runs from Load Scenarios, which reads the number lines, to New game, which
 * checks the sentence table and hands settings, sentences and selection to crt::Engine. The engine
 * calls back through the nested Presenter, which drives the word labels, answer button, score
 * panels and recordings, and its finished call saves and exports the game. Shared flags
 * (setselected_, savedgame_, staffAdmitted_, savedefaultlocation_) plus selection_, savedRows_ and
 * lastGameFile_ carry state between the button handlers, and FormShow resets the flags on each
 * showing.
 */
#include "tasks/interpretation/crtform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/cdatexport.h"
#include "curriculum/staffaccess.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dbcontrols.h"
#include "data/dbform.h"
#include "tasks/interpretation/crtsql.h"
#include "tasks/interpretation/crtstore.h"
#include "tasks/kit/mediaplayer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace vesk;

// ------------------------------------------------------------------ radio group

TRadioGroup::TRadioGroup(const QString &name, const QString &title, const QStringList &items, int chosen,
                         QWidget *parent)
    : QGroupBox(title, parent) {
    // Makes one radio button per item, stacked vertically, and keeps them in buttons_ in item
    // order, so an item's position in items is its index. All buttons share this box as parent, so
    // Qt's auto-exclusive radio behaviour lets at most one be checked.
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(0);
    for (const QString &item : items) {
        auto *b = new QRadioButton(item, this);
        layout->addWidget(b);
        buttons_.push_back(b);
    }
    // An out-of-range chosen value such as -1 leaves every button unchecked, and itemIndex then
    // returns -1 until the user picks one.
    setItemIndex(chosen);
}

// Scans for the checked button and returns its position. For items No, Yes with Yes checked this
// returns 1; with nothing checked it returns -1.
int TRadioGroup::itemIndex() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

// Indices outside 0..size-1 are ignored and leave the current choice in place. Checking one button
// unchecks the others through exclusivity.
void TRadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < static_cast<int>(buttons_.size()))
        buttons_[static_cast<size_t>(index)]->setChecked(true);
}

// Returns the button captions in the order the buttons were built.
QStringList TRadioGroup::items() const {
    QStringList out;
    for (const QRadioButton *b : buttons_)
        out << b->text();
    return out;
}

// ------------------------------------------------------------------ presenter

class TCRTform::Presenter final : public kit::FormPresenter<crt::Presenter> {
  public:
    // Turns the engine's display callbacks into changes to this form's widgets. It keeps a
    // reference to the form, which owns it through presenter_.
    explicit Presenter(TCRTform &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    // Place::Left writes Label1 and any other place writes Label2. Desired text is blue, Undesired
    // red and any other tone black. An empty text hides the label, so clearing a word also takes
    // it off the screen.
    void showText(Place place, const QString &text, Tone tone) override {
        QLabel *label = place == Place::Left ? f_.Label1 : f_.Label2;
        const char *colour = tone == Tone::Desired ? "blue" : tone == Tone::Undesired ? "red" : "black";
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
        kit::setPlainText(label, text);
        label->adjustSize();
        label->setVisible(!text.isEmpty());
    }
    // The answer button doubles as the question prompt: the engine shows, hides and relabels it
    // through these two calls.
    void showQuestion(bool on) override { f_.relatedbutton->setVisible(on); }
    void setQuestionCaption(const QString &caption) override {
        f_.relatedbutton->setText(caption);
        f_.relatedbutton->adjustSize();
    }
    // Stores the id first because PlaybuttonClick takes the recording to look up from currentId_.
    void playRecording(const QString &id) override {
        f_.currentId_ = id;
        f_.PlaybuttonClick();
    }
    void showScores(const crt::Game &game, const crt::TrialShown &trial) override {
        f_.showScores(game, trial);
    }
    // Lets the base presenter handle the line first, then appends it to Memo4, the log that F10
    // shows beside diagL.
    void trialLine(const QString &line) override {
        FormPresenter::trialLine(line);
        f_.Memo4->appendPlainText(line);
    }
    // The end of a run goes to runEnded, which saves and exports the game before it restores the
    // start pages.
    void finished() override { f_.runEnded(); }

  private:
    TCRTform &f_;
};

// ------------------------------------------------------------------ the form

namespace {
// Adds a legend and value row to the form layout and returns the value label. showScores fills
// these labels and FormShow clears them.
QLabel *valueLabel(QFormLayout *layout, const QString &legend, const QString &name) {
    auto *l = new QLabel;
    l->setObjectName(name);
    layout->addRow(legend, l);
    return l;
}

// Creates a named push button. The object name lets each control be found by name, as with the
// other widgets here.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}
} // namespace

// The engine is built with a reference to *presenter_, so presenter_ has to be constructed first.
// Members initialise in declaration order, so presenter_ must be declared before engine_.
TCRTform::TCRTform(QWidget *parent)
    : TaskForm(QStringLiteral("CRTform"), QStringLiteral("CRT"), parent),
      presenter_(std::make_unique<Presenter>(*this)), engine_(std::make_unique<crt::Engine>(*presenter_)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("TCRTform { background: white; }"));
    // The task widgets are children of the form with no layout. layoutControls places them at
    // positions worked out from the window size.
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(300, 200);

    // All word labels share a bold 17-pixel Arial font. The plain-text format keeps sentence text
    // from being read as rich-text markup, and the labels start hidden until the presenter shows
    // them.
    QFont words(QStringLiteral("Arial"));
    words.setPixelSize(17);
    words.setBold(true);
    const auto wordLabel = [&](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFont(words);
        l->setTextFormat(Qt::PlainText);
        l->hide();
        return l;
    };
    Label1 = wordLabel("Label1");
    Label2 = wordLabel("Label2");
    // FixL only ever shows a "+"; showFixation toggles its visibility.
    FixL = wordLabel("FixL");
    FixL->setText(QStringLiteral("+"));
    FixL->adjustSize();

    // This is the answer button. TaskMouse routes clicks on it to the engine, and
    // relatedbuttonMouseDown ignores answers while it is hidden.
    relatedbutton = button(QStringLiteral("relatedbutton"), QStringLiteral("Ready ?"), this);
    relatedbutton->setMinimumWidth(300);
    relatedbutton->hide();

    // Per-trial values that showScores fills; F1 toggles the box.
    trialG = new QGroupBox(this);
    trialG->setObjectName(QStringLiteral("trialG"));
    auto *tl = new QFormLayout(trialG);
    trialNumL = valueLabel(tl, QStringLiteral("Sentence Num."), QStringLiteral("trialNumL"));
    trialRtL = valueLabel(tl, QStringLiteral("Reponse latency"), QStringLiteral("trialRtL"));
    trialAccL = valueLabel(tl, QStringLiteral("Accuracy"), QStringLiteral("trialAccL"));
    trialG->resize(200, 110);
    trialG->hide();

    // Running totals filled by showScores; F2 toggles the box.
    summaryG = new QGroupBox(this);
    summaryG->setObjectName(QStringLiteral("summaryG"));
    auto *sl = new QFormLayout(summaryG);
    pointsL = valueLabel(sl, QStringLiteral("Total points:"), QStringLiteral("pointsL"));
    levelL = valueLabel(sl, QStringLiteral("Level:"), QStringLiteral("levelL"));
    atLevelL = valueLabel(sl, QStringLiteral("At this level:"), QStringLiteral("atLevelL"));
    totTrialsL = valueLabel(sl, QStringLiteral("Total Trials:"), QStringLiteral("totTrialsL"));
    totCorrectL = valueLabel(sl, QStringLiteral("Total correct:"), QStringLiteral("totCorrectL"));
    overallRtL = valueLabel(sl, QStringLiteral("Overall rt:"), QStringLiteral("overallRtL"));
    overallSdL = valueLabel(sl, QStringLiteral("Overall SD:"), QStringLiteral("overallSdL"));
    rnrL = valueLabel(sl, QStringLiteral("Rej Neg Rate:"), QStringLiteral("rnrL"));
    aprL = valueLabel(sl, QStringLiteral("Ends Pos Rate:"), QStringLiteral("aprL"));
    summaryG->resize(230, 280);
    summaryG->hide();

    // F5 toggles the bias box.
    biasG = new QGroupBox(this);
    biasG->setObjectName(QStringLiteral("biasG"));
    auto *bl = new QFormLayout(biasG);
    negbiasL = valueLabel(bl, QStringLiteral("Negbias"), QStringLiteral("negbiasL"));
    biasG->resize(200, 60);
    biasG->hide();

    // The per-kind timing breakdown built by showScores. F10 toggles it together with Memo4.
    diagL = new QLabel(this);
    diagL->setObjectName(QStringLiteral("diagL"));
    diagL->setTextFormat(Qt::PlainText);
    diagL->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    diagL->resize(220, 640);
    diagL->hide();
    Memo4 = new QPlainTextEdit(this);
    Memo4->setObjectName(QStringLiteral("Memo4"));
    Memo4->setReadOnly(true);
    Memo4->resize(600, 120);
    Memo4->hide();

    // buildPages creates every button and grid connected below, so it must run before these
    // connect calls.
    buildPages();
    connect(StartB, &QPushButton::clicked, this, &TCRTform::StartBClick);
    connect(loadsitbtn, &QPushButton::clicked, this, &TCRTform::loadsitbtnClick);
    connect(loadnumbtn, &QPushButton::clicked, this, &TCRTform::loadnumbtnClick);
    connect(loadsentbtn, &QPushButton::clicked, this, &TCRTform::loadsentbtnClick);
    connect(loadbtn, &QPushButton::clicked, this, &TCRTform::loadbtnClick);
    connect(savegamebtn, &QPushButton::clicked, this, &TCRTform::savegamebtnClick);
    connect(deletegamebtn, &QPushButton::clicked, this, &TCRTform::deletegamebtnClick);
    connect(expgamebtn, &QPushButton::clicked, this, &TCRTform::expgamebtnClick);
    connect(impgamebtn, &QPushButton::clicked, this, &TCRTform::impgamebtnClick);
    connect(sdefaultlocbtn, &QPushButton::clicked, this, &TCRTform::sdefaultlocbtnClick);
    connect(sendgamebtn, &QPushButton::clicked, this, &TCRTform::sendgamebtnClick);
    connect(getgamebtn, &QPushButton::clicked, this, &TCRTform::getgamebtnClick);
    connect(staffbtn, &QPushButton::clicked, this, &TCRTform::staffbtnClick);
    // The double-clicked column is ignored. Only the row matters, because grid rows line up with
    // savedRows_.
    connect(summaryDBGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { summaryDBGridDblClick(row); });
}

// The destructor is defaulted here, after Presenter is defined, so the unique_ptr members can
// destroy complete types.
TCRTform::~TCRTform() = default;

// Tabs are added in a fixed order: 0 Start Here, 1 Scenarios, 2 Load sets, then the staff pages.
// loadsitbtnClick and loadsentbtnClick switch to tabs by these indices.
void TCRTform::buildPages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->resize(656, 409);

    auto *start = new QWidget;
    auto *startLayout = new QVBoxLayout(start);
    loadsitbtn = button(QStringLiteral("loadsitbtn"), QStringLiteral("Load Scenarios"), start);
    StartB = button(QStringLiteral("StartB"), QStringLiteral("New game"), start);
    // New game stays hidden until loadsentbtnClick has built a selection.
    StartB->hide();
    infoL = new QLabel(start);
    infoL->setObjectName(QStringLiteral("infoL"));
    loadbtn = button(QStringLiteral("loadbtn"), QStringLiteral("Load game"), start);
    savegamebtn = button(QStringLiteral("savegamebtn"), QStringLiteral("Save Game"), start);
    deletegamebtn = button(QStringLiteral("deletegamebtn"), QStringLiteral("Delete game"), start);
    expgamebtn = button(QStringLiteral("expgamebtn"), QStringLiteral("Export game"), start);
    impgamebtn = button(QStringLiteral("impgamebtn"), QStringLiteral("Import Games"), start);
    sdefaultlocbtn = button(QStringLiteral("sdefaultlocbtn"), QStringLiteral("Save Game Location"), start);
    sendgamebtn = button(QStringLiteral("sendgamebtn"), QStringLiteral("Send game to server"), start);
    getgamebtn = button(QStringLiteral("getgamebtn"), QStringLiteral("Get games from server"), start);
    staffbtn = button(QStringLiteral("staffbtn"), QStringLiteral("Experimenter pages"), start);
    // The five columns match the cells loadbtnClick writes, in the same order. Editing is off and
    // only one whole row can be selected, because deletegamebtnClick acts on currentRow.
    summaryDBGrid = new QTableWidget(0, 5, start);
    summaryDBGrid->setObjectName(QStringLiteral("summaryDBGrid"));
    summaryDBGrid->setHorizontalHeaderLabels({QStringLiteral("tdate"), QStringLiteral("level"),
                                              QStringLiteral("points"), QStringLiteral("veskver"),
                                              QStringLiteral("ntot")});
    summaryDBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summaryDBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    summaryDBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    summaryDBGrid->hide();
    // Three buttons a row: six in one row of the page cut their captions.
    auto *buttons = new QGridLayout;
    // at / 3 is the row and at % 3 the column. The fourth button (at 3) goes to row 1, column 0,
    // and the eleven buttons fill rows 0 to 3, with two in the last row.
    int at = 0;
    for (QPushButton *b : {loadsitbtn, StartB, loadbtn, savegamebtn, deletegamebtn, expgamebtn, impgamebtn,
                           sdefaultlocbtn, sendgamebtn, getgamebtn, staffbtn}) {
        buttons->addWidget(b, at / 3, at % 3);
        ++at;
    }
    startLayout->addLayout(buttons);
    startLayout->addWidget(infoL);
    startLayout->addWidget(summaryDBGrid);
    startLayout->addStretch();
    PageControl1->addTab(start, QStringLiteral("Start Here"));

    auto *scen = new QWidget;
    auto *scenLayout = new QVBoxLayout(scen);
    scenarioL =
        new QLabel(QStringLiteral("Sentences for Pre\nSentences for Train\nSentences for Post"), scen);
    scenarioL->setObjectName(QStringLiteral("scenarioL"));
    // Each line is one list of scenario numbers. StartBClick keeps only the first three lines as
    // the game's scenario, and startLoadedGame writes a loaded game's scenario back here.
    pretrainpostMemo = new QPlainTextEdit(QStringLiteral("1,2,3\n"), scen);
    pretrainpostMemo->setObjectName(QStringLiteral("pretrainpostMemo"));
    loadnumbtn = button(QStringLiteral("loadnumbtn"), QStringLiteral("Load Scenario Numbers"), scen);
    scenLayout->addWidget(scenarioL);
    scenLayout->addWidget(pretrainpostMemo);
    scenLayout->addWidget(loadnumbtn);
    PageControl1->addTab(scen, QStringLiteral("Scenarios"));

    auto *sets = new QWidget;
    auto *setsLayout = new QFormLayout(sets);
    loadsentbtn = button(QStringLiteral("loadsentbtn"), QStringLiteral("Load Scenarios"), sets);
    finalsetL = new QLabel(sets);
    finalsetL->setObjectName(QStringLiteral("finalsetL"));
    finalsetL->setWordWrap(true);
    const QStringList noYes = {QStringLiteral("No"), QStringLiteral("Yes")};
    // settings() stores the checked position as the question, so the order of these captions is
    // the question number.
    questionRG = new TRadioGroup(
        QStringLiteral("questionRG"), QStringLiteral("Which question to ask?"),
        {QStringLiteral("Was the word related to the sentence?"), QStringLiteral("How bad would it be?"),
         QStringLiteral("How likely would this be?"), QStringLiteral("Which word is most related?"),
         QStringLiteral("Can you cope with this situation?"),
         QStringLiteral("Will you be able to do better next time?"),
         QStringLiteral("Which word is least related?"),
         QStringLiteral("Is the sentence grammatically correct?")},
        0, sets);
    combinationRG = new TRadioGroup(QStringLiteral("combinationRG"), QStringLiteral("Combination questions"),
                                    {QStringLiteral("None"), QStringLiteral("Most and least")}, 0, sets);
    audioRG = new TRadioGroup(QStringLiteral("audioRG"), QStringLiteral("Audio?"), noYes, 0, sets);
    // The items run 2, 3, 1, and settings() casts the index, not the caption, to crt::Choices.
    // Picking "3" gives index 1, and picking "1" gives index 2.
    choicesRG = new TRadioGroup(QStringLiteral("choicesRG"), QStringLiteral("Number of choices"),
                                {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")}, 0, sets);
    // This group starts on Yes (index 1), so randomising is on by default.
    randomizeRG =
        new TRadioGroup(QStringLiteral("randomizeRG"), QStringLiteral("Randomize?"), noYes, 1, sets);
    feedbackRG = new TRadioGroup(QStringLiteral("feedbackRG"), QStringLiteral("Feedback"),
                                 {QStringLiteral("Incorrect"), QStringLiteral("Try Again")}, 0, sets);
    // PlaybuttonClick casts the checked index straight to kit::PlayMode, so this caption order is
    // the play-mode order.
    soundRG =
        new TRadioGroup(QStringLiteral("soundRG"), QStringLiteral("Sound"),
                        {QStringLiteral("SND_SYNC: Start playing, and wait for the sound to finish"),
                         QStringLiteral("SND_ASYNC:  Start playing, and don't wait to return"),
                         QStringLiteral("SND_LOOP: Keep looping the sound until another sound is played")},
                        0, sets);
    // TaskKey accepts keys 1 and 2 as answers only while this group is on No (index 0).
    entersentRG =
        new TRadioGroup(QStringLiteral("entersentRG"), QStringLiteral("Enter Sentences"), noYes, 0, sets);
    soaRG = new TRadioGroup(QStringLiteral("soaRG"), QStringLiteral("Use SOA"), noYes, 0, sets);
    testRG = new TRadioGroup(QStringLiteral("testRG"), QStringLiteral("Test"), noYes, 0, sets);
    // Disabled, so the user cannot move it off No and settings().test stays false.
    testRG->setEnabled(false);
    setsLayout->addRow(loadsentbtn, finalsetL);
    for (TRadioGroup *g : {questionRG, combinationRG, audioRG, choicesRG, randomizeRG, feedbackRG, soundRG,
                           entersentRG, soaRG, testRG})
        setsLayout->addRow(g);
    // Ten groups are taller than the page: they keep their size and the page scrolls.
    auto *setsScroll = new QScrollArea;
    setsScroll->setObjectName(QStringLiteral("setsScroll"));
    setsScroll->setWidgetResizable(true);
    setsScroll->setFrameShape(QFrame::NoFrame);
    setsScroll->setWidget(sets);
    PageControl1->addTab(setsScroll, QStringLiteral("Load sets"));
    // The staff tabs are added after the three public tabs, so the public tab indices never shift.
    buildStaffPages();
}

// Builds the four staff pages. Each handler on them also checks staffAdmitted_ before it acts.
void TCRTform::buildStaffPages() {
    sentencesPage = new QWidget;
    auto *sl = new QHBoxLayout(sentencesPage);
    // The group starts on Reset (index 2), which whattodoradioGClick treats as doing nothing, so
    // "Do it" has no effect until Drop or Add is chosen.
    whattodoradioG = new TRadioGroup(
        QStringLiteral("whattodoradioG"), QStringLiteral("What to do with sentences"),
        {QStringLiteral("Drop"), QStringLiteral("Add"), QStringLiteral("Reset")}, 2, sentencesPage);
    // The checked category index is passed as-is to dropSentences and addDialogTitle.
    whichsentRG = new TRadioGroup(QStringLiteral("whichsentRG"), QStringLiteral("Which sentences"),
                                  crt::sentenceCategories(), 0, sentencesPage);
    auto *dobtn = button(QStringLiteral("whattodobtn"), QStringLiteral("Do it"), sentencesPage);
    sl->addWidget(whattodoradioG);
    sl->addWidget(whichsentRG);
    sl->addWidget(dobtn);
    connect(dobtn, &QPushButton::clicked, this, &TCRTform::whattodoradioGClick);
    PageControl1->addTab(sentencesPage, QStringLiteral("What to do with sentences"));

    importPage = new QWidget;
    auto *il = new QVBoxLayout(importPage);
    sqlMemo = new QPlainTextEdit(importPage);
    sqlMemo->setObjectName(QStringLiteral("sqlMemo"));
    sqlMemo->setMaximumHeight(110); // the rows below get the room
    tablenameE = new QLineEdit(importPage);
    tablenameE->setObjectName(QStringLiteral("tablenameE"));
    tablenameE->setPlaceholderText(QStringLiteral("Table"));
    sqlopenbtn = button(QStringLiteral("sqlopenbtn"), QStringLiteral("Open"), importPage);
    exesqlbtn = button(QStringLiteral("exesqlbtn"), QStringLiteral("Execute SQL"), importPage);
    dropcrtbtn = button(QStringLiteral("dropcrtbtn"), QStringLiteral("Delete table"), importPage);
    auto *buttons = new QHBoxLayout;
    // The initializer_list type is spelled out because a braced list mixing QPushButton* and
    // QLineEdit* cannot deduce a common element type.
    for (QWidget *w : std::initializer_list<QWidget *>{sqlopenbtn, exesqlbtn, tablenameE, dropcrtbtn})
        buttons->addWidget(w);
    sqlresultGrid = new QTableWidget(importPage);
    sqlresultGrid->setObjectName(QStringLiteral("sqlresultGrid"));
    sqlresultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sqlstatusL = new QLabel(importPage);
    sqlstatusL->setObjectName(QStringLiteral("sqlstatusL"));
    sqlstatusL->setTextFormat(Qt::PlainText);
    il->addWidget(sqlMemo);
    il->addLayout(buttons);
    // The stretch factor of 1 gives the result grid the spare height, since sqlMemo is capped at
    // 110 pixels.
    il->addWidget(sqlresultGrid, 1);
    il->addWidget(sqlstatusL);
    connect(sqlopenbtn, &QPushButton::clicked, this, &TCRTform::sqlbtnGItems0Click);
    connect(exesqlbtn, &QPushButton::clicked, this, &TCRTform::exesqlbtnClick);
    connect(dropcrtbtn, &QPushButton::clicked, this, &TCRTform::dropcrtbtnClick);
    PageControl1->addTab(importPage, QStringLiteral("Import tables"));

    // Creates a page holding one database grid, adds it as a tab, stores the page through the
    // reference and returns the grid.
    const auto gridPage = [&](const char *name, const QString &caption, QWidget *&page) {
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *grid = new db::DBGrid(page);
        grid->setObjectName(QLatin1String(name));
        layout->addWidget(grid);
        PageControl1->addTab(page, caption);
        return grid;
    };
    allsentGrid = gridPage("allsentGrid", QStringLiteral("All sentences"), allsentPage);
    // The all-sentences grid is read-only. sentGrid is not made read-only here.
    allsentGrid->setReadOnly(true);
    sentGrid = gridPage("sentGrid", QStringLiteral("Sentences"), sentPage);
    // The staff pages start hidden and unbound until a correct password is entered.
    showStaffPages(false);
}

// setTabVisible hides a tab without removing it, so indexOf still finds each page and the tab
// indices stay fixed.
void TCRTform::showStaffPages(bool on) {
    for (QWidget *page : {sentencesPage, importPage, allsentPage, sentPage})
        PageControl1->setTabVisible(PageControl1->indexOf(page), on);
    // The grids follow the sentence table only while staff can see them, so a
    // run's reading of the table does not drive them.
    for (db::DBGrid *grid : {allsentGrid, sentGrid})
        grid->bind(on ? DBform->DataSource5 : nullptr);
}

// With the initial 1024x768 size, PageControl1 lands at (343, 314), so its 656x409 area ends 25
// pixels from the right and 45 from the bottom. Label1 and Label2 sit at x 412 and 612, 200 pixels
// apart, with FixL at 472 between them.
void TCRTform::layoutControls() {
    const int w = width(), h = height();
    instMemo->move(w / 2 - 150, 40);
    relatedbutton->move(w / 2 - 150, h / 2 + 100);
    Label1->move(w / 2 - 100, h / 2 - 150);
    Label2->move(w / 2 + 100, h / 2 - 150);
    FixL->move(w / 2 - 40, h / 2 - 150);
    PageControl1->move(w - 681, h - 454);
    diagL->move(w - 230, 150);
    biasG->move(w / 2 - 200, 3);
    trialG->move(10, 5);
    summaryG->move(w - 240, 5);
}

// Runs on each showing. It places the controls, shows the task definition's "inst" text, clears
// every score label, and resets the selection, saved-game, save-location and staff flags.
// Previously admitted staff must therefore enter the password again.
void TCRTform::FormShow() {
    layoutControls();
    instMemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instMemo->show();
    PageControl1->show();
    PageControl1->setCurrentIndex(0);
    for (QLabel *l : {trialNumL, trialRtL, trialAccL, pointsL, levelL, atLevelL, totTrialsL, totCorrectL,
                      overallRtL, overallSdL, rnrL, aprL, negbiasL})
        l->clear();
    relatedbutton->setText(QStringLiteral("Ready ?"));
    relatedbutton->hide();
    Label1->hide();
    Label2->hide();
    FixL->hide();
    StartB->hide();
    setselected_ = false;
    savedgame_ = false;
    savedefaultlocation_ = false;
    staffAdmitted_ = false;
    showStaffPages(false);
    summaryDBGrid->hide();
    loadbtn->show();
    infoL->clear();
    // Opens ABSTable5, the table StartBClick reads sentences from and the staff handlers refresh.
    DBform->ABSTable5->open();
}

// The session's programme number. Run parameters and the upload account both depend on it.
int TCRTform::programme() const {
    return session().programme;
}

// Reads the radio groups afresh on each call, so changes on the Load sets page apply to the next
// run. An unchecked group (-1) becomes 0 for question and choices. The Yes/No flags compare with
// one index, so -1 counts as No, except randomize, where -1 != 0 counts as Yes.
crt::Settings TCRTform::settings() const {
    crt::Settings s;
    s.question = std::max(0, questionRG->itemIndex());
    s.mostAndLeast = combinationRG->itemIndex() == 1;
    s.audio = audioRG->itemIndex() == 1;
    s.choices = static_cast<crt::Choices>(std::max(0, choicesRG->itemIndex()));
    s.randomize = randomizeRG->itemIndex() != 0;
    s.tryAgain = feedbackRG->itemIndex() == 1;
    s.useSoa = soaRG->itemIndex() == 1;
    s.test = testRG->itemIndex() == 1;
    return s;
}

// Switches to tab 1, the Scenarios page, where the number lines are typed or loaded.
void TCRTform::loadsitbtnClick() {
    PageControl1->setCurrentIndex(1);
}

// Replaces the whole memo with the file's text. Cancelling the dialog leaves the memo unchanged,
// and an unreadable file shows a message.
void TCRTform::loadnumbtnClick() {
    const QString path = ui::openFileName(this, QStringLiteral("Load Scenario numbers "), homePath(QString()),
                                          QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ui::ShowMessage(QStringLiteral("The file %1 could not be read.").arg(path));
        return;
    }
    pretrainpostMemo->setPlainText(QString::fromUtf8(file.readAll()));
}

// Splits the memo into lines and builds selection_ from them. An error from buildSelection is
// shown, but its entries are still displayed, New game still appears and setselected_ still
// becomes true.
void TCRTform::loadsentbtnClick() {
    finalsetL->clear();
    selection_ = crt::buildSelection(pretrainpostMemo->toPlainText().split(QLatin1Char('\n')));
    if (!selection_.error.isEmpty()) ui::ShowMessage(selection_.error);
    finalsetL->setText(selection_.entries);
    // begintrain_ and endtrain_ use the choices setting at this moment. Changing Number of choices
    // later takes effect only after pressing this button again.
    crt::trainingRange(selection_, settings().choices, begintrain_, endtrain_);
    StartB->show();
    setselected_ = true;
    PageControl1->setCurrentIndex(0);
}

// Does nothing until a selection has been built. The check lambda fills the local sentences
// vector, and the start lambda moves that same vector into the engine, since both capture it by
// reference.
void TCRTform::StartBClick() {
    if (!setselected_) return;
    std::vector<crt::Sentence> sentences;
    const auto sentenceTable = [&](const kit::Checked &) {
        sentences = crt::readSentences(*DBform->ABSTable5);
        // Returns a message when the table is empty or no scenario number matches a sentence, and
        // an empty string when canStart reports Started.
        switch (crt::Engine::canStart(sentences, selection_)) {
        case crt::Engine::Start::NoSentences:
            return QStringLiteral("The sentence table is empty: there is nothing to present.");
        case crt::Engine::Start::NothingSelected:
            return QStringLiteral("None of the scenario numbers names a sentence of the table.");
        case crt::Engine::Start::Started:
            break;
        }
        return QString();
    };
    startRun({.spec = crt::spec(), .more = sentenceTable}, [&](const kit::Checked &def) {
        const crt::Params params = crt::Params::from(def, programme());
        instMemo->hide();
        PageControl1->hide();
        Memo4->clear();
        // Keeps the first three memo lines and pads with empty strings to exactly three. The
        // default "1,2,3\n" splits into "1,2,3" and "", then gains one more "".
        engine_->game().scenario = pretrainpostMemo->toPlainText().split(QLatin1Char('\n')).mid(0, 3);
        while (engine_->game().scenario.size() < 3)
            engine_->game().scenario << QString();
        // savedgame_ is true after a saved-game list was opened or a game was loaded or imported,
        // and false after FormShow.
        engine_->start(params, settings(), std::move(sentences), selection_, begintrain_, endtrain_,
                       savedgame_, kit::Stamp::from(run().context()));
    });
}

// Answers count only while the button is visible, so clicks or keys outside the answer phase are
// dropped.
void TCRTform::relatedbuttonMouseDown(kit::MouseButton button) {
    if (relatedbutton->isVisible()) engine_->answer(button);
}

// Returns true, taking the click, only when it lands on the answer button. Other clicks are left
// to other handling.
bool TCRTform::TaskMouse(QWidget *target, kit::MouseButton button) {
    if (target != relatedbutton) return false;
    relatedbuttonMouseDown(button);
    return true;
}

// Keys are ignored when the definition's InputDev is below 1 or the key is an auto-repeat. A false
// return leaves the key to other handling.
bool TCRTform::TaskKey(const kit::KeyPress &key) {
    if (definition().integer(QStringLiteral("InputDev")) < 1 || key.autoRepeat) return false;
    const auto toggle = [](QWidget *w) { w->setVisible(!w->isVisible()); };
    switch (key.key) {
    case Qt::Key_F1:
        toggle(trialG);
        return true;
    case Qt::Key_F2:
        toggle(summaryG);
        return true;
    case Qt::Key_F4:
        toggle(PageControl1);
        return true;
    case Qt::Key_F5:
        toggle(biasG);
        return true;
    case Qt::Key_F10:
        toggle(diagL);
        // Memo4 follows diagL, so F10 shows or hides both together.
        Memo4->setVisible(diagL->isVisible());
        return true;
    // Pauses only while the engine runs. The answer button is hidden during the dialog and comes
    // back on OK; Cancel leaves it hidden.
    case Qt::Key_Space: {
        if (!engine_->running()) return false;
        relatedbutton->hide();
        const auto answer = ui::MessageDlg(QStringLiteral("Press Okay to Contuine"), QMessageBox::Information,
                                           QMessageBox::Ok | QMessageBox::Cancel);
        if (answer == QMessageBox::Ok) relatedbutton->show();
        return true;
    }
    // Keys 1 and 2 stand for left and right clicks only while Enter Sentences is No. They still
    // pass through relatedbuttonMouseDown, so they count only while the button is visible.
    case Qt::Key_1:
    case Qt::Key_2:
        if (entersentRG->itemIndex() != 0) return false;
        relatedbuttonMouseDown(key.key == Qt::Key_1 ? kit::MouseButton::Left : kit::MouseButton::Right);
        return true;
    default:
        return false;
    }
}

// Leaving the task stops the engine.
void TCRTform::TaskLeft() {
    engine_->stop();
}

// Total trials is g.ntot plus the current trial number, so 40 earlier trials with trial 5 shows
// 45. Total correct is the sum of cN for Neg and cY for Pos. Times are shown without decimals and
// rates with two.
void TCRTform::showScores(const crt::Game &g, const crt::TrialShown &t) {
    const auto put = [](QLabel *l, const QString &text) { l->setText(text); };
    put(trialNumL, QString::number(t.trial));
    put(trialRtL, QString::number(t.rt, 'f', 0));
    put(trialAccL, QString::number(t.respcorr));
    put(pointsL, QString::number(g.totpoints));
    put(levelL, QString::number(g.level));
    put(atLevelL, QString::number(g.tottrials));
    put(totTrialsL, QString::number(g.ntot + t.trial));
    put(totCorrectL, QString::number(g.stats.cN[crt::Neg] + g.stats.cY[crt::Pos]));
    put(overallRtL, QString::number(g.overallrt, 'f', 0));
    put(overallSdL, QString::number(g.overallsd, 'f', 0));
    put(rnrL, QString::number(g.rnr, 'f', 2));
    put(aprL, QString::number(g.apr, 'f', 2));
    put(negbiasL, QString::number(g.negbias, 'f', 2));
    QStringList diag;
    const crt::Stats &s = g.stats;
    // The loop indexes this four-name array up to crt::kKinds, so kKinds must not exceed four, and
    // the name order must match the kind order of the stats arrays.
    static const char *const kinds[] = {"pos", "neg", "neu", "un"};
    for (int k = 0; k < crt::kKinds; ++k)
        diag << QStringLiteral("RT %1 rigt:   %2  (%3)")
                    .arg(QLatin1String(kinds[k]))
                    .arg(s.rtRight[k], 0, 'f', 0)
                    .arg(s.cRight[k])
             << QStringLiteral("RT %1 left:   %2  (%3)")
                    .arg(QLatin1String(kinds[k]))
                    .arg(s.rtLeft[k], 0, 'f', 0)
                    .arg(s.cLeft[k]);
    // The Y and N rows cover only the first two kinds, pos and neg.
    for (int k = 0; k < 2; ++k)
        diag << QStringLiteral("RT %1 Y:   %2  (%3)")
                    .arg(QLatin1String(kinds[k]))
                    .arg(s.rtY[k], 0, 'f', 0)
                    .arg(s.cY[k])
             << QStringLiteral("RT %1 N:   %2  (%3)")
                    .arg(QLatin1String(kinds[k]))
                    .arg(s.rtN[k], 0, 'f', 0)
                    .arg(s.cN[k]);
    // The sentence id and set are added only when the trial carries a sentence.
    if (t.sentence) diag << t.sentence->id << t.sentence->set;
    diagL->setText(diag.join(QLatin1Char('\n')));
}

// Writes the game summary to ABSTable17 with the current time and the run's context.
// listSavedGames later finds these rows, and their row ids drive loading and deleting.
void TCRTform::savegamebtnClick() {
    crt::saveSummary(*DBform->ABSTable17, engine_->game(), engine_->npir(), run().context(),
                     QDateTime::currentDateTime());
}

// Opens a separate vesksqlite.db in the home folder on every call. It returns silently when there
// is no id, the file is missing or the connection fails.
void TCRTform::PlaybuttonClick() {
    const QString path = homePath(QStringLiteral("vesksqlite.db"));
    if (currentId_.isEmpty() || !QFileInfo::exists(path)) return;
    db::Database side;
    side.setFileName(path);
    if (!side.connect(false)) return;
    const crt::Recording r = crt::findRecording(side, currentId_);
    if (!r.found()) return; // a sentence without a recording plays nothing
    // An unchecked sound group (-1) plays in mode 0.
    const int mode = std::max(0, soundRG->itemIndex());
    kit::media().play({r.bytes, r.name, static_cast<kit::PlayMode>(mode), nullptr});
}

// Saving and exporting come before endRun, and both read the run's context. With autosave off, the
// export opens a save dialog at the end of each run.
void TCRTform::runEnded() {
    savegamebtnClick();
    expgamebtnClick();
    instMemo->show();
    PageControl1->show();
    relatedbutton->hide();
    endRun();
}

// ------------------------------------------------------------------ saved games

void TCRTform::loadbtnClick() {
    // Lists the current user's saved games by sid and sida. When there are none, the Load button
    // hides until the next FormShow.
    const db::RunContext c = db::RunContext::current();
    savedRows_ = crt::listSavedGames(*DBform->ABSDatabase1, c.sid.toString(), c.sida);
    if (savedRows_.empty()) {
        infoL->setText(QStringLiteral("No saved practices, click new game"));
        loadbtn->hide();
        return;
    }
    // Each grid row is filled from savedRows_ in the same order, so a grid row index is also the
    // vector index that double-click and delete rely on.
    summaryDBGrid->setRowCount(static_cast<int>(savedRows_.size()));
    for (int r = 0; r < static_cast<int>(savedRows_.size()); ++r) {
        const crt::SavedGameRow &g = savedRows_[static_cast<size_t>(r)];
        const QStringList cells = {db::dateTimeText(g.tdate), QString::number(g.level),
                                   QString::number(g.points), QString::number(g.veskver),
                                   QString::number(g.ntot)};
        for (int col = 0; col < cells.size(); ++col)
            summaryDBGrid->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    summaryDBGrid->setFixedHeight(200);
    summaryDBGrid->show();
    // Opening the list marks the next run as a saved game even if none is double-clicked.
    savedgame_ = true;
    // "New game" after opening the list carries on at the level of the latest game.
    engine_->game().level = savedRows_.back().level;
}

// Loads into a temporary Game, so a failed read leaves the engine's current game untouched.
void TCRTform::summaryDBGridDblClick(int row) {
    if (row < 0 || row >= static_cast<int>(savedRows_.size())) return;
    crt::Game g;
    if (!crt::loadSavedGame(*DBform->ABSTable17, savedRows_[static_cast<size_t>(row)].rowId, g)) {
        ui::ShowMessage(QStringLiteral("This saved game can no longer be read."));
        return;
    }
    engine_->game() = g;
    startLoadedGame();
}

// Writes the loaded scenario back into the memo and rebuilds the selection before starting. This
// order is needed because loadsentbtnClick sets setselected_, which StartBClick requires, and
// StartBClick reads the scenario back from the memo.
void TCRTform::startLoadedGame() {
    savedgame_ = true;
    pretrainpostMemo->setPlainText(engine_->game().scenario.join(QLatin1Char('\n')));
    loadsentbtnClick();
    StartBClick();
}

// Acts only on a visible grid with a valid current row. On success the row leaves savedRows_ and
// the grid together, keeping their indices aligned. A failed delete changes nothing and shows no
// message.
void TCRTform::deletegamebtnClick() {
    const int row = summaryDBGrid->currentRow();
    if (!summaryDBGrid->isVisible() || row < 0 || row >= static_cast<int>(savedRows_.size())) return;
    if (crt::deleteSavedGame(*DBform->ABSTable17, savedRows_[static_cast<size_t>(row)].rowId)) {
        savedRows_.erase(savedRows_.begin() + row);
        summaryDBGrid->removeRow(row);
    }
}

void TCRTform::expgamebtnClick() {
    // Uses the run's context while a run has begun and the current context otherwise, so an export
    // between runs still gets a header.
    const db::RunContext c = run().begun() ? run().context() : db::RunContext::current();
    const QDateTime now = QDateTime::currentDateTime();
    const crt::GameFileHeader header{c.sid.toString(), c.sida, QString::number(c.session),
                                     db::dateTimeText(now), c.veskver.toString()};
    const QStringList lines = crt::gameFileLines(header, engine_->game(), engine_->npir());
    // The folder is the one picked with Save Game Location, or the home folder when none was
    // picked since the last FormShow.
    const QString folder = savedefaultlocation_ ? saveloc_ : homeDir();
    QString path;
    // A nonzero autosave names the file without a dialog. Otherwise cancelling the dialog returns
    // quietly, and the chosen name is passed through withGameExtension.
    if (definition().integer(QStringLiteral("autosave")) != 0) {
        path = crt::automaticGameFileName(folder, header.sid, header.sida, engine_->game().level, now);
    } else {
        path = ui::saveFileName(this, QStringLiteral("Export game"), folder,
                                QStringLiteral("VESK Export files (*.icgm)"));
        if (path.isEmpty()) return;
        path = crt::withGameExtension(path);
    }
    QString error;
    // An empty automatic name gives no error text, so the fallback message covers that case.
    if (path.isEmpty() || !crt::writeGameFile(path, lines, &error)) {
        ui::ShowMessage(error.isEmpty() ? QStringLiteral("The game file could not be named.") : error);
        return;
    }
    // Remembered for sendgamebtnClick, which uploads only the last file exported successfully.
    lastGameFile_ = path;
}

// A save dialog is used only to pick a folder: the chosen file name is dropped and its folder
// kept, so picking veskfiles/x stores veskfiles.
void TCRTform::sdefaultlocbtnClick() {
    const QString path = ui::saveFileName(this, QStringLiteral("Save Game Location"),
                                          homePath(QStringLiteral("veskfiles")), QString());
    if (path.isEmpty()) return;
    saveloc_ = QFileInfo(path).absolutePath();
    savedefaultlocation_ = true;
}

// A file that fails to decode shows its error. A game whose sid and sida differ from the current
// user's is refused unless the session is a developer one.
void TCRTform::impgamebtnClick() {
    const QString path = ui::openFileName(this, QStringLiteral("Import Games"), homeDir(),
                                          QStringLiteral("Vesk Export files (*.icgm)"));
    if (path.isEmpty()) return;
    const crt::DecodedGameFile d = crt::readGameFile(path);
    if (!d.ok()) {
        ui::ShowMessage(QStringLiteral("The game file cannot be used: %1").arg(d.error));
        return;
    }
    const db::RunContext c = db::RunContext::current();
    const bool own = d.file.header.sid == c.sid.toString() && d.file.header.sida == c.sida;
    if (!own && !session().developer) {
        ui::messageBox(this, QMessageBox::Information, QStringLiteral("Note"),
                       QStringLiteral("This game does not belong to your code"));
        return;
    }
    getimportgameClick(d.file);
}

// Replaces the engine's game with the imported one and starts it like a loaded saved game.
void TCRTform::getimportgameClick(const crt::GameFile &file) {
    engine_->game() = file.game;
    startLoadedGame();
}

// Reads the username1, password1 and cserver1 entries from the current task definition on each
// call, with the account chosen by programme.
upload::Target TCRTform::serverTarget() const {
    const kit::TaskDefinition d = kit::TaskDefinition::current();
    const upload::Account account = upload::accountFor(
        programme(), {d.text(QStringLiteral("username1")), d.text(QStringLiteral("password1"))});
    return upload::targetFor(d.text(QStringLiteral("cserver1")), account);
}

// Needs a successful earlier export. Only the success or failure of the upload is reported.
void TCRTform::sendgamebtnClick() {
    if (lastGameFile_.isEmpty()) {
        ui::ShowMessage(QStringLiteral("Export a game first."));
        return;
    }
    const upload::Result r = crt::uploadGame(serverTarget(), lastGameFile_);
    ui::ShowMessage(r.ok() ? QStringLiteral("Upload successful")
                           : QStringLiteral("Problem uploading you data, please try again later"));
}

// Downloads the user's games into the home icgm folder and reports how many files came back.
void TCRTform::getgamebtnClick() {
    const db::RunContext c = db::RunContext::current();
    const crt::DownloadReport r =
        crt::downloadGames(serverTarget(), c.sid.toString(), c.sida, homePath(QStringLiteral("icgm")));
    ui::ShowMessage(r.result.ok() ? QStringLiteral("%1 game file(s) received").arg(r.files.size())
                                  : QStringLiteral("Problem getting your games, please try again later"));
}

// ------------------------------------------------------------------ staff pages

void TCRTform::staffbtnClick() {
    // Cancelling keeps the current admission. A wrong password clears staffAdmitted_ and hides the
    // staff pages again, even after an earlier correct entry.
    QString typed;
    if (!ui::InputQuery(QStringLiteral("Experimenter pages"), QStringLiteral("Staff password:"), typed))
        return;
    staffAdmitted_ = staff::sameSecret(typed, staff::reportPassword());
    showStaffPages(staffAdmitted_);
    if (!staffAdmitted_) ui::ShowMessage(QStringLiteral("Incorrect password"));
}

// Drop removes the chosen category's sentences. Add runs a chosen text or SQL file as a script.
// Either path refreshes ABSTable5 afterwards, even after an error, so later reads see the change.
// Reset returns before the refresh.
void TCRTform::whattodoradioGClick() {
    if (!staffAdmitted_) return;
    const int which = whichsentRG->itemIndex();
    QString error;
    switch (whattodoradioG->itemIndex()) {
    case 0:
        if (!crt::dropSentences(*DBform->ABSDatabase1, which, &error)) ui::ShowMessage(error);
        break;
    case 1: {
        const QString path = ui::openFileName(this, crt::addDialogTitle(which), homeDir(),
                                              QStringLiteral("Text files (*.txt);;SQL files (*.sql)"));
        if (path.isEmpty()) return;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            ui::ShowMessage(QStringLiteral("The file %1 could not be read.").arg(path));
            return;
        }
        if (!crt::executeScript(*DBform->ABSDatabase1, QString::fromUtf8(f.readAll()), &error))
            ui::ShowMessage(error);
        break;
    }
    default:
        return; // "Reset" does nothing
    }
    DBform->ABSTable5->refresh();
}

// Loads a script into sqlMemo for editing. An unreadable file is skipped with no message.
void TCRTform::sqlbtnGItems0Click() {
    if (!staffAdmitted_) return;
    const QString path = ui::openFileName(this, QStringLiteral("Open"), homeDir(),
                                          QStringLiteral("Text files (*.txt);;SQL files (*.sql)"));
    if (path.isEmpty()) return;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) sqlMemo->setPlainText(QString::fromUtf8(f.readAll()));
}

// The result and the table refresh come before the error message, so a failed query still clears
// the grid and shows its status.
void TCRTform::exesqlbtnClick() {
    if (!staffAdmitted_) return;
    const crt::QueryResult r = crt::runQuery(*DBform->ABSDatabase1, sqlMemo->toPlainText());
    showQueryResult(r);
    DBform->ABSTable5->refresh();
    if (!r.ok()) ui::ShowMessage(r.error);
}

// clear() drops old items and headers before resizing to the new result. Null values show as empty
// cells. Doubles use up to 15 significant digits, so one third shows as 0.333333333333333.
void TCRTform::showQueryResult(const crt::QueryResult &r) {
    sqlresultGrid->clear();
    sqlresultGrid->setColumnCount(static_cast<int>(r.columns.size()));
    sqlresultGrid->setRowCount(static_cast<int>(r.rows.size()));
    sqlresultGrid->setHorizontalHeaderLabels(r.columns);
    for (int row = 0; row < static_cast<int>(r.rows.size()); ++row) {
        const QVariantList &values = r.rows[static_cast<size_t>(row)];
        for (int col = 0; col < values.size(); ++col) {
            const QVariant &v = values[col];
            const QString text = v.isNull()                        ? QString()
                                 : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15)
                                                                   : v.toString();
            sqlresultGrid->setItem(row, col, new QTableWidgetItem(text));
        }
    }
    // A statement with no result columns reports changes instead, so an UPDATE of four rows shows
    // "4 row(s) changed".
    QString status = r.columns.isEmpty() ? QStringLiteral("%1 row(s) changed").arg(r.changes)
                                         : QStringLiteral("%1 row(s)").arg(r.rows.size());
    if (r.truncated) status += QStringLiteral(", only the first %1 shown").arg(crt::kQueryRowCap);
    sqlstatusL->setText(status);
}

// Drops the table named in the box after trimming spaces. Each of the three outcomes shows its own
// message, with the library's error text on failure.
void TCRTform::dropcrtbtnClick() {
    if (!staffAdmitted_) return;
    QString error;
    switch (crt::dropTable(*DBform->ABSDatabase1, tablenameE->text().trimmed(), &error)) {
    case crt::DropTable::Dropped:
        ui::ShowMessage(QStringLiteral("Table dropped"));
        break;
    case crt::DropTable::Missing:
        ui::ShowMessage(QStringLiteral("There is no Table to drop"));
        break;
    case crt::DropTable::Failed:
        ui::ShowMessage(error);
        break;
    }
}

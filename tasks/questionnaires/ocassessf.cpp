/*
 * Runs three tasks on one tabbed form. A participant rates words page by page through a
 * wr::Session driven by StartB, Next and Back, and the log is stored in the run's "faces" field
 * after each page. That session then feeds word selection, the reading/decision split, the saved
 * ratings and the page number given to the picture task. The "Create file" buttons fill the threat
 * and neutral memos and write dplists lines into the "Final file" memo, which is tied to the
 * participant who filled it. Picture rating hides the tabs and runs picrating::present through
 * PicPresenter, which draws on an overlay and writes to picRun_.
 */
#include "tasks/questionnaires/ocassessf.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/settings.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "tasks/kit/taskform.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>

using namespace vesk;
namespace wr = vesk::wordrating;

namespace {

// Lines never wrap, so each visible row is one list line as linesOf reads it.
QPlainTextEdit *memo(QWidget *parent, const char *name) {
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

QPushButton *button(QWidget *parent, const char *name, const char *caption) {
    auto *b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Combo boxes stand in for radio groups. Callers read the current index as the chosen value, so
// the order of the items matters.
QComboBox *choice(QWidget *parent, const char *name, const QStringList &items, int index = 0) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

// Carriage returns and trailing blank lines are dropped, but blank lines inside the text are kept:
// "a\r\n\nb\n\n" gives ["a", "", "b"]. Empty text gives an empty list rather than one empty line.
QStringList linesOf(const QPlainTextEdit *m) {
    QString text = m->toPlainText();
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// On failure the message names the path and the error, text is left untouched and false is
// returned. The contents are decoded as UTF-8.
bool readText(const QString &path, QString &text) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ui::ShowMessage(QStringLiteral("Could not read %1: %2").arg(path, f.errorString()));
        return false;
    }
    text = QString::fromUtf8(f.readAll());
    return true;
}

// QSaveFile writes to a temporary file that commit moves into place, so a failure at any step
// leaves an existing file as it was. The short-circuit stops at the first failing step, and that
// step's error is reported.
bool writeText(const QString &path, const QString &text) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        ui::ShowMessage(QStringLiteral("Could not write %1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

// Who is signed in, as the key "Final file" is kept under.
QString participantKey() {
    // Both stamp fields take part in the key, so a change in either one counts as another
    // participant.
    const kit::Stamp who = kit::Stamp::current();
    return who.sid + QLatin1Char('|') + who.sida;
}

// A warning box with no parent, titled "Attention", used for refusals the participant or
// experimenter must see.
void attention(const QString &text) {
    ui::messageBox(nullptr, QMessageBox::Warning, QStringLiteral("Attention"), text);
}

} // namespace

// Adapts the picrating presenter callbacks to this form. Waits, markers and trial lines go to
// picRun_; pictures, the cross, captions and numbers go to the overlay widgets. Marker and trial
// calls do nothing while no picture run exists.
class TOCASSESSF::PicPresenter final : public picrating::Presenter {
  public:
    explicit PicPresenter(TOCASSESSF &f) : f_(f) {}
    // repaint paints at once rather than at the next event-loop pass, so the last change is on
    // screen during the wait.
    void wait(int ms) override {
        f_.repaint();
        zutimems(ms);
    }
    void marker(int code) override {
        if (f_.picRun_) f_.picRun_->marker(code);
    }
    // A LabJack marker device takes the numeric code; every other marker kind takes the text.
    void textMarker(const QString &text, int labjack) override {
        if (!f_.picRun_) return;
        if (f_.picRun_->markers().kind() == markers::MarkerKind::LabJack)
            f_.picRun_->marker(labjack);
        else
            f_.picRun_->marker(text);
    }
    void trialLine(const QString &line) override {
        if (f_.picRun_) f_.picRun_->trial(line);
    }
    void message(const QString &text) override { ui::ShowMessage(text); }
    // Timer and finish callbacks have no effect on this form.
    void timer(bool, int) override {}
    void finished() override {}
    void showNumber(const QString &text) override { kit::setPlainText(f_.numberL, text); }
    // The file path is the location text with the name appended and no separator added, which is
    // why FormShow ends the default location with '/'. A missing picture clears the image, and
    // only the store source also writes a "could not find" note in its place. The image is scaled
    // to the label's current size, which presentPictures sets to 600 x 450 beforehand.
    bool loadPicture(const QString &name) override {
        QImage image;
        if (source == picrating::Source::Files)
            image.load(f_.locationE->text() + name);
        else if (DBform)
            image = DBform->pictureByName(name);
        if (image.isNull()) {
            f_.picImage->clear();
            if (source == picrating::Source::Store)
                kit::setPlainText(f_.picImage, QStringLiteral("could not find %1 Picture").arg(name));
            return false;
        }
        f_.picImage->setPixmap(QPixmap::fromImage(image).scaled(f_.picImage->size(), Qt::KeepAspectRatio));
        return true;
    }
    void showFixation(bool on) override { f_.fixL->setVisible(on); }
    void showCaption(const QString &text) override {
        kit::setPlainText(f_.captionL, text);
        f_.captionL->setVisible(!text.isEmpty() && showCaptions);
    }
    void showPicture(bool on) override { f_.picpanel->setVisible(on); }

    // The form sets both fields before each presentation: source in presentPictures, showCaptions
    // in ShowLRadioGClick.
    picrating::Source source = picrating::Source::Files;
    bool showCaptions = false;

  private:
    TOCASSESSF &f_;
};

// The presenter keeps a reference to this form. Its callbacks use widgets created further down,
// and all of these exist before any presentation can start.
TOCASSESSF::TOCASSESSF(QWidget *parent)
    : VForm(QStringLiteral("OCASSESSF"), QStringLiteral("OCASSESSF"), parent),
      picPresenter_(std::make_unique<PicPresenter>(*this)) {
    resize(1100, 800);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // The participant's rating: instructions, then the pages, then the thanks.
    RatingPages = new QStackedWidget;
    RatingPages->setObjectName(QStringLiteral("RatingPages"));
    InstPage = new QWidget;
    auto *iv = new QVBoxLayout(InstPage);
    instMemo = memo(InstPage, "instMemo");
    instMemo->setReadOnly(true);
    instMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    StartB = button(InstPage, "StartB", "Start rating words");
    iv->addWidget(instMemo);
    iv->addWidget(StartB, 0, Qt::AlignHCenter);
    RatingPages->addWidget(InstPage);

    RatePage = new QWidget;
    auto *rv = new QVBoxLayout(RatePage);
    ratepanel = new QWidget(RatePage);
    ratepanel->setObjectName(QStringLiteral("ratepanel"));
    auto *grid = new QGridLayout(ratepanel);
    // Column headers run upward from -3, one per scale point; a seven-point scale would read -3 to
    // 3.
    for (int c = 0; c < wr::kScaleSize; ++c)
        grid->addWidget(new QLabel(QString::number(c - 3), ratepanel), 0, c + 1, Qt::AlignHCenter);
    for (int r = 0; r < wr::kWordsPerPage; ++r) {
        wordL[size_t(r)] = new QLabel(ratepanel);
        wordL[size_t(r)]->setTextFormat(Qt::PlainText);
        grid->addWidget(wordL[size_t(r)], r + 1, 0);
        // Button ids are the column indexes, so checkedId gives the scale index, or -1 when the
        // row is unrated.
        rateG[size_t(r)] = new QButtonGroup(ratepanel);
        for (int c = 0; c < wr::kScaleSize; ++c) {
            auto *b = new QRadioButton(ratepanel);
            rateG[size_t(r)]->addButton(b, c);
            grid->addWidget(b, r + 1, c + 1, Qt::AlignHCenter);
        }
    }
    rv->addWidget(ratepanel);
    auto *pager = new QHBoxLayout;
    backB = button(RatePage, "backB", "Back");
    nextB = button(RatePage, "nextB", "Next");
    pager->addWidget(backB);
    pager->addStretch();
    pager->addWidget(nextB);
    rv->addLayout(pager);
    RatingPages->addWidget(RatePage);

    ThanksPage = new QWidget;
    auto *tv = new QVBoxLayout(ThanksPage);
    tv->addWidget(new QLabel(QStringLiteral("Thank you for rating the items"), ThanksPage));
    tv->addWidget(new QLabel(QStringLiteral("Please ask the experimenter to help you with the next phase"),
                             ThanksPage));
    RatingPages->addWidget(ThanksPage);
    PageControl1->addTab(RatingPages, QStringLiteral("Word rating"));

    CreatePage = new QWidget;
    auto *cg = new QGridLayout(CreatePage);
    Memo2 = memo(CreatePage, "Memo2");
    Memo3 = memo(CreatePage, "Memo3");
    Memo4 = memo(CreatePage, "Memo4");
    WordReadingMemo = memo(CreatePage, "WordReadingMemo");
    LexDecMemo = memo(CreatePage, "LexDecMemo");
    BlindMemo = memo(CreatePage, "BlindMemo");
    const std::pair<QPlainTextEdit *, const char *> memos[] = {
        {Memo2, "Threat"},
        {Memo3, "Neutral"},
        {Memo4, "Final file"},
        {WordReadingMemo, "Word Reading List"},
        {LexDecMemo, "Lexical Decision List"},
        {BlindMemo, "Stimulus file for creating  Blind set"}};
    for (int i = 0; i < 6; ++i) {
        cg->addWidget(new QLabel(QLatin1String(memos[i].second), CreatePage), 0, i);
        cg->addWidget(memos[i].first, 1, i);
    }
    auto *opts = new QFormLayout;
    threatRG = choice(CreatePage, "threatRG", {"-3", "-2", "-1", "0"});
    neutralRG = choice(CreatePage, "neutralRG", {"0", "1", "2", "3"});
    matchRG = choice(CreatePage, "matchRG",
                     {"Threat and Neutral selected by S", "Threat words and matched neutral"});
    nntrialsRG = choice(CreatePage, "nntrialsRG", {"Yes", "No"});
    clearRG = choice(CreatePage, "clearRG", {"Yes", "No"});
    tttypeRG = choice(CreatePage, "tttypeRG", {"Threat Diseng.", "Balanced", "Blind"});
    // Hundreds, tens and ones are summed into the experiment number when the blinded file is
    // built.
    hundredsE = new QLineEdit(QStringLiteral("0"), CreatePage);
    tensE = new QLineEdit(QStringLiteral("0"), CreatePage);
    onesE = new QLineEdit(QStringLiteral("0"), CreatePage);
    partnumE = new QLineEdit(QStringLiteral("1"), CreatePage);
    opts->addRow(QStringLiteral("Select threat words with ratings of at least"), threatRG);
    opts->addRow(QStringLiteral("Select neutral words with ratings of at most "), neutralRG);
    opts->addRow(QStringLiteral("Matching"), matchRG);
    opts->addRow(QStringLiteral("NN trials"), nntrialsRG);
    opts->addRow(QStringLiteral("Clear final file"), clearRG);
    opts->addRow(QStringLiteral("Test-Train-Test Type"), tttypeRG);
    opts->addRow(QStringLiteral("Enter hundreds"), hundredsE);
    opts->addRow(QStringLiteral("Enter tens"), tensE);
    opts->addRow(QStringLiteral("Enter ones"), onesE);
    opts->addRow(QStringLiteral("Participant number"), partnumE);
    cg->addLayout(opts, 2, 0, 1, 3);
    auto *buttons = new QGridLayout;
    ToolButton1 = button(CreatePage, "ToolButton1", "Get threat and neutral files");
    SwordsB = button(CreatePage, "SwordsB", "Select words");
    cbalance = button(CreatePage, "cbalance", "Create balance probe detection file");
    tDtrainB = button(CreatePage, "tDtrainB", "Create threat disengagement file");
    tatrainB = button(CreatePage, "tatrainB", "Train toward threat");
    ToolButton2 = button(CreatePage, "ToolButton2", "Save final file");
    ToolButton3 = button(CreatePage, "ToolButton3", "Get final file");
    blindbtn = button(CreatePage, "blindbtn", "Create a blinded training file");
    srateb = button(CreatePage, "srateb", "Save ratings");
    marlow = button(CreatePage, "marlow", "LDT-WR Split");
    negPrime = button(CreatePage, "negPrime", "NP Select");
    QPushButton *all[] = {ToolButton1, SwordsB,  cbalance, tDtrainB, tatrainB, ToolButton2,
                          ToolButton3, blindbtn, srateb,   marlow,   negPrime};
    // The eleven buttons sit in two columns: button i goes to row i / 2, column i % 2, so negPrime
    // (i = 10) is alone on row 5.
    for (int i = 0; i < 11; ++i)
        buttons->addWidget(all[i], i / 2, i % 2);
    cg->addLayout(buttons, 2, 3, 1, 3);
    PageControl1->addTab(CreatePage, QStringLiteral("Create file"));

    PicPage = new QWidget;
    auto *pv = new QGridLayout(PicPage);
    Memo10 = memo(PicPage, "Memo10");
    Memo11 = memo(PicPage, "Memo11");
    Memo12 = memo(PicPage, "Memo12");
    pv->addWidget(new QLabel(QStringLiteral("negative pictures"), PicPage), 0, 0);
    pv->addWidget(new QLabel(QStringLiteral("positive pictures"), PicPage), 0, 1);
    pv->addWidget(new QLabel(QStringLiteral("neutral pictures"), PicPage), 0, 2);
    pv->addWidget(Memo10, 1, 0);
    pv->addWidget(Memo11, 1, 1);
    pv->addWidget(Memo12, 1, 2);
    locationL = new QLabel(QStringLiteral("Location of Files"), PicPage);
    locationE = new QLineEdit(PicPage);
    locationE->setObjectName(QStringLiteral("locationE"));
    ShowLRadioG =
        choice(PicPage, "ShowLRadioG", {"No", "Pic number only", "Pic Desc only", "Pic num and Desc"});
    // Index 1, "Files", is the default source.
    loadfromRadioG = choice(PicPage, "loadfromRadioG", {"Database", "Files"}, 1);
    loadpicnamebtn = button(PicPage, "loadpicnamebtn", "Load files");
    PicStartB = button(PicPage, "PicStartB", "Start one condition");
    emotionNeg = button(PicPage, "emotionNeg", "Negative");
    emotionPos = button(PicPage, "emotionPos", "Positive");
    emotionNeu = button(PicPage, "emotionNeu", "Neutral");
    picratedonebtn = button(PicPage, "picratedonebtn", "Done");
    auto *po = new QFormLayout;
    po->addRow(locationL, locationE);
    po->addRow(QStringLiteral("Show Labels?"), ShowLRadioG);
    po->addRow(QStringLiteral("Load from"), loadfromRadioG);
    auto *multi = new QHBoxLayout;
    multi->addWidget(new QLabel(QStringLiteral("Start Multiple conditions"), PicPage));
    multi->addWidget(emotionNeg);
    multi->addWidget(emotionPos);
    multi->addWidget(emotionNeu);
    po->addRow(multi);
    po->addRow(loadpicnamebtn, PicStartB);
    po->addRow(picratedonebtn);
    pv->addLayout(po, 2, 0, 1, 3);
    PageControl1->addTab(PicPage, QStringLiteral("Picture rating"));

    // The presentation: a background over the whole form, the cross, the caption,
    // the number and the picture.
    backpanel = new QWidget(this);
    // The overlay is left out of the layout, so it can be stretched over the whole form during a
    // presentation and shrunk back afterwards.
    backpanel->setObjectName(QStringLiteral("backpanel"));
    backpanel->setAutoFillBackground(true);
    backpanel->resize(300, 300);
    backpanel->hide();
    fixL = new QLabel(QStringLiteral("+"), backpanel);
    fixL->setFont(QFont(QStringLiteral("Arial"), 28, QFont::Bold));
    fixL->hide();
    captionL = new QLabel(backpanel);
    captionL->setTextFormat(Qt::PlainText);
    captionL->hide();
    numberL = new QLabel(backpanel);
    numberL->setTextFormat(Qt::PlainText);
    numberL->hide();
    picpanel = new QWidget(backpanel);
    picpanel->setObjectName(QStringLiteral("picpanel"));
    picpanel->resize(200, 200);
    picpanel->hide();
    picImage = new QLabel(picpanel);
    picImage->resize(200, 200);

    // Any change that leaves text behind, whether typed or set by code, stamps the current
    // participant as the list's owner. Clearing the memo leaves the owner as it was.
    connect(Memo4, &QPlainTextEdit::textChanged, this, [this] {
        if (!Memo4->toPlainText().isEmpty()) finalOwner_ = participantKey();
    });
    connect(StartB, &QPushButton::clicked, this, &TOCASSESSF::StartBClick);
    connect(nextB, &QPushButton::clicked, this, &TOCASSESSF::nextBClick);
    connect(backB, &QPushButton::clicked, this, &TOCASSESSF::backBClick);
    connect(ToolButton1, &QPushButton::clicked, this, &TOCASSESSF::ToolButton1Click);
    connect(SwordsB, &QPushButton::clicked, this, &TOCASSESSF::SwordsBClick);
    connect(cbalance, &QPushButton::clicked, this, [this] { build(dplists::Builder::Balanced); });
    connect(tDtrainB, &QPushButton::clicked, this, [this] { build(dplists::Builder::Disengagement); });
    connect(tatrainB, &QPushButton::clicked, this, [this] { build(dplists::Builder::TowardThreat); });
    connect(ToolButton2, &QPushButton::clicked, this, &TOCASSESSF::ToolButton2Click);
    connect(ToolButton3, &QPushButton::clicked, this, &TOCASSESSF::ToolButton3Click);
    connect(blindbtn, &QPushButton::clicked, this, &TOCASSESSF::blindbtnClick);
    connect(srateb, &QPushButton::clicked, this, &TOCASSESSF::sratebClick);
    connect(marlow, &QPushButton::clicked, this, &TOCASSESSF::marlowClick);
    connect(negPrime, &QPushButton::clicked, this, &TOCASSESSF::negPrimeClick);
    connect(loadpicnamebtn, &QPushButton::clicked, this, &TOCASSESSF::loadpicnamebtnClick);
    connect(ShowLRadioG, &QComboBox::currentIndexChanged, this, &TOCASSESSF::ShowLRadioGClick);
    connect(PicStartB, &QPushButton::clicked, this, &TOCASSESSF::PicStartBClick);
    // 0, 1 and 2 pick the negative, positive and neutral picture lists.
    connect(emotionNeg, &QPushButton::clicked, this, [this] { emotionRGroupClick(0); });
    connect(emotionPos, &QPushButton::clicked, this, [this] { emotionRGroupClick(1); });
    connect(emotionNeu, &QPushButton::clicked, this, [this] { emotionRGroupClick(2); });
    connect(picratedonebtn, &QPushButton::clicked, this, &TOCASSESSF::picratedonebtnClick);
}

TOCASSESSF::~TOCASSESSF() = default;

// A list filled while another participant was signed in is dropped whenever the form is shown or
// the list is asked for, so the next participant does not get it.
void TOCASSESSF::forgetOtherParticipantsList() {
    if (!Memo4->toPlainText().isEmpty() && finalOwner_ != participantKey()) {
        Memo4->clear();
        finalOwner_.clear();
    }
}

QString TOCASSESSF::idiographicList() {
    forgetOtherParticipantsList();
    return Memo4->toPlainText();
}

// An empty or unset folder setting falls back to the home directory.
QString TOCASSESSF::finalFolder() {
    const QString folder = settingText(QLatin1String(kFinalFolderKey), QString());
    return folder.isEmpty() ? homeDir() : folder;
}

void TOCASSESSF::FormShow() {
    forgetOtherParticipantsList();
    const kit::TaskDefinition d = kit::TaskDefinition::current();
    instMemo->setPlainText(d.text(QStringLiteral("inst")));
    // firsttime = 1 makes the next multiple-conditions run open a new picture run. Resetting
    // session_ forgets the earlier ratings, so selecting or saving words reports that nothing has
    // been rated until StartB runs again.
    firsttime = 1;
    session_.reset();
    eeg_ = d.text(QStringLiteral("EEG")).toInt();
    if (locationE->text().isEmpty()) locationE->setText(homeDir() + QLatin1Char('/'));
    RatingPages->setCurrentWidget(InstPage);
    // A launch may ask for one page of the form alone (1-based).
    const int only = hub::lastLaunch().options.symptomPage;
    const int pages = PageControl1->count();
    for (int i = 0; i < pages; ++i)
        PageControl1->setTabVisible(i, only <= 0 || only > pages || i == only - 1);
    PageControl1->setCurrentIndex(only > 0 && only <= pages ? only - 1 : 0);
}

// --- word rating ---------------------------------------------------------

void TOCASSESSF::StartBClick() {
    // The definition must pass the word-rating checks and hold at least one line; otherwise the
    // rating does not start and no run is opened.
    const kit::Checked checked = kit::check(kit::TaskDefinition::current(), wr::spec());
    if (!checked.ok()) {
        ui::ShowMessage(checked.message);
        return;
    }
    if (checked.lineCount() == 0) {
        ui::ShowMessage(QStringLiteral("The definition \"%1\" has no words to rate.").arg(checked.name()));
        return;
    }
    run_ = std::make_unique<kit::TaskRun>();
    // Only serial and parallel ports are opened here; the rating sends no markers.
    const int eeg = checked.integer(QStringLiteral("EEG"));
    // EEG values other than 1 and 2 are passed as 0. A failed begin discards the run and leaves
    // the form on the instructions page.
    if (!run_->begin(eeg == 1 || eeg == 2 ? eeg : 0)) {
        run_.reset();
        return;
    }
    // The stamp comes from the opened run's context, which is why the run must begin before the
    // session is built.
    session_ =
        std::make_unique<wr::Session>(wr::wordsOf(checked), checked.integer(QStringLiteral("randomize")),
                                      kit::Stamp::from(run_->context()));
    // whatisit 0 hides the words and the scale, leaving only Back and Next.
    ratepanel->setVisible(checked.integer(QStringLiteral("whatisit")) != 0);
    showRatingPage();
    PageControl1->setCurrentWidget(RatingPages);
    RatingPages->setCurrentWidget(RatePage);
}

// The result always has kWordsPerPage entries, with -1 for rows that are unrated or hidden.
std::vector<int> TOCASSESSF::pageAnswers() const {
    std::vector<int> a;
    for (int r = 0; r < wr::kWordsPerPage; ++r)
        a.push_back(rateG[size_t(r)]->checkedId());
    return a;
}

void TOCASSESSF::showRatingPage() {
    for (int r = 0; r < wr::kWordsPerPage; ++r) {
        // Rows past the page's slots still take their label text from rowText but hide their
        // buttons, so a short last page shows fewer rows.
        const bool shown = r < session_->slotsOnPage();
        wordL[size_t(r)]->setText(session_->rowText(r));
        QButtonGroup *g = rateG[size_t(r)];
        // An exclusive group will not uncheck its checked button, so exclusivity is turned off
        // while every button is cleared and turned back on afterwards.
        g->setExclusive(false);
        for (QAbstractButton *b : g->buttons()) {
            b->setChecked(false);
            b->setVisible(shown);
        }
        g->setExclusive(true);
        // A page seen before shows the ratings already given.
        const int stored = session_->storedOnPage(r);
        if (shown && stored >= 0) g->button(stored)->setChecked(true);
    }
}

// Writes the whole log so far into the run's "faces" field, with CRLF between lines and at the
// end. Without a run nothing is written and false is returned.
bool TOCASSESSF::postLog() {
    return run_ && run_->setField(QStringLiteral("faces"),
                                  session_->log(kit::nowText()).join(QStringLiteral("\r\n")) +
                                      QStringLiteral("\r\n"));
}

void TOCASSESSF::nextBClick() {
    if (!session_ || session_->done()) return;
    // next refuses an incomplete page, and the page then stays as it is with the answers already
    // given.
    if (!session_->next(pageAnswers())) {
        attention(QStringLiteral("Please rate all items before you do continue"));
        return;
    }
    // The log is stored after every page: a crash loses at most the page in progress.
    postLog();
    if (session_->done()) {
        // After the last page the run is finished, the log is copied to the lessons memo if it
        // exists, and the run is released before the thanks page shows.
        if (run_) {
            run_->finish();
            if (lessons && lessons->Memo1)
                for (const QString &l : session_->log(kit::nowText()))
                    lessons->Memo1->append(l);
        }
        run_.reset();
        RatingPages->setCurrentWidget(ThanksPage);
        return;
    }
    showRatingPage();
}

void TOCASSESSF::backBClick() {
    if (!session_ || session_->done()) return;
    // back returns false on the first page, which returns to the instructions. Pressing Start
    // again builds a new session in place of this one.
    if (!session_->back(pageAnswers())) {
        RatingPages->setCurrentWidget(InstPage);
        return;
    }
    showRatingPage();
}

// --- "Create file" -------------------------------------------------------

void TOCASSESSF::ToolButton1Click() {
    const QString first =
        ui::openFileName(this, QStringLiteral("Please choose the file contaning the first set of stimuli"),
                         homeDir(), QStringLiteral("Text files (*.txt);;All files (*)"));
    // Both files must be chosen and read before either memo changes. Cancelling or a read failure
    // leaves both memos as they were.
    if (first.isEmpty()) return;
    const QString second =
        ui::openFileName(this, QStringLiteral("Please choose the file contaning the second set of stimuli"),
                         homeDir(), QStringLiteral("Text files (*.txt);;All files (*)"));
    if (second.isEmpty()) return;
    QString a, b;
    if (!readText(first, a) || !readText(second, b)) return;
    Memo2->setPlainText(a);
    Memo3->setPlainText(b);
}

void TOCASSESSF::SwordsBClick() {
    if (!session_) {
        ui::ShowMessage(QStringLiteral("No words have been rated yet."));
        return;
    }
    // The final file is cleared too, so a new selection never mixes with lines built from an
    // earlier one.
    Memo2->clear();
    Memo3->clear();
    Memo4->clear();
    // Threat choices 0 to 3 match the labels -3 to 0 and pass as the index. Neutral choices pass
    // the index + 3, so label 2 (index 2) becomes 5.
    const wr::Selection s = wr::selectWords(*session_, threatRG->currentIndex(),
                                            neutralRG->currentIndex() + 3, matchRG->currentIndex() == 1);
    Memo2->setPlainText(s.threat.join(QLatin1Char('\n')));
    Memo3->setPlainText(s.neutral.join(QLatin1Char('\n')));
    if (s.unmatched > 0)
        ui::ShowMessage(
            QStringLiteral("%1 threat word(s) had no word %2 lines further on in the list and were left out.")
                .arg(s.unmatched)
                .arg(wr::kMatchedGap));
}

void TOCASSESSF::build(dplists::Builder kind) {
    const auto lines = dplists::build(kind, linesOf(Memo2), linesOf(Memo3), nntrialsRG->currentIndex() == 0);
    // Unequal lists clear both word memos, so they must be loaded or selected again.
    if (!lines) {
        attention(QString::fromLatin1(dplists::kUnequalLists));
        Memo2->clear();
        Memo3->clear();
        return;
    }
    // "Yes" (index 0) replaces the final file and "No" appends to it. linesOf drops trailing blank
    // lines first, so "x\n\n" plus the new lines gives "x" followed directly by them.
    if (clearRG->currentIndex() == 0) Memo4->clear();
    QStringList all = linesOf(Memo4);
    all << *lines;
    Memo4->setPlainText(all.join(QLatin1Char('\n')));
}

void TOCASSESSF::ToolButton2Click() {
    const QString path = ui::saveFileName(this, QStringLiteral("Save final file"), finalFolder(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!path.isEmpty()) writeText(path, Memo4->toPlainText() + QLatin1Char('\n'));
}

void TOCASSESSF::ToolButton3Click() {
    const QString path = ui::openFileName(this, QStringLiteral("Get final file"), finalFolder(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    QString text;
    // Cancelling or a read failure leaves the final file as it was.
    if (!path.isEmpty() && readText(path, text)) Memo4->setPlainText(text);
}

void TOCASSESSF::blindbtnClick() {
    // The combo order "Threat Diseng.", "Balanced", "Blind" matches the BlindType order, so the
    // index casts directly.
    const auto type = static_cast<dplists::BlindType>(tttypeRG->currentIndex());
    // Non-numeric fields read as 0, and hundreds 1, tens 2 and ones 3 give experiment 123. A field
    // may hold more than one digit, so tens 15 adds 150.
    const int experiment = hundredsE->text().trimmed().toInt() * 100 + tensE->text().trimmed().toInt() * 10 +
                           onesE->text().trimmed().toInt();
    const dplists::BlindResult r = dplists::blinded(type, experiment, partnumE->text().trimmed().toInt());
    if (!r.ok()) {
        attention(r.error);
        return;
    }
    // The code file is written before the list is shown, and a write failure stops here. Non-blind
    // types write an empty file, replacing any earlier code.
    if (!writeText(QDir(finalFolder()).filePath(QLatin1String(dplists::kCodeFile)),
                   r.code.isEmpty() ? QString() : r.code + QLatin1Char('\n')))
        return;
    // The built list has no neutral pairs, so NN trials is set to "No". "Clear final file" is set
    // to "No" so that later builds append to this list.
    nntrialsRG->setCurrentIndex(1);
    clearRG->setCurrentIndex(1);
    Memo4->setPlainText(r.lines.join(QLatin1Char('\n')));
}

void TOCASSESSF::sratebClick() {
    if (!session_) {
        ui::ShowMessage(QStringLiteral("No words have been rated yet."));
        return;
    }
    const QString path = ui::saveFileName(this, QStringLiteral("Please choose the file name for ratings"),
                                          finalFolder(), QStringLiteral("Text files (*.txt);;All files (*)"));
    // Lines are joined with LF here, unlike the CRLF log stored in the run.
    if (!path.isEmpty())
        writeText(path, session_->log(kit::nowText()).join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TOCASSESSF::marlowClick() {
    // Both lists are cleared even when nothing has been rated.
    WordReadingMemo->clear();
    LexDecMemo->clear();
    if (!session_) return;
    const wr::Split s = wr::splitForReadingAndDecision(*session_);
    WordReadingMemo->setPlainText(s.wordReading.join(QLatin1Char('\n')));
    LexDecMemo->setPlainText(s.lexicalDecision.join(QLatin1Char('\n')));
}

void TOCASSESSF::negPrimeClick() {
    // Built from the neutral memo; it always replaces the final file, whatever "Clear final file"
    // says.
    Memo4->setPlainText(dplists::negativePriming(linesOf(Memo3)).join(QLatin1Char('\n')));
}

// --- picture rating ------------------------------------------------------

void TOCASSESSF::loadpicnamebtnClick() {
    const std::pair<QPlainTextEdit *, const char *> lists[] = {
        {Memo10, "Please choose the file contaning the negative pictures "},
        {Memo11, "Please choose the file contaning the positive pictures"},
        {Memo12, "Please choose the file contaning the neutral  pictures"}};
    // Each memo is cleared before its dialog opens, so cancelling one leaves that list empty and
    // moves on to the next.
    for (const auto &[m, title] : lists) {
        m->clear();
        const QString path =
            ui::openFileName(this, QLatin1String(title), homeDir(), QStringLiteral("Text files (*.txt)"));
        QString text;
        if (!path.isEmpty() && readText(path, text)) m->setPlainText(text);
    }
}

void TOCASSESSF::ShowLRadioGClick() {
    const int i = ShowLRadioG->currentIndex();
    // The number shows for indexes 1 and 3, and captions for 2 and 3; a caption also needs
    // non-empty text in showCaption.
    numberL->setVisible(i == 1 || i == 3);
    picPresenter_->showCaptions = i == 2 || i == 3;
}

bool TOCASSESSF::beginPictureRun() {
    picRun_ = std::make_unique<kit::TaskRun>();
    // The EEG value passes unchanged here, unlike StartBClick, which passes any value other than 1
    // and 2 as 0. A failed begin leaves picRun_ empty.
    if (picRun_->begin(kit::TaskDefinition::current().text(QStringLiteral("EEG")).toInt())) return true;
    picRun_.reset();
    return false;
}

void TOCASSESSF::presentPictures(const QStringList &lines, picrating::Source source, picrating::Mode mode) {
    const picrating::Parsed parsed = picrating::parse(lines);
    // Parse errors and empty lists are reported before any run is opened.
    if (!parsed.error.isEmpty()) {
        ui::ShowMessage(parsed.error);
        return;
    }
    if (parsed.lines.empty()) {
        ui::ShowMessage(QStringLiteral("The picture list is empty."));
        return;
    }
    // The first multiple-conditions run of a showing inserts the row the later
    // ones append to; a single condition always stores a row of its own.
    if (mode == picrating::Mode::OneCondition || firsttime == 1 || !picRun_) {
        // A one-condition run replaces any earlier picRun_. Multiple-conditions runs reuse the
        // current run until FormShow sets firsttime back to 1.
        if (!beginPictureRun()) return;
        if (mode == picrating::Mode::MultipleConditions) firsttime = 0;
    }
    const kit::TaskDefinition d = kit::TaskDefinition::current();
    picrating::Timing t;
    // Durations come from the definition's FixD, PrimeD and isi fields, and any EEG value above 0
    // turns class markers on.
    t.fixMs = d.text(QStringLiteral("FixD")).toInt();
    t.captionMs = d.text(QStringLiteral("PrimeD")).toInt();
    t.pictureMs = d.text(QStringLiteral("isi")).toInt();
    t.classMarkers = d.text(QStringLiteral("EEG")).toInt() > 0;
    picPresenter_->source = source;
    // Applies the label choice now, since numberL starts hidden and showCaptions changes only when
    // the combo changes.
    ShowLRadioGClick();
    PageControl1->hide();
    backpanel->setGeometry(rect());
    // The picture is a 600 x 450 box centred on the form. The caption sits 240 px below the
    // centre, 15 px under the picture's bottom edge at centre + 225.
    picpanel->setGeometry(width() / 2 - 300, height() / 2 - 225, 600, 450);
    picImage->resize(picpanel->size());
    fixL->move(width() / 2 - 10, height() / 2 - 20);
    captionL->setGeometry(width() / 2 - 300, height() / 2 + 240, 600, 30);
    numberL->setGeometry(20, 20, 400, 30);
    backpanel->show();
    backpanel->raise();
    // The page number passed is the rating session's page plus one, or 1 when there is no session.
    // The overlay is hidden again only after present returns.
    picrating::present(*picPresenter_, parsed.lines, d.text(QStringLiteral("randomize")).toInt(), t, mode,
                       kit::Stamp::from(picRun_->context()), d.name(), (session_ ? session_->page() : 0) + 1);
    // The overlay and the picture go back to their construction sizes.
    backpanel->hide();
    backpanel->resize(300, 300);
    picpanel->resize(200, 200);
    PageControl1->show();
    PageControl1->setCurrentWidget(PicPage);
}

void TOCASSESSF::PicStartBClick() {
    // "Load from" applies here too; its default (files at the location) is the usual source.
    presentPictures(kit::TaskDefinition::current().text(QStringLiteral("trials")).split(QLatin1Char('\n')),
                    loadfromRadioG->currentIndex() == 0 ? picrating::Source::Store : picrating::Source::Files,
                    picrating::Mode::OneCondition);
}

void TOCASSESSF::emotionRGroupClick(int item) {
    const QPlainTextEdit *lists[] = {Memo10, Memo11, Memo12};
    // Items outside 0 to 2 are ignored before the array is indexed.
    if (item < 0 || item > 2) return;
    // The memo text is split as it stands, so blank lines reach picrating::parse.
    presentPictures(lists[item]->toPlainText().split(QLatin1Char('\n')),
                    loadfromRadioG->currentIndex() == 0 ? picrating::Source::Store : picrating::Source::Files,
                    picrating::Mode::MultipleConditions);
}

void TOCASSESSF::picratedonebtnClick() {
    if (picRun_) {
        // The lines are copied to the lessons memo before finish is called.
        if (lessons && lessons->Memo1)
            for (const QString &l : picRun_->lines())
                lessons->Memo1->append(l);
        picRun_->finish();
    }
    picRun_.reset();
    // Hands over to the thanks form whether or not a picture run existed.
    handOver(Thanks);
}

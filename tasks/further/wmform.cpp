/*
 * Runs the working-memory task in a Qt form whose widgets are built in code. A Presenter adapter
 * turns the engine's show and set calls into widget changes, while the click handlers forward
 * answers and recall input to engine_. Start picks the processing pool named by stypes, either
 * built in or the signed-in participant's own, and hands it with the definition to startRun. A
 * word-entry panel, shown only when the hub launched the form for word entry, checks a
 * participant's own lists and saves them to their row. An RNG button plays a paced series of beeps
 * counted by BeepSequence.
 */
#include "tasks/further/wmform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "tasks/kit/mediaplayer.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

namespace {

// A button caption shows text as it is ("&" is no shortcut marker).
QString captionText(const QString &text) {
    QString t = text;
    // QPushButton treats "&" as a mnemonic marker, so doubling it shows the character: "R&D"
    // becomes "R&&D".
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Labels show plain bold Arial text at the given pixel size, centred, and start hidden until the
// task shows them.
QLabel *makeLabel(const QString &name, int pixelSize, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelSize);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->hide();
    return l;
}

// Returns null when either global object is missing or locateParticipant() fails. Otherwise it
// returns the ABSTable7 dataset, which callers read or edit.
db::Dataset *participantRow() {
    if (!lessons || !DBform || !lessons->locateParticipant()) return nullptr;
    return DBform->ABSTable7;
}

} // namespace

class Twmform::Presenter final : public kit::FormPresenter<wm::Presenter> {
  public:
    explicit Presenter(Twmform &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void showItem(const QString &text) override {
        kit::setPlainText(f_.ItemL, text);
        f_.ItemL->setVisible(!text.isEmpty());
    }
    void showAnswer(bool on) override { f_.AnswerB->setVisible(on); }
    void showScore(const QString &text) override { kit::setPlainText(f_.ScoreL, text); }
    // Showing sets all twelve captions, with an empty caption where the list runs short. Hiding
    // empties the boxes, so the next recall starts blank.
    void showRecall(bool on, const QStringList &captions) override {
        for (int i = 0; i < wm::kSlots; ++i) {
            if (on)
                f_.RecallB[size_t(i)]->setText(captionText(captions.value(i)));
            else
                f_.RecallE[size_t(i)]->clear();
            f_.RecallB[size_t(i)]->setVisible(on);
            f_.RecallE[size_t(i)]->setVisible(on);
        }
        f_.RecallPanel->setVisible(on);
    }
    // button is 1-based, so button 1 writes RecallE[0].
    void setBox(int button, const QString &text) override { f_.RecallE[size_t(button - 1)]->setText(text); }

  private:
    Twmform &f_;
};

Twmform::Twmform(QWidget *parent)
    : TaskForm(QStringLiteral("wmform"), QStringLiteral("wmform"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("Twmform { background: white; }"));
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(600, 300);
    StartB = makeButton(QStringLiteral("StartB"), QStringLiteral("Start"), this);
    FixL = makeLabel(QStringLiteral("FixL"), 32, this);
    FixL->setText(QStringLiteral("+"));
    ItemL = makeLabel(QStringLiteral("ItemL"), 28, this);
    ItemL->setWordWrap(true);
    ScoreL = makeLabel(QStringLiteral("ScoreL"), 18, this);
    ScoreL->setText(QStringLiteral("0"));
    AnswerB = makeButton(QStringLiteral("AnswerB"), QStringLiteral("Yes (L) or No (R)"), this);
    AnswerB->resize(240, 50);
    AnswerB->hide();
    for (int i = 0; i < wm::kSlots; ++i) {
        RecallB[size_t(i)] = makeButton(QStringLiteral("RecallB%1").arg(i + 1), QString(), this);
        RecallB[size_t(i)]->resize(150, 40);
        RecallB[size_t(i)]->hide();
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("RecallE%1").arg(i + 1));
        box->setReadOnly(true);
        // The boxes only display positions the engine writes, so they take neither typing nor
        // focus.
        box->setFocusPolicy(Qt::NoFocus);
        box->resize(40, 40);
        box->hide();
        RecallE[size_t(i)] = box;
        // Each lambda passes i + 1, so the buttons report 1 ... 12 as the engine expects.
        connect(RecallB[size_t(i)], &QPushButton::clicked, this, [this, i] { RecallBClick(i + 1); });
    }
    RecallPanel = new QWidget(this);
    RecallPanel->setObjectName(QStringLiteral("RecallPanel"));
    RecallPanel->resize(360, 50);
    SpaceB = makeButton(QStringLiteral("SpaceB"), QStringLiteral("Space"), RecallPanel);
    ClearB = makeButton(QStringLiteral("ClearB"), QStringLiteral("Clear"), RecallPanel);
    DoneB = makeButton(QStringLiteral("DoneB"), QStringLiteral("Done"), RecallPanel);
    SpaceB->setGeometry(0, 5, 110, 40);
    ClearB->setGeometry(125, 5, 110, 40);
    DoneB->setGeometry(250, 5, 110, 40);
    RecallPanel->hide();
    RNGB = makeButton(QStringLiteral("RNGB"), QStringLiteral("RNG"), this);
    BeepTimer = new kit::TaskTimer(this);
    BeepTimer->setObjectName(QStringLiteral("BeepTimer"));

    WordPanel = new QWidget(this);
    WordPanel->setObjectName(QStringLiteral("WordPanel"));
    WordPanel->resize(820, 420);
    auto *wordsL = new QLabel(QStringLiteral("WM words"), WordPanel);
    wordsL->setGeometry(0, 0, 400, 20);
    auto *distL = new QLabel(QStringLiteral("Distractors"), WordPanel);
    distL->setGeometry(420, 0, 400, 20);
    WordsMemo = new QPlainTextEdit(WordPanel);
    WordsMemo->setObjectName(QStringLiteral("WordsMemo"));
    WordsMemo->setGeometry(0, 24, 400, 320);
    DistractorsMemo = new QPlainTextEdit(WordPanel);
    DistractorsMemo->setObjectName(QStringLiteral("DistractorsMemo"));
    DistractorsMemo->setGeometry(420, 24, 400, 320);
    OpenWordsB = makeButton(QStringLiteral("OpenWordsB"), QStringLiteral("Open WM word file"), WordPanel);
    OpenSecondB =
        makeButton(QStringLiteral("OpenSecondB"), QStringLiteral("Open Wm second task file"), WordPanel);
    SaveWordsB = makeButton(QStringLiteral("SaveWordsB"), QStringLiteral("Save"), WordPanel);
    OpenWordsB->setGeometry(0, 360, 200, 40);
    OpenSecondB->setGeometry(420, 360, 200, 40);
    SaveWordsB->setGeometry(700, 360, 120, 40);
    WordPanel->hide();

    connect(StartB, &QPushButton::clicked, this, &Twmform::StartBClick);
    connect(SpaceB, &QPushButton::clicked, this, &Twmform::SpaceBClick);
    connect(ClearB, &QPushButton::clicked, this, &Twmform::ClearBClick);
    connect(DoneB, &QPushButton::clicked, this, &Twmform::DoneBClick);
    connect(RNGB, &QPushButton::clicked, this, &Twmform::RNGBClick);
    connect(BeepTimer, &kit::TaskTimer::timeout, this, &Twmform::BeepTimerTimer);
    connect(OpenWordsB, &QPushButton::clicked, this, &Twmform::OpenWordsBClick);
    connect(OpenSecondB, &QPushButton::clicked, this, &Twmform::OpenSecondBClick);
    connect(SaveWordsB, &QPushButton::clicked, this, &Twmform::SaveWordsBClick);
}

Twmform::~Twmform() = default;

void Twmform::placeControls() {
    // Everything is placed relative to the form's centre.
    const int w = width(), h = height(), cx = w / 2, cy = h / 2;
    instMemo->move(cx - instMemo->width() / 2, cy - instMemo->height() / 2 - 60);
    StartB->move(cx - StartB->width() / 2, cy + instMemo->height() / 2);
    RNGB->move(w - RNGB->width() - 20, 20);
    FixL->setGeometry(cx - 40, cy - 30, 80, 60);
    ItemL->setGeometry(w / 10, cy - 80, w * 8 / 10, 160);
    ScoreL->setGeometry(cx - 60, 20, 120, 30);
    AnswerB->move(cx - AnswerB->width() / 2, h - 140);
    // The recall grid is four columns of 210 px by three rows of 70 px, centred. At width 1024, cx
    // = 512 and left = 92, so button 6 (i = 5) sits at x 302 in the second row, with its box 155
    // px to the right.
    const int cellW = 210, left = cx - 2 * cellW;
    for (int i = 0; i < wm::kSlots; ++i) {
        const int x = left + (i % 4) * cellW, y = h / 5 + (i / 4) * 70;
        RecallB[size_t(i)]->move(x, y);
        RecallE[size_t(i)]->move(x + 155, y);
    }
    // The panel sits 30 px below the third row: at height 768, h / 5 = 153, so the panel's top is
    // at 393.
    RecallPanel->move(cx - RecallPanel->width() / 2, h / 5 + 3 * 70 + 30);
    WordPanel->move(cx - WordPanel->width() / 2, cy - WordPanel->height() / 2);
}

void Twmform::FormShow() {
    placeControls();
    // Each show drops any engine left from an earlier run and returns to the instructions.
    engine_.reset();
    instMemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instMemo->show();
    StartB->show();
    RNGB->setText(QStringLiteral("RNG"));
    presenter_->showRecall(false, {});
    presenter_->showItem(QString());
    FixL->hide();
    AnswerB->hide();
    ScoreL->setText(QStringLiteral("0"));
    ScoreL->hide();
    const hub::LaunchRequest &launch = hub::lastLaunch();
    // The word panel appears only when the last hub launch targeted this form and asked for word
    // entry. raise() puts it above the instructions.
    const bool entry = launch.form == objectName() && launch.wordEntry;
    WordsMemo->clear();
    DistractorsMemo->clear();
    WordPanel->setVisible(entry);
    if (entry) WordPanel->raise();
}

void Twmform::StartBClick() {
    kit::TaskDefinition def = kit::TaskDefinition::current();
    // stypes is read as text, so a value that is not a number reads as 0. Only 1 and 2 are tested,
    // so every other value uses the sentences.
    const auto source = static_cast<wm::Source>(def.text(QStringLiteral("stypes")).toInt());
    // The start's extra check reads only pool.error, which moving pool.items into startRun leaves
    // untouched.
    wm::Pool pool;
    if (source == wm::Source::Participant) {
        db::Dataset *regs = participantRow();
        if (!regs) {
            kit::showTaskMessage(*this, QStringLiteral("The participant's own working-memory lists cannot be "
                                                       "read: no participant is signed in."));
            return;
        }
        // The participant's stored word list replaces the definition's trials, and their stored
        // processing items become the pool.
        def.set(QStringLiteral("trials"), regs->fieldByName(QStringLiteral("wmwords")).asString());
        pool = wm::parsePool(regs->fieldByName(QStringLiteral("wmsecond")).asString(),
                             QStringLiteral("The participant's processing items"));
    } else if (source == wm::Source::Equations) {
        // The built-in pools go through the same parser as participant text, so all three sources
        // yield items the same way.
        pool = wm::parsePool(wm::equationPool().join(QLatin1Char('\n')), QStringLiteral("The equation pool"));
    } else {
        pool = wm::parsePool(wm::sentencePool().join(QLatin1Char('\n')), QStringLiteral("The sentence pool"));
    }
    // The adjusted definition is the run's: an unfinished run is found by it.
    startRun({.spec = wm::spec(),
              .definition = def,
              .markers = false,
              .more = [&](const kit::Checked &) { return pool.ok() ? QString() : pool.error; }},
             engine_, *presenter_, std::move(pool.items));
}

// Once the run has started, the setup widgets give way to the score and the answer button.
void Twmform::TaskBegun() {
    instMemo->hide();
    StartB->hide();
    WordPanel->hide();
    ScoreL->show();
    AnswerB->show();
}

void Twmform::AnswerBMouseDown(kit::MouseButton button) {
    if (!engine_) return;
    // Left is Yes, right is No, and any other button is sent as Other, which the engine scores as
    // wrong.
    engine_->answer(button == kit::MouseButton::Left    ? wm::Answer::Yes
                    : button == kit::MouseButton::Right ? wm::Answer::No
                                                        : wm::Answer::Other);
}

bool Twmform::TaskMouse(QWidget *target, kit::MouseButton button) {
    // Only clicks on AnswerB are claimed; any other target returns false.
    if (target != AnswerB) return false;
    AnswerBMouseDown(button);
    return true;
}

void Twmform::TaskLeft() {
    // Dropping the engine makes later clicks on the answer or recall controls do nothing.
    engine_.reset();
}

void Twmform::RecallBClick(int button) {
    if (engine_) engine_->recall(button);
}

void Twmform::SpaceBClick() {
    if (engine_) engine_->blank();
}

void Twmform::ClearBClick() {
    if (engine_) engine_->clear();
}

void Twmform::DoneBClick() {
    if (engine_) engine_->done();
}

void Twmform::RNGBClick() {
    // The sound is read again on each click. If the file cannot be opened, no sequence starts.
    QFile file(homePath(QStringLiteral("beep.wav")));
    if (!file.open(QIODevice::ReadOnly)) {
        kit::showTaskMessage(
            *this, QStringLiteral("The sound file \"beep.wav\" is missing from the program's folder."));
        return;
    }
    beep_ = file.readAll();
    RNGB->setText(QStringLiteral("RNG"));
    // Clicking again mid-sequence restarts the count from 0 along with the timer, so a full
    // sequence plays from that click.
    beeps_.start();
    BeepTimer->start(wm::kBeepIntervalMs);
}

void Twmform::BeepTimerTimer() {
    const wm::BeepSequence::Tick t = beeps_.tick();
    if (t.play) kit::media().play({beep_, QStringLiteral("beep.wav"), kit::PlayMode::Background, nullptr});
    // The timer stops once the sequence is no longer running. The caption turns to "End" only when
    // the final beep ended it.
    if (!beeps_.running()) {
        BeepTimer->stop();
        if (t.last) RNGB->setText(QStringLiteral("End"));
    }
}

void Twmform::loadTextInto(QPlainTextEdit *box, const QString &title) {
    const QString path =
        ui::openFileName(this, title, homeDir(), QStringLiteral("Text files (*.txt);;All files (*)"));
    // A cancelled dialog returns an empty path and leaves the box as it was.
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        kit::showTaskMessage(*this, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return;
    }
    // The file is read as UTF-8 and replaces the box's whole text.
    box->setPlainText(QString::fromUtf8(file.readAll()));
}

void Twmform::OpenWordsBClick() {
    loadTextInto(WordsMemo, QStringLiteral("Open wm word file"));
}

void Twmform::OpenSecondBClick() {
    loadTextInto(DistractorsMemo, QStringLiteral("Open wm Second tasks file"));
}

void Twmform::SaveWordsBClick() {
    // The lists are checked as a run would read them, so a saved list always runs.
    const kit::Checked words =
        kit::check(kit::TaskDefinition(QStringLiteral("WM words"),
                                       {{QStringLiteral("trials"), WordsMemo->toPlainText()}}),
                   kit::TaskSpec{.columns = {}, .trials = wm::spec().trials});
    if (!words.ok()) return kit::showTaskMessage(*this, words.message);
    const wm::Pool pool = wm::parsePool(DistractorsMemo->toPlainText(), QStringLiteral("Distractors"));
    if (!pool.ok()) return kit::showTaskMessage(*this, pool.error);
    // All checks run before the row is touched, so a rejected list leaves the participant's row
    // unchanged.
    db::Dataset *regs = participantRow();
    if (!regs)
        return kit::showTaskMessage(*this, QStringLiteral("No participant is signed in: nothing was saved."));
    regs->edit();
    regs->fieldByName(QStringLiteral("wmwords")).setString(WordsMemo->toPlainText());
    regs->fieldByName(QStringLiteral("wmsecond")).setString(DistractorsMemo->toPlainText());
    regs->fieldByName(QStringLiteral("wmhave")).setInteger(1);
    // On a failed post the edit is cancelled, and the panel stays open with the lists still in
    // their boxes.
    if (!regs->post()) {
        regs->cancel();
        return kit::showTaskMessage(
            *this, QStringLiteral("The lists could not be saved: %1").arg(regs->lastError()));
    }
    // Only a successful save closes the panel.
    WordPanel->hide();
}

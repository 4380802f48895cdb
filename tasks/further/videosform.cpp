/*
 * Builds the video survey form and adapts it to the survey engine. A nested Presenter turns the
 * engine's calls into dialogs, label updates, blocking video playback into a QVideoSink, and
 * appends to the protocol file. The working order is LOAD, then RUN. LOAD reads the instruction
 * and the chosen training set's lists into the list widgets and locks the settings. RUN opens the
 * participant's protocol, hands the lists to videos::run and unlocks the settings afterwards.
 * BEGIN only prompts for the text settings, Setup only unlocks, and ran_ decides where closing the
 * form leads.
 */
#include "tasks/further/videosform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "tasks/kit/mediaplayer.h"
#include "tasks/kit/taskform.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVideoFrame>
#include <QVideoSink>

using namespace vesk;

// Adapter from videos::Presenter to this form. It keeps a reference to the form, and the form owns
// it through presenter_, so it never outlives the form.
class TVideosform::Presenter final : public videos::Presenter {
  public:
    explicit Presenter(TVideosform &f) : f_(f) {}
    // Repaints at once before calling oldzutimems with the requested milliseconds, so changes made
    // just before the wait are drawn.
    void wait(int ms) override {
        f_.repaint();
        oldzutimems(ms);
    }
    // These TaskPresenter hooks do nothing in this form.
    void marker(int) override {}
    void trialLine(const QString &) override {}
    void message(const QString &text) override { ui::ShowMessage(text); }
    void timer(bool, int) override {}
    void finished() override {}
    void showFileName(const QString &text) override { kit::setPlainText(f_.fileL, text); }
    // Reads the whole video into memory and plays it in Wait mode, which plays to the end before
    // returning. Frames go to the form's sink. videoL is visible only during playback and is
    // cleared afterwards, so no last frame is left on screen.
    bool play(const QString &path, QString &error) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString());
            return false;
        }
        kit::MediaItem item;
        item.bytes = file.readAll();
        item.name = QFileInfo(path).fileName();
        item.mode = kit::PlayMode::Wait;
        item.videoOutput = f_.sink;
        f_.videoL->show();
        const bool ok = kit::media().play(item);
        f_.videoL->clear();
        f_.videoL->hide();
        if (!ok) error = QStringLiteral("The video \"%1\" could not be played.").arg(item.name);
        return ok;
    }
    std::optional<QString> ask(const QString &title, const QString &prompt, const QString &value) override {
        QString text = value;
        if (!ui::InputQuery(title, prompt, text)) return std::nullopt;
        return text;
    }
    // Succeeds only if the protocol is open and both the write and the flush succeed. write
    // returns -1 on error, so ">= 0" also accepts an empty string.
    bool write(const QString &text) override {
        return f_.protocol_.isOpen() && f_.protocol_.write(text.toUtf8()) >= 0 && f_.protocol_.flush();
    }
    void showInstruction(const QString &text, bool visible) override {
        f_.instMemo->setPlainText(text);
        f_.instMemo->setVisible(visible);
    }

  private:
    TVideosform &f_;
};

TVideosform::TVideosform(QWidget *parent)
    : VForm(QStringLiteral("Videosform"), QStringLiteral("Memory survey"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    setGeometry(0, 10, 1000, 600);
    auto *layout = new QHBoxLayout(this);
    auto *left = new QFormLayout;
    // Creates a named line edit with its starting text. These starting texts equal the defaults in
    // Settings.
    const auto edit = [this](const char *name, const char *text) {
        auto *e = new QLineEdit(QLatin1String(text), this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    nameE = edit("nameE", "Name");
    numberE = edit("numberE", "999");
    phaseE = edit("phaseE", "1");
    listintE = edit("listintE", "15000");
    itemintE = edit("itemintE", "1000");
    setRG = new QComboBox(this);
    setRG->addItems({QStringLiteral("Set 1"), QStringLiteral("Set 2"), QStringLiteral("Set 3")});
    // An index of -1 leaves nothing selected, so listNames refuses to pick files until a set and a
    // training are chosen.
    setRG->setCurrentIndex(-1);
    trainingRG = new QComboBox(this);
    trainingRG->addItems({QStringLiteral("Positive"), QStringLiteral("Negative"), QStringLiteral("Neutral")});
    trainingRG->setCurrentIndex(-1);
    left->addRow(QStringLiteral("Name"), nameE);
    left->addRow(QStringLiteral("SID"), numberE);
    left->addRow(QStringLiteral("Phase"), phaseE);
    left->addRow(QStringLiteral("Interval"), listintE);
    left->addRow(QStringLiteral("ISI"), itemintE);
    left->addRow(QStringLiteral("Training set"), setRG);
    left->addRow(QStringLiteral("Training"), trainingRG);
    VideoLB = new QListWidget(this);
    QfileLB = new QListWidget(this);
    QLB = new QListWidget(this);
    left->addRow(QStringLiteral("Videos"), VideoLB);
    left->addRow(QStringLiteral("Question files"), QfileLB);
    left->addRow(QStringLiteral("Questions"), QLB);
    setupB = new QPushButton(QStringLiteral("Setup"), this);
    beginB = new QPushButton(QStringLiteral("BEGIN"), this);
    loadB = new QPushButton(QStringLiteral("LOAD"), this);
    runB = new QPushButton(QStringLiteral("RUN"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {setupB, beginB, loadB, runB})
        buttons->addWidget(b);
    left->addRow(buttons);
    layout->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    fileL = new QLabel(this);
    fileL->setTextFormat(Qt::PlainText);
    videoL = new QLabel(this);
    videoL->setFixedSize(550, 380); // the player's rectangle (50, 20) - (600, 400)
    videoL->hide();
    instMemo = new QPlainTextEdit(this);
    instMemo->setReadOnly(true);
    right->addWidget(fileL);
    right->addWidget(videoL);
    right->addWidget(instMemo);
    layout->addLayout(right, 2);
    sink = new QVideoSink(this);
    // Each frame is converted to an image and scaled into videoL, keeping its aspect ratio. Frames
    // that yield a null image are skipped.
    connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        const QImage image = frame.toImage();
        if (!image.isNull())
            videoL->setPixmap(QPixmap::fromImage(image).scaled(videoL->size(), Qt::KeepAspectRatio));
    });
    connect(setupB, &QPushButton::clicked, this, &TVideosform::setupBClick);
    connect(beginB, &QPushButton::clicked, this, &TVideosform::beginBClick);
    connect(loadB, &QPushButton::clicked, this, &TVideosform::loadBClick);
    connect(runB, &QPushButton::clicked, this, &TVideosform::runBClick);
}

TVideosform::~TVideosform() = default;

// Reads the widgets into a Settings value. toInt gives 0 on failure and negatives are clamped, so
// both "abc" and "-5" become 0. The phase is passed as typed, and anything other than "1" counts
// as the test phase.
videos::Settings TVideosform::settings() const {
    videos::Settings s;
    s.name = nameE->text().trimmed();
    s.number = numberE->text();
    s.phase = phaseE->text();
    s.listIntervalMs = std::max(0, listintE->text().trimmed().toInt());
    s.itemIntervalMs = std::max(0, itemintE->text().trimmed().toInt());
    s.set = setRG->currentIndex();
    s.training = trainingRG->currentIndex();
    return s;
}

// Enables or disables all setup inputs and the Setup, BEGIN and LOAD buttons together. RUN is
// never disabled here; it is only made visible again after runBClick hid it.
void TVideosform::showSetup(bool on) {
    for (QWidget *w : std::initializer_list<QWidget *>{nameE, numberE, phaseE, listintE, itemintE, setRG,
                                                       trainingRG, setupB, beginB, loadB})
        w->setEnabled(on);
    runB->setVisible(true);
}

void TVideosform::setupBClick() {
    showSetup(true);
}

// Prompts for each text setting in turn, prefilled with its current value. A cancelled prompt
// keeps the old text, and the next prompt still appears.
void TVideosform::beginBClick() {
    const struct {
        QLineEdit *box;
        const char *title, *prompt;
    } asks[] = {{nameE, "Subject's name", "Enter Subjects name:"},
                {numberE, "Subject's ID", "Enter SID:"},
                {phaseE, "Encoding (1) or Test (2) ", "E or T:"},
                {listintE, "Interval between lists", "Interval:"},
                {itemintE, "Interval between words", "ISI:"}};
    for (const auto &a : asks) {
        QString value = a.box->text();
        if (ui::InputQuery(QLatin1String(a.title), QLatin1String(a.prompt), value)) a.box->setText(value);
    }
}

void TVideosform::loadBClick() {
    const videos::Settings s = settings();
    // This is empty only when no set or no training is chosen.
    const auto names = videos::listNames(s);
    if (!names) {
        ui::ShowMessage(QStringLiteral("Please choose a training set and a training first."));
        return;
    }
    QStringList inst, videoList, questionFiles;
    QString error;
    // Reads the instruction, then the video list, then the question list, the last only when one
    // is named (the encoding phase). On the first failure its message is shown and the form is
    // left unchanged.
    if (!videos::readLines(homeDir(), QLatin1String(videos::kInstruction), inst, error) ||
        !videos::readLines(homeDir(), names->videos, videoList, error) ||
        (!names->questions.isEmpty() &&
         !videos::readLines(homeDir(), names->questions, questionFiles, error))) {
        ui::ShowMessage(error);
        return;
    }
    instMemo->setPlainText(inst.join(QLatin1Char('\n')));
    instMemo->show();
    VideoLB->clear();
    VideoLB->addItems(videoList);
    QfileLB->clear();
    QfileLB->addItems(questionFiles);
    // Locks the settings so that RUN, which reads them again, uses the set and training whose
    // lists are shown.
    showSetup(false);
}

void TVideosform::runBClick() {
    const videos::Settings s = settings();
    // An empty video list means LOAD was not done or the list file had no lines.
    if (VideoLB->count() == 0) {
        ui::ShowMessage(QStringLiteral("Please load the lists first."));
        return;
    }
    // The participant's name becomes the protocol file name, so it is checked before any file is
    // opened.
    if (!videos::safeProtocolName(s.name)) {
        ui::ShowMessage(QStringLiteral("\"%1\" cannot be used as a file name.").arg(s.name));
        return;
    }
    QStringList closing;
    QString error;
    if (!videos::readLines(homeDir(), QLatin1String(videos::kClosingInstruction), closing, error)) {
        ui::ShowMessage(error);
        return;
    }
    // For example, the name "Ann" gives "Ann.out" in the home folder. Append keeps the earlier
    // runs of the same name in that file.
    protocol_.setFileName(QDir(homeDir()).filePath(s.name + QLatin1String(videos::kProtocolSuffix)));
    if (!protocol_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        ui::ShowMessage(
            QStringLiteral("Cannot open file \"%1\". %2").arg(protocol_.fileName(), protocol_.errorString()));
        return;
    }
    // Set before the run, so closing afterwards hands over to Thanks even if the run stopped with
    // an error.
    ran_ = true;
    instMemo->hide();
    runB->hide();
    QStringList videoList, questionFiles;
    // The lists are taken from the widgets, not read from disk again, so the run uses what LOAD
    // showed.
    for (int i = 0; i < VideoLB->count(); ++i)
        videoList << VideoLB->item(i)->text();
    for (int i = 0; i < QfileLB->count(); ++i)
        questionFiles << QfileLB->item(i)->text();
    const videos::RunResult r =
        videos::run(*presenter_, s, homeDir(), videoList, questionFiles, closing.join(QLatin1Char('\n')));
    // The protocol is closed whatever the run's outcome, before any error is shown, and the
    // settings are unlocked for another run.
    protocol_.close();
    if (!r.error.isEmpty()) ui::ShowMessage(r.error);
    showSetup(true);
}

void TVideosform::FormClose() {
    // After a survey the participant goes on to the thanks form, otherwise back to the hub.
    handOver(ran_ ? static_cast<QWidget *>(Thanks) : static_cast<QWidget *>(lessons));
    // Reset, so a later close without a new run goes back to the lessons form.
    ran_ = false;
}

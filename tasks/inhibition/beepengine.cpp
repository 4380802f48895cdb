/*
 * Carries out the procedures' steps and the sound storage they rely on. Engine changes the screen
 * only through its Presenter: a breathing step waits, then beeps; the resting state frames two
 * waits with markers; and the oddball loops present, answer, present, with pi_ as the position in
 * order_, until 151 answers are logged. setDefinition supplies the EEG, PrimeD and MaskD values;
 * until it runs they are 0, so no markers are sent and the resting waits last 0 ms. The sound
 * helpers read and append rows of "veskmedia" through a Dataset.
 */
#include "tasks/inhibition/beepengine.h"

#include "app/rng.h"
#include "data/dataset.h"
#include "markers/taskmarkers.h"
#include "tasks/trialorder.h"

#include <QFile>
#include <QFileInfo>

namespace vesk::beep {

// Built once on first call and returned by reference. PrimeD and MaskD are the eyes-open and
// eyes-closed waits in milliseconds, bounded to 0 ... 3,600,000 (one hour). EEG has no bound, and
// any value ≤ 0 turns markers off; each defaults to "0".
const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {
            {QStringLiteral("EEG"), kit::Integer, -kit::kNoLimit, kit::kNoLimit, {}, QStringLiteral("0")},
            {QStringLiteral("PrimeD"), kit::Integer, 0, 3'600'000, {}, QStringLiteral("0")},
            {QStringLiteral("MaskD"), kit::Integer, 0, 3'600'000, {}, QStringLiteral("0")}}};
    return s;
}

// Recognises four formats by their leading bytes: RIFF with WAVE at offset 8, OggS, fLaC, and for
// MP3 either an ID3 tag or an MPEG frame sync (0xFF, then a byte whose top three bits are set).
// Unknown bytes keep the stored name unchanged.
QString playedName(const QByteArray &bytes, const QString &storedName) {
    QString suffix;
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE")
        suffix = QStringLiteral("wav");
    else if (bytes.startsWith("OggS"))
        suffix = QStringLiteral("ogg");
    else if (bytes.startsWith("fLaC"))
        suffix = QStringLiteral("flac");
    else if (bytes.startsWith("ID3") || (bytes.size() > 1 && static_cast<uchar>(bytes[0]) == 0xFF &&
                                         (static_cast<uchar>(bytes[1]) & 0xE0) == 0xE0))
        suffix = QStringLiteral("mp3");
    if (suffix.isEmpty()) return storedName;
    // completeBaseName drops only the last suffix: "take.final.avi" holding WAVE bytes plays as
    // "take.final.wav", and an empty stored name gives "sound.wav".
    const QString base = QFileInfo(storedName).completeBaseName();
    return (base.isEmpty() ? QStringLiteral("sound") : base) + QLatin1Char('.') + suffix;
}

// Picks the last row named like kBeepFile (case-insensitive) if there is one, else the last row
// with non-empty media: a later row replaces the pick when it is beep-named or when the pick is
// not. A table that cannot open gives empty bytes.
StoredSound storedBeep(db::Database &db) {
    db::Dataset media;
    media.setDatabase(&db);
    media.setTableName(QStringLiteral("veskmedia"));
    if (!media.tryOpen()) return {};
    StoredSound found;
    for (bool more = media.first(); more && !media.eof(); more = media.next()) {
        const QByteArray bytes = media.fieldByName(QStringLiteral("media")).asBytes();
        if (bytes.isEmpty()) continue;
        const QString name = media.fieldByName(QStringLiteral("filename")).asString();
        const bool named = name.compare(QLatin1String(kBeepFile), Qt::CaseInsensitive) == 0;
        if (named || found.name.compare(QLatin1String(kBeepFile), Qt::CaseInsensitive) != 0)
            found = {bytes, name};
    }
    return found;
}

QString storeSound(db::Database &db, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The sound file %1 cannot be read: %2").arg(path, file.errorString());
    const QByteArray bytes = file.readAll();
    // The caller reports the one message: the table's own reports are held back.
    struct Quiet {
        // Silences the error reporter while the table is used and restores the previous one on
        // every return path. It is declared before media, so it is destroyed after it, and reports
        // during the dataset's teardown stay silent too.
        db::ErrorReporter previous = db::setErrorReporter([](const QString &) {});
        ~Quiet() { db::setErrorReporter(previous); }
    } quiet;
    db::Dataset media;
    media.setDatabase(&db);
    media.setTableName(QStringLiteral("veskmedia"));
    // Reads the error before cancelling, then cancels an append still being edited so no
    // half-filled row is left.
    const auto failed = [&] {
        const QString why = media.lastError();
        if (media.isEditing()) media.cancel();
        return QStringLiteral("The sound %1 could not be stored: %2").arg(path, why);
    };
    if (!media.tryOpen() || !media.append()) return failed();
    media.fieldByName(QStringLiteral("media")).setBytes(bytes);
    media.fieldByName(QStringLiteral("filename")).setString(QFileInfo(path).fileName().left(30));
    media.fieldByName(QStringLiteral("type")).setInteger(1);
    if (!media.post()) return failed();
    return {};
}

// Order values 0 ... 31 are rare. Value 10 gives "[]" in variant 1 and "O" in variant 2; value 100
// gives "O" and "[]".
QString stimulusFor(int orderValue, int whichball) {
    const bool rare = orderValue <= kRareLast;
    const bool square = (rare && whichball == 1) || (!rare && whichball == 2);
    return QLatin1String(square ? kSquare : kRound);
}

void Engine::setDefinition(const kit::Checked &definition) {
    name_ = definition.name();
    eeg_ = definition.integer(QStringLiteral("EEG"));
    primeD_ = definition.integer(QStringLiteral("PrimeD"));
    maskD_ = definition.integer(QStringLiteral("MaskD"));
}

// LabJack outputs take the variant's value, others the text code: the square in variant 2 sends 4
// on a LabJack and 2 elsewhere.
void Engine::marker(const MarkerCode &code) {
    if (eeg_ <= 0) return;
    const bool labjack = markers::markerKind(eeg_) == markers::MarkerKind::LabJack;
    p_.marker(!labjack ? code.text : whichball_ == 2 ? code.labjack2 : code.labjack1);
}

// Only Start sets the schedule; later steps keep it, and Practice before any Start waits the Pre
// time. The array is indexed by the step, whose enum order matches it. After "Start Post", Time 3
// waits 110000 ms, after "Start Pre" 65000 ms; then the line shows, the beep plays (a missing beep
// is not reported) and the next step's button appears.
void Engine::breathStep(Step step, Schedule start) {
    if (step == Step::Start) prepost_ = start;
    const BreathStep &s = kBreathSchedule[static_cast<size_t>(step)];
    p_.wait(prepost_ == Schedule::Post ? s.postMs : s.preMs);
    p_.showLine(QLatin1String(kBeepLine));
    p_.playBeep();
    switch (step) {
    case Step::Practice:
        p_.showButton(Button::StartPre, true);
        p_.showButton(Button::StartPost, true);
        break;
    case Step::Start:
        p_.showButton(Button::Time2, true);
        p_.showButton(Button::Practice, false);
        break;
    case Step::Time2:
        p_.showButton(Button::Time3, true);
        break;
    case Step::Time3:
        p_.showButton(Button::Time4, true);
        break;
    case Step::Time4:
        break;
    }
}

void Engine::restStart() {
    p_.showButton(Button::RestStart, false);
    p_.showLine(QLatin1String(kRestReadyLine));
    p_.showFixation(true);
    p_.showButton(Button::EyesOpen, true);
}

void Engine::eyesOpen() {
    p_.showLine(QString());
    p_.showButton(Button::EyesOpen, false);
    p_.showFixation(true);
    marker(kEyesOpen);
    p_.wait(primeD_);
    p_.showLine(QLatin1String(kCloseEyesLine));
    p_.showFixation(false);
    p_.showButton(Button::EyesClosed, true);
}

void Engine::eyesClosed() {
    p_.showLine(QString());
    p_.showButton(Button::EyesOpen, false);
    p_.showButton(Button::EyesClosed, false);
    p_.showFixation(true);
    marker(kEyesClosed);
    p_.wait(maskD_);
    p_.showFixation(false);
    p_.showButton(Button::Procedures, true);
    p_.showLine(QLatin1String(kRestDoneLine));
}

// Any variant other than 2 becomes 1. running_ is set before present, so the first answer is
// accepted.
void Engine::oddballStart(int whichball) {
    whichball_ = whichball == 2 ? 2 : 1;
    p_.showButton(Button::OddballStart, false);
    pi_ = 0;
    Randomize();
    // 151 entries; the swaps draw positions 0 ... 149, so the last never moves.
    order_ = trialOrder(1, kTrials - 1, kSwaps, &rnum2_, &rnum1_);
    running_ = true;
    present();
}

// Fields pass through the archive in this fixed order. require rejects a variant other than 1 or
// 2, an order isTrialOrder rejects for kTrials - 1, or a position outside 0 ... 150.
void Engine::resumeState(kit::StateArchive &a) {
    a(whichball_)(order_)(pi_)(rnum1_)(rnum2_);
    a.require((whichball_ == 1 || whichball_ == 2) && isTrialOrder(order_, kTrials - 1) && pi_ >= 0 &&
              pi_ < kTrials);
}

void Engine::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    // The stimulus is chosen after the checkpoint, so a restored order_, pi_ and variant replace
    // what oddballStart set.
    const QString stimulus = stimulusFor(order_[static_cast<size_t>(pi_)], whichball_);
    p_.setResponseCaption(QLatin1String(whichball_ == 2 ? kCaption2 : kCaption1));
    p_.showButton(Button::Response, true);
    p_.showStimulus(stimulus);
    marker(stimulus == QLatin1String(kSquare) ? kSquareShown : kRoundShown);
    p_.wait(kStimulusMs);
    p_.showStimulus(QString());
    p_.wait(0); // the panel is gone before the answer clock starts
    clock_.start();
}

bool Engine::answer(kit::MouseButton button) {
    // An ignored press, including one for which the clock gives no time, never advances the trial.
    if (!running_ || (button != kit::MouseButton::Left && button != kit::MouseButton::Right)) return false;
    const std::optional<double> rt = clock_.take();
    if (!rt) return false;
    clock_.stop();
    const bool left = button == kit::MouseButton::Left;
    marker(left ? kLeftAnswer : kRightAnswer);
    logAnswer(left ? 1 : 2, *rt);
    p_.wait(kAfterAnswerMs);
    // pi_ advances only after the line is logged, so logAnswer numbers the trial just answered.
    // The 151st answer makes pi_ 151, ends the run and calls finished without another present.
    ++pi_;
    if (pi_ >= kTrials) {
        running_ = false;
        p_.finished();
        return true;
    }
    p_.wait(kBetweenTrialsMs);
    present();
    return true;
}

// Twelve comma-joined fields: the 1-based trial, the stamp's ids and session, the time, the
// version, the answer code (1 left, 2 right), rnum1_, the reaction time rounded to whole ms, the
// definition name, the variant and this trial's order value.
void Engine::logAnswer(int code, double rt) {
    p_.trialLine(QStringList{QString::number(pi_ + 1), stamp_.sid, stamp_.sida, stamp_.session,
                             kit::nowText(), stamp_.version, QString::number(code), QString::number(rnum1_),
                             QString::number(rt, 'f', 0), name_, QString::number(whichball_),
                             QString::number(order_[static_cast<size_t>(pi_)])}
                     .join(QLatin1Char(',')));
}

} // namespace vesk::beep

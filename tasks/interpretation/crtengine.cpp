/*
 * Runs the sentence interpretation task and provides its helpers: programme codes map to a
 * feedback regime, set codes map to a single word and marker, scenario lines become a sorted
 * selection with pre/train/post counts, and the sentence table is hashed into a fingerprint.
 * Engine::start builds the presentation order and shows the first trial. After that each answer()
 * classes the response, records statistics, gives feedback, adapts the level, writes a trial line,
 * checkpoints and then calls nextTrial (fixation, drawWord, present). All drawing, waiting and
 * markers go through the presenter p_. resumeState archives and validates the whole run so a
 * checkpointed run can continue.
 */
#include "tasks/interpretation/crtengine.h"

#include "app/rng.h"
#include "tasks/trialorder.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>

namespace vesk::crt {

// Programmes 600/650 get answer-dependent feedback and 601/651 get random feedback; any other
// number yields None, so feedback() shows nothing and gives no points.
Regime regimeFor(int programme) {
    switch (programme) {
    case 600:
    case 650:
        return Regime::AnswerDependent;
    case 601:
    case 651:
        return Regime::RandomFeedback;
    default:
        return Regime::None;
    }
}

// Used by the one-word mode with setWord's option; an unknown set gives option 0, so the result is
// the empty string.
QString Sentence::option(int n) const {
    switch (n) {
    case 1:
        return opt1;
    case 2:
        return opt2;
    case 3:
        return opt3;
    case 4:
        return opt4;
    case 5:
        return opt5;
    default:
        return {};
    }
}

// The marker sent at sentence onset; for example stypen 13 gives 5, and any unlisted number (0
// included) gives 3.
int sentenceMarker(int stypen) {
    switch (stypen) {
    case 1:
    case 15:
        return 4;
    case 9:
    case 13:
    case 19:
        return 5;
    case 10:
    case 16:
        return 6;
    case 11:
    case 17:
        return 7;
    case 12:
        return 8;
    case 14:
        return 9;
    case 18:
        return 10;
    default:
        return 3;
    }
}

namespace {
// One set code with the option number of its word and the marker sent with that word.
struct SetCode {
    const char *code;
    int option;
    int marker;
};
// Codes are compared exactly and in this order, and the first match wins; the options used are 1,
// 2, 3 and 5.
const SetCode kSetCodes[] = {{"Q", 2, 12},  {"VP", 2, 12},  {"WP", 2, 12}, {"R", 1, 11},  {"VN", 1, 11},
                             {"WN", 1, 11}, {"S", 5, 13},   {"WI", 5, 13}, {"T", 2, 14},  {"XNU", 2, 14},
                             {"TI", 5, 15}, {"XNI", 5, 15}, {"UP", 3, 16}, {"ZP", 3, 16}, {"UN", 1, 17},
                             {"ZN", 1, 17}, {"UI", 5, 18},  {"ZI", 5, 18}};
} // namespace

// A linear search; an unknown set returns {0, 0}, so present() then shows option(0), which is
// empty, and skips the zero marker.
SetWord setWord(const QString &set) {
    for (const SetCode &c : kSetCodes)
        if (set == QLatin1String(c.code)) return {c.option, c.marker};
    return {};
}

// For example "S" or "WI" (option 5) give true; answer() uses this to swap the yes and no markers.
bool setWordIsThird(const QString &set) {
    return setWord(set).option == 5;
}

// In combination mode the chosen question is replaced by 3 or 6 according to quesrand; an index
// past the sentence's questions gives empty text, and only questions 0, 2 and 7 get their answer
// labels appended.
QString questionCaption(const Sentence &s, int question, bool mostAndLeast, int quesrand) {
    if (mostAndLeast) question = quesrand == 0 ? 3 : 6;
    const QString text = s.questions.value(question);
    switch (question) {
    case 0:
        return text + QStringLiteral(" (related) / (unrelated)");
    case 2:
        return text + QStringLiteral(" (likely) / (unlikely)");
    case 7:
        return text + QStringLiteral(" (correct) / (incorrect)");
    default:
        return text;
    }
}

// Built once on first use as a function-local static; every column is an integer with default text
// "0", the time columns are bounded to 0 ... 600000 and the others are unbounded.
const kit::TaskSpec &spec() {
    static const kit::TaskSpec s = [] {
        kit::TaskSpec t;
        const auto zeroWhenEmpty = [&](const char *column, double min, double max) {
            t.columns.push_back({QLatin1String(column), kit::Integer, min, max, {}, QStringLiteral("0")});
        };
        zeroWhenEmpty("whatisit", -kit::kNoLimit, kit::kNoLimit);
        for (const char *c : {"PrimeD", "MaskD", "PtTISI", "fixt", "break", "MinRT", "MaxRT"})
            zeroWhenEmpty(c, 0, 600000);
        for (const char *c : {"randomize", "Leaveon", "InputDev", "alevelchange", "EEG", "autosave"})
            zeroWhenEmpty(c, -kit::kNoLimit, kit::kNoLimit);
        return t;
    }();
    return s;
}

// Each field is read as an integer; alevelchange is also kept as entered text for the trial line,
// and programme comes from the caller rather than the definition.
Params Params::from(const kit::Checked &d, int programme) {
    Params p;
    p.name = d.name();
    p.whatisit = d.integer(QStringLiteral("whatisit"));
    p.primeD = d.integer(QStringLiteral("PrimeD"));
    p.maskD = d.integer(QStringLiteral("MaskD"));
    p.ptTISI = d.integer(QStringLiteral("PtTISI"));
    p.fixt = d.integer(QStringLiteral("fixt"));
    p.randomize = d.integer(QStringLiteral("randomize"));
    p.breakEvery = d.integer(QStringLiteral("break"));
    p.leaveon = d.integer(QStringLiteral("Leaveon"));
    p.minRT = d.integer(QStringLiteral("MinRT"));
    p.maxRT = d.integer(QStringLiteral("MaxRT"));
    p.alevelchange = d.integer(QStringLiteral("alevelchange"));
    p.alevelchangeText = d.text(QStringLiteral("alevelchange"));
    p.eeg = d.integer(QStringLiteral("EEG"));
    p.programme = programme;
    return p;
}

bool Selection::contains(int position) const {
    return std::binary_search(positions.begin(), positions.end(), position);
}

Selection buildSelection(const QStringList &lines) {
    Selection s;
    QStringList all;
    int *counts[3] = {&s.pre, &s.train, &s.post};
    // The outer loop stops at the first error, so the lines after a bad entry are not read.
    for (int l = 0; l < 3 && s.error.isEmpty(); ++l) {
        const QString line = lines.value(l).trimmed();
        if (line.isEmpty()) continue;
        for (const QString &entry : line.split(QLatin1Char(','))) {
            bool ok = false;
            const int n = entry.trimmed().toInt(&ok);
            if (!ok) {
                s.error = QStringLiteral("'%1' is not a valid integer value").arg(entry.trimmed());
                break;
            }
            // Checked before adding, so the 2001st entry sets the error and at most 2000 positions
            // are kept.
            if (static_cast<int>(s.positions.size()) >= kMaxPositions - 1) {
                s.error = QStringLiteral("More than %1 scenario numbers").arg(kMaxPositions - 1);
                break;
            }
            s.positions.push_back(n);
            all << QString::number(n);
            ++*counts[l];
        }
    }
    s.entries = all.join(QLatin1Char(','));
    // Sorted last so that contains() can use a binary search; entries keeps the order given.
    std::sort(s.positions.begin(), s.positions.end());
    return s;
}

// One choice leaves begin and end unchanged. Otherwise the counts are scaled by the number of
// choices; for example pre 2, train 4 with Three gives begin 6 and end 18, which feedback()
// compares with npir_.
void trainingRange(const Selection &s, Choices choices, int &begin, int &end) {
    if (choices == Choices::One) return;
    const int k = choices == Choices::Two ? 2 : 3;
    begin = k * s.pre;
    end = k * (s.pre + s.train);
}

// Each field is preceded by its UTF-8 byte count as a native qint64, so "ab"+"c" and "a"+"bc" hash
// differently. The number of questions is added before the questions themselves for the same
// reason.
QByteArray sentencesFingerprint(const std::vector<Sentence> &sentences) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto add = [&h](const QString &text) {
        const QByteArray b = text.toUtf8();
        const qint64 n = b.size();
        h.addData(QByteArrayView(reinterpret_cast<const char *>(&n), sizeof n));
        h.addData(b);
    };
    for (const Sentence &s : sentences) {
        for (const QString &t : {QString::number(s.position), s.id, s.stype, QString::number(s.stypen), s.set,
                                 s.ambig, s.opt1, s.opt2, s.opt3, s.opt4, s.opt5, QString::number(s.soa)})
            add(t);
        add(QString::number(s.questions.size()));
        for (const QString &q : s.questions)
            add(q);
    }
    return h.result();
}

// ------------------------------------------------------------------ the run

Engine::Start Engine::canStart(const std::vector<Sentence> &sentences, const Selection &selection) {
    // Started only when at least one table position is in the selection, which lets start()'s
    // seekSelected find a trial.
    if (sentences.empty()) return Start::NoSentences;
    for (const Sentence &s : sentences)
        if (selection.contains(s.position)) return Start::Started;
    return Start::NothingSelected;
}

// There is no bounds check, so callers must keep orderPosition below the order's size.
int Engine::positionAt(int orderPosition) const {
    return ra_[static_cast<size_t>(orderPosition)];
}

// Table positions count from 1, so position p is element p-1; this relies on ra_ holding 1 ... n.
const Sentence &Engine::current() const {
    return sentences_[static_cast<size_t>(positionAt(npi_) - 1)];
}

Engine::Start Engine::start(const Params &params, const Settings &settings, std::vector<Sentence> sentences,
                            const Selection &selection, int begintrain, int endtrain, bool continueGame,
                            const kit::Stamp &stamp) {
    // Checked before any member changes, so a refused start leaves the engine as it was.
    const Start can = canStart(sentences, selection);
    if (can != Start::Started) return can;
    params_ = params;
    settings_ = settings;
    stamp_ = stamp;
    sentences_ = std::move(sentences);
    selection_ = selection;
    begintrain_ = begintrain;
    endtrain_ = endtrain;
    oldrespcorr_ = respcorr_ = 0;
    if (!continueGame) game_.clearForNewGame();
    // A run always starts at the beginning of its order, loaded game or not.
    npi_ = npir_ = 0;
    // Zero, so the first laterFixation subtracts no earlier fixation from the cycle.
    rnum1_ = 0;
    // Reset even when a loaded game continues, so the counter since the last level change starts
    // over each run.
    game_.tottrials = 0;
    whichround_ = 1;
    Randomize();
    // Order positions 0 ... N-1 show the sentences at table positions 1 ... N.
    const int n = static_cast<int>(sentences_.size());
    ra_ = settings_.randomize ? trialOrder(params_.randomize, n, kSwaps) : trialOrder(0, n, kSwaps);
    ra_.resize(static_cast<size_t>(n));
    // Turns the zero-based indices from trialOrder into one-based table positions.
    for (int16_t &p : ra_)
        ++p;
    // -9 marks an order position whose word has not been shown yet, so drawWord draws it at
    // random.
    raTrack_.assign(static_cast<size_t>(n), -9);
    running_ = true;

    // Computed before the checkpoint so that resumeState can compare it with the stored
    // fingerprint.
    sentencesPrint_ = sentencesFingerprint(sentences_);

    p_.showQuestion(false);
    p_.wait(kStartPauseMs);
    // When the checkpoint reports true, the state has been restored through resumeState, so the
    // first-trial steps are skipped and nextTrial times the gap from the stored lastRt_.
    if (p_.checkpoint(*this)) {
        // A continued run goes on as after its last stored answer.
        p_.setQuestionCaption(caption_);
        p_.showScores(game_, {npir_, lastRt_, respcorr_, nullptr});
        nextTrial(lastRt_);
        return Start::Started;
    }
    // The first trial runs in this order: fixation, seek to the first selected position, draw the
    // word, set the caption, present.
    firstFixation();
    seekSelected();
    drawWord();
    // Drawn once per run, so the caption stays fixed for the whole run.
    quesrand_ = settings_.mostAndLeast ? Random(2) : 0;
    caption_ = questionCaption(current(), settings_.question, settings_.mostAndLeast, quesrand_);
    p_.setQuestionCaption(caption_);
    present();
    return Start::Started;
}

namespace {
// The order of these calls is the stored layout; the same sequence serves both storing and
// loading, so any reordering breaks existing states.
void archiveGame(kit::StateArchive &a, Game &g) {
    a(g.level)(g.levelchange)(g.tottrials)(g.totpoints)(g.ntot)(g.mythreshold)(g.accuracy);
    a(g.overallrt)(g.overallrt2)(g.overallsd)(g.rnr)(g.apr)(g.negbias)(g.scenario);
    Stats &s = g.stats;
    a(s.rtY)(s.rtN)(s.cY)(s.cN)(s.rtRight)(s.rtLeft)(s.cRight)(s.cLeft)(s.cRightR)(s.cLeftR);
    a(s.rtRightL)(s.rtLeftL)(s.cRightL)(s.cLeftL)(s.cRightRL)(s.cLeftRL);
}

// Order positions 0 ... n-1 hold each sentence position 1 ... n once.
bool isSentenceOrder(const std::vector<int16_t> &order, size_t n) {
    // For example n 3: {2,3,1} passes, while {1,1,3} fails on the repeated 1 and {0,2,3} fails on
    // the range.
    if (order.size() != n) return false;
    std::vector<bool> seen(n, false);
    for (int16_t p : order) {
        if (p < 1 || static_cast<size_t>(p) > n || seen[static_cast<size_t>(p - 1)]) return false;
        seen[static_cast<size_t>(p - 1)] = true;
    }
    return true;
}
} // namespace

// The fingerprint is compared with require, so a state stored for a different sentence table is
// refused. The order of the a(...) calls is the stored layout.
void Engine::resumeState(kit::StateArchive &a) {
    // The run's set-up: the sentences must be the same; settings and selection are
    // the ones it was started with.
    QByteArray print = sentencesPrint_;
    a(print);
    a.require(print == sentencesPrint_);
    Settings &st = settings_;
    a(st.question)(st.mostAndLeast)(st.audio)(st.choices)(st.randomize)(st.tryAgain)(st.useSoa)(st.test);
    a(selection_.positions)(selection_.pre)(selection_.train)(selection_.post)(selection_.entries);
    a(begintrain_)(endtrain_)(params_.programme);
    // Where the run stands and what it drew.
    a(ra_)(raTrack_)(npi_)(npir_)(whichround_)(resprand_)(resprand2_)(quesrand_);
    a(respcorr_)(oldrespcorr_)(rnum1_)(jitterMs_)(rtinrange_)(lastRt_)(caption_);
    archiveGame(a, game_);
    const size_t n = sentences_.size();
    const bool tracks = std::all_of(raTrack_.begin(), raTrack_.end(),
                                    [](int16_t t) { return t == -9 || (t >= 0 && t <= 2); });
    // Checked after loading so that positionAt, current() and raTrack_ indexing stay in range and
    // the restored position is a selected one.
    a.require(isSentenceOrder(ra_, n) && raTrack_.size() == n && tracks && npi_ >= 0 &&
              static_cast<size_t>(npi_) < n && npir_ >= 0 && whichround_ >= 1 && whichround_ <= 3 &&
              resprand_ >= 0 && resprand_ <= 2 && quesrand_ >= 0 && quesrand_ <= 1 &&
              std::is_sorted(selection_.positions.begin(), selection_.positions.end()) &&
              selection_.contains(positionAt(npi_)));
}

void Engine::firstFixation() {
    // fixt below 2 means no jitter; for example ptTISI 1000 and fixt 500 give 1000 + Random(500).
    // The value is kept in jitterMs_ for the trial line.
    const double jitter = params_.fixt < 2 ? params_.ptTISI : params_.ptTISI + Random(params_.fixt);
    p_.marker(fixationMarker());
    p_.showFixation(true);
    p_.wait(static_cast<int>(jitter));
    p_.showFixation(false);
    jitterMs_ = jitter;
}

void Engine::laterFixation(double rt) {
    // Pads the answer-to-sentence cycle: rt 800.6 with a previous fixation of 900 gives 2500 - 800
    // - 900 = 800 ms of wait. A non-positive rest means no wait.
    const int rest = kTrialCycleMs - static_cast<int>(std::trunc(rt)) - rnum1_;
    if (rest > 0) p_.wait(rest);
    rnum1_ = kFixationBaseMs + Random(kFixationJitterMs);
    // With markers on, 100 ms is waited before the marker and taken from the fixation, so the
    // total time stays the same.
    if (params_.eeg > 0) {
        p_.wait(kMarkerLeadMs);
        rnum1_ -= kMarkerLeadMs;
    }
    p_.marker(fixationMarker());
    p_.showFixation(true);
    p_.wait(rnum1_);
    p_.showFixation(false);
}

// Advances to the next order position whose sentence is selected; false at the
// end of the order.
bool Engine::seekSelected() {
    // Searches forward from the current npi_, not from 0, so answer() must advance npi_ first.
    const int n = static_cast<int>(ra_.size());
    while (npi_ < n && !selection_.contains(positionAt(npi_)))
        ++npi_;
    return npi_ < n;
}

// Two choices give two passes over the order and Three give three, while One gives a single pass.
// Each new pass restarts at order position 0 with the same order.
bool Engine::nextPosition() {
    if (seekSelected()) return true;
    const bool anotherPass = (settings_.choices == Choices::Two && whichround_ == 1) ||
                             (settings_.choices == Choices::Three && whichround_ < 3);
    if (!anotherPass) return false;
    ++whichround_;
    npi_ = 0;
    return seekSelected();
}

void Engine::drawWord() {
    // The track stored at the last showing picks the next word. With Two, the earlier word decides
    // resprand, so words (or sides) alternate. With Three, a track of 0 (opt1 shown) gives 2
    // (opt5), 1 (opt5) gives 0 (opt2) and 2 (opt2) gives 1 (opt1), so each word appears once over
    // three passes.
    const int track = raTrack_[static_cast<size_t>(npi_)];
    switch (settings_.choices) {
    case Choices::Two:
        resprand_ = track != -9 ? track : Random(2);
        break;
    case Choices::Three:
        resprand_ = track == -9 ? Random(3) : track == 0 ? 2 : track == 1 ? 0 : 1;
        break;
    case Choices::One:
        break; // the set code chooses the word
    }
}

// Shows both words on opposite sides and stores the other arrangement in the track for the next
// pass.
void Engine::presentWords() {
    const Sentence &s = current();
    int16_t &track = raTrack_[static_cast<size_t>(npi_)];
    if (resprand_ == 0) {
        p_.showText(Presenter::Place::Left, s.opt2, Presenter::Tone::Plain);
        p_.showText(Presenter::Place::Right, s.opt1, Presenter::Tone::Plain);
        track = 1;
    } else {
        p_.showText(Presenter::Place::Left, s.opt1, Presenter::Tone::Plain);
        p_.showText(Presenter::Place::Right, s.opt2, Presenter::Tone::Plain);
        track = 0;
    }
}

void Engine::present() {
    const Sentence &s = current();
    int16_t &track = raTrack_[static_cast<size_t>(npi_)];
    const auto left = [&](const QString &text) {
        p_.showText(Presenter::Place::Left, text, Presenter::Tone::Plain);
    };
    // Any other mode shows nothing here but still opens the question and starts the clock.
    switch (params_.whatisit) {
    case kWordFirst:
        left(resprand_ == 1 ? s.opt1 : s.opt2);
        track = resprand_ == 1 ? 0 : 1;
        p_.wait(params_.primeD);
        left(s.ambig);
        break;
    case kSentenceFirst: {
        if (settings_.audio) {
            left(QStringLiteral("Please Listen carefully"));
            p_.playRecording(s.id);
        } else {
            left(s.ambig);
        }
        p_.marker(sentenceMarker(s.stypen));
        p_.wait(params_.primeD);
        left(QString());
        p_.wait(params_.maskD);
        if (settings_.choices == Choices::One) {
            const SetWord w = setWord(s.set);
            left(s.option(w.option));
            if (w.marker) p_.marker(w.marker);
        } else if (resprand_ == 1) {
            left(s.opt1);
            p_.marker(kThreatWordMarker);
            track = 0;
        } else if (resprand_ == 2) {
            left(s.opt5);
            p_.marker(kThirdWordMarker);
            track = 1;
        } else {
            left(s.opt2);
            p_.marker(kBenignWordMarker);
            // A benign track of 2 with three choices drives drawWord's rotation; with two choices
            // it is 1, like the third-word branch.
            track = settings_.choices == Choices::Three ? 2 : 1;
        }
        if (npir_ > 0) p_.wait(kAfterWordMs);
        break;
    }
    case kTwoWordsFirst:
        presentWords();
        p_.wait(params_.primeD);
        p_.showText(Presenter::Place::Right, QString(), Presenter::Tone::Plain);
        left(s.ambig);
        break;
    case kSentenceThenTwoWords:
        left(s.ambig);
        p_.wait(params_.primeD);
        presentWords();
        break;
    default:
        break;
    }
    // The soa wait is always applied on the first trial and on later trials only when useSoa is
    // set.
    if (npir_ == 0 || settings_.useSoa) p_.wait(s.soa);
    p_.showQuestion(true);
    p_.marker(kQuestionMarkerBase + settings_.question);
    // Started last, so the reaction time counts from the moment the question is shown.
    clock_.start();
}

// The answer class of a yes/no answer (0: the word shown was neither the
// threatening nor the benign one).
int Engine::scoreClass(int button) const {
    // Classes for yes/no answers: 1 is yes to the threatening word, 3 is no to it, 4 is yes to the
    // benign word and 2 is no to it. A third word (resprand 2) or an unknown set gives 0.
    int word = -1; // 1 threatening, 0 benign
    if (settings_.choices == Choices::One) {
        const int option = setWord(current().set).option;
        word = option == 1 ? 1 : option == 2 ? 0 : -1;
    } else if (resprand_ == 0 || resprand_ == 1) {
        word = resprand_;
    }
    if (word < 0) return 0;
    if (word == 1) return button == 0 ? 1 : 3;
    return button == 0 ? 4 : 2;
}

namespace {
// Desired answers by class (index 0: no class).
constexpr int kDesired[13] = {0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0};

// A running mean: mean 500 over 2 answers plus 800 gives 600 over 3.
void addToMean(double &mean, int &count, double rt) {
    mean = (count * mean + rt) / (count + 1);
    ++count;
}
void addInRange(double &mean, int &inRange, double rt) {
    ++inRange;
    mean = ((inRange - 1) * mean + rt) / inRange;
}
} // namespace

// Classes 1 to 4 update the yes/no means and counts by word, while class 0 records nothing.
// Two-word classes always count the choice but add to the mean only when the RT is in range.
void Engine::record(int answerClass, double rt) {
    Stats &st = game_.stats;
    const size_t pos = Pos, neg = Neg, neu = Neu;
    switch (answerClass) {
    case 1:
        addToMean(st.rtY[neg], st.cY[neg], rt);
        return;
    case 2:
        addToMean(st.rtN[pos], st.cN[pos], rt);
        return;
    case 3:
        addToMean(st.rtN[neg], st.cN[neg], rt);
        return;
    case 4:
        addToMean(st.rtY[pos], st.cY[pos], rt);
        return;
    default:
        break;
    }
    if (answerClass < 5) return;
    // Two words: by question (most / least), side and chosen word.
    // class - 5 = 4 x least + 2 x (threatening word on the left) + right button
    const int offset = answerClass - 5;
    const bool least = offset >= 4;
    const bool right = offset % 2 == 1;
    const bool threatLeft = (offset / 2) % 2 == 1;
    // For example class 7 has offset 2: most, left button, threatening word on the left, so the
    // threatening word was chosen and counted under Neg.
    const size_t word = threatLeft != right ? neg : neu;
    Stats::Counts &chosen = right ? (least ? st.cRightL : st.cRight) : (least ? st.cLeftL : st.cLeft);
    Stats::Counts &inRange = right ? (least ? st.cRightRL : st.cRightR) : (least ? st.cLeftRL : st.cLeftR);
    Stats::Means &means = right ? (least ? st.rtRightL : st.rtRight) : (least ? st.rtLeftL : st.rtLeft);
    ++chosen[word];
    if (rtinrange_) addInRange(means[word], inRange[word], rt);
}

bool Engine::feedback(int button, bool desired) {
    QString undesiredText, desiredText;
    // Leaveon values other than 0 and 1 leave both texts empty.
    if (params_.leaveon == 0) {
        undesiredText = QLatin1String(settings_.tryAgain ? kTryAgainText : kIncorrectText);
        desiredText = QLatin1String(kCorrectText);
    } else if (params_.leaveon == 1) {
        undesiredText = QLatin1String(kMinusText);
        desiredText = QLatin1String(kPlusText);
    }
    bool shown = false;
    switch (regimeFor(params_.programme)) {
    case Regime::AnswerDependent:
        // Answer-dependent feedback and points (+3 or -1) apply only for npir_ in [begintrain,
        // endtrain) and outside test mode.
        if (begintrain_ <= npir_ && npir_ < endtrain_ && !settings_.test) {
            p_.showText(Presenter::Place::Left, desired ? desiredText : undesiredText,
                        desired ? Presenter::Tone::Desired : Presenter::Tone::Undesired);
            game_.totpoints += desired ? kDesiredPoints : kUndesiredPoints;
            p_.marker(desired ? kDesiredMarker : kUndesiredMarker);
            shown = true;
            p_.wait(kFeedbackPauseMs);
        }
        break;
    case Regime::RandomFeedback: {
        // Drawn on every trial, even outside the range, so the trial line always has a value. The
        // range here includes endtrain, and "desired" means the button matched the draw, not the
        // answer.
        resprand2_ = Random(2);
        if (begintrain_ <= npir_ && npir_ <= endtrain_ && !settings_.test) {
            const bool told = (button == 1 && resprand2_ == 1) || (button == 0 && resprand2_ == 0);
            p_.showText(Presenter::Place::Left, told ? desiredText : undesiredText,
                        told ? Presenter::Tone::Desired : Presenter::Tone::Undesired);
            shown = true;
        }
        p_.marker(kRandomFeedbackMarker);
        break;
    }
    case Regime::None:
        break;
    }
    // Every regime waits the sentence's soa and then clears the feedback text.
    p_.wait(current().soa);
    p_.showText(Presenter::Place::Left, QString(), Presenter::Tone::Plain);
    return shown;
}

void Engine::adaptLevel(bool feedbackShown) {
    // levelchange grows by one for each desired answer that follows a desired one; for example
    // with alevelchange 3, four desired answers in a row reach 3. A value of 0 disables level
    // changes.
    if (respcorr_ == 1 && oldrespcorr_ == 1)
        ++game_.levelchange;
    else
        oldrespcorr_ = 0;
    ++game_.tottrials;
    // A run of desired answers that reaches the target while no feedback is shown
    // still raises the level at the next trial with feedback.
    if (params_.alevelchange > 0 && game_.levelchange >= params_.alevelchange && feedbackShown) {
        ++game_.level;
        game_.levelchange = 0;
        game_.tottrials = 0;
    }
}

bool Engine::answer(kit::MouseButton mouse) {
    // Presses are ignored when no run is going or no question is open, and any other button is
    // ignored too.
    if (!running_ || !clock_.running()) return false;
    if (mouse != kit::MouseButton::Left && mouse != kit::MouseButton::Right) return false;
    const auto taken = clock_.take();
    if (!taken) return false;
    clock_.stop();
    // For example 12000 ms is recorded as 10000.
    const double rt = *taken > kLongestRtMs ? kCappedRtMs : *taken;
    lastRt_ = rt;
    const int button = mouse == kit::MouseButton::Left ? 0 : 1;
    const Sentence &s = current();

    p_.showText(Presenter::Place::Left, QString(), Presenter::Tone::Plain);
    p_.showText(Presenter::Place::Right, QString(), Presenter::Tone::Plain);
    p_.showQuestion(false);
    oldrespcorr_ = respcorr_;

    // Class, desired or not, and the answer marker.
    const bool twoWords = params_.whatisit >= kFirstTwoWordMode;
    const int answerClass =
        twoWords ? 5 + 4 * quesrand_ + 2 * (resprand_ == 0 ? 0 : 1) + button : scoreClass(button);
    respcorr_ = kDesired[answerClass];
    if (!twoWords) {
        if (settings_.choices == Choices::One) {
            const bool yes = button == 0;
            // Yes is XORed with third, so yes to a third word gets the no marker.
            p_.marker(yes != setWordIsThird(s.set) ? kOneWordYesMarker : kOneWordNoMarker);
        } else if (answerClass >= 1 && answerClass <= 4) {
            p_.marker(kAnswerMarkerBase + answerClass);
        }
    }

    // Overall reaction time over in-range answers.
    rtinrange_ = params_.minRT < rt && rt < params_.maxRT && game_.level < kNoRangeLevel;
    if (rtinrange_) {
        // Weighs the earlier trials of the game and run, so the mean and the mean square stay
        // running averages. The SD is the square root of E[x²]−E[x]², clamped at 0.
        const double n = npir_ + game_.ntot;
        // The first in-range answer seeds both averages directly.
        if (game_.overallrt > 0) {
            game_.overallrt = (n * game_.overallrt + rt) / (n + 1);
            game_.overallrt2 = (n * game_.overallrt2 + rt * rt) / (n + 1);
        } else {
            game_.overallrt = rt;
            game_.overallrt2 = rt * rt;
        }
        if (game_.level > 1)
            game_.overallsd = std::sqrt(std::max(0.0, game_.overallrt2 - game_.overallrt * game_.overallrt));
    }
    record(answerClass, rt);

    const bool shown = feedback(button, respcorr_ == 1);
    adaptLevel(shown);
    const Stats &st = game_.stats;
    const int negN = st.cN[Neg], negY = st.cY[Neg], posY = st.cY[Pos], posN = st.cN[Pos];
    // Ratios are 0 when the word has no answers yet.
    game_.rnr = negN + negY > 0 ? double(negN) / (negN + negY) : 0;
    game_.apr = posN + posY > 0 ? double(posY) / (posN + posY) : 0;

    p_.trialLine(trialLine(button, answerClass, rt, shown));
    // Updated only for in-range answers from level 4 on.
    if (rtinrange_ && game_.level > 3)
        game_.negbias = (st.rtRight[Neg] + st.rtLeft[Neg]) - (st.rtRight[Neu] + st.rtLeft[Neu]);
    p_.showScores(game_, {npir_ + 1, rt, respcorr_, &s});

    // Advanced before the end check so nextPosition searches past the trial just answered.
    ++npi_;
    ++npir_;
    if (params_.breakEvery > 0 && npir_ % params_.breakEvery == 0) p_.message(QLatin1String(kBreakText));
    if (!nextPosition()) {
        running_ = false;
        p_.finished(); // saves and exports the game with this run's npir trials
        // The run's trials now belong to the game's total, so a game carried on
        // in this form later counts them once.
        game_.ntot += npir_;
        npir_ = 0;
        return true;
    }
    // Taken after advancing, so the stored npi_ already points at the next selected trial, which
    // resumeState requires.
    p_.checkpoint(*this); // between trials: stored with the line
    nextTrial(rt);
    return true;
}

// Shared by answer() and a continued start(); the next fixation is timed from the previous
// answer's reaction time.
void Engine::nextTrial(double rt) {
    laterFixation(rt);
    drawWord();
    present();
}

// Built before npi_ advances, so the sentence and positions are those of the trial answered. The
// field order is the log's column layout.
QString Engine::trialLine(int button, int answerClass, double rt, bool feedbackShown) const {
    const Sentence &s = current();
    const Stats &st = game_.stats;
    const auto num = [](double v) { return QString::number(v); };
    const auto whole = [](double v) { return fixedText(v, 5, 0); };
    QStringList f;
    f << num(npir_ + 1) << num(npi_) << num(positionAt(npi_)) << stamp_.sid << stamp_.sida << stamp_.session
      << kit::nowText() << stamp_.version << lineField(params_.name);
    f << lineField(s.stype) << num(s.stypen) << lineField(s.ambig) << lineField(s.opt1) << lineField(s.opt2)
      << lineField(s.opt3) << lineField(s.opt4);
    f << num(resprand_) << num(resprand2_) << num(button) << num(quesrand_) << num(feedbackShown ? 2 : 1)
      << num(1) << num(settings_.question) << num(settings_.mostAndLeast ? 1 : 0)
      << num(settings_.test ? 1 : 0);
    // Packs class and reaction time into one number; for example class 3 with rt 812 gives
    // 3000812.
    f << fixedText(answerClass * 1000000.0 + rt, 7, 0) << num(params_.programme) << num(npir_ + 1)
      << whole(rt) << num(respcorr_) << num(game_.totpoints) << num(game_.level) << num(game_.tottrials)
      << num(game_.ntot + npir_ + 1) << num(st.cN[Neg] + st.cY[Pos]) << whole(game_.overallrt)
      << whole(game_.overallsd) << fixedText(game_.rnr, 5, 2) << fixedText(game_.apr, 5, 2);
    // Means are written right then left, each by word index, followed by the counts in the same
    // order.
    for (const Stats::Means *m : {&st.rtRight, &st.rtLeft})
        for (double v : *m)
            f << whole(v);
    for (const Stats::Counts *c : {&st.cRight, &st.cLeft})
        for (int v : *c)
            f << num(v);
    f << whole(st.rtY[Neg]) << whole(st.rtY[Pos]) << whole(st.rtN[Neg]) << whole(st.rtN[Pos]);
    f << num(st.cY[Neg]) << num(st.cY[Pos]) << num(st.cN[Neg]) << num(st.cN[Pos]);
    f << lineField(params_.alevelchangeText) << whole(jitterMs_) << lineField(s.opt5)
      << num(settings_.question) << num(settings_.mostAndLeast ? 1 : 0) << num(settings_.audio ? 1 : 0)
      << num(static_cast<int>(settings_.choices));
    return f.join(QLatin1Char(','));
}

} // namespace vesk::crt

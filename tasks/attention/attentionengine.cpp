/*
 * Runs the attention-training game as a reaction to presenter events. startGame, loadGame or
 * importGame sets up GameState s_ and presents the first trial. Each answer, from mouseDown,
 * keyDown or timerFired, goes through score(). score times the answer, updates the running
 * statistics, accuracy tables and bias measures, applies the level rules, appends a trial line,
 * and then presents the next trial or finishes. Drawing, waits, markers and saving all go through
 * the presenter p_. resumeState archives the full state, so a run can go on from the checkpoint
 * taken before each trial.
 */
#include "tasks/attention/attentionengine.h"

#include "curriculum/programmes.h"

#include "app/clock.h"
#include "app/rng.h"
#include "tasks/trialorder.h"

#include <algorithm>
#include <cmath>

namespace vesk::attention {

namespace {
// A saved or imported game carries the mean reaction times of each table.
void copyMeans(const ValenceTables &from, ValenceTables &to) {
    // Only the mean arrays are copied. Accuracy and counts stay as they were, and startGame later
    // rebuilds the counts for a saved game.
    to.neutral.mean = from.neutral.mean;
    to.threat.mean = from.threat.mean;
    to.positive.mean = from.positive.mean;
}
} // namespace

namespace {
const QString kBreak = QStringLiteral("\n\r"); // a line break of the message boxes

// In trial lines, true is written as -1 and false as 0.
QString flag(bool on) {
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}
QString num(int v) {
    return QString::number(v);
}
// llround rounds halves away from zero, so 412.5 becomes 413.
QString whole(double v) {
    return QString::number(std::llround(v));
}

QColor skyBlue() {
    return QColor(166, 202, 240);
}

// Indexed by s_.smoothingIndex. updateStatistics picks index 2 (20) from level 30 on, and index 4
// (no cap) below it.
const int kSmoothingWindows[] = {5, 10, 20, 50, 0}; // 0: "All"

bool inGroup1(int prog) {
    return programmes::among(programmes::kPositiveArm, prog);
}
bool inGroup2(int prog) {
    return programmes::among(programmes::kControlArm, prog);
}

QString congratulation(int number) {
    return QStringLiteral("CONGRATULATIONS!! You have") + kBreak + QStringLiteral("reached level ") +
           num(number) + QStringLiteral(" keep pushing") + kBreak +
           QStringLiteral("Please read the instructions above") + kBreak +
           QStringLiteral("for the next part of the game");
}
} // namespace

AttentionEngine::AttentionEngine(AttentionPresenter &presenter, ParticipantContext context)
    : p_(presenter), ctx_(std::move(context)) {}

void AttentionEngine::setDefinition(const AttentionDefinition &definition) {
    def_ = definition;
}

// Leaves break mode, then builds the list from the word set with options prepared for the bias
// type and current level; startGame reads `list`.
void AttentionEngine::generateList() {
    s_.breakMode = false;
    prepareListOptions(options, biasType, s_.level);
    list = generateTrialList(words, biasType, options);
}

void AttentionEngine::pause(const PlayerMessage &m) {
    // The timer is stopped before the message. For a live participant it stays stopped until score
    // restarts it.
    p_.setTrialTimer(false, def_.framewidth);
    p_.message(m);
    // A simulated participant answers only on the timer: restart it, or the game stalls.
    if (def_.simulate >= 1 && def_.framewidth >= 1) p_.setTrialTimer(true, def_.framewidth);
}

// Markers go out only for EEG modes 1 to 3; any other value, 0 included, sends nothing.
void AttentionEngine::sendMarker(const QString &text, int labJack) {
    if (def_.EEG >= 1 && def_.EEG <= 3) p_.sendMarker(MarkerCode{text, labJack});
}

QString AttentionEngine::continueGame() {
    // The restored state brings its own list: none needs to be generated first.
    if (!checkpoint()) return startGame();
    goOnFromRestored();
    return {};
}

// Skips the fixation and start marker of startGame and presents the trial at the restored s_.pi.
void AttentionEngine::goOnFromRestored() {
    p_.hide(Stimulus::Instructions);
    p_.show(Stimulus::ResponseButton);
    p_.show(Stimulus::Panel);
    p_.openMarkerPort(def_.EEG);
    if (def_.framewidth >= 1) p_.setTrialTimer(true, def_.framewidth);
    s_.playing = true;
    presentNext();
}

// Checks every line of the chosen source before changing any state, so a bad line returns its
// message and leaves the previous game as it was. Lines come from the generated list when the
// participant's own words or a saved game are in use; otherwise they come from the definition's
// trials column.
QString AttentionEngine::startGame() {
    // An empty generated list is refused, even when the trials column would have been used.
    if (list.isEmpty()) return QStringLiteral("Please press the new words button first and enter your words");
    const bool fromList = options.useTheseWords || s_.savedgame;
    const QString source = fromList ? list.join(QLatin1Char('\n')) : def_.trials;
    const QString column = fromList ? QStringLiteral("generated list") : QStringLiteral("trials");
    std::vector<TrialLine> lines = splitTrialList(source);
    try {
        for (const TrialLine &l : lines) {
            // Each line needs 6 fields. Valence at index 2 must be 1 to 3, the trial code at index
            // 4 must be 1 to 12, and indexes 3 and 5 must be integers.
            requireFields(def_.name, l, 6);
            const int valence = trialInteger(def_.name, l, 2);
            if (valence < 1 || valence > 3)
                throw DefinitionError(def_.name, column, l.field(2), QStringLiteral("a valence 1, 2 or 3"),
                                      l.lineNumber, 3);
            trialInteger(def_.name, l, 3);
            const int code = trialInteger(def_.name, l, 4);
            if (code < 1 || code > 12)
                throw DefinitionError(def_.name, column, l.field(4), QStringLiteral("a trial code 1 to 12"),
                                      l.lineNumber, 5);
            trialInteger(def_.name, l, 5);
        }
    } catch (const DefinitionError &e) {
        return e.message();
    }
    // A source that splits into no lines gets the same message as an empty list.
    if (lines.empty()) return QStringLiteral("Please press the new words button first and enter your words");
    trials_.clear();
    for (TrialLine &l : lines)
        trials_.push_back(std::move(l.fields));

    p_.hide(Stimulus::Instructions);
    p_.show(Stimulus::ResponseButton);
    // Counters and accuracy tables restart for every game, saved or new; only the means and totals
    // below depend on savedgame.
    s_.levelchange = s_.totcorrect = s_.tottrials = 0;
    for (ValenceTables *f : {&s_.words, &s_.congruentTables, &s_.incongruentTables})
        for (CodeTable *t : {&f->neutral, &f->threat, &f->positive}) {
            t->accu.fill(0);
            t->n.fill(0);
            t->nA.fill(0);
        }
    s_.smoothrt = 0;
    s_.kernel.fill(0);
    // The smoothing ring uses slots 1 to 10 of kernel, so the index starts at 1.
    s_.kerneli = 1;
    // -999 and 9999 mean no value yet. score replaces each with the first measure once the level
    // reaches alevelchange.
    s_.oldposbias = s_.oldnegbias = s_.oldnubias = s_.oldtotbias = -999;
    s_.oldneginvrt = s_.oldposvart = 9999;
    s_.bias.greenrt = s_.bias.redrt = 9999;
    s_.bias.colorbias = s_.oldcolorbias = -999;
    s_.biasreset = 0;

    if (s_.savedgame) {
        // The restored means weigh like the trials behind them.
        const int b = cueOffset();
        // Restored means weigh as many trials as lie behind them. For example, ntot 600 gives n =
        // nA = 100 for each of the six cue codes after cueOffset(), in every word table.
        for (int k = 1; k <= 6; ++k) {
            const auto c = static_cast<size_t>(k + b);
            for (CodeTable *t : {&s_.words.neutral, &s_.words.threat, &s_.words.positive})
                t->n[c] = t->nA[c] = s_.ntot / 6;
            for (ValenceTables *f : {&s_.congruentTables, &s_.incongruentTables})
                for (CodeTable *t : {&f->neutral, &f->threat, &f->positive})
                    t->n[c] = t->nA[c] = s_.ntotflanker_CF / 12;
        }
        // A saved game starts with white cue colours; a new one starts with red and green.
        s_.gcolor = s_.rcolor = QColor(255, 255, 255);
    } else {
        for (ValenceTables *f : {&s_.words, &s_.congruentTables, &s_.incongruentTables})
            for (CodeTable *t : {&f->neutral, &f->threat, &f->positive})
                t->mean.fill(0);
        // A new game zeroes level and totals. When idiographic is 0, the level is redrawn below.
        s_.level = s_.ntot = s_.totpoints = s_.mythreshold = 0;
        s_.ntotflanker_CF = s_.ntotflanker_IF = 0;
        s_.accuracy = 0;
        s_.overall = s_.congruent = s_.incongruent = RunningStat{};
        s_.goodntot = 0;
        s_.rcolor = QColor(255, 0, 0);
        s_.gcolor = QColor(0, 255, 0);
    }
    s_.numtrials = static_cast<int>(trials_.size());
    // winaccurate is the accuracy goal that levelRules, levelUp and recalibrate compare against.
    s_.winaccurate = def_.winaccu;

    Randomize();
    // The order depends on the randomize column; order[pi] is the trial line shown at step pi.
    s_.order = trialOrder(def_.randomize, s_.numtrials);
    s_.pi = 0;
    s_.piflanker_CF = s_.piflanker_IF = 0;
    s_.goodpi = 0;
    // A non-idiographic game draws a fresh level at random, here and again for every trial in
    // score and presentFromCue.
    if (def_.idiographic == 0) s_.level = Random(7);

    // A run continued after a crash goes on from the state stored with its last trial.
    if (!recalibrating_ && checkpoint()) {
        goOnFromRestored();
        return {};
    }
    p_.show(Stimulus::Panel);
    prepareTrial(s_.order[0]);
    p_.layoutTrial(s_.display);
    p_.openMarkerPort(def_.EEG);
    sendMarker(QStringLiteral("1"), 2);
    // simulate 2 or more skips every visible delay: the fixation, the cue display and the waits.
    if (def_.simulate < 2) {
        // Fixation lasts 1250 ms plus Random(FixD).
        s_.fixtime = 1250 + Random(def_.FixD);
        p_.show(Stimulus::Fixation);
        p_.wait(s_.fixtime);
        p_.hide(Stimulus::Fixation);
    }
    if (def_.framewidth >= 1) p_.setTrialTimer(true, def_.framewidth);
    s_.framewidth = def_.framewidth;
    // score measures the scanner running time from this tick count.
    s_.fmriconst = clock().tickCount();
    s_.lasttottime = 0;
    s_.playing = true;
    // The first trial enters at the cue and skips presentNext's jitter, which needs a previous
    // reaction time.
    presentFromCue();
    return {};
}

// Builds s_.display for one trial line. The cue colour comes from the programme, code, valence and
// level. Flankers show only above alevelchange and when the window accuracy is within 0.05 of the
// goal; then s_.flanker is redrawn by Random(2). When flankers are off, s_.flanker keeps its last
// value, but the glyphs get 9. Positions come from the presenter's geometry.
void AttentionEngine::prepareTrial(int line) {
    s_.fields = trials_[static_cast<size_t>(line)];
    const QStringList &f = s_.fields;
    const int valence = f.value(2).toInt(), place = f.value(3).toInt(), code = f.value(4).toInt();
    const int direction = f.value(5).toInt();
    TrialDisplay &d = s_.display;
    // Taken before d.places is overwritten, so computePlaces can see where the last distractor
    // stood.
    const PlacePair distractorBefore = d.places.distractor;
    d.wordText = f.value(1);
    d.cueColour = cueColour(ctx_.programme, code, valence, s_.level, def_.clevelchange, def_.fixt, s_.gcolor,
                            s_.rcolor);
    d.letterProbe = def_.ttype == 1;
    // For example, with a goal of 0.85, flankers need a level above alevelchange and a window
    // accuracy above 0.80.
    d.flankersShown = s_.level > def_.alevelchange && s_.winaccu > def_.winaccu - 0.05;
    if (d.flankersShown) s_.flanker = Random(2);
    d.flanker = s_.flanker;
    d.glyphs = probeGlyphs(def_.ttype, direction, d.flankersShown ? s_.flanker : 9);
    d.layout = chooseLayout(def_.stmdirection, options.newAmp);
    const PanelGeometry g = p_.geometry(d.wordText, d.glyphs.probe);
    d.places = computePlaces(d.layout, g, d.flankersShown ? 27 : 0, d.glyphs.maskOffset, distractorBefore);
    placeElements(d, place, code);
}

void AttentionEngine::presentNext() {
    checkpoint(); // between trials: the state is stored with the last trial line
    prepareTrial(s_.order[static_cast<size_t>(s_.pi)]);
    p_.layoutTrial(s_.display);
    // The jitter keeps the previous fixation plus reaction near 2000 ms. For example, fixtime 1400
    // and rt 350.7 wait 2000 − 1400 − 350 = 250 ms. A negative value waits nothing.
    s_.jittertime = 2000 - s_.fixtime - std::trunc(s_.rt);
    if (def_.simulate < 2) {
        if (s_.jittertime > 0) p_.wait(static_cast<int>(s_.jittertime));
        s_.fixtime = 1250 + Random(def_.FixD);
        // With EEG on, 100 ms of the fixation becomes a gap before it shows, so the total time
        // stays the same.
        if (def_.EEG >= 1) {
            p_.wait(100);
            s_.fixtime -= 100;
        }
        p_.show(Stimulus::Fixation);
        if (def_.EEG >= 1) sendMarker(QStringLiteral("1"), 2);
        p_.wait(s_.fixtime);
        p_.hide(Stimulus::Fixation);
    }
    presentFromCue();
}

// Shows the word cue for PrimeD and sends the cue and probe markers when EEG is on. It then shows
// the probe, masks it after the SOA when the rules ask, and starts the reaction-time count at
// s_.start.
void AttentionEngine::presentFromCue() {
    const QStringList &f = s_.fields;
    const int valence = f.value(2).toInt(), code = f.value(4).toInt(), direction = f.value(5).toInt();
    if (def_.EEG >= 1 && code >= 1 && code <= 6) {
        // For example, valence 2 and code 3 give cue (2−1)·6+3+1 = 10, with LabJack value 11.
        // Codes 7 to 12 send no cue marker.
        const int cue = (valence - 1) * 6 + code + 1;
        sendMarker(num(cue), cue + 1);
    }
    if (def_.simulate < 2) {
        p_.show(Stimulus::Word);
        if (def_.DoubleS == 1) p_.show(Stimulus::Distractor);
        if (def_.whatisit == 0) p_.show(Stimulus::Pictures);
        p_.wait(def_.PrimeD);
        p_.hide(Stimulus::Word);
        if (def_.DoubleS == 1) p_.hide(Stimulus::Distractor);
        if (def_.whatisit == 0) p_.hide(Stimulus::Pictures);
    }
    if (def_.EEG >= 1) {
        // Direction 1 gives 27, 28 or 21 for flanker 0, 1 or any other; other directions give 29,
        // 30 or 22.
        const int labJack = direction == 1 ? (s_.flanker == 0   ? 27
                                              : s_.flanker == 1 ? 28
                                                                : 21)
                                           : (s_.flanker == 0   ? 29
                                              : s_.flanker == 1 ? 30
                                                                : 22);
        sendMarker(direction == 1 ? QStringLiteral("20") : QStringLiteral("21"), labJack);
    }
    p_.show(Stimulus::Probe);
    // Idiographic games mask only past mlevelchange once mythreshold is 2 or more. For example,
    // MaskD 300 and mythreshold 9 give 300 − round(100·ln 10) = 300 − 230 = 70 ms.
    if (def_.idiographic != 0) {
        s_.SOA = 500;
        if (def_.MaskD >= 1 && s_.level > def_.mlevelchange && s_.mythreshold >= 2) {
            // Never below 0: a negative interval would shorten the reaction times.
            s_.SOA =
                std::max(0, def_.MaskD - static_cast<int>(std::lround(100 * std::log(s_.mythreshold + 1.0))));
            p_.wait(s_.SOA);
            p_.show(Stimulus::Mask);
        }
    } else {
        // The random level picks the SOA; level 0 keeps 500 ms and shows no mask.
        s_.level = Random(7);
        static const int soaByLevel[] = {500, 200, 100, 75, 50, 25, 16};
        s_.SOA = soaByLevel[s_.level];
        if (s_.level >= 1) {
            p_.wait(s_.SOA);
            p_.show(Stimulus::Mask);
        }
    }
    // Clears any arrow-key answer left from the previous trial.
    s_.eofglobal = 0;
    // Set after the probe and any mask appear; score measures from here and adds the SOA back when
    // it is under 500.
    s_.start = clock().counter();
    // Without a trial length the simulated participant answers at its mean speed.
    if (def_.simulate >= 1 && def_.framewidth < 1) p_.setTrialTimer(true, simulatedAnswerMs());
}

// Break mode and play state are checked in score.
void AttentionEngine::mouseDown(int button) {
    score(false, button);
}

void AttentionEngine::timerFired() {
    // "ANS" times out a live participant; a simulated one answers in every game.
    if (def_.name == QLatin1String("ANS") || def_.simulate >= 1) score(true, 0);
}

// Returns true for keys the game takes. When InputDev is 0 or less, no key is taken.
bool AttentionEngine::keyDown(Key key) {
    if (def_.InputDev <= 0) return false;
    switch (key) {
    case Key::Space:
        // Break mode can be toggled only after the third trial.
        if (s_.pi > 2) {
            s_.breakMode = !s_.breakMode;
            p_.setBreakMode(s_.breakMode);
            if (!s_.breakMode && s_.playing) {
                // The trial's probe is back on screen; time spent in break mode is no reaction time.
                p_.show(Stimulus::Probe);
                s_.start = clock().counter();
            } else if (s_.breakMode) {
                PlayerMessage m;
                m.kind = PlayerMessage::BreakMode;
                m.box = QStringLiteral("You are in break mode, press okay") + kBreak +
                        QStringLiteral("to remove this window. When you") + kBreak +
                        QStringLiteral("are finished press space bar ") + kBreak +
                        QStringLiteral("again to get into game mode.");
                m.colour = QColor(128, 0, 128);
                p_.message(m);
            }
        }
        return true;
    case Key::LeftArrow:
    case Key::Comma:
    case Key::RightArrow:
    case Key::Slash:
        if (def_.InputDev == 2 && !s_.breakMode) {
            // Left arrow or comma answers 1 (left), right arrow or slash answers 2 (right). When
            // InputDev is 2, score reads the answer from eofglobal.
            s_.eofglobal = key == Key::LeftArrow || key == Key::Comma ? 1 : 2;
            score(false, s_.eofglobal);
        }
        return true;
    default:
        return false;
    }
}

// Draws a simulated answer and reaction time. Random(100) below `accuracy` answers toward the
// probe, above it answers away, and equal to it counts as a timeout. The time starts at meanRt −
// sd plus 2·Random(trunc(sd·√3)); for example, sd 100 draws Random(173). The time is then shifted
// by a valence and points-rule term and, on incongruent flanker trials above alevelchange, by a
// flanker term.
void AttentionEngine::simulate() {
    const SimulationParameters &sim = def_.sim;
    const QStringList &f = s_.fields;
    const int valence = f.value(2).toInt(), code = f.value(4).toInt(), direction = f.value(5).toInt();
    const int r = Random(100), t = sim.accuracy;
    const int toward = direction == 1 ? SimulatedLeft : SimulatedRight;
    const int away = direction == 1 ? SimulatedRight : SimulatedLeft;
    s_.response = r < t ? toward : r > t ? away : TimedOut;
    s_.oldcorresp = s_.corrresp;
    s_.corrresp =
        (direction == 1 && s_.response == SimulatedLeft) || (direction == 2 && s_.response == SimulatedRight);
    // Two correct answers in a row increase levelchange; any miss resets it to 0.
    s_.levelchange = s_.corrresp && s_.oldcorresp ? s_.levelchange + 1 : 0;
    double rt = (sim.meanRt - sim.sd) + 2 * Random(static_cast<int>(std::trunc(sim.sd * std::sqrt(3.0))));
    // code % 3 picks the points rule as pointsFeedback does: 1 reward, 2 cost, 0 none. For
    // example, code 5 is a cost trial.
    const int rule = code % 3;
    const auto pick = [rule](int reward, int cost, int none) {
        return rule == 1 ? reward : rule == 2 ? cost : none;
    };
    int v = valence == Positive   ? pick(sim.positiveReward, sim.positiveCost, sim.positiveNone)
            : valence == Negative ? pick(sim.threatReward, sim.threatCost, sim.threatNone)
                                  : pick(sim.neutralReward, sim.neutralCost, sim.neutralNone);
    rt = rt - v + 2 * Random(v);
    if (s_.level > def_.alevelchange && s_.flanker == 1) {
        v = valence == Positive   ? sim.flankerPositive
            : valence == Negative ? sim.flankerThreat
                                  : sim.flankerNeutral;
        rt = rt - v + 2 * Random(v);
    }
    s_.rt = rt;
}

// Handles one answer. It fixes the reaction time, holds a paced trial to framewidth, decides
// correctness and updates the statistics, smoothing, window accuracy, tables, bias and level. It
// appends the trial line, then shows any messages and presents the next trial or ends.
void AttentionEngine::score(bool fromTimer, int button) {
    if (s_.breakMode || !s_.playing) return;
    const int64_t stop = clock().counter();
    double rt = counterToMs(s_.start, stop);
    // An answer faster than 20 ms is dropped as if never given; the probe stays up.
    if (def_.simulate < 2 && rt < 20) return;
    // A masked trial's SOA is added back, so rt counts from probe onset. For example, SOA 70 and
    // 400 ms measured give 470.
    if (s_.SOA < 500) rt += s_.SOA;
    s_.rt = rt;
    p_.hide(Stimulus::Probe);
    p_.hide(Stimulus::Mask);
    // Button 1 is left, 2 is right, and any other button counts as no answer.
    int response = button == 1 ? Left : button == 2 ? Right : NoAnswer;
    if (def_.InputDev == 2 && (s_.eofglobal == 1 || s_.eofglobal == 2)) response = s_.eofglobal;

    // lasttottime is the running time at the previous answer; on the first trial it is FixD plus
    // the jitter.
    s_.lasttottime = s_.pi == 0 ? def_.FixD + s_.jittertime : s_.runningtime;
    s_.runningtime = clock().tickCount() - s_.fmriconst;
    // Scanner pacing: when less than framewidth ms has passed since the last answer, the rest is
    // waited out before the timer restarts. For example, framewidth 2000 with 1700 passed waits
    // 300 ms.
    if (s_.framewidth >= 1) {
        const double passed = s_.runningtime - s_.lasttottime;
        if (passed < s_.framewidth) {
            p_.setTrialTimer(false, def_.framewidth);
            p_.wait(static_cast<int>(std::trunc(s_.framewidth - passed)));
            s_.runningtime = clock().tickCount() - s_.fmriconst;
        }
        p_.setTrialTimer(true, def_.framewidth);
    }
    const int direction = s_.fields.value(5).toInt();
    bool simulated = false;
    // Without simulation, a timer event is a timeout; with simulation, it becomes a generated
    // answer.
    if (fromTimer) {
        response = TimedOut;
        if (def_.simulate >= 1) {
            s_.response = response;
            simulate();
            response = s_.response;
            simulated = true;
        }
    }
    s_.response = response;
    if (!simulated) {
        // Every real answer is scored; only simulated ones set their own outcome.
        s_.oldcorresp = s_.corrresp;
        s_.corrresp = (direction == 1 && response == Left) || (direction == 2 && response == Right);
    }
    const bool correct = s_.corrresp == 1;
    if (def_.EEG >= 1) {
        // LabJack value 23 or 24 for correct or wrong up to alevelchange, 25 or 26 above it.
        const int lj = s_.level <= def_.alevelchange ? (correct ? 23 : 24) : (correct ? 25 : 26);
        sendMarker(correct ? QStringLiteral("22") : QStringLiteral("23"), lj);
    }
    // Below blevelchange, levelchange counts from the previous answer's correctness; from
    // blevelchange on, levelRules sets it.
    if (s_.level < def_.blevelchange) s_.levelchange = s_.oldcorresp ? s_.levelchange + 1 : 0;

    RangeInput in;
    in.rt = s_.rt;
    in.correct = correct;
    in.minRt = def_.MinRT;
    in.maxRt = def_.MaxRT;
    in.level = s_.level;
    in.alevelchange = def_.alevelchange;
    in.biasType = biasType;
    in.sdCutoff = sdCutoff();
    in.flanker = s_.flanker;
    in.overall = s_.overall;
    in.congruent = s_.congruent;
    in.incongruent = s_.incongruent;
    // Only trials that isInRange accepts feed the statistics, means and bias, and count for
    // levelRules.
    s_.inRange = isInRange(in);
    if (s_.inRange) updateStatistics();

    // Smoothed reaction time over a ring of the last ten.
    int j = 0;
    double weighted = 0;
    for (int k = 1; k <= 10; ++k)
        if (s_.kernel[static_cast<size_t>(k)] != 0) {
            ++j;
            weighted += k * s_.kernel[static_cast<size_t>(k)] / 10.0;
        }
    // Stored times are weighted k/10 by slot. For example, one stored 400 in slot 1 gives j = 1
    // and weighted = 40, so rt 500 gives smoothrt (500 + 40)/2 = 270.
    s_.smoothrt = j == 0 ? s_.rt : (s_.rt + weighted / j) / (j + 1);
    // This rt goes into slot kerneli, which wraps from 10 back to 1.
    s_.kernel[static_cast<size_t>(s_.kerneli)] = s_.rt;
    s_.kerneli = s_.kerneli == 10 ? 1 : s_.kerneli + 1;

    // A pending level takes effect here with fixed starting statistics: overall mean 500, 1000
    // earlier trials, accuracy 0.9, and word means of 450, 550 and 500 for neutral, threat and
    // positive.
    if (pendingLevel_ != 0) {
        s_.level = pendingLevel_;
        pendingLevel_ = 0;
        s_.overall = RunningStat{500, 350000, 100};
        s_.ntot = 1000;
        s_.accuracy = 0.9;
        s_.winaccu = 0.9;
        for (size_t c = 1; c <= 12; ++c) {
            s_.words.neutral.mean[c] = 450;
            s_.words.threat.mean[c] = 550;
            s_.words.positive.mean[c] = 500;
        }
        const int b = cueOffset();
        for (int k = 1; k <= 6; ++k) {
            const auto c = static_cast<size_t>(k + b);
            for (CodeTable *t : {&s_.words.neutral, &s_.words.threat, &s_.words.positive})
                t->n[c] = t->nA[c] = s_.ntot / 6;
            for (CodeTable *t :
                 {&s_.congruentTables.neutral, &s_.congruentTables.threat, &s_.congruentTables.positive})
                t->n[c] = t->nA[c] = s_.ntotflanker_CF / 3;
            for (CodeTable *t : {&s_.incongruentTables.neutral, &s_.incongruentTables.threat,
                                 &s_.incongruentTables.positive})
                t->n[c] = t->nA[c] = s_.ntotflanker_IF / 3;
        }
    }

    // Written before the window accuracy, totals and level change, so the line shows the state
    // this trial was scored under.
    p_.appendTrialLine(trialLine());

    const int N = def_.respwindow;
    // A circular window of the last N answers, indexed by pi % N. Its mean is used from trial 20
    // on; before that the running accuracy is used. For example, N 10 with 7 correct gives 0.7.
    s_.window[static_cast<size_t>(s_.pi % N)] = s_.corrresp;
    if (s_.pi >= 20) {
        int sum = 0;
        for (int i = 0; i < N; ++i)
            sum += s_.window[static_cast<size_t>(i)];
        s_.winaccu = static_cast<double>(sum) / N;
    } else {
        s_.winaccu = s_.accuracy;
    }
    s_.tottrials += 1;
    s_.totcorrect += s_.corrresp;
    // loadGame inside recalibrate runs startGame, which presents a trial itself, so score stops
    // here.
    if (recalibrate()) return;

    if (def_.idiographic == 0) s_.level = Random(7);
    // Running accuracy over every trial, earlier rounds included. For example, 0.8 over 99 trials
    // plus a correct answer gives (79.2 + 1)/100 = 0.802.
    const double before = s_.pi + s_.ntot;
    s_.accuracy = (s_.accuracy * before + s_.corrresp) / (before + 1);

    const int valence = s_.fields.value(2).toInt(), code = s_.fields.value(4).toInt();
    const auto c = static_cast<size_t>(code);
    const bool aboveA = s_.level > def_.alevelchange;
    // Flanker 0 feeds the congruent tables, 1 the incongruent tables, and any other value neither.
    ValenceTables *flankerFamily = s_.flanker == 0   ? &s_.congruentTables
                                   : s_.flanker == 1 ? &s_.incongruentTables
                                                     : nullptr;
    const auto accuracyOf = [&](CodeTable &t) {
        const int n = t.nA[c];
        // nA rises only after levelRules, so it still excludes this trial. For example, accu 0.5
        // over 4 and a correct answer give 3/5 = 0.6.
        t.accu[c] = n == 0 ? s_.corrresp : (t.accu[c] * n + s_.corrresp) / (n + 1);
    };
    accuracyOf(s_.words.of(valence));
    if (aboveA && flankerFamily) accuracyOf(flankerFamily->of(valence));
    if (s_.inRange) {
        const auto meanOf = [&](CodeTable &t) {
            const int n = t.n[c];
            // n already includes this trial from updateStatistics, so the old mean weighs n − 1.
            // For example, mean 500, n 4 and rt 420 give (1500 + 420)/4 = 480.
            t.mean[c] = n == 0 ? s_.rt : (t.mean[c] * (n - 1) + s_.rt) / n;
        };
        meanOf(s_.words.of(valence));
        if (aboveA && flankerFamily) meanOf(flankerFamily->of(valence));
    }

    pointsFeedback();

    // Bias measures are updated only for in-range trials from level 11.
    if (s_.inRange && s_.level >= 11) {
        BiasInput b;
        b.biasType = biasType;
        b.cueOffset = cueOffset();
        b.words = &s_.words;
        b.congruent = &s_.congruentTables;
        b.incongruent = &s_.incongruentTables;
        b.overallrt = s_.overall.rt;
        b.level = s_.level;
        b.alevelchange = def_.alevelchange;
        b.flankerTrials = s_.ntotflanker_CF + s_.ntotflanker_IF;
        updateBias(b, s_.bias);
    }
    // From alevelchange, the -999 and 9999 marks take the first real measures, so levelRules
    // compares real values.
    if (s_.level >= def_.alevelchange) {
        const BiasMeasures &m = s_.bias;
        const bool cf = biasType == BiasType::CF, iF = biasType == BiasType::IF;
        const double pos = cf ? m.posbias_CF : iF ? m.posbias_IF : m.posbias;
        const double neg = cf ? m.negbias_CF : iF ? m.negbias_IF : m.negbias;
        const double nu = cf ? m.nubias_CF : iF ? m.nubias_IF : m.nubias;
        const double tot = cf ? m.totbias_CF : iF ? m.totbias_IF : m.totbias;
        if (s_.oldposbias == -999) s_.oldposbias = pos;
        if (s_.oldnegbias == -999) s_.oldnegbias = neg;
        if (s_.oldnubias == -999) s_.oldnubias = nu;
        if (s_.oldtotbias == -999) s_.oldtotbias = tot;
        if (s_.oldcolorbias == -999) s_.oldcolorbias = m.colorbias;
        if (s_.oldneginvrt == 9999) s_.oldneginvrt = m.neginvrt;
        if (s_.oldposvart == 9999) s_.oldposvart = m.posvart;
    }
    if (def_.dosound == 1) p_.playBiasTones(s_.bias.negbias, s_.bias.posbias);

    levelRules();
    // Incremented after levelRules, so the next accuracy update in this table weighs the trials
    // already counted.
    s_.words.of(valence).nA[c] += 1;
    if (aboveA && flankerFamily) flankerFamily->of(valence).nA[c] += 1;
    p_.trialScored();

    s_.pi += 1;
    // Five trials before the end, unless full simulation or an uninformative cue suppresses
    // messages.
    if (s_.numtrials == s_.pi + 5 && def_.simulate < 2 && !options.uninformativeCue) {
        PlayerMessage m;
        m.kind = PlayerMessage::FiveLeft;
        m.paragraph =
            QStringLiteral("Great job, you have reached level ") + num(s_.level) +
            QStringLiteral(" in this round and you have 5 more trials to go ") +
            QStringLiteral("before this round ends.  The program will automatically save your game where "
                           "you left off when are done.  But, you can ") +
            QStringLiteral("begin a next round to see how far you can go in that round. To do that simply "
                           "start the program and press load game. ");
        if (def_.ttype == 1)
            m.paragraph += QStringLiteral("After you press Okay, press the F5 key to see how you are doing ");
        m.page = QStringLiteral("5left.html");
        m.box = QStringLiteral("CONGRATULATIONS!! YOU HAVE REACHED LEVEL: ") + num(s_.level) + kBreak +
                QStringLiteral("You have completed ") + num(s_.ntot + s_.pi + 1) + QStringLiteral(" trials.");
        m.colour = QColor(255, 255, 0);
        pause(m);
    }
    // pi has already advanced. For example, breakEvery 50 pauses after trials 50, 100 and so on.
    if (def_.breakEvery >= 1 && s_.pi % def_.breakEvery == 0) {
        PlayerMessage m;
        m.kind = PlayerMessage::Break;
        m.box = QStringLiteral("Please take a break, press okay when ready to continue");
        m.colour = QColor(255, 255, 255);
        pause(m);
    }
    // Ends at endAfter trials when that is set, else after the last line.
    if ((def_.endAfter >= 1 && def_.endAfter == s_.pi) || s_.pi >= s_.numtrials) {
        finishGame();
        return;
    }
    presentNext();
}

// Below level 8, the overall figures hold only the latest rt and goodpi stays 1. The running mean,
// weighted by goodpi + ntot, starts at level 8.
void AttentionEngine::updateStatistics() {
    const double rt = s_.rt;
    if (s_.level < 8) {
        s_.overall.rt = rt;
        s_.overall.rt2 = rt * rt;
        s_.goodpi = 1;
    } else {
        const double n = s_.goodpi + s_.ntot;
        s_.overall.rt = (n * s_.overall.rt + rt) / (n + 1);
        s_.overall.rt2 = (n * s_.overall.rt2 + rt * rt) / (n + 1);
        s_.overall.sd = standardDeviation(s_.overall.rt, s_.overall.rt2);
        s_.goodpi += 1;
    }
    if (s_.flanker == 0 || s_.flanker == 1) {
        RunningStat &st = s_.flanker == 0 ? s_.congruent : s_.incongruent;
        int &pi = s_.flanker == 0 ? s_.piflanker_CF : s_.piflanker_IF;
        // The flanker mean weighs this round's count of that kind plus earlier rounds' count. An
        // rt of 0 means no data yet, and the first value is taken as it is.
        const double n = pi + (s_.flanker == 0 ? s_.ntotflanker_CF : s_.ntotflanker_IF);
        if (st.rt > 0) {
            st.rt = (n * st.rt + rt) / (n + 1);
            st.rt2 = (n * st.rt2 + rt * rt) / (n + 1);
        } else {
            st.rt = rt;
            st.rt2 = rt * rt;
        }
        // The flanker SD is computed only from two levels above alevelchange.
        if (s_.level > def_.alevelchange + 1) st.sd = standardDeviation(st.rt, st.rt2);
        pi += 1;
    }
    const int valence = s_.fields.value(2).toInt();
    const auto c = static_cast<size_t>(s_.fields.value(4).toInt());
    s_.words.of(valence).n[c] += 1;
    if (s_.level > def_.alevelchange) {
        if (s_.flanker == 0)
            s_.congruentTables.of(valence).n[c] += 1;
        else if (s_.flanker == 1)
            s_.incongruentTables.of(valence).n[c] += 1;
    }
    // From level 30, every table's count for this code is capped at 20, so later means lean on
    // recent trials. Below level 30 there is no cap.
    s_.smoothingIndex = s_.level >= 30 ? 2 : 4;
    const int w = kSmoothingWindows[s_.smoothingIndex];
    if (w > 0)
        for (ValenceTables *f : {&s_.words, &s_.congruentTables, &s_.incongruentTables})
            for (CodeTable *t : {&f->neutral, &f->threat, &f->positive})
                t->n[c] = std::min(t->n[c], w);
}

// Points by rule code % 3. Rule 1 wins 3·level + 3 when correct; rule 2 loses level + 1 when
// wrong; rule 0 never scores. For example, at level 4 a win is 15 and a loss is 5.
void AttentionEngine::pointsFeedback() {
    const int code = s_.fields.value(4).toInt();
    const int rule = code % 3;
    QString text;
    if (rule == 1 && s_.corrresp == 1) {
        const int won = 3 * s_.level + 3;
        s_.totpoints += won;
        text = num(won);
    } else if (rule == 2 && s_.corrresp == 0) {
        const int lost = s_.level + 1;
        s_.totpoints -= lost;
        text = num(-lost);
    }
    // The amount is shown beside the probe only for Leaveon 1 or 3, and never when simulate is 2
    // or more.
    if (text.isEmpty() || !(def_.Leaveon == 1 || def_.Leaveon == 3) || def_.simulate >= 2) return;
    const TrialDisplay &d = s_.display;
    QPoint at = d.letterProbe ? d.letterProbeAt : d.arrowProbeAt;
    at.rx() += d.layout == 2 ? 30 : d.layout == 4 ? 5 : 10;
    p_.showFeedback(text, at);
    p_.wait(def_.PrimeD);
    p_.hide(Stimulus::Word);
}

// From blevelchange, an in-range trial of an unsimulated game that meets the accuracy goal sets
// levelchange. It becomes rlevelchange when the bias for the current type beat its best so far,
// else 0. levelUp runs whenever levelchange equals rlevelchange, which also covers the streak
// count kept below blevelchange.
void AttentionEngine::levelRules() {
    const BiasMeasures &m = s_.bias;
    const bool cf = biasType == BiasType::CF, iF = biasType == BiasType::IF;
    const double pos = cf ? m.posbias_CF : iF ? m.posbias_IF : m.posbias;
    const double neg = cf ? m.negbias_CF : iF ? m.negbias_IF : m.negbias;
    const double nu = cf ? m.nubias_CF : iF ? m.nubias_IF : m.nubias;
    const double tot = cf ? m.totbias_CF : iF ? m.totbias_IF : m.totbias;
    // Comparisons use whole numbers, so a change within one unit does not count; for example, 41.9
    // against 41.2 is no improvement.
    const auto t = [](double v) { return std::trunc(v); };
    if (s_.inRange && def_.simulate == 0 && s_.accuracy >= s_.winaccurate && s_.level >= def_.blevelchange) {
        bool improved = false;
        switch (biasType) {
        case BiasType::Neg:
            // Neg needs both measures to drop; Pos needs posbias up and posvart down; Plc needs a
            // higher colour bias; other types need either bias to improve.
            improved = t(m.negbias) < t(s_.oldnegbias) && t(m.neginvrt) < t(s_.oldneginvrt);
            break;
        case BiasType::Pos:
            improved = t(m.posbias) > t(s_.oldposbias) && t(m.posvart) < t(s_.oldposvart);
            break;
        case BiasType::Plc:
            improved = t(m.colorbias) > t(s_.oldcolorbias);
            break;
        default:
            improved = t(pos) > t(s_.oldposbias) || t(neg) < t(s_.oldnegbias);
            break;
        }
        s_.levelchange = improved ? def_.rlevelchange : 0;
    }
    // Best values so far.
    if (s_.level < def_.blevelchange) {
        s_.oldposbias = std::max(s_.oldposbias, m.posbias);
        s_.oldnubias = std::max(s_.oldnubias, m.nubias);
        s_.oldtotbias = std::max(s_.oldtotbias, m.totbias);
        s_.oldnegbias = std::min(s_.oldnegbias, m.negbias);
    } else {
        // From blevelchange, the bests follow the chosen bias type; the word-only measures are
        // tracked only for non-flanker types.
        s_.oldposbias = std::max(s_.oldposbias, pos);
        s_.oldnubias = std::max(s_.oldnubias, nu);
        s_.oldtotbias = std::max(s_.oldtotbias, tot);
        s_.oldnegbias = std::min(s_.oldnegbias, neg);
        if (!isFlankerBias(biasType)) {
            s_.oldneginvrt = std::min(s_.oldneginvrt, m.neginvrt);
            s_.oldposvart = std::min(s_.oldposvart, m.posvart);
            s_.oldcolorbias = std::max(s_.oldcolorbias, m.colorbias);
        }
    }
    if (s_.levelchange == def_.rlevelchange) levelUp();
}

// Exports before the level rises when the level is a multiple of autosave or at least
// blevelchange. It then resets the streak and per-level counts.
void AttentionEngine::levelUp() {
    if ((def_.autosave >= 1 && s_.level >= 1 && s_.level % def_.autosave == 0) ||
        s_.level >= def_.blevelchange)
        p_.exportGame(false);
    s_.level += 1;
    s_.levelchange = s_.tottrials = s_.totcorrect = 0;
    if (def_.dosound == 1) p_.playLevelTone(s_.level);
    const bool messages = def_.simulate < 2 && !options.uninformativeCue;
    // The hint appears only when ntot is exactly 50, 100, 150 or 200 and the window accuracy is
    // under 0.8.
    if (messages && (s_.ntot == 50 || s_.ntot == 100 || s_.ntot == 150 || s_.ntot == 200) &&
        s_.winaccu < 0.8) {
        PlayerMessage m;
        m.kind = PlayerMessage::AccuracyHint;
        m.paragraph =
            QStringLiteral("Please note that you need to press the left arrow for the letter E and the "
                           "right arrow for the letter.");
        m.page = QStringLiteral("accuracy.html");
        m.box = QStringLiteral("Please read the above hint ");
        m.colour = skyBlue();
        pause(m);
    }
    if (messages) milestone(s_.level);
    if (s_.level > def_.clevelchange) {
        // The shade step falls when the window accuracy is at least 0.1 under the goal and rises
        // otherwise, within 0 to 5. For example, step 3 gives shade 155 and red (255,155,155).
        s_.myshadechange += def_.winaccu - 0.1 >= s_.winaccu ? -1 : 1;
        s_.myshadechange = std::clamp(s_.myshadechange, 0, 5);
        const int shade = 50 * s_.myshadechange + 5;
        s_.rcolor = QColor(255, shade, shade);
        s_.gcolor = QColor(shade, 255, shade);
    }
    if (s_.level > def_.mlevelchange) {
        // mythreshold sets the mask SOA in presentFromCue. It falls when the window accuracy is
        // below the goal and rises otherwise, within 1 to 21.
        s_.mythreshold += s_.winaccurate > s_.winaccu ? -1 : 1;
        s_.mythreshold = std::clamp(s_.mythreshold, 1, 21);
    }
}

// Shows the message for each level step the current level matches. For letter probes, the
// paragraph is replaced by an instruction-line range, and only for programmes in either arm.
void AttentionEngine::milestone(int level) {
    const int prog = ctx_.programme;
    const bool letters = def_.ttype == 1;
    const bool group1 = inGroup1(prog), group2 = inGroup2(prog);
    const auto show = [&](const QString &paragraph, int firstLine, const QString &page, const QString &box,
                          const QColor &colour) {
        PlayerMessage m;
        m.kind = PlayerMessage::Milestone;
        if (!letters) {
            m.paragraph = paragraph;
        } else if (firstLine > 0 && (group1 || group2)) {
            m.instFirst = firstLine + (group2 ? 10 : 0);
            m.instLast = m.instFirst + 8;
        }
        m.page = page;
        m.box = box;
        m.colour = colour;
        pause(m);
    };
    if (level == 5)
        show(QStringLiteral(
                 "In the next levels to increase your attentional control, and advance levels more quickly, "
                 "please implement the following instructions."),
             40, QStringLiteral("both_level5.html"),
             QStringLiteral("CONGRATULATIONS!! You have ") + kBreak +
                 QStringLiteral("reached level 5. Please read the") + kBreak +
                 QStringLiteral("instructions above for the next") + kBreak +
                 QStringLiteral("part of the game"),
             skyBlue());
    if (level == def_.clevelchange)
        show(QStringLiteral("As the levels increase, so will the difficulty."), 60,
             group2 ? QStringLiteral("control_level10.html") : QStringLiteral("active_level10.html"),
             congratulation(def_.clevelchange), QColor(0, 128, 0));
    if (level == def_.alevelchange)
        show(QStringLiteral(
                 "As you are increasing in level, difficulty will increase. You will now notice that the "
                 "CENTER or TARGET arrow will be surrounded by FOUR FLANKER ARROWS, two on each side."),
             80, QStringLiteral("both_level20.html"), congratulation(def_.alevelchange), QColor(0, 255, 0));
    if (level == def_.blevelchange)
        show(
            QStringLiteral(
                "So far in the game your accuracy was the only thing that helped you move to higher levels."),
            100, QStringLiteral("both_level30.html"), congratulation(def_.blevelchange), QColor(0, 128, 128));
    if (level > def_.blevelchange && level % 10 == 0) {
        PlayerMessage m;
        m.kind = PlayerMessage::TenLevels;
        m.paragraph = QStringLiteral(
            "You have now moved up by 10 levels, please continue training and good luck next 10 ");
        // One of five pages, chosen at random.
        m.page = QStringLiteral("10levels_%1.html").arg(1 + Random(5));
        m.box = congratulation(level);
        m.colour = QColor(128, 128, 0);
        pause(m);
    }
    if (level == def_.mlevelchange)
        show(QStringLiteral(
                 "As you are increasing in level, difficulty will increase. You will notice the center or "
                 "target %1 becoming MASKED or HIDDEN.")
                 .arg(letters ? QStringLiteral("letter") : QStringLiteral("arrow")),
             0, QStringLiteral("both_level30.html"), congratulation(def_.mlevelchange), QColor(255, 255, 0));
}

// Fires once tottrials, which levelUp resets, exceeds twice respwindow from blevelchange on; for
// example, respwindow 20 fires on the 41st trial. For a live, informative game it then shows the
// message, saves, and reloads that save, so means and counts are reweighted. The round's position
// and the recalibration count are kept.
bool AttentionEngine::recalibrate() {
    if (!(s_.tottrials > 2 * def_.respwindow && s_.level >= def_.blevelchange)) return false;
    // This threshold step happens even when no message follows; recalibrate then returns false and
    // score goes on.
    if (s_.winaccurate > s_.winaccu && s_.mythreshold >= 2) s_.mythreshold -= 1;
    if (def_.simulate >= 2 || options.uninformativeCue) return false;
    p_.setTrialTimer(false, def_.framewidth);
    p_.hide(Stimulus::Panel);
    p_.hide(Stimulus::InformationPanels);
    p_.show(Stimulus::Instructions);
    PlayerMessage m;
    m.kind = PlayerMessage::Recalibration;
    m.paragraph =
        QStringList{
            QStringLiteral("You have been at this level for a while. "),
            QStringLiteral(
                "This computer program is adaptive, that is, it is continually reacting to your responses. "
                "Occasionally, "),
            QStringLiteral(
                "you might have difficulty changing your level. This may happen because you are tired or "
                "because the program "),
            QStringLiteral(
                "is in the process of calibrating your responses and did not succeed. If this happens, the "
                "program will "),
            QStringLiteral("show you this window. If you think you are tired you can save where you are now "
                           "and return to "
                           "the game"),
            QStringLiteral(
                "later.  You can also just pause for a while. When you feel you are ready to begin again. ")}
            .join(QLatin1Char('\n'));
    m.page = QStringLiteral("recalib.html");
    m.box = QStringLiteral("To move up to the next level you") + kBreak +
            QStringLiteral("have to keep pushing yourself to") + kBreak +
            QStringLiteral("go faster! Take a break and then") + kBreak +
            QStringLiteral("get back to training your brain");
    m.colour = QColor(255, 255, 0);
    p_.message(m);
    p_.hide(Stimulus::Probe);
    p_.hide(Stimulus::Word);
    // Save, then continue from exactly that row.
    const SavedGame row = savedGame();
    p_.saveGame(row);
    // The save holds ntot + pi, and startGame sets pi to 0. Restoring pi and subtracting it again
    // keeps the trial numbering going on.
    const int pi = s_.pi;
    const int recalibrations = s_.biasreset;
    recalibrating_ = true;
    loadGame(row);
    recalibrating_ = false;
    s_.pi = pi;
    s_.ntot -= pi;
    s_.biasreset = recalibrations + 1;
    s_.tottrials = 0;
    p_.show(Stimulus::Panel);
    // The timer restarts only for a simulated participant.
    if (def_.framewidth >= 1) p_.setTrialTimer(def_.simulate >= 1, def_.framewidth);
    return true;
}

// Saves and exports before ntot absorbs pi, since savedGame adds pi itself.
void AttentionEngine::finishGame() {
    p_.setTrialTimer(false, def_.framewidth);
    p_.saveGame(savedGame());
    p_.exportGame(true);
    // The trials of this round now belong to the earlier rounds.
    s_.ntot += s_.pi;
    s_.pi = s_.numtrials;
    s_.playing = false;
    p_.hide(Stimulus::Panel);
    p_.show(Stimulus::Instructions);
    p_.finished();
}

void AttentionEngine::close() {
    p_.setTrialTimer(false, def_.framewidth);
    if (s_.playing && s_.pi < s_.numtrials + 1 && s_.bias.greenrt > 0) {
        p_.saveGame(savedGame());
        p_.exportGame(true);
    }
    s_.playing = false;
    p_.hide(Stimulus::Panel);
    p_.show(Stimulus::Instructions);
    p_.finished();
}

// ntot includes this round's pi, and goodntot adds goodpi + 1. Flanker totals and times are stored
// only above alevelchange; otherwise the row keeps SavedGame's defaults.
SavedGame AttentionEngine::savedGame() const {
    SavedGame g;
    g.sid = ctx_.sid;
    g.sida = ctx_.sida;
    g.session = ctx_.session;
    g.version = ctx_.version;
    g.name = def_.name;
    g.tdate = ctx_.now();
    g.level = s_.level;
    g.accuracy = s_.accuracy;
    g.points = s_.totpoints;
    g.mythreshold = s_.mythreshold;
    g.ntot = s_.ntot + s_.pi;
    g.goodntot = s_.goodntot + s_.goodpi + 1;
    if (s_.level > def_.alevelchange) {
        g.ntotflanker_CF = s_.ntotflanker_CF + s_.piflanker_CF + 1;
        g.overallrt_CF = s_.congruent.rt;
        g.overallrt2_CF = s_.congruent.rt2;
        g.ntotflanker_IF = s_.ntotflanker_IF + s_.piflanker_IF + 1;
        g.overallrt_IF = s_.incongruent.rt;
        g.overallrt2_IF = s_.incongruent.rt2;
    }
    g.overallrt = s_.overall.rt;
    g.overallrt2 = s_.overall.rt2;
    g.awaythreat = options.trainAway;
    g.towardpos = options.trainToward;
    g.randtrain = options.random || options.newAmp == NewAmp::NewControl;
    const auto rounded = [](const ValenceTables &from, ValenceTables &to) {
        for (size_t c = 1; c <= 12; ++c) {
            to.neutral.mean[c] = roundHalfEven(from.neutral.mean[c]);
            to.threat.mean[c] = roundHalfEven(from.threat.mean[c]);
            to.positive.mean[c] = roundHalfEven(from.positive.mean[c]);
        }
    };
    rounded(s_.words, g.words);
    rounded(s_.congruentTables, g.congruent);
    rounded(s_.incongruentTables, g.incongruent);
    g.wordSet = words;
    g.biasType = static_cast<int>(biasType);
    return g;
}

// Restores totals, means, options and words, marks the game as saved, and rebuilds the list.
// startGame then checks the list, reweights the means from ntot and starts play. Its message,
// empty on success, is returned.
QString AttentionEngine::loadGame(const SavedGame &g) {
    s_.level = g.level;
    s_.mythreshold = g.mythreshold;
    s_.accuracy = g.accuracy;
    s_.ntot = g.ntot;
    s_.totpoints = g.points;
    s_.goodntot = g.goodntot;
    s_.overall.rt = g.overallrt;
    s_.overall.rt2 = g.overallrt2;
    // SDs are recomputed only above level 5, and for the flanker figures only above alevelchange;
    // otherwise the previous sd stays.
    if (s_.level > 5) s_.overall.sd = standardDeviation(g.overallrt, g.overallrt2);
    s_.ntotflanker_CF = g.ntotflanker_CF;
    s_.ntotflanker_IF = g.ntotflanker_IF;
    s_.congruent.rt = g.overallrt_CF;
    s_.congruent.rt2 = g.overallrt2_CF;
    s_.incongruent.rt = g.overallrt_IF;
    s_.incongruent.rt2 = g.overallrt2_IF;
    if (s_.level > def_.alevelchange) {
        s_.congruent.sd = standardDeviation(g.overallrt_CF, g.overallrt2_CF);
        s_.incongruent.sd = standardDeviation(g.overallrt_IF, g.overallrt2_IF);
    }
    options.trainAway = g.awaythreat;
    options.trainToward = g.towardpos;
    options.random = g.randtrain;
    options.useTheseWords = true;
    copyMeans(g.words, s_.words);
    copyMeans(g.congruent, s_.congruentTables);
    copyMeans(g.incongruent, s_.incongruentTables);
    words = g.wordSet;
    s_.savedgame = true;
    generateList();
    return startGame();
}

// Unlike savedGame, it copies whole tables with unrounded means, counts and accuracy, and always
// includes the flanker totals.
GameFile AttentionEngine::gameFile() const {
    GameFile g;
    g.sid = ctx_.sid;
    g.sida = ctx_.sida;
    g.level = s_.level;
    g.accuracy = s_.accuracy;
    g.trials = s_.ntot + s_.pi - 1;
    g.points = s_.totpoints;
    g.mythreshold = s_.mythreshold;
    g.awaythreat = options.trainAway;
    g.towardpos = options.trainToward;
    g.randtrain = options.random || options.newAmp == NewAmp::NewControl;
    g.words = s_.words;
    g.congruent = s_.congruentTables;
    g.incongruent = s_.incongruentTables;
    g.wordSet = words;
    g.version = ctx_.version;
    g.session = ctx_.session;
    g.date = ctx_.now();
    g.rlevelchange = def_.rlevelchange;
    g.clevelchange = def_.clevelchange;
    g.alevelchange = def_.alevelchange;
    g.mlevelchange = def_.mlevelchange;
    g.respwindow = def_.respwindowStored;
    g.overallrt = s_.overall.rt;
    g.overallrt2 = s_.overall.rt2;
    g.ntotflanker_CF = s_.ntotflanker_CF + s_.piflanker_CF;
    g.overallrt_CF = s_.congruent.rt;
    g.overallrt2_CF = s_.congruent.rt2;
    g.ntotflanker_IF = s_.ntotflanker_IF + s_.piflanker_IF;
    g.overallrt_IF = s_.incongruent.rt;
    g.overallrt2_IF = s_.incongruent.rt2;
    g.biasType = QString::number(static_cast<int>(biasType));
    g.goodntot = s_.goodntot + s_.goodpi;
    return g;
}

// Refuses another participant's file unless anyParticipant is set. A non-numeric biasType keeps
// the current bias type. Like loadGame, it ends in startGame.
QString AttentionEngine::importGame(const GameFile &g, bool anyParticipant) {
    if (!anyParticipant && (g.sid != ctx_.sid || g.sida != ctx_.sida))
        return QStringLiteral("This game does not belong to your code");
    s_.level = g.level;
    s_.accuracy = g.accuracy;
    s_.ntot = g.trials;
    s_.totpoints = g.points;
    s_.mythreshold = g.mythreshold;
    options.trainAway = g.awaythreat;
    options.trainToward = g.towardpos;
    options.random = g.randtrain;
    options.useTheseWords = true;
    copyMeans(g.words, s_.words);
    copyMeans(g.congruent, s_.congruentTables);
    copyMeans(g.incongruent, s_.incongruentTables);
    words = g.wordSet;
    s_.overall.rt = g.overallrt;
    s_.overall.rt2 = g.overallrt2;
    s_.overall.sd = standardDeviation(g.overallrt, g.overallrt2);
    s_.ntotflanker_CF = g.ntotflanker_CF;
    s_.congruent.rt = g.overallrt_CF;
    s_.congruent.rt2 = g.overallrt2_CF;
    s_.ntotflanker_IF = g.ntotflanker_IF;
    s_.incongruent.rt = g.overallrt_IF;
    s_.incongruent.rt2 = g.overallrt2_IF;
    bool numeric = false;
    const int type = g.biasType.toInt(&numeric);
    if (numeric) biasType = biasTypeFromIndex(type);
    s_.goodntot = g.goodntot;
    s_.savedgame = true;
    generateList();
    return startGame();
}

namespace {
// Each io overload passes its fields through the archive in one fixed order that serves both
// saving and loading. Changing that order stops archives written before the change from loading.
void io(kit::StateArchive &a, RunningStat &s) {
    a(s.rt)(s.rt2)(s.sd);
}
void io(kit::StateArchive &a, ValenceTables &f) {
    for (CodeTable *t : {&f.neutral, &f.threat, &f.positive})
        a(t->mean)(t->accu)(t->n)(t->nA);
}
void io(kit::StateArchive &a, BiasMeasures &m) {
    for (double *v : {&m.greenrt,    &m.redrt,      &m.neginvrt,   &m.posinvrt,   &m.nuinvrt,   &m.negvart,
                      &m.posvart,    &m.nuvart,     &m.posbias,    &m.negbias,    &m.nubias,    &m.totbias,
                      &m.emcont,     &m.colorbias,  &m.posbias_CF, &m.negbias_CF, &m.nubias_CF, &m.totbias_CF,
                      &m.posbias_IF, &m.negbias_IF, &m.nubias_IF,  &m.totbias_IF})
        a(*v);
}
// Passed as two ints and rebuilt, which also sets the point on load.
void io(kit::StateArchive &a, QPoint &p) {
    int x = p.x(), y = p.y();
    a(x)(y);
    p = QPoint(x, y);
}
} // namespace

// Returns the refusal text for a paced run (framewidth 1 or more) and an empty QString otherwise.
QString AttentionEngine::cannotResume() const {
    return def_.framewidth >= 1 ? QStringLiteral("a scanner-paced run cannot go on in a new scan")
                                : QString();
}

// Saves or loads the whole game state through one archive, in the same order both ways. The
// scanner clock is kept as elapsed time, and the words go through a copied array. The final checks
// reject a loaded state whose trial count, order or position disagree, or whose lines have fewer
// than six fields.
void AttentionEngine::resumeState(kit::StateArchive &a) {
    GameState &s = s_;
    a(trials_)(s.order)(s.pi)(s.numtrials)(s.ntot);
    a(s.level)(s.levelchange)(s.tottrials)(s.totcorrect)(s.totpoints)(s.accuracy);
    a(s.window)(s.winaccu)(s.winaccurate)(s.mythreshold)(s.SOA)(s.fixtime)(s.jittertime);
    a(s.corrresp)(s.oldcorresp)(s.flanker)(s.rt)(s.response)(s.inRange);
    io(a, s.overall);
    io(a, s.congruent);
    io(a, s.incongruent);
    a(s.goodpi)(s.goodntot)(s.piflanker_CF)(s.piflanker_IF)(s.ntotflanker_CF)(s.ntotflanker_IF);
    io(a, s.words);
    io(a, s.congruentTables);
    io(a, s.incongruentTables);
    io(a, s.bias);
    a(s.oldposbias)(s.oldnegbias)(s.oldnubias)(s.oldtotbias)(s.oldcolorbias)(s.oldneginvrt)(s.oldposvart);
    a(s.gcolor)(s.rcolor)(s.myshadechange)(s.smoothrt)(s.kernel)(s.kerneli)(s.biasreset);
    a(s.breakMode)(s.savedgame)(s.sdCutoffIndex)(s.smoothingIndex)(s.framewidth);
    // The scanner clock goes on from where it stood: kept as time since the game began.
    double elapsed = clock().tickCount() - s.fmriconst;
    a(elapsed)(s.runningtime)(s.lasttottime);
    // On load, fmriconst is set so that tickCount − fmriconst again equals the stored elapsed
    // time. For example, 60000 elapsed with a tick count of 5000000 gives 4940000.
    if (a.loading()) s.fmriconst = clock().tickCount() - elapsed;
    io(a, s.display.places.distractor.first); // the next layout avoids the last distractor
    io(a, s.display.places.distractor.second);
    a(options.uninformativeCue)(options.useTheseWords)(options.trainAway)(options.trainToward)(
        options.random);
    a(options.newAmp)(biasType)(pendingLevel_);
    // words is reached only through words() and setWord, so a copy is archived and written back
    // 1-based on load.
    std::array<QString, WordSet::kWords> w = words.words();
    a(w);
    if (a.loading())
        for (int i = 0; i < WordSet::kWords; ++i)
            words.setWord(i + 1, w[static_cast<size_t>(i)]);
    // pi must index the order: 0 ≤ pi < numtrials.
    a.require(s.numtrials == static_cast<int>(trials_.size()) && isTrialOrder(s.order, s.numtrials) &&
              s.pi >= 0 && s.pi < s.numtrials);
    for (const QStringList &t : trials_)
        a.require(t.size() >= 6);
}

// Builds one comma-joined result line: trial number, participant and session, time, definition,
// the seven trial fields, answer, level, accuracy, points, panel flags, totals, options, level
// steps, flanker and bias values. The column order is the output format; inserting or moving a
// field shifts every later column.
QString AttentionEngine::trialLine() const {
    const std::array<bool, 6> panels = p_.panelFlags();
    QStringList f;
    f.reserve(79);
    f << num(s_.pi + 1) << ctx_.sid << ctx_.sida << ctx_.session
      << ctx_.now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << ctx_.version << def_.name;
    // value(i) gives an empty string past a line's end, so every line has the same column count.
    for (int i = 0; i < 7; ++i)
        f << s_.fields.value(i);
    f << num(s_.response) << num(s_.level) << num(def_.InputDev) << twoDecimals(s_.accuracy)
      << num(s_.totpoints);
    for (bool b : panels)
        f << flag(b);
    f << num(def_.idiographic) << num(s_.pi + 1 + s_.ntot) << whole(s_.rt);
    f << flag(options.uninformativeCue) << flag(options.random) << flag(options.trainAway)
      << flag(options.useTheseWords) << flag(options.trainToward);
    f << num(s_.SOA) << num(def_.MaskD) << num(def_.rlevelchange) << num(def_.clevelchange)
      << num(def_.alevelchange) << num(def_.mlevelchange) << num(def_.respwindowStored) << num(def_.ttype)
      << num(def_.stmdirection);
    f << num(s_.flanker) << num(s_.piflanker_CF + s_.ntotflanker_CF) << num(static_cast<int>(options.newAmp))
      << num(def_.blevelchange) << num(def_.DoubleS);
    const BiasMeasures &m = s_.bias;
    f << twoDecimals(m.negbias) << twoDecimals(m.posbias) << twoDecimals(m.nubias) << twoDecimals(m.totbias)
      << num(s_.biasreset);
    f << twoDecimals(s_.overall.rt) << twoDecimals(s_.overall.sd) << twoDecimals(s_.congruent.rt)
      << twoDecimals(s_.congruent.sd) << twoDecimals(s_.incongruent.rt) << twoDecimals(s_.incongruent.sd);
    f << num(s_.piflanker_IF + s_.ntotflanker_IF) << num(static_cast<int>(biasType));
    f << twoDecimals(m.negbias_CF) << twoDecimals(m.posbias_CF) << twoDecimals(m.nubias_CF)
      << twoDecimals(m.negbias_IF) << twoDecimals(m.posbias_IF) << twoDecimals(m.nubias_IF);
    f << num(s_.goodpi + 1 + s_.goodntot) << num(s_.sdCutoffIndex) << num(s_.smoothingIndex)
      << num(def_.breakEvery);
    for (double v :
         {m.neginvrt, m.nuinvrt, m.posvart, m.nuvart, m.posinvrt, m.negvart, m.greenrt, m.redrt, m.colorbias})
        f << twoDecimals(v);
    return f.join(QLatin1Char(','));
}

} // namespace vesk::attention

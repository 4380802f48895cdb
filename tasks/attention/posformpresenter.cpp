/*
 * Implements the attention presenter on a TPosform form. The game asks geometry() for
 * measurements, hands a TrialDisplay to layoutTrial(), then shows and hides stimuli by kind, and
 * each change is repainted at once. The last layout is kept in last_ so that later probe and
 * break-mode calls can use its choices. Markers go through a TaskMarkers object that
 * openMarkerPort() must start first. Trial lines are both kept here and written to the form's run
 * record. Messages go to the instruction memo and a dialog, and tones are built from the form's
 * tone settings. Saving, exporting, finishing, checkpoints and waits are handed straight to the
 * form.
 */
#include "tasks/attention/posformpresenter.h"

#include "app/dialogs.h"
#include "app/kelpounit.h"
#include "data/runrecord.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/glyphfont.h"
#include "tasks/attention/posform.h"
#include "tasks/attention/tonesettings.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

namespace vesk::attention {

namespace {
// Measures text in the label's own font without setting it, so a word or probe can be sized before
// it is placed.
int textWidth(const QLabel *l, const QString &text) {
    return QFontMetrics(l->font()).horizontalAdvance(text);
}

// Every change is drawn at once, a removal as much as an appearance: what follows
// (a wait, a message, the next response) meets the screen as the trial left it.
void setVisibleNow(QWidget *w, bool on) {
    if (!w) return;
    // Captured before the change, because after hiding isVisible() is false and only a widget that
    // was on screen leaves an area that must be erased.
    const bool wasVisible = w->isVisible();
    w->setVisible(on);
    // Re-checked because setVisible(true) does not show a widget whose ancestor is hidden. A
    // hidden widget no longer paints, so its parent repaints the rectangle it covered.
    if (on && w->isVisible())
        w->repaint();
    else if (!on && wasVisible && w->parentWidget() && w->parentWidget()->isVisible())
        w->parentWidget()->repaint(w->geometry());
}
} // namespace

// Measures with the coming trial's word and probe, not the labels' current text. The arrow probe
// is measured as its glyph text in the arrow symbol font, and the letter probe as plain text in
// starl3's font.
PanelGeometry PosformPresenter::geometry(const QString &word, const QString &probe) {
    PanelGeometry g;
    g.panelWidth = f_.Panel1->width();
    g.panelHeight = f_.Panel1->height();
    g.panelTop = f_.Panel1->y();
    g.fixationWidth = textWidth(f_.FixL, f_.FixL->text());
    g.wordWidth = textWidth(f_.wordL, word);
    g.distractorWidth = textWidth(f_.XXXXL, f_.XXXXL->text());
    g.arrowProbeWidth = textWidth(f_.StarL, glyphText(SymbolFont::Arrows, probe));
    g.letterProbeWidth = textWidth(f_.starl3, probe);
    g.maskWidth = textWidth(f_.maskl, f_.maskl->text());
    g.pictureWidth = f_.Image1->width();
    g.boxWidth = f_.Shape1->width();
    return g;
}

// Chosen by the last laid-out trial, so it only means something after layoutTrial().
QWidget *PosformPresenter::probeLabel() const {
    return last_.letterProbe ? f_.starl3 : f_.StarL;
}

void PosformPresenter::layoutTrial(const TrialDisplay &d) {
    // Kept for probeLabel() and setBreakMode(), which run after this call returns.
    last_ = d;
    haveLayout_ = true;
    f_.wordL->setText(d.wordText);
    // Resized to the new text before any move, because layout 0 centres the label by its new
    // height.
    f_.wordL->adjustSize();
    QPalette cross = f_.FixL->palette();
    // A cue colour from the trial overrides the form's fixation colour; without one the default
    // colour is restored.
    cross.setColor(QPalette::WindowText, d.cueColour ? *d.cueColour : f_.fixationColour_);
    f_.FixL->setPalette(cross);
    if (d.letterProbe) {
        f_.starl3->setText(d.glyphs.probe);
        f_.starl3->adjustSize();
    } else {
        setGlyphs(f_.StarL, SymbolFont::Arrows, d.glyphs.probe);
        f_.StarL->adjustSize();
    }
    setGlyphs(f_.maskl, SymbolFont::Shapes, d.glyphs.mask);
    // A point size of 0 or less keeps the mask label's current font.
    if (d.glyphs.maskPointSize > 0) f_.maskl->setFont(symbolFont(d.glyphs.maskPointSize));
    f_.maskl->adjustSize();
    // An empty caption leaves the button's text as it was.
    if (!d.glyphs.buttonCaption.isEmpty()) f_.ANSupdownbtn->setText(d.glyphs.buttonCaption);
    // Layout 0 uses only the x of wordAt and arrowProbeAt and centres y on the panel. For example,
    // a panel 400 high and a label 30 high give y = 200 - 15 = 185. Distractor, masks, pictures
    // and boxes are not moved.
    if (d.layout == 0) {
        // The word-cue task places by the horizontal only: everything on the panel's middle line.
        const int middle = f_.Panel1->height() / 2;
        f_.FixL->move(f_.Panel1->width() / 2 - f_.FixL->width() / 2, middle - f_.FixL->height() / 2);
        f_.wordL->move(d.wordAt.x(), middle - f_.wordL->height() / 2);
        f_.StarL->move(d.arrowProbeAt.x(), middle - f_.StarL->height() / 2);
        f_.setupdisplaybtnClick();
        return;
    }
    f_.FixL->move(d.fixationAt);
    f_.wordL->move(d.wordAt);
    f_.XXXXL->move(d.distractorAt);
    f_.StarL->move(d.arrowProbeAt);
    f_.starl3->move(d.letterProbeAt);
    f_.maskl->move(d.maskAt);
    f_.Image1->move(d.picture1At);
    f_.Image2->move(d.picture2At);
    f_.Shape1->move(d.box1At);
    f_.Shape2->move(d.box2At);
    f_.setupdisplaybtnClick();
}

void PosformPresenter::setShown(Stimulus s, bool on) {
    switch (s) {
    case Stimulus::Panel:
        setVisibleNow(f_.Panel1, on);
        break;
    case Stimulus::Fixation:
        setVisibleNow(f_.FixL, on);
        break;
    case Stimulus::Word:
        setVisibleNow(f_.wordL, on);
        break;
    case Stimulus::Distractor:
        setVisibleNow(f_.XXXXL, on);
        break;
    case Stimulus::Pictures:
        setVisibleNow(f_.Image1, on);
        setVisibleNow(f_.Image2, on);
        break;
    case Stimulus::Probe:
        // Experiment 1 always uses StarL. Otherwise showing picks the trial's probe label, while
        // hiding clears both labels, so it does not depend on last_.
        if (f_.whatexp() == 1)
            setVisibleNow(f_.StarL, on);
        else if (on)
            setVisibleNow(probeLabel(), true);
        else {
            setVisibleNow(f_.StarL, false);
            setVisibleNow(f_.starl3, false);
        }
        break;
    case Stimulus::Mask:
        setVisibleNow(f_.maskl, on);
        break;
    case Stimulus::CueStars:
        setVisibleNow(f_.StarL, on);
        // starl2 appears only when setCueStars() stored both = true, but it is always hidden.
        if (!on || f_.starl2->property("both").toBool()) setVisibleNow(f_.starl2, on);
        break;
    case Stimulus::Target:
        setVisibleNow(f_.targetL, on);
        break;
    case Stimulus::ResponseButton:
        // The response button depends on the experiment: 3 uses ANSupdownbtn, 1 uses UPDOWNBTN and
        // any other uses Aupdownbtn.
        setVisibleNow(f_.whatexp() == 3   ? f_.ANSupdownbtn
                      : f_.whatexp() == 1 ? f_.UPDOWNBTN
                                          : f_.Aupdownbtn,
                      on);
        break;
    case Stimulus::Instructions:
        setVisibleNow(f_.instPanel, on);
        break;
    case Stimulus::InformationPanels:
        for (QWidget *w : {static_cast<QWidget *>(f_.currtrialPanel), static_cast<QWidget *>(f_.summaryPanel),
                           static_cast<QWidget *>(f_.biasPanel)})
            setVisibleNow(w, on);
        break;
    }
}

// Uses the word label, so the feedback text replaces the trial word until the next layoutTrial().
void PosformPresenter::showFeedback(const QString &text, QPoint at) {
    f_.wordL->setText(text);
    f_.wordL->adjustSize();
    f_.wordL->move(at);
    setVisibleNow(f_.wordL, true);
}

void PosformPresenter::setTarget(const QString &text, int offset) {
    f_.targetL->setText(text);
    f_.targetL->adjustSize();
    const int w = f_.targetL->width();
    // Centred horizontally and placed by offset from fixationPlace. A 40-wide target on a 600-wide
    // panel with offset -30 goes to (280, 235).
    f_.targetL->move(f_.Panel1->width() / 2 - w / 2, fixationPlace + offset);
}

// Both stars share x = panel middle + 32. StarL is reset to plain text in a 20-point font because
// it also carries arrow probes. The both flag is read back by setShown(CueStars).
void PosformPresenter::setCueStars(int firstOffset, int secondOffset, bool both) {
    const int x = f_.Panel1->width() / 2 + 32;
    f_.StarL->setProperty("glyphCodes", QString());
    f_.StarL->setFont(textFont(20));
    f_.StarL->setText(QStringLiteral("*"));
    f_.starl2->setText(QStringLiteral("*"));
    f_.StarL->move(x, fixationPlace + firstOffset);
    f_.starl2->move(x, fixationPlace + secondOffset);
    f_.starl2->setProperty("both", both);
}

void PosformPresenter::setBackgroundRed(bool red) {
    QPalette p = f_.palette();
    p.setColor(QPalette::Window, red ? QColor(Qt::red) : f_.formColour_);
    f_.setPalette(p);
    // The window colour is drawn only with auto-fill on. Turning red off restores formColour_.
    f_.setAutoFillBackground(true);
    f_.repaint();
}

void PosformPresenter::openMarkerPort(int eeg) {
    // Replaces any earlier marker object with one for this eeg setting.
    markers_ = markers::TaskMarkers(eeg);
    markers_.start();
}

void PosformPresenter::sendMarker(const MarkerCode &code) {
    // LabJack markers send the numeric code without checking active(). Other kinds send the text
    // code only while active.
    if (markers_.kind() == markers::MarkerKind::LabJack)
        markers_.send(code.labJack);
    else if (markers_.active())
        markers_.send(code.text);
}

void PosformPresenter::setTrialTimer(bool enabled, int intervalMs) {
    // An interval below 1 keeps the old interval and always stops the timer, so (true, 0) stops
    // it.
    if (intervalMs >= 1) f_.Timer1->setInterval(intervalMs);
    if (enabled && intervalMs >= 1)
        f_.Timer1->start();
    else
        f_.Timer1->stop();
}

void PosformPresenter::appendTrialLine(const QString &line) {
    // Kept until clearSessionLines() and also written to the run record.
    lines_ << line;
    f_.run().trial(line);
}

void PosformPresenter::message(const PlayerMessage &m) {
    if (!m.paragraph.isEmpty()) {
        f_.instmemo->setPlainText(m.paragraph);
    } else if (m.instFirst > 0) {
        const QStringList inst = f_.engine().definition().inst.split(QLatin1Char('\n'));
        f_.instmemo->setPlainText(
            inst.mid(m.instFirst - 1, m.instLast - m.instFirst + 1).join(QLatin1Char('\n')));
    }
    // The panel is shown only when the memo was given new text.
    const bool instructions = !m.paragraph.isEmpty() || m.instFirst > 0;
    if (instructions) setVisibleNow(f_.instPanel, true);
    if (!m.box.isEmpty()) {
        // An invalid colour falls back to white.
        zu_show_message(m.box, m.colour.isValid() ? m.colour : QColor(Qt::white));
        // Read and acknowledged: the stimulus area is the participant's again before
        // the game goes on (break mode keeps its panels until the space bar).
        if (instructions && !f_.engine().state().breakMode) setVisibleNow(f_.instPanel, false);
    }
    // Break messages leave focus where it is, and every other kind moves it to the answer button.
    if (m.kind != PlayerMessage::BreakMode && m.kind != PlayerMessage::Break) f_.ANSupdownbtn->setFocus();
}

void PosformPresenter::setBreakMode(bool on) {
    if (on) {
        // The game's text and font are stored as dynamic properties so that turning break mode off
        // can restore them.
        f_.starl3->setProperty("gameText", f_.starl3->text());
        f_.starl3->setProperty("gameFont", f_.starl3->font());
        f_.starl3->setFont(textFont(12));
        f_.starl3->setText(
            QStringLiteral(" ** BREAK MODE ** \n\rPress space bar again to go back to\n\rthe game and using "
                           "arrow keys"));
        f_.starl3->adjustSize();
        // Keeps the label's x and moves it to the row of the letter probe's first place.
        f_.starl3->move(f_.starl3->x(), last_.places.letterProbe.first.y());
        setVisibleNow(f_.starl3, true);
        setVisibleNow(f_.biasPanel, true);
    } else {
        // Leaving break mode also hides accuPanel, which the InformationPanels stimulus does not
        // cover.
        setVisibleNow(f_.instPanel, false);
        for (QWidget *w : {static_cast<QWidget *>(f_.currtrialPanel), static_cast<QWidget *>(f_.summaryPanel),
                           static_cast<QWidget *>(f_.biasPanel), static_cast<QWidget *>(f_.accuPanel)})
            setVisibleNow(w, false);
        f_.starl3->setText(f_.starl3->property("gameText").toString());
        // The font is restored only if one was saved.
        if (f_.starl3->property("gameFont").isValid())
            f_.starl3->setFont(f_.starl3->property("gameFont").value<QFont>());
        f_.starl3->adjustSize();
        setVisibleNow(f_.starl3, false);
        setVisibleNow(f_.ANSupdownbtn, true);
    }
}

void PosformPresenter::playLevelTone(int level) {
    const ToneSettings s = f_.toneSettings();
    // Nothing is played unless a level flag is on. With the default 700 Hz, level 3 gives 730 Hz.
    if (!s.posOnLevel && !s.negOnLevel) return;
    CreatePureSineTone(levelToneFrequency(s, level), s.durationMs, ToneSettings::kVolume);
    PlaySound();
}

// Each tone is factor × score. The default factor of -40 with a bias of -20 gives 800 Hz. The
// negative tone plays before the positive one.
void PosformPresenter::playBiasTones(double negbias, double posbias) {
    const ToneSettings s = f_.toneSettings();
    // A score of 0 (none yet) has no pitch: nothing is played for it.
    const auto play = [&s](double frequency) {
        if (frequency == 0 || !std::isfinite(frequency)) return;
        CreatePureSineTone(frequency, s.durationMs, ToneSettings::kVolume);
        PlaySound();
    };
    if (s.negEveryTrial) play(s.negFactor * negbias);
    if (s.posEveryTrial) play(s.posFactor * posbias);
}

// Flag order: current-trial, summary and accuracy panels, graphs tab, then the two grids. Callers
// index by this position.
std::array<bool, 6> PosformPresenter::panelFlags() const {
    return {f_.currtrialPanel->isVisible(), f_.summaryPanel->isVisible(), f_.accuPanel->isVisible(),
            f_.graphsTab->isVisible(),      f_.StringGrid1->isVisible(),  f_.StringGrid2->isVisible()};
}

void PosformPresenter::trialScored() {
    f_.refreshLabels();
}

void PosformPresenter::saveGame(const SavedGame &) {
    // Saving is done by the form's Save results action.
    f_.resultsAction(TPosform::ResultsAction::Save);
}

void PosformPresenter::exportGame(bool upload) {
    f_.resultsAction(upload ? TPosform::ResultsAction::Upload : TPosform::ResultsAction::Export);
}

void PosformPresenter::finished() {
    f_.handOverToThanks();
}

bool PosformPresenter::checkpoint(kit::Resumable &task) {
    return f_.checkpoint(task); // the state goes with the lines, so a run cut short can go on
}

void PosformPresenter::wait(int ms) {
    f_.presentAndWait(ms); // what the trial changed is drawn before the wait
}

} // namespace vesk::attention

#pragma once
// Where and how one game trial is drawn: the two places of every stimulus for the
// layouts vertical (1), horizontal (2) and centre (4), the placement by probe place
// and trial code, the probe and mask glyphs, flanking probes and the cue colour.
// Plain data: the form only moves, fills and colours its labels accordingly.
#include "tasks/attention/wordset.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <optional>

namespace vesk::attention {

// Widths of the panel and of each element as drawn, and the panel's own top.
struct PanelGeometry {
    int panelWidth = 950, panelHeight = 380, panelTop = 100;
    int fixationWidth = 10, wordWidth = 100, distractorWidth = 100;
    int arrowProbeWidth = 27, letterProbeWidth = 20, maskWidth = 20, pictureWidth = 201, boxWidth = 139;
};

struct PlacePair {
    QPoint first, second;
};

// Both places of every element for one layout.
struct Places {
    int layout = 1;
    QPoint fixation;
    PlacePair word, distractor, arrowProbe, letterProbe, mask, picture1, picture2;
    QPoint box1, box2;
};

// `probeOffset` A is 27 on flanker trials, `maskOffset` M 11 for letter probes.
// `distractorBefore` is where the distractor stood (layout 4 leaves it there).
Places computePlaces(int layout, const PanelGeometry &g, int probeOffset, int maskOffset,
                     const PlacePair &distractorBefore = {});

// Layout of this trial: `stmdirection` (3 draws 1 or 2), then the override.
int chooseLayout(int stmdirection, NewAmp newAmp);

// The silver of an uninformative cue.
QColor silver();

// Colour of the fixation cue for a trial code, or nullopt when the cross keeps the
// colour of its font setting.
std::optional<QColor> cueColour(int programme, int code, int valence, int level, int clevelchange, int fixt,
                                const QColor &green, const QColor &red);

struct ProbeGlyphs {
    QString probe;         // arrow glyph(s) or letter(s)
    QString mask;          // "u" diamond or "n" square
    int maskPointSize = 0; // 0 leaves the mask's size
    int maskOffset = 0;
    QString buttonCaption;
};
// Probe text for a direction (1 up/E, 2 down/F); `flanker` 0 congruent, 1
// incongruent, anything else a single glyph.
ProbeGlyphs probeGlyphs(int ttype, int direction, int flanker);

// The final places of one trial's elements.
struct TrialDisplay {
    int layout = 1;
    QString wordText;
    ProbeGlyphs glyphs;
    bool letterProbe = false;
    bool flankersShown = false;
    int flanker = 9;
    std::optional<QColor> cueColour;
    Places places;
    QPoint fixationAt, wordAt, distractorAt, arrowProbeAt, letterProbeAt, maskAt, picture1At, picture2At,
        box1At, box2At;
};

// Puts probe and mask at the probe's place (f3 = 1 first, else second) and word,
// distractor and pictures at the same place for valid codes (1-3, 7-9), at the
// other one for invalid codes.
void placeElements(TrialDisplay &d, int probePlace, int code);

} // namespace vesk::attention

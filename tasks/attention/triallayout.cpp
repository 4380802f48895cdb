/*
 * Computes where each trial element may go: computePlaces() turns panel measurements into pairs of
 * candidate places for a layout. chooseLayout() picks that layout and placeElements() takes one
 * place from each pair into a TrialDisplay. cueColour() and probeGlyphs() give the fixation colour
 * and probe and mask text for the trial.
 */
#include "tasks/attention/triallayout.h"

#include "app/rng.h"

namespace vesk::attention {

Places computePlaces(int layout, const PanelGeometry &g, int A, int M, const PlacePair &distractorBefore) {
    const int W = g.panelWidth;
    // left() centres a width on the panel middle and then shifts it, and rightEdge() gives the
    // centred right edge. With W = 600 and w = 40, left(40, -10) = 270 and rightEdge(40, 0) = 320.
    // The mask's left side is taken from rightEdge.
    const auto left = [W](int w, int offset) { return W / 2 - w / 2 + offset; };
    const auto rightEdge = [W](int w, int offset) { return W / 2 + w / 2 + offset; };
    Places p;
    p.layout = layout;
    const auto both = [](int x1, int y1, int x2, int y2) {
        return PlacePair{QPoint(x1, y1), QPoint(x2, y2)};
    };

    // Pairs 120 pixels above and below row F. A shifts both probes left and M shifts the mask.
    const auto vertical = [&](int F) {
        p.word = both(left(g.wordWidth, -10), F - 120, left(g.wordWidth, -10), F + 120);
        p.arrowProbe =
            both(left(g.arrowProbeWidth, -A - 10), F - 120, left(g.arrowProbeWidth, -A - 10), F + 120);
        p.letterProbe =
            both(left(g.letterProbeWidth, -A - 10), F - 120, left(g.letterProbeWidth, -A - 10), F + 120);
        p.mask = both(rightEdge(g.maskWidth, M - 40), F - 120, rightEdge(g.maskWidth, M - 40), F + 120);
        p.picture1 = both(left(g.pictureWidth, -10), F - 120, left(g.pictureWidth, -10), F + 120);
        p.picture2 = both(left(g.pictureWidth, 200), F - 120, left(g.pictureWidth, 200), F + 120);
    };

    if (layout == 2) {
        p.fixation = QPoint(left(g.fixationWidth, -15), g.panelTop + 10);
        // Side-by-side pairs on fixed rows, left at -170 and right at 138. The distractor's pair
        // is swapped so it lands opposite the word, and picture2 shares picture1's places.
        p.word = both(left(g.wordWidth, -170), 68, left(g.wordWidth, 138), 68);
        p.distractor = both(left(g.distractorWidth, 138), 68, left(g.distractorWidth, -170), 68);
        p.arrowProbe = both(left(g.arrowProbeWidth, -161), 65, left(g.arrowProbeWidth, 146), 65);
        p.letterProbe = both(left(g.letterProbeWidth, -161), 65, left(g.letterProbeWidth, 146), 65);
        p.mask = both(rightEdge(g.maskWidth, -188), 65, rightEdge(g.maskWidth, 120), 65);
        p.picture1 = both(left(g.pictureWidth, -170), 68, left(g.pictureWidth, 138), 68);
        p.picture2 = p.picture1;
        p.box1 = QPoint(left(g.boxWidth, -160), g.panelTop);
        p.box2 = QPoint(left(g.boxWidth, 140), g.panelTop);
    } else if (layout == 4) {
        p.fixation = QPoint(left(g.fixationWidth, -15), g.panelTop + 10);
        const int top = p.fixation.y();
        // vertical(0) supplies only the x values. Every pair's y is then set to the fixation row,
        // and the distractor keeps its previous places.
        vertical(0);
        for (PlacePair *pair : {&p.word, &p.arrowProbe, &p.letterProbe, &p.mask, &p.picture1, &p.picture2}) {
            pair->first.setY(top);
            pair->second.setY(top);
        }
        p.distractor = distractorBefore;
        p.box1 = p.box2 = QPoint(left(g.boxWidth, -10), g.panelTop);
    } else {
        // The default vertical layout is centred on half the panel height, with the distractor on
        // fixed rows 145 and 15.
        const int F = g.panelHeight / 2;
        p.fixation = QPoint(left(g.fixationWidth, -10), F);
        vertical(F);
        p.distractor = both(left(g.distractorWidth, -10), 145, left(g.distractorWidth, -10), 15);
        p.box1 = QPoint(left(g.boxWidth, -10), F - 120);
        p.box2 = QPoint(left(g.boxWidth, -10), F + 120);
    }
    // The word sits 5 pixels below the probe's top in every layout.
    p.word.first.setY(p.arrowProbe.first.y() + 5);
    p.word.second.setY(p.arrowProbe.second.y() + 5);
    return p;
}

int chooseLayout(int stmdirection, NewAmp newAmp) {
    // stmdirection 3 draws a layout. A BiDirectional setting draws anew and NewControl forces 4,
    // overriding stmdirection either way.
    int layout = stmdirection == 3 ? 1 + Random(2) : stmdirection;
    if (newAmp == NewAmp::BiDirectional)
        layout = 1 + Random(2);
    else if (newAmp == NewAmp::NewControl)
        layout = 4;
    return layout;
}

QColor silver() {
    return QColor(192, 192, 192);
}

std::optional<QColor> cueColour(int programme, int code, int valence, int level, int clevelchange, int fixt,
                                const QColor &green, const QColor &red) {
    // A fixt of 2 gives silver before the programme is checked.
    if (fixt == 2) return silver();
    // Codes 1 to 3 give green and 4 to 6 give red. plain uses fixed colours and faded uses the
    // caller's.
    const auto plain = [&]() -> QColor {
        if (code >= 1 && code <= 3) return QColor(0, 255, 0);
        if (code >= 4 && code <= 6) return QColor(255, 0, 0);
        return silver();
    };
    const auto faded = [&]() -> QColor {
        if (code >= 1 && code <= 3) return green;
        if (code >= 4 && code <= 6) return red;
        return silver();
    };
    switch (programme) {
    case 3002:
    case 3052:
    case 3062:
    case 3071:
    case 3076:
    case 3079:
        return plain();
    case 3003:
    case 3053:
    case 3063:
    case 3074:
    case 3075:
    case 3078:
        // Faded once level reaches clevelchange, unless the valence is Neutral. The next group
        // fades on level alone, so programme 3040 at level 5 with clevelchange 4 and code 2 gives
        // the caller's green.
        return level >= clevelchange && valence != Neutral ? faded() : plain();
    case 3040:
    case 3041:
    case 3042:
    case 3044:
    case 3045:
    case 3050:
    case 3051:
    case 3060:
    case 3061:
        return level >= clevelchange ? faded() : plain();
    default:
        // nullopt leaves layoutTrial() using the form's fixation colour.
        return std::nullopt;
    }
}

ProbeGlyphs probeGlyphs(int ttype, int direction, int flanker) {
    ProbeGlyphs g;
    // Direction 1 takes the first text of each pair and any other direction takes the second.
    // Flanker 0 gives five equal glyphs, 1 gives a differing centre, and any other value gives a
    // single glyph.
    const bool up = direction == 1;
    if (ttype == 1) {
        g.mask = QStringLiteral("n");
        g.maskPointSize = 17;
        g.maskOffset = 11;
        g.buttonCaption = QStringLiteral("Left (E)          Right (F)");
        if (flanker == 0)
            g.probe = up ? QStringLiteral("EEEEE") : QStringLiteral("FFFFF");
        else if (flanker == 1)
            g.probe = up ? QStringLiteral("FFEFF") : QStringLiteral("EEFEE");
        else
            g.probe = up ? QStringLiteral("E") : QStringLiteral("F");
    } else {
        g.mask = QStringLiteral("u");
        g.buttonCaption = QStringLiteral("Left (UP)         Right (Down)");
        if (flanker == 0)
            g.probe = up ? QStringLiteral("hhhhh") : QStringLiteral("iiiii");
        else if (flanker == 1)
            g.probe = up ? QStringLiteral("iihii") : QStringLiteral("hhihh");
        else
            g.probe = up ? QStringLiteral("h") : QStringLiteral("i");
    }
    return g;
}

void placeElements(TrialDisplay &d, int probePlace, int code) {
    const Places &p = d.places;
    // Codes 1 to 3 and 7 to 9 put the word on the probe's side and other codes put it opposite.
    // With probePlace 1 and code 5, the probe takes the first place and the word the second.
    const bool validCode = (code >= 1 && code <= 3) || (code >= 7 && code <= 9);
    const bool probeFirst = probePlace == 1;
    const bool wordFirst = probeFirst == validCode;
    const auto at = [](const PlacePair &pair, bool first) { return first ? pair.first : pair.second; };
    d.fixationAt = p.fixation;
    d.arrowProbeAt = at(p.arrowProbe, probeFirst);
    d.letterProbeAt = at(p.letterProbe, probeFirst);
    d.maskAt = at(p.mask, probeFirst);
    d.wordAt = at(p.word, wordFirst);
    // Distractor and pictures follow the word's side, while fixation and boxes have one place
    // each.
    d.distractorAt = at(p.distractor, wordFirst);
    d.picture1At = at(p.picture1, wordFirst);
    d.picture2At = at(p.picture2, wordFirst);
    d.box1At = p.box1;
    d.box2At = p.box2;
}

} // namespace vesk::attention

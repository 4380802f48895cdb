/*
 * Checks a comma-separated picture list and runs its presentation through an abstract Presenter,
 * keeping the list format out of the widgets. parse runs first. present then walks its PicLine
 * values in the order trialOrder returns and, when markers are on, sends the classMarker code as
 * each picture appears.
 */
#include "tasks/questionnaires/picrating.h"

#include "app/kelpounit.h"
#include "app/rng.h"
#include "tasks/trialorder.h"

namespace vesk::picrating {

Parsed parse(const QStringList &lines) {
    Parsed out;
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        text.remove(QLatin1Char('\r'));
        // Only a blank final line is skipped, so a trailing line break adds no line; other blank
        // lines still meet the field check.
        if (text.trimmed().isEmpty() && i == lines.size() - 1) break;
        QStringList f;
        ParseDelimited(f, text, QStringLiteral(","));
        // Any failure clears the lines already accepted, so the caller gets the whole list or none
        // of it. Messages count lines and fields from 1.
        const auto fail = [&](const QString &what) {
            out.error = QStringLiteral("Picture list line %1: %2.").arg(i + 1).arg(what);
            out.lines.clear();
        };
        if (f.size() < kMinFields) {
            fail(QStringLiteral("it needs at least %1 fields").arg(kMinFields));
            return out;
        }
        bool okClass = false, okMode = false;
        PicLine l{text, f[1].trimmed(), f[2].trimmed().toInt(&okClass), f[3].trimmed().toInt(&okMode), {}};
        if (!okClass) {
            fail(QStringLiteral("field 3 (class) is not a number"));
            return out;
        }
        if (!okMode) {
            fail(QStringLiteral("field 4 (caption mode) is not a number"));
            return out;
        }
        // Mode 1 takes f[4] and mode 2 takes f[5]. A missing field gives an empty caption, as does
        // any other mode.
        if (l.captionMode == 1 || l.captionMode == 2) l.caption = f.value(3 + l.captionMode);
        out.lines.push_back(l);
    }
    return out;
}

// Example: a threat picture (class 2) marks "T" with LabJack value 4 in one condition and 3 in
// several.
std::optional<ClassMarker> classMarker(int cls, Mode mode) {
    const bool one = mode == Mode::OneCondition;
    switch (cls) {
    case 1:
        return ClassMarker{QStringLiteral("P"), one ? 8 : 4};
    case 2:
        return ClassMarker{QStringLiteral("T"), one ? 4 : 3};
    case 3:
        return ClassMarker{QStringLiteral("U"), 2};
    default:
        return std::nullopt;
    }
}

void present(Presenter &p, const std::vector<PicLine> &lines, int randomize, const Timing &t, Mode mode,
             const kit::Stamp &stamp, const QString &definition, int first) {
    const int n = static_cast<int>(lines.size());
    // Only a full shuffle reseeds and reorders; a block size presents the list in its own order.
    if (randomize == 1) Randomize();
    const std::vector<int16_t> order = trialOrder(randomize == 1 ? 1 : 0, n, kSwaps);
    for (int j = 0; j < n; ++j) {
        const PicLine &l = lines[static_cast<size_t>(order[static_cast<size_t>(j)])];
        p.showNumber(QStringLiteral("Use number %1 for your rating").arg(j + 1));
        p.loadPicture(l.picture);
        p.textMarker(QString::fromLatin1(kOnsetMarker), kOnsetLabJack);
        p.showFixation(true);
        p.wait(t.fixMs);
        p.showCaption(l.caption);
        p.wait(t.captionMs);
        p.showFixation(false);
        p.showCaption({});
        // The class marker goes out at picture onset, while the onset marker went out before the
        // fixation cross.
        if (t.classMarkers)
            if (const auto m = classMarker(l.cls, mode)) p.textMarker(m->text, m->labjack);
        p.showPicture(true);
        p.wait(t.pictureMs);
        p.showPicture(false);
        if (mode == Mode::OneCondition)
            p.trialLine(QStringLiteral("%1,%2").arg(j + 1).arg(l.line));
        else
            p.trialLine(QStringList{QString::number(first), stamp.sid, stamp.sida, stamp.session,
                                    kit::nowText(), stamp.version, definition, l.line}
                            .join(QLatin1Char(',')));
    }
}

} // namespace vesk::picrating

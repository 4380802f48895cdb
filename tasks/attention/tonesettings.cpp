/*
 * Checks the sound dialog's texts and does the tone arithmetic: the factor that maps a bias score
 * back to the base frequency, and the level-change pitch.
 */
#include "tasks/attention/tonesettings.h"

#include <climits>
#include <cmath>

namespace vesk::attention {

std::optional<int> toneFactor(double frequency, double score) {
    if (score == 0 || !std::isfinite(score) || !std::isfinite(frequency)) return std::nullopt;
    // Truncates toward zero. 700 / -17.5 gives -40, which maps back exactly. 700 / -30 gives -23,
    // which maps back to 690 Hz.
    const double f = std::trunc(frequency / score);
    if (!std::isfinite(f) || f > INT_MAX || f < INT_MIN) return std::nullopt;
    return static_cast<int>(f);
}

QString checkTone(const QString &frequencyText, const QString &durationText, double *frequency,
                  int *durationMs) {
    // Duration is checked first, so only its message comes back when both are bad. Nothing is
    // written out unless both pass.
    bool ok = false;
    const int d = durationText.trimmed().toInt(&ok);
    if (!ok || d < 1 || d > 10000)
        return QStringLiteral("Duration (ms) must be a whole number from 1 to 10000.");
    const double f = frequencyText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(f) || f <= 0 || f > 20000)
        return QStringLiteral("Frequency (Hz) must be a number above 0 and at most 20000.");
    if (frequency) *frequency = f;
    if (durationMs) *durationMs = d;
    return {};
}

double levelToneFrequency(const ToneSettings &s, int level) {
    return s.frequency + 10.0 * level;
}

} // namespace vesk::attention

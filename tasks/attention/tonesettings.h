#pragma once
// The feedback-tone settings the game reads (the sound dialog holds and edits them),
// and the arithmetic of its recommended factors.
#include <QString>
#include <optional>

namespace vesk::attention {

struct ToneSettings {
    double frequency = 700; // Hz
    int durationMs = 200;
    double posFactor = -40, negFactor = -40; // tone frequency = factor x bias score
    bool posEveryTrial = false, posOnLevel = false;
    bool negEveryTrial = false, negOnLevel = false;
    static constexpr double kVolume = 0.4;
};

// trunc(frequency / score), so factor x score gives back about the base frequency;
// nullopt for a score of 0, a score not yet computed (not finite) or a factor that
// does not fit a whole number.
std::optional<int> toneFactor(double frequency, double score);

// Checks the dialog's texts: a duration of 1 to 10000 ms and a frequency above 0 Hz
// and at most 20000 Hz. Returns the message for a value that is refused.
QString checkTone(const QString &frequencyText, const QString &durationText, double *frequency,
                  int *durationMs);

// The tone of a level change: the base frequency raised by 10 Hz a level.
double levelToneFrequency(const ToneSettings &s, int level);

} // namespace vesk::attention

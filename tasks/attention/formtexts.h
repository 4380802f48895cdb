#pragma once
// The texts and programme rules the attention-training form shows when it is laid
// out: captions with the participant code, the bias header, the label captions, and
// which programmes lock the options or use the study's web pages.
#include <QString>
#include <QStringList>

namespace vesk::attention {

// The eighteen captions of the summary label, one per line.
QStringList summaryCaptions();
// The current-trial label's empty captions.
QString currentTrialCaptions();

// The bias header for a programme, or an empty string when it stays as designed.
// `hideAllBiasLabels` is set for the programmes that show only the attention control
// (negative, positive, neutral and total labels hidden); `hideNeutralTotalColour` for
// those that show negative and positive bias only.
struct BiasHeader {
    QString text;
    bool hideAllBiasLabels = false;
    bool hideNeutralTotalColour = false;
};
BiasHeader biasHeader(int programme);

// The form caption with the participant code appended, or the training-study caption.
QString captionWithCode(const QString &caption, int programme, const QString &code);
// Programmes whose caption is the training-study one; they also show the leaderboard.
bool isTrainingStudyProgramme(int programme);
// Programmes whose options are fixed: cue off, words, away and toward on, all locked.
bool hasLockedOptions(int programme);
// Programmes whose instructions come from the study's web pages when online.
bool usesWebInstructions(int programme);

} // namespace vesk::attention

/*
 * Builds the fixed texts of the attention-training form and answers which programme lists a
 * programme number belongs to. Each function stands alone, keeps no state and gets its answer from
 * programmes::among checked against one named list, so the same number can be in several lists at
 * once.
 */
#include "tasks/attention/formtexts.h"

#include "curriculum/programmes.h"

#include <algorithm>
#include <initializer_list>

namespace vesk::attention {

namespace {} // namespace

// The eighteen captions come in the order the summary label shows its lines; only the last has no
// colon and no trailing space.
QStringList summaryCaptions() {
    return {QStringLiteral("Total points: "),
            QStringLiteral("Level: "),
            QStringLiteral("Trials at this level: "),
            QStringLiteral("Total trials: "),
            QStringLiteral("Overall rt: "),
            QStringLiteral("Overall SD: "),
            QStringLiteral("Congruent rt: "),
            QStringLiteral("Congruent SD: "),
            QStringLiteral("Congruent trials: "),
            QStringLiteral("Incongruent rt: "),
            QStringLiteral("Incongruent SD: "),
            QStringLiteral("Incongruent trials: "),
            QStringLiteral("Negative invalid rt: "),
            QStringLiteral("Neutral invalid rt: "),
            QStringLiteral("Positive valid rt: "),
            QStringLiteral("Neutral valid rt: "),
            QStringLiteral("Green rt: "),
            QStringLiteral("Red rt")};
}

QString currentTrialCaptions() {
    // The four captions are separated by LF CR pairs, in that order, not by CR LF.
    return QStringLiteral("Reponse latency: \n\rAccuracy: \n\rMask Speed: \n\rWindow Accuracy: ");
}

BiasHeader biasHeader(int programme) {
    // A programme in neither list gets the default header: empty text and both flags false.
    BiasHeader h;
    // The first matching list wins, so a programme in the attention-control list never reaches the
    // positive-bias check.
    if (programmes::among(programmes::kAttentionControlGame, programme)) {
        h.text =
            QStringLiteral("Level") + QString(62, QLatin1Char(' ')) + QStringLiteral("Attention Control");
        h.hideAllBiasLabels = true;
    } else if (programmes::among(programmes::kPositiveBiasGame, programme)) {
        h.text = QStringLiteral("Level      Neg Bias        Pos Bias");
        h.hideNeutralTotalColour = true;
    }
    return h;
}

bool isTrainingStudyProgramme(int programme) {
    return programmes::among(programmes::kTrainingStudy, programme);
}

// Training-study programmes drop the given caption and use a fixed one; every other programme
// keeps its caption and gets the code appended between star markers.
QString captionWithCode(const QString &caption, int programme, const QString &code) {
    if (isTrainingStudyProgramme(programme))
        return QStringLiteral("Posform    ****  TRAIN STUDY...      My bonus code  = :   ") + code +
               QStringLiteral("      ***");
    return caption + QStringLiteral("    ***  My Code  = :   ") + code + QStringLiteral("      ***");
}

bool hasLockedOptions(int programme) {
    return programmes::among(programmes::kLockedGameOptions, programme);
}

bool usesWebInstructions(int programme) {
    return programmes::among(programmes::kWebInstructions, programme);
}

} // namespace vesk::attention

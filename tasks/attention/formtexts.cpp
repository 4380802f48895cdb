#include "tasks/attention/formtexts.h"

#include <algorithm>
#include <initializer_list>

namespace vesk::attention {

namespace {
bool among(int programme, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), programme) != list.end();
}
} // namespace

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
    return QStringLiteral("Reponse latency: \n\rAccuracy: \n\rMask Speed: \n\rWindow Accuracy: ");
}

BiasHeader biasHeader(int programme) {
    BiasHeader h;
    if (among(programme, {3002, 3052, 3062, 3071, 3076, 3079})) {
        h.text =
            QStringLiteral("Level") + QString(62, QLatin1Char(' ')) + QStringLiteral("Attention Control");
        h.hideAllBiasLabels = true;
    } else if (among(programme, {3003, 3053, 3063, 3074, 3075, 3078})) {
        h.text = QStringLiteral("Level      Neg Bias        Pos Bias");
        h.hideNeutralTotalColour = true;
    }
    return h;
}

bool isTrainingStudyProgramme(int programme) {
    return among(programme, {3062, 3063, 3071, 3074, 3075, 3076, 3078, 3079});
}

QString captionWithCode(const QString &caption, int programme, const QString &code) {
    if (isTrainingStudyProgramme(programme))
        return QStringLiteral("Posform    ****  TRAIN STUDY...      My bonus code  = :   ") + code +
               QStringLiteral("      ***");
    return caption + QStringLiteral("    ***  My Code  = :   ") + code + QStringLiteral("      ***");
}

bool hasLockedOptions(int programme) {
    return programme == 155 || programme == 156;
}

bool usesWebInstructions(int programme) {
    return among(programme, {3002, 3003, 3040, 3041, 3044, 3045, 3050, 3051, 3052, 3053, 3054, 3055,
                             3060, 3061, 3062, 3063, 3064, 3065, 3071, 3074, 3075, 3076, 3078, 3079});
}

} // namespace vesk::attention

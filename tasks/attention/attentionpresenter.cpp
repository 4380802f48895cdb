/*
 * Gives each Stimulus value its enumerator name as text, for use wherever a stimulus has to be
 * named in words.
 */
#include "tasks/attention/attentionpresenter.h"

namespace vesk::attention {

const char *stimulusName(Stimulus s) {
    switch (s) {
    case Stimulus::Panel:
        return "Panel";
    case Stimulus::Fixation:
        return "Fixation";
    case Stimulus::Word:
        return "Word";
    case Stimulus::Distractor:
        return "Distractor";
    case Stimulus::Pictures:
        return "Pictures";
    case Stimulus::Probe:
        return "Probe";
    case Stimulus::Mask:
        return "Mask";
    case Stimulus::CueStars:
        return "CueStars";
    case Stimulus::Target:
        return "Target";
    case Stimulus::ResponseButton:
        return "ResponseButton";
    case Stimulus::Instructions:
        return "Instructions";
    case Stimulus::InformationPanels:
        return "InformationPanels";
    }
    // Reached only by a value outside the listed enumerators, which gets "?".
    return "?";
}

} // namespace vesk::attention

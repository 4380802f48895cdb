#pragma once
// What the hub launches: the study-order battery of "Click when Ready" by
// programme, the experimenter's launch buttons and choice groups. Pure data, so a
// new task needs no change to the hub's code.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vesk {

// How a launch is carried out, beyond "locate the definition, show the form, hide the hub".
struct LaunchOptions {
    bool hideLesson = false;     // the lesson form is hidden instead of the hub
    bool chooseTextFile = false; // a text file is chosen first (programme folder, "Text files (*.txt)|*.txt")
    QString idiographicFlag;     // "dphave", "wmhave" or "imphave": 0 shows the word-entry panel first
    std::optional<int> biasType; // attention training: bias-type choice index
    std::optional<bool> towardPositive, awayFromThreat;
    bool secondStartButton = false; // imagery form: its second start button shown
    int symptomPage = 0;            // symptom-assessment form: the only page shown (1-based), 0 = as it is
};

struct ReadyLaunch {
    int program = 0;
    QStringList definitions; // several: one is drawn at random with equal chances
    QString form;            // instance name of the form shown ("lessons" forms: "Lesson", "Assess")
    LaunchOptions options;
};

// The dispatch of "Click when Ready"; nullptr for a programme that does nothing.
const ReadyLaunch *readyLaunchFor(int program);
const std::vector<ReadyLaunch> &readyLaunchTable();
// The definition a launch runs: the only one, or one drawn with equal chances.
QString drawDefinition(const ReadyLaunch &launch);

// Experimenter launch buttons: one per definition, grouped by form.
struct LaunchButton {
    QString caption;    // the button's text (the definition name unless given)
    QString definition; // the definition located
    QString form;       // instance name of the task form
    LaunchOptions options;
};
const std::vector<LaunchButton> &experimenterButtons();

// Experimenter choice groups: choosing an item launches at once.
struct ChoiceGroup {
    QString caption;
    QString form;
    std::vector<std::pair<QString, QString>> items; // caption, definition
};
const std::vector<ChoiceGroup> &choiceGroups();

// Items of "Change Study": programme numbers with a short study name.
const std::vector<std::pair<int, QString>> &changeStudyItems();

} // namespace vesk

/*
 * Holds the definition editor's settings pages as one constant table and derives text from it.
 * editorSettingsPages builds the table once and returns the same reference on every call.
 * labelBlock turns one group into the text placed beside its boxes. editorHelpText lists every
 * field with its column and meaning, after a fixed introduction. secretColumns is a fixed list,
 * kept apart from the table's secret flags, and nothing here touches the database itself.
 */
#include "data/expeditorfields.h"

#include <QStringList>

namespace vesk {

// A function-local static: built on the first call (thread-safe under C++11) and kept until exit,
// so callers may hold the returned reference. The editor pages and the help text both read this
// table, so changing an entry changes both.
const std::vector<EditorPage> &editorSettingsPages() {
    // Order matters at two levels. Pages appear as sub-pages in this order. Within a group, fields
    // run top to bottom in the same order as the lines labelBlock produces, so each label sits
    // beside its own column's box. Fields written with three values take secret = false from the
    // member default; in this table only password1 sets it. A group with a null title is the
    // page's own column; only the Simulation page has more than one group, four of them framed.
    static const std::vector<EditorPage> pages = {
        {"Timing",
         "TimingSheet",
         {{nullptr,
           {{"isi", "Inter stimulus interval (IS):", "inter-stimulus interval, ms"},
            {"PrimeD", "Prime duration:", "prime duration, ms"},
            {"MaskD", "Mask duration:", "mask duration, ms"},
            {"MinRT", "Minimum va lid RT:", "shortest response time counted as valid, ms"},
            {"MaxRT", "Maximum valid RT:", "longest response time counted as valid, ms"},
            {"PtTISI", "Prime to target ISI:", "prime-to-target interval, ms"},
            {"FixD", "Fixation duration:", "fixation duration, ms"}}}}},
        {"Input device, trial types, and fixation",
         "InputSheet",
         {{nullptr,
           {{"fixt", "Fixation Type", "fixation type; in several tasks the fixation jitter"},
            {"idiographic", "Idiographic Stimuli",
             "use participant-specific material or adaptive difficulty (task-specific)"},
            {"stypes", "Stimuli Type", "stimulus type (task-specific code)"},
            {"Leaveon", "Leave on", "what stays on screen / kind of feedback (task-specific)"},
            {"DoubleS", "Double Stimuli", "two stimuli or number of words shown (task-specific)"},
            {"InputDev", "Input Device",
             "input device code: mouse, keyboard, joystick start (task-specific)"},
            {"whatisit", "What is presented", "what is presented: 0 pictures, 1 words, 3 idiographic"},
            {"stmdirection", "Stimuli Direction",
             "layout of stimuli: 1 vertical, any other value horizontal"},
            {"distchange", "Distance change", "step of the distance change between levels"},
            {"shadechange", "Shade Change", "step of the shade change between levels"},
            {"respwindow", "Response window",
             "number of recent trials over which the moving accuracy is taken"},
            {"whatexp", "What Experiment", "which variant a multi-purpose task form runs"},
            {"framewidth", "Frame width",
             "trial time-out: 0 waits for the response, otherwise the trial ends after this time"},
            {"ttype", "Target Type", "target type"},
            {"awaythreat", "Away from Threat", "train attention away from threat"},
            {"towardpos", "Toward postive:", "train attention toward positive"}}}}},
        {"Begin, end, break, and level change for trials",
         "BeginSheet",
         {{nullptr,
           {{"break", "Break", "trials before a rest break; 0 = no breaks"},
            {"initial", "Initial", "starting value (level or trial) of the task"},
            {"end", "End", "when to stop: 0 = all trials, n = after n trials"},
            {"randomize", "Randomize", "1 = shuffle the trial list, 0 = use the listed order"},
            {"breakD", "Break Duration", "length of a rest break"},
            {"rlevelchange", "Repeat Level Change", "trials after which the level is reconsidered"},
            {"clevelchange", "Color Level Change", "level at which colours change"},
            {"alevelchange", "Arrow level change", "level at which one arrow becomes five"},
            {"winaccu", "Window Accuracy Rate", "accuracy required over the response window"},
            {"tottrials", "Total Trials", "total number of trials"},
            {"mlevelchange", "Mask Level Change", "level at which the mask is introduced"},
            {"autosave", "Auto save", "save results automatically"},
            {"dosound", "Do sound", "play sounds"},
            {"blevelchange", "Bias Level Change",
             "level at which accuracy-driven change turns into bias-driven change"}}}}},
        {"Simulation",
         "SimulationSheet",
         {{nullptr,
           {{"simulate",
             "Simulate Yes/No:", "0 no simulated participant, 1 simulate and show everything, 2 fast"},
            {"simaccu", "Simulate Accu:", "accuracy of the simulated participant, %"},
            {"simmeanrt", "Simulate mean RT :", "mean response time of the simulated participant, ms"},
            {"simsd", "Simulate SD:", "its standard deviation, ms"}}},
          {"Threat",
           {{"simVTR", "Valid reward", "ms added to simulated responses: valid cue, threat word, reward"},
            {"simVTP", "Valid punish", "valid cue, threat word, cost"},
            {"somVTNC", "Valid no cost", "valid cue, threat word, no points"},
            {"simIVTR", "Invalid reward", "invalid cue, threat word, reward"},
            {"simIVTP", "Invalid punish", "invalid cue, threat word, cost"},
            {"simIVTNC", "Invalid no cost", "invalid cue, threat word, no points"}}},
          {"Positive",
           {{"simVPR", "Valid reward", "valid cue, positive word, reward"},
            {"simVPP", "Valid punish", "valid cue, positive word, cost"},
            {"simVPNC", "Valid no cost", "valid cue, positive word, no points"},
            {"simIVPR", "Invalid reward", "invalid cue, positive word, reward"},
            {"simIVPP", "Invalid punish", "invalid cue, positive word, cost"},
            {"simIVPNC", "Invalid no cost", "invalid cue, positive word, no points"}}},
          {"Neutral",
           {{"simVUR", "Valid reward", "valid cue, neutral word, reward"},
            {"simVUP", "Valid punish", "valid cue, neutral word, cost"},
            {"simVUNC", "Valid no cost", "valid cue, neutral word, no points"},
            {"simIVUR", "Invalid reward", "invalid cue, neutral word, reward"},
            {"simIVUP", "Invalid punish", "invalid cue, neutral word, cost"},
            {"simIVUNC", "Invalid no cost", "invalid cue, neutral word, no points"}}},
          {"Flanker",
           {{"simflankert", "Threat", "ms added to simulated flanker responses, threat flankers"},
            {"simflankerp", "Positive", "positive flankers"},
            {"simflankeru", "Neutral", "neutral flankers"}}}}},
        {"Imaging (TMS, fMRI)",
         "ImagingSheet",
         {{nullptr,
           {{"TMS", "TMS:", "TMS mode"},
            {"FMRI", "fMRI:", "fMRI mode"},
            {"EEG", "EEG:", "event markers: 0 none, 1 serial, 2 parallel, 3 USB (LabJack), 4 LSL"}}}}},
        {"Display",
         "DisplaySheet",
         {{nullptr,
           {{"dispcolor", "Form color", "background colour code"},
            {"doboxes", "Box color", "box colour code"},
            {"probecolor", "Probe color", "probe colour and size c.ss"},
            {"fixationcolor", "Fixation color", "fixation colour and size c.ss"},
            {"wordcolor", "Word color", "word colour and size c.ss"},
            {"boxborder", "Box border", "box border colour code"},
            {"stretchpic", "Stretch Picture (0: No, 1: yes)", "stretch pictures to their frame"},
            {"autosizepic", "Auto size Picture (0: No, 1: yes)", "size the frame to the picture"},
            {"widepic", "Width of Picture", "picture frame width, pixels"},
            {"heightpic", "Height of Picture", "picture frame height, pixels"}}}}},
        {"Data server",
         "ServerSheet",
         {{nullptr,
           {{"cserver1", "Data Server IP:", "address of the data server"},
            {"username1", "Username:", "account on the data server"},
            {"password1", "Password:", "password of that account", true}}}}},
    };
    return pages;
}

// Joins the labels with one blank line between them and none after the last. The Timing group's
// first two fields give "Inter stimulus interval (IS):\n\nPrime duration:". A group with no fields
// gives an empty string. Labels are read as Latin-1.
QString labelBlock(const EditorGroup &group) {
    QStringList lines;
    for (const EditorField &f : group.fields)
        lines << QString::fromLatin1(f.label);
    return lines.join(QStringLiteral("\n\n"));
}

// A fixed list, not derived from the secret flags in the table. Besides password1, it names
// password2 and password3, which no page here holds.
QStringList secretColumns() {
    return {QStringLiteral("password1"), QStringLiteral("password2"), QStringLiteral("password3")};
}

// Built fresh on each call: the fixed introduction, then one section per page in table order, so a
// field added to the table appears in the help with no other change.
QString editorHelpText() {
    QString t = QStringLiteral(
        "Experiment definitions\n\n"
        "Every task runs from one experiment definition, a row of the definitions table found by its name. "
        "The hub looks a definition up by the exact name of the button's task; only when no definition has "
        "that name does the first one whose name begins with it count. Add a definition with the navigator's "
        "insert button, fill it in and post it; delete it with the navigator's delete button. Values are not "
        "checked here: a task that cannot use a value says which definition and column hold it when it "
        "starts.\n\n"
        "Trials: the trial list, one trial per line, comma-separated; the line above it names its columns. "
        "Instructions, Debrief and Description hold the texts shown before the task, after it, and the "
        "description of the study. Idiographic data edits the signed-in participant's own material.\n\n"
        "Colour codes: 0 black, 1 grey, 2 blue, 3 red, 4 green, 5 yellow. Probe, fixation and word colours "
        "hold colour and font size together: 2.36 is blue at size 36.\n");
    for (const EditorPage &p : editorSettingsPages()) {
        // Each page section starts with a blank line and its title on a line of its own.
        t += QStringLiteral("\n%1\n").arg(QString::fromLatin1(p.title));
        for (const EditorGroup &g : p.groups)
            for (const EditorField &f : g.fields) {
                QString label = QString::fromLatin1(f.label);
                // Fields of a framed group carry the group title because several groups reuse the
                // same labels. simVTR and simVPR are both "Valid reward" and come out as "  Threat
                // · Valid reward (simVTR): ..." and "  Positive · Valid reward (simVPR): ...".
                // Fields in the page's own column keep the bare label.
                if (g.title) label = QString::fromLatin1(g.title) + QStringLiteral(" · ") + label;
                // Each line is indented two spaces and names the column in brackets. Secret fields
                // are listed too, but only by column and meaning, since the table holds no values.
                t += QStringLiteral("  %1 (%2): %3\n")
                         .arg(label, QString::fromLatin1(f.column), QString::fromLatin1(f.meaning));
            }
    }
    return t;
}

} // namespace vesk

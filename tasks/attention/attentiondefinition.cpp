/*
 * Reads one experiment definition into AttentionDefinition in stages, stopping early by variant.
 * whatexp 1 keeps only the first four columns. Variants 2 and 4 add the display and response
 * settings plus PtTISI. Any other variant reads the full set, and the simulation columns only when
 * simulate is 1 or more. Every number passes through definitionInteger or definitionDecimal, which
 * get the definition name, column name and raw text. attentionSpec supplies the trial-list rules
 * checked when a run starts.
 */
#include "tasks/attention/attentiondefinition.h"

namespace vesk::attention {

AttentionDefinition readAttentionDefinition(const QString &name, const ColumnLookup &column) {
    AttentionDefinition d;
    d.name = name;
    // Each lambda looks up a column by its stored name and converts it. An error from the helper
    // ends the read at that column, so later columns are not read.
    const auto integer = [&](const char *c) {
        return definitionInteger(name, QString::fromLatin1(c), column(QString::fromLatin1(c)));
    };
    const auto decimal = [&](const char *c) {
        return definitionDecimal(name, QString::fromLatin1(c), column(QString::fromLatin1(c)));
    };

    d.whatexp = integer("whatexp");
    // The trial list and the instructions are kept as raw text; the trial lines are checked later,
    // when a run starts.
    d.trials = column(QStringLiteral("trials"));
    d.inst = column(QStringLiteral("inst"));
    d.randomize = integer("randomize");
    if (d.whatexp == 1) return d; // the word-cue task reads nothing more

    d.EEG = integer("EEG");
    d.MinRT = integer("MinRT");
    d.MaxRT = integer("MaxRT");
    d.framewidth = integer("framewidth");
    d.PrimeD = integer("PrimeD");

    d.fixt = integer("fixt");
    d.InputDev = integer("InputDev");
    d.rlevelchange = integer("rlevelchange");
    d.winaccuText = column(QStringLiteral("winaccu"));
    d.winaccu = decimal("winaccu");
    d.Leaveon = integer("Leaveon");
    d.dispcolor = integer("dispcolor");
    d.fixationcolor = decodeColourAndSize(decimal("fixationcolor"));
    d.wordcolor = decodeColourAndSize(decimal("wordcolor"));
    // Flanker variants stop after PtTISI. FixD, MaskD, the c/a/m/b level steps and the simulation
    // values keep their defaults.
    if (d.whatexp == 2 || d.whatexp == 4) {
        d.PtTISI = integer("PtTISI");
        return d;
    }

    d.FixD = integer("FixD");
    d.MaskD = integer("MaskD");
    d.stypes = integer("stypes");
    d.idiographic = integer("idiographic");
    d.DoubleS = integer("DoubleS");
    d.whatisit = integer("whatisit");
    d.respwindowStored = integer("respwindow");
    // The check uses the stored value: 0 or less throws. For example, 250 passes, stays 250 in
    // respwindowStored, and is used as 100.
    if (d.respwindowStored < 1)
        throw DefinitionError(name, QStringLiteral("respwindow"), column(QStringLiteral("respwindow")),
                              QStringLiteral("a window length of 1 to 100 trials"));
    d.respwindow = std::min(d.respwindowStored, 100);
    d.stmdirection = integer("stmdirection");
    d.ttype = integer("ttype");
    d.breakEvery = integer("break");
    d.endAfter = integer("end");
    d.clevelchange = integer("clevelchange");
    d.alevelchange = integer("alevelchange");
    d.mlevelchange = integer("mlevelchange");
    d.blevelchange = integer("blevelchange");
    d.autosave = integer("autosave");
    d.dosound = integer("dosound");
    d.simulate = integer("simulate");
    d.doboxes = integer("doboxes");
    d.boxborder = integer("boxborder");
    d.probecolor = decodeColourAndSize(decimal("probecolor"));
    // Below 1, `sim` keeps all its zeros.
    if (d.simulate >= 1) {
        SimulationParameters &s = d.sim;
        s.meanRt = integer("simmeanrt");
        s.sd = integer("simsd");
        s.accuracy = integer("simaccu");
        s.threatReward = integer("simVTR");
        s.threatCost = integer("simVTP");
        s.threatNone = integer("somVTNC");
        s.neutralReward = integer("simVUR");
        s.neutralCost = integer("simVUP");
        s.neutralNone = integer("simVUNC");
        s.positiveReward = integer("simVPR");
        s.positiveCost = integer("simVPP");
        s.positiveNone = integer("simVPNC");
        s.flankerNeutral = integer("simflankeru");
        s.flankerThreat = integer("simflankert");
        s.flankerPositive = integer("simflankerp");
    }
    return d;
}

// Case 3 asks of each line what startGame checks on its own list: valence 1 to 3 at index 2, a
// trial code 1 to 12 at index 4, and integers at indexes 3 and 5. Indexes count from 0 in the
// order of the case comments.
kit::TaskSpec attentionSpec(int whatexp) {
    kit::TrialRules t;
    switch (whatexp) {
    case 1: // word cue: id, word, place, trial code, direction, cue, duration
        t.minFields = 7;
        t.fields = {{3, kit::Integer}, {4, kit::Integer}, {5, kit::Integer}, {6, kit::Integer, 0}};
        break;
    case 2: // cue and flanker: ..., marker group, ..., cue, ..., duration
        t.minFields = 9;
        t.fields = {{4, kit::Integer, 1, 6}, {6, kit::Integer}, {8, kit::Integer, 0}};
        break;
    case 4: // flanker
        t.minFields = 5;
        t.fields = {{4, kit::Integer, 1, 6}};
        break;
    case 3: // the game: id, word, valence, place, trial code, direction[, word ms]
        t.minFields = 6;
        t.fields = {{2, kit::Integer, 1, 3}, {3, kit::Integer}, {4, kit::Integer, 1, 12}, {5, kit::Integer}};
        t.mayBeEmpty = true; // the game plays the participant's own list
        break;
    default:
        // An unknown whatexp yields a default TaskSpec rather than an error.
        return {};
    }
    // Set after the switch, so all four variants share the 1000-line limit.
    t.maxLines = 1000;
    return {.columns = {}, .trials = t};
}

} // namespace vesk::attention

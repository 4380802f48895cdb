/*
 * Finds the rules a task definition must pass and checks it against them. formOfDefinition finds
 * the form that runs the definition by its exact name in the launch tables: ready launches first,
 * then experimenter buttons, then choice groups, and the first match wins. specsByForm maps that
 * form's instance name to a function giving the task's spec, either a fixed one or one picked by a
 * column of the definition. specForDefinition lets any trial list be empty, and definitionProblem
 * runs kit::check, giving an empty message whenever no spec applies.
 */
#include "curriculum/definitionspecs.h"

#include "curriculum/launchtable.h"
#include "tasks/attention/attentiondefinition.h"
#include "tasks/dotprobe/aatengine.h"
#include "tasks/dotprobe/dprobeengine.h"
#include "tasks/dotprobe/peltoengine.h"
#include "tasks/further/blinkengine.h"
#include "tasks/further/iabengine.h"
#include "tasks/further/imageengine.h"
#include "tasks/further/lexdecengine.h"
#include "tasks/further/mprimeengine.h"
#include "tasks/further/negprimeengine.h"
#include "tasks/further/quarvengine.h"
#include "tasks/further/wmengine.h"
#include "tasks/inhibition/beepengine.h"
#include "tasks/inhibition/gambleengine.h"
#include "tasks/inhibition/ginhibengine.h"
#include "tasks/inhibition/stopsignalengine.h"
#include "tasks/interpretation/crtengine.h"
#include "tasks/interpretation/inttrainengine.h"

#include <functional>
#include <map>

namespace vesk::hub {

namespace {

// The column is read as a number and cut to a whole number, so "2.9" gives 2; a missing or
// non-numeric column gives 0.
int wholeNumber(const kit::TaskDefinition &d, const QString &column) {
    bool ok = false;
    const double v = d.text(column).trimmed().toDouble(&ok);
    return ok ? int(v) : 0;
}

using SpecOf = std::function<std::optional<kit::TaskSpec>(const kit::TaskDefinition &)>;

// The spec each task form passes to its run, by form instance name.
const std::map<QString, SpecOf> &specsByForm() {
    // Wraps a function returning a spec reference into a SpecOf that ignores the definition.
    const auto fixed = [](const kit::TaskSpec &(*spec)()) {
        return SpecOf([spec](const kit::TaskDefinition &) { return std::optional(spec()); });
    };
    // Built once, on the first call.
    static const std::map<QString, SpecOf> specs = {
        {"DPROBEform", fixed(&dprobe::spec)},
        {"aatform", fixed(&aat::spec)},
        {"Peltoform", fixed(&pelto::spec)},
        {"posForm",
         [](const kit::TaskDefinition &d) -> std::optional<kit::TaskSpec> {
             return attention::attentionSpec(wholeNumber(d, QStringLiteral("whatexp")));
         }},
        {"Inttrain",
         [](const kit::TaskDefinition &d) -> std::optional<kit::TaskSpec> {
             // An idiographic run plays the participant's sentences, not this list.
             if (wholeNumber(d, QStringLiteral("idiographic")) == 1) return std::nullopt;
             // With no spec, definitionProblem reports nothing, so an idiographic definition is
             // not checked.
             return inttrain::spec();
         }},
        {"CRTform", fixed(&crt::spec)},
        {"wmform", fixed(&wm::spec)},
        {"BlinkForm", fixed(&blink::spec)},
        {"negprime", fixed(&negp::spec)},
        {"IABform", fixed(&iab::spec)},
        {"lexdecform", fixed(&lexdec::spec)},
        {"quarvform", fixed(&quarv::spec)},
        {"MPRIME", fixed(&mprime::spec)},
        {"Imageform",
         [](const kit::TaskDefinition &d) -> std::optional<kit::TaskSpec> {
             return image::spec(wholeNumber(d, QStringLiteral("whatisit")));
         }},
        {"Ginhib", fixed(&ginhib::spec)},
        {"beepForm", fixed(&beep::spec)},
        {"gambleForm", fixed(&gamble::spec)},
        {"stopsignalform", fixed(&stopsignal::spec)},
    };
    return specs;
}

} // namespace

QString formOfDefinition(const QString &name) {
    // When a name appears in several tables, the first table searched decides the form.
    for (const ReadyLaunch &r : readyLaunchTable())
        if (r.definitions.contains(name)) return r.form;
    for (const LaunchButton &b : experimenterButtons())
        if (b.definition == name) return b.form;
    for (const ChoiceGroup &g : choiceGroups())
        for (const auto &item : g.items)
            if (item.second == name) return g.form;
    return {};
}

std::optional<kit::TaskSpec> specForDefinition(const kit::TaskDefinition &definition) {
    const auto it = specsByForm().find(formOfDefinition(definition.name()));
    // A form not in the map has no rules to check.
    if (it == specsByForm().end()) return std::nullopt;
    std::optional<kit::TaskSpec> spec = it->second(definition);
    // Only a spec with trial rules is changed; the lines present are still checked.
    if (spec && spec->trials) spec->trials->mayBeEmpty = true;
    return spec;
}

QString definitionProblem(const kit::TaskDefinition &definition) {
    const std::optional<kit::TaskSpec> spec = specForDefinition(definition);
    if (!spec) return {};
    return kit::check(definition, *spec).message;
}

QString definitionProblem(const QString &name, const QHash<QString, QString> &columns) {
    // Wraps the name and columns in a TaskDefinition and checks it like any other definition.
    return definitionProblem(kit::TaskDefinition(name, columns));
}

} // namespace vesk::hub

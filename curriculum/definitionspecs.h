#pragma once
// Which task's rules a definition must pass: the form it runs on (from the launch
// table) and that task's declared spec. Used where a study is made from sources,
// so a broken trial line is refused before any participant meets it.
#include "tasks/kit/taskdefinition.h"

#include <QString>
#include <optional>

namespace vesk::hub {

// Instance name of the form that runs the definition (exact name), "" when no
// launch names it.
QString formOfDefinition(const QString &name);

// The rules the definition's form checks at its start; nullopt when the form
// declares none or no form runs it. An empty trial list passes here (idiographic
// runs fill it from the participant's row); lines that are there are checked.
std::optional<kit::TaskSpec> specForDefinition(const kit::TaskDefinition &definition);

// Empty when the definition passes its task's rules, else the check's message
// (definition, line and field).
QString definitionProblem(const kit::TaskDefinition &definition);
// The same for a definition given as its name and columns (a study's sources).
QString definitionProblem(const QString &name, const QHash<QString, QString> &columns);

} // namespace vesk::hub

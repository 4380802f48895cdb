/*
 * Creates the program's forms, points the global database form at a new owned instance, and hides
 * every top-level window when built and destroyed.
 */
#include "support/globalforms.h"

#include <QApplication>

namespace vesk::test {

namespace {
TDBform *createdThenNew() {
    vesk::createForms();
    return new TDBform();
}
} // namespace

ProgramForms::ProgramForms() : dbform_(DBform, createdThenNew()) {
    hideAll();
}

ProgramForms::~ProgramForms() {
    hideAll();
}

void ProgramForms::hideAll() {
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
}

} // namespace vesk::test

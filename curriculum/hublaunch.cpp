// Launching a form from the hub: the forms are found by instance name among the
// program's forms, and the last request is kept (setLastLaunch) for the launched form to read.
#include "app/forms.h"
#include "curriculum/hublogic.h"
#include "data/definition.h"

#include <QWidget>

namespace vesk::hub {

QWidget *formByName(const QString &instanceName) {
    for (const FormEntry &e : createdForms()) {
        if (e.instance && e.instance->objectName() == instanceName) return e.instance;
    }
    return nullptr;
}

bool launchByName(const LaunchRequest &request, QWidget *hide) {
    QWidget *form = formByName(request.form);
    if (!form) return false;
    if (!request.definition.isEmpty() && !findDefinition(request.definition)) return false;
    setLastLaunch(request);
    form->show();
    form->raise();
    if (hide && hide != form) hide->hide();
    return true;
}

bool showForm(const QString &instanceName, QWidget *hide) {
    LaunchRequest r;
    r.form = instanceName;
    return launchByName(r, hide);
}

} // namespace vesk::hub

// Launching a form from the hub: the forms are found by instance name among the
// program's forms, and the last request is kept (setLastLaunch) for the launched form to read.
#include "app/forms.h"
#include "curriculum/hublogic.h"
#include "data/definition.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace vesk::hub {

QWidget *formByName(const QString &instanceName) {
    for (const FormEntry &e : createdForms()) {
        if (e.instance && e.instance->objectName() == instanceName) return e.instance;
    }
    return nullptr;
}

namespace {

bool anyWindowShown() {
    const auto shown = [](const QWidget *w) {
        return w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup;
    };
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), shown);
}

// Closing a form the hub opened never leaves an empty screen: once the close has
// been handled (the form may hand over to the thanks form or another), the hub is
// shown when no window is left.
class BackToHubOnClose : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Close)
            QTimer::singleShot(0, this, [] {
                if (anyWindowShown()) return;
                if (QWidget *hub = formByName(QStringLiteral("lessons"))) hub->show();
            });
        return QObject::eventFilter(watched, event);
    }
};

void leadBackToHubWhenClosed(QWidget *form) {
    const char *installed = "vesk_backToHubOnClose";
    if (form->objectName() == QLatin1String("lessons") || form->property(installed).toBool()) return;
    form->setProperty(installed, true);
    form->installEventFilter(new BackToHubOnClose(form));
}

} // namespace

bool launchByName(const LaunchRequest &request, QWidget *hide) {
    QWidget *form = formByName(request.form);
    if (!form) return false;
    if (!request.definition.isEmpty() && !findDefinition(request.definition)) return false;
    setLastLaunch(request);
    leadBackToHubWhenClosed(form);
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

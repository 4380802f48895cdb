#include "app/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <cstdio>

namespace vesk::ui {
namespace {
Responder g_responder;

QString answerName(const Answer &a) {
    if (!a.text.isEmpty()) return QStringLiteral("text:") + a.text;
    switch (a.button) {
    case QMessageBox::Ok:
        return QStringLiteral("ok");
    case QMessageBox::Cancel:
        return QStringLiteral("cancel");
    case QMessageBox::Yes:
        return QStringLiteral("yes");
    case QMessageBox::No:
        return QStringLiteral("no");
    default:
        return QString::number(a.button);
    }
}

Answer parseAnswer(const QString &word) {
    const QString w = word.trimmed();
    if (w.startsWith(QLatin1String("text:"))) return Answer::withText(w.mid(5));
    if (w.compare(QLatin1String("cancel"), Qt::CaseInsensitive) == 0) return Answer::cancel();
    if (w.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) return Answer::yes();
    if (w.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0) return Answer::no();
    return Answer::ok();
}

// Answers from VESK_DIALOG_ANSWERS, for scripted runs of the whole program.
bool installEnvironmentScript() {
    if (!qEnvironmentVariableIsSet("VESK_DIALOG_ANSWERS")) return false;
    auto queue = std::make_shared<std::deque<Answer>>();
    for (const QString &w :
         qEnvironmentVariable("VESK_DIALOG_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        queue->push_back(parseAnswer(w));
    g_responder = [queue](const Request &r) {
        Answer a;
        if (!queue->empty()) {
            a = queue->front();
            queue->pop_front();
        } else {
            a.text = r.value;
        }
        std::fprintf(stderr, "dialog: %s | %s -> %s\n", qPrintable(r.title), qPrintable(r.text),
                     qPrintable(answerName(a)));
        std::fflush(stderr);
        return a;
    };
    return true;
}

Answer ask(const Request &r) {
    static const bool scripted = installEnvironmentScript();
    (void)scripted;
    return g_responder(r);
}
} // namespace

Responder setResponder(Responder responder) {
    Responder previous = std::move(g_responder);
    g_responder = std::move(responder);
    return previous;
}

bool hasResponder() {
    static const bool scripted = installEnvironmentScript();
    (void)scripted;
    return static_cast<bool>(g_responder);
}

ScriptedDialogs::ScriptedDialogs() {
    previous_ = setResponder([this](const Request &r) {
        log_.push_back(r);
        if (answers_.empty()) {
            Answer a;
            a.text = r.value;
            return a;
        }
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

ScriptedDialogs::~ScriptedDialogs() {
    setResponder(std::move(previous_));
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const auto &r : log_)
        out << r.text;
    return out;
}

QMessageBox::StandardButton messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                       const QString &text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton) {
    if (hasResponder()) {
        Request r{Kind::Message, title, text, buttons, {}, {}};
        return ask(r).button;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowMessage(const QString &text) {
    messageBox(QApplication::activeWindow(), QMessageBox::NoIcon, QStringLiteral("VESK"), text);
}

QMessageBox::StandardButton MessageDlg(const QString &text, QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons) {
    return messageBox(QApplication::activeWindow(), icon, QStringLiteral("VESK"), text, buttons);
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value) {
    if (hasResponder()) {
        const Answer a =
            ask(Request{Kind::Input, caption, prompt, QMessageBox::Ok | QMessageBox::Cancel, value, {}});
        if (a.accepted) value = a.text;
        return a.accepted;
    }
    bool ok = false;
    const QString typed =
        QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = typed;
    return ok;
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue) {
    QString value = defaultValue;
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

static QString fileDialog(Kind kind, QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter) {
    if (hasResponder()) {
        const Answer a = ask(Request{kind, caption, {}, QMessageBox::Ok | QMessageBox::Cancel, dir, filter});
        return a.accepted ? a.text : QString();
    }
    switch (kind) {
    case Kind::OpenFile:
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    case Kind::SaveFile:
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    default:
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
    return fileDialog(Kind::OpenFile, parent, caption, dir, filter);
}
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) {
    return fileDialog(Kind::SaveFile, parent, caption, dir, filter);
}
QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) {
    return fileDialog(Kind::Directory, parent, caption, dir, {});
}

int execDialog(QDialog &dialog, const Request &request) {
    if (hasResponder()) return ask(request).accepted ? QDialog::Accepted : QDialog::Rejected;
    return dialog.exec();
}

} // namespace vesk::ui

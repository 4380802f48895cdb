#pragma once
// Every modal box, input box and file dialog of the program goes through this seam.
// Without a responder the real dialog is shown. Tests install a responder (or
// ScriptedDialogs); a process can be scripted with VESK_DIALOG_ANSWERS, a comma
// list such as "ok,cancel,text:Fred", each dialog then being logged on stderr.
#include <QMessageBox>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace vesk::ui {

enum class Kind { Message, Input, OpenFile, SaveFile, Directory, Custom };

struct Request {
    Kind kind = Kind::Message;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QString value; // an input box's default, a file dialog's folder
    QString filter;
};

struct Answer {
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QString text;         // an input box's text, a file dialog's path
    bool accepted = true; // false: Cancel / no file chosen
    static Answer ok() { return {}; }
    static Answer cancel() { return {QMessageBox::Cancel, {}, false}; }
    static Answer yes() { return {QMessageBox::Yes, {}, true}; }
    static Answer no() { return {QMessageBox::No, {}, false}; }
    static Answer withText(const QString &t) { return {QMessageBox::Ok, t, true}; }
};

using Responder = std::function<Answer(const Request &)>;
// Returns the previous responder.
Responder setResponder(Responder responder);
bool hasResponder();

// Answers dialogs from a queue (default: OK / accept the default) and records them.
class ScriptedDialogs {
  public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;
    void push(const Answer &a) { answers_.push_back(a); }
    const std::vector<Request> &log() const { return log_; }
    QStringList texts() const;
    void clear() { log_.clear(); }

  private:
    std::deque<Answer> answers_;
    std::vector<Request> log_;
    Responder previous_;
};

QMessageBox::StandardButton messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                       const QString &text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// A plain message with one OK button (the platform's ShowMessage).
void ShowMessage(const QString &text);
QMessageBox::StandardButton MessageDlg(const QString &text, QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons);
// Input box: true and the typed text in value on OK.
bool InputQuery(const QString &caption, const QString &prompt, QString &value);
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue);
QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
// A dialog built by the caller; under a responder it is not shown and the
// answer's button (as QDialog::Accepted / Rejected) is returned.
int execDialog(QDialog &dialog, const Request &request);

} // namespace vesk::ui

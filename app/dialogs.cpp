/*
 * Sends every message box, input box, file chooser and custom dialog through one responder
 * function when one is installed, and otherwise builds and runs the real Qt dialog. A responder
 * comes from setResponder, from a ScriptedDialogs object for as long as it lives, or from the
 * VESK_DIALOG_ANSWERS environment variable, which is read on the first check. Scripted answers are
 * used up in order, and once they run out the reply carries the request's own value as its text.
 * After a real box closes, the parent window is repainted at once.
 */
#include "app/dialogs.h"
#include "app/dialogboxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QSpacerItem>
#include <QStyle>
#include <cstdio>

namespace vesk::ui {
namespace {
Responder g_responder;

// For the log line: a text answer prints as text: followed by the text, and any button other than
// the four named ones prints as its number.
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

// The button words ignore case, but text: must be lowercase; any other word, ok or a misspelling
// alike, becomes Answer::ok().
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
    // Items are split on commas with empty ones skipped and then trimmed, so yes,,text:abc gives
    // two answers: yes, then the text abc.
    if (!qEnvironmentVariableIsSet("VESK_DIALOG_ANSWERS")) return false;
    auto queue = std::make_shared<std::deque<Answer>>();
    for (const QString &w :
         qEnvironmentVariable("VESK_DIALOG_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        queue->push_back(parseAnswer(w));
    // Each request is written to standard error with its title, text and the answer given, and
    // flushed so it stays in order with other output.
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
    // The static runs installEnvironmentScript at most once from this function before any
    // responder is called.
    static const bool scripted = installEnvironmentScript();
    (void)scripted;
    return g_responder(r);
}
} // namespace

// Returns the responder it replaced so the caller can put it back, as the ScriptedDialogs
// destructor does.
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
    // Each request is logged before it is answered, so texts() lists every message even after the
    // answers have run out.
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
    const Request r{Kind::Message, title, text, buttons, {}, {}};
    // Under a responder no box is built; otherwise the int from exec is taken as the standard
    // button that was pressed.
    const auto answer =
        hasResponder()
            ? ask(r).button
            : static_cast<QMessageBox::StandardButton>(buildBox(r, parent, icon, defaultButton)->exec());
    redrawUnderBox(parent);
    return answer;
}

void redrawUnderBox(QWidget *window) {
    // repaint draws at once instead of queuing a paint event, which matters while the caller
    // blocks the event loop.
    if (window && window->isVisible()) window->window()->repaint();
}

int titleBarWidth(const QWidget &window, const QString &title) {
    QFont font = window.font();
    font.setBold(true);
    // icon, three buttons and the bar's margins
    constexpr int kTitleBarControls = 130;
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarControls;
}

std::unique_ptr<QDialog> buildBox(const Request &r, QWidget *parent, QMessageBox::Icon icon,
                                  QMessageBox::StandardButton defaultButton) {
    // An input box gets its width from the line edit: title width minus twice the layout's left
    // margin, so a title needing 300 with a margin of 11 makes the edit at least 278 wide.
    if (r.kind == Kind::Input) {
        auto box = std::make_unique<QInputDialog>(parent);
        box->setWindowTitle(r.title);
        box->setLabelText(r.text);
        box->setTextValue(r.value);
        // The box lays itself out from its parts: the edit field carries the width.
        if (auto *edit = box->findChild<QLineEdit *>())
            edit->setMinimumWidth(titleBarWidth(*box, r.title) -
                                  2 * box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
        return box;
    }
    auto box = std::make_unique<QMessageBox>(icon, r.title, r.text, r.buttons, parent);
    box->setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
    // A message box sizes itself to its text; a spacer row keeps it as wide as its title.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(*box, r.title), 0, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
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
        // value changes only when the answer is accepted, so a cancel leaves the caller's text as
        // it was.
        const Answer a =
            ask(Request{Kind::Input, caption, prompt, QMessageBox::Ok | QMessageBox::Cancel, value, {}});
        if (a.accepted) value = a.text;
        return a.accepted;
    }
    const auto box =
        buildBox(Request{Kind::Input, caption, prompt, {}, value, {}}, QApplication::activeWindow());
    if (box->exec() != QDialog::Accepted) return false;
    value = static_cast<QInputDialog &>(*box).textValue();
    return true;
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue) {
    QString value = defaultValue;
    // A cancel returns defaultValue, while an accepted empty entry returns an empty string.
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

static QString fileDialog(Kind kind, QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter) {
    // Under a responder the request carries dir as its value and filter as its last field, and a
    // refusal gives an empty path, as a cancelled chooser does.
    if (hasResponder()) {
        const Answer a = ask(Request{kind, caption, {}, QMessageBox::Ok | QMessageBox::Cancel, dir, filter});
        return a.accepted ? a.text : QString();
    }
    switch (kind) {
    case Kind::OpenFile:
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    case Kind::SaveFile:
        return QFileDialog::getSaveFileName(parent, caption, dir, filter);
    // Any other kind asks for a folder and ignores the filter.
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

// With a responder the dialog is never shown: only accept or reject is decided, and the dialog's
// fields keep whatever values the caller set.
int execDialog(QDialog &dialog, const Request &request) {
    const int result =
        hasResponder() ? (ask(request).accepted ? QDialog::Accepted : QDialog::Rejected) : dialog.exec();
    redrawUnderBox(dialog.parentWidget());
    return result;
}

} // namespace vesk::ui

#include "data/runrecord.h"

#include "app/forms.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "data/dbform.h"

#include <QLabel>

namespace vesk::db {
namespace {
QVariant numberOrNull(const QString &text, bool integer) {
    bool ok = false;
    if (integer) {
        const qint64 n = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    const double d = text.trimmed().toDouble(&ok);
    return ok ? QVariant(d) : QVariant();
}
} // namespace

RunContext RunContext::current() {
    RunContext c;
    if (Signin) {
        c.sid = numberOrNull(Signin->sidhold->text(), true);
        c.sida = Signin->sidahold->text();
        c.veskver = numberOrNull(Signin->Label1->text(), false);
    }
    if (lessons) c.session = lessons->cusession;
    return c;
}

RunRecord::RunRecord(Dataset *assess) : assess_(assess ? assess : (DBform ? DBform->ABSTable2 : nullptr)) {}

RunRecord::~RunRecord() = default;

bool RunRecord::begin(const RunContext &context) {
    if (!assess_) {
        reportError(QStringLiteral("The study database is not available: the run cannot be stored."));
        return false;
    }
    rowId_ = 0;
    trials_ = 0;
    finished_ = false;
    openedTable_ = !assess_->isOpen();
    if (!assess_->open()) return false;
    if (!assess_->insert()) return false;
    assess_->fieldByName(QStringLiteral("sid")).setValue(context.sid);
    assess_->fieldByName(QStringLiteral("sida")).setString(context.sida);
    assess_->fieldByName(QStringLiteral("session")).setInteger(context.session);
    assess_->fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
    assess_->fieldByName(QStringLiteral("veskver")).setValue(context.veskver);
    if (!assess_->post()) {
        assess_->cancel();
        return false;
    }
    rowId_ = assess_->rowId();
    return true;
}

bool RunRecord::onRow() {
    if (!running()) return false;
    if (assess_->isOpen() && assess_->rowId() == rowId_ && !assess_->isEditing()) return true;
    if (!assess_->open()) return false;
    return assess_->gotoRowId(rowId_);
}

bool RunRecord::addTrial(const QString &line) {
    if (!onRow()) return false;
    QString clean = line;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Field &faces = assess_->fieldByName(QStringLiteral("faces"));
    faces.setString(faces.asString() + clean + QStringLiteral("\r\n"));
    if (!assess_->post()) return false;
    ++trials_;
    return true;
}

bool RunRecord::setField(const QString &column, const QVariant &value) {
    if (!onRow()) return false;
    assess_->fieldByName(column).setValue(value);
    return assess_->post();
}

bool RunRecord::finish() {
    if (!onRow()) return false;
    assess_->fieldByName(QStringLiteral("edate")).setDateTime(QDateTime::currentDateTime());
    const bool ok = assess_->post();
    finished_ = true;
    if (openedTable_) assess_->close();
    return ok;
}

} // namespace vesk::db

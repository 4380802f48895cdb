/*
 * Turns the raw rows of the question bank into checked items and walks through them. readBank
 * collects each row's columns as text and passes them to checkBank, which parses the numbers and
 * refuses the whole bank at the first bad row. QuestionWalk keeps a position from 1 over those
 * items, an offered flag per row, a running count of questionnaire changes for progress, and the
 * blocks that already have an end date. answer is the only step that stores; begin, next and
 * previous only move.
 */
#include "curriculum/questionbank.h"

#include "data/dataset.h"

#include <cmath>

namespace vesk::assessment {

// Maps an item number to its block and column. E.g. 150 gives q150 and 151 gives Q151 of items,
// 220 gives q301 of items2, and 420 gives q501 and 619 gives q700 of items3. 0, negatives and 620
// and up have no column.
std::optional<ItemColumn> columnOf(int item) {
    if (item >= 1 && item <= kItemsLast)
        return ItemColumn{Block::Items, QStringLiteral("%1%2")
                                            .arg(item >= kCapitalColumn ? QLatin1Char('Q') : QLatin1Char('q'))
                                            .arg(item)};
    if (item >= kItems2First && item < kItems3First)
        return ItemColumn{Block::Items2, QStringLiteral("q%1").arg(item + kColumnOffset)};
    if (item >= kItems3First && item <= kItems3Last)
        return ItemColumn{Block::Items3, QStringLiteral("q%1").arg(item + kColumnOffset)};
    return std::nullopt;
}

// Carriage returns are stripped so that CR LF and LF memos split alike; only trailing blank lines
// are dropped, and blank lines between choices stay. E.g. Yes and No each ended by CR LF give two
// choices, and an empty memo gives none.
QStringList choiceLines(const QString &qopt) {
    QString text = qopt;
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

// A whole number ("3" or "3.0"), or nothing.
std::optional<int> wholeNumber(const QString &text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Rejects text that is not a number, infinities, NaN, fractions such as 3.5 and magnitudes
    // over 1e9, which keeps the cast to int in range; 3.0 is accepted as 3.
    if (!ok || !std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 1e9) return std::nullopt;
    return static_cast<int>(v);
}

QString numberError(int row, const char *what, const char *column, const QString &text) {
    const QString where = QStringLiteral("Question bank (\"newq\") row %1: the %2 (%3)")
                              .arg(row)
                              .arg(QLatin1String(what), QLatin1String(column));
    // Blank text gets its own wording, so an empty column is not reported as a bad number.
    return text.trimmed().isEmpty() ? where + QStringLiteral(" is empty.")
                                    : where + QStringLiteral(" \"%1\" is not a whole number.").arg(text);
}

} // namespace

BankLoad checkBank(const std::vector<BankRow> &rows) {
    BankLoad load;
    if (rows.empty()) {
        load.error = QStringLiteral("The question bank (\"newq\") holds no items.");
        return load;
    }
    // Rows are counted from 1 in stored order, the same numbering the messages and BankItem::row
    // use.
    int row = 0;
    for (const BankRow &r : rows) {
        ++row;
        const auto qid = wholeNumber(r.qid);
        if (!qid) {
            load.error = numberError(row, "questionnaire number", "qid", r.qid);
            break;
        }
        const auto qnum = wholeNumber(r.qnum);
        if (!qnum) {
            load.error = numberError(row, "item number", "qnum", r.qnum);
            break;
        }
        if (!columnOf(*qnum)) {
            load.error =
                QStringLiteral("Question bank (\"newq\") row %1: item number %2 has no answer column "
                               "(items are numbered 1 to %3).")
                    .arg(row)
                    .arg(*qnum)
                    .arg(kItems3Last);
            break;
        }
        load.items.push_back({row, *qid, *qnum, r.qinst, r.qitem, choiceLines(r.qopt)});
    }
    // Any error discards the items already collected, so a load is either complete or empty.
    if (!load.ok()) load.items.clear();
    return load;
}

BankLoad readBank(db::Dataset &newq) {
    db::QuietScope quiet(newq);
    if (!newq.isOpen() && !newq.open()) {
        BankLoad failed;
        failed.error =
            QStringLiteral("The question bank (\"newq\") cannot be read: %1").arg(newq.lastError());
        return failed;
    }
    std::vector<BankRow> rows;
    // A column missing from the table reads as empty text, which checkBank then reports as an
    // empty qid or qnum.
    const auto text = [&newq](const char *column) {
        const db::Field *f = newq.findField(QLatin1String(column));
        return f ? f->asString() : QString();
    };
    for (newq.first(); !newq.eof(); newq.next())
        rows.push_back({text("qid"), text("qnum"), text("qinst"), text("qitem"), text("qopt")});
    return checkBank(rows);
}

// changes_[i] counts the qid changes from the first row up to row i. E.g. qids 7, 7, 9, 9, 4 give
// 0, 0, 1, 1, 2.
QuestionWalk::QuestionWalk(std::vector<BankItem> bank) : bank_(std::move(bank)) {
    int changes = 0;
    for (size_t i = 0; i < bank_.size(); ++i) {
        if (i > 0 && bank_[i].qid != bank_[i - 1].qid) ++changes;
        changes_.push_back(changes);
    }
    restart();
}

void QuestionWalk::restart() {
    offered_.assign(bank_.size(), true);
    position_ = 1;
    // qnum_ starts at the first row's qid so the first item shows no note; after this only
    // refreshNote changes it.
    qn_ = empty() ? 1 : bank_.front().qnum;
    qnum_ = empty() ? 1 : bank_.front().qid;
    note_ = false;
    // An empty bank counts as finished from the start.
    finished_ = empty();
    for (bool &stamped : endStamped_)
        stamped = false;
}

bool QuestionWalk::offered(int position) const {
    return position >= 1 && position <= count() && offered_[static_cast<size_t>(position - 1)];
}

void QuestionWalk::setOffered(int position, bool on) {
    if (position >= 1 && position <= count()) offered_[static_cast<size_t>(position - 1)] = on;
}

int QuestionWalk::progress() const {
    if (finished_) return progressMaximum();
    if (empty()) return 0;
    // With the changes above, row 4 gives 4 and row 5 gives 8, against a maximum of 12.
    return kProgressStep * changes_[static_cast<size_t>(position_ - 1)];
}

// Returns count() + 1 when no offered row lies at or after the given position.
int QuestionWalk::firstOfferedFrom(int position) const {
    while (position <= count() && !offered(position))
        ++position;
    return position;
}

// The position must lie in 1..count(). The note shows whenever the new row's qid differs from the
// last questionnaire shown, when moving backward too.
void QuestionWalk::moveTo(int position) {
    position_ = position;
    qn_ = current().qnum;
    refreshNote();
}

void QuestionWalk::refreshNote() {
    note_ = current().qid != qnum_;
    if (note_) qnum_ = current().qid;
}

bool QuestionWalk::begin() {
    if (finished_) return false;
    if (offered(position_)) return true;
    const int next = firstOfferedFrom(position_);
    if (next > count())
        finished_ = true; // nothing left to offer
    else
        moveTo(next);
    return false;
}

AnswerStep QuestionWalk::answer(int choice) {
    AnswerStep step;
    // A finished walk or a negative choice gives an empty step: nothing is stored and the walk
    // does not move.
    if (finished_ || choice < 0) return step;
    if (!offered(position_)) {
        // Not to be answered: on to the next offered item, nothing stored.
        const int next = firstOfferedFrom(position_);
        if (next > count())
            finished_ = step.finished = true;
        else
            moveTo(next);
        return step;
    }
    qn_ = current().qnum;
    // For items that passed checkBank, columnOf always finds a column.
    step.store = columnOf(qn_);
    step.value = choice;
    const Block block = step.store->block;
    // The first item of items2 or items3 closes the previous block and opens the next; each answer
    // from item 420 on renews the end date of items3.
    if (qn_ == kItems2First)
        step.stamps.insert(step.stamps.end(), {{Block::Items, "edate"}, {Block::Items2, "tdate"}});
    if (qn_ == kItems3First)
        step.stamps.insert(step.stamps.end(), {{Block::Items2, "edate"}, {Block::Items3, "tdate"}});
    if (qn_ >= kItems3First) step.stamps.push_back({Block::Items3, "edate"});
    for (const DateStamp &s : step.stamps)
        if (QLatin1String(s.column) == QLatin1String("edate")) endStamped_[static_cast<int>(s.block)] = true;

    // A skip rule adds its row count to the jump. E.g. answering item 231 with the sixth choice
    // (position 5) at bank position 12 jumps to the first offered row from 12 + 1 + 33 = 46.
    for (const SkipRule &rule : kSkipRules)
        if (qn_ == rule.item && choice == rule.choice) step.skipped = rule.rows;

    const int next = firstOfferedFrom(position_ + 1 + step.skipped);
    if (next > count()) {
        // The last answer is stored; the block it went to gets its end date.
        finished_ = step.finished = true;
        // Only the block of the last answer gets an end date here, and only when no earlier step
        // of this walk has stamped it.
        if (!endStamped_[static_cast<int>(block)]) step.stamps.push_back({block, "edate"});
        return step;
    }
    moveTo(next);
    return step;
}

// next and previous never store and leave finished_ alone. They stop at the nearest offered row,
// or return false with the position unchanged.
bool QuestionWalk::next() {
    if (finished_) return false;
    int p = position_ + 1;
    while (p <= count() && !offered(p))
        ++p;
    if (p > count()) return false;
    moveTo(p);
    return true;
}

bool QuestionWalk::previous() {
    if (finished_) return false;
    int p = position_ - 1;
    while (p >= 1 && !offered(p))
        --p;
    if (p < 1) return false;
    moveTo(p);
    return true;
}

} // namespace vesk::assessment

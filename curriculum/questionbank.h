#pragma once
// The assessment page's logic, free of widgets: the question bank ("newq") read
// and checked in stored order, where each item's answer is stored (the item-to-
// column map over "items", "items2" and "items3"), and the walk through the bank
// (offered items, skips, questionnaire changes, stamps, progress, the end).
//
//   BankLoad bank = readBank(newq);          // one message naming a bad row
//   QuestionWalk walk(bank.items);
//   walk.begin();                            // "Press to Begin"
//   AnswerStep step = walk.answer(choice);   // what to store, stamp and show next
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vesk::db {
class Dataset;
}

namespace vesk::assessment {

// The three answer tables, in the order their rows are made.
enum class Block { Items = 0, Items2 = 1, Items3 = 2 };
inline constexpr int kBlocks = 3;
inline constexpr const char *kBlockTables[kBlocks] = {"items", "items2", "items3"};

// Item numbers of each block and the columns they go to.
inline constexpr int kItemsLast = 219;     // 1..219 -> q1..Q219 of "items"
inline constexpr int kItems2First = 220;   // 220..419 -> q301..q500 of "items2"
inline constexpr int kItems3First = 420;   // 420..619 -> q501..q700 of "items3"
inline constexpr int kItems3Last = 619;    // the last column of "items3" is q700
inline constexpr int kColumnOffset = 81;   // item + 81 = column number in "items2" and "items3"
inline constexpr int kCapitalColumn = 151; // "items" spells its columns from 151 on with a capital Q

// "Press to Begin" waits this long before the choices take an answer.
inline constexpr int kBeginWaitMs = 500;
// The progress bar moves this much at each new questionnaire.
inline constexpr int kProgressStep = 4;

// After `item` answered with choice position `choice`, the next `rows` bank rows are skipped.
struct SkipRule {
    int item;
    int choice;
    int rows;
};
inline constexpr SkipRule kSkipRules[] = {{231, 5, 33}, {265, 5, 70}};

struct ItemColumn {
    Block block = Block::Items;
    QString column;
    bool operator==(const ItemColumn &) const = default;
};
// The column an item's answer is stored in; nothing for numbers outside the tables.
std::optional<ItemColumn> columnOf(int item);

// One bank row.
struct BankItem {
    int row = 0; // position in the bank, from 1
    int qid = 0; // questionnaire number
    int qnum = 0;
    QString instructions;
    QString text;
    QStringList choices;
};

// A bank row as stored: text of each column ("" for null).
struct BankRow {
    QString qid, qnum, qinst, qitem, qopt;
};

struct BankLoad {
    std::vector<BankItem> items;
    QString error; // one message naming the bad row; empty when the bank is usable
    bool ok() const { return error.isEmpty(); }
};

// Checks the rows in stored order: an empty or non-numeric qid or qnum, or an item
// number with no column, refuses the bank with a message naming the row.
BankLoad checkBank(const std::vector<BankRow> &rows);
// Reads and checks "newq" (opened here when it is closed).
BankLoad readBank(db::Dataset &newq);
// The choices of a "qopt" memo: one per line, without an empty last line.
QStringList choiceLines(const QString &qopt);

// A date column of an answer row set to now.
struct DateStamp {
    Block block;
    const char *column; // "tdate" or "edate"
    bool operator==(const DateStamp &o) const {
        return block == o.block && QLatin1String(column) == QLatin1String(o.column);
    }
};

// What one answer asks of the page.
struct AnswerStep {
    std::optional<ItemColumn> store; // the column the answer goes to (nothing when not stored)
    int value = 0;                   // the chosen position (0 for the first choice)
    std::vector<DateStamp> stamps;   // after the answer
    int skipped = 0;                 // bank rows passed over by a skip rule
    bool finished = false;           // the bank is done: the page ends
};

class QuestionWalk {
  public:
    QuestionWalk() = default;
    explicit QuestionWalk(std::vector<BankItem> bank);

    // Back to the first row, every item offered.
    void restart();
    int count() const { return static_cast<int>(bank_.size()); }
    bool empty() const { return bank_.empty(); }
    int position() const { return position_; } // whichitem, from 1
    const BankItem &current() const { return bank_[static_cast<size_t>(position_ - 1)]; }
    int questionnaire() const { return qnum_; } // qnum: the questionnaire now shown
    int itemNumber() const { return qn_; }      // qn: the item now shown
    bool noteShown() const { return note_; }
    bool finished() const { return finished_; }

    // Which bank positions are offered (all, after restart).
    bool offered(int position) const;
    void setOffered(int position, bool on);

    // Progress: kProgressStep for each questionnaire change up to the current
    // row; the maximum at the end.
    int progress() const;
    int progressMaximum() const { return kProgressStep * (changes_.empty() ? 1 : changes_.back() + 1); }

    // "Press to Begin": true when the current item is offered (show it); else it
    // moves on to the next offered item, to be started by the next press.
    bool begin();
    // An answer to the current item.
    AnswerStep answer(int choice);
    // Moves one row without storing; false at either end.
    bool next();
    bool previous();

  private:
    void moveTo(int position);
    void refreshNote();
    int firstOfferedFrom(int position) const;

    std::vector<BankItem> bank_;
    std::vector<bool> offered_;
    std::vector<int> changes_; // questionnaire changes up to and including each row
    int position_ = 1;
    int qnum_ = 1;
    int qn_ = 1;
    bool note_ = false;
    bool finished_ = false;
    bool endStamped_[kBlocks] = {false, false, false};
};

} // namespace vesk::assessment

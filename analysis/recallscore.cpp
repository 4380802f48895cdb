/*
 * Scores free recall of directed-forgetting lists. It builds the counterbalancing orders and
 * master-list names, parses a master list, splits recalled text into trimmed lines and counts
 * case-insensitive matches by word type. ScoreSheet keeps one Counts per condition and extends its
 * code on each put. record() flattens both into the line that appendRecord adds to a results file.
 */
#include "analysis/recallscore.h"

#include <QFile>

namespace vesk::analysis::recall {

QStringList counterbalancingOrders() {
    // The condition orders, each with the three rotations of set A, then of set B.
    static const char *const conditionOrders[] = {"R,F,T", "R,T,F", "F,R,T", "F,T,R", "T,R,F", "T,F,R"};
    // Six condition orders, two sets and three rotations give 36 orders; set A with rotation
    // {2,3,1} and "R,F,T" gives "A2,A3,A1,R,F,T".
    static const int rotations[3][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}};
    QStringList orders;
    for (const char *conditions : conditionOrders)
        for (const QChar set : {QLatin1Char('A'), QLatin1Char('B')})
            for (const auto &r : rotations)
                orders << QStringLiteral("%1%2,%1%3,%1%4,%5")
                              .arg(set)
                              .arg(r[0])
                              .arg(r[1])
                              .arg(r[2])
                              .arg(QLatin1String(conditions));
    return orders;
}

QString masterListName(int study, QChar letter, int list) {
    // Study 1, 'B' and 3 give "OCCB3"; an index outside kStudies gives an empty name.
    if (study < 0 || study >= static_cast<int>(std::size(kStudies))) return {};
    return QLatin1String(kStudies[study].prefix) + letter + QString::number(list);
}

namespace {
QStringList lines(const QString &text) {
    QString t = text;
    t.remove(QLatin1Char('\r'));
    return t.split(QLatin1Char('\n'));
}
} // namespace

MasterList parseMasterList(const QString &description, const QString &name) {
    MasterList list;
    int lineNumber = 0;
    for (const QString &line : lines(description)) {
        ++lineNumber;
        if (line.trimmed().isEmpty()) continue;
        // This is checked only when a non-blank line comes, so blank lines never count toward the
        // kMasterWords limit.
        if (static_cast<int>(list.words.size()) == kMasterWords) break;
        // "word,type": the word is the line without its comma and what follows.
        const int comma = line.lastIndexOf(QLatin1Char(','));
        bool ok = false;
        // A line without a comma also fails, since ok stays false; "well,done,1" gives the word
        // "well,done" of type 1.
        const int type = comma < 0 ? 0 : line.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok) {
            list.error = QStringLiteral("Master list \"%1\", line %2 (\"%3\"): the word type after the comma "
                                        "is not a whole number.")
                             .arg(name)
                             .arg(lineNumber)
                             .arg(line);
            // One bad line empties the list, so callers get either all the words or only the
            // error.
            list.words.clear();
            return list;
        }
        list.words.push_back({line.left(comma).trimmed(), type});
    }
    return list;
}

QStringList recalledWords(const QString &text) {
    QStringList words;
    for (const QString &line : lines(text))
        words << line.trimmed();
    return words;
}

int recalledLineCount(const QString &text) {
    if (text.isEmpty()) return 0;
    QStringList l = lines(text);
    // Only one final empty element is dropped: "a\nb\n" counts 2 and "\n" counts 1.
    if (l.size() > 1 && l.last().isEmpty()) l.removeLast();
    return static_cast<int>(l.size());
}

Counts score(const MasterList &list, const QStringList &recalled) {
    Counts c;
    for (const MasterWord &m : list.words) {
        // Skipping empty master words keeps blank recalled lines, which trim to empty, from
        // scoring.
        if (m.word.isEmpty()) continue;
        for (const QString &word : recalled) {
            // Every pair is compared, so a duplicated master word counts each match again; type
            // values other than the three constants add nothing.
            if (word.compare(m.word, Qt::CaseInsensitive) != 0) continue;
            if (m.type == kThreat) ++c.threat;
            if (m.type == kNeutral) ++c.neutral;
            if (m.type == kPositive) ++c.positive;
        }
    }
    return c;
}

void ScoreSheet::put(int condition, QChar letter, int list, const Counts &counts) {
    if (condition < 0 || condition >= kConditionCount) return;
    rows_[static_cast<size_t>(condition)] = counts;
    // put(1, 'A', 2, ...) appends "A2F"; a condition out of range adds neither counts nor code.
    zucode += letter + QString::number(list) + QLatin1Char(kConditions[condition][0]);
}

QString ScoreSheet::record(const QString &fileName, const QString &path, const QString &order,
                           int lines) const {
    // There are fourteen fields: four texts, then threat, neutral and positive for each condition
    // in order, then the line count.
    QStringList fields{fileName, path, order, zucode};
    for (const Counts &c : rows_)
        fields << QString::number(c.threat) << QString::number(c.neutral) << QString::number(c.positive);
    fields << QString::number(lines);
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

bool appendRecord(const QString &path, const QString &record, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error) *error = QStringLiteral("Cannot write to %1: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray bytes = record.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        if (error) *error = QStringLiteral("Cannot write to %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace vesk::analysis::recall

/*
 * Provides the thought record: six fixed columns with their titles and print widths, the choices
 * offered for each editable column, a fixed-width text printout, and a table model over the
 * participant's rows of the study's assess table. The model loads matching rows into memory,
 * appends new ones through a run record it keeps as the current one, and writes each edit to the
 * table before updating its cached copy. load must succeed before insertRecord or setData can
 * work, since both need the dataset it opens; clear closes that dataset again.
 */
#include "curriculum/thoughtrecord.h"

#include "data/dataset.h"
#include "data/runrecord.h"
#include "data/studytables.h"

namespace vesk::thoughtrecord {

namespace {

// Flattens the text to one line, then pads or cuts it to exactly width characters: fit("ab\ncd",
// 4) gives "ab c", and fit("x", 3) gives "x" and two spaces.
QString fit(const QString &text, int width) {
    QString one = text;
    one.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    return one.left(width).leftJustified(width, QLatin1Char(' '));
}

db::Database *mainDatabase() {
    // Null when there is no study or its main database is not connected, which load treats as
    // failure.
    return db::study() && db::study()->mainDatabase().isConnected() ? &db::study()->mainDatabase() : nullptr;
}

} // namespace

const std::array<ColumnInfo, kColumns> &columns() {
    // Column 0 (tdate) is set by the run record, so the model keeps it read-only; the last number
    // of each entry is its print width in characters.
    static const std::array<ColumnInfo, kColumns> c = {{
        {"tdate", "Date and time", "Date and time", 20},
        {"sit", "Situation or thought causing anxiety", "Situation", 35},
        {"semo", "Emotion", "Emotion", 10},
        {"suds", "SUDS", "SUDs", 10},
        {"sat", "Automatic Thought", "Automatic thought", 35},
        {"srr", "Rational response", "Rational response", 35},
    }};
    return c;
}

QStringList pickList(int column) {
    switch (column) {
    case 1:
        return {QStringLiteral("I was at work"),
                QStringLiteral("Talking to a friend"),
                QStringLiteral("On job interview"),
                QStringLiteral("At a party"),
                QStringLiteral("Sitting at home thinking"),
                QStringLiteral("Leaving the house"),
                QStringLiteral("Going to a meeting"),
                QStringLiteral("In class"),
                QStringLiteral("Talking to a friend"),
                QStringLiteral("At the store")};
    case 2:
        return {QStringLiteral("Anxious"), QStringLiteral("Angry"), QStringLiteral("Depressed"),
                QStringLiteral("Happy"),   QStringLiteral("Sad"),   QStringLiteral("Guilty")};
    case 3: {
        QStringList suds;
        // Ten choices, 10 to 100 in steps of 10.
        for (int v = 10; v <= 100; v += 10)
            suds << QString::number(v);
        return suds;
    }
    case 4:
        return {QStringLiteral("All-or-Nothing Thinking:"),
                QStringLiteral("Overgeneralization"),
                QStringLiteral("Mental Filter"),
                QStringLiteral("Disqualifying the Positive"),
                QStringLiteral("Jumping to Conclusions"),
                QStringLiteral("Mind Reading"),
                QStringLiteral("The Fortune-Teller Error"),
                QStringLiteral("Magnification/Minimization"),
                QStringLiteral("Catastrophizing"),
                QStringLiteral("Emotional Reasoning"),
                QStringLiteral("Should Statements"),
                QStringLiteral("Labeling and Mislabeling"),
                QStringLiteral("Personalization"),
                QStringLiteral("Maladaptive Thought")};
    case 5:
        return {QStringLiteral("I can do this"), QStringLiteral("I have done this in the past"),
                QStringLiteral("I do not know what he/she is thinking"),
                QStringLiteral("I will wait to see what he or she thinks"),
                QStringLiteral("I have been anxious before and was able to do this")};
    // Column 0 and any out-of-range column offer no choices.
    default:
        return {};
    }
}

QStringList printLines(const std::vector<Row> &rows) {
    const auto line = [](const std::array<QString, kColumns> &fields) {
        QStringList parts;
        for (int i = 0; i < kColumns; ++i)
            parts << fit(fields[size_t(i)], columns()[size_t(i)].printWidth);
        return parts.join(QLatin1Char(' '));
    };
    Row header;
    for (int i = 0; i < kColumns; ++i)
        header[size_t(i)] = QLatin1String(columns()[size_t(i)].printHeader);
    // With widths 20, 35, 10, 10, 35 and 35 joined by single spaces, each line is 150 characters,
    // and the dashed rule below the header matches that length.
    QStringList out{line(header)};
    out << QString(out.front().size(), QLatin1Char('-'));
    for (const Row &r : rows)
        out << line(r);
    return out;
}

Model::Model(QObject *parent) : QAbstractTableModel(parent) {}

Model::~Model() = default;

void Model::clear() {
    beginResetModel();
    rows_.clear();
    // Dropping current_ destroys the record being run, so finishCurrent afterwards returns false.
    current_.reset();
    if (assess_) assess_->close();
    endResetModel();
}

bool Model::load(const db::RunContext &who) {
    // Clearing first means a failed load leaves an empty model and no open dataset.
    clear();
    db::Database *main = mainDatabase();
    if (!main) return false;
    assess_ = std::make_unique<db::Dataset>();
    assess_->setDatabase(main);
    assess_->setTableName(QStringLiteral("assess"));
    if (!assess_->open()) return false;

    QStringList names, filled;
    for (const ColumnInfo &c : columns()) {
        names << db::quoteName(QLatin1String(c.name));
        // The date alone does not count as content: a row is listed only if some other column is
        // filled, so a record begun but never written to stays hidden.
        if (QLatin1String(c.name) != QLatin1String("tdate"))
            filled << QStringLiteral("%1 IS NOT NULL").arg(db::quoteName(QLatin1String(c.name)));
    }
    db::Statement q(*main,
                    QStringLiteral("SELECT rowid, %1 FROM assess WHERE sid = ?1 AND sida = ?2 AND (%2) "
                                   "ORDER BY rowid")
                        .arg(names.join(QLatin1Char(',')), filled.join(QStringLiteral(" OR "))));
    // The sid and sida of the run context pick out the participant.
    q.bind(1, who.sid).bind(2, who.sida);
    beginResetModel();
    while (q.next()) {
        Entry e;
        e.rowId = q.value(0).toLongLong();
        for (int i = 0; i < kColumns; ++i)
            e.values[size_t(i)] = q.value(i + 1).toString();
        rows_.push_back(e);
    }
    endResetModel();
    // Rows read before a query error stay in the model even though false is returned.
    return q.error().isEmpty();
}

bool Model::insertRecord(const db::RunContext &who) {
    if (!assess_ || !assess_->isOpen()) return false;
    auto record = std::make_unique<db::RunRecord>(assess_.get());
    if (!record->begin(who)) return false;
    Entry e;
    e.rowId = record->rowId();
    // Only the date is read back from the new row; the other columns start empty in the model.
    if (assess_->gotoRowId(e.rowId))
        e.values[0] = assess_->fieldByName(QLatin1String(columns()[0].name)).asString();
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    rows_.push_back(e);
    endInsertRows();
    // Replaces any earlier current record, which is destroyed.
    current_ = std::move(record);
    return true;
}

bool Model::finishCurrent() {
    if (!current_ || !current_->running()) return false;
    return current_->finish();
}

qint64 Model::currentRowId() const {
    return current_ ? current_->rowId() : 0;
}

std::vector<Row> Model::rowsForPrint() const {
    std::vector<Row> out;
    for (const Entry &e : rows_)
        out.push_back(e.values);
    return out;
}

int Model::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int Model::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant Model::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return rows_[size_t(index.row())].values[size_t(index.column())];
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < kColumns)
        return QLatin1String(columns()[size_t(section)].title);
    // Rows are numbered from 1 down the side.
    return orientation == Qt::Vertical ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags Model::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() > 0) f |= Qt::ItemIsEditable; // the date is the row's own
    return f;
}

bool Model::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Column 0 is refused here as well as by flags, since the date belongs to the row.
    if (role != Qt::EditRole || !index.isValid() || index.column() == 0 || index.row() >= int(rows_.size()) ||
        !assess_ || !assess_->isOpen())
        return false;
    Entry &e = rows_[size_t(index.row())];
    if (!assess_->gotoRowId(e.rowId)) return false;
    const QString text = value.toString();
    assess_->fieldByName(QLatin1String(columns()[size_t(index.column())].name)).setString(text);
    // On a failed post the edit is cancelled so the dataset is not left editing, and the cached
    // value stays as it was.
    if (!assess_->post()) {
        assess_->cancel();
        return false;
    }
    e.values[size_t(index.column())] = text;
    Q_EMIT dataChanged(index, index);
    return true;
}

} // namespace vesk::thoughtrecord

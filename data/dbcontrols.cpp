/*
 * Data-aware Qt widgets that show and edit a DataSource's current row: a line edit, memo, check
 * box and combo box for single fields, a grid backed by a table model, and a navigator button bar.
 * Each single-field control owns a FieldLink holding two callbacks: load copies the field into the
 * widget and store writes the widget's contents back. The link reloads on recordChanged,
 * dataSetChanged and changes to its own column, and flushes pending input on aboutToPost; the
 * first user edit puts the dataset into edit state. The grid reads cells through DatasetModel's
 * per-row cache and keeps its selection and the dataset's current row in step, with moving_
 * stopping each side from echoing the other.
 */
#include "data/dbcontrols.h"

#include "app/dialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

namespace vesk::db {

// ---------------------------------------------------------------- FieldLink

FieldLink::FieldLink(QObject *owner, std::function<void()> load, std::function<void()> store)
    : QObject(owner), load_(std::move(load)), store_(std::move(store)) {}

// Every earlier connection is dropped first, so the link follows one source at a time; the reload
// at the end shows the new source's value at once.
void FieldLink::bind(DataSource *source, const QString &fieldName) {
    for (const auto &c : std::as_const(links_))
        QObject::disconnect(c);
    links_.clear();
    source_ = source;
    fieldName_ = fieldName;
    if (source) {
        // Rebinding to nullptr when the source is destroyed clears source_ and the connections, so
        // later reloads and flushes do not use the destroyed object.
        links_ << connect(source, &QObject::destroyed, this, [this] { bind(nullptr, fieldName_); });
        links_ << connect(source, &DataSource::recordChanged, this, &FieldLink::reload)
               << connect(source, &DataSource::dataSetChanged, this, &FieldLink::reload)
               << connect(source, &DataSource::aboutToPost, this, &FieldLink::flush)
               << connect(source, &DataSource::fieldChanged, this, [this](int index) {
                      // Only changes to the bound column reload the control, and not while
                      // loading_ is set, which covers the control's own store: its write must not
                      // overwrite what the user typed.
                      if (!loading_ && index == fieldIndex_) reload();
                  });
    }
    reload();
}

// Null when no dataset is open; otherwise whatever findField gives for the bound name, so store
// callbacks must not be reached with a missing column.
Field *FieldLink::field() const {
    Dataset *ds = dataSet();
    if (!ds || !ds->isOpen()) return nullptr;
    return ds->findField(fieldName_);
}

void FieldLink::reload() {
    Dataset *ds = dataSet();
    // fieldIndex_ is cached for the fieldChanged filter; it is -1 when the dataset is closed or
    // has no such column, so no field change matches.
    fieldIndex_ = ds && ds->isOpen() ? ds->fieldIndex(fieldName_) : -1;
    // A reload replaces the widget's contents with the stored value, so any pending input is
    // discarded.
    dirty_ = false;
    loading_ = true;
    load_();
    loading_ = false;
}

// The first user edit of a browsed row starts an edit, so Post and Cancel become available; marks
// made while loading start nothing.
void FieldLink::setDirty(bool on) {
    dirty_ = on;
    if (!on || loading_) return;
    Dataset *ds = dataSet();
    if (ds && ds->isOpen() && !ds->isEditing()) ds->edit();
}

// dirty_ is cleared before storing so a second flush (focus loss after editingFinished, or
// aboutToPost) writes only once; with no field the pending input is dropped.
void FieldLink::flush() {
    if (!dirty_ || loading_) return;
    dirty_ = false;
    if (!field()) return;
    loading_ = true; // the field change this causes must not reload the control
    store_();
    loading_ = false;
}

// ---------------------------------------------------------------- DBEdit

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent), link_(
                             this,
                             [this] {
                                 Field *f = link_.field();
                                 setText(f ? f->asString() : QString());
                             },
                             [this] { link_.field()->setString(text()); }) {
    // textEdited fires only for user typing, not for setText in load, so filling the edit never
    // marks it dirty.
    connect(this, &QLineEdit::textEdited, this, [this] { link_.setDirty(true); });
    // Return or focus loss writes the text back through setString, which cuts it to the column
    // size.
    connect(this, &QLineEdit::editingFinished, this, [this] { link_.flush(); });
}

// ---------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget *parent)
    : QPlainTextEdit(parent), link_(
                                  this, [this] { load(); },
                                  [this] {
                                      // shown_ must match the stored text so the next load can
                                      // tell an appended tail from a full change.
                                      shown_ = toPlainText();
                                      link_.field()->setString(shown_);
                                  }) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for setPlainText and insertText in load, hence the loading()
        // check.
        if (!link_.loading()) link_.setDirty(true);
    });
}

void DBMemo::load() {
    Field *f = link_.field();
    const QString text = f ? f->asString() : QString();
    // Trial lines are appended one at a time: add the new tail instead of
    // laying out the whole memo again.
    if (!shown_.isEmpty() && text.size() > shown_.size() && text.startsWith(shown_)) {
        // Example: shown_ is "a\nb" and the field becomes "a\nb\nc"; only "\nc" is inserted at the
        // end.
        QTextCursor c(document());
        c.movePosition(QTextCursor::End);
        c.insertText(text.mid(shown_.size()));
    } else if (text != shown_ || toPlainText().size() != shown_.size()) {
        // Otherwise the whole text is replaced when the stored value differs or the widget's
        // length no longer matches shown_, such as after user typing that was cancelled.
        setPlainText(text);
    }
    shown_ = text;
}

void DBMemo::focusOutEvent(QFocusEvent *e) {
    // A plain text edit has no editingFinished, so focus loss is where typed text reaches the
    // field.
    link_.flush();
    QPlainTextEdit::focusOutEvent(e);
}

// ---------------------------------------------------------------- DBCheckBox

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent),
      link_(
          this,
          [this] {
              Field *f = link_.field();
              // Checked only when the field text equals valueChecked_ exactly; null or any other
              // text shows unchecked.
              setChecked(f && f->asString() == valueChecked_);
          },
          [this] { link_.field()->setString(isChecked() ? valueChecked_ : valueUnchecked_); }) {
    // A click stores at once rather than waiting for focus loss; clicked comes only from the user,
    // not from setChecked in load.
    connect(this, &QCheckBox::clicked, this, [this] {
        link_.setDirty(true);
        link_.flush();
    });
}

// ---------------------------------------------------------------- DBComboBox

DBComboBox::DBComboBox(QWidget *parent)
    : QComboBox(parent), link_(
                             this,
                             [this] {
                                 Field *f = link_.field();
                                 const QString v = f ? f->asString() : QString();
                                 loading_ = true;
                                 int i = findText(v, Qt::MatchExactly | Qt::MatchCaseSensitive);
                                 // A value not in the list is appended so it can be shown; e.g.
                                 // items {"A","B"} and field "C" give "C" at index 2. An empty
                                 // value selects index -1.
                                 if (i < 0 && !v.isEmpty()) {
                                     addItem(v);
                                     i = count() - 1;
                                 }
                                 setCurrentIndex(i);
                                 if (isEditable()) setEditText(v);
                                 loading_ = false;
                             },
                             [this] { link_.field()->setString(currentText()); }) {
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (loading_) return;
        Dataset *ds = link_.dataSet();
        if (!ds || !ds->isOpen()) return;
        // A read-only combo works as a lookup: choosing an item moves to the first row whose bound
        // column equals it instead of writing the field.
        if (readOnly_) {
            ds->locate(link_.fieldName(), itemText(index));
        } else {
            link_.setDirty(true);
            link_.flush();
        }
    });
}

void DBComboBox::setListFromColumn(bool on) {
    listFromColumn_ = on;
    reloadList();
}

// The list is the bound column's distinct non-null values; sorting first lets removeDuplicates
// work, e.g. {"b","a","b"} becomes {"a","b"}.
void DBComboBox::reloadList() {
    if (!listFromColumn_) return;
    Dataset *ds = link_.dataSet();
    QStringList values;
    if (ds && ds->isOpen())
        for (const QVariant &v : ds->columnValues(link_.fieldName()))
            if (!v.isNull()) values << v.toString();
    values.sort(Qt::CaseSensitive);
    values.removeDuplicates();
    loading_ = true;
    clear();
    addItems(values);
    loading_ = false;
    // clear() dropped the selection, so the current field value is selected again.
    link_.reload();
}

void DBComboBox::showPopup() {
    // Rebuilt on every popup so rows added since the last one are offered.
    reloadList();
    QComboBox::showPopup();
}

// ---------------------------------------------------------------- DatasetModel

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

Dataset *DatasetModel::dataSet() const {
    Dataset *ds = datasetOf(source_);
    // A closed dataset is treated as none, so every method below sees null and gives an empty
    // model.
    return ds && ds->isOpen() ? ds : nullptr;
}

void DatasetModel::setDataSource(DataSource *source) {
    if (source_) source_->disconnect(this);
    source_ = source;
    if (source) {
        connect(source, &QObject::destroyed, this, [this] { setDataSource(nullptr); });
        connect(source, &DataSource::dataSetChanged, this, &DatasetModel::reset);
        connect(source, &DataSource::recordChanged, this, [this] {
            Dataset *ds = dataSet();
            const int n = ds ? ds->recordCount() : 0;
            // A changed row count or no mapped columns needs a full reset; otherwise only the
            // current row's cache entry is dropped, e.g. after posting an edit to recNo 3 only
            // model row 2 is refreshed.
            if (n != rows_ || !ds || static_cast<int>(columns_.size()) == 0) {
                reset();
            } else if (ds->recNo() > 0) {
                const int row = ds->recNo() - 1;
                cache_.erase(row);
                Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
            }
        });
        connect(source, &DataSource::fieldChanged, this, [this] {
            Dataset *ds = dataSet();
            if (!ds || ds->recNo() < 1) return;
            const int row = ds->recNo() - 1;
            cache_.erase(row);
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    reset();
}

void DatasetModel::setVisibleColumns(const QStringList &names) {
    visible_ = names;
    reset();
}

// columns_ maps view columns to dataset field indexes; visible names the table lacks are skipped,
// e.g. visible {"b","zz","a"} over fields a,b gives columns_ {1,0}.
void DatasetModel::reset() {
    beginResetModel();
    cache_.clear();
    columns_.clear();
    Dataset *ds = dataSet();
    rows_ = ds ? ds->recordCount() : 0;
    if (ds) {
        if (visible_.isEmpty()) {
            for (int i = 0; i < ds->fieldCount(); ++i)
                columns_.push_back(i);
        } else {
            for (const QString &n : visible_)
                if (const int i = ds->fieldIndex(n); i >= 0) columns_.push_back(i);
        }
    }
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : rows_;
}
int DatasetModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const {
    Dataset *ds = dataSet();
    if (!ds || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const int column = columns_[static_cast<size_t>(index.column())];
    const Column &c = ds->columns()[static_cast<size_t>(column)];
    // Binary columns show a placeholder and are never read; their slots in the cached row stay
    // null.
    if (isBinaryType(c.type)) return QStringLiteral("(BLOB)");
    auto it = cache_.find(index.row());
    // The first request for a row reads every mapped cell through cell(), without moving the
    // current row; later requests for that row use the cache.
    if (it == cache_.end()) {
        QVariantList row;
        for (int col : columns_) {
            const Column &cc = ds->columns()[static_cast<size_t>(col)];
            row << (isBinaryType(cc.type) ? QVariant() : ds->cell(index.row(), col));
        }
        if (cache_.size() > 2000) cache_.clear();
        it = cache_.emplace(index.row(), row).first;
    }
    const QVariant v = it->second.value(index.column());
    // Doubles are shown as text with 15 significant digits in both roles.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    // Display shows only the first line of text; the edit role gets the full text.
    if (isTextType(c.type) && role == Qt::DisplayRole) return v.toString().section(QLatin1Char('\n'), 0, 0);
    return v;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers are 1-based, matching recNo.
    if (orientation == Qt::Vertical) return section + 1;
    Dataset *ds = dataSet();
    if (!ds || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    return ds->columns()[static_cast<size_t>(columns_[static_cast<size_t>(section)])].name;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    Dataset *ds = dataSet();
    if (!readOnly_ && ds && index.isValid()) {
        const Column &c = ds->columns()[static_cast<size_t>(columns_[static_cast<size_t>(index.column())])];
        // Auto-increment and binary columns are never editable.
        if (!isBinaryType(c.type) && c.type != ColumnType::AutoInc) f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    Dataset *ds = dataSet();
    if (!ds || role != Qt::EditRole || readOnly_) return false;
    // The edited row must become current before the field is written; if moving fails nothing is
    // written.
    if (ds->recNo() != index.row() + 1 && !ds->setRecNo(index.row() + 1)) return false;
    // Writing through setString applies the column's size cut and the empty-text-to-null rule,
    // then the row is posted at once.
    ds->fields(columns_[static_cast<size_t>(index.column())]).setString(value.toString());
    return ds->post();
}

// ---------------------------------------------------------------- DBGrid

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), model_(new DatasetModel(this)) {
    setModel(model_);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // A user selection moves the dataset; moving_ is set so the recordChanged this causes does not
    // run followDataset back into the selection.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                Dataset *ds = datasetOf(source_);
                if (moving_ || !current.isValid() || !ds) return;
                moving_ = true;
                ds->setRecNo(current.row() + 1);
                moving_ = false;
            });
    // A model reset drops the selection, so the dataset's current row is selected again.
    connect(model_, &QAbstractItemModel::modelReset, this, &DBGrid::followDataset);
}

void DBGrid::bind(DataSource *source) {
    if (source_) source_->disconnect(this);
    source_ = source;
    model_->setDataSource(source);
    if (source) {
        connect(source, &DataSource::recordChanged, this, &DBGrid::followDataset);
    }
    followDataset();
}

void DBGrid::setReadOnly(bool on) {
    model_->setReadOnly(on);
    // AnyKeyPressed lets typing start a cell edit directly.
    setEditTriggers(on ? NoEditTriggers : (DoubleClicked | EditKeyPressed | AnyKeyPressed));
}

void DBGrid::followDataset() {
    Dataset *ds = datasetOf(source_);
    if (moving_ || !ds) return;
    const int row = ds->recNo() - 1;
    // Nothing to select when there is no row (recNo 0) or the model has not yet grown to include
    // it.
    if (row < 0 || row >= model_->rowCount()) return;
    moving_ = true;
    // The current column is kept; std::max gives column 0 when there is no current index.
    const QModelIndex idx = model_->index(row, std::max(0, currentIndex().column()));
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(idx);
    moving_ = false;
}

// ---------------------------------------------------------------- DBNavigator

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // The three arrays run parallel to the Button enum: index i is cast to Button and used as
    // buttons_[First] and so on, so their order must match it.
    static const char *const names[] = {"nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
                                        "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh"};
    static const char *const glyphs[] = {"|<", "<", ">", ">|", "+", "-", "Edit", "Post", "Cancel", "Refresh"};
    static const char *const tips[] = {"First record",  "Prior record",  "Next record", "Last record",
                                       "Insert record", "Delete record", "Edit record", "Post edit",
                                       "Cancel edit",   "Refresh data"};
    for (int i = 0; i < 10; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(names[i]));
        b->setText(QLatin1String(glyphs[i]));
        b->setToolTip(QLatin1String(tips[i]));
        layout->addWidget(b);
        buttons_[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
    }
    layout->addStretch();
    updateButtons();
}

void DBNavigator::bind(DataSource *source) {
    for (const auto &c : std::as_const(links_))
        QObject::disconnect(c);
    links_.clear();
    source_ = source;
    if (source) {
        links_ << connect(source, &QObject::destroyed, this, [this] { bind(nullptr); })
               << connect(source, &DataSource::recordChanged, this, &DBNavigator::updateButtons)
               << connect(source, &DataSource::stateChanged, this, &DBNavigator::updateButtons)
               << connect(source, &DataSource::dataSetChanged, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::click(Button b) {
    Dataset *ds = datasetOf(source_);
    if (!ds || !ds->isOpen()) return;
    switch (b) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Insert:
        ds->insert();
        break;
    case Delete:
        // Deleting asks for confirmation; only Ok removes the row.
        if (vesk::ui::MessageDlg(QStringLiteral("Delete record?"), QMessageBox::Question,
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
            ds->remove();
        break;
    case Edit:
        ds->edit();
        break;
    case Post:
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Refresh:
        ds->refresh();
        break;
    }
    // Buttons are refreshed here whatever signals the action emitted.
    updateButtons();
}

void DBNavigator::updateButtons() {
    Dataset *ds = datasetOf(source_);
    const bool open = ds && ds->isOpen();
    const bool editing = open && ds->isEditing();
    const bool browse = open && !editing;
    const bool hasRows = open && ds->recNo() > 0;
    // browse is false when ds is null, so the && stops before ds->bof() is called; navigation is
    // allowed only while browsing and away from the matching end.
    buttons_[First]->setEnabled(browse && !ds->bof());
    buttons_[Prior]->setEnabled(browse && !ds->bof());
    buttons_[Next]->setEnabled(browse && !ds->eof());
    buttons_[Last]->setEnabled(browse && !ds->eof());
    buttons_[Insert]->setEnabled(open);
    // Delete and Edit need a current row while browsing; Post and Cancel only make sense during an
    // edit or insert.
    buttons_[Delete]->setEnabled(browse && hasRows);
    buttons_[Edit]->setEnabled(browse && hasRows);
    buttons_[Post]->setEnabled(editing);
    buttons_[Cancel]->setEnabled(editing);
    buttons_[Refresh]->setEnabled(open);
}

} // namespace vesk::db

#pragma once
// Data-aware controls: each shows one field (or, the grid, all rows) of the
// current row of a data source's dataset and writes what the user types back
// into it (the dataset enters edit state; the row is stored on post). Controls
// hold their source through a QPointer: one destroyed before its controls leaves
// them unbound, never pointing at what is left of it while it is destroyed.
#include "data/dataset.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <map>

namespace vesk::db {

// The dataset behind a guarded data source; nullptr when either is gone. Read
// once into a plain pointer, so the check and the use see the same source.
inline Dataset *datasetOf(const QPointer<DataSource> &source) {
    DataSource *s = source.data();
    return s ? s->dataSet() : nullptr;
}

// What every bound control shares: the data source, the field name, and the
// signal wiring. The control implements load() and store().
class FieldLink : public QObject {
    Q_OBJECT
  public:
    FieldLink(QObject *owner, std::function<void()> load, std::function<void()> store);
    void bind(DataSource *source, const QString &fieldName);
    DataSource *dataSource() const { return source_; }
    QString fieldName() const { return fieldName_; }
    Dataset *dataSet() const { return datasetOf(source_); }
    // The bound field, or nullptr when the dataset is closed or lacks the column.
    Field *field() const;
    // Text typed but not yet written to the field; the first keystroke puts
    // the dataset into edit state, as a data-entry form does.
    void setDirty(bool on);
    bool dirty() const { return dirty_; }
    // Writes pending text into the field (entering edit state).
    void flush();
    // True while the control is being filled from the field.
    bool loading() const { return loading_; }
    void reload();

  private:
    QPointer<DataSource> source_;
    QString fieldName_;
    std::function<void()> load_, store_;
    bool dirty_ = false;
    bool loading_ = false;
    int fieldIndex_ = -1;
    QList<QMetaObject::Connection> links_;
};

class DBEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit DBEdit(QWidget *parent = nullptr);
    void bind(DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }
    FieldLink &link() { return link_; }

  private:
    FieldLink link_;
};

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit DBMemo(QWidget *parent = nullptr);
    void bind(DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }
    FieldLink &link() { return link_; }
    void setWordWrap(bool on) { setLineWrapMode(on ? WidgetWidth : NoWrap); }

  protected:
    void focusOutEvent(QFocusEvent *e) override;

  private:
    void load();
    FieldLink link_;
    QString shown_; // text last loaded from the field
};

// Checked when the field's text equals valueChecked.
class DBCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit DBCheckBox(const QString &text = {}, QWidget *parent = nullptr);
    void bind(DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }
    void setValues(const QString &checked, const QString &unchecked) {
        valueChecked_ = checked;
        valueUnchecked_ = unchecked;
    }

  private:
    FieldLink link_;
    QString valueChecked_ = QStringLiteral("1");
    QString valueUnchecked_ = QStringLiteral("0");
};

// A drop-down bound to a field. With a lookup list, its items are the column's
// values over the whole table, sorted; choosing one moves to that row when the
// box is read-only, or writes the value into the field otherwise.
class DBComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit DBComboBox(QWidget *parent = nullptr);
    void bind(DataSource *source, const QString &fieldName) { link_.bind(source, fieldName); }
    void setListFromColumn(bool on);
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }
    void reloadList();

  protected:
    void showPopup() override;

  private:
    FieldLink link_;
    bool listFromColumn_ = false;
    bool readOnly_ = false;
    bool loading_ = false;
};

// Rows of a dataset for a grid: one row per table row, one column per field;
// binary columns show "(BLOB)". Rows are read on demand and cached.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DatasetModel(QObject *parent = nullptr);
    void setDataSource(DataSource *source);
    void setVisibleColumns(const QStringList &names); // empty: every column
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    void setReadOnly(bool on) { readOnly_ = on; }
    void reset();

  private:
    Dataset *dataSet() const;
    QPointer<DataSource> source_;
    QStringList visible_;
    std::vector<int> columns_; // dataset column indexes shown
    mutable std::map<int, QVariantList> cache_;
    int rows_ = 0;
    bool readOnly_ = false;
};

class DBGrid : public QTableView {
    Q_OBJECT
  public:
    explicit DBGrid(QWidget *parent = nullptr);
    void bind(DataSource *source);
    DatasetModel *datasetModel() const { return model_; }
    void setReadOnly(bool on);
    void setVisibleColumns(const QStringList &names) { model_->setVisibleColumns(names); }

  private:
    void followDataset();
    DatasetModel *model_;
    QPointer<DataSource> source_;
    bool moving_ = false;
};

// First, prior, next, last, insert, delete, edit, post, cancel, refresh.
class DBNavigator : public QWidget {
    Q_OBJECT
  public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    explicit DBNavigator(QWidget *parent = nullptr);
    void bind(DataSource *source);
    QToolButton *button(Button b) const { return buttons_[b]; }
    void click(Button b);

  private:
    void updateButtons();
    QPointer<DataSource> source_;
    QToolButton *buttons_[10] = {};
    QList<QMetaObject::Connection> links_;
};

} // namespace vesk::db

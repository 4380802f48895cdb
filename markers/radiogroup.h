#pragma once
// A titled group of radio buttons with one chosen item, as the marker form's choices
// use it. Click() is emitted only when the user picks an item; setItemIndex is silent.
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    RadioGroup(const QString &name, const QString &title, const QStringList &items, int itemIndex,
               QWidget *parent = nullptr);
    int ItemIndex() const;
    void setItemIndex(int index);
    QString itemText() const;
    int count() const;
    QRadioButton *button(int index) const;
    // Adds an item at the end (the bench adds its test writes this way).
    void addItem(const QString &text);

  Q_SIGNALS:
    void Click();

  private:
    QButtonGroup *group_;
};

/*
 * Builds a titled box of radio buttons held in an exclusive QButtonGroup, where each button's id
 * is its position. ItemIndex, setItemIndex and button therefore all address items by that
 * position. Clicks by the user come out as Click(), while checks made in code emit nothing.
 */
#include "markers/radiogroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(const QString &name, const QString &title, const QStringList &items, int itemIndex,
                       QWidget *parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    setObjectName(name);
    // The layout is installed on the box itself, which addItem relies on through layout().
    new QVBoxLayout(this);
    for (const QString &item : items)
        addItem(item);
    setItemIndex(itemIndex);
    connect(group_, &QButtonGroup::idClicked, this, [this](int) { Q_EMIT Click(); });
}

void RadioGroup::addItem(const QString &text) {
    auto *b = new QRadioButton(text, this);
    // The id and the name suffix both come from the count before adding, so the third item gets id
    // 2 and the name plus "2".
    b->setObjectName(objectName() + QString::number(group_->buttons().size()));
    group_->addButton(b, static_cast<int>(group_->buttons().size()));
    layout()->addWidget(b);
}

int RadioGroup::ItemIndex() const {
    // Gives -1 when no button is checked.
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    if (auto *b = group_->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: uncheck all (an exclusive group keeps one checked unless told otherwise).
    group_->setExclusive(false);
    for (auto *b : group_->buttons())
        b->setChecked(false);
    group_->setExclusive(true);
}

QString RadioGroup::itemText() const {
    auto *b = group_->checkedButton();
    return b ? b->text() : QString();
}

int RadioGroup::count() const {
    return static_cast<int>(group_->buttons().size());
}

QRadioButton *RadioGroup::button(int index) const {
    return qobject_cast<QRadioButton *>(group_->button(index));
}

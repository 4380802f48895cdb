/*
 * Keeps controls placed within their parent area. placeOnResize runs a placement callback at once
 * and again on each resize or show of the area, and centreInParent is a ready-made placement for
 * such callbacks.
 */
#include "app/placement.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace vesk {
namespace {

class PlaceOnResize final : public QObject {
  public:
    // Parented to area, so the filter and its callback are deleted with the area.
    PlaceOnResize(QWidget *area, std::function<void()> place) : QObject(area), place_(std::move(place)) {
        area->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place_();
        // Passing the event on to the base filter lets the area still handle the resize or show
        // itself.
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> place_;
};

} // namespace

void placeOnResize(QWidget *area, std::function<void()> place) {
    place();
    new PlaceOnResize(area, std::move(place));
}

// Each coordinate is clamped at 0, so a control larger than its parent stays pinned at the
// top-left.
void centreInParent(QWidget *control, int dx, int dy) {
    const QWidget *parent = control->parentWidget();
    if (!parent) return;
    control->move(std::max(0, (parent->width() - control->width()) / 2 + dx),
                  std::max(0, (parent->height() - control->height()) / 2 + dy));
}

} // namespace vesk

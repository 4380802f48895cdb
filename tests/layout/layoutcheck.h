#pragma once
// Geometry checks over a shown form: text that does not fit its control, visible
// siblings that overlap, controls outside their parent, the form or the screen,
// displays that should be centred and are not, and pixels a closed box left behind.
// Each finding names form, page, control and what is wrong.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace vesk::test::layout {

struct Finding {
    QString form;
    QString page;
    QString control;
    QString problem;
};
QString describe(const std::vector<Finding> &findings);
// One finding per form, control and problem (the first page it was seen on).
std::vector<Finding> firstOfEach(const std::vector<Finding> &findings);

// Siblings meant to lie on each other: both object names (either order), or "*" for
// any sibling, within a form ("*" for every form), with the reason.
struct IntendedOverlap {
    const char *form;
    const char *first;
    const char *second;
    const char *reason;
};

class LayoutCheck {
  public:
    LayoutCheck(QWidget &form, QString page, QRect screen, std::vector<IntendedOverlap> allowed = {});
    // Text fit, overlaps and bounds of everything visible on the form.
    std::vector<Finding> run() const;

    std::vector<Finding> textFit() const;
    std::vector<Finding> overlaps() const;
    std::vector<Finding> bounds() const;
    // The horizontal (and, if asked, vertical) middle of `area` (form coordinates)
    // lies on the form's middle within `tolerance` pixels.
    std::vector<Finding> centred(const QString &what, QRect area, bool vertically = false,
                                 int tolerance = 2) const;

    // The bounding box (form coordinates) of the pixels of `grab` inside `within`
    // that differ from `background`; empty when there are none.
    static QRect inkBox(const QImage &grab, QRect within, QRgb background);
    // The pixels that differ between two grabs of the same state, as one box.
    static QRect difference(const QImage &a, const QImage &b);

  private:
    Finding at(const QWidget *control, const QString &problem) const;
    QWidget &form_;
    QString page_;
    QRect screen_;
    std::vector<IntendedOverlap> allowed_;
};

// Name of a control for reports: its object name, else its class and text.
QString controlName(const QWidget *w);
// Whether a control is shown on its form (visible and not clipped away to nothing).
bool shownOn(const QWidget *w, const QWidget *form);

} // namespace vesk::test::layout

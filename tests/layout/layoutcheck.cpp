/*
 * Checks a shown Qt form for layout faults and returns them as Finding records of form, page,
 * control and problem. run joins three passes over the controls that shownControls collects.
 * textFit compares the room each label, push, check or radio button, group-box title and combo
 * field has with what its font needs. overlaps compares visible siblings, and bounds checks the
 * form against the screen and each control against its parent. The form must be shown and its
 * events handled before run, because every pass reads current geometry and visibility.
 */
#include "layout/layoutcheck.h"

#include "app/dialogboxes.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace vesk::test::layout {

// One line per finding, shaped "form [page] control: problem".
QString describe(const std::vector<Finding> &findings) {
    QStringList lines;
    for (const Finding &f : findings)
        lines << QStringLiteral("%1 [%2] %3: %4").arg(f.form, f.page, f.control, f.problem);
    return lines.join(QLatin1Char('\n'));
}

// Keeps the first finding for each form, control and problem, ignoring the page, so a fault
// repeated on every page is reported once.
std::vector<Finding> firstOfEach(const std::vector<Finding> &findings) {
    std::vector<Finding> out;
    QSet<QString> seen;
    for (const Finding &f : findings)
        if (!seen.contains(f.form + f.control + f.problem)) {
            seen.insert(f.form + f.control + f.problem);
            out.push_back(f);
        }
    return out;
}

// Without an object name, falls back to the class name plus at most 40 characters of its text,
// such as QPushButton "OK".
QString controlName(const QWidget *w) {
    if (!w->objectName().isEmpty()) return w->objectName();
    QString text;
    if (auto *l = qobject_cast<const QLabel *>(w)) text = l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) text = b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w)) text = g->title();
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

// The control must belong to the form's window, be visible relative to the form, so that a hidden
// ancestor inside the form hides it, and have a non-zero width and height.
bool shownOn(const QWidget *w, const QWidget *form) {
    return w->window() == form && w->isVisibleTo(form) && w->width() > 0 && w->height() > 0;
}

namespace {

// Formats a rectangle as, for example, (10,20 30x40).
QString rectText(QRect r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Controls whose children are their own parts (edit fields, scroll bars, arrows).
bool compound(const QWidget *w) {
    // Children of these controls are never walked or used as parents for overlap checks; a
    // QScrollArea is not counted, so its content is still checked.
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           (qobject_cast<const QAbstractScrollArea *>(w) &&
            !w->inherits("QScrollArea")); // a scroll area's own content is checked
}

// Qt names children it creates itself with a qt_ prefix, such as the scroll area's viewport.
bool internalPart(const QWidget *w) {
    return w->objectName().startsWith(QLatin1String("qt_"));
}

// A label without text, picture, frame or background of its own draws nothing.
bool drawsNothing(const QWidget *w) {
    // Only a QLabel can qualify; any other widget is treated as drawing something.
    auto *l = qobject_cast<const QLabel *>(w);
    return l && l->text().isEmpty() && l->pixmap().isNull() && !l->movie() &&
           l->frameShape() == QFrame::NoFrame && !l->autoFillBackground();
}

// Content that scrolls inside a viewport may be larger than it.
bool scrolls(const QWidget *w) {
    const QWidget *parent = w->parentWidget();
    // Matched by the name Qt gives a scroll area's viewport.
    return parent && parent->objectName() == QLatin1String("qt_scrollarea_viewport");
}

// Walks depth-first in child order and skips separate windows and anything hidden relative to the
// form. Internal qt_ parts are left out of the result but still walked, so the content inside a
// scroll area's viewport is collected. Compound controls are listed, but their children are not.
std::vector<QWidget *> shownControls(QWidget &form) {
    std::vector<QWidget *> out;
    std::function<void(QWidget *)> walk = [&](QWidget *parent) {
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow() || !w->isVisibleTo(&form)) continue;
            if (!internalPart(w)) out.push_back(w);
            if (!compound(w)) walk(w);
        }
    };
    walk(&form);
    return out;
}

// With AutoText, Qt::mightBeRichText decides, as it does for the label itself.
bool richText(const QLabel *l) {
    return l->textFormat() == Qt::RichText ||
           (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

// The room a label's text has and the size it needs there (wrapping included).
std::pair<QSize, QSize> labelFit(const QLabel *l) {
    // The room is the contents rect less the margin on every side. With AlignLeft, 100x20
    // contents, margin 2 and indent 5 give 96x16, and then 91 px of width.
    QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    if (l->indent() > 0) {
        const Qt::Alignment a = l->alignment();
        if (a & (Qt::AlignLeft | Qt::AlignRight)) room.setWidth(room.width() - l->indent());
        if (a & (Qt::AlignTop | Qt::AlignBottom)) room.setHeight(room.height() - l->indent());
    }
    QSize need;
    // Rich text is laid out in a QTextDocument without a document margin. With word wrap, the
    // width is fixed to the room and idealWidth gives the width the wrapped lines actually use;
    // otherwise the natural size is used.
    if (richText(l)) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(l->text());
        if (l->wordWrap()) doc.setTextWidth(room.width());
        need = QSize(int(std::ceil(l->wordWrap() ? doc.idealWidth() : doc.size().width())),
                     int(std::ceil(doc.size().height())));
    } else {
        const QFontMetrics fm(l->font());
        int flags = Qt::TextExpandTabs;
        if (l->wordWrap()) flags |= Qt::TextWordWrap;
        if (l->buddy()) flags |= Qt::TextShowMnemonic;
        // Plain text is measured in a huge rectangle unless it wraps, where the room's width
        // limits the lines and the height grows instead; mnemonics are interpreted only when the
        // label has a buddy.
        need = fm.boundingRect(QRect(0, 0, l->wordWrap() ? room.width() : INT_MAX / 2, INT_MAX / 2), flags,
                               l->text())
                   .size();
    }
    return {room.size(), need};
}

// Width of the text with its mnemonic interpreted, plus the icon's width and a 4 px allowance when
// there is an icon.
int buttonTextWidth(const QAbstractButton *b) {
    const QFontMetrics fm(b->font());
    int w = fm.size(Qt::TextShowMnemonic, b->text()).width();
    if (!b->icon().isNull()) w += b->iconSize().width() + 4;
    return w;
}

} // namespace

// Holds a reference to the form, which must outlive the check.
LayoutCheck::LayoutCheck(QWidget &form, QString page, QRect screen, std::vector<IntendedOverlap> allowed)
    : form_(form), page_(std::move(page)), screen_(screen), allowed_(std::move(allowed)) {}

// A null control is reported as "(form)", for findings that concern the whole window.
Finding LayoutCheck::at(const QWidget *control, const QString &problem) const {
    return {form_.objectName(), page_, control ? controlName(control) : QStringLiteral("(form)"), problem};
}

// Findings come in order: text fit, then overlaps, then bounds.
std::vector<Finding> LayoutCheck::run() const {
    std::vector<Finding> all = textFit();
    for (auto part : {overlaps(), bounds()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<Finding> LayoutCheck::textFit() const {
    std::vector<Finding> out;
    // A need of 101 in a room of 100 passes, while 102 is reported.
    auto tooSmall = [&](const QWidget *w, QSize room, QSize need) {
        // One pixel of rounding is not a clip.
        if (need.width() > room.width() + 1 || need.height() > room.height() + 1)
            out.push_back(at(w, QStringLiteral("text needs %1x%2, has %3x%4")
                                    .arg(need.width())
                                    .arg(need.height())
                                    .arg(room.width())
                                    .arg(room.height())));
    };
    for (QWidget *w : shownControls(form_)) {
        QStyle *style = w->style();
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->text().isEmpty()) continue;
            auto [room, need] = labelFit(l);
            tooSmall(w, room, need);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            if (b->text().isEmpty()) continue;
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            // Check boxes and radio buttons use their own content rectangles.
            QStyle::SubElement part = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox *>(b)) part = QStyle::SE_CheckBoxContents;
            if (qobject_cast<QRadioButton *>(b)) part = QStyle::SE_RadioButtonContents;
            // Other button kinds, such as tool buttons, have no contents rectangle here and are
            // skipped.
            if (part == QStyle::SE_PushButtonContents && !qobject_cast<QPushButton *>(b)) continue;
            // The room comes from the style for this button's state; the need is one line of text,
            // plus any icon, at the font's height.
            const QRect room = style->subElementRect(part, &opt, b);
            const QFontMetrics fm(b->font());
            tooSmall(w, room.size(), QSize(buttonTextWidth(b), fm.height()));
        } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
            if (g->title().isEmpty()) continue;
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.textAlignment = g->alignment();
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
            if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
            // Only checks that the title lies within the box's width; the title's height is not
            // compared.
            const QRect label = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
            if (label.left() < 0 || label.right() > g->width() - 1)
                out.push_back(at(w, QStringLiteral("title %1 outside the box's width %2")
                                        .arg(rectText(label))
                                        .arg(g->width())));
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = c->isEditable();
            const QRect field =
                style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
            const QFontMetrics fm(c->font());
            // Reported when the edit field, plus one pixel, is still lower than the font's height.
            if (field.height() + 1 < fm.height())
                out.push_back(at(w, QStringLiteral("drop-down %1 px high, its text %2")
                                        .arg(field.height())
                                        .arg(fm.height())));
        }
    }
    // A box's title bar: the title, the window's icon and three buttons.
    if (!form_.isFullScreen() && !form_.windowTitle().isEmpty() && form_.width() < screen_.width()) {
        // Checked only for a windowed, titled form narrower than the screen; ui::titleBarWidth
        // supplies the width the title bar needs.
        const int need = ui::titleBarWidth(form_, form_.windowTitle());
        if (need > form_.width())
            out.push_back(
                at(nullptr, QStringLiteral("title \"%1\" needs %2 px of title bar, the box is %3 wide")
                                .arg(form_.windowTitle())
                                .arg(need)
                                .arg(form_.width())));
    }
    return out;
}

std::vector<Finding> LayoutCheck::overlaps() const {
    std::vector<Finding> out;
    // An entry's form of "*" matches any form; each name matches by object name, class name or
    // "*", and the pair matches in either order.
    auto allowed = [&](const QWidget *a, const QWidget *b) {
        const QString form = form_.objectName();
        return std::any_of(allowed_.begin(), allowed_.end(), [&](const IntendedOverlap &i) {
            if (qstrcmp(i.form, "*") != 0 && form != QLatin1String(i.form)) return false;
            auto is = [](const QWidget *w, const char *name) {
                return qstrcmp(name, "*") == 0 || w->objectName() == QLatin1String(name) ||
                       QLatin1String(w->metaObject()->className()) == QLatin1String(name);
            };
            return (is(a, i.first) && is(b, i.second)) || (is(a, i.second) && is(b, i.first));
        });
    };
    // The form and every shown, non-compound control act as parents; only direct children of the
    // same parent are compared, each pair once, and a finding is reported on the earlier sibling.
    std::vector<QWidget *> parents{&form_};
    for (QWidget *w : shownControls(form_))
        if (!compound(w)) parents.push_back(w);
    for (QWidget *parent : parents) {
        std::vector<QWidget *> siblings;
        for (QObject *o : parent->children())
            if (auto *w = qobject_cast<QWidget *>(o);
                w && !w->isWindow() && !internalPart(w) && !drawsNothing(w) && shownOn(w, &form_))
                siblings.push_back(w);
        for (size_t i = 0; i < siblings.size(); ++i)
            for (size_t j = i + 1; j < siblings.size(); ++j) {
                // QRect intersection is empty for controls that only abut, such as one ending at x
                // 99 and the next starting at 100.
                const QRect common = siblings[i]->geometry() & siblings[j]->geometry();
                if (common.isEmpty() || allowed(siblings[i], siblings[j])) continue;
                out.push_back(
                    at(siblings[i],
                       QStringLiteral("overlaps %1 by %2").arg(controlName(siblings[j]), rectText(common))));
            }
    }
    return out;
}

std::vector<Finding> LayoutCheck::bounds() const {
    std::vector<Finding> out;
    // The form's geometry, without its frame, must lie wholly inside the screen's available area
    // unless it is full screen.
    if (!form_.isFullScreen() && !screen_.contains(form_.geometry()))
        out.push_back(at(nullptr, QStringLiteral("form %1 outside the screen %2")
                                      .arg(rectText(form_.geometry()), rectText(screen_))));
    for (QWidget *w : shownControls(form_)) {
        const QWidget *parent = w->parentWidget();
        // Each control is compared with its parent's own rectangle; scrolling content and empty
        // labels are exempt.
        if (!scrolls(w) && !drawsNothing(w) && !parent->rect().contains(w->geometry()))
            out.push_back(
                at(w, QStringLiteral("%1 outside %2 %3")
                          .arg(rectText(w->geometry()), controlName(parent), rectText(parent->rect()))));
    }
    return out;
}

// area is in form coordinates; an empty area is reported as "nothing drawn" rather than as
// off-centre.
std::vector<Finding> LayoutCheck::centred(const QString &what, QRect area, bool vertically,
                                          int tolerance) const {
    std::vector<Finding> out;
    if (area.isEmpty()) {
        out.push_back({form_.objectName(), page_, what, QStringLiteral("nothing drawn")});
        return out;
    }
    // Doubled to stay in whole numbers: an area at x 100, 200 wide, in a 420-wide form gives -20,
    // so it is 10 px left; with a tolerance of 8 that is reported, because 20 exceeds 16.
    const int offX = (2 * area.x() + area.width()) - form_.width(); // twice the offset
    const int offY = (2 * area.y() + area.height()) - form_.height();
    if (std::abs(offX) > 2 * tolerance || (vertically && std::abs(offY) > 2 * tolerance))
        out.push_back({form_.objectName(), page_, what,
                       QStringLiteral("%1 off the middle of the %2x%3 form by %4,%5 px")
                           .arg(rectText(area))
                           .arg(form_.width())
                           .arg(form_.height())
                           .arg(offX / 2.0)
                           .arg(vertically ? offY / 2.0 : 0.0)});
    return out;
}

// Returns the bounding box of the pixels whose RGB differs from the background, with alpha ignored
// and the search limited to within clipped to the image; the result is empty when nothing differs.
QRect LayoutCheck::inkBox(const QImage &grab, QRect within, QRgb background) {
    const QImage img = grab.convertToFormat(QImage::Format_RGB32);
    within &= img.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x)
            if ((line[x] & 0xffffff) != (background & 0xffffff)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect LayoutCheck::difference(const QImage &a, const QImage &b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    // Images of different sizes count as wholly different, so the result is the union of both
    // rectangles.
    if (x.size() != y.size()) return x.rect() | y.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int r = 0; r < x.height(); ++r) {
        auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
        auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            if ((p[c] & 0xffffff) != (q[c] & 0xffffff)) {
                left = std::min(left, c), right = std::max(right, c);
                top = std::min(top, r), bottom = std::max(bottom, r);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace vesk::test::layout

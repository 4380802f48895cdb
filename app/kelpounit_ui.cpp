// The shared routines that draw: the styled message box and the grid printer.
#include "app/kelpounit.h"

#include "app/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

// The picture argument is ignored. Under a responder the box is not shown, and the return value is
// always false whichever answer is given.
bool zu_show_message(const QString &message, const QColor &colour, const QPixmap *) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("VESK information"), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setFixedSize(500, 200);
    // Looks up the label by Qt's internal object name, renames it "message" and enlarges its font.
    // If Qt does not provide that child, the label keeps its default look.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->setObjectName(QStringLiteral("message"));
        QFont f = label->font();
        f.setPointSize(14);
        label->setFont(f);
        label->setFixedWidth(400);
    }
    if (auto *ok = box.button(QMessageBox::Ok)) {
        ok->setObjectName(QStringLiteral("OK"));
        ok->move(380, 120);
    }
    QPalette pal = box.palette();
    pal.setColor(QPalette::Window, colour);
    box.setPalette(pal);
    box.setAutoFillBackground(true);
    vesk::ui::execDialog(box, {vesk::ui::Kind::Message, box.windowTitle(), message, QMessageBox::Ok, {}, {}});
    return false;
}

// Uses only the first selected range, or the current cell when nothing is selected. It returns an
// empty string for a null grid or when there is neither. For example, a 2x2 selection with one
// empty cell gives "a\tb\r\nc\t\r\n".
QString gridSelectionText(QTableWidget *grid) {
    if (!grid) return {};
    int top, bottom, left, right;
    const auto ranges = grid->selectedRanges();
    if (!ranges.isEmpty()) {
        top = ranges.first().topRow();
        bottom = ranges.first().bottomRow();
        left = ranges.first().leftColumn();
        right = ranges.first().rightColumn();
    } else if (grid->currentRow() >= 0 && grid->currentColumn() >= 0) {
        top = bottom = grid->currentRow();
        left = right = grid->currentColumn();
    } else {
        return {};
    }
    QString text;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (const QTableWidgetItem *item = grid->item(r, c)) text += item->text();
            if (c < right) text += QLatin1Char('\t');
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

void ZUprintgrid(QTableWidget *grid) {
    QApplication::clipboard()->setText(gridSelectionText(grid));
}

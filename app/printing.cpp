/*
 * Sets up a print job: a non-empty pdfPath writes straight to that PDF file with no dialog,
 * otherwise the print dialog runs through execDialog and only an accepted dialog goes on.
 */
#include "app/printing.h"

#include "app/dialogs.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace vesk::ui {

bool beginPrinting(QWidget *parent, QPrinter &printer, QPainter &painter, const QString &pdfPath) {
    if (!pdfPath.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
    } else {
        QPrintDialog dialog(&printer, parent);
        Request request;
        request.kind = Kind::Custom;
        request.title = QStringLiteral("Print");
        if (execDialog(dialog, request) != QDialog::Accepted) return false;
    }
    // A failed begin shows one message and returns false, so the caller must not paint then.
    if (!painter.begin(&printer)) {
        ShowMessage(QStringLiteral("Could not start printing."));
        return false;
    }
    return true;
}

} // namespace vesk::ui

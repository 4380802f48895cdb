#pragma once
// The start of every print job: to a PDF file when a path is given (tests, "Save as PDF"),
// else to the printer the user picks in the print dialog (through the dialog seam).
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

namespace vesk::ui {

// False when the dialog was cancelled or printing could not start (after one message);
// true with `painter` begun on `printer`.
bool beginPrinting(QWidget *parent, QPrinter &printer, QPainter &painter, const QString &pdfPath = {});

} // namespace vesk::ui

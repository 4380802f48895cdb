#pragma once
// The About box, shown modally by the hub's Help command.
#include <QDate>
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget *parent = nullptr);
    QLabel *ProductName;
    QLabel *Version;
    QLabel *debuglbl;
    QPushButton *OKButton;
};

// "Version 15.56" followed by ".", the ISO day of the week (1-7) and the month (1-12).
QString aboutVersionText(const QDate &today);

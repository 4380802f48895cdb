#pragma once
// Sound-file utility: the form "VblinkF". "Open" loads a sound file chosen through
// a file dialog and plays it; "Save" writes the loaded sound under a chosen name.
#include "app/vform.h"

#include <QByteArray>

class QLabel;
class QPushButton;

class TVblinkF : public VForm {
    Q_OBJECT
  public:
    explicit TVblinkF(QWidget *parent = nullptr);

    QPushButton *OpenB, *SaveB;
    QLabel *fileL;

    void OpenBClick();
    void SaveBClick();
    const QByteArray &sound() const { return sound_; }

  protected:
    void FormClose() override;

  private:
    QByteArray sound_;
    QString name_;
};

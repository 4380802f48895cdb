/*
 * Implements a small sound-file form. The constructor places two buttons and a plain-text label at
 * fixed positions and wires them to the click handlers. Opening reads the whole file into sound_,
 * shows its name, enables Save and starts background playback. Saving writes those same bytes out
 * again, so Save has something to write only after a successful open. Closing stops playback.
 */
#include "tasks/further/vblinkf.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/thanks.h"
#include "tasks/kit/mediaplayer.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>

using namespace vesk;

TVblinkF::TVblinkF(QWidget *parent) : VForm(QStringLiteral("VblinkF"), QStringLiteral("VblinkF"), parent) {
    resize(420, 160);
    OpenB = new QPushButton(QStringLiteral("Open"), this);
    OpenB->setObjectName(QStringLiteral("OpenB"));
    OpenB->setGeometry(20, 20, 100, 32);
    SaveB = new QPushButton(QStringLiteral("Save"), this);
    SaveB->setObjectName(QStringLiteral("SaveB"));
    SaveB->setGeometry(140, 20, 100, 32);
    // Stays disabled until OpenBClick has loaded bytes into sound_.
    SaveB->setEnabled(false);
    fileL = new QLabel(this);
    fileL->setObjectName(QStringLiteral("fileL"));
    fileL->setTextFormat(Qt::PlainText);
    fileL->setGeometry(20, 70, 380, 60);
    fileL->setWordWrap(true);
    connect(OpenB, &QPushButton::clicked, this, &TVblinkF::OpenBClick);
    connect(SaveB, &QPushButton::clicked, this, &TVblinkF::SaveBClick);
}

void TVblinkF::OpenBClick() {
    const QString path = ui::openFileName(this, QStringLiteral("Open"), homeDir(),
                                          QStringLiteral("Sound files (*.wav *.WAV);;All files (*.*)"));
    // With no path chosen, the loaded sound, the label and Save are left as they were.
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ui::ShowMessage(QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
        return;
    }
    sound_ = f.readAll();
    name_ = QFileInfo(path).fileName();
    fileL->setText(name_);
    SaveB->setEnabled(true);
    // Whatever was playing is stopped before the new sound starts. A play failure is only
    // reported; the bytes stay loaded and can still be saved.
    kit::media().stop();
    if (!kit::media().play({sound_, name_, kit::PlayMode::Background, nullptr}))
        ui::ShowMessage(QStringLiteral("\"%1\" cannot be played.").arg(name_));
}

void TVblinkF::SaveBClick() {
    if (sound_.isEmpty()) return;
    QString path = ui::saveFileName(this, QStringLiteral("Save"), homeDir(),
                                    QStringLiteral("Sound files (*.wav *.WAV)"));
    if (path.isEmpty()) return;
    // The extension is checked without regard to case: "take.WAV" stays as it is, and "take"
    // becomes "take.wav".
    if (!path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) path += QLatin1String(".wav");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves any existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(sound_) != sound_.size() || !out.commit()) {
        ui::ShowMessage(QStringLiteral("Cannot save \"%1\": %2").arg(path, out.errorString()));
        return;
    }
    fileL->setText(QFileInfo(path).fileName());
}

void TVblinkF::FormClose() {
    // Stops the background playback started by OpenBClick, then shows the Thanks form when it
    // exists.
    kit::media().stop();
    if (Thanks) Thanks->show();
}

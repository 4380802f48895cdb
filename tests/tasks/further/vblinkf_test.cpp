// The sound-file utility: a file chosen through the dialog is played from memory
// and saved byte for byte under a new name.
#include "app/dialogs.h"
#include "app/forms.h"
#include "curriculum/thanks.h"
#include "support/taskfixture.h"
#include "tasks/further/vblinkf.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

// Uses TaskTest as it is.
class VblinkTest : public test::TaskTest {};

TEST_F(VblinkTest, OpensPlaysAndSavesTheSoundsBytes) {
    auto *form = TaskTest::form<TVblinkF>("VblinkF");
    ASSERT_NE(form, nullptr);
    // The explicit length keeps the zero bytes inside the 16-byte header. Then 64 bytes of 0x7f
    // follow, 80 bytes in all.
    const QByteArray bytes = QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) + QByteArray(64, '\x7f');
    const QString in = home.file("tone.wav");
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    form->show();
    dialogs.push(ui::Answer::withText(in));
    click(form->OpenB);
    ASSERT_EQ(media.played.size(), 1u);
    EXPECT_EQ(media.played[0].bytes, bytes);
    EXPECT_EQ(form->fileL->text(), "tone.wav");

    // A name without an extension is saved with ".wav" added. A name that already ends in
    // upper-case ".WAV" is kept as chosen.
    struct Case {
        QString chosen, written;
    } cases[] = {{home.file("copy"), home.file("copy.wav")},
                 {home.file("again.WAV"), home.file("again.WAV")}};
    for (const Case &k : cases) {
        dialogs.push(ui::Answer::withText(k.chosen));
        click(form->SaveB);
        QFile out(k.written);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << k.written.toStdString();
        EXPECT_EQ(out.readAll(), bytes);
    }
    dialogs.push(ui::Answer::cancel()); // no name: nothing written, no message
    const size_t before = dialogs.log().size();
    click(form->SaveB);
    // The cancelled dialog is the only new log entry, so no message was shown.
    EXPECT_EQ(dialogs.log().size(), before + 1);

    form->close();
    // Closing the utility goes to the thanks form.
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
}

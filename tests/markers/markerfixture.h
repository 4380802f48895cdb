/*
 * Builds every form through createForms and takes the global EEGform, then closes both ports and
 * rewrites its edit boxes, radio groups, pin flags and port fields before clearing the I/O log,
 * the LabJack log and the status label. Tests read those two logs as lists of lines through the
 * helpers.
 */
#pragma once
// The marker form in a fresh program folder, its ports closed, its boxes at their
// defaults and its logs empty, so each test starts from the state after start-up.
#include "app/forms.h"
#include "app/settings.h"
#include "markers/eegform.h"
#include "markers/radiogroup.h"
#include "support/testhome.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace vesk::test {

class MarkerFormTest : public HomeTest {
  protected:
    void SetUp() override {
        vesk::createForms();
        form = EEGform;
        // ASSERT_NE ends SetUp on failure, so the steps below never dereference a null form.
        ASSERT_NE(form, nullptr);
        // Kept hidden, so tests that need what happens on showing call show themselves.
        form->hide();
        form->ports.closeComPort();
        form->ports.closeParallelPort();
        form->Edit1->setText(QStringLiteral("3"));
        form->EEGedit->setText(QStringLiteral("1"));
        form->RadioGroup1->setItemIndex(1);
        form->parportaddressedit->setText(QStringLiteral("$378"));
        form->TickTotaledit->setText(QStringLiteral("0"));
        form->durationLedit->setText(QStringLiteral("5"));
        form->pinoffsetLedit->setText(QStringLiteral("7"));
        form->writemoderadio->setItemIndex(TEEGform::SingleBitOnOff);
        form->clearPinFlags();
        // Handles and error codes are zeroed and LPT1 chosen, the port the open-failure test
        // expects to see named in the log.
        form->ports.errornum = 0;
        form->ports.lngHandle = 0;
        form->ports.lngErrorcode = 0;
        form->ports.lpt_port = 1;
        form->Memo1->clear();
        form->errormemo->clear();
        form->StatusLabel->clear();
    }

    QStringList ioLines() const {
        // Empty pieces are dropped, so blank lines never count in contains, count or last checks.
        return form->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList labjackLines() const {
        return form->errormemo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TEEGform *form = nullptr;
};

} // namespace vesk::test

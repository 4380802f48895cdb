#include "app/aboutbox.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/vform.h"
#include "curriculum/signin.h"
#include "data/dbcontrols.h"
#include "data/expdialform.h"
#include "support/testhome.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

TEST(Forms, CreatedOnceInTheSpecifiedOrderWithTheirCaptions) {
    vesk::test::TempHome home;
    vesk::createForms();
    const auto forms = vesk::createdForms();
    ASSERT_EQ(forms.size(), 46u);
    struct Expected {
        const char *cls, *instance, *caption;
    };
    // Spot checks across the table: first, container, hub, last and a few between.
    const Expected expected[] = {
        {"TSignin", "Signin", "Vesk 15.56"},     {"TDBform", "DBform", "DBform"},
        {"Tlessons", "lessons", "Vesk 15.56"},   {"TAboutBox", "AboutBox", "About"},
        {"TLesson", "Lesson", "Today's lesson"}, {"TPasswordDlg", "PasswordDlg", "Staff Access"},
        {"TPosform", "posForm", "Posform"},      {"TbeepForm", "beepForm", "VURO 1.0"},
        {"TEEGform", "EEGform", "EEG"},          {"Tinternetform", "internetform", "Send data"},
    };
    const int positions[] = {0, 1, 2, 3, 5, 13, 31, 39, 43, 45};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto &f = forms[positions[i]];
        EXPECT_STREQ(f.className, expected[i].cls);
        ASSERT_NE(f.instance, nullptr);
        EXPECT_EQ(f.instance->objectName(), expected[i].instance);
        EXPECT_EQ(f.instance->windowTitle(), expected[i].caption);
    }
    QSet<QString> names;
    for (const auto &f : forms) {
        ASSERT_NE(f.instance, nullptr) << f.className;
        EXPECT_TRUE(f.instance->isWindow()) << f.className;
        EXPECT_FALSE(f.instance->isVisible()) << f.className;
        names.insert(f.instance->objectName());
    }
    EXPECT_EQ(names.size(), 46);
    // Each form reports its own class through the meta-object system.
    for (const auto &f : forms)
        EXPECT_STREQ(f.instance->metaObject()->className(), f.className);
    // A definition name longer than its column (10 characters) cannot be typed.
    EXPECT_EQ(Expdialform->DBEdit1->maxLength(), 10);
    // A second call creates nothing new.
    QWidget *first = forms[0].instance;
    vesk::createForms();
    EXPECT_EQ(vesk::createdForms()[0].instance, first);
}

TEST(Forms, SigninHoldsTheContextAndSetsFrequencyWhenShown) {
    vesk::createForms();
    EXPECT_EQ(Signin->PROGt->text(), "0009");
    EXPECT_EQ(Signin->Label1->text(), "15.56");
    EXPECT_EQ(Signin->findChild<QLabel *>("sidahold"), Signin->sidahold);
    Frequency = 0;
    Signin->show();
    EXPECT_GT(Frequency, 0);
    Signin->hide();
}

TEST(AboutBox, VersionCarriesDayOfWeekAndMonth) {
    struct Case {
        QDate date;
        const char *text;
    };
    const Case cases[] = {
        {QDate(2026, 12, 13), "Version 15.56.712"}, // a Sunday in December
        {QDate(2026, 1, 5), "Version 15.56.11"},    // a Monday in January
        {QDate(2026, 10, 9), "Version 15.56.510"},  // a Friday in October
    };
    for (const auto &c : cases)
        EXPECT_EQ(aboutVersionText(c.date), c.text);
    TAboutBox box;
    EXPECT_EQ(box.ProductName->text(), "VESK");
    EXPECT_EQ(box.debuglbl->text(), "Build:");
    EXPECT_EQ(box.Version->text(), aboutVersionText(QDate::currentDate()));
    box.show();
    box.OKButton->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// A form larger than its screen opens whole and centred on it; one resized keeps
// its centred controls centred and the others where they were. (The offscreen
// screen is 800 x 600; forms shown there are placed by the tests, so the placing
// is called here as showing calls it on a real screen.)
TEST(Forms, OpenWholeAndCentredOnTheirScreenAndKeepCentredControlsCentred) {
    struct Case {
        QSize size;
    };
    const Case cases[] = {{{3000, 2500}}, {{400, 300}}, {{700, 3000}}};
    for (const auto &c : cases) {
        VForm form(QStringLiteral("probe"), QStringLiteral("Probe"));
        form.resize(c.size);
        form.fitOnScreen();
        form.show();
        const QRect area = form.screen()->availableGeometry();
        const QRect outer = form.frameGeometry();
        EXPECT_TRUE(area.contains(outer)) << c.size.width() << "x" << c.size.height();
        // Centred, give or take the room kept for a frame and title bar (this
        // platform draws none).
        EXPECT_LE(std::abs((outer.left() - area.left()) - (area.right() - outer.right())), 8);
        EXPECT_LE(std::abs((outer.top() - area.top()) - (area.bottom() - outer.bottom())), 36);
        if (area.size().expandedTo(c.size + QSize(8, 36)) == area.size()) {
            EXPECT_EQ(form.size(), c.size) << "fits: unchanged";
        }
    }
    VForm form(QStringLiteral("probe"), QStringLiteral("Probe"));
    form.resize(600, 400);
    auto *centred = new QPushButton(QStringLiteral("centred"), &form);
    centred->setGeometry(250, 180, 100, 40);
    auto *corner = new QPushButton(QStringLiteral("corner"), &form);
    corner->setGeometry(10, 10, 80, 30);
    form.show();
    form.resize(500, 300);
    form.keepCentred(QSize(600, 400), QSize(500, 300));
    EXPECT_EQ(centred->geometry(), QRect(200, 130, 100, 40));
    EXPECT_EQ(corner->geometry(), QRect(10, 10, 80, 30));
    form.hide();
}

TEST(AboutBox, IsLargeEnoughForItsTitleAndLines) {
    TAboutBox box;
    box.show();
    EXPECT_GE(box.width(), box.fontMetrics().horizontalAdvance(box.windowTitle()) + 150);
    for (QLabel *l : {box.ProductName, box.Version, box.debuglbl}) {
        l->setText(l == box.debuglbl ? QStringLiteral("Build: 3003 3000 (programme 3003)") : l->text());
        box.adjustSize();
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
    }
    box.hide();
}

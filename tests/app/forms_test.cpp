#include "app/aboutbox.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "curriculum/signin.h"
#include "support/testhome.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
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

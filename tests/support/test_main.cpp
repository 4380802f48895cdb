// Test entry: one QApplication on the offscreen platform for every test program.
#include "tasks/kit/taskdefinition.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    // A task that reads a definition column its rules do not declare fails its test.
    vesk::kit::undeclaredColumnHandler() = [](const QString &definition, const QString &column) {
        ADD_FAILURE() << "task code read the undeclared column \"" << column.toStdString() << "\" of \""
                      << definition.toStdString() << "\"";
    };
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

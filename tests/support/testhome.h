#pragma once
// A fresh program folder for one test, removed afterwards.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vesk::test {

class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
    QString previous_;
};

// A test with its own program folder.
class HomeTest : public ::testing::Test {
  protected:
    TempHome home;
};

// Path of a program built by this project (VESK_BINARY_DIR/<name>).
QString builtProgram(const QString &name);

} // namespace vesk::test

#pragma once
// The OpenSSH test server that scripts/test-services runs on 127.0.0.1, and a
// game folder of one test's own on it (so parallel runs never meet).
#include "app/settings.h"
#include "app/toolrunner.h"
#include "curriculum/exportupload.h"
#include "support/sshserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

namespace gametest {

using vesk::test::SshServer;
inline const SshServer &server() {
    return vesk::test::sshServer();
}

inline vesk::upload::Target target() {
    vesk::upload::Target t;
    t.server = "127.0.0.1";
    t.port = server().port;
    t.account = {server().user, server().password};
    t.hostKeys = {server().hostKey};
    t.timeoutMs = 20000;
    return t;
}

// Makes a fresh game folder on the server and points the setting at it; removed
// when the object goes.
class ServerGameFolder {
  public:
    ServerGameFolder() : name_("G" + QUuid::createUuid().toString(QUuid::Id128).left(12)) {
        vesk::setSetting("attention/serverfolder", name_);
        made_ = vesk::upload::runRemote(target(), {"mkdir", name_});
    }
    ~ServerGameFolder() { QDir(QDir(server().home).filePath(name_)).removeRecursively(); }
    const vesk::upload::Result &made() const { return made_; }
    QString local(const QString &file) const { return QDir(server().home).filePath(name_ + "/" + file); }

  private:
    QString name_;
    vesk::upload::Result made_;
};

// Skips (or, as root, fails) a test when the server is not there.
#define REQUIRE_SSH_SERVER()                                                                                 \
    do {                                                                                                     \
        if (!gametest::server().error.isEmpty()) {                                                           \
            if (geteuid() != 0) GTEST_SKIP() << gametest::server().error.toStdString();                      \
            FAIL() << gametest::server().error.toStdString();                                                \
        }                                                                                                    \
    } while (0)

} // namespace gametest

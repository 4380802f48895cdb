#include "support/testhome.h"

#include "app/settings.h"

#include <QDir>

namespace vesk::test {

// The destructor body restores the previous home before the QTemporaryDir member is destroyed, so
// the program never points at a folder that has already been deleted.
TempHome::TempHome() : dir_(QDir::tempPath() + QStringLiteral("/vesk-test-XXXXXX")) {
    previous_ = vesk::homeDir();
    vesk::setHomeDir(dir_.path());
}

TempHome::~TempHome() {
    vesk::setHomeDir(previous_);
}

// The environment variable takes precedence; the compile-time VESK_BINARY_DIR is used only when it
// is empty.
QString builtProgram(const QString &name) {
    QString dir = qEnvironmentVariable("VESK_BINARY_DIR");
#ifdef VESK_BINARY_DIR
    if (dir.isEmpty()) dir = QStringLiteral(VESK_BINARY_DIR);
#endif
    return QDir(dir).filePath(name);
}

} // namespace vesk::test

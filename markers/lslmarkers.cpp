/*
 * Publishes task markers over Lab Streaming Layer through liblsl, which is opened at run time with
 * dlopen. lslApi loads a library path and resolves every entry point the outlet needs.
 * LslMarkerOutlet builds a one-channel, irregular string stream that carries program, participant
 * and definition metadata, then waits for a recorder and pushes each marker with the caller's
 * stamp. open must succeed before waitForConsumer or push do anything; until then they return
 * false. The outlet keeps the api it was opened through, so close, now and push use that library
 * even if the setting changes later. Free functions read the library, stream, mirror and wait
 * settings and query the study for EEG 4 definitions.
 */
#include "markers/lslmarkers.h"

#include "app/session.h"
#include "app/settings.h"
#include "curriculum/hublogic.h"
#include "data/database.h"
#include "data/study.h"
#include "data/studytables.h"
#include "streamtap/lsl_api.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <dlfcn.h>
#include <map>

// The description calls of liblsl's C API that the outlet needs beside streamtap's.
extern "C" {
// Declared only so that decltype can give LslApi its pointer types; the functions are reached
// through dlsym.
typedef struct lsl_xml_ptr_struct_ *lsl_xml_ptr;
lsl_xml_ptr lsl_get_desc(lsl_streaminfo info);
lsl_xml_ptr lsl_append_child(lsl_xml_ptr e, const char *name);
lsl_xml_ptr lsl_append_child_value(lsl_xml_ptr e, const char *name, const char *value);
int32_t lsl_wait_for_consumers(lsl_outlet out, double timeout);
}

#ifndef VESK_LSL_LIBRARY
// The build can define its own path. The default is a bare file name, which dlopen looks up in the
// loader's search path.
#define VESK_LSL_LIBRARY "liblsl.so"
#endif

namespace vesk::markers {

// liblsl's entry points, resolved from the loaded library (never linked, so a
// machine without the library still runs VESK).
struct LslApi {
    decltype(&::lsl_local_clock) localClock = nullptr;
    decltype(&::lsl_last_error) lastError = nullptr;
    decltype(&::lsl_create_streaminfo) createInfo = nullptr;
    decltype(&::lsl_destroy_streaminfo) destroyInfo = nullptr;
    decltype(&::lsl_get_desc) desc = nullptr;
    decltype(&::lsl_append_child) appendChild = nullptr;
    decltype(&::lsl_append_child_value) appendValue = nullptr;
    decltype(&::lsl_create_outlet) createOutlet = nullptr;
    decltype(&::lsl_destroy_outlet) destroyOutlet = nullptr;
    decltype(&::lsl_push_sample_buftp) push = nullptr;
    decltype(&::lsl_wait_for_consumers) waitForConsumers = nullptr;
};

namespace {
// Stores the symbol or null, and on failure records its name in missing.
template <typename T> bool resolve(void *lib, const char *name, T &fn, QString &missing) {
    fn = reinterpret_cast<T>(::dlsym(lib, name));
    if (!fn) missing = QString::fromLatin1(name);
    return fn != nullptr;
}

// Each library file is loaded once and kept for the life of the process (outlets
// opened through it may outlive a change of the setting); a failure is retried at
// the next use, as the library may have been installed meanwhile.
const LslApi *lslApi(const QString &path, QString &error) {
    static std::map<QString, LslApi> loaded;
    if (auto it = loaded.find(path); it != loaded.end()) return &it->second;
    // RTLD_NOW resolves every reference at load time, so a broken library fails here and not at
    // the first push.
    void *lib = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        error = QStringLiteral("LSL unavailable: cannot load %1").arg(path);
        return nullptr;
    }
    LslApi api;
    QString missing;
    // && stops at the first missing symbol, so missing names only that one.
    const bool all = resolve(lib, "lsl_local_clock", api.localClock, missing) &&
                     resolve(lib, "lsl_last_error", api.lastError, missing) &&
                     resolve(lib, "lsl_create_streaminfo", api.createInfo, missing) &&
                     resolve(lib, "lsl_destroy_streaminfo", api.destroyInfo, missing) &&
                     resolve(lib, "lsl_get_desc", api.desc, missing) &&
                     resolve(lib, "lsl_append_child", api.appendChild, missing) &&
                     resolve(lib, "lsl_append_child_value", api.appendValue, missing) &&
                     resolve(lib, "lsl_create_outlet", api.createOutlet, missing) &&
                     resolve(lib, "lsl_destroy_outlet", api.destroyOutlet, missing) &&
                     resolve(lib, "lsl_push_sample_buftp", api.push, missing) &&
                     resolve(lib, "lsl_wait_for_consumers", api.waitForConsumers, missing);
    if (!all) {
        ::dlclose(lib);
        error = QStringLiteral("LSL unavailable: %1 lacks %2").arg(path, missing);
        return nullptr;
    }
    // Cached libraries are never closed. std::map nodes do not move, so the returned pointer stays
    // valid as more paths are loaded.
    return &loaded.emplace(path, api).first->second;
}

QString lastError(const LslApi &api) {
    const char *text = api.lastError();
    // A null or empty message becomes "unknown error".
    return text && *text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
}
} // namespace

QString lslLibraryPath() {
    // The library of the build, else the one an installed package ships beside the program.
    QString fallback = QString::fromUtf8(VESK_LSL_LIBRARY);
    const QString shipped =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/vesk/liblsl.so.2");
    // QFileInfo::exists looks up a bare name in the working directory, so with a bare default the
    // shipped copy is usually taken when it is installed.
    if (!QFileInfo::exists(fallback) && QFileInfo::exists(shipped)) fallback = QDir::cleanPath(shipped);
    // The setting, when present, overrides both candidates.
    return settingText(QStringLiteral("markers/lslLibrary"), fallback);
}

QString lslSourceId(const QString &programFolder, const QString &studyFile) {
    // Made absolute and cleaned, so "a/../prog" and "prog" give the same id.
    const QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash((folder + QLatin1Char('\n') + studyFile).toUtf8(),
                                                     QCryptographicHash::Sha256);
    // Takes the first 16 hex digits (64 bits) of SHA-256 over folder, newline and study file,
    // giving "vesk-markers-" plus 16 hex digits.
    return QStringLiteral("vesk-markers-") + QString::fromLatin1(hash.toHex().left(16));
}

LslStreamDescription currentLslDescription() {
    const Session &s = session();
    LslStreamDescription d;
    d.name = settingText(QStringLiteral("markers/lslStreamName"), QString::fromLatin1(kLslDefaultName));
    d.sourceId = lslSourceId(homeDir(), QString::fromLatin1(db::kMainFile));
    d.version = s.version;
    d.participant = s.sid;
    d.site = s.sida;
    d.definition = hub::lastLaunch().definition;
    return d;
}

bool lslMirrorOn() {
    return setting(QStringLiteral("markers/lslMirror"), false).toBool();
}

bool studyHasLslDefinition() {
    db::StudyTables *tables = db::study();
    // With no study or no connected main database, returns false without running a query.
    if (!tables || !tables->mainDatabase().isConnected()) return false;
    db::Statement query(tables->mainDatabase(),
                        QStringLiteral("SELECT 1 FROM EXP WHERE CAST(TRIM(EEG) AS INTEGER) = 4 LIMIT 1"));
    return query.ok() && query.next();
}

double lslConsumerWaitSeconds() {
    bool ok = false;
    const double seconds =
        setting(QStringLiteral("markers/lslConsumerWaitSeconds"), kLslConsumerWaitSeconds).toDouble(&ok);
    // A value that is not a number, or is negative, falls back to 5 seconds.
    return ok && seconds >= 0 ? seconds : kLslConsumerWaitSeconds;
}

LslMarkerOutlet::~LslMarkerOutlet() {
    close();
}

void LslMarkerOutlet::close() {
    // Calling close twice does nothing; api_ is set whenever outlet_ is, so the outlet is
    // destroyed by the library that made it.
    if (!outlet_) return;
    api_->destroyOutlet(static_cast<lsl_outlet>(outlet_));
    outlet_ = nullptr;
    api_ = nullptr;
}

bool LslMarkerOutlet::open(const LslStreamDescription &d) {
    // Reuse returns before error_ is cleared, so an earlier error text stays.
    if (outlet_ && d == description_) return true;
    error_.clear();
    // Closing first means a failed reopen leaves no outlet, and isOpen reports false.
    close();
    const LslApi *api = lslApi(lslLibraryPath(), error_);
    if (!api) return false;
    const QByteArray name = d.name.toUtf8(), source = d.sourceId.toUtf8();
    // One channel, nominal rate 0, string samples, with the stable source id so recorders can find
    // the stream again.
    lsl_streaminfo info = api->createInfo(name.constData(), kLslStreamType, 1, 0.0 /* irregular */,
                                          cft_string, source.constData());
    if (!info) {
        error_ = QStringLiteral("LSL stream description failed: %1").arg(lastError(*api));
        return false;
    }
    lsl_xml_ptr desc = api->desc(info);
    api->appendValue(desc, "manufacturer", "VESK");
    // Nested children make desc/channels/channel.
    lsl_xml_ptr channel = api->appendChild(api->appendChild(desc, "channels"), "channel");
    api->appendValue(channel, "label", "Marker");
    api->appendValue(channel, "type", kLslStreamType);
    lsl_xml_ptr run = api->appendChild(desc, "vesk");
    const auto add = [&](const char *key, const QString &value) {
        // The temporary QByteArray lives until the end of the call, so the pointer stays valid
        // while it is appended.
        api->appendValue(run, key, value.toUtf8().constData());
    };
    add("version", d.version);
    add("participant", d.participant);
    add("site", d.site);
    add("definition", d.definition);
    // Chunks of one sample, so each marker leaves at once.
    outlet_ = api->createOutlet(info, 1, 360);
    // The stream info is released on both paths, after the outlet has been made from it.
    api->destroyInfo(info);
    if (!outlet_) {
        error_ = QStringLiteral("LSL outlet failed: %1").arg(lastError(*api));
        return false;
    }
    api_ = api;
    description_ = d;
    // The start of the consumer-wait budget used by waitForConsumer.
    openedAt_ = api->localClock();
    return true;
}

bool LslMarkerOutlet::waitForConsumer(double seconds) {
    if (!outlet_) return false;
    // An outlet that has had the whole wait already is not given it again: a recorder
    // would have found it by now, so a run with none starts at once.
    const double left = std::max(0.0, seconds - (api_->localClock() - openedAt_));
    // With 5 seconds and an outlet opened 2 s ago, it waits up to 3 s; opened 7 s ago, it waits 0
    // s and only checks the recorders already connected.
    return api_->waitForConsumers(static_cast<lsl_outlet>(outlet_), left) > 0;
}

double LslMarkerOutlet::now() const {
    // Returns 0 after close, since close clears api_.
    return api_ ? api_->localClock() : 0.0;
}

bool LslMarkerOutlet::push(const QString &text, double stamp) {
    if (!outlet_) return false;
    const LslApi *api = api_;
    const QByteArray bytes = text.toUtf8();
    const char *data = bytes.constData();
    // The length counts bytes, not characters, so "é" counts as 2.
    const auto length = static_cast<uint32_t>(bytes.size());
    // One string sample with its length, sent with the given stamp and pushed through at once
    // (last argument 1).
    const int32_t result = api->push(static_cast<lsl_outlet>(outlet_), &data, &length, stamp, 1);
    if (result != lsl_no_error) {
        // A failed push leaves the outlet open; error_ holds the library's reason.
        error_ = QStringLiteral("LSL marker not sent: %1").arg(lastError(*api));
        return false;
    }
    return true;
}

} // namespace vesk::markers

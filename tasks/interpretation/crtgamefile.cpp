#include "tasks/interpretation/crtgamefile.h"

#include "app/settings.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cmath>

namespace vesk::crt {

namespace {
// A participant's number or letters inside a file name or the server's file
// pattern: plain name characters, no wildcard.
bool isSafeCodePart(const QString &text) {
    if (!cdat::isSafeNamePart(text)) return false;
    for (const QChar ch : text)
        if (QStringLiteral("*?[]:@").contains(ch)) return false;
    return true;
}

// The shortest text that reads back as the same double.
QString number(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The lines 12 to 77 in file order: yes/no means and counts, right/left means
// (with two means repeated), counts, R counts, L means, L counts and RL counts.
struct Slot {
    double *mean = nullptr;
    int *count = nullptr;
};
std::vector<Slot> statSlots(Stats &s) {
    std::vector<Slot> out;
    const auto means = [&](Stats::Means &m) {
        for (double &v : m)
            out.push_back({&v, nullptr});
    };
    const auto counts = [&](Stats::Counts &c) {
        for (int &v : c)
            out.push_back({nullptr, &v});
    };
    means(s.rtY);
    means(s.rtN);
    counts(s.cY);
    counts(s.cN);
    means(s.rtRight);
    out.push_back({&s.rtLeft[Pos], nullptr});
    out.push_back({&s.rtLeft[Neg], nullptr});
    out.push_back({&s.rtLeft[Neu], nullptr});
    out.push_back({&s.rtLeft[Neg], nullptr}); // repeated; the later copy is read
    out.push_back({&s.rtLeft[Neu], nullptr});
    out.push_back({&s.rtLeft[Un], nullptr});
    counts(s.cRight);
    counts(s.cLeft);
    counts(s.cRightR);
    counts(s.cLeftR);
    means(s.rtRightL);
    means(s.rtLeftL);
    counts(s.cRightL);
    counts(s.cLeftL);
    counts(s.cRightRL);
    counts(s.cLeftRL);
    return out;
}
} // namespace

QStringList gameFileLines(const GameFileHeader &h, const Game &game, int trialsDone) {
    QStringList l = {h.sid, h.sida, h.session, h.when, h.version};
    // Summed in 64 bits: no total overflows, and a reader refuses one out of range.
    l << QString::number(game.level) << number(game.accuracy)
      << QString::number(qint64(game.ntot) + trialsDone) << QString::number(game.totpoints)
      << number(game.overallrt) << number(game.overallrt2) << QString::number(game.mythreshold);
    Stats stats = game.stats;
    for (const Slot &s : statSlots(stats))
        l << (s.mean ? number(*s.mean) : QString::number(*s.count));
    for (int i = 0; i < 3; ++i)
        l << game.scenario.value(i);
    return l;
}

bool parseGameFileLines(const QStringList &lines, GameFile &file, QString *error) {
    if (lines.size() < kGameFileLines) {
        if (error) *error = QStringLiteral("The game file is incomplete.");
        return false;
    }
    GameFile f; // the caller's file is only replaced by a whole, sound one
    f.header = {lines[0], lines[1], lines[2], lines[3], lines[4]};
    QString refused;
    // Every number finite and within what its field holds, so no sum, count or
    // conversion made from it later can overflow; the first one that is not is named.
    const auto checked = [&](int i, double min, double max) {
        bool good = false;
        const double v = lines[i].trimmed().toDouble(&good);
        if (refused.isEmpty() && (!good || !std::isfinite(v) || v < min || v > max))
            refused =
                QStringLiteral("The game file cannot be used: line %1 holds \"%2\", which is not a number "
                               "from %3 to %4.")
                    .arg(QString::number(i + 1), lines[i], QString::number(min, 'g', 12),
                         QString::number(max, 'g', 12));
        return refused.isEmpty() ? v : 0.0;
    };
    const auto whole = [&](int i) {
        return static_cast<int>(std::llround(checked(i, -kGameFileIntLimit, kGameFileIntLimit)));
    };
    const auto count = [&](int i) {
        return static_cast<int>(std::llround(checked(i, 0, kGameFileIntLimit)));
    };
    const auto real = [&](int i) { return checked(i, -kGameFileDecimalLimit, kGameFileDecimalLimit); };
    Game &g = f.game;
    g.level = whole(5);
    g.accuracy = real(6);
    g.ntot = count(7);
    g.totpoints = whole(8);
    g.overallrt = real(9);
    g.overallrt2 = real(10);
    g.mythreshold = whole(11);
    int i = 12;
    for (const Slot &s : statSlots(g.stats)) {
        if (s.mean)
            *s.mean = real(i);
        else
            *s.count = count(i);
        ++i;
    }
    for (int k = 0; k < 3; ++k)
        g.scenario[k] = lines[78 + k];
    if (!refused.isEmpty()) {
        if (error) *error = refused;
        return false;
    }
    file = f;
    return true;
}

QString gamePassphrase() {
    return settingText(QStringLiteral("interpretation/gamepassphrase"), QStringLiteral("gorm"));
}

QByteArray encodeGameFile(const QStringList &lines, const QString &passphrase) {
    return cdat::encryptText(lines.join(QStringLiteral("\r\n")), passphrase);
}

DecodedGameFile decodeGameFile(const QByteArray &hexText, const QString &passphrase) {
    DecodedGameFile d;
    // A game record is a few kilobytes; a hostile file must not make us inflate more.
    const cdat::Opened o = cdat::decryptHex(hexText.trimmed(), passphrase, 1 << 20);
    if (!o.ok()) {
        d.error = o.error;
        return d;
    }
    QString text = QString::fromUtf8(o.data);
    text.remove(QLatin1Char('\r'));
    QString error;
    if (!parseGameFileLines(text.split(QLatin1Char('\n')), d.file, &error)) d.error = error;
    return d;
}

DecodedGameFile readGameFile(const QString &path, const QString &passphrase) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > (8 << 20)) {
        DecodedGameFile d;
        d.error = QStringLiteral("The game file %1 cannot be read.").arg(QFileInfo(path).fileName());
        return d;
    }
    return decodeGameFile(f.readAll(), passphrase);
}

bool writeGameFile(const QString &path, const QStringList &lines, QString *error) {
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(encodeGameFile(lines));
        if (f.commit()) return true;
    }
    if (error) *error = QStringLiteral("The game file %1 cannot be written: %2").arg(path, f.errorString());
    return false;
}

QString automaticGameFileName(const QString &folder, const QString &sid, const QString &sida, int level,
                              const QDateTime &when) {
    if (!isSafeCodePart(sid) || !isSafeCodePart(sida)) return {};
    return QDir(folder).filePath(sid + sida + when.toString(QStringLiteral("dd-MM-yy_hh_mm_ss")) +
                                 QStringLiteral("lev_") + QString::number(level) +
                                 QStringLiteral("_lev.icgm"));
}

QString withGameExtension(const QString &path) {
    return path.endsWith(QStringLiteral(".icgm"), Qt::CaseInsensitive) ? path
                                                                       : path + QStringLiteral(".icgm");
}

QString serverGameFolder() {
    return settingText(QStringLiteral("interpretation/serverfolder"), QStringLiteral("cgm"));
}

upload::Result uploadGame(const upload::Target &target, const QString &localPath) {
    // Counts as uploaded only when the server's copy matches the local file.
    return upload::uploadConfirmed(target, localPath,
                                   serverGameFolder() + QLatin1Char('/') + QFileInfo(localPath).fileName());
}

DownloadReport downloadGames(const upload::Target &target, const QString &sid, const QString &sida,
                             const QString &folder) {
    DownloadReport r;
    if (!isSafeCodePart(sid) || !isSafeCodePart(sida)) {
        r.result.outcome = upload::Outcome::InvalidTarget;
        r.result.message = QStringLiteral("The participant code cannot be used to name game files.");
        return r;
    }
    const QString into = QDir(folder).absolutePath();
    const bool made = QDir().mkpath(into);
    QTemporaryDir staging(QDir(into).filePath(QStringLiteral(".download-XXXXXX")));
    if (!made || !staging.isValid()) {
        r.result.outcome = upload::Outcome::Failed;
        r.result.message = QStringLiteral("The folder %1 cannot be written.").arg(into);
        return r;
    }
    // The server chooses what a wildcard copy brings: only regular files named for
    // this participant are taken from the private staging folder.
    const QString prefix = sid + sida;
    r.result = upload::downloadFile(
        target, serverGameFolder() + QLatin1Char('/') + prefix + QStringLiteral("*.icgm"), staging.path());
    const QFileInfoList got =
        QDir(staging.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &fi : got) {
        const QString name = fi.fileName();
        if (!name.startsWith(prefix) || !name.endsWith(QStringLiteral(".icgm")) ||
            name.contains(QLatin1Char('/')))
            continue;
        const QString to = QDir(into).filePath(name);
        QFile::remove(to);
        if (QFile::rename(fi.absoluteFilePath(), to)) r.files << name;
    }
    return r;
}

} // namespace vesk::crt

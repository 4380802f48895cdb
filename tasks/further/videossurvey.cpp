/*
 * Implements the survey's file handling and run loop without widgets. listNames maps set, training
 * and phase to list file names. findFile and readLines locate and read those files in one folder
 * without regard to case. run drives a Presenter through every video, writing the protocol header,
 * one line per video and a closing pause. The caller must open the protocol before run, because
 * every protocol write goes through Presenter::write.
 */
#include "tasks/further/videossurvey.h"

#include "curriculum/cdatexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesk::videos {

std::optional<ListNames> listNames(const Settings &s) {
    // Both choices must be in 0..2. For example, set 1 with training 0 gives SET2P.txt and
    // SET2PS.txt in the encoding phase, and TOT2.txt with no question file in the test phase.
    if (s.set < 0 || s.set > 2 || s.training < 0 || s.training > 2) return std::nullopt;
    const int k = s.set + 1;
    if (!s.encoding()) return ListNames{QStringLiteral("TOT%1.txt").arg(k), {}};
    switch (s.training) {
    case 0:
        return ListNames{QStringLiteral("SET%1P.txt").arg(k), QStringLiteral("SET%1PS.txt").arg(k)};
    case 1:
        return ListNames{QStringLiteral("SET%1N.txt").arg(k), QStringLiteral("SET%1NS.txt").arg(k)};
    default:
        return ListNames{QStringLiteral("Neutral.txt"), QStringLiteral("Neutral.txt")};
    }
}

QString findFile(const QString &folder, const QString &name) {
    // A name with a path separator is rejected, so the lookup stays inside folder. An exact match
    // is tried before entries are compared without regard to case.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return {};
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return {};
}

bool readLines(const QString &folder, const QString &name, QStringList &lines, QString &error) {
    const QString path = findFile(folder, name);
    // When no file is found, the plain path is still opened, so the error text comes from that
    // failed open.
    QFile f(path.isEmpty() ? QDir(folder).filePath(name) : path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error =
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir(folder).filePath(name), f.errorString());
        return false;
    }
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QLatin1Char('\r'));
    lines = text.split(QLatin1Char('\n'));
    // Trailing blank lines are dropped, so a final newline adds no empty item. Blank lines in the
    // middle are kept.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return true;
}

bool safeProtocolName(const QString &name) {
    return cdat::isSafeNamePart(name);
}

QString protocolHeader(const Settings &s, const QStringList &videos) {
    // The set and the training are written as their 0-based indices.
    QString out = QStringLiteral("Filename: %1  SID: %2  Order (1=encoding; 2:recog):  %3  Set:  %4\n")
                      .arg(s.name + QLatin1String(kProtocolSuffix), s.number, s.phase)
                      .arg(s.set);
    out += QStringLiteral("  Training:  %1\n").arg(s.training);
    out += QLatin1String(kHeaderRule) + QLatin1Char('\n');
    for (const QString &v : videos)
        out += v + QLatin1Char('\n');
    out += QStringLiteral(" \n \n");
    return out;
}

RunResult run(Presenter &p, const Settings &s, const QString &folder, const QStringList &videos,
              const QStringList &questionFiles, const QString &closingText) {
    RunResult r;
    if (!p.write(protocolHeader(s, videos))) {
        r.error = QStringLiteral("The protocol could not be written.");
        return r;
    }
    // Any unreadable question file, missing video, failed play or failed protocol write stops the
    // run. The error is returned, and played counts the videos played up to that point.
    for (int i = 0; i < videos.size(); ++i) {
        const QString video = videos[i].trimmed();
        p.showFileName(video);
        QString title = QFileInfo(video).fileName();
        if (i < questionFiles.size()) {
            QStringList questions;
            QString error;
            if (!readLines(folder, questionFiles[i].trimmed(), questions, error)) {
                r.error = error;
                return r;
            }
            if (i < questions.size()) title = questions[i];
        }
        // The item interval is waited before each video, after its title is prepared.
        p.wait(s.itemIntervalMs);
        const QString path = findFile(folder, video);
        QString error;
        if (path.isEmpty()) {
            r.error = QStringLiteral("Cannot open file \"%1\".").arg(QDir(folder).filePath(video));
            return r;
        }
        if (!p.play(path, error)) {
            r.error =
                error.isEmpty() ? QStringLiteral("The video \"%1\" could not be played.").arg(video) : error;
            return r;
        }
        ++r.played;
        const std::optional<QString> answer =
            p.ask(title, QString::number(i + 1), QString::fromLatin1(kAnswerDefault));
        // The answer stays on its item's line; a cancelled box records none.
        QString line = QString::number(i + 1);
        // Newlines in the answer become spaces so that each item stays on one protocol line, for
        // example "2,red car".
        if (answer) line += QLatin1Char(',') + QString(*answer).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!p.write(line + QLatin1Char('\n'))) {
            r.error = QStringLiteral("The protocol could not be written.");
            return r;
        }
    }
    p.write(QStringLiteral(" \n"));
    // The closing text is shown for the list interval and then hidden.
    p.showInstruction(closingText, true);
    p.wait(s.listIntervalMs);
    p.showInstruction(closingText, false);
    return r;
}

} // namespace vesk::videos

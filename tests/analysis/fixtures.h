#pragma once
// Trial lines in the layouts the tasks write, and a stand-in for the export cipher.
#include "analysis/exportdecoder.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vesk::test {

// A line of n fields, "0" unless given.
inline QString lineOf(int n, const QMap<int, QString> &values) {
    QStringList f;
    for (int i = 0; i < n; ++i)
        f << values.value(i, QStringLiteral("0"));
    return f.join(QLatin1Char(','));
}

// A dot-probe trial line (twenty fields, as the dot-probe task writes it).
struct DpTrial {
    QString sid = QStringLiteral("12345678"), sida = QStringLiteral("ABC"),
            date = QStringLiteral("05/03/2018 14:07:09");
    QString version = QStringLiteral("15.56"), study = QStringLiteral("DPTRAINN");
    int ftype = 2, foe = 1, top = 1, resp = 2;
    QString rt = QStringLiteral("400");
    int num = 1;
    QString text() const {
        return QStringLiteral("%1,%1,%2,%3,1,%4,%5,%6,pic1,pic2,%7,%8,%9,100,%10,%11,5000,1,0,500")
            .arg(num)
            .arg(sid, sida, date, version)
            .arg(ftype)
            .arg(foe)
            .arg(top)
            .arg(resp)
            .arg(rt, study);
    }
};

// An attention-training game line (79 fields, as the game writes it).
struct AnsTrial {
    QString sid = QStringLiteral("12345678"), sida = QStringLiteral("ABC"),
            date = QStringLiteral("05/03/2018 14:07:09");
    QString version = QStringLiteral("15.56"), expname = QStringLiteral("POSANSRA");
    QString level = QStringLiteral("31"), accuracy = QStringLiteral("0.92"), ntot = QStringLiteral("100");
    QString neg = QStringLiteral("-12.50"), pos = QStringLiteral("20.25"), nu = QStringLiteral("3.00");
    int num = 1;
    QString text() const {
        QMap<int, QString> v{{0, QString::number(num)},
                             {1, sid},
                             {2, sida},
                             {3, QStringLiteral("1")},
                             {4, date},
                             {5, version},
                             {6, expname},
                             {7, QStringLiteral("happy")},
                             {8, QStringLiteral("sad")},
                             {15, level},
                             {17, accuracy},
                             {26, ntot},
                             {27, QStringLiteral("455")},
                             {47, neg},
                             {48, pos},
                             {49, nu}};
        return lineOf(79, v);
    }
};

// The export cipher's stand-in: "FIXTURE:" + hex of the text + ":" + checksum.
// A changed byte breaks the checksum, as a tampered export breaks the real tag.
inline QByteArray fixtureEncode(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    return "FIXTURE:" + utf8.toHex() + ":" + QByteArray::number(qChecksum(utf8)) + "\n";
}

inline bool fixtureDecode(const QByteArray &bytes, QString &text, QString &error) {
    const QList<QByteArray> parts = bytes.trimmed().split(':');
    if (parts.size() != 3 || parts[0] != "FIXTURE") {
        error = QStringLiteral("not an export file");
        return false;
    }
    const QByteArray plain = QByteArray::fromHex(parts[1]);
    if (QByteArray::number(qChecksum(plain)) != parts[2]) {
        error = QStringLiteral("the file is damaged");
        return false;
    }
    text = QString::fromUtf8(plain);
    return true;
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write fixture");
    f.write(bytes);
}

inline QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Installs the stand-in decoder for the lifetime of the object.
struct FixtureDecoder {
    FixtureDecoder() { analysis::setExportDecoder(fixtureDecode); }
    ~FixtureDecoder() { analysis::setExportDecoder({}); }
};

} // namespace vesk::test

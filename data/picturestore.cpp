/*
 * Moves stimulus pictures between image files and the Veskpic2 table. storePictureFile first
 * decodes the file to prove it is readable. It keeps JPEG bytes as they are or re-encodes other
 * formats, then updates or adds the row keyed by file name and folder. pictureByName reads the
 * bytes back by fname and returns an RGB32 image.
 */
#include "data/picturestore.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace vesk::db {

QString storePictureFile(Dataset &veskpic2, const QString &path) {
    const QFileInfo info(path);
    QImageReader reader(path);
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull()) return reader.errorString();
    QByteArray jpeg;
    if (format == "jpeg" || format == "jpg") {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return f.errorString();
        jpeg = f.readAll();
    } else {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // JPEG has no alpha channel, so such images are flattened to RGB888 before the quality-90
        // save.
        if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB888);
        if (!image.save(&buffer, "JPG", 90))
            return QStringLiteral("The picture could not be converted to JPEG.");
    }
    if (!veskpic2.open()) return veskpic2.lastError();
    const QStringList keys{QStringLiteral("Filename"), QStringLiteral("Folder")};
    // Compared as stored: both columns keep at most 255 characters.
    const QString fileName = info.fileName().left(255);
    const QString folder = info.absolutePath().left(255);
    if (veskpic2.locate(keys, {fileName, folder})) {
        veskpic2.edit();
    } else {
        veskpic2.append();
        veskpic2.fieldByName(QStringLiteral("Filename")).setString(fileName);
        veskpic2.fieldByName(QStringLiteral("Folder")).setString(folder);
    }
    // completeBaseName drops only the last suffix: "/pics/cat.sad.png" gives fname "cat.sad".
    veskpic2.fieldByName(QStringLiteral("fname")).setString(info.completeBaseName());
    veskpic2.fieldByName(QStringLiteral("Picture")).setBytes(jpeg);
    if (!veskpic2.post()) {
        const QString why = veskpic2.lastError();
        // The error text is read before cancel, and cancel takes the dataset out of its insert or
        // edit state.
        veskpic2.cancel();
        return why;
    }
    return {};
}

QImage pictureByName(Dataset &veskpic2, const QString &name) {
    if (!veskpic2.open() || !veskpic2.locate(QStringLiteral("fname"), name)) return {};
    const QByteArray bytes = veskpic2.fieldByName(QStringLiteral("Picture")).asBytes();
    if (bytes.isEmpty()) return {};
    QImage image = QImage::fromData(bytes);
    if (!image.isNull() && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

} // namespace vesk::db

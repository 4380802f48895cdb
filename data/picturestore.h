#pragma once
// The picture store: table "Veskpic2" holds stimulus pictures as JPEG bytes,
// found by "fname" (the file name without extension, at most 10 characters).
#include "data/dataset.h"

#include <QImage>
#include <QString>

namespace vesk::db {

// Stores one picture file: the row with the same file name and folder is
// updated, otherwise a row is added. Any picture format Qt reads is accepted
// and stored as JPEG (JPEG files keep their own bytes). Returns "" on success or
// the failure text; on failure the pending edit is cancelled.
QString storePictureFile(Dataset &veskpic2, const QString &path);

// The picture whose fname equals name exactly (case-sensitive); a null image
// when there is no such row or its picture is empty or unreadable.
QImage pictureByName(Dataset &veskpic2, const QString &name);

} // namespace vesk::db

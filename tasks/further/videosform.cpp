#include "tasks/further/videosform.h"

TVideosform::TVideosform(QWidget *parent)
    : VForm(QStringLiteral("Videosform"), QStringLiteral("Memory survey"), parent) {}

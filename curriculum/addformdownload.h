#pragma once
// Downloads of session content (the additional-information page): one blocking
// GET with a size cap and a time limit. Success only when the whole body arrived
// with a success status; anything else is a failure with a reason for the log.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vesk::lessonrow {

struct DownloadLimits {
    qint64 maxBytes = 8 * 1024 * 1024;
    int timeoutMs = 30000;
};

struct Download {
    bool ok = false;
    QByteArray body;
    QString reason; // why it failed (for the log; the user sees the screen's own text)
};

// Only HTTPS, or plain HTTP to the loopback (local test servers).
bool allowedAddress(const QUrl &url);
Download download(const QUrl &url, const DownloadLimits &limits = {});

} // namespace vesk::lessonrow

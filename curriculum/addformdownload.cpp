/*
 * Fetches one web page synchronously for the addinfo form. allowedAddress gates the URL first.
 * download then runs a GET inside a local event loop, with a single-shot timer and a running size
 * cap that both abort the reply. After the reply finishes it picks one failure reason in a fixed
 * order and clears the body unless the fetch fully succeeded.
 */
#include "curriculum/addformdownload.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vesk::lessonrow {

bool allowedAddress(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    const QHostAddress host(url.host());
    return url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

Download download(const QUrl &url, const DownloadLimits &limits) {
    Download out;
    if (!allowedAddress(url)) {
        out.reason = QStringLiteral("not an HTTPS address: %1").arg(url.toString());
        return out;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects are followed except those that would drop from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(limits.timeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool tooLarge = false, timedOut = false;
    // The lambdas capture locals by reference. That holds because loop.exec blocks until the reply
    // finishes.
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        out.body += reply->readAll();
        // The cap is checked after appending, so the body can pass maxBytes by one chunk before
        // the abort; it is cleared below anyway.
        if (out.body.size() > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(limits.timeoutMs);
    // A reply that already finished, such as an immediate error, skips the loop, which would
    // otherwise wait for a finished signal that never comes.
    if (!reply->isFinished()) loop.exec();
    out.body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // tooLarge and timedOut are tested before error() because abort() itself sets an error, which
    // would hide the real cause. A Content-Length of 5000 with 4000 bytes received reports "4000
    // of 5000 bytes arrived".
    if (tooLarge)
        out.reason = QStringLiteral("more than %1 bytes").arg(limits.maxBytes);
    else if (timedOut)
        out.reason = QStringLiteral("no answer within %1 ms").arg(limits.timeoutMs);
    else if (reply->error() != QNetworkReply::NoError)
        out.reason = reply->errorString();
    else if (status < 200 || status > 299)
        out.reason = QStringLiteral("status %1").arg(status);
    else if (length.isValid() && length.toLongLong() != out.body.size())
        out.reason = QStringLiteral("%1 of %2 bytes arrived").arg(out.body.size()).arg(length.toLongLong());
    else
        out.ok = true;
    if (!out.ok) out.body.clear();
    reply->deleteLater();
    return out;
}

} // namespace vesk::lessonrow

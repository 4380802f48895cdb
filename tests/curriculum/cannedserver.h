/*
 * Serves one fixed HTTP reply on a free localhost port. Each accepted socket appends its bytes to
 * request_ until a blank line ends the headers, then gets the public response written and flushed,
 * and is disconnected; each socket deletes itself once disconnected. request_ is one buffer for
 * all connections and is never cleared. Set response before a client sends, and use url() to reach
 * the bound port.
 */
#pragma once
// A loopback HTTP server for download tests.
#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace vesk::test {

// Answers every request with one canned response, then closes the connection.
class CannedServer {
  public:
    CannedServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    request_ += s->readAll();
                    if (!request_.contains("\r\n\r\n")) return;
                    s->write(response);
                    s->flush();
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString &path = "/addinfo.html") const {
        return QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // A negative length declares body.size(). Any other value is sent as Content-Length whatever
    // the body holds, e.g. reply(200, "ab", 10) promises ten bytes.
    static QByteArray reply(int status, const QByteArray &body, qint64 length = -1) {
        return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " X\r\nContent-Type: text/html\r\n" +
               "Content-Length: " + QByteArray::number(length < 0 ? body.size() : length) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    QByteArray response;

  private:
    QTcpServer server_;
    QByteArray request_;
};

} // namespace vesk::test

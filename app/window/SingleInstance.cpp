#include "app/window/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>
#include <unistd.h>

namespace corvanel::window {

namespace {

// A file name can hold any byte but NUL, so NUL ends the message.
constexpr char kEnd = '\0';
// A message longer than any path is not one of ours.
constexpr qint64 kMaxMessage = 64 * 1024;

} // namespace

QString InstanceSocketName() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir(runtime).filePath(QStringLiteral("corvanel.socket"));
    return QStringLiteral("corvanel-%1").arg(::getuid());
}

bool HandToRunningInstance(const QString& file, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(InstanceSocketName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message = file.toUtf8();
    message.append(kEnd);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running program closes the connection once it has the whole message.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

InstanceServer::InstanceServer(std::function<void(const QString&)> opened, QObject* parent)
    : QObject(parent), FOpened(std::move(opened)), FServer(new QLocalServer(this)) {
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

bool InstanceServer::Listen() {
    if (FServer->listen(InstanceSocketName()))
        return true;
    // Nobody answers on it (HandToRunningInstance was asked first): a crashed program's.
    QLocalServer::removeServer(InstanceSocketName());
    return FServer->listen(InstanceSocketName());
}

void InstanceServer::Accept() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto consume = [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf(kEnd);
            if (end < 0 && buffer->size() <= kMaxMessage)
                return;
            const QByteArray message = buffer->left(end);
            socket->disconnectFromServer();
            if (end >= 0)
                FOpened(QString::fromUtf8(message));
        };
        connect(socket, &QLocalSocket::readyRead, this, consume);
        // What came before the connection was made would raise no signal of its own.
        if (socket->bytesAvailable() > 0)
            consume();
    }
}

} // namespace corvanel::window

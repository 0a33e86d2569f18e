#include "app/ui/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <span>
#include <vector>

#include "app/instance_lock.h"

namespace tq {

namespace {

// A hand-over is one file name; anything far longer is not one.
constexpr qsizetype kMaxHandOverBytes = 64 * 1024;

}  // namespace

QString InstanceServerPath(const QString& runtimeFolder) {
    return QDir(runtimeFolder).filePath(QString::fromLatin1(kInstanceName));
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::AcceptConnections);
}

bool InstanceServer::Listen(const QString& runtimeFolder) {
    QString path = InstanceServerPath(runtimeFolder);
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

QString InstanceServer::ServerPath() const {
    return server_->fullServerName();
}

void InstanceServer::AcceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        pending_.insert(socket, {});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            ReadFrom(socket);
            pending_.remove(socket);
            socket->deleteLater();
        });
        ReadFrom(socket);
    }
}

void InstanceServer::ReadFrom(QLocalSocket* socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end()) return;
    it->append(socket->readAll());
    auto bytes =
        std::span(reinterpret_cast<const uint8_t*>(it->constData()), static_cast<size_t>(it->size()));
    HandOverMessage message = DecodeHandOver(bytes);
    if (message.Status == HandOverStatus::Incomplete && it->size() <= kMaxHandOverBytes) return;
    pending_.erase(it);
    socket->disconnectFromServer();
    if (message.Status == HandOverStatus::Complete)
        emit FileHandedOver(QByteArray::fromStdString(message.FileName));
}

bool HandOverFile(const QString& runtimeFolder, const std::filesystem::path& fileName, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(InstanceServerPath(runtimeFolder));
    if (!socket.waitForConnected(timeoutMs)) return false;
    std::error_code noFolder;
    std::filesystem::path absolute = std::filesystem::absolute(fileName, noFolder);
    std::vector<uint8_t> message = EncodeHandOver((noFolder ? fileName : absolute).string());
    socket.write(reinterpret_cast<const char*>(message.data()), static_cast<qint64>(message.size()));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace tq

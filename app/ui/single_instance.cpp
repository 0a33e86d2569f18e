#include "app/ui/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>
#include <span>
#include <vector>

#include "app/instance_lock.h"

namespace tq {

namespace {

// A hand-over is one file name; anything far longer is not one.
constexpr qsizetype kMaxHandOverBytes = 64 * 1024;
// The first copy's answer once it has taken the file.
constexpr char kTaken = 0x06;

}  // namespace

QString InstanceServerPath(const QString& runtimeFolder) {
    return QDir(runtimeFolder).filePath(QString::fromLatin1(kInstanceName));
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::AcceptConnections);
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &InstanceServer::Watch);
}

bool InstanceServer::Listen(const QString& runtimeFolder) {
    runtimeFolder_ = runtimeFolder;
    watch_.start();
    QString path = InstanceServerPath(runtimeFolder);
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

QString InstanceServer::ServerPath() const {
    return server_->fullServerName();
}

bool InstanceServer::IsListening() const {
    return server_->isListening();
}

void InstanceServer::AcceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Past the bound the oldest goes: a sender that is still there at its turn is one that
        // is not sending.
        while (held_.size() >= static_cast<size_t>(kMaxHeldConnections)) Drop(held_.begin());
        socket->setParent(this);
        socket->setReadBufferSize(kMaxHandOverBytes);
        Held held;
        held.Socket = socket;
        held.Since.start();
        held_.push_back(std::move(held));
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            ReadFrom(socket);
            auto it = std::find_if(held_.begin(), held_.end(),
                                   [socket](const Held& h) { return h.Socket == socket; });
            if (it != held_.end()) held_.erase(it);
            socket->deleteLater();
        });
        ReadFrom(socket);
    }
}

void InstanceServer::ReadFrom(QLocalSocket* socket) {
    auto it =
        std::find_if(held_.begin(), held_.end(), [socket](const Held& h) { return h.Socket == socket; });
    if (it == held_.end()) return;
    it->Received.append(socket->read(kMaxHandOverBytes + 1 - it->Received.size()));
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(it->Received.constData()),
                           static_cast<size_t>(it->Received.size()));
    HandOverMessage message = DecodeHandOver(bytes);
    if (message.Status == HandOverStatus::Incomplete && it->Received.size() <= kMaxHandOverBytes) return;
    held_.erase(it);
    if (message.Status == HandOverStatus::Complete) {
        socket->write(&kTaken, 1);
        socket->flush();  // on its way now, whatever the event loop does next
    }
    socket->disconnectFromServer();  // after what was written is sent
    if (message.Status == HandOverStatus::Complete)
        emit FileHandedOver(QByteArray::fromStdString(message.FileName));
}

void InstanceServer::Drop(std::deque<Held>::iterator held) {
    QLocalSocket* socket = held->Socket;
    held_.erase(held);
    socket->abort();  // its descriptor is closed now, not when the event loop next runs
    socket->deleteLater();
}

void InstanceServer::Watch() {
    while (!held_.empty() && held_.front().Since.hasExpired(kSenderTimeoutMs)) Drop(held_.begin());
    // An accept that failed (too many descriptors in this process or the system) makes the server
    // close and remove its socket file; this copy still holds the instance lock, so it listens again.
    if (!server_->isListening() && !runtimeFolder_.isEmpty()) {
        QString path = InstanceServerPath(runtimeFolder_);
        QLocalServer::removeServer(path);
        server_->listen(path);
    }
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
    // Taken only when the first copy says so: a copy that dropped the connection did not take it.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != kTaken) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace tq

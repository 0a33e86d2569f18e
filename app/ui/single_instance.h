#pragma once
// The local socket "TQ-740" in the user's runtime folder: the first copy of the program listens on
// it, a later copy started with a file hands that file's name over and ends. Anything else of the
// same user may connect too, as often as it likes: the first copy holds only a few connections at
// a time (the oldest goes when more come), drops a sender that is slow to say its file, keeps a
// bounded number of bytes per connection, and listens again when the system made it stop (an
// accept that failed for lack of descriptors closes the server and removes its socket file).
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <filesystem>

class QLocalServer;
class QLocalSocket;

namespace tq {

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);

    // Listens on <runtimeFolder>/TQ-740. The caller holds the instance lock, so a socket file left
    // there by a copy that crashed is stale and is removed first.
    bool Listen(const QString& runtimeFolder);
    QString ServerPath() const;
    bool IsListening() const;
    // Connections held while their senders have not finished (at most kMaxHeldConnections).
    int HeldConnections() const { return static_cast<int>(held_.size()); }

    static constexpr int kMaxHeldConnections = 8;
    static constexpr int kSenderTimeoutMs = 3000;
    static constexpr int kWatchIntervalMs = 500;

signals:
    // A later copy handed over this file name (as that copy saw it, made absolute), as the
    // system's bytes: a name that is not UTF-8 arrives whole.
    void FileHandedOver(const QByteArray& fileName);

private:
    struct Held {
        QLocalSocket* Socket = nullptr;
        QByteArray Received;
        QElapsedTimer Since;
    };

    void AcceptConnections();
    void ReadFrom(QLocalSocket* socket);
    void Drop(std::deque<Held>::iterator held);
    void Watch();

    QLocalServer* server_;
    QString runtimeFolder_;
    std::deque<Held> held_;  // oldest first
    QTimer watch_;
};

// The server path of the running copy in the runtime folder.
QString InstanceServerPath(const QString& runtimeFolder);

// Sends the file name to the copy listening in the runtime folder and waits for it to say that it
// took it. False when none listens (the first copy is still starting or has gone) or the name was
// not taken in time.
bool HandOverFile(const QString& runtimeFolder, const std::filesystem::path& fileName, int timeoutMs = 3000);
inline bool HandOverFile(const QString& runtimeFolder, const QString& fileName, int timeoutMs = 3000) {
    return HandOverFile(runtimeFolder, std::filesystem::path(fileName.toStdString()), timeoutMs);
}

}  // namespace tq

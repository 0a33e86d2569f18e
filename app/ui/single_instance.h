#pragma once
// The local socket "TQ-740" in the user's runtime folder: the first copy of the program listens on
// it, a later copy started with a file hands that file's name over and ends.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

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

signals:
    // A later copy handed over this file name (as that copy saw it, made absolute), as the
    // system's bytes: a name that is not UTF-8 arrives whole.
    void FileHandedOver(const QByteArray& fileName);

private:
    void AcceptConnections();
    void ReadFrom(QLocalSocket* socket);

    QLocalServer* server_;
    QHash<QLocalSocket*, QByteArray> pending_;
};

// The server path of the running copy in the runtime folder.
QString InstanceServerPath(const QString& runtimeFolder);

// Sends the file name to the copy listening in the runtime folder. False when none listens (the
// first copy is still starting or has gone) or the name could not be delivered in time.
bool HandOverFile(const QString& runtimeFolder, const std::filesystem::path& fileName, int timeoutMs = 3000);
inline bool HandOverFile(const QString& runtimeFolder, const QString& fileName, int timeoutMs = 3000) {
    return HandOverFile(runtimeFolder, std::filesystem::path(fileName.toStdString()), timeoutMs);
}

}  // namespace tq

#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// Keeps one window per configuration profile. The first start takes a lock
// and listens on a local socket named after the profile folder; a later start
// on the same profile finds the lock held, asks the first to come forward and
// ends. A lock left by a crashed process is taken over, and so is its socket.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key: what makes two starts the same instance (the profile folder).
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the instance for its key and listens for
    // later starts; false when another live process already is.
    bool claim();

    // Asks the running instance to raise its window; true when it answered.
    bool activateRunning(int timeoutMs = 3000) const;

    QString serverName() const { return _serverName; }
    QString lockPath() const { return _lockPath; }

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    void _onNewConnection();

    QString _serverName;
    QString _lockPath;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer *_server = nullptr;
};

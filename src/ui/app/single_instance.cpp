#include "single_instance.h"

#include "app/app_logger.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace {

const Logger &logger()
{
    static const Logger log = getLogger(QStringLiteral("Main"));
    return log;
}

// What a later start sends, and what the running instance answers.
constexpr char activateRequest[] = "activate\n";
constexpr char activateAnswer[] = "ok\n";

} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent)
{
    // The profile folder can be any path: a hash gives a short name that is
    // valid for a socket and a lock file alike, and differs per user.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(key).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString user = QString::fromLocal8Bit(qgetenv("USER"));
    _serverName = QStringLiteral("tessary-") + QString::fromLatin1(digest);
    _lockPath =
        QDir::temp().filePath(_serverName + QLatin1Char('-') +
                              (user.isEmpty() ? QStringLiteral("user") : user) + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    _lock = std::make_unique<QLockFile>(_lockPath);
    // A lock whose process has gone is removed by tryLock itself; the stale
    // time only matters for a lock whose owner cannot be checked.
    _lock->setStaleLockTime(0);
    if (!_lock->tryLock(0)) {
        if (_lock->error() == QLockFile::LockFailedError)
            return false;
        // No lock file can be made (an unwritable temporary folder): one
        // window per profile cannot be promised, but the program still runs.
        logger().warning(QStringLiteral("Cannot take the instance lock ") + _lockPath);
        return true;
    }
    // Holding the lock, any socket of that name is a crashed instance's.
    QLocalServer::removeServer(_serverName);
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_serverName)) {
        logger().warning(QStringLiteral("Cannot listen for later starts: ") + _server->errorString());
        return true;
    }
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::_onNewConnection);
    return true;
}

bool SingleInstance::activateRunning(int timeoutMs) const
{
    // The running instance may hold the lock a moment before it listens.
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(_serverName);
        if (socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(activateRequest);
            if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
            while (!socket.canReadLine()) {
                if (deadline.hasExpired() ||
                    !socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
                    return false;
            }
            return socket.readLine() == activateAnswer;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

void SingleInstance::_onNewConnection()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            if (!socket->canReadLine())
                return;
            // Anything else on the socket is not ours to act on.
            if (socket->readLine(64) == activateRequest) {
                socket->write(activateAnswer);
                socket->flush();
                Q_EMIT activationRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

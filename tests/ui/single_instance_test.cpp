#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A key of its own per test, so that no test meets another's lock.
QString freshKey()
{
    static QTemporaryDir folder;
    static int count = 0;
    return folder.filePath(QStringLiteral("profile-%1").arg(++count));
}

// Asks from another thread, as a second process would: the running instance
// answers on this thread's event loop.
bool activateFromElsewhere(const SingleInstance &second, QSignalSpy &spy)
{
    auto answer = QtConcurrent::run([&second]() { return second.activateRunning(3000); });
    const bool signalled = spy.wait(3000);
    answer.waitForFinished();
    return signalled && answer.result();
}

TEST(SingleInstance, SecondClaimOnTheSameKeyHandsOverToTheFirst)
{
    const QString key = freshKey();
    SingleInstance first(key);
    ASSERT_TRUE(first.claim());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    SingleInstance second(key);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(activateFromElsewhere(second, spy));
    EXPECT_EQ(spy.count(), 1);
}

TEST(SingleInstance, DifferentKeysAreDifferentInstances)
{
    SingleInstance first(freshKey());
    SingleInstance other(freshKey());
    EXPECT_TRUE(first.claim());
    EXPECT_TRUE(other.claim());
    EXPECT_NE(first.serverName(), other.serverName());
}

TEST(SingleInstance, TheSameFolderWrittenTwoWaysIsOneInstance)
{
    const QString key = freshKey();
    SingleInstance first(key);
    SingleInstance second(key + QStringLiteral("/./"));
    EXPECT_EQ(first.serverName(), second.serverName());
}

TEST(SingleInstance, NobodyAnsweringIsNoHandOver)
{
    SingleInstance lonely(freshKey());
    EXPECT_FALSE(lonely.activateRunning(200));
}

// What a crashed instance leaves: its lock file, naming a process that is
// gone, and its socket file. Neither may block the next start.
TEST(SingleInstance, LeftoversOfACrashedInstanceDoNotBlockAStart)
{
    const QString key = freshKey();
    SingleInstance next(key);

    QFile lock(next.lockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A process id far above any running one, on this host, by this program.
    lock.write(QByteArrayLiteral("4194000\n") + QCoreApplication::applicationName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();
    QFile socketFile(QDir::temp().filePath(next.serverName()));
    ASSERT_TRUE(socketFile.open(QIODevice::WriteOnly));
    socketFile.close();

    ASSERT_TRUE(next.claim());
    QSignalSpy spy(&next, &SingleInstance::activationRequested);
    SingleInstance later(key);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(activateFromElsewhere(later, spy));
}

TEST(SingleInstance, AnythingButTheRequestIsIgnored)
{
    const QString key = freshKey();
    SingleInstance first(key);
    ASSERT_TRUE(first.claim());
    QSignalSpy spy(&first, &SingleInstance::activationRequested);

    auto sent = QtConcurrent::run([name = first.serverName()]() {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(2000))
            return false;
        socket.write("format c:\n");
        return socket.waitForBytesWritten(2000);
    });
    QTest::qWait(300);
    sent.waitForFinished();
    EXPECT_TRUE(sent.result());
    EXPECT_EQ(spy.count(), 0);
}

} // namespace

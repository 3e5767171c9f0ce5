// Starts the real program, as a person does from a launcher, and checks that
// a profile has one window: a second start hands over to the first and ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class SecondStart : public ::testing::Test
{
protected:
    // Kills any program a test left running, so a failed check does not leave a window process
    // behind. It waits up to five seconds for each one to end.
    void TearDown() override
    {
        for (auto &process : _running) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QProcessEnvironment environment() const
    {
        // LOCALAPPDATA points the program at the temporary folder. The offscreen platform lets it
        // open its window without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LOCALAPPDATA"), _data.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    QString logOf(const QString &profile) const
    {
        // Returns an empty string while the log does not exist yet, so the waits below simply keep
        // polling until it appears.
        QFile file(_data.path() + QStringLiteral("\\Tessary/") + profile + QStringLiteral("/tessary.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Starts the program on a profile and waits until its window is up.
    QProcess *startWindow(const QString &profile)
    {
        QProcess *process = start(profile);
        // The wait ends on either the "Window opened" log line or the program exiting. The exit
        // case stops a program that failed early from holding the test for the full 20 seconds.
        const bool up = QTest::qWaitFor(
            [&] {
                return logOf(profile).contains(QStringLiteral("Window opened")) ||
                       process->state() == QProcess::NotRunning;
            },
            20000);
        EXPECT_TRUE(up && process->state() == QProcess::Running)
            << "the window of profile " << profile.toStdString() << " did not come up:\n"
            << process->readAllStandardError().toStdString();
        return process;
    }

    QProcess *start(const QString &profile)
    {
        // The process is owned by _running so that TearDown can kill it. The returned pointer
        // stays valid for the rest of the test.
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->start(QStringLiteral(TESSARY_APP_PATH), {profile});
        EXPECT_TRUE(process->waitForStarted(5000));
        _running.push_back(std::move(process));
        return _running.back().get();
    }

    QTemporaryDir _data;
    std::vector<std::unique_ptr<QProcess>> _running;
};

TEST_F(SecondStart, RaisesTheFirstWindowAndEnds)
{
    QProcess *first = startWindow(QStringLiteral("work"));
    ASSERT_EQ(first->state(), QProcess::Running);

    // A second start on the same profile must end by itself, with code 0, within 15 seconds. The
    // first program must log that it was asked for its window and must keep running.
    QProcess *second = start(QStringLiteral("work"));
    ASSERT_TRUE(second->waitForFinished(15000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return logOf(QStringLiteral("work"))
                .contains(QStringLiteral("A later start asked for the window"));
        },
        5000));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SecondStart, AnotherProfileOpensItsOwnWindow)
{
    QProcess *work = startWindow(QStringLiteral("work"));
    QProcess *home = startWindow(QStringLiteral("home"));
    EXPECT_EQ(work->state(), QProcess::Running);
    EXPECT_EQ(home->state(), QProcess::Running);
}

TEST_F(SecondStart, ACrashedFirstDoesNotBlockTheNext)
{
    // A killed first program must not leave anything behind that makes the next start on "work"
    // hand over to it instead of opening its own window.
    QProcess *crashed = startWindow(QStringLiteral("work"));
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(5000));

    QProcess *next = startWindow(QStringLiteral("work"));
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(SecondStart, VersionIsPrintedWithoutAWindow)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral(TESSARY_APP_PATH), {QStringLiteral("--version")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().startsWith("tessary "));
    // --version must not create the data folder under the temporary LOCALAPPDATA.
    EXPECT_FALSE(QDir(_data.path() + QStringLiteral("\\Tessary")).exists());
}

} // namespace

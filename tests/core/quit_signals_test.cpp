/*
 * Tests that a QuitSignals object turns SIGTERM, SIGINT and SIGHUP into a deferred call of its
 * hook on the Qt event loop, emits received with the signal number and then ends the loop. Each
 * test drives the loop with single-shot timers. One timer raises the signal. Another quits after
 * five seconds as a fallback, so a test whose signal never ends the loop still finishes and fails
 * its checks. After the object's scope closes, the first test checks that the earlier handler is
 * installed again.
 */
#include <gtest/gtest.h>

#include "app/quit_signals.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <string>
#include <vector>

namespace {

using Handler = void (*)(int);

// A null new action makes sigaction only report the installed handler into action, leaving it
// unchanged.
Handler currentHandler(int signalNumber)
{
    struct sigaction action = {};
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

// The signal's handler returns at once; the hook runs afterwards, on the
// event loop, and the loop then ends. The process lives on.
TEST(QuitSignals, EachSignalRunsTheHookOnTheEventLoopThenQuits)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        // Taken before QuitSignals exists, so the check after its scope compares against the
        // handler that was in place before it.
        const Handler before = currentHandler(signalNumber);
        std::vector<std::string> steps;
        int received = 0;
        {
            QuitSignals quitSignals([&]() { steps.push_back("hook"); });
            QObject::connect(&quitSignals, &QuitSignals::received, [&](int number) { received = number; });
            QTimer raiser;
            raiser.setSingleShot(true);
            // "raised" is pushed only after std::raise returns, so the expected order
            // raised-then-hook shows that the hook did not run inside the handler.
            QObject::connect(&raiser, &QTimer::timeout, [&]() {
                std::raise(signalNumber);
                steps.push_back("raised");
            });
            QTimer timeout;
            timeout.setSingleShot(true);
            QObject::connect(&timeout, &QTimer::timeout, [&]() {
                steps.push_back("timed out");
                QCoreApplication::quit();
            });
            raiser.start(0);
            // If the signal never ends the loop, this fires after five seconds and adds "timed
            // out", which breaks the order check.
            timeout.start(5000);
            QCoreApplication::exec();
        }
        EXPECT_EQ(steps, (std::vector<std::string>{"raised", "hook"}));
        EXPECT_EQ(received, signalNumber);
        // Gone with the object: the earlier handler is back.
        EXPECT_EQ(currentHandler(signalNumber), before);
    }
}

// A hook that fails still lets the program quit.
TEST(QuitSignals, FailingHookStillQuits)
{
    bool quitAnyway = false;
    {
        QuitSignals quitSignals([]() { throw std::runtime_error("cannot write"); });
        QTimer::singleShot(0, &quitSignals, []() { std::raise(SIGTERM); });
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, []() { QCoreApplication::quit(); });
        timeout.start(5000);
        QCoreApplication::exec();
        // The fallback timer is still pending only if the loop ended before it fired, which means
        // QuitSignals quit the loop despite the throwing hook.
        quitAnyway = timeout.isActive();
    }
    EXPECT_TRUE(quitAnyway);
}

} // namespace

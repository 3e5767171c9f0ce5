/*
 * Routes the three quit signals through a Unix socket pair into the Qt event loop. The constructor
 * makes the pair, watches its reading end with a QSocketNotifier and installs onSignal, keeping
 * the previous handlers in Saved. onSignal writes one byte per signal; _onReadable reads it on the
 * event loop, emits received, runs beforeQuit and quits. g_pipe is shared by the handler and the
 * object, so only one object may exist at a time.
 */
#include "app/quit_signals.h"

#include "app/app_logger.h"
#include "util/errors.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The pipe's two ends: the handler writes to [0], the event loop reads [1].
int g_pipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    // Only async-signal-safe calls here.
    const int savedErrno = errno;
    // The byte is read back as the signal number in _onReadable.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A failed write, as on a full pipe, is dropped because the handler cannot report it; a byte
    // already waiting still leads to the quit.
    [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

const int QuitSignals::signalNumbers[3] = {SIGTERM, SIGINT, SIGHUP};

struct QuitSignals::Saved
{
    struct sigaction actions[3];
};

QuitSignals::QuitSignals(std::function<void()> beforeQuit, QObject *parent)
    : QObject(parent), _beforeQuit(std::move(beforeQuit)), _saved(std::make_unique<Saved>())
{
    // A non-negative descriptor means another object already holds the pair.
    if (g_pipe[0] >= 0)
        throw StateError(QStringLiteral("The quit signals are handled already"));
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        throw IoError(QStringLiteral("Cannot make the pipe for quit signals: ") +
                      QString::fromLocal8Bit(std::strerror(errno)));
    // A full pipe must never block the handler; one byte per signal is plenty.
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
    _notifier = std::make_unique<QSocketNotifier>(g_pipe[1], QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, [this]() { _onReadable(); });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(signalNumbers[i], &action, &_saved->actions[i]);
}

QuitSignals::~QuitSignals()
{
    // The old handlers go back before the pair is closed, and g_pipe returns to -1, which lets a
    // new QuitSignals be made.
    for (int i = 0; i < 3; ++i)
        ::sigaction(signalNumbers[i], &_saved->actions[i], nullptr);
    _notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::_onReadable()
{
    unsigned char byte = 0;
    // A failed read leaves the process running.
    if (::read(g_pipe[1], &byte, 1) != 1)
        return;
    const Logger log = getLogger(QStringLiteral("Main"));
    log.info(QStringLiteral("Quitting on signal %1").arg(int(byte)));
    // Called from the event loop: nothing may unwind into Qt.
    try {
        Q_EMIT received(int(byte));
        if (_beforeQuit)
            _beforeQuit();
    } catch (const std::exception &e) {
        log.error(QString::fromUtf8(e.what()));
    } catch (...) {
        log.error(QStringLiteral("Unknown failure before quitting"));
    }
    // Runs even when received or beforeQuit threw, so a signal always ends the event loop.
    QCoreApplication::quit();
}

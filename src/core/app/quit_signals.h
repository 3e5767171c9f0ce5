#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C, a closed
// terminal) into an orderly end on the event loop: beforeQuit runs there, and
// then the application quits, instead of the process dying with its pending
// saves. The signal handler itself only writes the signal's number to a pipe;
// everything else happens when the event loop reads it.
//
// One object at a time; destroying it restores the previous handlers.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(std::function<void()> beforeQuit, QObject *parent = nullptr);
    ~QuitSignals() override;

    // The signals handled.
    static const int signalNumbers[3];

Q_SIGNALS:
    // Emitted on the event loop for each signal received, before beforeQuit.
    void received(int signalNumber);

private:
    void _onReadable();

    std::function<void()> _beforeQuit;
    std::unique_ptr<QSocketNotifier> _notifier;
    struct Saved;
    std::unique_ptr<Saved> _saved;
};

/*
 * Process-wide setup and helpers for fuzz targets. initialize must run before anything else: it
 * creates the offscreen application object, switches standard paths to test locations, turns
 * console logging off and creates the scratch folder whose path scratchDir returns. writeFile and
 * fail end the run through abort, so a broken check leaves libFuzzer with the input that caused
 * it.
 */
#include "fuzz_support.h"

#include "app/app_logger.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

namespace {

std::unique_ptr<QTemporaryDir> g_scratch;
QString g_scratchPath;

} // namespace

void initialize(int *argc, char ***argv)
{
    // The offscreen platform is set only when the environment names none, so a run can still
    // choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object lives for the whole run; libFuzzer never returns.
    static QGuiApplication app(*argc, *argv);
    // Test mode sends every standard location to a test folder, so the readers never touch a real
    // profile.
    QStandardPaths::setTestModeEnabled(true);
    setConsoleOutput(ConsoleOutput::None);
    // The temporary folder is created once and kept for the whole process; its path is cached so
    // scratchDir can hand out a reference to it.
    g_scratch = std::make_unique<QTemporaryDir>();
    g_scratchPath = g_scratch->path();
}

const QString &scratchDir()
{
    return g_scratchPath;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure as well as a failed open, so a partly written scratch file
    // never reaches a reader.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the scratch file", path);
}

void fail(const char *what, const QString &detail)
{
    // The detail goes out as UTF-8 on its own line, and abort follows without cleanup so the
    // fuzzer records the crash.
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

} // namespace fuzz

/*
 * Test fixtures and file helpers shared by the tests. The scoped fixtures change process-wide
 * state in their constructors and undo it in their destructors: a recording record sink with a
 * shorter save delay, a temporary LOCALAPPDATA with fresh configuration and state, and a kernel
 * cap on file size. TempStore keeps a record folder and its index database side by side in one
 * temporary directory, opened as a Store. writeRecordFileByHand builds a record file in the
 * container layout, byte by byte, without going through the record code.
 */
#include "test_support.h"

#include "app/app_state.h"
#include "records/ks_record.h"
#include "util/errors.h"

#include <QFile>

namespace testsupport {

void RecordingSink::storeRecord(KSRecord &record)
{
    // Checked before anything is appended, so a store that throws leaves storedJson and storedIds
    // unchanged.
    if (!failWith.isEmpty())
        throw IoError(failWith);
    // The JSON text is taken at the moment of the store, so later edits to the record do not
    // change what was recorded.
    storedJson.append(record.toJson());
    storedIds.append(record.id());
}

ScopedRecordingSink::ScopedRecordingSink(int saveDelayMs)
    : _sink(std::make_shared<RecordingSink>()), _previousDelay(KSRecord::saveDelayMs())
{
    KSRecord::setSaveDelayMs(saveDelayMs);
    AppState::instance().setRecordSink(_sink);
}

ScopedRecordingSink::~ScopedRecordingSink()
{
    // The destructor leaves no sink installed, whatever sink was there before the object was made.
    AppState::instance().setRecordSink(nullptr);
    KSRecord::setSaveDelayMs(_previousDelay);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace testsupport

#include "app/app_config.h"
#include "store/store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

struct TempStore::Impl
{
    QTemporaryDir tmp;
};

TempStore::TempStore() : _d(std::make_unique<Impl>())
{
    // The store is built and initialised once here; reopen can be called again for a new Store
    // over the same files.
    reopen();
}

TempStore::~TempStore() = default;

QString TempStore::dir() const
{
    // The record folder and the index database sit inside the same temporary directory, so both go
    // when it is removed.
    return _d->tmp.path() + QStringLiteral("/set");
}

QString TempStore::dbPath() const
{
    return _d->tmp.path() + QStringLiteral("/index.db");
}

void TempStore::reopen()
{
    // Replacing _store releases the earlier Store; anyone still holding it through storePtr keeps
    // that one alive.
    _store = std::make_shared<Store>(dir(), dbPath());
    _store->init();
}

struct TempProfile::Impl
{
    QTemporaryDir tmp;
    QByteArray previous;
};

TempProfile::TempProfile(const QString &profile) : _d(std::make_unique<Impl>())
{
    // The old value is saved before the variable is pointed at the temporary folder, so the
    // destructor can put it back.
    _d->previous = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", _d->tmp.path().toUtf8());
    // Configuration and state are cleared before load, so nothing from an earlier profile carries
    // into this one.
    AppConfig::reset();
    AppState::instance().reset();
    AppConfig::load(profile);
}

TempProfile::~TempProfile()
{
    AppState::instance().reset();
    AppConfig::reset();
    qputenv("LOCALAPPDATA", _d->previous);
}

QString TempProfile::dataDir() const
{
    return _d->tmp.path() + QStringLiteral("\\Tessary");
}

void writeRecordFileByHand(const QString &path, const QByteArray &json)
{
    const QByteArray separator = "\n<!*****************!>\n";
    // The number in the header counts everything after the padded header: the separator plus the
    // JSON.
    QByteArray header = "record:1024:" + QByteArray::number(separator.size() + json.size()) + "\n";
    // The header is padded with spaces to exactly 1024 bytes, the size the header itself names.
    header = header.leftJustified(1024, ' ');
    // Missing parent folders are created first so the write can succeed.
    QDir().mkpath(QFileInfo(path).path());
    writeAll(path, header + separator + json);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // Past the limit the kernel sends SIGXFSZ, which would end the process;
    // ignored, the write fails with EFBIG instead.
    _previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // Only the soft limit changes; the hard limit read here is written back unchanged.
    getrlimit(RLIMIT_FSIZE, &limit);
    _previousSoftLimit = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    // The limits are read again so the hard limit now in force is kept while the soft limit is put
    // back.
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(_previousSoftLimit);
    setrlimit(RLIMIT_FSIZE, &limit);
    // The handler is restored only after the limit, so a write between the two calls still fails
    // with EFBIG rather than raising the signal.
    std::signal(SIGXFSZ, _previousHandler);
}

} // namespace testsupport

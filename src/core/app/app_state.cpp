#include "app_state.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "records/ks_record.h"
#include "records/record_sink.h"
#include "store/record_paths.h"
#include "store/store.h"
#include "util/errors.h"
#include "util/file_copy_queue.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace {

const Logger &log()
{
    static const Logger logger = getLogger(QStringLiteral("Main"));
    return logger;
}

bool platformIsDark()
{
    // Only a GUI process has a platform palette; the command-line companion
    // has none and keeps the light default.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace

AppState::AppState() : _themeName(initialThemeName()) {}

AppState &AppState::instance()
{
    static AppState state;
    return state;
}

const QStringList &AppState::themeNames()
{
    static const QStringList names = {QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("red"),
                                      QStringLiteral("purple"), QStringLiteral("dark")};
    return names;
}

QString AppState::initialThemeName()
{
    if (!AppConfig::configFilePath().isEmpty()) {
        const std::optional<Json> theme = AppConfig::getValue({QStringLiteral("theme")});
        if (theme && theme->is_string()) {
            const QString name = toQString(theme->get<std::string>());
            if (themeNames().contains(name))
                return name;
        }
    }
    return platformIsDark() ? QStringLiteral("dark") : QStringLiteral("blue");
}

Store &AppState::store()
{
    if (!_store)
        throw StateError("No record set is open");
    return *_store;
}

void AppState::updateStore()
{
    const RecordSet &set = AppConfig::currentRecordSet();
    // The id names the index database file: it must not lead out of the
    // indexes folder.
    const QString dbPath = RecordPaths::indexDbPath(AppConfig::indexDBDir(), AppConfig::currentRecordSetId());
    // A relative folder would depend on where the program was started from.
    if (!QDir::isAbsolutePath(set.path))
        throw PathError(QStringLiteral("The folder \"%1\" of record set \"%2\" is not an absolute path")
                            .arg(set.path, set.name));
    // Edits still waiting for their save timer belong to the set being left.
    KSRecord::flushAllPendingSaves();
    auto store = std::make_shared<Store>(set.path, dbPath);
    store->setThemeHandler([this](const QString &name) { setThemeData(name); });
    // The new store is current before it opens, so a theme it names is
    // written back to its own store.json.
    _store = store;
    try {
        store->init();
    } catch (const DamagedIndexError &e) {
        // The index is a cache: an empty one takes its place, and the window
        // fills it from the record files (Store::indexFill).
        log().warning(e.message() + QStringLiteral("; it is rebuilt from the record files"));
        store->replaceDamagedIndex();
    }
    // Copies of dropped attachments cut short by a crash or a kill leave
    // their temporary files where each copy is written first.
    FileCopy::removeStaleParts(set.path, QStringLiteral("attachments"));
    _call(_storeListeners);
}

void AppState::storeContentsReplaced()
{
    _call(_storeListeners);
}

RecordSink &AppState::recordSink()
{
    if (_sinkOverride)
        return *_sinkOverride;
    return store();
}

bool AppState::hasRecordSink() const
{
    return _sinkOverride || _store;
}

void AppState::setRecordSink(std::shared_ptr<RecordSink> sink)
{
    _sinkOverride = std::move(sink);
}

void AppState::setThemeData(const QString &name)
{
    if (!themeNames().contains(name)) {
        log().warning(QStringLiteral("Unknown theme \"%1\"; keeping \"%2\"").arg(name, _themeName));
        return;
    }
    _themeName = name;
    if (_store)
        _store->setTheme(name);
    _call(_themeListeners);
}

bool AppState::getExpandedStatus(const QString &id) const
{
    const auto it = _expandedStatus.find(id);
    return it != _expandedStatus.end() && it->second;
}

void AppState::setExpandedStatus(const QString &id, bool expanded)
{
    _expandedStatus[id] = expanded;
}

AppState::ListenerId AppState::_add(std::vector<Entry> &list, Listener listener, QObject *context)
{
    const ListenerId id = _nextId++;
    list.push_back({id, std::move(listener)});
    if (context) {
        connect(context, &QObject::destroyed, this, [this, id]() {
            std::erase_if(_storeListeners, [id](const Entry &e) { return e.id == id; });
            std::erase_if(_themeListeners, [id](const Entry &e) { return e.id == id; });
        });
    }
    return id;
}

void AppState::_call(const std::vector<Entry> &list)
{
    // Listeners may destroy screens whose listeners are in the list: each one
    // is looked up again before it is called.
    std::vector<ListenerId> ids;
    for (const Entry &entry : list)
        ids.push_back(entry.id);
    for (const ListenerId id : ids) {
        const auto it = std::find_if(list.begin(), list.end(), [id](const Entry &e) { return e.id == id; });
        if (it == list.end())
            continue;
        const Listener listener = it->listener;
        listener();
    }
}

AppState::ListenerId AppState::addStoreListener(Listener listener, QObject *context)
{
    return _add(_storeListeners, std::move(listener), context);
}

void AppState::removeStoreListener(ListenerId id)
{
    const auto it = std::find_if(_storeListeners.begin(), _storeListeners.end(),
                                 [id](const Entry &e) { return e.id == id; });
    if (it != _storeListeners.end())
        _storeListeners.erase(it);
}

AppState::ListenerId AppState::addThemeListener(Listener listener, QObject *context)
{
    return _add(_themeListeners, std::move(listener), context);
}

void AppState::reset()
{
    _store.reset();
    _sinkOverride.reset();
    _themeName = initialThemeName();
    _expandedStatus.clear();
    _storeListeners.clear();
    _themeListeners.clear();
}

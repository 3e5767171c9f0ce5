/*
 * Keeps the process's configuration in static members. load() picks a profile folder under the app
 * data directory, creates it and its indexes folder, points the log file into it, then either
 * checks and adopts an existing config.json or builds one from the default compiled into the
 * program's resources. Each mutator edits the in-memory Json and the record set list, then
 * rewrites the whole file through _writeConfig. _writeRecordSets copies _recordSets into
 * _config["recordSets"], and _currentRecordSet is a copy that the setters refresh by hand. load
 * must run before any setter, since _configFilePath is empty until then; reset clears everything
 * again.
 */
#include "app_config.h"

#include "app/app_logger.h"
#include "util/atomic_file.h"
#include "util/uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

// Resources of a static library must be registered by hand, outside any namespace.
static void initAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace {

const Logger &log()
{
    static const Logger logger = getLogger(QStringLiteral("Store"));
    return logger;
}

void makePath(const QString &path)
{
    // mkpath also returns true when the folder already exists, so only a failure to create it
    // throws.
    if (!QDir().mkpath(path))
        throw IoError(QStringLiteral("Cannot create the folder ") + path);
}

// The default configuration is compiled into the core library.
QByteArray readDefaultConfig()
{
    // Registration must come before the resource path is opened, or the open fails and IoError is
    // thrown.
    initAssets();
    QFile file(QStringLiteral(":/config.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw IoError("The default configuration is missing from the program");
    return file.readAll();
}

} // namespace

QString AppConfig::_configPath;
QString AppConfig::_indexDBDir;
QString AppConfig::_configFilePath;
Json AppConfig::_config = Json::object();
std::vector<RecordSet> AppConfig::_recordSets;
QString AppConfig::_currentRecordSetId;
RecordSet AppConfig::_currentRecordSet;

QString AppConfig::getAppDataDirectory()
{
    // An unset or empty LOCALAPPDATA falls through to the Qt per-user location.
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    if (!localAppData.isEmpty())
        return localAppData + QStringLiteral("\\Tessary");
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void AppConfig::load(const std::optional<QString> &profile)
{
    // Make sure the error notifier lives on the thread that loads the
    // configuration, the main thread, before any worker could log an error.
    CustomLogPrinter::errorNotifier();

    // A profile that trims to an empty string is not replaced by "prod".
    const QString name = profile ? profile->trimmed() : QStringLiteral("prod");
    _configPath = getAppDataDirectory() + QLatin1Char('/') + name;
    // Logged before the log file path is set below, so this line reaches only the console or a
    // file set earlier.
    log().info(QStringLiteral("Config path: ") + _configPath);
    // The folder must exist before the log file path points into it, because the file is opened in
    // append mode on the first line written.
    makePath(_configPath);

    const QString logPath = _configPath + QStringLiteral("/tessary.log");
    setLogFilePath(logPath);
    log().debug(QStringLiteral("Log file path: ") + logPath);

    _indexDBDir = _configPath + QStringLiteral("/indexes");
    makePath(_indexDBDir);

    _configFilePath = _configPath + QStringLiteral("/config.json");
    log().info(QStringLiteral("Config file path: ") + _configFilePath);
    log().info(QStringLiteral("Config full path: ") + _configFilePath);

    // Existing file: checked and adopted, throwing ConfigError without rewriting it. No file: a
    // fresh one is written.
    if (QFileInfo::exists(_configFilePath))
        _loadExisting();
    else
        _firstRun();
}

void AppConfig::_loadExisting()
{
    // Always throws; each check below then reads as one line, and every message carries the file
    // path.
    const auto fail = [](const QString &fault) {
        throw ConfigError(
            QStringLiteral("Cannot use the configuration file %1: %2").arg(_configFilePath, fault));
    };

    QFile file(_configFilePath);
    if (!file.open(QIODevice::ReadOnly))
        fail(file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();

    Json config;
    try {
        // This form of parse throws on invalid input, which is turned into a ConfigError.
        config = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception &e) {
        fail(QStringLiteral("it is not valid JSON (%1)").arg(QString::fromUtf8(e.what())));
    }
    if (!config.is_object())
        fail(QStringLiteral("it is not a JSON object"));

    const auto sets = config.find("recordSets");
    if (sets == config.end() || !sets->is_array())
        fail(QStringLiteral("it has no \"recordSets\" list"));
    // An empty list is refused because the fallback below takes the first set.
    if (sets->empty())
        fail(QStringLiteral("its \"recordSets\" list is empty"));
    std::vector<RecordSet> recordSets;
    for (const Json &element : *sets) {
        try {
            // A TypeError from any element stops the load; other exception types pass through
            // unchanged.
            recordSets.push_back(RecordSet::fromJson(element));
        } catch (const TypeError &e) {
            fail(QStringLiteral("a record set is malformed (%1)").arg(e.message()));
        }
    }
    const auto current = config.find("currentRecordSet");
    if (current == config.end() || !current->is_string())
        fail(QStringLiteral("it has no \"currentRecordSet\" text"));

    // Members are assigned only after every check has passed, so a refused file leaves the
    // previous sets and Json in place.
    _currentRecordSetId = toQString(current->get<std::string>());
    _config = std::move(config);
    _recordSets = std::move(recordSets);

    const auto found = findRecordSet(_currentRecordSetId);
    if (found) {
        _currentRecordSet = *found;
        return;
    }
    // The current id names no set: the first set becomes current and the correction is written
    // back, the one case in which loading writes config.json.
    log().error(QStringLiteral("Error loading current record set: Bad state: No element"));
    _currentRecordSet = _recordSets.front();
    _currentRecordSetId = _currentRecordSet.id;
    _config["currentRecordSet"] = toStd(_currentRecordSetId);
    _writeConfig();
}

void AppConfig::_firstRun()
{
    const QByteArray bytes = readDefaultConfig();
    // A parse failure of the built-in default throws the Json exception, not a ConfigError.
    Json config = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    if (!config.is_object())
        throw ConfigError("The default configuration is not a JSON object");
    _config = std::move(config);
    // Stores the profile folder, not the indexes subfolder.
    _config["indexDBPath"] = toStd(_configPath);

    RecordSet recordSet{newUuid(), QStringLiteral("Default"),
                        _configPath + QStringLiteral("/records/default")};
    makePath(recordSet.path);

    _recordSets = {recordSet};
    _config["recordSets"] = Json::array({recordSet.toJson()});
    _currentRecordSet = recordSet;
    _currentRecordSetId = recordSet.id;
    _config["currentRecordSet"] = toStd(recordSet.id);
    _writeConfig();
}

// Linear search returning a copy; with duplicate ids the first match wins.
std::optional<RecordSet> AppConfig::findRecordSet(const QString &id)
{
    for (const RecordSet &set : _recordSets) {
        if (set.id == id)
            return set;
    }
    return std::nullopt;
}

std::optional<Json> AppConfig::getValue(const QStringList &keys)
{
    if (keys.isEmpty())
        throw ArgumentError("Keys list cannot be empty");
    const Json *current = &_config;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // Only true on the first key, when _config itself is not an object; later iterations start
        // only from objects.
        if (!current->is_object())
            return *current;
        const auto it = current->find(toStd(keys[i]));
        if (it == current->end())
            return std::nullopt;
        // A non-object value ends the walk early. With {"a":{"b":1}}, keys [a,b] and [a,b,c] both
        // give 1, while [a] gives the whole inner object.
        if (!it->is_object() || i == keys.size() - 1)
            return *it;
        current = &*it;
    }
    return std::nullopt;
}

void AppConfig::setValue(const QStringList &keys, const QString &value)
{
    if (keys.isEmpty())
        throw ArgumentError("Keys list cannot be empty");
    Json *current = &_config;
    // Intermediate members are created, and a non-object one is replaced. With {"a":5},
    // setValue([a,b],"x") leaves {"a":{"b":"x"}}. The value is always stored as a string.
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        Json &member = (*current)[toStd(keys[i])];
        if (!member.is_object())
            member = Json::object();
        current = &member;
    }
    (*current)[toStd(keys.last())] = toStd(value);
    _writeConfig();
}

void AppConfig::_writeRecordSets()
{
    Json list = Json::array();
    for (const RecordSet &set : _recordSets)
        list.push_back(set.toJson());
    _config["recordSets"] = std::move(list);
}

void AppConfig::setRecordSet(const RecordSet &recordSet)
{
    // An empty id never replaces anything and is always appended.
    if (!recordSet.id.isEmpty()) {
        const auto it = std::find_if(_recordSets.begin(), _recordSets.end(),
                                     [&](const RecordSet &set) { return set.id == recordSet.id; });
        // Only the first set with this id is removed, and the new copy goes to the end, so an
        // edited set moves to the last place in the list.
        if (it != _recordSets.end())
            _recordSets.erase(it);
    }
    _recordSets.push_back(recordSet);
    // The current set's copy follows its edits (a new folder, a new name).
    if (!recordSet.id.isEmpty() && recordSet.id == _currentRecordSetId)
        _currentRecordSet = recordSet;
    _writeRecordSets();
    _writeConfig();
}

void AppConfig::deleteRecordSet(const QString &id)
{
    // Only the count is checked; with two or more sets, an unknown id removes nothing but still
    // rewrites the file.
    if (_recordSets.size() == 1) {
        log().warning(QStringLiteral("Cannot delete the last record set"));
        return;
    }
    // When the current set is deleted, the first other set in list order becomes current before
    // the erase.
    if (id == _currentRecordSet.id) {
        for (const RecordSet &set : _recordSets) {
            if (set.id != id) {
                _currentRecordSet = set;
                _currentRecordSetId = set.id;
                _config["currentRecordSet"] = toStd(set.id);
                break;
            }
        }
    }
    // Removes every set with this id.
    std::erase_if(_recordSets, [&](const RecordSet &set) { return set.id == id; });
    _writeRecordSets();
    _writeConfig();
}

void AppConfig::setCurrentRecordSet(const QString &id)
{
    const auto found = findRecordSet(id);
    // An unknown id leaves both the state and the file unchanged.
    if (!found)
        throw ArgumentError(QStringLiteral("No record set has the id ") + id);
    _currentRecordSet = *found;
    _currentRecordSetId = id;
    _config["currentRecordSet"] = toStd(id);
    _writeConfig();
}

void AppConfig::_writeConfig()
{
    // A crash in the middle of a write must never lose the list of record sets.
    writeFileAtomically(_configFilePath, _config.dump(2));
}

void AppConfig::reset()
{
    _configPath.clear();
    _indexDBDir.clear();
    _configFilePath.clear();
    _config = Json::object();
    _recordSets.clear();
    _currentRecordSetId.clear();
    _currentRecordSet = RecordSet{};
    // Also closes any open log file, so later lines reach only the console.
    setLogFilePath(QString());
}

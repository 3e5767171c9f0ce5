#pragma once

#include "records/record_set.h"
#include "util/errors.h"
#include "util/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// config.json could not be used: unreadable, not JSON, not an object, or
// without a usable list of record sets. Start-up stops with this message.
class ConfigError : public TessaryError
{
public:
    using TessaryError::TessaryError;
};

// The per-user configuration: data and profile folders, config.json with the
// record sets and the current one, and the log file's place. One per process.
class AppConfig
{
public:
    // Sets up the folders, the log file and the configuration for a profile
    // ("prod" when none). Throws ConfigError when config.json is unusable;
    // the file is then left untouched.
    static void load(const std::optional<QString> &profile);
    // LOCALAPPDATA + "\Tessary" when set, else the platform's per-user
    // application data directory.
    static QString getAppDataDirectory();

    // Follows keys through nested objects; see the .cpp for the exact rule.
    static std::optional<Json> getValue(const QStringList &keys);
    static void setValue(const QStringList &keys, const QString &value);

    static void setRecordSet(const RecordSet &recordSet);
    static void deleteRecordSet(const QString &id);
    static void setCurrentRecordSet(const QString &id);

    static const QString &configPath() { return _configPath; }
    static const QString &indexDBDir() { return _indexDBDir; }
    static const QString &configFilePath() { return _configFilePath; }
    static const Json &config() { return _config; }
    static const std::vector<RecordSet> &recordSets() { return _recordSets; }
    static const QString &currentRecordSetId() { return _currentRecordSetId; }
    static const RecordSet &currentRecordSet() { return _currentRecordSet; }
    static std::optional<RecordSet> findRecordSet(const QString &id);

    // Forgets everything load() set up (tests load several profiles).
    static void reset();

    static void _writeConfig();

private:
    static void _loadExisting();
    static void _firstRun();
    static void _writeRecordSets();

    static QString _configPath;
    static QString _indexDBDir;
    static QString _configFilePath;
    static Json _config;
    static std::vector<RecordSet> _recordSets;
    static QString _currentRecordSetId;
    static RecordSet _currentRecordSet;
};

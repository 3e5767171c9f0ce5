#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class RecordSink;
class Store;

// The one application-wide state the screens share: the open Store, the theme
// in force, the remembered expanded state of record cards, and the listeners
// told when the store or the theme changes.
class AppState : public QObject
{
    Q_OBJECT
public:
    using Listener = std::function<void()>;
    using ListenerId = quint64;

    static AppState &instance();

    // The open store. Throws StateError before the first updateStore().
    Store &store();
    std::shared_ptr<Store> storePtr() const { return _store; }
    bool hasStore() const { return static_cast<bool>(_store); }
    // Puts an opened store in place without telling the listeners
    // (benchmarks and tests that build their own store).
    void setStore(std::shared_ptr<Store> store) { _store = std::move(store); }

    // Writes every pending record save into the store it belongs to, then
    // opens the current record set of the configuration as a new Store and
    // tells the store listeners. On failure the new, unopened store stays and
    // the listeners are not called. A damaged index is replaced by an empty
    // one, which the store then reports as needing a fill (Store::indexFill).
    void updateStore();
    // Tells the store listeners that the open store answers anew, as after a
    // rebuild of its index put other rows in force.
    void storeContentsReplaced();

    // Where record saves go: a sink put in place by a test, else the store.
    RecordSink &recordSink();
    bool hasRecordSink() const;
    bool hasSinkOverride() const { return static_cast<bool>(_sinkOverride); }
    void setRecordSink(std::shared_ptr<RecordSink> sink);

    // The five theme names, in the order of the theme selector.
    static const QStringList &themeNames();
    const QString &themeName() const { return _themeName; }
    // Makes the named theme current, saves it with the open record set and
    // tells the theme listeners. Unknown names are refused with a warning.
    void setThemeData(const QString &name);
    // The theme for a new process: the configuration's "theme", else the
    // platform's brightness.
    static QString initialThemeName();

    bool getExpandedStatus(const QString &id) const;
    void setExpandedStatus(const QString &id, bool expanded);

    // Listeners are called in the order they were added. A listener with a
    // context object is removed when that object is destroyed.
    ListenerId addStoreListener(Listener listener, QObject *context = nullptr);
    void removeStoreListener(ListenerId id);
    ListenerId addThemeListener(Listener listener, QObject *context = nullptr);

    // Back to the state of a new process (tests).
    void reset();

private:
    AppState();
    struct Entry
    {
        ListenerId id;
        Listener listener;
    };
    ListenerId _add(std::vector<Entry> &list, Listener listener, QObject *context);
    static void _call(const std::vector<Entry> &list);

    std::shared_ptr<Store> _store;
    std::shared_ptr<RecordSink> _sinkOverride;
    QString _themeName;
    std::map<QString, bool> _expandedStatus;
    std::vector<Entry> _storeListeners;
    std::vector<Entry> _themeListeners;
    ListenerId _nextId = 1;
};

#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <memory>

class ErrorBanner;
class QScreen;
class QScrollArea;
class QWindow;
class IndexBuildJob;
class MainScreen;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class RecordFolderWatcher;
class Store;

// The root screen: applies the theme in force, holds the main screen, and
// lays the error banner over the bottom of the window whenever an error has
// been logged.
class Tessary : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tessary(QWidget *parent = nullptr);

    // The size below which the rail's labels and the frames' headers would
    // run into each other. A smaller window shows the content at this size,
    // scrolled.
    static constexpr QSize minimumWindowSize{720, 540};
    // The window's minimum on a screen with this much room: it never asks
    // for more than the screen has.
    static QSize minimumSizeFor(QSize available);
    // Sets the window's minimum for the room its screen has (the screen's
    // available area, without the window frame).
    void fitMinimumTo(QSize available);

    // Opens the current record set, then makes the root screen.
    static Tessary *create();

    MainScreen *mainScreen() const { return _mainScreen; }
    ErrorBanner *errorBanner() const { return _banner; }
    // The error line shown, or empty when the banner is hidden.
    QString errorMessage() const;
    // Shown over the bottom of the page while the index is rebuilt.
    QFrame *rebuildProgress() const { return _rebuildStrip; }
    // Tells of changes that other programs made to the record folder: a
    // burst of files being taken in, an edit kept apart from another
    // program's version, or a sync tool's conflict files.
    QFrame *syncNotice() const { return _syncStrip; }
    QString syncNoticeText() const;
    // Watches the open record set's folder; null without a store.
    RecordFolderWatcher *folderWatcher() const { return _watcher; }

    void _onThemeChanged();
    void _closeErrorView();

    // Scrolls the content when the window is smaller than minimumWindowSize.
    QScrollArea *contentScroll() const { return _scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _fitMinimumToScreen();

    void _placeBanner();
    void _showError();
    // Starts filling the open store's index when opening found it new or
    // damaged: until then it knows none of the set's records.
    void _fillIndexIfNeeded();
    void _followRebuild(IndexBuildJob *job);
    // Watches the open store's folder, anew when another store opened.
    void _watchStore();
    void _showSyncNotice(const QString &text, bool closable);
    void _showConflict(const QString &id, const QString &copyId);

    MainScreen *_mainScreen = nullptr;
    ErrorBanner *_banner = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<QScreen> _followedScreen;
    QPointer<QWindow> _followedWindow;
    QFrame *_rebuildStrip = nullptr;
    QProgressBar *_rebuildBar = nullptr;
    RecordFolderWatcher *_watcher = nullptr;
    std::weak_ptr<Store> _watchedStore;
    QFrame *_syncStrip = nullptr;
    QLabel *_syncLabel = nullptr;
    QProgressBar *_syncBar = nullptr;
    QPushButton *_syncOpen = nullptr;
    QPushButton *_syncClose = nullptr;
    // The records "Open both" opens.
    QStringList _conflictIds;
};

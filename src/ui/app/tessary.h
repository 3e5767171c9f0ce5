#pragma once

#include <QMainWindow>
#include <QSize>

class ErrorBanner;
class IndexBuildJob;
class MainScreen;
class QFrame;
class QProgressBar;

// The root screen: applies the theme in force, holds the main screen, and
// lays the error banner over the bottom of the window whenever an error has
// been logged.
class Tessary : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tessary(QWidget *parent = nullptr);

    static constexpr QSize minimumWindowSize{720, 540};

    // Opens the current record set, then makes the root screen.
    static Tessary *create();

    MainScreen *mainScreen() const { return _mainScreen; }
    ErrorBanner *errorBanner() const { return _banner; }
    // The error line shown, or empty when the banner is hidden.
    QString errorMessage() const;
    // Shown over the bottom of the page while the index is rebuilt.
    QFrame *rebuildProgress() const { return _rebuildStrip; }

    void _onThemeChanged();
    void _closeErrorView();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeBanner();
    void _showError();
    // Starts filling the open store's index when opening found it new or
    // damaged: until then it knows none of the set's records.
    void _fillIndexIfNeeded();
    void _followRebuild(IndexBuildJob *job);

    MainScreen *_mainScreen = nullptr;
    ErrorBanner *_banner = nullptr;
    QFrame *_rebuildStrip = nullptr;
    QProgressBar *_rebuildBar = nullptr;
};

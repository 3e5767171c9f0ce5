#pragma once

#include <QMainWindow>
#include <QSize>

class ErrorBanner;
class MainScreen;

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

    void _onThemeChanged();
    void _closeErrorView();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _placeBanner();
    void _showError();

    MainScreen *_mainScreen = nullptr;
    ErrorBanner *_banner = nullptr;
};

#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QuickSwitcher;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The navigation rail with its six destinations, the settings and record-set
// buttons, and the selected page. Also restores the window size at start
// and saves it after the user resizes the window.
class MainScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MainScreen(QWidget *parent = nullptr);
    ~MainScreen() override;

    // Where a window of the wanted size opens: at 100, 100, with size and
    // position kept inside the available area of its screen.
    static QRect fitToScreen(QWidget *window, QSize wanted);

    // Applies the configuration's window size to the top-level window.
    void restoreWindowSize(QWidget *window);

    int selectedIndex() const { return _selectedIndex; }
    QWidget *currentPage() const { return _page; }
    // Where the pages show, right of the rail.
    QWidget *pageArea() const { return _pageArea; }
    QToolButton *railButton(int index) const;
    QToolButton *settingsButton() const { return _settingsButton; }
    QToolButton *recordSetButton() const { return _recordSetButton; }
    // Ctrl+P: go to a record by its title, from any destination.
    QuickSwitcher *quickSwitcher() const { return _quickSwitcher; }

    void _onItemTapped(int index);
    void _showSettingsDialog();
    void _showRecordSetDialog();
    // Restarts the debounce of the window-size save.
    void onWindowResize();

    // The delay of the window-size save, 2000 ms unless a test shortens it.
    static int resizeDelayMs();
    static void setResizeDelayMs(int ms);

    // "Window size after ..." as config.json holds it: the shortest decimal
    // text with a fraction part (800 -> "800.0").
    static QString sizeText(double value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _saveWindowSize();
    void _refreshIcons();

    struct Destination
    {
        QString label;
        char16_t icon;
        std::function<QWidget *(QWidget *)> make;
    };
    std::vector<Destination> _pages;
    // The search text the search page left behind; it outlives the page.
    std::shared_ptr<QString> _lastSearchText = std::make_shared<QString>();
    int _selectedIndex = 0;
    QWidget *_page = nullptr;
    QWidget *_pageArea = nullptr;
    QVBoxLayout *_pageHost = nullptr;
    QButtonGroup *_railGroup = nullptr;
    QToolButton *_settingsButton = nullptr;
    QToolButton *_recordSetButton = nullptr;
    QTimer *_resizeTimer = nullptr;
    QuickSwitcher *_quickSwitcher = nullptr;
    QWidget *_watchedWindow = nullptr;
};

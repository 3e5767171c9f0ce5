#include "app/theme_follower.h"

#include "app/app_state.h"
#include "util/guard.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

const QString loggerName = QStringLiteral("Theme");

class ThemeFollower;

// The followers a theme change has not reached yet. Before a window paints
// (its update request), those that have come into view, scrolled into a
// list's viewport for one, catch up, so that they paint in the new theme
// from their first picture on. Only the windows are watched, and only while
// followers wait: a filter on the whole application would see every event.
class StaleFollowers : public QObject
{
public:
    static StaleFollowers &instance()
    {
        static StaleFollowers stale;
        return stale;
    }

    void add(ThemeFollower *follower, QWidget *window)
    {
        _followers.insert(follower);
        const auto watched = [window](const QPointer<QWidget> &w) { return w == window; };
        if (std::none_of(_windows.begin(), _windows.end(), watched)) {
            window->installEventFilter(this);
            _windows.emplace_back(window);
        }
    }

    void remove(ThemeFollower *follower)
    {
        if (!_followers.erase(follower) || !_followers.empty())
            return;
        for (const QPointer<QWidget> &window : _windows) {
            if (window)
                window->removeEventFilter(this);
        }
        _windows.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unordered_set<ThemeFollower *> _followers;
    std::vector<QPointer<QWidget>> _windows;
};

// Lives as a child of its widget.
class ThemeFollower : public QObject
{
public:
    ThemeFollower(QWidget *widget, std::function<void()> apply)
        : QObject(widget), _widget(widget), _apply(std::move(apply))
    {
        AppState::instance().addThemeListener([this] { _onThemeChanged(); }, this);
    }

    ~ThemeFollower() override
    {
        if (_stale)
            StaleFollowers::instance().remove(this);
    }

    void run() { guarded(loggerName, _apply); }

    // Runs apply if a theme change is waiting and the widget is in view.
    bool catchUp()
    {
        if (!_stale || !isInView(_widget))
            return false;
        _setStale(false);
        run();
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A widget that shows gets its show event before it first paints.
        // A paint without an update request before it (a grab) is the last
        // chance: that picture may still be old, the update that the
        // change asks for draws the new one.
        if (_stale && watched == _widget &&
            (event->type() == QEvent::Show || event->type() == QEvent::Paint)) {
            _setStale(false);
            run();
        }
        return false;
    }

private:
    void _onThemeChanged()
    {
        if (isInView(_widget)) {
            _setStale(false);
            run();
        } else {
            _setStale(true);
        }
    }

    void _setStale(bool stale)
    {
        if (stale == _stale)
            return;
        _stale = stale;
        if (stale) {
            _widget->installEventFilter(this);
            StaleFollowers::instance().add(this, _widget->window());
        } else {
            _widget->removeEventFilter(this);
            StaleFollowers::instance().remove(this);
        }
    }

    QWidget *_widget;
    std::function<void()> _apply;
    bool _stale = false;
};

bool StaleFollowers::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest && watched->isWidgetType()) {
        // Copied: catching up takes a follower out of the set.
        const std::vector<ThemeFollower *> waiting(_followers.begin(), _followers.end());
        for (ThemeFollower *follower : waiting) {
            if (_followers.contains(follower))
                follower->catchUp();
        }
    }
    return false;
}

} // namespace

bool isInView(const QWidget *widget)
{
    if (!widget->isVisible())
        return false;
    QRect area = widget->rect();
    for (const QWidget *w = widget; !w->isWindow(); w = w->parentWidget()) {
        area.translate(w->pos());
        area &= w->parentWidget()->rect();
        if (area.isEmpty())
            return false;
    }
    return !area.isEmpty();
}

void followTheme(QWidget *widget, std::function<void()> apply)
{
    auto *follower = new ThemeFollower(widget, std::move(apply));
    follower->run();
}

void followThemeChanges(QWidget *widget, std::function<void()> apply)
{
    new ThemeFollower(widget, std::move(apply));
}

void setThemeProperty(QWidget *widget)
{
    const QString name = AppState::instance().themeName();
    if (widget->property("theme").toString() == name)
        return;
    widget->setProperty("theme", name);
    // Before the first polish the new value is simply used then.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

void useThemeStyle(QWidget *widget)
{
    followTheme(widget, [widget] { setThemeProperty(widget); });
}

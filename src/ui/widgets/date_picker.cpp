#include "widgets/date_picker.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "util/guard.h"

#include <QCalendarWidget>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString loggerName = QStringLiteral("DatePicker");

} // namespace

DatePicker *DatePicker::open(QWidget *anchor, const QDate &initial, const QDate &first, const QDate &last,
                             Done done)
{
    auto *popup = new DatePicker(anchor, initial, first, last, std::move(done));
    // Measured once shown: the style's fonts and frames set the final size.
    popup->adjustSize();
    popup->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    popup->show();
    popup->adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    const QSize size = popup->frameGeometry().size();
    // Kept on the screen: above the field when there is no room below it.
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
        if (at.y() + size.height() - 1 > room.bottom())
            at.setY(std::max(room.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - size.height()));
    }
    popup->move(at);
    popup->_calendar->setFocus(Qt::PopupFocusReason);
    return popup;
}

DatePicker::DatePicker(QWidget *anchor, const QDate &initial, const QDate &first, const QDate &last,
                       Done done)
    : QFrame(anchor, Qt::Popup), _done(std::move(done))
{
    setObjectName(QStringLiteral("DatePicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A popup is a window of its own and would not take the locale of the
    // field it opens from: month and day names follow the program's language.
    if (anchor)
        setLocale(anchor->locale());
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);

    _calendar = new QCalendarWidget(this);
    _calendar->setObjectName(QStringLiteral("DatePickerCalendar"));
    // Every date in the program is picked here, the same way: weeks start on
    // the locale's first day, without week numbers.
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setFirstDayOfWeek(locale().firstDayOfWeek());
    // The theme's colours: the month bar and the picked day in the primary
    // colour, the arrows drawn in the colour on it.
    const ThemeData &theme = themeData(AppState::instance().themeName());
    QPalette colours = _calendar->palette();
    colours.setColor(QPalette::Highlight, theme.scheme.primary);
    colours.setColor(QPalette::HighlightedText, theme.scheme.onPrimary);
    _calendar->setPalette(colours);
    const QColor arrows = theme.scheme.onPrimary;
    if (auto *back = _calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth"))) {
        back->setIcon(materialIcon(Icons::chevronLeft, arrows, 24));
        back->setAccessibleName(tr("Previous month"));
    }
    if (auto *next = _calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(materialIcon(Icons::chevronRight, arrows, 24));
        next->setAccessibleName(tr("Next month"));
    }
    _calendar->setGridVisible(false);
    _calendar->setDateRange(first, last);
    const QDate shown = initial.isValid() ? std::clamp(initial, first, last) : QDate::currentDate();
    _calendar->setSelectedDate(std::clamp(shown, first, last));
    column->addWidget(_calendar);

    // clicked comes from a click on a day, activated from Return (and a
    // double click, which clicked has already answered).
    connect(_calendar, &QCalendarWidget::clicked, this,
            guard(loggerName, [this](QDate date) { pick(date); }));
    connect(_calendar, &QCalendarWidget::activated, this,
            guard(loggerName, [this](QDate date) { pick(date); }));
}

void DatePicker::pick(const QDate &date)
{
    if (!date.isValid() || date < _calendar->minimumDate() || date > _calendar->maximumDate())
        return;
    _finish(date);
}

void DatePicker::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Escape, a click outside or the window going away: nothing picked.
    _finish(std::nullopt);
    close();
}

void DatePicker::_finish(std::optional<QDate> date)
{
    if (!_done)
        return;
    Done done = std::move(_done);
    _done = nullptr;
    close();
    done(date);
}

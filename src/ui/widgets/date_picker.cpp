#include "widgets/date_picker.h"

#include "util/guard.h"

#include <QCalendarWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString loggerName = QStringLiteral("DatePicker");

} // namespace

DatePicker *DatePicker::open(QWidget *anchor, const QDate &initial, const QDate &first, const QDate &last,
                             Done done)
{
    auto *popup = new DatePicker(anchor, initial, first, last, std::move(done));
    popup->adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // Kept on the screen: above the field when there is no room below it.
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup->width())));
        if (at.y() + popup->height() > room.bottom())
            at.setY(std::max(room.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - popup->height()));
    }
    popup->move(at);
    popup->show();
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
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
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

#pragma once

#include <QDate>
#include <QFrame>

#include <functional>
#include <optional>

class QCalendarWidget;

// A calendar in a popup under a field: the user picks one day between a first
// and a last selectable day, or closes the popup (Escape, a click outside) to
// pick nothing. Nothing blocks: the answer arrives in a callback, once, after
// the popup has closed.
//
// A click on a day or Return on the highlighted day picks it; the month and
// year controls and the arrow keys only move around.
class DatePicker : public QFrame
{
    Q_OBJECT
public:
    // The picked day, or nothing when the popup was dismissed.
    using Done = std::function<void(std::optional<QDate>)>;

    // Shows the popup below anchor, on `initial` (moved into the range when it
    // lies outside it), and returns it; it deletes itself once it has closed.
    static DatePicker *open(QWidget *anchor, const QDate &initial, const QDate &first, const QDate &last,
                            Done done);

    QCalendarWidget *calendar() const { return _calendar; }

    // Picks the day as a click on it would (a day outside the range picks
    // nothing and leaves the popup open).
    void pick(const QDate &date);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    DatePicker(QWidget *anchor, const QDate &initial, const QDate &first, const QDate &last, Done done);
    void _finish(std::optional<QDate> date);

    QCalendarWidget *_calendar = nullptr;
    Done _done;
};

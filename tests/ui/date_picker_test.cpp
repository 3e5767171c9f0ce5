/*
 * Tests DatePicker::open for the week layout it takes from the locale, the theme's colours and
 * where it is placed on the screen. Opened shows a small anchor widget with the given locale at a
 * given position and opens a picker on it, with a callback that ignores the result. Its destructor
 * closes the picker if it still exists.
 */
#include "widgets/date_picker.h"

#include "app/app_state.h"
#include "app/app_themes.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace {

struct Opened
{
    // The picker is opened on this widget, and the first test expects the week start set by the
    // locale given to it.
    QWidget anchor;
    // A QPointer becomes null once the picker is deleted, so the destructor closes it only while
    // it still exists.
    QPointer<DatePicker> picker;

    Opened(const QLocale &locale, QPoint at)
    {
        anchor.setLocale(locale);
        anchor.resize(120, 30);
        anchor.move(at);
        anchor.show();
        picker = DatePicker::open(&anchor, QDate(2026, 12, 17), QDate(1900, 1, 1), QDate(2100, 1, 1),
                                  [](std::optional<QDate>) {});
    }
    ~Opened()
    {
        if (picker)
            picker->close();
    }
};

} // namespace

TEST(DatePickerLook, WeeksStartOnTheLocalesFirstDayWithoutWeekNumbers)
{
    const struct
    {
        QLocale locale;
        Qt::DayOfWeek first;
    } cases[] = {{QLocale(QLocale::German, QLocale::Germany), Qt::Monday},
                 {QLocale(QLocale::English, QLocale::UnitedStates), Qt::Sunday}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        Opened opened(c.locale, QPoint(10, 10));
        // A null picker ends this case at once.
        ASSERT_NE(opened.picker, nullptr);
        EXPECT_EQ(opened.picker->calendar()->firstDayOfWeek(), c.first);
        EXPECT_EQ(opened.picker->calendar()->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    }
}

TEST(DatePickerLook, DrawnInTheThemesPrimaryColour)
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    Opened opened(QLocale::c(), QPoint(10, 10));
    ASSERT_NE(opened.picker, nullptr);
    const QPalette colours = opened.picker->calendar()->palette();
    EXPECT_EQ(colours.color(QPalette::Highlight), theme.scheme.primary);
    EXPECT_EQ(colours.color(QPalette::HighlightedText), theme.scheme.onPrimary);
}

TEST(DatePickerLook, StaysOnTheScreenAndOpensAboveWhenThereIsNoRoomBelow)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // The anchor sits 60 pixels from the right edge and 40 from the bottom of the available
        // area. The picker must still fit inside that area and end at or above the anchor's top
        // edge.
        Opened low(QLocale::c(), QPoint(room.right() - 60, room.bottom() - 40));
        ASSERT_NE(low.picker, nullptr);
        const QRect shown = low.picker->frameGeometry();
        EXPECT_TRUE(room.contains(shown)) << shown.x() << "," << shown.y();
        EXPECT_LE(shown.bottom(), low.anchor.mapToGlobal(QPoint(0, 0)).y());
    }
    {
        // Near the top-left corner there is room below, so the picker must start at or below the
        // anchor's bottom edge.
        Opened high(QLocale::c(), QPoint(room.left() + 10, room.top() + 10));
        ASSERT_NE(high.picker, nullptr);
        EXPECT_GE(high.picker->y(), high.anchor.mapToGlobal(QPoint(0, high.anchor.height())).y());
    }
}

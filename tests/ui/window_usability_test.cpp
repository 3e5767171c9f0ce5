// What a user meets in the main window beyond its data: sheets that look and
// behave like sheets, a window that fits its screen, controls that nothing
// covers, the keyboard and screen readers, and the dark theme's details.
#include "app/app_config.h"
#include "app/app_config_dialog.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/error_banner.h"
#include "app/main_screen.h"
#include "app/record_set_dialog.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "records/note.h"
#include "store/store.h"
#include "test_support.h"
#include "views/note_view.h"
#include "views/record_info.h"
#include "views/record_view.h"
#include "widgets/editor/simple_editor.h"
#include "widgets/elided_label.h"
#include "widgets/empty_list_hint.h"
#include "widgets/record_list.h"
#include "widgets/scrim.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <map>

// Readable failures.
static void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << list.join(QStringLiteral(", ")).toStdString();
}

namespace {

// The default timeout is 3 s.
bool waitFor(const std::function<bool()> &predicate, int ms = 3000)
{
    return QTest::qWaitFor(predicate, ms);
}

// The journal's date-label pattern with en-US month names, e.g. "05 Mar 2024".
QString dayText(const QDate &day)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("dd MMM yyyy"));
}

// WCAG contrast ratio of two colours, 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    // Each sRGB channel is linearised (straight division below 0.03928, the power curve above it),
    // then weighted by 0.2126, 0.7152 and 0.0722.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter luminance goes on top, so argument order does not matter; example: white and
    // black give (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of an image area: its background.
QColor background(const QImage &image, const QRect &area)
{
    // Counts every colour in the area, which must lie inside the image and be non-empty; the most
    // frequent one wins, and on a tie max_element keeps the first in key order.
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    return QColor::fromRgb(most->first);
}

// The strongest contrast between any pixel of the area and the colour.
double strongestContrast(const QImage &image, const QRect &area, const QColor &against)
{
    // Starts at 1, the ratio of two equal colours, so the result is never below 1.
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(QColor::fromRgb(image.pixel(x, y)), against));
    return best;
}

QRect rectIn(QWidget *widget, QWidget *ancestor)
{
    // The widget's rectangle in the ancestor's coordinates, so overlap and containment can be
    // compared between widgets.
    return {widget->mapTo(ancestor, QPoint(0, 0)), widget->size()};
}

// The accessible name a screen reader would read for the widget.
QString accessibleName(QWidget *widget)
{
    // A widget without an accessible interface gives an empty name and is reported as unnamed.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Every visible control under root that a screen reader has no name for.
QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // Hidden widgets are skipped: a screen reader does not meet them.
        if (!w->isVisible())
            continue;
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
                             qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w);
        // The line edit inside an editable combo box is named by the box.
        if (!control || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        // A name of blanks only counts as missing; entries read "objectName (ClassName)" to
        // identify the control.
        if (accessibleName(w).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(),
                                                     QString::fromLatin1(w->metaObject()->className()));
    }
    return unnamed;
}

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The save delay is shortened to 30 ms and restored in TearDown.
        _previousDelay = KSRecord::saveDelayMs();
        KSRecord::setSaveDelayMs(30);
        // Clears any error left in the notifier, so the banner does not start out visible.
        CustomLogPrinter::errorNotifier().setValue(std::nullopt);
        _window.reset(Tessary::create());
        _window->show();
        QApplication::setActiveWindow(_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        ASSERT_TRUE(waitFor([&] { return journal() && !journal()->isLoading(); }));
    }

    void TearDown() override
    {
        // A sheet left open by a failed test is deleted before the window.
        if (AddRecordSheet *sheet = addSheet())
            delete sheet;
        _window.reset();
        AppState::instance().setThemeData(QStringLiteral("blue"));
        KSRecord::setSaveDelayMs(_previousDelay);
    }

    MainScreen *screen() { return _window->mainScreen(); }
    JournalFrame *journal() { return qobject_cast<JournalFrame *>(screen()->currentPage()); }
    int journalRows() { return journal()->list()->recordModel()->rowCount(); }
    AddRecordSheet *addSheet()
    {
        // Works after _window is reset and returns a sheet only while it is visible.
        JournalFrame *frame = _window ? journal() : nullptr;
        AddRecordSheet *sheet = frame ? frame->findChild<AddRecordSheet *>() : nullptr;
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }

    AddRecordSheet *openAddSheet()
    {
        QTest::mouseClick(journal()->addButton(), Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return addSheet() != nullptr; }));
        AddRecordSheet *sheet = addSheet();
        if (sheet) {
            // What the window system does with a new window; the offscreen
            // platform leaves the previous window active.
            QApplication::setActiveWindow(sheet);
            EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        }
        return sheet;
    }

    testsupport::TempProfile _profile;
    std::unique_ptr<Tessary> _window;
    // Overwritten in SetUp with the delay in force before the test.
    int _previousDelay = 2000;
};

} // namespace

TEST_F(WindowTest, RecordSetDialogIsARoundedSheetWithItsWholeTitle)
{
    QTest::mouseClick(screen()->recordSetButton(), Qt::LeftButton);
    auto *dialog = qobject_cast<RecordSetDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    // A frameless window with a mask: the corner point lies outside it and the centre inside,
    // which gives the rounded outline.
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(dialog->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(dialog->mask().contains(dialog->rect().center()));
    // QPointer becomes null once the scrim is destroyed, which the wait at the end relies on.
    QPointer<QWidget> scrim = _window->findChild<Scrim *>(QStringLiteral("SheetScrim"));
    ASSERT_FALSE(scrim.isNull());
    EXPECT_TRUE(scrim->isVisible());

    QLabel *title = nullptr;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Select Record Set"))
            title = label;
    ASSERT_NE(title, nullptr);
    // The whole headline has room, inside the sheet.
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
    EXPECT_TRUE(dialog->rect().contains(rectIn(title, dialog)));
    EXPECT_TRUE(dialog->rect().contains(rectIn(dialog->selector(), dialog)));

    dialog->reject();
    // The scrim is removed once the sheet is rejected.
    EXPECT_TRUE(waitFor([&] { return scrim.isNull(); }));
}

TEST_F(WindowTest, RememberedSizeIsKeptInsideTheScreen)
{
    const QRect available = _window->screen()->availableGeometry();
    struct Case
    {
        const char *name;
        QSize remembered;
    };
    // Example on a 1920x1040 area: "a little wider" asks for 1960x620 and expects 1920x620,
    // bounded by the screen; "far larger" expects the whole available size.
    const std::vector<Case> cases = {
        {"far larger", available.size() * 3},
        {"a little wider", QSize(available.width() + 40, available.height() / 2 + 100)},
        {"fits", QSize(available.width() - 200, available.height() - 150)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppConfig::setValue({QStringLiteral("window"), QStringLiteral("width")},
                            MainScreen::sizeText(c.remembered.width()));
        AppConfig::setValue({QStringLiteral("window"), QStringLiteral("height")},
                            MainScreen::sizeText(c.remembered.height()));
        // A fresh window reads the remembered size on construction.
        Tessary window;
        // Bounded by the screen first, then raised to the minimum size.
        const QSize expected = c.remembered.boundedTo(available.size()).expandedTo(window.minimumSize());
        EXPECT_EQ(window.size(), expected);
        EXPECT_TRUE(available.contains(window.geometry()))
            << window.geometry().x() << "," << window.geometry().y();
    }
}

TEST_F(WindowTest, AtItsSmallestTheRailAndTheHeaderDoNotCollide)
{
    // A size below the minimum; the window must stay at its minimum or above.
    _window->resize(300, 200);
    QTest::qWait(0);
    EXPECT_GE(_window->width(), _window->minimumWidth());
    EXPECT_GE(_window->height(), _window->minimumHeight());
    _window->resize(_window->minimumSize());
    QTest::qWait(20);
    ASSERT_EQ(_window->size(), _window->minimumSize());

    JournalFrame *frame = journal();
    QList<QWidget *> heading;
    for (QLabel *label : frame->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Journal"))
            heading << label;
    // Exactly one label reads "Journal"; the rail's "Journal" is a button, not a label.
    ASSERT_EQ(heading.size(), 1);
    heading << frame->previousButton() << frame->dateLabel() << frame->nextButton() << frame->calendarButton()
            << frame->addButton();
    QList<QWidget *> rail;
    for (int i = 0; i < 6; ++i)
        rail << screen()->railButton(i);
    rail << screen()->settingsButton() << screen()->recordSetButton();

    // Widgets are compared only within their group: heading against heading, rail against rail.
    for (const QList<QWidget *> &group : {heading, rail}) {
        for (int i = 0; i < group.size(); ++i) {
            const QRect a = rectIn(group[i], _window.get());
            EXPECT_TRUE(_window->rect().contains(a)) << group[i]->objectName().toStdString();
            // What the widget draws must fit it: a label narrower than its
            // text overlaps its neighbours' space in the user's eyes.
            if (qobject_cast<QLabel *>(group[i])) {
                EXPECT_GE(group[i]->width(), group[i]->minimumSizeHint().width())
                    << group[i]->objectName().toStdString();
            }
            // Each pair is checked once, since j starts after i.
            for (int j = i + 1; j < group.size(); ++j)
                EXPECT_FALSE(a.intersects(rectIn(group[j], _window.get())))
                    << group[i]->objectName().toStdString() << " and "
                    << group[j]->objectName().toStdString();
        }
    }
}

TEST_F(WindowTest, ErrorBannerLeavesTheRailButtonsUsable)
{
    // Logging an error through the logger is what makes the banner appear.
    getLogger(QStringLiteral("Main")).error(QStringLiteral("Something failed"));
    ASSERT_TRUE(waitFor([&] { return _window->errorBanner()->isVisible(); }));
    const QRect banner = _window->errorBanner()->geometry();
    for (QToolButton *button : {screen()->settingsButton(), screen()->recordSetButton()}) {
        EXPECT_FALSE(banner.intersects(rectIn(button, _window.get()))) << button->objectName().toStdString();
        const QPoint centre = rectIn(button, _window.get()).center();
        // childAt at the button's centre returns the button or one of its children only when
        // nothing covers it.
        QWidget *hit = _window->childAt(centre);
        EXPECT_TRUE(hit == button || button->isAncestorOf(hit)) << button->objectName().toStdString();
    }
    // Still over the whole page, at the bottom of the window.
    EXPECT_EQ(banner.bottom(), _window->height() - 1);
    EXPECT_EQ(banner.right(), _window->width() - 1);
    EXPECT_LE(banner.left(), rectIn(screen()->pageArea(), _window.get()).left());

    // The settings button still opens its dialog while the banner shows.
    QTest::mouseClick(screen()->settingsButton(), Qt::LeftButton);
    auto *settings = qobject_cast<AppConfigDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(settings, nullptr);
    settings->reject();
}

TEST_F(WindowTest, AddSheetIsDrivenByTheKeyboard)
{
    AddRecordSheet *sheet = openAddSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet holds six rows, one per record kind, and focus starts on the first.
    ASSERT_EQ(sheet->rows().size(), 6u);
    EXPECT_EQ(QApplication::focusWidget(), sheet->rows().front())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() + " " +
                                              QApplication::focusWidget()->metaObject()->className()
                                        : std::string("none"));

    // Down twice reaches "Add Note"; Up from the top wraps to the bottom.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), sheet->rows()[2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return addSheet() == nullptr; }));
    ASSERT_EQ(journalRows(), 1);
    ASSERT_NE(journal()->list()->cardAt(0), nullptr);
    // A note added through the sheet has the title "Note".
    EXPECT_EQ(journal()->list()->cardAt(0)->title(), QStringLiteral("Note"));

    sheet = openAddSheet();
    ASSERT_NE(sheet, nullptr);
    // Up from the first row wraps to the last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), sheet->rows().back());
    // Escape closes the sheet without adding; the count stays at the one note from before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return addSheet() == nullptr; }));
    EXPECT_EQ(journalRows(), 1);
}

TEST_F(WindowTest, AddSheetIsReachedAndUsedThroughAccessibility)
{
    AddRecordSheet *sheet = openAddSheet();
    ASSERT_NE(sheet, nullptr);

    // The sheet is one of the application's windows for a screen reader.
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(app, nullptr);
    QAccessibleInterface *sheetIface = nullptr;
    for (int i = 0; i < app->childCount(); ++i)
        if (app->child(i) && app->child(i)->object() == sheet)
            sheetIface = app->child(i);
    ASSERT_NE(sheetIface, nullptr);
    EXPECT_FALSE(sheetIface->text(QAccessible::Name).isEmpty());

    // Its entries are named and pressable.
    std::map<QString, QAccessibleInterface *> entries;
    for (int i = 0; i < sheetIface->childCount(); ++i)
        if (QAccessibleInterface *child = sheetIface->child(i))
            entries[child->text(QAccessible::Name)] = child;
    for (const char *name :
         {"Add Person", "Add Organization", "Add Note", "Add Meeting", "Add Task", "Add Project"})
        EXPECT_TRUE(entries.count(QString::fromLatin1(name))) << name;
    QAccessibleInterface *task = entries[QStringLiteral("Add Task")];
    ASSERT_NE(task, nullptr);
    ASSERT_NE(task->actionInterface(), nullptr);
    // The press action must do what a click does and add a task.
    task->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitFor([&] { return addSheet() == nullptr; }));
    ASSERT_EQ(journalRows(), 1);
    ASSERT_NE(journal()->list()->cardAt(0), nullptr);
    EXPECT_EQ(journal()->list()->cardAt(0)->record()->type(), QStringLiteral("task"));
}

TEST_F(WindowTest, EveryVisibleControlHasAnAccessibleName)
{
    // A note card, open, with its toolbar and search bar, and the banner.
    journal()->addRecord(QStringLiteral("note"));
    ASSERT_TRUE(waitFor([&] { return _window->findChild<SimpleEditor *>() != nullptr; }));
    auto *editor = _window->findChild<SimpleEditor *>();
    ASSERT_TRUE(waitFor([&] { return editor->isVisible(); }));
    editor->setToolbarVisible(true);
    editor->openFindBar();
    // The error shows the banner, so its controls are checked as well.
    getLogger(QStringLiteral("Main")).error(QStringLiteral("Something failed"));
    QTest::qWait(20);
    EXPECT_EQ(unnamedControls(_window.get()), QStringList());

    QTest::mouseClick(screen()->settingsButton(), Qt::LeftButton);
    auto *settings = qobject_cast<AppConfigDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(settings, nullptr);
    // Each tab is brought forward so that its controls are visible to unnamedControls.
    for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
        settings->tabs()->setCurrentIndex(tab);
        QTest::qWait(0);
        EXPECT_EQ(unnamedControls(settings), QStringList()) << "tab " << tab;
    }
    settings->reject();

    QTest::mouseClick(screen()->recordSetButton(), Qt::LeftButton);
    auto *recordSets = qobject_cast<RecordSetDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(recordSets, nullptr);
    EXPECT_EQ(unnamedControls(recordSets), QStringList());
    recordSets->reject();
}

TEST_F(WindowTest, EmptyDaySaysHowToAddARecord)
{
    QLabel *line = journal()->emptyLine();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(journalRows(), 0);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().contains(QLatin1Char('+')));
    // The hint must fit on one line, with no line breaks.
    EXPECT_EQ(line->text().count(QLatin1Char('\n')), 0);
    // Secondary text: readable on the body, yet quieter than the body text.
    const ThemeData &theme = themeData(AppState::instance().themeName());
    // A theme without scaffoldBody falls back to the screen background and the scheme's
    // onBackground text colour.
    const QColor body = theme.scaffoldBody ? theme.scaffoldBody->backgroundColor : theme.screenBackground;
    const QColor text = theme.scaffoldBody ? theme.scaffoldBody->textColor : theme.scheme.onBackground;
    line->ensurePolished();
    const QColor shown = line->palette().color(QPalette::WindowText);
    // The hint differs from the body text, has a contrast of at least 3 against the body, and has
    // less contrast than the body text.
    EXPECT_NE(shown.rgb(), text.rgb());
    EXPECT_GE(contrast(shown, body), 3.0);
    EXPECT_LT(contrast(shown, body), contrast(text, body));

    journal()->addRecord(QStringLiteral("note"));
    // Any record on the day hides the hint.
    EXPECT_FALSE(line->isVisible());
    // The next day is listed at once, and is empty.
    QTest::mouseClick(journal()->nextButton(), Qt::LeftButton);
    EXPECT_TRUE(line->isVisible());
    // The note was never stored: its day is empty again after the reload.
    QTest::mouseClick(journal()->previousButton(), Qt::LeftButton);
    EXPECT_TRUE(line->isVisible());
}

TEST_F(WindowTest, GoToADateWithTheKeyOrTheCalendarButton)
{
    const QDate today = QDate::currentDate();
    struct Case
    {
        const char *name;
        std::function<void()> open;
        QDate target;
    };
    // The keyboard shortcut goes 40 days back and the calendar button 14 months back, so both
    // paths are tested across months.
    const std::vector<Case> cases = {
        {"Ctrl+G", [this] { QTest::keyClick(_window.get(), Qt::Key_G, Qt::ControlModifier); },
         today.addDays(-40)},
        {"calendar button", [this] { QTest::mouseClick(journal()->calendarButton(), Qt::LeftButton); },
         today.addMonths(-14)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_TRUE(waitFor([&] { return journal()->calendar() && journal()->calendar()->isVisible(); }));
        auto *calendar = qobject_cast<QCalendarWidget *>(journal()->calendar());
        ASSERT_NE(calendar, nullptr);
        // The calendar opens on the journal's current day.
        EXPECT_EQ(calendar->selectedDate(), journal()->currentDate().date());
        calendar->setSelectedDate(c.target);
        // Return goes to the focused grid if there is one, which accepts the selected date.
        QWidget *grid = calendar->focusWidget() ? calendar->focusWidget() : calendar;
        QTest::keyClick(grid, Qt::Key_Return);
        // The calendar is gone once a date is chosen.
        ASSERT_TRUE(waitFor([&] { return !journal()->calendar(); }));
        EXPECT_EQ(journal()->currentDate().date(), c.target);
        EXPECT_EQ(journal()->dateLabel()->text(), dayText(c.target));
    }
    // A tap on the date still shows today.
    QTest::mouseClick(journal()->dateLabel(), Qt::LeftButton);
    EXPECT_EQ(journal()->currentDate().date(), today);
}

// --- cards --------------------------------------------------------------

namespace {

// One card alone in a window of the given width, over a real store.
class CardLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The current theme is applied so that cards are styled as in the running app.
        AppState::instance().updateStore();
        applyTheme(themeData(AppState::instance().themeName()));
    }
    void TearDown() override
    {
        _window.reset();
        AppState::instance().setThemeData(QStringLiteral("blue"));
        // Both the stored theme name and the applied styling go back to blue.
        applyTheme(themeData(QStringLiteral("blue")));
    }

    void useTheme(const QString &name)
    {
        AppState::instance().setThemeData(name);
        applyTheme(themeData(name));
    }

    // Each call replaces _window, which deletes the previous window together with the view the
    // layout gave it; the view sits at the top, above a stretch.
    template <typename View> View *show(View *view, int width)
    {
        _window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(_window.get());
        column->addWidget(view);
        column->addStretch(1);
        _window->resize(width, 700);
        _window->show();
        QApplication::setActiveWindow(_window.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        return view;
    }

    testsupport::TempProfile _profile;
    std::unique_ptr<QWidget> _window;
};

} // namespace

TEST_F(CardLookTest, LongTitlesEndInAnEllipsisWithTheWholeTitleInTheTooltip)
{
    struct Case
    {
        const char *name;
        QString title;
        bool elided;
    };
    const std::vector<Case> cases = {
        {"short", QStringLiteral("Weekly plan"), false},
        {"long",
         QStringLiteral("A very long title that keeps going well past the width of the card header "
                        "and the chevron at its end"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto note = std::make_shared<Note>();
        note->assignTitle(c.title);
        // 420 px is narrow enough to elide the long title but not the short one.
        auto *view = show(new NoteView(false, note), 420);
        ElidedLabel *label = view->titleLabel();
        EXPECT_EQ(label->text(), c.title);
        EXPECT_EQ(label->isElided(), c.elided);
        if (c.elided) {
            // An elided title ends in the ellipsis character and fits the label's contents width.
            EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()),
                      label->contentsRect().width());
            EXPECT_EQ(label->toolTip(), c.title);
        } else {
            EXPECT_EQ(label->shownText(), c.title);
            EXPECT_TRUE(label->toolTip().isEmpty());
        }
        // The title stops short of the chevron.
        EXPECT_LT(rectIn(label, view).right(), rectIn(view->expandButton(), view).left());
    }
}

TEST_F(CardLookTest, DarkThemeActiveBoxIsPlainAndAsLargeAsItsLabel)
{
    useTheme(QStringLiteral("dark"));
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "ticked" : "unticked");
        auto note = std::make_shared<Note>();
        note->assignActive(active);
        auto *view = show(new NoteView(true, note), 800);
        // Showing the second container makes the body a RecordInfo with the active checkbox.
        view->toggleSecondContainer();
        auto *info = qobject_cast<RecordInfo *>(view->body());
        ASSERT_NE(info, nullptr);
        QTest::qWait(0);
        QCheckBox *box = info->findChild<QCheckBox *>();
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->isChecked(), active);

        QStyleOptionButton option;
        option.initFrom(box);
        // The indicator's size comes from the style, so a custom style must draw it at 17 px or
        // more.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        EXPECT_GE(indicator.height(), 17);
        EXPECT_GE(indicator.width(), 17);

        // Drawn on the card, as the user sees it.
        const QImage image = view->grab().toImage();
        const QRect inCard = indicator.translated(box->mapTo(view, QPoint(0, 0)));
        // The card colour is sampled 3 px to the right of the indicator, at its vertical centre.
        const QColor card = QColor::fromRgb(image.pixel(inCard.right() + 3, inCard.center().y()));
        // At least one pixel of the indicator stands out from the card by a ratio of 3 or more.
        EXPECT_GE(strongestContrast(image, inCard, card), 3.0);
    }
}

TEST_F(CardLookTest, DarkThemeHeaderIconsKeepTheirContrastUnderThePointer)
{
    useTheme(QStringLiteral("dark"));
    // Each of the three row shades is checked.
    for (const int shade : {0, 1, 2}) {
        SCOPED_TRACE(shade);
        auto *view = show(new NoteView(false, std::make_shared<Note>()), 600);
        view->setRowShade(shade);
        for (QToolButton *button : {view->iconButton(), view->expandButton()}) {
            SCOPED_TRACE(button->objectName().toStdString());
            // WA_UnderMouse makes the button paint its hover state without a real pointer.
            button->setAttribute(Qt::WA_UnderMouse, true);
            button->update();
            const QImage image = button->grab().toImage();
            const QRect all = image.rect();
            // The most frequent colour of the grab is the hover background; the glyph is looked
            // for in the central half of the button.
            const QColor under = background(image, all);
            const QRect glyph(all.width() / 4, all.height() / 4, all.width() / 2, all.height() / 2);
            EXPECT_GE(strongestContrast(image, glyph, under), 3.0);
            button->setAttribute(Qt::WA_UnderMouse, false);
        }
    }
}

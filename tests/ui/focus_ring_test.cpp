// The keyboard focus shows in every theme: on the buttons the application's
// style sheet draws, a focused button looks different from the same button
// without the focus; on a tab bar, a ring of clear contrast marks the tab.

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/theme_follower.h"
#include "contrast.h"
#include "records/note.h"
#include "records/task.h"
#include "test_support.h"
#include "views/record_view.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QImage shotOf(QWidget *widget)
{
    return widget->grab().toImage();
}

// Runs check with each theme applied in turn, then puts the first back.
void inEveryTheme(const std::function<void()> &check)
{
    testsupport::TempProfile profile;
    const QString before = AppState::instance().themeName();
    for (const QString &name : AppState::themeNames()) {
        SCOPED_TRACE(name.toStdString());
        AppState::instance().setThemeData(name);
        applyTheme(themeData(name));
        check();
    }
    AppState::instance().setThemeData(before);
    applyTheme(themeData(before));
}

} // namespace

TEST(FocusRing, StyledButtonsShowTheFocusInEveryTheme)
{
    inEveryTheme([&] {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto note = std::make_shared<Note>();
        note->assignTitle(QStringLiteral("Call with Ana"));
        RecordView *card = createRecordView(note, false, &window);
        column->addWidget(card);
        auto *rail = new QToolButton(&window);
        rail->setProperty("railItem", true);
        rail->setText(QStringLiteral("Journal"));
        column->addWidget(rail);
        auto *add = new QToolButton(&window);
        add->setObjectName(QStringLiteral("AddButton"));
        column->addWidget(add);
        auto *fab = new QPushButton(QStringLiteral("Add"), &window);
        fab->setProperty("fab", true);
        column->addWidget(fab);
        auto *other = new QPushButton(QStringLiteral("Other"), &window);
        column->addWidget(other);
        // As the screens do: the theme's rules select on the widget's theme.
        for (QWidget *styled :
             {static_cast<QWidget *>(rail), static_cast<QWidget *>(add), static_cast<QWidget *>(fab)})
            useThemeStyle(styled);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        for (QWidget *button :
             {static_cast<QWidget *>(card->expandButton()), static_cast<QWidget *>(card->iconButton()),
              static_cast<QWidget *>(rail), static_cast<QWidget *>(add), static_cast<QWidget *>(fab)}) {
            SCOPED_TRACE(button->objectName().toStdString() + " " +
                         button->property("railItem").toString().toStdString());
            other->setFocus(Qt::TabFocusReason);
            QTest::qWait(0);
            const QImage plain = shotOf(button);
            const QSize size = button->size();
            button->setFocus(Qt::TabFocusReason);
            QTest::qWait(0);
            ASSERT_TRUE(button->hasFocus());
            EXPECT_NE(shotOf(button), plain);
            // The ring takes the padding's room: nothing moves.
            EXPECT_EQ(button->size(), size);
        }
    });
}

using testsupport::visiblyChanged;

TEST(FocusRing, TabBarsShowTheFocusedTabInEveryTheme)
{
    inEveryTheme([&] {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto task = std::make_shared<Task>();
        task->assignTitle(QStringLiteral("Call with Ana"));
        RecordView *card = createRecordView(task, true, &window);
        column->addWidget(card);
        auto *other = new QPushButton(QStringLiteral("Other"), &window);
        column->addWidget(other);
        window.resize(900, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto *tabs = card->findChild<QTabBar *>();
        ASSERT_NE(tabs, nullptr);

        other->setFocus(Qt::TabFocusReason);
        QTest::qWait(0);
        const QImage plain = tabs->grab().toImage().convertToFormat(QImage::Format_RGB32);
        tabs->setFocus(Qt::TabFocusReason);
        QTest::qWait(0);
        ASSERT_TRUE(tabs->hasFocus());
        const QImage focused = tabs->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // At least a line around the current tab, not a faint dotted hint.
        const QRect tab = tabs->tabRect(tabs->currentIndex());
        EXPECT_GE(visiblyChanged(plain, focused), tab.width() + tab.height());
    });
}

// The keyboard focus shows on the buttons the application's style sheet
// draws, in every theme: a focused button looks different from the same
// button without the focus.

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/theme_follower.h"
#include "records/note.h"
#include "test_support.h"
#include "views/record_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QImage shotOf(QWidget *widget)
{
    return widget->grab().toImage();
}

} // namespace

TEST(FocusRing, StyledButtonsShowTheFocusInEveryTheme)
{
    testsupport::TempProfile profile;
    const QString before = AppState::instance().themeName();
    for (const QString &name : AppState::themeNames()) {
        SCOPED_TRACE(name.toStdString());
        AppState::instance().setThemeData(name);
        applyTheme(themeData(name));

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
    }
    AppState::instance().setThemeData(before);
    applyTheme(themeData(before));
}

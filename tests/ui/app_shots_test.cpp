// Pictures of the main window in each theme, for people to look at. Runs only
// when TESSARY_SHOTS names a folder and TESSARY_SHOTS_PROFILE a profile with a
// record set (the generator's --profile mode makes one).
#include "app/app_config.h"
#include "app/app_config_dialog.h"
#include "app/app_state.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "views/record_view.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace {

TEST(AppShots, MainWindowInEveryTheme)
{
    const QString folder = qEnvironmentVariable("TESSARY_SHOTS");
    const QString profile = qEnvironmentVariable("TESSARY_SHOTS_PROFILE");
    if (folder.isEmpty() || profile.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS and TESSARY_SHOTS_PROFILE to take pictures";

    AppConfig::reset();
    AppConfig::load(profile);
    std::unique_ptr<Tessary> window(Tessary::create());
    window->resize(1400, 900);
    window->show();
    QApplication::setActiveWindow(window.get());
    auto *journal = qobject_cast<JournalFrame *>(window->mainScreen()->currentPage());
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !journal->isLoading(); }, 5000));
    // Walk back to a day with a few records.
    RecordListModel *rows = journal->list()->recordModel();
    for (int i = 0; i < 60 && rows->rowCount() < 4; ++i)
        journal->_previousPage();
    ASSERT_GE(rows->rowCount(), 3);
    RecordView *second = journal->list()->openCard(1, false);
    ASSERT_NE(second, nullptr);
    second->toggleSecondContainer();
    QTest::qWait(100);

    for (const QString &theme : AppState::themeNames()) {
        AppState::instance().setThemeData(theme);
        QTest::qWait(300);
        auto *dialog = new AppConfigDialog(window.get());
        dialog->open();
        QTest::qWait(300);
        QPixmap shot;
        if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
            // On a real (virtual) display: the screen as a person sees it.
            shot = window->screen()->grabWindow(0);
        } else {
            // Offscreen windows are not composed: draw the dialog over the
            // window's centre, clipped to its rounded shape.
            shot = window->grab();
            QPainter painter(&shot);
            const QPixmap dialogShot = dialog->grab();
            const QPoint at((shot.width() - dialogShot.width()) / 2,
                            (shot.height() - dialogShot.height()) / 2);
            painter.setClipRegion(dialog->mask().translated(at));
            painter.drawPixmap(at, dialogShot);
        }
        dialog->close();
        delete dialog;
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/app_") + theme + QStringLiteral(".png")));
    }
}

} // namespace

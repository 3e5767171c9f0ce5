// Pictures of the list destinations in a light and a dark theme, each with a
// card expanded, for people to look at. Runs only when TESSARY_SHOTS names a
// folder and TESSARY_SHOTS_SET a folder holding a generated record set as
//   generate_record_set --dir SET/set --index SET/index.db
// makes it.
#include "app/app_config.h"
#include "app/app_state.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "frames/completable_list_frame.h"
#include "frames/letter_group_frame.h"
#include "frames/search_frame.h"
#include "store/store.h"
#include "test_support.h"
#include "views/record_view.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTest>

namespace {

// On the xcb platform the whole screen is grabbed, so the picture shows what is really drawn
// there; on other platforms the widget renders itself into the pixmap.
QPixmap shotOf(QWidget *window)
{
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        return window->screen()->grabWindow(0);
    return window->grab();
}

TEST(ListFramesShots, EveryListDestinationWithACardOpen)
{
    const QString folder = qEnvironmentVariable("TESSARY_SHOTS");
    const QString set = qEnvironmentVariable("TESSARY_SHOTS_SET");
    // Either variable left empty skips the test instead of failing it, so ordinary runs pass
    // without taking pictures.
    if (folder.isEmpty() || set.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS and TESSARY_SHOTS_SET to take pictures";

    // Made before the window, so the window is created while the temporary profile is in place.
    testsupport::TempProfile profile;
    std::unique_ptr<Tessary> window(Tessary::create());
    // The list screens read the store when they are chosen.
    auto store = std::make_shared<Store>(set + QStringLiteral("/set"), set + QStringLiteral("/index.db"));
    // The store is initialised before AppState gets it, so a screen chosen below finds it ready.
    store->init();
    AppState::instance().setStore(store);
    window->resize(1400, 900);
    window->show();
    QApplication::setActiveWindow(window.get());
    MainScreen *screen = window->mainScreen();
    // A fixed size keeps every picture the same shape, and the wait lets the first layout and
    // painting finish before any tap.
    QTest::qWait(300);

    for (const QString &theme : {QStringLiteral("blue"), QStringLiteral("dark")}) {
        AppState::instance().setThemeData(theme);
        // The number is the destination passed to _onItemTapped and the name goes into the file
        // name, so search in the blue theme gives list_search_blue.png.
        const std::pair<int, QString> destinations[] = {{1, QStringLiteral("search")},
                                                        {2, QStringLiteral("people")},
                                                        {3, QStringLiteral("orgs")},
                                                        {4, QStringLiteral("tasks")},
                                                        {5, QStringLiteral("projects")}};
        for (const auto &[index, name] : destinations) {
            screen->_onItemTapped(index);
            QWidget *page = screen->currentPage();
            RecordListView *list = nullptr;
            // The search page is handled on its own: it searches for "re", needs more than three
            // results and shows the card of the third, so list stays null and the expand step
            // below is skipped.
            if (auto *search = qobject_cast<SearchFrame *>(page)) {
                search->searchField()->setText(QStringLiteral("re"));
                search->_performSearch(QStringLiteral("re"));
                ASSERT_GT(search->resultsModel()->rowCount(), 3);
                search->resultsView()->setCurrentIndex(search->resultsModel()->index(2));
                search->_selectRecordView(search->resultsModel()->recordRow(2).id);
            } else if (auto *letters = qobject_cast<LetterGroupFrame *>(page)) {
                list = letters->list();
            } else if (auto *completable = qobject_cast<CompletableListFrame *>(page)) {
                list = completable->list();
            }
            QTest::qWait(200);
            if (list) {
                // Every card is collapsed first, so that row 2 is the only one open in the picture
                // whatever earlier steps left expanded.
                ASSERT_GT(list->model()->rowCount(), 3) << name.toStdString();
                for (const auto &[row, card] : list->cards())
                    card->setExpanded(false);
                list->setRowExpanded(2, true);
            }
            QTest::qWait(300);
            EXPECT_TRUE(
                shotOf(window.get()).save(folder + QStringLiteral("/list_%1_%2.png").arg(name, theme)));
        }
    }
}

} // namespace

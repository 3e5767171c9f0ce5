// Pictures of the journal on a busy day, in a light and a dark theme, with a
// few cards open, for people to look at; and a painted row beside the real
// collapsed card of the same record. Runs only when TESSARY_SHOTS names a
// folder, TESSARY_SHOTS_SET a folder holding a generated record set as
//   generate_record_set --dir SET/set --index SET/index.db
// makes it, and TESSARY_SHOTS_DAY the day to show (YYYY-MM-DD).
#include "app/app_state.h"
#include "app/main_screen.h"
#include "app/tessary.h"
#include "frames/journal_frame.h"
#include "store/store.h"
#include "test_support.h"
#include "views/record_view.h"
#include "widgets/record_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

TEST(JournalShots, BusyDayWithAFewCardsOpen)
{
    const QString folder = qEnvironmentVariable("TESSARY_SHOTS");
    const QString set = qEnvironmentVariable("TESSARY_SHOTS_SET");
    const QDate day = QDate::fromString(qEnvironmentVariable("TESSARY_SHOTS_DAY"), Qt::ISODate);
    if (folder.isEmpty() || set.isEmpty() || !day.isValid())
        GTEST_SKIP() << "set TESSARY_SHOTS, TESSARY_SHOTS_SET and TESSARY_SHOTS_DAY to take pictures";

    testsupport::TempProfile profile;
    std::unique_ptr<Tessary> window(Tessary::create());
    auto store = std::make_shared<Store>(set + QStringLiteral("/set"), set + QStringLiteral("/index.db"));
    store->init();
    AppState::instance().setStore(store);
    window->resize(1400, 900);
    window->show();
    QApplication::setActiveWindow(window.get());
    auto *journal = qobject_cast<JournalFrame *>(window->mainScreen()->currentPage());
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !journal->isLoading(); }, 10000));
    journal->showDate(QDateTime(day, QTime(12, 0)));
    RecordListView *list = journal->list();
    ASSERT_GT(list->recordModel()->rowCount(), 12);
    for (int row : {1, 4, 9})
        list->setRowExpanded(row, true);
    QTest::qWait(300);

    for (const QString &theme : {QStringLiteral("blue"), QStringLiteral("dark")}) {
        AppState::instance().setThemeData(theme);
        QTest::qWait(300);
        list->scrollToTop();
        QTest::qWait(200);
        const QPixmap top = QGuiApplication::platformName() == QStringLiteral("xcb")
                                ? window->screen()->grabWindow(0)
                                : window->grab();
        EXPECT_TRUE(top.save(QStringLiteral("%1/journal_busy_%2.png").arg(folder, theme)));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        QTest::qWait(200);
        EXPECT_TRUE(window->grab().save(QStringLiteral("%1/journal_busy_%2_middle.png").arg(folder, theme)));

        // The painted row over the real collapsed card of the same record.
        list->scrollToTop();
        QTest::qWait(100);
        const QRect row = list->visualRect(list->recordModel()->index(2));
        const QPixmap painted = list->viewport()->grab(row);
        std::unique_ptr<RecordView> real(
            createRecordView(store->readIndexedRecord(list->recordModel()->recordRow(2).id,
                                                      list->recordModel()->recordRow(2).type),
                             false, nullptr));
        ASSERT_NE(real, nullptr);
        real->setRowShade(1);
        real->resize(row.size());
        real->show();
        QTest::qWait(100);
        const QPixmap card = real->grab();
        QPixmap both(std::max(painted.width(), card.width()), painted.height() + card.height() + 4);
        both.fill(Qt::magenta);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, painted);
        painter.drawPixmap(0, painted.height() + 4, card);
        painter.end();
        EXPECT_TRUE(both.save(QStringLiteral("%1/journal_row_vs_card_%2.png").arg(folder, theme)));
    }
}

} // namespace

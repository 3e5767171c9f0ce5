/*
 * Exercises the Import button on the general tab of the settings dialog. A static picker hook
 * stands in for the file dialog and returns a prepared vCard file. The click starts an ImportJob,
 * which reads the file on a worker and writes the cards in slices, and the outcome then appears in
 * a message bar. The fixture opens a store on a fresh profile, shows a host window and opens the
 * dialog over it. TearDown clears the hook and then deletes the dialog, the host and the profile,
 * in that order.
 */
#include "app/app_config_dialog.h"
#include "app/app_state.h"
#include "app/import_job.h"
#include "records/ks_record.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"
#include "widgets/message_bar.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The settings dialog over a window, on a fresh profile whose store is open.
class ImportButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile is created first, so the store opened next belongs to it.
        _profile = std::make_unique<testsupport::TempProfile>();
        AppState::instance().updateStore();
        _host = std::make_unique<QWidget>();
        _host->resize(900, 700);
        _host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_host.get()));
        _dialog = new AppConfigDialog(_host.get());
        // With WA_DeleteOnClose, closing deletes the dialog, and the QPointer below then turns
        // null.
        _dialog->setAttribute(Qt::WA_DeleteOnClose);
        _dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_dialog.data()));
    }

    void TearDown() override
    {
        // The hook is static, so it is cleared here to keep it out of later tests.
        GeneralTab::importFilePickerForTesting = {};
        // Deleting a null pointer does nothing, so this also holds when the dialog has already
        // deleted itself.
        delete _dialog.data();
        _host.reset();
        _profile.reset();
    }

    GeneralTab *general() const { return _dialog->findChild<GeneralTab *>(); }

    // True only when the host has a visible child bar whose text starts with the given words.
    static bool showsBar(QWidget *host, const QString &start)
    {
        auto *bar = host->findChild<MessageBar *>(QStringLiteral("MessageBar"));
        return bar && bar->isVisible() && bar->text().startsWith(start);
    }

    // Writes count vCard 4.0 entries to people.vcf, with UIDs ui-0, ui-1 and so on and N values
    // FamilyN;Given. When asked, it adds one entry with only an FN line, which the import counts
    // as a failed item.
    QString writeCards(int count, bool withBadOne)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:ui-" + QByteArray::number(i) + "\r\nN:Family" +
                    QByteArray::number(i) + ";Given\r\nEND:VCARD\r\n";
        if (withBadOne)
            text += "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cher\r\nEND:VCARD\r\n";
        const QString path = _files.filePath(QStringLiteral("people.vcf"));
        testsupport::writeAll(path, text);
        return path;
    }

    std::unique_ptr<testsupport::TempProfile> _profile;
    std::unique_ptr<QWidget> _host;
    QPointer<AppConfigDialog> _dialog;
    QTemporaryDir _files;
};

TEST_F(ImportButtonTest, ImportsInSlicesWithProgressAndReportsTheCounts)
{
    // More cards than one slice, so that the window runs between slices.
    const int count = 3 * ImportJob::sliceSize + 5;
    // With count = 3 × sliceSize + 5 cards, the work takes more than three slices, and the bad
    // card makes count + 1 items in all.
    const QString path = writeCards(count, true);
    GeneralTab::importFilePickerForTesting = [path] { return std::optional<QString>(path); };
    int storeNews = 0;
    // The listener is tied to the dialog's lifetime and counts store change notices; one notice is
    // expected for the whole import.
    AppState::instance().addStoreListener([&] { ++storeNews; }, _dialog);

    QPushButton *button = general()->importButton();
    QProgressBar *progress = general()->importProgress();
    EXPECT_EQ(button->text(), QStringLiteral("Import…"));
    EXPECT_FALSE(progress->isVisible());
    std::vector<std::pair<int, int>> reports;
    QTest::mouseClick(button, Qt::LeftButton);
    // The job is found as a child of the application object once the click has started it.
    auto *job = qApp->findChild<ImportJob *>();
    ASSERT_TRUE(job);
    // Connected after the click, so only progress that the event loop reports later is recorded.
    QObject::connect(job, &ImportJob::progress,
                     [&](int done, int total) { reports.emplace_back(done, total); });
    // Nothing is written on the click itself: the file is read on a worker.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(AppState::instance().store().index().getRecordsByType(RecordType::Person).size(), 0u);

    // The long timeout covers the worker's read and all the slices.
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsBar(_dialog, QStringLiteral("Imported")); }, 20000));
    EXPECT_EQ(
        _dialog->findChild<MessageBar *>(QStringLiteral("MessageBar"))->text(),
        QStringLiteral("Imported people.vcf: %1 records created, 0 updated; 1 items failed").arg(count));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(AppState::instance().store().index().getRecordsByType(RecordType::Person).size(),
              static_cast<std::size_t>(count));
    EXPECT_EQ(storeNews, 1);
    // The slices reported their progress one after the other, up to the end.
    ASSERT_GE(reports.size(), 4u);
    // The last report counts every item, the bad card included: count + 1 of count + 1.
    EXPECT_EQ(reports.back(), std::make_pair(count + 1, count + 1));
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GT(reports[i].first, reports[i - 1].first);
}

TEST_F(ImportButtonTest, AFileThatCannotBeReadIsReportedAndChangesNothing)
{
    const QString path = _files.filePath(QStringLiteral("missing.vcf"));
    GeneralTab::importFilePickerForTesting = [path] { return std::optional<QString>(path); };
    // Called directly; the hook supplies the path of a file that does not exist.
    general()->_onImport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsBar(_dialog, QStringLiteral("Imported")); }, 20000));
    // The unreadable file counts as one failed item, and no record is created.
    EXPECT_EQ(_dialog->findChild<MessageBar *>(QStringLiteral("MessageBar"))->text(),
              QStringLiteral("Imported missing.vcf: 0 records created, 0 updated; 1 items failed"));
    EXPECT_TRUE(general()->importButton()->isEnabled());
}

TEST_F(ImportButtonTest, TheResultIsShownBehindAClosedDialog)
{
    const QString path = writeCards(2, false);
    GeneralTab::importFilePickerForTesting = [path] { return std::optional<QString>(path); };
    general()->_onImport();
    // Closing with WA_DeleteOnClose removes the dialog, yet the import finishes and its bar
    // appears on the host window.
    _dialog->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsBar(_host.get(), QStringLiteral("Imported")); }, 20000));
    EXPECT_EQ(_host->findChild<MessageBar *>(QStringLiteral("MessageBar"))->text(),
              QStringLiteral("Imported people.vcf: 2 records created, 0 updated"));
}

} // namespace

/*
 * Drives AttachmentsView, a record's attachments tab, through a real window with drag and drop
 * events, mouse clicks and key presses, and checks both its model and the files on disk. The
 * fixture gives each test a temporary profile and source folder; SetUp refreshes the store and
 * applies the current theme, and show() adds a view to the window's column and shows it, which is
 * when the record's folder is made and listed. Copies run through the view's FileCopyQueue, so
 * settled() must wait for isCopying to clear before the disk is checked, and FileCopy::Tuning
 * slows copies or makes one fail part way. LogCapture sends the log to a temporary file for tests
 * that look for logged errors.
 */
#include "widgets/views/attachments_view.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "contrast.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"
#include "url_catcher.h"
#include "util/file_copy_queue.h"
#include "widgets/views/row_action_delegate.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>

// gtest finds this overload for QString and prints values as quoted text in failure messages
// instead of raw bytes.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Five seconds unless given; returns false on timeout so callers can ASSERT on it.
bool waitFor(const std::function<bool()> &condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, ms);
}

// Deterministic bytes that depend on seed, so a copy can be compared byte for byte and files of
// different seeds differ. The i / 251 term shifts the pattern every 251 bytes; e.g. seed 1 starts
// 1, 8, 15 at i = 0, 1, 2.
QByteArray patterned(qint64 size, char seed)
{
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    return bytes;
}

// Whether dragFiles ends with a drop or with the drag leaving the table.
enum class DropEnd { Drop, Leave };

// Drags the files over the table as the platform would, with real drag and
// drop events; returns whether the table took the drop.
bool dragFiles(AttachmentsTable *table, const QList<QUrl> &urls, DropEnd end = DropEnd::Drop)
{
    QMimeData mime;
    mime.setUrls(urls);
    QWidget *target = table->viewport();
    // Every event is aimed at the centre of the viewport, the widget that takes drops for the
    // table.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter stops the sequence here, as no move or drop would follow it.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // Leaving sends no drop, so nothing can be taken and the result is false.
    if (end == DropEnd::Leave) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Taken only when the drop is accepted and the view chose copy out of the offered copy and
    // move.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

QList<QUrl> urlsOf(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

// A record's Attachments tab in a window, over a temporary profile whose
// record set is the default one; dropped files come from a source folder.
class AttachmentsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The _profile member exists before SetUp runs, so updateStore opens the store of the
        // temporary profile.
        AppState::instance().updateStore();
        applyTheme(themeData(AppState::instance().themeName()));
        _window.resize(700, 500);
        // The column belongs to _window; views added by show() go into it one after another.
        _column = new QVBoxLayout(&_window);
    }

    // The view is owned by _window; tests that loop delete it themselves so the next case gets a
    // fresh one. qWait(0) lets the show events run that make and list the folder.
    AttachmentsView *show(const std::shared_ptr<KSRecord> &record)
    {
        auto *view = new AttachmentsView(record, &_window);
        _column->addWidget(view);
        _window.show();
        QApplication::setActiveWindow(&_window);
        QTest::qWait(0);
        return view;
    }

    // Writes the file into the temporary source folder and returns its full path, ready for
    // urlsOf.
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = _sources.filePath(name);
        testsupport::writeAll(path, bytes);
        return path;
    }

    // Names from the name column, sorted so comparisons do not depend on the model's row order.
    static QStringList listed(AttachmentsView *view)
    {
        QStringList names;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            names << view->model()->index(r, AttachmentsModel::NameColumn).data().toString();
        names.sort();
        return names;
    }

    // Hidden and system entries are included, so leftover dot-files of a copy are counted.
    static QStringList onDisk(const QString &dir)
    {
        QStringList names =
            QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        names.sort();
        return names;
    }

    static QStringList onDisk(AttachmentsView *view) { return onDisk(view->attachmentsDir()); }

    static QString setPath() { return AppConfig::currentRecordSet().path; }

    // Collects the log lines written while it lives.
    struct LogCapture
    {
        // From construction to destruction the log goes to log.txt in a temporary folder.
        LogCapture() { setLogFilePath(dir.filePath(QStringLiteral("log.txt"))); }
        // An empty path ends logging to the file when the capture goes out of scope.
        ~LogCapture() { setLogFilePath(QString()); }
        QString text() const
        {
            return QString::fromUtf8(testsupport::readAll(dir.filePath(QStringLiteral("log.txt"))));
        }
        QTemporaryDir dir;
    };

    static bool settled(AttachmentsView *view)
    {
        return waitFor([&] { return !view->isCopying(); });
    }

    // Finds the row by the name in column 0 and clicks the centre of the requested column's cell
    // on the viewport, as a user would; a missing row is a non-fatal failure.
    static void clickCell(AttachmentsView *view, const QString &name, int column)
    {
        QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, column);
            if (model->index(r, 0).data().toString() != name)
                continue;
            const QRect rect = view->table()->visualRect(index);
            QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, rect.center());
            return;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }

    testsupport::TempProfile _profile;
    QTemporaryDir _sources;
    QWidget _window;
    QVBoxLayout *_column = nullptr;
};

} // namespace

TEST_F(AttachmentsViewTest, ShowingTheTabMakesTheRecordsFolderInsideTheRecordSet)
{
    auto org = std::make_shared<Organization>();
    AttachmentsView *view = new AttachmentsView(org, &_window);
    // Built from the record set path, /attachments/, a folder named org for an Organization, and
    // the record's id.
    const QString expected =
        AppConfig::currentRecordSet().path + QStringLiteral("/attachments/org/") + org->id();
    EXPECT_EQ(view->attachmentsDir(), expected);
    // Creating the view makes nothing yet; the folder appears only once the view is shown.
    EXPECT_FALSE(QFileInfo::exists(expected));

    _column->addWidget(view);
    _window.show();
    QTest::qWait(0);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // Fatal mode aborts the test at the first model contract violation the tester sees.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Attachments (Drag and Drop)"));
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File Name"));
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Actions"));
    EXPECT_TRUE(view->progressBar()->isHidden());
    EXPECT_TRUE(view->statusLabel()->isHidden());
}

TEST_F(AttachmentsViewTest, DroppedFilesAreCopiedInWholeAndListed)
{
    struct Case
    {
        const char *name;
        QStringList files;
    };
    const Case cases[] = {
        {"one file", {QStringLiteral("report.pdf")}},
        {"three files", {QStringLiteral("a.txt"), QStringLiteral("b b.png"), QStringLiteral("Ünïcode.docx")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto note = std::make_shared<Note>();
        AttachmentsView *view = show(note);
        QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        QStringList paths;
        std::map<QString, QByteArray> contents;
        // Sizes grow with seed: 103000, 203000 and 303000 bytes for seeds 1, 2 and 3, so the files
        // differ in length as well as content.
        char seed = 1;
        for (const QString &name : c.files) {
            contents[name] = patterned(3000 + seed * 100000, seed);
            paths << source(name, contents[name]);
            ++seed;
        }
        QSignalSpy started(view->copyQueue(), &FileCopyQueue::started);
        QSignalSpy copied(view->copyQueue(), &FileCopyQueue::copied);
        // ASSERT because the checks below mean nothing if the drop was refused.
        ASSERT_TRUE(dragFiles(view->table(), urlsOf(paths)));
        ASSERT_TRUE(settled(view));

        QStringList expected = c.files;
        expected.sort();
        EXPECT_EQ(listed(view), expected);
        EXPECT_EQ(onDisk(view), expected);
        for (const QString &name : c.files) {
            EXPECT_EQ(testsupport::readAll(view->attachmentsDir() + QLatin1Char('/') + name), contents[name]);
            // The dropped file stays where it was.
            EXPECT_TRUE(QFileInfo::exists(_sources.filePath(name)));
        }
        // In the order dropped, each finished before the next began.
        ASSERT_EQ(started.count(), c.files.size());
        ASSERT_EQ(copied.count(), c.files.size());
        // started and copied carry the source path as their first argument, and both must follow
        // drop order.
        for (int i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(started.at(i).at(0).toString(), paths[i]);
            EXPECT_EQ(copied.at(i).at(0).toString(), paths[i]);
        }
        EXPECT_TRUE(view->statusLabel()->isHidden());
        // Deleting the view lets show() add a fresh one for the next case.
        delete view;
    }
}

TEST_F(AttachmentsViewTest, ASecondFileOfTheSameNameReplacesTheFirst)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    const QString first = source(QStringLiteral("plan.txt"), "first version");
    ASSERT_TRUE(dragFiles(view->table(), urlsOf({first})));
    ASSERT_TRUE(settled(view));

    QTemporaryDir elsewhere;
    const QString second = elsewhere.filePath(QStringLiteral("plan.txt"));
    // 2 << 20 is 2 MiB; the whole of it must arrive for the comparison to pass.
    testsupport::writeAll(second, patterned(2 << 20, 9));
    ASSERT_TRUE(dragFiles(view->table(), urlsOf({second})));
    ASSERT_TRUE(settled(view));
    // One entry only: the second copy replaced the first instead of being stored under another
    // name.
    EXPECT_EQ(onDisk(view), QStringList{QStringLiteral("plan.txt")});
    EXPECT_EQ(testsupport::readAll(view->attachmentsDir() + QStringLiteral("/plan.txt")),
              patterned(2 << 20, 9));
}

TEST_F(AttachmentsViewTest, AFailedCopyKeepsTheEarlierFileAndLeavesNoHalfFile)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    const QString earlier = source(QStringLiteral("contract.pdf"), "signed copy");
    ASSERT_TRUE(dragFiles(view->table(), urlsOf({earlier})));
    ASSERT_TRUE(settled(view));

    // The disk fills after 1 MiB of a 3 MiB copy of the same name.
    QTemporaryDir elsewhere;
    const QString bigger = elsewhere.filePath(QStringLiteral("contract.pdf"));
    testsupport::writeAll(bigger, patterned(3 << 20, 4));
    FileCopy::Tuning tuning;
    // 1 MiB is four chunks of 256 KiB, so the failure falls well inside the 3 MiB copy, neither at
    // its start nor at its end.
    tuning.chunkBytes = 256 << 10;
    tuning.failAfterBytes = 1 << 20;
    view->copyQueue()->setTuning(tuning);
    ASSERT_TRUE(dragFiles(view->table(), urlsOf({bigger})));
    ASSERT_TRUE(settled(view));

    // The earlier file of the same name survives the failed replacement with its old bytes.
    EXPECT_EQ(onDisk(view), QStringList{QStringLiteral("contract.pdf")});
    EXPECT_EQ(testsupport::readAll(view->attachmentsDir() + QStringLiteral("/contract.pdf")),
              QByteArray("signed copy"));
    EXPECT_FALSE(view->statusLabel()->isHidden());
    EXPECT_EQ(
        view->statusLabel()->text(),
        QStringLiteral("\"contract.pdf\" was not attached: the copy cannot be written because the disk is "
                       "full."));
    // Nothing of the copy is left where it was written.
    EXPECT_EQ(onDisk(setPath() + QStringLiteral("/attachments")), QStringList{QStringLiteral("note")});
}

TEST_F(AttachmentsViewTest, AnItemThatCannotBeCopiedEndsTheDropThereAndIsNamed)
{
    struct Case
    {
        const char *name;
        std::function<QString(const QString &dir)> makeBadItem;
        QString reason;
    };
    // Each case makes an item in the middle of a three-item drop that the queue cannot copy.
    const Case cases[] = {
        {"a folder",
         [](const QString &dir) -> QString {
             QDir(dir).mkpath(QStringLiteral("Photos"));
             return dir + QStringLiteral("/Photos");
         },
         QStringLiteral("\"Photos\" was not attached: it is a folder.")},
        {"a file that has gone",
         [](const QString &dir) -> QString { return dir + QStringLiteral("/vanished.txt"); },
         QStringLiteral("\"vanished.txt\" was not attached: it does not exist.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto note = std::make_shared<Note>();
        AttachmentsView *view = show(note);
        QTemporaryDir dir;
        const QString before = dir.filePath(QStringLiteral("before.txt"));
        const QString after = dir.filePath(QStringLiteral("after.txt"));
        testsupport::writeAll(before, "copied");
        testsupport::writeAll(after, "never copied");
        const QString bad = c.makeBadItem(dir.path());
        QSignalSpy failed(view->copyQueue(), &FileCopyQueue::failed);

        // The bad item sits between two good ones, so the test sees both what came before it and
        // what came after.
        ASSERT_TRUE(dragFiles(view->table(), urlsOf({before, bad, after})));
        ASSERT_TRUE(settled(view));
        EXPECT_EQ(onDisk(view), QStringList{QStringLiteral("before.txt")});
        // The items before it are listed at once.
        EXPECT_EQ(listed(view), QStringList{QStringLiteral("before.txt")});
        EXPECT_EQ(view->statusLabel()->text(), c.reason);
        EXPECT_FALSE(view->statusLabel()->isHidden());
        ASSERT_EQ(failed.count(), 1);
        // The failed signal's first argument is the path of the item that stopped the drop.
        EXPECT_EQ(failed.at(0).at(0).toString(), bad);

        // A later drop goes ahead and clears the line.
        ASSERT_TRUE(dragFiles(view->table(), urlsOf({after})));
        ASSERT_TRUE(settled(view));
        // Both files now exist, and the status line from the earlier failure is cleared.
        EXPECT_EQ(onDisk(view), (QStringList{QStringLiteral("after.txt"), QStringLiteral("before.txt")}));
        EXPECT_TRUE(view->statusLabel()->isHidden());
        delete view;
    }
}

TEST_F(AttachmentsViewTest, DraggingFilesTintsTheTableUntilTheyLeaveOrDrop)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    const QString file = source(QStringLiteral("a.txt"), "a");

    QMimeData mime;
    mime.setUrls(urlsOf({file}));
    QWidget *target = view->table()->viewport();
    // Only the copy action is offered here, unlike in dragFiles.
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view->table()->highlighted());
    // The tint is blue at 40 % over the table.
    const QColor tinted = target->grab().toImage().pixelColor(target->width() / 2, target->height() - 5);
    // Blue above red by more than 50 marks the tint; the probe 5 px above the bottom lies away
    // from the header and from any row.
    EXPECT_GT(tinted.blue(), tinted.red() + 50);
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
    EXPECT_FALSE(view->table()->highlighted());
    const QColor plain = target->grab().toImage().pixelColor(target->width() / 2, target->height() - 5);
    EXPECT_LT(plain.blue(), plain.red() + 50);

    // A drop that completes also clears the tint.
    ASSERT_TRUE(dragFiles(view->table(), urlsOf({file})));
    EXPECT_FALSE(view->table()->highlighted());
    ASSERT_TRUE(settled(view));
    // A drag that leaves is not taken and clears the tint.
    EXPECT_FALSE(dragFiles(view->table(), urlsOf({file}), DropEnd::Leave));
    EXPECT_FALSE(view->table()->highlighted());

    // Web addresses are not files to copy.
    EXPECT_FALSE(dragFiles(view->table(), {QUrl(QStringLiteral("https://example.com/a.txt"))}));
    EXPECT_FALSE(view->table()->highlighted());
}

// Where the log says the entry name went in the trash; empty when it says
// nothing of it.
QString trashedPath(const QString &log, const QString &name)
{
    // Finds the first 'Moved "name" to the trash: ' line and returns the rest of that line; e.g. a
    // line ending ': P' gives P.
    const QString line = QStringLiteral("Moved \"%1\" to the trash: ").arg(name);
    const qsizetype at = log.indexOf(line);
    if (at < 0)
        return {};
    const qsizetype start = at + line.size();
    return log.mid(start, log.indexOf(QLatin1Char('\n'), start) - start);
}

TEST_F(AttachmentsViewTest, DeletingMovesTheEntryToTheTrashAndOnlyEntriesOfTheFolder)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    const QString dir = view->attachmentsDir();
    testsupport::writeAll(dir + QStringLiteral("/keep.txt"), "keep");
    testsupport::writeAll(dir + QStringLiteral("/drop.txt"), "drop");
    // A nested folder with a file, so deleting the folder must take everything it holds.
    QDir(dir).mkpath(QStringLiteral("full/inner"));
    testsupport::writeAll(dir + QStringLiteral("/full/inner/deep.txt"), "deep");
    // Beside the folder, where a crafted name could reach.
    const QString outside = QFileInfo(dir).absolutePath() + QStringLiteral("/victim.txt");
    testsupport::writeAll(outside, "not yours");
    // Lists the folder again so the files written above appear as rows.
    view->_fetchAttachments();
    ASSERT_EQ(listed(view),
              (QStringList{QStringLiteral("drop.txt"), QStringLiteral("full"), QStringLiteral("keep.txt")}));
    // The capture starts after setup, so only lines from the deletions below are read.
    LogCapture log;

    // A file, and a folder with all it holds, go to the trash whole.
    clickCell(view, QStringLiteral("drop.txt"), AttachmentsModel::ActionsColumn);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/drop.txt")));
    // Deleting one entry removes its row at once; the other rows stay.
    EXPECT_EQ(listed(view), (QStringList{QStringLiteral("full"), QStringLiteral("keep.txt")}));
    clickCell(view, QStringLiteral("full"), AttachmentsModel::ActionsColumn);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/full")));
    EXPECT_EQ(listed(view), QStringList{QStringLiteral("keep.txt")});
    EXPECT_TRUE(view->statusLabel()->isHidden());

    const QString droppedFile = trashedPath(log.text(), QStringLiteral("drop.txt"));
    const QString droppedFolder = trashedPath(log.text(), QStringLiteral("full"));
    ASSERT_FALSE(droppedFile.isEmpty()) << log.text().toStdString();
    ASSERT_FALSE(droppedFolder.isEmpty()) << log.text().toStdString();
    EXPECT_EQ(testsupport::readAll(droppedFile), QByteArray("drop"));
    EXPECT_EQ(testsupport::readAll(droppedFolder + QStringLiteral("/inner/deep.txt")), QByteArray("deep"));
    // The trash knows where each came from, so that it can be restored.
    const QString info = QFileInfo(droppedFile).absolutePath() + QStringLiteral("/../info/") +
                         QFileInfo(droppedFile).fileName() + QStringLiteral(".trashinfo");
    // The info file sits in the trash's info folder beside its files folder, named after the
    // trashed entry with .trashinfo added, as in the freedesktop.org trash layout.
    EXPECT_TRUE(QString::fromUtf8(testsupport::readAll(info)).contains(QStringLiteral("drop.txt")));
    // Removes from the user's trash what this test put there, so repeated runs leave nothing
    // behind.
    QFile::remove(droppedFile);
    QFile::remove(info);
    QDir(droppedFolder).removeRecursively();
    QFile::remove(QFileInfo(droppedFolder).absolutePath() + QStringLiteral("/../info/") +
                  QFileInfo(droppedFolder).fileName() + QStringLiteral(".trashinfo"));

    // Each name reaches outside the folder, names its parent, or names nothing; _deleteEntry must
    // refuse all three.
    for (const QString &name : {QStringLiteral("../victim.txt"), QStringLiteral(".."), QString()})
        EXPECT_FALSE(view->_deleteEntry(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(outside));
    // The record's own folder also survives the refused names.
    EXPECT_TRUE(QFileInfo(dir).isDir());
}

// "Add files…" opens a file dialog; what is chosen there is copied in the
// way dropped files are.
TEST_F(AttachmentsViewTest, FilesChosenInTheDialogAreCopiedLikeDroppedOnes)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    const QStringList paths = {source(QStringLiteral("minutes.txt"), "minutes"),
                               source(QStringLiteral("plan.txt"), "plan")};
    EXPECT_EQ(view->addButton()->text(), QStringLiteral("Add files…"));
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    // The dialog is found as a child of the view by its object name.
    auto *dialog = view->findChild<QFileDialog *>(QStringLiteral("AddFilesDialog"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(dialog->isModal());
    // Emitting filesSelected does what choosing in the dialog would, without a native dialog to
    // drive.
    Q_EMIT dialog->filesSelected(paths);
    dialog->close();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(listed(view), (QStringList{QStringLiteral("minutes.txt"), QStringLiteral("plan.txt")}));
    EXPECT_EQ(testsupport::readAll(view->attachmentsDir() + QStringLiteral("/plan.txt")), QByteArray("plan"));
    // The sources stay where they were.
    EXPECT_TRUE(QFileInfo::exists(paths[0]));
}

// Files dropped and deleted change the words the record is found by, in
// the store the record saves into.
TEST_F(AttachmentsViewTest, TheRecordIsFoundByTheNamesOfItsFiles)
{
    std::shared_ptr<Store> store = AppState::instance().storePtr();
    ASSERT_NE(store, nullptr);
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("Call with Ana"));
    // The record is stored first so the index holds it before any file is attached.
    store->storeRecord(*note);
    const auto found = [&] {
        return store->index().searchFullText(QStringLiteral("quarterly"), 1, 0, 10).size();
    };
    AttachmentsView *view = show(note);
    ASSERT_TRUE(
        dragFiles(view->table(), urlsOf({source(QStringLiteral("Quarterly-Report.pdf"), "numbers")})));
    ASSERT_TRUE(settled(view));
    // Waits, since the index may take the new file name some time after the copy settles.
    EXPECT_TRUE(waitFor([&] { return found() == 1; }));

    clickCell(view, QStringLiteral("Quarterly-Report.pdf"), AttachmentsModel::ActionsColumn);
    EXPECT_EQ(listed(view), QStringList());
    // No wait here: deleting through the button must already have updated the index.
    EXPECT_EQ(found(), 0u);
}

TEST_F(AttachmentsViewTest, TappingANameOpensThatFileAndNothingOutsideTheFolder)
{
    testsupport::UrlCatcher catcher;
    // File URLs go to the catcher instead of an outside program, so opening is recorded, not
    // performed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    const QString dir = view->attachmentsDir();
    testsupport::writeAll(dir + QStringLiteral("/minutes.odt"), "m");
    // A sibling file beside the record's folder, reachable only by a name that climbs out.
    testsupport::writeAll(QFileInfo(dir).absolutePath() + QStringLiteral("/other.txt"), "o");
    view->_fetchAttachments();

    clickCell(view, QStringLiteral("minutes.odt"), AttachmentsModel::NameColumn);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(dir + QStringLiteral("/minutes.odt")));

    QTemporaryDir logDir;
    setLogFilePath(logDir.filePath(QStringLiteral("log.txt")));
    // The climbing name is refused and logged; the catcher still holds only the first URL.
    EXPECT_FALSE(view->_openFile(QStringLiteral("../other.txt")));
    setLogFilePath(QString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.urls.size(), 1);
    const QString log = QString::fromUtf8(testsupport::readAll(logDir.filePath(QStringLiteral("log.txt"))));
    EXPECT_TRUE(log.contains(QStringLiteral("[error] [AttachmentsView] Error opening file: ")))
        << log.toStdString();
}

// The list is read when the tab shows, not watched: a file written while it is shown appears only
// after hiding and showing.
TEST_F(AttachmentsViewTest, AFileAddedByHandIsListedWhenTheTabShowsAgain)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    ASSERT_EQ(view->model()->rowCount(), 0);
    testsupport::writeAll(view->attachmentsDir() + QStringLiteral("/by hand.txt"), "x");
    EXPECT_EQ(view->model()->rowCount(), 0);
    view->hide();
    view->show();
    EXPECT_EQ(listed(view), QStringList{QStringLiteral("by hand.txt")});
}

TEST_F(AttachmentsViewTest, ALongCopyShowsProgressWhileTheWindowKeepsWorking)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    const QByteArray bytes = patterned(48 << 10, 3);
    const QString big = source(QStringLiteral("video.mp4"), bytes);
    FileCopy::Tuning slow;
    // 48 KiB in 4 KiB chunks is 12 chunks; at 100 ms each that makes about 1.2 s.
    slow.chunkBytes = 4096;
    slow.chunkDelayMs = 100; // about 1.2 s in all
    view->copyQueue()->setTuning(slow);
    ASSERT_TRUE(dragFiles(view->table(), urlsOf({big})));
    // Events are handled while the copy runs: the bar appears and moves.
    ASSERT_TRUE(waitFor([&] { return view->progressBar()->isVisible(); }));
    EXPECT_EQ(view->progressLabel()->text(), QStringLiteral("Copying \"video.mp4\""));
    EXPECT_TRUE(view->isCopying());
    EXPECT_TRUE(waitFor([&] { return view->progressBar()->value() > 0; }));
    // Nothing of the copy shows in the list while it runs.
    view->_fetchAttachments();
    // The copy in progress is kept out of the record's folder, so relisting shows nothing.
    EXPECT_EQ(view->model()->rowCount(), 0);
    ASSERT_TRUE(settled(view));
    EXPECT_TRUE(view->progressBar()->isHidden());
    EXPECT_EQ(listed(view), QStringList{QStringLiteral("video.mp4")});
    // The finished copy holds all of the source's bytes.
    EXPECT_EQ(testsupport::readAll(view->attachmentsDir() + QStringLiteral("/video.mp4")), bytes);

    // A quick copy shows no bar at all.
    view->copyQueue()->setTuning({});
    const QString small = source(QStringLiteral("small.txt"), "s");
    ASSERT_TRUE(dragFiles(view->table(), urlsOf({small})));
    ASSERT_TRUE(settled(view));
    EXPECT_TRUE(view->progressBar()->isHidden());
}

TEST_F(AttachmentsViewTest, ClosingTheCardDuringACopyLeavesNoHalfFile)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    const QString dir = view->attachmentsDir();
    testsupport::writeAll(dir + QStringLiteral("/data.bin"), "earlier");
    const QString big = source(QStringLiteral("data.bin"), patterned(64 << 10, 5));
    FileCopy::Tuning slow;
    slow.chunkBytes = 4096;
    // 64 KiB in 4 KiB chunks with 50 ms between them takes about 0.8 s, so the 120 ms wait lands
    // well inside the copy.
    slow.chunkDelayMs = 50;
    view->copyQueue()->setTuning(slow);
    QSignalSpy started(view->copyQueue(), &FileCopyQueue::started);
    ASSERT_TRUE(dragFiles(view->table(), urlsOf({big})));
    ASSERT_EQ(started.count(), 1);
    QTest::qWait(120);
    // Deleting the view mid-copy must drop the copy without touching the earlier file of the same
    // name.
    delete view;
    EXPECT_EQ(onDisk(dir), QStringList{QStringLiteral("data.bin")});
    // Neither the record's folder nor the set's attachments folder keeps any part of the abandoned
    // copy.
    EXPECT_EQ(onDisk(setPath() + QStringLiteral("/attachments")), QStringList{QStringLiteral("note")});
    EXPECT_EQ(testsupport::readAll(dir + QStringLiteral("/data.bin")), QByteArray("earlier"));
}

TEST_F(AttachmentsViewTest, OnlyTheButtonInTheActionsCellDeletes)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    testsupport::writeAll(view->attachmentsDir() + QStringLiteral("/keep.txt"), "keep");
    view->_fetchAttachments();
    ASSERT_EQ(view->model()->rowCount(), 1);
    QTableView *table = view->table();
    const QRect cell = table->visualRect(view->model()->index(0, AttachmentsModel::ActionsColumn));
    // The button is derived from the cell, so the test clicks where the delegate draws it.
    const QRect button = RowActionDelegate::buttonRect(cell);
    // The cell must be wider than the button, or there would be no place beside it to click.
    ASSERT_GT(cell.width(), button.width());

    // Inside the cell, beside the button: the file stays.
    for (const QPoint &at :
         {QPoint(cell.left() + 2, cell.center().y()), QPoint(cell.right() - 2, cell.center().y()),
          QPoint(button.center().x(), cell.bottom() - 1)}) {
        // Each click lands in the cell but outside the button: left edge, right edge and below the
        // button.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(onDisk(view), QStringList{QStringLiteral("keep.txt")}) << at.x() << "," << at.y();
    }
    // Pressed beside the button, released on it: no click either.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
    // A click counts only when press and release both land on the button.
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, button.center());
    EXPECT_EQ(onDisk(view), QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(view->model()->rowCount(), 1);

    // One pixel inside the button's right edge still counts as the button.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(button.right() - 1, button.center().y()));
    EXPECT_EQ(onDisk(view), QStringList());
    EXPECT_EQ(view->model()->rowCount(), 0);
}

TEST_F(AttachmentsViewTest, ALinkedAttachmentsFolderIsNeitherMadeNorWrittenThrough)
{
    struct Case
    {
        const char *name;
        // Which folder of the record's path links elsewhere.
        std::function<QString(const KSRecord &)> linked;
    };
    // The link is placed either at the set's attachments folder or at the record's own folder, one
    // level further in.
    const Case cases[] = {
        {"the set's attachments folder",
         [](const KSRecord &) -> QString { return QStringLiteral("attachments"); }},
        {"the record's own folder",
         [](const KSRecord &record) -> QString { return QStringLiteral("attachments/note/") + record.id(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir outside;
        testsupport::writeAll(outside.filePath(QStringLiteral("theirs.txt")), "theirs");
        auto note = std::make_shared<Note>();
        const QString linked = setPath() + QLatin1Char('/') + c.linked(*note);
        QDir().mkpath(QFileInfo(linked).absolutePath());
        // The chosen folder is replaced by a symbolic link to a folder outside the set holding one
        // file.
        ASSERT_TRUE(QFile::link(outside.path(), linked));
        // Started before show() so the error logged while showing is captured.
        LogCapture log;

        // Showing the tab makes nothing there, and says why.
        AttachmentsView *view = show(note);
        EXPECT_EQ(onDisk(outside.path()), QStringList{QStringLiteral("theirs.txt")});
        EXPECT_FALSE(view->statusLabel()->isHidden());
        EXPECT_TRUE(view->statusLabel()->text().contains(QStringLiteral("is a symbolic link")))
            << view->statusLabel()->text().toStdString();
        EXPECT_TRUE(log.text().contains(QStringLiteral("[error] [AttachmentsView] Cannot use the folder ")))
            << log.text().toStdString();

        // A drop copies nothing.
        const QString file = source(QStringLiteral("dropped.txt"), "dropped");
        // The drop is still taken by the table, but the copy must not go through the link.
        ASSERT_TRUE(dragFiles(view->table(), urlsOf({file})));
        ASSERT_TRUE(settled(view));
        EXPECT_EQ(onDisk(outside.path()), QStringList{QStringLiteral("theirs.txt")});
        EXPECT_TRUE(view->statusLabel()->text().contains(QStringLiteral("is a symbolic link")));

        // Nor does a deletion reach through it.
        EXPECT_FALSE(view->_deleteEntry(QStringLiteral("theirs.txt")));
        EXPECT_EQ(onDisk(outside.path()), QStringList{QStringLiteral("theirs.txt")});
        EXPECT_TRUE(
            view->statusLabel()->text().startsWith(QStringLiteral("\"theirs.txt\" could not be deleted: ")));
        delete view;
        // Removes the link, not its target, before the next case.
        QFile::remove(linked);
    }
}

TEST_F(AttachmentsViewTest, LeftoversOfCopiesCutShortGoWhenTheTabOrTheSetOpens)
{
    // A name in the shape used for partial copies, written where leftovers are looked for.
    const QString partial = QStringLiteral(".tessary-copy-5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d.part");
    auto note = std::make_shared<Note>();
    const QString dir = setPath() + QStringLiteral("/attachments/note/") + note->id();
    QDir().mkpath(dir);
    testsupport::writeAll(dir + QLatin1Char('/') + partial, QByteArray(4096, 'p'));
    // A person's own file that only starts the same way is theirs to see.
    testsupport::writeAll(dir + QStringLiteral("/.tessary-copy-notes.txt"), "mine");

    AttachmentsView *view = show(note);
    // Showing the tab removes the leftover but keeps a file that only shares the prefix.
    EXPECT_EQ(onDisk(dir), QStringList{QStringLiteral(".tessary-copy-notes.txt")});
    EXPECT_EQ(listed(view), QStringList{QStringLiteral(".tessary-copy-notes.txt")});

    // Where copies are written first, found when the record set opens.
    const QString attachments = setPath() + QStringLiteral("/attachments");
    testsupport::writeAll(attachments + QLatin1Char('/') + partial, QByteArray(4096, 'p'));
    // Reopening the store cleans the set's attachments folder of leftovers too, without touching
    // the record's folder.
    AppState::instance().updateStore();
    EXPECT_EQ(onDisk(attachments), QStringList{QStringLiteral("note")});
    EXPECT_EQ(onDisk(dir), QStringList{QStringLiteral(".tessary-copy-notes.txt")});
}

TEST_F(AttachmentsViewTest, ANameWithABackslashOpensAndDeletes)
{
    testsupport::UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    // A literal backslash in the file name, which must not be read as a path separator.
    const QString name = QStringLiteral("a\\b.txt");
    const QString path = view->attachmentsDir() + QLatin1Char('/') + name;
    testsupport::writeAll(path, "x");
    view->_fetchAttachments();

    clickCell(view, name, AttachmentsModel::NameColumn);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // Compared as a local path so URL encoding of the backslash does not matter.
    EXPECT_EQ(catcher.urls[0].toLocalFile(), path);

    clickCell(view, name, AttachmentsModel::ActionsColumn);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(view->model()->rowCount(), 0);
    EXPECT_TRUE(view->statusLabel()->isHidden());
}

TEST_F(AttachmentsViewTest, AnEntryThatCannotBeOpenedOrDeletedIsReported)
{
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    testsupport::writeAll(view->attachmentsDir() + QStringLiteral("/gone.txt"), "x");
    view->_fetchAttachments();
    // Someone else removes it while it is listed.
    QFile::remove(view->attachmentsDir() + QStringLiteral("/gone.txt"));
    LogCapture log;

    // Opening the vanished file reports it on the status line and in the log.
    clickCell(view, QStringLiteral("gone.txt"), AttachmentsModel::NameColumn);
    EXPECT_EQ(view->statusLabel()->text(),
              QStringLiteral("Error opening file: \"gone.txt\" is not in the attachments folder"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("[error] [AttachmentsView] Error opening file: ")));

    clickCell(view, QStringLiteral("gone.txt"), AttachmentsModel::ActionsColumn);
    EXPECT_EQ(view->statusLabel()->text(),
              QStringLiteral("\"gone.txt\" could not be deleted: the file or folder does not exist."));
    EXPECT_TRUE(
        log.text().contains(QStringLiteral("[error] [AttachmentsView] Cannot delete \"gone.txt\" from ")))
        << log.text().toStdString();
    // The failed deletion still drops the stale row from the list.
    EXPECT_EQ(view->model()->rowCount(), 0);
}

// Writes a picture of the tab after a real drop when TESSARY_SHOTS names a
// directory.
TEST_F(AttachmentsViewTest, Screenshot)
{
    // Skipped unless TESSARY_SHOTS names a folder, so ordinary runs write nothing.
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the picture";
    auto org = std::make_shared<Organization>();
    AttachmentsView *view = show(org);
    _window.resize(700, 420);
    const QStringList paths = {source(QStringLiteral("Quarterly report.pdf"), patterned(40000, 1)),
                               source(QStringLiteral("Org chart.png"), patterned(9000, 2)),
                               source(QStringLiteral("Contract draft.docx"), patterned(7000, 3))};
    // The Photos folder is dropped last, so the drop ends on it and the picture shows the three
    // copied files with the failure line.
    QDir(_sources.path()).mkpath(QStringLiteral("Photos"));
    ASSERT_TRUE(
        dragFiles(view->table(), urlsOf(paths + QStringList{_sources.filePath(QStringLiteral("Photos"))})));
    ASSERT_TRUE(settled(view));
    // A short wait lets the last repaint happen before the grab.
    QTest::qWait(50);
    EXPECT_TRUE(view->grab().save(target + QStringLiteral("/attachments_tab.png")));
}

TEST_F(AttachmentsViewTest, TheKeyboardShowsTheFileItIsOnAndOpensIt)
{
    testsupport::UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    auto note = std::make_shared<Note>();
    AttachmentsView *view = show(note);
    // Inserted above the view so that Tab from it moves focus into the table.
    auto *before = new QPushButton(QStringLiteral("Before"), &_window);
    _column->insertWidget(0, before);
    const QString dir = view->attachmentsDir();
    testsupport::writeAll(dir + QStringLiteral("/minutes.odt"), "m");
    view->_fetchAttachments();
    QTest::qWait(0);

    QTableView *table = view->table();
    before->setFocus(Qt::TabFocusReason);
    QTest::qWait(0);
    // The picture before the table has focus, to compare with the one after.
    const QImage plain = table->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(table->hasFocus());
    ASSERT_TRUE(table->currentIndex().isValid());
    const QImage focused = table->grab().toImage();
    // A ring around the cell, not a faint hint.
    const QRect cell = table->visualRect(table->currentIndex());
    // The change measured by visiblyChanged must reach at least the cell's width, so a faint
    // change fails.
    EXPECT_GE(testsupport::visiblyChanged(plain, focused), cell.width());

    // Return on the current cell opens its file, as a click on the name does.
    QTest::keyClick(table, Qt::Key_Return);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(dir + QStringLiteral("/minutes.odt")));
}

/*
 * GoogleTest cases for the settings dialog, run over a fresh temporary profile whose store is
 * opened in SetUp. SettingsDialogTest opens the dialog over a host window as the main screen would
 * and gives access to its three tabs; parameterised subclasses drive close actions, shown themes,
 * deletions and directory picks from tables of cases. What the dialog shows is checked against the
 * configuration file and store.json read back from disk, so each change is checked as written.
 * BuildIndexTest adds three hand-written notes and one unreadable file before each index rebuild.
 */
#include "app/app_config_dialog.h"
#include "app/app_version.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/missing_folder_sheet.h"
#include "store/index.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "test_support.h"
#include "util/json.h"
#include "util/uuid.h"
#include "widgets/message_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Reads the whole file and parses it as JSON.
Json readJson(const QString &path)
{
    return Json::parse(testsupport::readAll(path).toStdString());
}

// Turns string literals into a QStringList, for comparison with names read from the dialog or the
// file.
QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result << QString::fromUtf8(item);
    return result;
}

// Converts a JSON string value to a QString.
QString str(const Json &value)
{
    return toQString(value.get<std::string>());
}

// A window with a button, standing for the main window behind the dialog.
class HostWindow : public QWidget
{
public:
    // The host counts clicks on its button, so a test can tell whether a click meant for the
    // dialog reached the window behind.
    HostWindow()
    {
        setObjectName(QStringLiteral("Host"));
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Behind"), this);
        layout->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        // A fixed geometry gives the scrim and the cursor positions known coordinates.
        setGeometry(100, 100, 1100, 850);
    }
    QPushButton *button = nullptr;
};

// A fresh profile with its store open, a host window and the settings dialog
// opened over it the way the main screen opens it.
class SettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile comes first, so updateStore opens the store inside the temporary folder.
        _profile = std::make_unique<testsupport::TempProfile>();
        AppState::instance().updateStore();
    }

    void TearDown() override
    {
        // The picker hook is static, so it is cleared before the next test.
        RecordSetTab::directoryPickerForTesting = {};
        // _dialog is null when the dialog has already deleted itself on close, and deleting null
        // does nothing.
        delete _dialog.data();
        // The dialog goes before its host, and the host before the profile.
        _host.reset();
        _profile.reset();
    }

    AppConfigDialog *openDialog()
    {
        // The host is made and shown on the first call only; later calls reuse it.
        if (!_host) {
            _host = std::make_unique<HostWindow>();
            _host->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(_host.get()));
        }
        _dialog = new AppConfigDialog(_host.get());
        // A closed dialog then deletes itself, which _dialog shows by turning null.
        _dialog->setAttribute(Qt::WA_DeleteOnClose);
        // open shows the dialog window-modal and returns at once.
        _dialog->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(_dialog.data()));
        return _dialog;
    }

    GeneralTab *general() const { return _dialog->findChild<GeneralTab *>(); }
    // The tab, brought to the front as a user would before using it.
    RecordSetTab *recordSets() const
    {
        auto *tab = _dialog->findChild<RecordSetTab *>();
        // Brought to the front, as a user would before using it.
        _dialog->tabs()->setCurrentWidget(tab);
        return tab;
    }
    AboutTab *about() const { return _dialog->findChild<AboutTab *>(); }

    static Json config() { return readJson(AppConfig::configFilePath()); }
    static QStringList configNames()
    {
        QStringList names;
        const Json file = config();
        // Names in file order, for example A, B, C after makeThreeRecordSets.
        for (const auto &set : file["recordSets"])
            names << str(set["name"]);
        return names;
    }
    static QStringList selectorNames(const QComboBox *selector)
    {
        QStringList names;
        for (int i = 0; i < selector->count(); ++i)
            names << selector->itemText(i);
        return names;
    }

    // Record sets "A" (the current one, made at first run and renamed), "B"
    // and "C", in this order.
    static void makeThreeRecordSets()
    {
        // The set made at first run is renamed A; B and C each get a new id and a folder named
        // after it under the profile's records folder.
        RecordSet first = AppConfig::recordSets().front();
        first.name = QStringLiteral("A");
        AppConfig::setRecordSet(first);
        for (const char *name : {"B", "C"}) {
            const QString id = newUuid();
            AppConfig::setRecordSet(
                {id, QString::fromLatin1(name), AppConfig::configPath() + QStringLiteral("/records/") + id});
        }
    }

    void selectRecordSet(const QString &name)
    {
        QComboBox *selector = recordSets()->recordSetSelector();
        const int index = selector->findText(name);
        // findText gives -1 for an absent name, which fails here rather than selecting nothing.
        ASSERT_GE(index, 0) << name.toStdString();
        selector->setCurrentIndex(index);
    }

    std::unique_ptr<testsupport::TempProfile> _profile;
    std::unique_ptr<HostWindow> _host;
    QPointer<AppConfigDialog> _dialog;
};

// --- the dialog ---------------------------------------------------------

TEST_F(SettingsDialogTest, OpensModalWithTitleAndTabsGeneralFirst)
{
    AppConfigDialog *dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("App Configuration"));
    EXPECT_EQ(dialog->size(), QSize(800, 600));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);

    auto *titleBar = dialog->findChild<QWidget *>(QStringLiteral("TitleBar"));
    ASSERT_TRUE(titleBar);
    auto *title = titleBar->findChild<QLabel *>(QStringLiteral("DialogTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("App Configuration"));
    // The title bar ends above the point where the tabs begin.
    EXPECT_LT(titleBar->geometry().bottom(), dialog->tabs()->geometry().top());

    QTabWidget *tabs = dialog->tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Record Sets"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("About"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_TRUE(qobject_cast<GeneralTab *>(tabs->widget(0)));
    EXPECT_TRUE(qobject_cast<RecordSetTab *>(tabs->widget(1)));
    EXPECT_TRUE(qobject_cast<AboutTab *>(tabs->widget(2)));
}

// Ways of dismissing the dialog; the two Activate cases deliver only a WindowActivate to the host,
// with the cursor outside the dialog or on it.
enum class CloseAction {
    Escape,
    ClickBehind,
    ClickInside,
    CloseButton,
    ActivateBehindWithCursorOutside,
    ActivateBehindWithCursorOnDialog
};

struct CloseCase
{
    const char *name;
    CloseAction action;
    // Whether the case is expected to close the dialog.
    bool closes;
};

class DialogClosingTest : public SettingsDialogTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(DialogClosingTest, ClosesTheWaysOfAModalDialog)
{
    const CloseCase &c = GetParam();
    AppConfigDialog *dialog = openDialog();
    int behindClicks = 0;
    // Counts clicks that reach the host's button.
    QObject::connect(_host->button, &QPushButton::clicked, [&behindClicks]() { ++behindClicks; });

    switch (c.action) {
    case CloseAction::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case CloseAction::ClickBehind:
        // QTest hands the click straight to the widget, as a platform does
        // that does not hold back input to the window behind a modal dialog.
        QTest::mouseClick(_host->button, Qt::LeftButton);
        break;
    case CloseAction::ClickInside:
        QTest::mouseClick(dialog->findChild<QLabel *>(QStringLiteral("DialogTitle")), Qt::LeftButton);
        break;
    case CloseAction::CloseButton:
        QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("CloseSettings")), Qt::LeftButton);
        break;
    case CloseAction::ActivateBehindWithCursorOutside:
    case CloseAction::ActivateBehindWithCursorOnDialog: {
        // What a click on the blocked window looks like on desktops that let
        // the click activate it: no mouse event, only the activation.
        const QPoint at = c.action == CloseAction::ActivateBehindWithCursorOutside
                              ? _host->mapToGlobal(QPoint(10, _host->height() - 10))
                              : dialog->mapToGlobal(dialog->rect().center());
        // The cursor position is what tells the two activation cases apart: on the dialog, an
        // activation of the host is not taken as a click outside.
        QCursor::setPos(at);
        // Fails rather than letting a cursor that did not move decide the case.
        ASSERT_EQ(QCursor::pos(), at);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(_host.get(), &activate);
        break;
    }
    }
    // One pass of event processing lets the action's queued effects run before the dialog's state
    // is read.
    QCoreApplication::processEvents();

    // A closed dialog may already be deleted or only hidden; both count as closed.
    const bool closed = _dialog.isNull() || !_dialog->isVisible();
    EXPECT_EQ(closed, c.closes);
    if (c.closes) { // closing with WA_DeleteOnClose deletes it
        // Deletion may come after the close, so the test waits for the pointer to turn null.
        EXPECT_TRUE(QTest::qWaitFor([this]() { return _dialog.isNull(); }));
    }
    // A click outside only closes the dialog.
    EXPECT_EQ(behindClicks, 0);
}

// Escape, a click behind, the close button and an activation with the cursor outside close it; a
// click inside and an activation with the cursor on the dialog do not.
INSTANTIATE_TEST_SUITE_P(
    Actions, DialogClosingTest,
    ::testing::Values(CloseCase{"Escape", CloseAction::Escape, true},
                      CloseCase{"ClickBehind", CloseAction::ClickBehind, true},
                      CloseCase{"ClickInside", CloseAction::ClickInside, false},
                      CloseCase{"CloseButton", CloseAction::CloseButton, true},
                      CloseCase{"ActivateOutside", CloseAction::ActivateBehindWithCursorOutside, true},
                      CloseCase{"ActivateOnDialog", CloseAction::ActivateBehindWithCursorOnDialog, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A sheet without the system frame: rounded corners and the window behind
// dimmed while it is open.
TEST_F(SettingsDialogTest, ShowsAsARoundedSheetOverADimmedWindow)
{
    AppConfigDialog *dialog = openDialog();
    EXPECT_TRUE(dialog->windowFlags() & Qt::FramelessWindowHint);
    const QRegion mask = dialog->mask();
    // The corner pixels at (0,0) and at the bottom right are outside the mask, while (16,0) on the
    // top edge is inside, so the rounding ends within 16 pixels of the corner.
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(dialog->width() - 1, dialog->height() - 1)));
    EXPECT_TRUE(mask.contains(QPoint(16, 0)));
    EXPECT_TRUE(mask.contains(dialog->rect().center()));

    // The scrim is a child of the host and must cover its whole rectangle; QPointer lets the wait
    // see it deleted once the dialog is rejected.
    auto scrim = QPointer<QWidget>(_host->findChild<QWidget *>(QStringLiteral("SheetScrim")));
    ASSERT_FALSE(scrim.isNull());
    EXPECT_TRUE(scrim->isVisible());
    EXPECT_EQ(scrim->geometry(), _host->rect());
    dialog->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrim.isNull(); }));
}

TEST_F(SettingsDialogTest, ClickBehindDoesNotCloseWhileItsOwnPickerIsOpen)
{
    AppConfigDialog *dialog = openDialog();
    // A modal dialog of the settings dialog stands for the directory picker.
    auto *picker = new QDialog(dialog);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->open();
    // A precondition: the picker, not the settings dialog, is the active modal widget.
    ASSERT_EQ(QApplication::activeModalWidget(), picker);

    QTest::mouseClick(_host->button, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The click on the host must leave the settings dialog open while its own child dialog is on
    // top.
    EXPECT_TRUE(_dialog && _dialog->isVisible());
    picker->close();
}

// The click on the gear may activate the window behind only after the
// dialog has opened (the window was not active before): that is no click
// outside, and the dialog stays open. Once the dialog has been active, an
// activation of the window behind still closes it.
TEST_F(SettingsDialogTest, ActivationOfTheWindowBehindWhileOpeningKeepsItOpen)
{
    _host = std::make_unique<HostWindow>();
    _host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_host.get()));
    // The cursor rests on the host, outside where the dialog will appear, the position that makes
    // a later activation close it.
    QCursor::setPos(_host->mapToGlobal(QPoint(10, _host->height() - 10)));

    _dialog = new AppConfigDialog(_host.get());
    _dialog->setAttribute(Qt::WA_DeleteOnClose);
    _dialog->open();
    // Before the dialog's own activation has been delivered.
    QEvent early(QEvent::WindowActivate);
    QApplication::sendEvent(_host.get(), &early);
    QCoreApplication::processEvents();
    ASSERT_FALSE(_dialog.isNull());
    EXPECT_TRUE(_dialog->isVisible());

    // The dialog is made active first, so the next activation of the host comes after it and
    // counts as a click outside.
    QApplication::setActiveWindow(_dialog);
    ASSERT_TRUE(QTest::qWaitFor([this] { return _dialog && _dialog->isActiveWindow(); }));
    QEvent later(QEvent::WindowActivate);
    QApplication::sendEvent(_host.get(), &later);
    EXPECT_TRUE(QTest::qWaitFor([this] { return _dialog.isNull() || !_dialog->isVisible(); }));
}

// The colour a theme icon is drawn in: its most opaque pixel.
static QRgb iconColour(const QIcon &icon)
{
    // Drawn at 24 by 24 pixels and scale 1, then converted to ARGB32 so pixel returns plain ARGB
    // values.
    const QImage image = icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
    // Alpha is forced to 255 so the result compares with QColor::rgb, which carries full alpha; a
    // wholly transparent icon gives opaque black.
    return best | 0xFF000000u;
}

TEST_F(SettingsDialogTest, IconsOfTheOpenDialogFollowAThemeChange)
{
    AppConfigDialog *dialog = openDialog();
    auto *close = dialog->findChild<QToolButton *>(QStringLiteral("CloseSettings"));
    ASSERT_NE(close, nullptr);
    for (const char *name : {"dark", "red", "blue"}) {
        SCOPED_TRACE(name);
        // Each theme is chosen by its text; it must take effect at once and the close icon be
        // redrawn in that theme's icon colour.
        general()->themeSelector()->setCurrentIndex(
            general()->themeSelector()->findText(QString::fromLatin1(name)));
        ASSERT_EQ(AppState::instance().themeName(), QString::fromLatin1(name));
        EXPECT_EQ(iconColour(close->icon()), iconColorFor(themeData(QString::fromLatin1(name))).rgb());
    }
}

// --- General tab: theme ---------------------------------------------------

struct ThemeShownCase
{
    const char *inForce;
    const char *shown;
};

class ThemeShownTest : public SettingsDialogTest, public ::testing::WithParamInterface<ThemeShownCase>
{
};

TEST_P(ThemeShownTest, SelectorShowsTheThemeInForce)
{
    AppState::instance().setThemeData(QString::fromLatin1(GetParam().inForce));
    openDialog();
    QComboBox *selector = general()->themeSelector();
    // Five entries, in the order AppState lists the theme names.
    ASSERT_EQ(selector->count(), 5);
    EXPECT_EQ(selectorNames(selector), AppState::themeNames());
    EXPECT_EQ(selector->currentText(), QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(general()->selectedTheme(), QString::fromLatin1(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeShownTest,
                         ::testing::Values(ThemeShownCase{"blue", "blue"}, ThemeShownCase{"purple", "purple"},
                                           ThemeShownCase{"dark", "dark"}),
                         [](const auto &info) { return std::string(info.param.inForce); });

TEST_F(SettingsDialogTest, ChoosingAThemeAppliesItAndSavesItWithTheRecordSet)
{
    AppState::instance().setThemeData(QStringLiteral("blue"));
    int themeChanges = 0;
    QObject listening;
    // The listener lives as long as listening, that is, to the end of the test.
    AppState::instance().addThemeListener([&themeChanges]() { ++themeChanges; }, &listening);
    openDialog();
    QComboBox *selector = general()->themeSelector();
    // The theme is saved in the current set's store.json.
    const QString storeJson = AppConfig::currentRecordSet().path + QStringLiteral("/store.json");

    int expectedChanges = 0;
    for (const QString &name : {QStringLiteral("red"), QStringLiteral("dark"), QStringLiteral("green")}) {
        selector->setCurrentIndex(selector->findText(name));
        ++expectedChanges;
        EXPECT_EQ(AppState::instance().themeName(), name);
        EXPECT_EQ(general()->selectedTheme(), name);
        // Each choice is written at once, without any Save.
        EXPECT_EQ(str(readJson(storeJson)["theme"]), name);
    }
    // One notification per choice: three choices give 3.
    EXPECT_EQ(themeChanges, expectedChanges);
}

// --- General tab: Build Index ----------------------------------------------

class BuildIndexTest : public SettingsDialogTest
{
protected:
    void SetUp() override
    {
        SettingsDialogTest::SetUp();
        const QString recordDir = AppState::instance().store().recordDir();
        // Three valid notes in the container layout and one file of junk bytes under the note
        // folder, so a rebuild reports 3 indexed and 1 skipped.
        for (const QString &title :
             {QStringLiteral("Alpha note"), QStringLiteral("Beta note"), QStringLiteral("Gamma note")}) {
            const QString id = newUuid();
            testsupport::writeRecordFileByHand(
                recordDir + QStringLiteral("/note/") + id + QStringLiteral(".dat"),
                QStringLiteral(R"({"_id":"%1","_title":"%2","_type":"note","_path":"","notes":""})")
                    .arg(id, title)
                    .toUtf8());
        }
        testsupport::writeAll(recordDir + QStringLiteral("/note/broken.dat"),
                              QByteArray("\x01\x02 not a record"));
    }

    static MessageBar *bar(QWidget *host)
    {
        // Null when no message bar has been made under host.
        return host->findChild<MessageBar *>(QStringLiteral("MessageBar"));
    }

    static bool showsBar(QWidget *host, const QString &start)
    {
        MessageBar *b = bar(host);
        // Matches on the start of the text, since the result line goes on to give counts.
        return b && b->isVisible() && b->text().startsWith(start);
    }
};

TEST_F(BuildIndexTest, ReportsStartProgressAndTheResult)
{
    AppConfigDialog *dialog = openDialog();
    QPushButton *button = general()->buildIndexButton();
    QProgressBar *progress = dialog->findChild<QProgressBar *>(QStringLiteral("BuildProgress"));
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->isVisible());

    // The screens are told once the new index is in force, not before.
    int storeNews = 0;
    AppState::instance().addStoreListener([&] { ++storeNews; }, dialog);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(storeNews, 0);
    // A dialog opened the moment the rebuild has reported its end, before
    // the job is deleted, offers a new rebuild.
    auto *job = qApp->findChild<IndexBuildJob *>();
    ASSERT_TRUE(job);
    std::optional<bool> offeredAgain;
    QObject::connect(job, &IndexBuildJob::finished, [&]() {
        // Built on the stack inside the handler and destroyed on return; only the state of its
        // build button is kept.
        AppConfigDialog next(_host.get());
        offeredAgain = next.findChild<GeneralTab *>()->buildIndexButton()->isEnabled();
    });
    // At once, before the rebuild has reported anything.
    ASSERT_TRUE(bar(dialog));
    EXPECT_EQ(bar(dialog)->text(), QStringLiteral("Index building started!"));
    EXPECT_TRUE(bar(dialog)->isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(progress->isVisible());

    ASSERT_TRUE(QTest::qWaitFor([&]() { return showsBar(dialog, QStringLiteral("Index built")); }, 10000));
    // The 3 notes are indexed and broken.dat is skipped.
    EXPECT_EQ(bar(dialog)->text(), QStringLiteral("Index built: 3 records indexed, 1 files skipped"));
    // One bar at a time.
    EXPECT_EQ(dialog->findChildren<MessageBar *>().size(), 1);
    // The maximum of 4 counts every file under the record folder, the skipped one included.
    EXPECT_EQ(progress->maximum(), 4);
    EXPECT_EQ(progress->value(), 4);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(offeredAgain, std::optional<bool>(true));

    // The rebuilt index answers for the records on disk.
    EXPECT_EQ(AppState::instance().store().searchRecordsByTitle(QStringLiteral("note")).size(), 3u);
    // Exactly one announcement, made once the new index is in force.
    EXPECT_EQ(storeNews, 1);
}

TEST_F(BuildIndexTest, ADialogOpenedDuringARebuildFollowsItInsteadOfStartingAnother)
{
    openDialog();
    QTest::mouseClick(general()->buildIndexButton(), Qt::LeftButton);
    _dialog->close(); // deleted later: WA_DeleteOnClose

    // No events have been processed since the click, so the rebuild's end,
    // even if the worker is done, has not been delivered yet: it still runs
    // as far as the user interface knows.
    std::unique_ptr<AppConfigDialog> second(new AppConfigDialog(_host.get()));
    auto *tab = second->findChild<GeneralTab *>();
    EXPECT_FALSE(tab->buildIndexButton()->isEnabled());
    // isHidden rather than isVisible, since the second dialog has not been shown yet.
    EXPECT_FALSE(tab->buildProgress()->isHidden());
    // Another rebuild would delete the database the first one is writing.
    tab->_onBuildIndex();
    EXPECT_FALSE(bar(second.get()));

    // Opening the dialog and letting events run delivers the first rebuild's end to this dialog.
    second->open();
    ASSERT_TRUE(
        QTest::qWaitFor([&]() { return showsBar(second.get(), QStringLiteral("Index built")); }, 10000));
    EXPECT_EQ(bar(second.get())->text(), QStringLiteral("Index built: 3 records indexed, 1 files skipped"));
    EXPECT_TRUE(tab->buildIndexButton()->isEnabled());
    // The first dialog has deleted itself by now.
    EXPECT_TRUE(_dialog.isNull());
    EXPECT_EQ(AppState::instance().store().searchRecordsByTitle(QStringLiteral("note")).size(), 3u);
}

TEST_F(BuildIndexTest, ResultIsShownBehindAClosedDialog)
{
    openDialog();
    QTest::mouseClick(general()->buildIndexButton(), Qt::LeftButton);
    _dialog->close();
    ASSERT_TRUE(
        QTest::qWaitFor([&]() { return showsBar(_host.get(), QStringLiteral("Index built")); }, 10000));
    // With the dialog gone, the result shows in the host window's message bar.
    EXPECT_EQ(bar(_host.get())->text(), QStringLiteral("Index built: 3 records indexed, 1 files skipped"));
}

TEST_F(BuildIndexTest, AFailingRebuildIsLoggedAndNotAnnounced)
{
    // An index database that cannot be deleted: a directory in its place.
    Store &store = AppState::instance().store();
    // The index is closed so its files can be removed.
    store.index().close();
    ASSERT_TRUE(Index::removeDatabaseFiles(store.indexDbPath()));
    // A folder where the database file belongs makes putting the new index in place fail.
    ASSERT_TRUE(QDir().mkpath(store.indexDbPath() + QStringLiteral("/blocker")));

    AppConfigDialog *dialog = openDialog();
    int storeNews = 0;
    AppState::instance().addStoreListener([&] { ++storeNews; }, dialog);
    // Cleared so only an error from this rebuild counts.
    CustomLogPrinter::errorNotifier().setValue(std::nullopt);
    QTest::mouseClick(general()->buildIndexButton(), Qt::LeftButton);

    // The rebuild fails when it puts the new index in place, off the UI thread.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return CustomLogPrinter::errorNotifier().value().has_value(); }, 10000));
    // The logged error names the database path.
    EXPECT_TRUE(CustomLogPrinter::errorNotifier().value()->contains(store.indexDbPath()))
        << CustomLogPrinter::errorNotifier().value()->toStdString();
    // The button comes back even though the rebuild failed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return general()->buildIndexButton()->isEnabled(); }, 10000));
    EXPECT_FALSE(showsBar(dialog, QStringLiteral("Index built")));
    EXPECT_FALSE(dialog->findChild<QProgressBar *>(QStringLiteral("BuildProgress"))->isVisible());
    EXPECT_EQ(storeNews, 0);
    QDir(store.indexDbPath()).removeRecursively();
}

// --- Record Sets tab -------------------------------------------------------

TEST_F(SettingsDialogTest, ShowsTheFirstRecordSetAndFollowsTheSelector)
{
    makeThreeRecordSets();
    openDialog();
    RecordSetTab *tab = recordSets();
    EXPECT_EQ(selectorNames(tab->recordSetSelector()), list({"A", "B", "C"}));
    EXPECT_EQ(tab->recordSetSelector()->currentText(), QStringLiteral("A"));
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("A"));
    EXPECT_EQ(tab->pathField()->text(), AppConfig::recordSets()[0].path);

    selectRecordSet(QStringLiteral("C"));
    // The selector follows configuration order, so C is at index 2.
    EXPECT_EQ(tab->selectedRecordSet(), AppConfig::recordSets()[2]);
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("C"));
    EXPECT_EQ(tab->pathField()->text(), AppConfig::recordSets()[2].path);
    // Each entry's item data holds the set's id.
    EXPECT_EQ(tab->recordSetSelector()->itemData(2).toString(), AppConfig::recordSets()[2].id);
}

TEST_F(SettingsDialogTest, CreateNewThenSaveAppendsARecordSetUnderTheProfile)
{
    openDialog();
    RecordSetTab *tab = recordSets();
    const QByteArray before = testsupport::readAll(AppConfig::configFilePath());

    QTest::mouseClick(tab->createNewButton(), Qt::LeftButton);
    const RecordSet created = tab->selectedRecordSet();
    EXPECT_EQ(created.name, QStringLiteral("New"));
    // 36 characters, a UUID in its dashed text form.
    EXPECT_EQ(created.id.size(), 36);
    EXPECT_NE(created.id, AppConfig::recordSets()[0].id);
    EXPECT_EQ(created.path, AppConfig::configPath() + QStringLiteral("/records/") + created.id);
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("New"));
    EXPECT_EQ(tab->pathField()->text(), created.path);
    // Nothing is written before Save, and nothing enters the selector.
    EXPECT_EQ(testsupport::readAll(AppConfig::configFilePath()), before);
    EXPECT_EQ(tab->recordSetSelector()->count(), 1);
    EXPECT_FALSE(QDir(created.path).exists());

    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    const Json sets = config()["recordSets"];
    // The new set is appended after Default.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(str(sets[1]["id"]), created.id);
    EXPECT_EQ(str(sets[1]["name"]), QStringLiteral("New"));
    EXPECT_EQ(str(sets[1]["path"]), created.path);
    EXPECT_EQ(selectorNames(tab->recordSetSelector()), list({"Default", "New"}));
    EXPECT_EQ(tab->recordSetSelector()->currentText(), QStringLiteral("New"));
    // The current record set stays what it was.
    EXPECT_NE(str(config()["currentRecordSet"]), created.id);
    // The new set's folder is made as opening a new set makes it, so that
    // it opens as a set that is there.
    const Json store = readJson(created.path + QStringLiteral("/store.json"));
    // The store file points at ./records inside the set folder, and the set starts on the blue
    // theme.
    EXPECT_EQ(str(store["record_dir"]), QStringLiteral("./records"));
    EXPECT_EQ(str(store["theme"]), QStringLiteral("blue"));
    EXPECT_TRUE(QFileInfo(created.path + QStringLiteral("/records")).isDir());
    EXPECT_FALSE(MissingFolderSheet::folderIsMissing(created));

    // Saving it again, renamed, leaves its folder as it is.
    tab->nameField()->setText(QStringLiteral("Renamed"));
    const QByteArray storeBytes = testsupport::readAll(created.path + QStringLiteral("/store.json"));
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    EXPECT_EQ(testsupport::readAll(created.path + QStringLiteral("/store.json")), storeBytes);
}

TEST_F(SettingsDialogTest, CreateNewThenChoosingAnotherSetDiscardsIt)
{
    makeThreeRecordSets();
    openDialog();
    RecordSetTab *tab = recordSets();
    QTest::mouseClick(tab->createNewButton(), Qt::LeftButton);
    // The selector shows no entry for a set that is not saved, so choosing the
    // set it showed before is a change again.
    EXPECT_EQ(tab->recordSetSelector()->currentIndex(), -1);
    selectRecordSet(QStringLiteral("A"));
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("A"));
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    // Saving A after New was discarded moves A to the end, as any save does, giving B, C, A.
    EXPECT_EQ(configNames(), list({"B", "C", "A"}));
}

TEST_F(SettingsDialogTest, RenamingAndSavingMovesTheSetToTheEnd)
{
    makeThreeRecordSets();
    const QString idA = AppConfig::recordSets()[0].id;
    openDialog();
    RecordSetTab *tab = recordSets();
    selectRecordSet(QStringLiteral("A"));
    // Cleared and then typed key by key, as a user would type.
    tab->nameField()->clear();
    QTest::keyClicks(tab->nameField(), QStringLiteral("Renamed"));
    tab->pathField()->setText(QStringLiteral("/elsewhere/renamed"));
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);

    // A saved set goes to the end of the list, whichever set it was.
    EXPECT_EQ(configNames(), list({"B", "C", "Renamed"}));
    const Json last = config()["recordSets"][2];
    EXPECT_EQ(str(last["id"]), idA);
    EXPECT_EQ(str(last["path"]), QStringLiteral("/elsewhere/renamed"));
    EXPECT_EQ(selectorNames(tab->recordSetSelector()), list({"B", "C", "Renamed"}));
    EXPECT_EQ(tab->recordSetSelector()->currentText(), QStringLiteral("Renamed"));
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("Renamed"));
    // Still the current one, by id.
    EXPECT_EQ(str(config()["currentRecordSet"]), idA);
}

TEST_F(SettingsDialogTest, EmptyFieldsAreSavedAsTyped)
{
    openDialog();
    RecordSetTab *tab = recordSets();
    tab->nameField()->clear();
    tab->pathField()->clear();
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    const Json sets = config()["recordSets"];
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(str(sets[0]["name"]), QString());
    EXPECT_EQ(str(sets[0]["path"]), QString());
    // The entry keeps its id, so the empty name and path replace the current set's fields in
    // place.
    EXPECT_EQ(str(sets[0]["id"]), AppConfig::currentRecordSetId());
}

struct DeleteCase
{
    const char *name;
    const char *selected;
    const char *remaining; // names, comma-separated
    const char *currentAfter;
};

class DeleteRecordSetTest : public SettingsDialogTest, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P(DeleteRecordSetTest, DeletesTheSelectedSetAndShowsTheFirstRemaining)
{
    const DeleteCase &c = GetParam();
    const QStringList remaining = QString::fromLatin1(c.remaining).split(QLatin1Char(','));
    makeThreeRecordSets();
    openDialog();
    RecordSetTab *tab = recordSets();
    // With three sets the delete button is not greyed.
    EXPECT_FALSE(tab->deleteButton()->property("greyed").toBool());
    selectRecordSet(QString::fromLatin1(c.selected));
    const RecordSet deleted = tab->selectedRecordSet();

    QTest::mouseClick(tab->deleteButton(), Qt::LeftButton);

    EXPECT_EQ(configNames(), remaining);
    EXPECT_EQ(selectorNames(tab->recordSetSelector()), remaining);
    // After a delete, the first remaining set is selected and shown.
    EXPECT_EQ(tab->recordSetSelector()->currentText(), remaining.front());
    EXPECT_EQ(tab->nameField()->text(), remaining.front());
    const QString currentId = str(config()["currentRecordSet"]);
    // Deleting the current set A makes B, the first remaining, current; deleting B or C leaves A
    // current.
    EXPECT_EQ(AppConfig::findRecordSet(currentId)->name, QString::fromLatin1(c.currentAfter));
    // Only the configuration entry goes.
    EXPECT_FALSE(AppConfig::findRecordSet(deleted.id));
}

// Deleting the current set, a later set, and the middle set.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteRecordSetTest,
                         ::testing::Values(DeleteCase{"CurrentFirst", "A", "B,C", "B"},
                                           DeleteCase{"NotCurrent", "C", "A,B", "A"},
                                           DeleteCase{"Middle", "B", "A,C", "A"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, DeletingTheOpenSetKeepsItsDirectoryAndTheOpenStore)
{
    makeThreeRecordSets();
    const RecordSet open = AppConfig::currentRecordSet();
    openDialog();
    selectRecordSet(QStringLiteral("A"));
    QTest::mouseClick(recordSets()->deleteButton(), Qt::LeftButton);
    // The deleted set's folder and index file stay, and the open store still points at that
    // folder.
    EXPECT_TRUE(QDir(open.path).exists());
    EXPECT_TRUE(QFile::exists(AppState::instance().store().indexDbPath()));
    EXPECT_EQ(AppState::instance().store().path(), open.path);
}

TEST_F(SettingsDialogTest, WithASingleSetDeleteIsGreyAndDoesNothing)
{
    openDialog();
    RecordSetTab *tab = recordSets();
    QPushButton *deleteButton = tab->deleteButton();
    EXPECT_TRUE(deleteButton->property("greyed").toBool());
    // Greyed is a style property only: the button stays enabled, and a click does nothing.
    EXPECT_TRUE(deleteButton->isEnabled());
    // Grey, unlike the other buttons.
    // (Sampled left of the text, inside the border.)
    const QColor grey = deleteButton->grab().toImage().pixelColor(6, deleteButton->height() / 2);
    const QColor save = tab->saveButton()->grab().toImage().pixelColor(6, tab->saveButton()->height() / 2);
    EXPECT_EQ(grey, QColor(0xBD, 0xBD, 0xBD));
    EXPECT_NE(save, grey);
    // A picture of the tab is saved to look at.
    _dialog->grab().save(QStringLiteral("/tmp/settings_recordsets_single.png"));

    const QByteArray before = testsupport::readAll(AppConfig::configFilePath());
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_EQ(testsupport::readAll(AppConfig::configFilePath()), before);
    EXPECT_EQ(tab->recordSetSelector()->count(), 1);
    EXPECT_EQ(tab->nameField()->text(), QStringLiteral("Default"));

    // A second set makes it an ordinary button; deleting back to one greys it.
    QTest::mouseClick(tab->createNewButton(), Qt::LeftButton);
    QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(deleteButton->property("greyed").toBool());
    QTest::mouseClick(deleteButton, Qt::LeftButton); // deletes "New", the one shown
    EXPECT_EQ(configNames(), list({"Default"}));
    EXPECT_TRUE(deleteButton->property("greyed").toBool());
}

struct PickCase
{
    const char *name;
    std::optional<QString> chosen;
    QString expected; // empty: the field is unchanged
};

class DirectoryPickerTest : public SettingsDialogTest, public ::testing::WithParamInterface<PickCase>
{
};

TEST_P(DirectoryPickerTest, ChosenDirectoryFillsThePathField)
{
    const PickCase &c = GetParam();
    int asked = 0;
    // The static hook takes the place of the real picker; it counts calls and returns the case's
    // choice, nullopt standing for a cancelled dialog.
    RecordSetTab::directoryPickerForTesting = [&]() {
        ++asked;
        return c.chosen;
    };
    openDialog();
    RecordSetTab *tab = recordSets();
    const QString before = tab->pathField()->text();
    QTest::mouseClick(tab->pickDirectoryButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // An empty expected value means the path field must keep what it showed before.
    EXPECT_EQ(tab->pathField()->text(), c.expected.isEmpty() ? before : c.expected);
    // Nothing is saved by picking.
    EXPECT_EQ(str(config()["recordSets"][0]["path"]), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryPickerTest,
                         ::testing::Values(PickCase{"Chosen", QStringLiteral("/data/journal"),
                                                    QStringLiteral("/data/journal")},
                                           PickCase{"Cancelled", std::nullopt, QString()}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, PickerWithoutHookIsANonBlockingDirectoryDialog)
{
    openDialog();
    RecordSetTab *tab = recordSets();
    const QString dir = _profile->dataDir();
    // A path whose last parts do not exist, so the picker must climb back to dir.
    tab->pathField()->setText(dir + QStringLiteral("/not/yet/made"));
    QTest::mouseClick(tab->pickDirectoryButton(), Qt::LeftButton);

    // Returned at once: the picker is open, not run.
    auto *picker = tab->findChild<QFileDialog *>(QStringLiteral("DirectoryPicker"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(picker->testOption(QFileDialog::ShowDirsOnly));
    // Starts at the nearest directory of the field that exists.
    EXPECT_EQ(QDir(picker->directory()).canonicalPath(), QDir(dir).canonicalPath());
    // Emitting fileSelected stands for the user's choice.
    Q_EMIT picker->fileSelected(QStringLiteral("/picked/dir"));
    EXPECT_EQ(tab->pathField()->text(), QStringLiteral("/picked/dir"));
    picker->reject();
}

// --- About tab ---------------------------------------------------------------

TEST_F(SettingsDialogTest, AboutShowsPrivacyAndOneLinePerComponent)
{
    openDialog();
    AboutTab *tab = about();
    ASSERT_TRUE(tab->findChild<QScrollArea *>());

    QStringList texts;
    // Every label's text, for whole-text matches below.
    for (const QLabel *label : tab->findChildren<QLabel *>())
        texts << label->text();
    for (const char *expected :
         {"About This App", "Privacy Statement", "Acknowledgments",
          "We value your privacy. This app does not collect, store, or share any personal data. All data "
          "remains "
          "on your device.",
          "This app is made possible thanks to the following open-source dependencies:"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;

    QStringList components;
    // Dependency lines share one object name and are compared in the order findChildren returns
    // them.
    for (const QLabel *line : tab->findChildren<QLabel *>(QStringLiteral("Dependency"))) {
        components << line->text();
        EXPECT_TRUE(line->text().startsWith(QStringLiteral("- ")));
        // Polished first, so the style sheet's font and margins are applied before they are read.
        line->ensurePolished();
        EXPECT_EQ(line->font().pixelSize(), 14);
        EXPECT_EQ(line->contentsMargins(), QMargins(0, 4, 0, 4));
    }
    EXPECT_EQ(components, list({"- Qt 6 (Core, Gui, Widgets, Concurrent, Network, Svg, Test)",
                                "- Qt 6 Linguist tools and translations", "- SQLite", "- SQLiteCpp",
                                "- nlohmann/json", "- Material Icons", "- GoogleTest", "- Google Benchmark",
                                "- Syncthing", "- CMake", "- Ninja", "- help2man"}));

    // The version is the build's own, the one --version prints.
    const auto *version = tab->findChild<QLabel *>(QStringLiteral("Version"));
    ASSERT_NE(version, nullptr);
    // TESSARY_VERSION is a string macro joined to the literal at compile time.
    EXPECT_EQ(version->text(), QStringLiteral("Tessary " TESSARY_VERSION));
}

// --- how it looks ------------------------------------------------------------

TEST_F(SettingsDialogTest, TabsAreLaidOutWithoutOverlapOrClipping)
{
    makeThreeRecordSets();
    AppConfigDialog *dialog = openDialog();
    // Themed the way the root screen themes the application; put back after.
    const QPalette palette = QApplication::palette();
    const QString styleSheet = qApp->styleSheet();
    // Restore puts back the application palette and style sheet in its destructor, so they come
    // back even when an ASSERT ends the test early.
    struct Restore
    {
        QPalette palette;
        QString styleSheet;
        ~Restore()
        {
            qApp->setStyleSheet(styleSheet);
            QApplication::setPalette(palette);
        }
    } restore{palette, styleSheet};
    applyTheme(themeData(QStringLiteral("blue")));

    const char *names[] = {"general", "recordsets", "about"};
    for (int i = 0; i < dialog->tabs()->count(); ++i) {
        dialog->tabs()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        QWidget *page = dialog->tabs()->widget(i);
        if (i == 0) {
            // With a rebuild running: its progress and the message bar show.
            // Nothing is processed before the picture, so the rebuild has not
            // been reported finished yet.
            QTest::mouseClick(general()->buildIndexButton(), Qt::LeftButton);
            // The layout is activated at once, so the newly shown progress bar and message bar
            // have their geometry before the checks.
            page->layout()->activate();
        }
        // Every visible control of the page lies inside the dialog, keeps the
        // 16-pixel margin on the left, gets its minimum height, and no two
        // controls overlap.
        QList<QWidget *> controls;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QLabel *>(w) || qobject_cast<QComboBox *>(w) ||
                                 qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
                                 qobject_cast<QProgressBar *>(w);
            // Hidden widgets and the widgets inside a combo box are left out.
            if (control && w->isVisible() && !qobject_cast<QComboBox *>(w->parentWidget()))
                controls << w;
        }
        ASSERT_FALSE(controls.isEmpty()) << names[i];
        for (QWidget *w : controls) {
            // The control's rectangle in the dialog's coordinates.
            const QRect r(w->mapTo(dialog, QPoint(0, 0)), w->size());
            EXPECT_TRUE(dialog->rect().contains(r)) << names[i] << " " << w->metaObject()->className();
            EXPECT_GE(w->mapTo(page, QPoint(0, 0)).x(), 16)
                << names[i] << " " << w->metaObject()->className();
            EXPECT_GE(w->height(), w->minimumSizeHint().height())
                << names[i] << " " << w->metaObject()->className();
            for (QWidget *other : controls) {
                if (other == w)
                    continue;
                const QRect o(other->mapTo(dialog, QPoint(0, 0)), other->size());
                // Every ordered pair is checked, so one overlap is reported twice, once from each
                // side.
                EXPECT_FALSE(r.intersects(o)) << names[i] << ": " << w->metaObject()->className() << " and "
                                              << other->metaObject()->className();
            }
        }
        EXPECT_TRUE(
            dialog->grab().save(QStringLiteral("/tmp/settings_%1.png").arg(QString::fromLatin1(names[i]))));
    }
    // Waits for the rebuild started on the first tab to end before the fixture is torn down.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return general()->buildIndexButton()->isEnabled(); }, 10000));
}

} // namespace

/*
 * Tests AppState against a temporary profile. Store access fails until updateStore opens the
 * current record set. Listeners run in the order they were added and stop with removal or when
 * their context object is destroyed. The theme is tied to each record set's store.json. Expanded
 * status defaults to false, and edited records are saved through the open store. A separate test
 * shows that a record-set id containing path segments is refused with PathError before any index
 * file is made.
 */
#include "app/app_config.h"
#include "app/app_state.h"
#include "records/task.h"
#include "store/store.h"
#include "test_support.h"
#include "util/errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

using testsupport::readAll;
using testsupport::TempProfile;

namespace {

// Reads store.json in the given directory and parses its raw bytes as JSON.
Json storeJson(const QString &dir)
{
    const QByteArray bytes = readAll(dir + QStringLiteral("/store.json"));
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

class AppStateTest : public ::testing::Test
{
protected:
    AppState &state() { return AppState::instance(); }
    // A second record set in the profile.
    RecordSet addSet(const QString &name)
    {
        // The new set gets a fresh uuid and a directory under the profile's records folder.
        // Registering it does not make it current: callers do that with setCurrentRecordSet.
        RecordSet set{newUuid(), name, AppConfig::configPath() + QStringLiteral("/records/") + name};
        AppConfig::setRecordSet(set);
        return set;
    }
    TempProfile _profile;
};

TEST_F(AppStateTest, StoreIsAFailureBeforeTheFirstOpen)
{
    // Before any updateStore call, both store() and recordSink() throw StateError.
    EXPECT_FALSE(state().hasStore());
    EXPECT_THROW(state().store(), StateError);
    EXPECT_THROW(state().recordSink(), StateError);
}

TEST_F(AppStateTest, UpdateStoreOpensTheCurrentSetAndTellsListenersInOrder)
{
    QStringList calls;
    // The returned handle is what removeStoreListener takes later in this test.
    const auto first = state().addStoreListener([&] { calls.append(QStringLiteral("first")); });
    state().addStoreListener([&] { calls.append(QStringLiteral("second")); });

    state().updateStore();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    // The opened store points at the current set's directory. Its index database is named after
    // the set id inside indexDBDir, and opening the store creates that file.
    EXPECT_EQ(state().store().path(), AppConfig::currentRecordSet().path);
    EXPECT_EQ(state().store().indexDbPath(), AppConfig::indexDBDir() + QLatin1Char('/') +
                                                 AppConfig::currentRecordSetId() + QStringLiteral(".db"));
    EXPECT_TRUE(QFileInfo::exists(state().store().indexDbPath()));

    state().removeStoreListener(first);
    calls.clear();
    state().updateStore();
    EXPECT_EQ(calls, QStringList{QStringLiteral("second")});
}

TEST_F(AppStateTest, ListenersGoWithTheirContext)
{
    int calls = 0;
    auto context = std::make_unique<QObject>();
    // This listener is tied to the context object, so destroying the context below stops it being
    // called, leaving calls at 1.
    state().addStoreListener([&] { ++calls; }, context.get());
    state().updateStore();
    EXPECT_EQ(calls, 1);
    context.reset();
    state().updateStore();
    EXPECT_EQ(calls, 1);
}

TEST_F(AppStateTest, ThemeFollowsTheRecordSet)
{
    int themeCalls = 0;
    state().addThemeListener([&] { ++themeCalls; });
    state().updateStore();
    const RecordSet first = AppConfig::currentRecordSet();

    // Setting a theme changes the name, writes it to the current set's store.json and calls each
    // theme listener once.
    state().setThemeData(QStringLiteral("red"));
    EXPECT_EQ(state().themeName(), QStringLiteral("red"));
    EXPECT_EQ(storeJson(first.path)["theme"], "red");
    EXPECT_EQ(themeCalls, 1);

    const RecordSet second = addSet(QStringLiteral("second"));
    AppConfig::setCurrentRecordSet(second.id);
    state().updateStore();
    // A new record set gets "blue" written but leaves the theme in force.
    EXPECT_EQ(storeJson(second.path)["theme"], "blue");
    EXPECT_EQ(state().themeName(), QStringLiteral("red"));

    state().updateStore(); // now its store.json names "blue"
    EXPECT_EQ(state().themeName(), QStringLiteral("blue"));

    // Switching back restores "red" from the first set's store.json; the second set's "blue" did
    // not overwrite it.
    AppConfig::setCurrentRecordSet(first.id);
    state().updateStore();
    EXPECT_EQ(state().themeName(), QStringLiteral("red"));
    EXPECT_EQ(storeJson(first.path)["theme"], "red");
}

TEST_F(AppStateTest, StoredThemeIsWrittenBackToItsSet)
{
    const RecordSet set = AppConfig::currentRecordSet();
    QDir().mkpath(set.path);
    testsupport::writeAll(set.path + QStringLiteral("/store.json"),
                          R"({"id":"i","record_dir":"./records","theme":"green","extra":1})");
    // The store.json written above holds "green" and an unknown key "extra". updateStore takes the
    // theme from it and leaves the file byte for byte as it was.
    state().updateStore();
    EXPECT_EQ(state().themeName(), QStringLiteral("green"));
    EXPECT_EQ(readAll(set.path + QStringLiteral("/store.json")),
              QByteArray(R"({"id":"i","record_dir":"./records","theme":"green","extra":1})"));
}

TEST_F(AppStateTest, UnknownThemesAreRefused)
{
    state().updateStore();
    state().setThemeData(QStringLiteral("purple"));
    int themeCalls = 0;
    state().addThemeListener([&] { ++themeCalls; });
    // "neon" is not in themeNames, so it is ignored: the theme stays "purple", store.json is
    // untouched and no listener runs.
    state().setThemeData(QStringLiteral("neon"));
    EXPECT_EQ(state().themeName(), QStringLiteral("purple"));
    EXPECT_EQ(storeJson(AppConfig::currentRecordSet().path)["theme"], "purple");
    EXPECT_EQ(themeCalls, 0);
}

TEST_F(AppStateTest, InitialThemeComesFromTheConfiguration)
{
    // The exact list and order of the known themes.
    EXPECT_EQ(AppState::themeNames(),
              (QStringList{QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("red"),
                           QStringLiteral("purple"), QStringLiteral("dark")}));
    // A known configured theme is used as the initial theme, while the unknown "plaid" falls back
    // to a default.
    AppConfig::setValue({QStringLiteral("theme")}, QStringLiteral("dark"));
    EXPECT_EQ(AppState::initialThemeName(), QStringLiteral("dark"));
    AppConfig::setValue({QStringLiteral("theme")}, QStringLiteral("plaid"));
    // The offscreen platform is light.
    EXPECT_EQ(AppState::initialThemeName(), QStringLiteral("blue"));
}

TEST_F(AppStateTest, ExpandedStatusDefaultsToCollapsed)
{
    EXPECT_FALSE(state().getExpandedStatus(QStringLiteral("never-seen")));
    state().setExpandedStatus(QStringLiteral("a"), true);
    EXPECT_TRUE(state().getExpandedStatus(QStringLiteral("a")));
    state().setExpandedStatus(QStringLiteral("a"), false);
    EXPECT_FALSE(state().getExpandedStatus(QStringLiteral("a")));
}

TEST_F(AppStateTest, EditedRecordsAreSavedThroughTheOpenStore)
{
    state().updateStore();
    // The save delay is shortened to 20 ms so the timed save happens within the wait below; the
    // old value is put back afterwards.
    const int previous = KSRecord::saveDelayMs();
    KSRecord::setSaveDelayMs(20);
    auto task = std::make_shared<Task>();
    int notified = 0;
    QObject::connect(task.get(), &KSRecord::changed, [&] { ++notified; });
    task->setTitle(QStringLiteral("Saved by the timer"));
    task->setPriority(1);
    // Waits up to 2000 ms for changed to fire once after the two edits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notified == 1; }, 2000));
    KSRecord::setSaveDelayMs(previous);

    // The record read back by id through the store has the title and priority that were set, and a
    // title search for "timer" finds exactly one record.
    const auto back = state().store().getRecord(task->id());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), QStringLiteral("Saved by the timer"));
    EXPECT_EQ(std::static_pointer_cast<Task>(back)->priority(), 1);
    EXPECT_EQ(state().store().searchRecordsByTitle(QStringLiteral("timer")).size(), 1u);
}

} // namespace

namespace {

TEST(AppStateRecordSetIds, AnIdThatLeavesTheIndexesFolderIsRefused)
{
    TempProfile profile;
    // The id "../../escape" would put the index database outside indexDBDir if it were used as a
    // file name.
    RecordSet evil{QStringLiteral("../../escape"), QStringLiteral("Evil"),
                   AppConfig::configPath() + QStringLiteral("/records/evil")};
    AppConfig::setRecordSet(evil);
    AppConfig::setCurrentRecordSet(evil.id);
    // updateStore throws PathError, and no escape.db appears two folders above the index
    // directory.
    EXPECT_THROW(AppState::instance().updateStore(), PathError);
    EXPECT_FALSE(QFileInfo::exists(AppConfig::indexDBDir() + QStringLiteral("/../../escape.db")));
}

} // namespace

/*
 * Checks that with the German translation installed, every text a user reads in the main window,
 * on the cards and in the dialogs comes from the translation file. It also checks that stored
 * vocabulary, fixed date patterns and theme keys stay English. germanPatterns turns each
 * translated text of the .ts file into an anchored regular expression, and shownTexts gathers what
 * a widget tree displays. untranslated keeps only the shown texts that match no pattern and are
 * neither test data nor Qt's own strings. showEveryTab runs first so that tabs built on first show
 * add their texts, and the fallback tests check what install returns and the English default when
 * no listed language has a translation.
 */
#include "app/app_config.h"
#include "app/app_config_dialog.h"
#include "app/main_screen.h"
#include "app/missing_folder_sheet.h"
#include "app/record_set_dialog.h"
#include "app/tessary.h"
#include "app/translations.h"
#include "card_fixture.h"
#include "frames/journal_frame.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "views/linked_records_dialog.h"
#include "views/record_info.h"
#include "views/record_view.h"
#include "views/task_details_tab.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs/create_record_dialog.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/dialogs/search_records_dialog.h"
#include "widgets/editor/link_sheet.h"
#include "widgets/empty_list_hint.h"
#include "widgets/record_list.h"
#include "widgets/views/links_view.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QXmlStreamReader>

namespace {

// Collects the tab labels in index order, so a test can compare them to an expected list in one
// assertion.
QStringList tabTitles(const QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.append(tabs->tabText(i));
    return titles;
}

// findChildren searches recursively, so a label nested anywhere under root counts; only an exact,
// whole-text match returns true.
bool hasLabel(const QWidget *root, const QString &text)
{
    const auto labels = root->findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(),
                       [&](const QLabel *label) { return label->text() == text; });
}

// Every German text of the translation, as a pattern: "%1" and "%n" stand
// for anything, and a text that ends in a blank may be followed by data.
std::vector<QRegularExpression> germanPatterns()
{
    // The folder comes from a macro joined to the file name by string-literal concatenation.
    QFile file(QStringLiteral(TESSARY_TRANSLATIONS_DIR "/tessary_de.ts"));
    // ASSERT_* can only be used in a void function, so failures here are recorded with EXPECT and
    // the function goes on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<QRegularExpression> patterns;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Only start tags matter here; characters, end tags and other tokens are skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Plural messages keep each form in a numerusform element and singular ones in translation
        // itself; both supply texts.
        if (xml.name() != QLatin1String("translation") && xml.name() != QLatin1String("numerusform"))
            continue;
        // IncludeChildElements reads through nested elements instead of stopping with an error on
        // them.
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        // An empty translation would give an empty pattern, so it yields none.
        if (text.isEmpty())
            continue;
        // A name taken from a tooltip without its keys counts as well.
        QStringList forms = {text};
        // Example: "Fett (Strg+B)" yields both itself and "Fett", so a button whose accessible
        // name is just "Fett" also matches.
        if (text.contains(QStringLiteral(" (")))
            forms << text.section(QStringLiteral(" ("), 0, 0);
        for (const QString &form : forms) {
            // A form of placeholders alone would pass any text.
            if (!QString(form)
                     .remove(QRegularExpression(QStringLiteral("%[0-9n]")))
                     .contains(QRegularExpression(QStringLiteral("\\p{L}"))))
                continue;
            // Example: "%1 Einträge" splits into "" and " Einträge"; each part is escaped and the
            // parts are joined with ".*", so the placeholder stands for any data.
            QStringList parts = form.split(QRegularExpression(QStringLiteral("%[0-9n]")));
            for (QString &part : parts)
                part = QRegularExpression::escape(part);
            QString pattern = parts.join(QStringLiteral(".*"));
            // A trailing blank marks a text that the code follows with data, so anything may come
            // after it.
            if (form.endsWith(QLatin1Char(' ')))
                pattern += QStringLiteral(".*");
            // anchoredPattern makes the pattern match the whole shown text, so a German word
            // inside a longer English sentence does not pass; DotMatchesEverythingOption lets ".*"
            // cover data with line breaks.
            patterns.emplace_back(QRegularExpression::anchoredPattern(pattern),
                                  QRegularExpression::DotMatchesEverythingOption);
        }
    }
    // A malformed .ts file is reported with the parser's own message.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return patterns;
}

// The texts a person reads on and under root: labels, buttons, tab titles,
// tooltips, placeholders, list items and column headers.
QStringList shownTexts(const QWidget *root)
{
    QStringList texts;
    // findChildren is recursive; root is put first so that its own tooltip and texts are gathered
    // too.
    auto widgets = root->findChildren<QWidget *>();
    widgets.prepend(const_cast<QWidget *>(root));
    for (const QWidget *widget : widgets) {
        // Every widget adds its tooltip and accessible name, which are often empty; untranslated
        // drops empty strings through its letter check.
        texts << widget->toolTip() << widget->accessibleName();
        // These are separate ifs rather than else-ifs, because one widget can be several of these
        // kinds at once.
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        if (const auto *field = qobject_cast<const QLineEdit *>(widget))
            texts << field->placeholderText();
        if (const auto *field = qobject_cast<const QPlainTextEdit *>(widget))
            texts << field->placeholderText();
        if (const auto *tabs = qobject_cast<const QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        }
        if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        // Only horizontal header texts are read, one per model column; a view without a model is
        // skipped.
        if (const auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model()) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                texts << view->model()->headerData(c, Qt::Horizontal).toString();
        }
    }
    return texts;
}

// Texts with a letter that come from no German translation: English left
// outside tr(), unless they are the data the test put there.
QStringList untranslated(const QWidget *root, const QStringList &data)
{
    // Static, so the .ts file is parsed once per test process and shared by every later call.
    static const std::vector<QRegularExpression> patterns = germanPatterns();
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    // A tooltip may end in the keys that do the same: "Fett (Strg+B)".
    static const QRegularExpression keys(QStringLiteral(" \\((Strg|Alt|Umschalt)\\+[^)]*\\)$"));
    // True when any pattern matches the whole text.
    const auto isGerman = [](const QString &text) {
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](const QRegularExpression &p) { return p.match(text).hasMatch(); });
    };
    // Qt's own texts come from Qt's German translation.
    static const QStringList qtTexts = {QCoreApplication::translate("QTabBar", "Scroll Left"),
                                        QCoreApplication::translate("QTabBar", "Scroll Right")};
    QStringList found;
    for (const QString &text : shownTexts(root)) {
        // These are compared after translation, so they match whatever Qt's catalogue produced for
        // the current language.
        if (qtTexts.contains(text))
            continue;
        // Texts without a letter (numbers, symbols, empty strings) are never reported, nor are
        // texts the test put in as data; found.contains keeps each stray text to a single entry.
        if (!text.contains(letter) || data.contains(text) || found.contains(text))
            continue;
        // A text is tried twice: as shown, and with a trailing key hint removed, in case the file
        // holds the name without the hint.
        if (!isGerman(text) && !isGerman(QString(text).remove(keys)))
            found << text;
    }
    // Empty when everything is translated; callers join the result with " | " and compare it to
    // "", so a failure message lists the strays.
    return found;
}

// Brings every tab of every tab widget under root forward once, so that
// tabs built on first show are built.
void showEveryTab(QWidget *root)
{
    // Showing a tab can create further tab widgets inside it, which findChildren only finds on a
    // later pass; three passes cover that nesting.
    for (int round = 0; round < 3; ++round) {
        for (QTabWidget *tabs : root->findChildren<QTabWidget *>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                // qWait(0) processes pending events, so the tab's show handling runs before the
                // next tab is selected.
                QTest::qWait(0);
            }
            tabs->setCurrentIndex(0);
        }
    }
}

// German stands in for every translation: the texts of the window, a card
// and a dialog come from it once it is installed.
class GermanTest : public ::testing::Test
{
protected:
    // ASSERT in SetUp ends the test when no German catalogue loads; a region-qualified name is
    // used, which install must resolve.
    void SetUp() override { ASSERT_TRUE(translations::install({QStringLiteral("de-DE")})); }
    // Uninstalling leaves the next test with the untranslated texts.
    void TearDown() override { translations::uninstall(); }
};

TEST_F(GermanTest, MainWindowSpeaksGermanButKeepsTheJournalDatePattern)
{
    testsupport::TempProfile profile;
    std::unique_ptr<Tessary> window(Tessary::create());
    window->show();
    MainScreen *screen = window->mainScreen();
    // The expected labels of the rail buttons in index order; "Journal" reads the same in both
    // languages.
    const QStringList rail = {QStringLiteral("Journal"),  QStringLiteral("Suche"),
                              QStringLiteral("Personen"), QStringLiteral("Orgs"),
                              QStringLiteral("Aufgaben"), QStringLiteral("Projekte")};
    for (int i = 0; i < rail.size(); ++i)
        EXPECT_EQ(screen->railButton(i)->text(), rail[i]);
    auto *journal = qobject_cast<JournalFrame *>(screen->currentPage());
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->emptyLine()->text(),
              QStringLiteral("An diesem Tag wurde nichts eingetragen. Mit + fügen Sie einen Eintrag hinzu."));
    // The day keeps its fixed pattern with English month names.
    const QDateTime now = journal->currentDate();
    // The expected text is built from the frame's own current date, so the check does not depend
    // on which day the test runs.
    EXPECT_EQ(journal->dateLabel()->text(),
              QLocale(QLocale::English, QLocale::UnitedStates).toString(now, QStringLiteral("dd MMM yyyy")));
    // Dates without a fixed pattern (the calendars) follow the language.
    EXPECT_EQ(window->locale().language(), QLocale::German);
    // The calendar is created by the button; the test asserts that it exists only after the click.
    journal->calendarButton()->click();
    ASSERT_NE(journal->calendar(), nullptr);
    EXPECT_EQ(journal->calendar()->locale().language(), QLocale::German);
    journal->calendar()->close();
}

TEST_F(GermanTest, WindowAndSettingsShowOnlyTranslatedTexts)
{
    testsupport::TempProfile profile;
    std::unique_ptr<Tessary> window(Tessary::create());
    window->show();
    auto *journal = qobject_cast<JournalFrame *>(window->mainScreen()->currentPage());
    ASSERT_NE(journal, nullptr);
    // Waiting for loading to end lets the list and the empty line reach their final texts before
    // they are collected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !journal->isLoading(); }));
    // The day, the record set, and the letter groups of people and organisations.
    QStringList data = {journal->dateLabel()->text(), AppConfig::currentRecordSet().name,
                        AppConfig::currentRecordSet().path};
    for (const char *group : {"ABC", "DEF", "GHI", "JKL", "MNO", "PQR", "STU", "VWX", "YZ"})
        data << QString::fromLatin1(group);
    // Comparing the joined list to "" prints every untranslated text in the failure message.
    EXPECT_EQ(untranslated(window.get(), data).join(QStringLiteral(" | ")).toStdString(), "");
    // Every destination of the rail.
    for (int i = 1; i < 6; ++i) {
        window->mainScreen()->railButton(i)->click();
        // The short wait lets the newly selected page build its widgets.
        QTest::qWait(50);
        EXPECT_EQ(untranslated(window.get(), data).join(QStringLiteral(" | ")).toStdString(), "") << i;
    }

    // With WA_DeleteOnClose the dialog frees itself on close, so there is no delete.
    auto *dialog = new AppConfigDialog(window.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // All tabs are brought forward first so that lazily built tab contents add their texts.
    showEveryTab(dialog);
    // Names of programs and the version are not translated.
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->objectName() == QLatin1String("Dependency") ||
            label->objectName() == QLatin1String("Version"))
            data << label->text();
    }
    EXPECT_EQ(untranslated(dialog, data).join(QStringLiteral(" | ")).toStdString(), "");
    dialog->close();
}

class GermanCardTest : public cardtest::CardTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the fixture's _window exists before its locale is set.
        CardTest::SetUp();
        // A bare language code, without a region, must load the German catalogue as well.
        ASSERT_TRUE(translations::install({QStringLiteral("de")}));
        // As the main window does for the cards inside it.
        _window.setLocale(translations::uiLocale());
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: the translation goes before the base fixture is torn
        // down.
        translations::uninstall();
        CardTest::TearDown();
    }
};

TEST_F(GermanCardTest, TaskCardSpeaksGermanAndStoresEnglish)
{
    auto task = add<Task>(QStringLiteral("Plan"));
    RecordView *card = openCard(task);
    ASSERT_NE(card, nullptr);
    // "Details" and "Links" are the same words in German, and the other two titles are translated.
    EXPECT_EQ(tabTitles(tabsOf(card)), (QStringList{QStringLiteral("Details"), QStringLiteral("Notizen"),
                                                    QStringLiteral("Anhänge"), QStringLiteral("Links")}));
    auto *details = card->findChild<DetailsTab *>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->completedBox()->text(), QStringLiteral("Erledigt"));
    EXPECT_TRUE(hasLabel(details, QStringLiteral("Priorität")));
    EXPECT_TRUE(hasLabel(details, QStringLiteral("Geschätzte Dauer (Tage)")));
    // The due date's calendar names months and days in German.
    details->openDatePicker();
    ASSERT_NE(details->datePicker(), nullptr);
    EXPECT_EQ(details->datePicker()->locale().language(), QLocale::German);
    details->datePicker()->close();
    // Record info keeps its fixed date pattern.
    EXPECT_EQ(RecordInfo::formatDate(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch()),
              QStringLiteral("05/Mar/2024"));
}

TEST_F(GermanCardTest, EveryCardShowsOnlyTranslatedTexts)
{
    // Today in the month/day/year pattern, counted as data because it is a date, not text to
    // translate.
    const QString today = QLocale(QLocale::English, QLocale::UnitedStates)
                              .toString(QDateTime::currentDateTime(), QStringLiteral("MM/dd/yyyy"));
    // One record of each kind, so every card type is inspected.
    const std::vector<std::shared_ptr<KSRecord>> records = {
        add<Task>(QStringLiteral("Plan")),          add<Note>(QStringLiteral("Idee")),
        add<Meeting>(QStringLiteral("Runde")),      add<Project>(QStringLiteral("Umbau")),
        add<Organization>(QStringLiteral("Firma")), addPerson(QStringLiteral("Eva"), QStringLiteral("Berg")),
    };
    for (const std::shared_ptr<KSRecord> &record : records) {
        RecordView *card = openCard(record);
        ASSERT_NE(card, nullptr);
        showEveryTab(card);
        // The person's first and last names are record data and may appear on their own on the
        // card.
        const QStringList data = {record->title(), QStringLiteral("Eva"), QStringLiteral("Berg"), today};
        EXPECT_EQ(untranslated(card, data).join(QStringLiteral(" | ")).toStdString(), "")
            << record->type().toStdString();
        delete card;
    }
}

TEST_F(GermanCardTest, EveryDialogShowsOnlyTranslatedTexts)
{
    auto task = add<Task>(QStringLiteral("Plan"));
    const QStringList data = {task->title()};
    // The callbacks do nothing; only the texts of each sheet matter here.
    const auto ignoreRecord = [](std::shared_ptr<KSRecord>) {};
    struct Opening
    {
        const char *name;
        std::function<void()> open;
    };
    // Each entry opens one sheet, which is then found through ModalSheet::current() and checked.
    const std::vector<Opening> openings = {
        {"create note", [&] { CreateRecordDialog::show(QStringLiteral("note"), ignoreRecord, &_window); }},
        {"create person",
         [&] { CreateRecordDialog::show(QStringLiteral("person"), ignoreRecord, &_window); }},
        {"create organization",
         [&] { CreateRecordDialog::show(QStringLiteral("organization"), ignoreRecord, &_window); }},
        {"create meeting",
         [&] { CreateRecordDialog::show(QStringLiteral("meeting"), ignoreRecord, &_window); }},
        {"create task", [&] { CreateRecordDialog::show(QStringLiteral("task"), ignoreRecord, &_window); }},
        {"search record",
         [&] {
             SearchRecordDialog::show(
                 std::nullopt, [](std::optional<SearchRecord>) {}, &_window);
         }},
        {"search records",
         [&] { SearchRecordsDialog::show([](std::optional<std::vector<SearchRecord>>) {}, &_window); }},
        {"record view", [&] { RecordViewDialog::show(task->id(), &_window); }},
        {"record not found", [&] { RecordViewDialog::show(QStringLiteral("no-such-id"), &_window); }},
        {"linked records",
         [&] { LinkedRecordsDialog::show(QStringLiteral("Mitglieder"), {task->id()}, &_window); }},
        {"link", [&] { LinkSheet::open(&_window, QString(), [](const QString &) {}); }},
        {"missing folder",
         [&] {
             MissingFolderSheet::show(
                 RecordSet{QStringLiteral("id"), QStringLiteral("Set"), QStringLiteral("/x")}, [](bool) {},
                 &_window);
         }},
    };
    // The window is shown before any sheet is opened over it.
    _window.show();
    for (const Opening &opening : openings) {
        opening.open();
        QTest::qWait(50);
        // A null result means the sheet did not open; ASSERT stops the test and the message names
        // which opening failed.
        ModalSheet *sheet = ModalSheet::current();
        ASSERT_NE(sheet, nullptr) << opening.name;
        showEveryTab(sheet);
        // Besides: the record set named above, the example address of the
        // link sheet, and the titles a new record is stored with, which are
        // record data in English by design.
        QStringList shown = data;
        shown << QStringLiteral("Set") << QStringLiteral("/x") << QStringLiteral("https://example.com")
              << QStringLiteral("Note") << QStringLiteral("Organization") << QStringLiteral("Meeting")
              << QStringLiteral("Task");
        EXPECT_EQ(untranslated(sheet, shown).join(QStringLiteral(" | ")).toStdString(), "") << opening.name;
        delete sheet;
        // Deferred deletions are run now, so the next opening starts without this sheet's
        // leftovers still pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // These two are constructed directly and checked without being shown; their texts exist from
    // construction.
    AddRecordSheet addSheet(&_window);
    EXPECT_EQ(untranslated(&addSheet, data).join(QStringLiteral(" | ")).toStdString(), "");
    RecordSetDialog sets(&_window);
    // Here only the current record set's name counts as data.
    EXPECT_EQ(
        untranslated(&sets, {AppConfig::currentRecordSet().name}).join(QStringLiteral(" | ")).toStdString(),
        "");
}

TEST(GermanLinkTags, ShownTranslatedStoredAsTheyAre)
{
    // There is no fixture here, so the test installs German and uninstalls it itself.
    ASSERT_TRUE(translations::install({QStringLiteral("de")}));
    EXPECT_EQ(LinksModel::tagLabel(LinkTag::Member), QStringLiteral("Mitglied"));
    EXPECT_EQ(LinksModel::tagLabel(LinkTag::Attendee), QStringLiteral("Teilnehmer"));
    // A tag outside the vocabulary is shown exactly as stored, in any language.
    EXPECT_EQ(LinksModel::tagLabel(QStringLiteral("my own tag")), QStringLiteral("my own tag"));
    // The vocabulary written into files does not change with the language.
    EXPECT_EQ(LinkTag::Member, QStringLiteral("Member"));
    translations::uninstall();
    // After uninstalling, the same constant is shown in its stored English form.
    EXPECT_EQ(LinksModel::tagLabel(LinkTag::Member), QStringLiteral("Member"));
}

class GermanDialogTest : public GermanTest
{
};

TEST_F(GermanDialogTest, SettingsDialogSpeaksGermanAndKeepsThemeKeys)
{
    testsupport::TempProfile profile;
    AppState::instance().updateStore();
    QWidget host;
    host.show();
    auto *dialog = new AppConfigDialog(&host);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("App-Einstellungen"));
    EXPECT_EQ(tabTitles(dialog->tabs()),
              (QStringList{QStringLiteral("Allgemein"), QStringLiteral("Eintragssammlungen"),
                           QStringLiteral("Über")}));
    auto *themes = dialog->findChild<QComboBox *>(QStringLiteral("ThemeSelector"));
    ASSERT_NE(themes, nullptr);
    // Items carry the theme key as item data and the translated name as text, so findData finds
    // the item by key whatever its label reads.
    const int green = themes->findData(QStringLiteral("green"));
    ASSERT_GE(green, 0);
    EXPECT_EQ(themes->itemText(green), QStringLiteral("grün"));
    // Choosing the translated item applies the theme by its key.
    themes->setCurrentIndex(green);
    EXPECT_EQ(AppState::instance().themeName(), QStringLiteral("green"));
    dialog->close();
}

// One fallback case: name becomes the test-name suffix through the lambda in
// INSTANTIATE_TEST_SUITE_P.
struct FallbackCase
{
    const char *name;
    QStringList languages;
};

class TranslationFallbackTest : public ::testing::TestWithParam<FallbackCase>
{
protected:
    void TearDown() override { translations::uninstall(); }
};

TEST_P(TranslationFallbackTest, EnglishWhenNoTranslationComesFirst)
{
    // install returns false when no listed language has a translation before an English one; the
    // UI then stays en-US, and tr returns source texts. In "EnglishBeforeGerman", en-GB comes
    // first, so German is not used even though its translation exists.
    EXPECT_FALSE(translations::install(GetParam().languages));
    EXPECT_EQ(translations::uiLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(QCoreApplication::translate("MainScreen", "Search"), QStringLiteral("Search"));
}

// Four cases: an empty list, a language with no translation, English listed before German, and the
// C locale.
INSTANTIATE_TEST_SUITE_P(
    Languages, TranslationFallbackTest,
    ::testing::Values(FallbackCase{"NoLanguage", {}}, FallbackCase{"French", {QStringLiteral("fr-FR")}},
                      FallbackCase{"EnglishBeforeGerman", {QStringLiteral("en-GB"), QStringLiteral("de-DE")}},
                      FallbackCase{"CLocale", {QStringLiteral("C")}}),
    [](const ::testing::TestParamInfo<FallbackCase> &info) { return std::string(info.param.name); });

TEST(TranslationInstall, SecondLanguageServesWhenTheFirstHasNoTranslation)
{
    // fr-FR has no translation, so de-AT is the first that serves, and install returns true.
    EXPECT_TRUE(translations::install({QStringLiteral("fr-FR"), QStringLiteral("de-AT")}));
    EXPECT_EQ(QCoreApplication::translate("MainScreen", "Search"), QStringLiteral("Suche"));
    EXPECT_EQ(translations::uiLocale().language(), QLocale::German);
    // Installing again replaces, never stacks.
    EXPECT_FALSE(translations::install({QStringLiteral("en-US")}));
    EXPECT_EQ(QCoreApplication::translate("MainScreen", "Search"), QStringLiteral("Search"));
}

// A picture of the German window with a card open, for people to look at:
// runs only when TESSARY_SHOTS names a folder.
TEST_F(GermanTest, ShotOfTheWindowWithACardOpen)
{
    // An empty value skips the test, so normal runs leave no pictures behind.
    const QString folder = qEnvironmentVariable("TESSARY_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to take the picture";
    testsupport::TempProfile profile;
    std::unique_ptr<Tessary> window(Tessary::create());
    // A fixed size for the picture.
    window->resize(1400, 900);
    window->show();
    QApplication::setActiveWindow(window.get());
    auto *journal = qobject_cast<JournalFrame *>(window->mainScreen()->currentPage());
    ASSERT_NE(journal, nullptr);
    // Two German titles are stored straight into the store; getRecordsForCurrentDate reloads the
    // journal, and the wait lasts until both rows are listed.
    for (const QString &title :
         {QStringLiteral("Angebot für Müller GmbH prüfen"), QStringLiteral("Wochenplanung")}) {
        auto task = std::make_shared<Task>();
        task->assignTitle(title);
        AppState::instance().store().storeRecord(*task);
    }
    journal->getRecordsForCurrentDate();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !journal->isLoading() && journal->list()->recordModel()->rowCount() == 2; }));
    // Opens the card of the first row.
    RecordView *card = journal->list()->openCard(0, true);
    ASSERT_NE(card, nullptr);
    const auto save = [&](const QString &name) {
        // The wait lets layout and painting settle before the grab.
        QTest::qWait(300);
        // On xcb the screen is grabbed, so anything drawn over the window appears; on other
        // platforms only the window is rendered.
        const QPixmap shot = QGuiApplication::platformName() == QStringLiteral("xcb")
                                 ? window->screen()->grabWindow(0)
                                 : window->grab();
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + name));
    };
    save(QStringLiteral("tessary-de.png"));

    // The person card has the longest German labels.
    card->toggleSecondContainer();
    auto person = std::make_shared<Person>();
    person->setFirstName(QStringLiteral("Jürgen"));
    person->setLastName(QStringLiteral("Müller-Lüdenscheidt"));
    AppState::instance().store().storeRecord(*person);
    journal->getRecordsForCurrentDate();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !journal->isLoading() && journal->list()->recordModel()->rowCount() == 3; }));
    int row = 0;
    // The row order is not assumed, so the rows are searched for the person's title.
    while (journal->list()->recordModel()->rows()[static_cast<size_t>(row)].title != person->title())
        ++row;
    ASSERT_NE(journal->list()->openCard(row, true), nullptr);
    save(QStringLiteral("tessary-de-person.png"));

    // The settings dialog is shown over the same window for the third picture.
    auto *dialog = new AppConfigDialog(window.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    save(QStringLiteral("tessary-de-settings.png"));
    dialog->close();
}

} // namespace

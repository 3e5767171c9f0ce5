/*
 * Tests that the tool's help and error messages follow the LANGUAGE and LC_ALL environment
 * variables. German is used when either asks for it, and English otherwise. Record types, titles
 * and listing fields are never translated. runIn sets both variables on the fixture's environment
 * and puts "--profile test" ahead of the given arguments, so every run in this file uses the same
 * profile.
 */
#include "cli_fixture.h"

using namespace clitest;

namespace {

// The tool speaks the user's language where a translation exists: help and
// error messages, never the records or the listing fields.
class CliTranslationTest : public CliFixture
{
protected:
    CliResult runIn(const QString &language, const QString &lcAll, const QStringList &args)
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("LANGUAGE"), language);
        env.insert(QStringLiteral("LC_ALL"), lcAll);
        // The profile option comes before the test's own arguments.
        return runRaw(QStringList{QStringLiteral("--profile"), QStringLiteral("test")} + args, env);
    }
};

// One language setting: the test name suffix, the two variable values, and the expected start of
// the help text and of the unknown-command error.
struct LanguageCase
{
    const char *name;
    const char *language;
    const char *lcAll;
    const char *helpStart;
    const char *unknownCommand;
};

class CliLanguageTest : public CliTranslationTest, public ::testing::WithParamInterface<LanguageCase>
{
};

// Both runs use the same settings. Help must exit 0 and an unknown command must exit 2, each in
// the expected language.
TEST_P(CliLanguageTest, HelpAndErrorsFollowTheLanguage)
{
    const LanguageCase &c = GetParam();
    const CliResult help =
        runIn(QString::fromLatin1(c.language), QString::fromLatin1(c.lcAll), {QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0) << help;
    EXPECT_TRUE(QString::fromUtf8(help.out).startsWith(QString::fromUtf8(c.helpStart))) << help;

    const CliResult wrong =
        runIn(QString::fromLatin1(c.language), QString::fromLatin1(c.lcAll), {QStringLiteral("frobnicate")});
    EXPECT_EQ(wrong.exitCode, 2) << wrong;
    EXPECT_TRUE(QString::fromUtf8(wrong.err).startsWith(QString::fromUtf8(c.unknownCommand))) << wrong;
}

// A colon-separated LANGUAGE value such as "en_GB:de" is a preference list, so English, listed
// first, wins over German.
INSTANTIATE_TEST_SUITE_P(
    Languages, CliLanguageTest,
    ::testing::Values(
        // LANGUAGE names the language even where the locale is C, as a desktop session sets it.
        LanguageCase{"GermanLanguage", "de", "C.UTF-8", "Aufruf: tessary-cli",
                     "tessary-cli: Unbekannter Befehl „frobnicate“"},
        LanguageCase{"GermanWithRegion", "de_DE", "C.UTF-8", "Aufruf: tessary-cli",
                     "tessary-cli: Unbekannter Befehl „frobnicate“"},
        // Only the locale says German.
        LanguageCase{"GermanLocale", "", "de_DE.UTF-8", "Aufruf: tessary-cli",
                     "tessary-cli: Unbekannter Befehl „frobnicate“"},
        // A language without a translation falls back to English, and so
        // does a preferred English before German.
        LanguageCase{"FrenchFallsBack", "fr", "C.UTF-8", "Usage: tessary-cli",
                     "tessary-cli: Unknown command \"frobnicate\""},
        LanguageCase{"EnglishFirst", "en_GB:de", "C.UTF-8", "Usage: tessary-cli",
                     "tessary-cli: Unknown command \"frobnicate\""},
        LanguageCase{"CLocale", "C", "C.UTF-8", "Usage: tessary-cli",
                     "tessary-cli: Unknown command \"frobnicate\""}),
    [](const ::testing::TestParamInfo<LanguageCase> &info) { return std::string(info.param.name); });

// A task added and listed under German messages keeps the type word "task" and the title exactly
// as typed.
TEST_F(CliTranslationTest, ListingsAndStoredTitlesStayAsTheyAre)
{
    const CliResult added = runIn(QStringLiteral("de"), QStringLiteral("C.UTF-8"),
                                  {QStringLiteral("add"), QStringLiteral("task"), QStringLiteral("Plan")});
    ASSERT_EQ(added.exitCode, 0) << added;
    const CliResult listed = runIn(QStringLiteral("de"), QStringLiteral("C.UTF-8"),
                                   {QStringLiteral("type"), QStringLiteral("task")});
    ASSERT_EQ(listed.exitCode, 0) << listed;
    const std::vector<Row> rows = rowsOf(listed);
    ASSERT_EQ(rows.size(), 1u) << listed;
    EXPECT_EQ(rows[0].type, QStringLiteral("task"));
    EXPECT_EQ(rows[0].title, QStringLiteral("Plan"));

    // A count takes the right plural form.
    const CliResult checked =
        runIn(QStringLiteral("de"), QStringLiteral("C.UTF-8"), {QStringLiteral("check")});
    ASSERT_EQ(checked.exitCode, 0) << checked;
    EXPECT_EQ(QString::fromUtf8(checked.out).trimmed(),
              QStringLiteral("Keine Probleme in 1 Eintragsdatei gefunden"))
        << checked;
}

} // namespace

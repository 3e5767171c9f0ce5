/*
 * Checks Index::linkingTitles. For a selection of records, it gives each selected row the titles
 * of the records of one type that link to it with one tag. The fixture stores people,
 * organisations and a project, then compares each row's titles with a fixed expectation and with
 * perPerson, a second query through the index's link lookup. titlesOf is read by the row numbers
 * that selectedPage returns, so both calls must be given the same selection.
 */
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "store/index.h"
#include "store/store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <map>

namespace {

// People linked from organisations and a project with several tags; an
// inactive organisation, an inactive person and a person of another month.
class LinkingTitlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three people are made on 2 May 2024, one of whom is inactive, and one on 10 June. A
        // selection from 20240601 to 20240630 keeps only the June person, which shows that the day
        // bounds are year, month and day written as one number.
        _anna = person("Anna", 2024, 5, 2);
        _ben = person("Ben", 2024, 5, 2);
        _gone = person("Gone", 2024, 5, 2);
        _gone->assignActive(false);
        _late = person("Late", 2024, 6, 10);
        for (const auto &p : {_anna, _ben, _gone, _late})
            store(p);

        // The second person manages Alpha rather than being a member, so only Beta counts for
        // them. Closed is inactive and must not appear. The project below also links with the
        // member tag but is not an organisation.
        org("Beta", true, {{_anna, LinkTag::Member}, {_ben, LinkTag::Member}, {_gone, LinkTag::Member}});
        org("Alpha", true, {{_anna, LinkTag::Member}, {_ben, LinkTag::Manager}});
        org("Closed", false, {{_anna, LinkTag::Member}});
        org("Delta", true, {{_late, LinkTag::Member}});
        org("Gamma", true, {{_anna, LinkTag::Member}});

        auto project = std::make_shared<Project>();
        project->setTitle(QStringLiteral("Project with members"));
        project->addLink(link(_anna, LinkTag::Member));
        store(project);
    }

    std::shared_ptr<Person> person(const char *name, int year, int month, int day)
    {
        auto p = std::make_shared<Person>();
        p->setFirstName(QString::fromUtf8(name));
        p->assignCreateDay(year, month, day);
        p->assignCreateDate(QDateTime(QDate(year, month, day), QTime(10, 0)).toMSecsSinceEpoch());
        return p;
    }

    static KSRecordLinkPtr link(const std::shared_ptr<Person> &to, const QString &tag)
    {
        auto l = std::make_shared<KSRecordLink>();
        l->setRecordId(to->id());
        l->setRecordType(RecordType::Person);
        l->addTag(tag);
        return l;
    }

    void org(const char *title, bool active,
             const std::vector<std::pair<std::shared_ptr<Person>, QString>> &links)
    {
        auto o = std::make_shared<Organization>();
        o->setTitle(QString::fromUtf8(title));
        o->assignActive(active);
        for (const auto &[to, tag] : links)
            o->addLink(link(to, tag));
        store(o);
        // Each title's id is remembered so that byId can order the expected lists the way the
        // index returns them.
        _orgIds[o->title()] = o->id();
    }

    void store(const std::shared_ptr<KSRecord> &record)
    {
        _temp.store().storeRecord(*record);
        // Every stored object stays referenced for as long as the fixture lives.
        _held.push_back(record);
    }

    // Titles in the order of their records' ids.
    QStringList byId(QStringList titles) const
    {
        // Ids are QStrings, so the order follows their text.
        std::sort(titles.begin(), titles.end(),
                  [this](const QString &a, const QString &b) { return _orgIds.at(a) < _orgIds.at(b); });
        return titles;
    }

    // What a query a person gives: the reference the statement must match.
    QStringList perPerson(const QString &id)
    {
        QStringList titles;
        // Link rows of other types, such as the project, are dropped here.
        for (const auto &row : _temp.store().index().getLinksByTargetIdAndTags(id, {LinkTag::Member})) {
            if (row->type() == RecordType::Org)
                titles.append(row->title());
        }
        return titles;
    }

    testsupport::TempStore _temp;
    std::shared_ptr<Person> _anna, _ben, _gone, _late;
    std::map<QString, QString> _orgIds;
    std::vector<std::shared_ptr<KSRecord>> _held;
};

TEST_F(LinkingTitlesTest, NamesTheActiveLinkingRecordsOfTheTypeForEachSelectedRecord)
{
    Index &index = _temp.store().index();
    const struct
    {
        const char *name;
        Index::RecordSelection selection;
        std::map<QString, QStringList> expected;
    } cases[] = {
        {"active people",
         {RecordType::Person, 0, 99999999, false},
         {{_anna->id(), byId({QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Gamma")})},
          {_ben->id(), {QStringLiteral("Beta")}},
          {_late->id(), {QStringLiteral("Delta")}}}},
        {"inactive too",
         {RecordType::Person, 0, 99999999, true},
         {{_anna->id(), byId({QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Gamma")})},
          {_ben->id(), {QStringLiteral("Beta")}},
          {_gone->id(), {QStringLiteral("Beta")}},
          {_late->id(), {QStringLiteral("Delta")}}}},
        {"one month",
         {RecordType::Person, 20240601, 20240630, false},
         {{_late->id(), {QStringLiteral("Delta")}}}},
    };
    for (const auto &c : cases) {
        // The titles are built once for the whole selection and then read row by row.
        const auto titles = index.linkingTitles(c.selection, LinkTag::Member, RecordType::Org);
        std::map<QString, QStringList> got;
        for (const Index::SelectedRecord &row : index.selectedPage(c.selection, 0, 100)) {
            // Only rows on this page enter got, so a person the selection leaves out must also be
            // absent from expected.
            got[row.id] = titles->titlesOf(row.row);
            EXPECT_EQ(got[row.id], perPerson(row.id)) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(LinkingTitlesTest, SkipsTheRowsNotAskedFor)
{
    Index &index = _temp.store().index();
    const Index::RecordSelection people{RecordType::Person, 0, 99999999, false};
    const std::vector<Index::SelectedRecord> rows = index.selectedPage(people, 0, 100);
    // The inactive person is left out of this selection, which leaves three rows.
    ASSERT_EQ(rows.size(), 3u);
    const auto titles = index.linkingTitles(people, LinkTag::Member, RecordType::Org);
    // Anna's row, the first, is passed over.
    EXPECT_EQ(titles->titlesOf(rows[1].row), perPerson(rows[1].id));
    EXPECT_EQ(titles->titlesOf(rows[2].row), perPerson(rows[2].id));
    // A row number past the last selected one gives an empty list rather than an error.
    EXPECT_EQ(titles->titlesOf(rows[2].row + 1), QStringList());
}

} // namespace

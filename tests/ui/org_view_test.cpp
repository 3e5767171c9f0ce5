/*
 * UI tests for the organisation card, built on the CardTest fixture and its store, record and
 * search helpers. openTab opens a card and checks that it is an OrgView. It then takes the first
 * tab as the OrganizationTab and waits for the tab to load. childTitles reads the child list's
 * rows. targets lists the target ids of a record's links with one tag, keeping duplicates and
 * order. The tests cover the tab set, description saving, setting, replacing, opening and clearing
 * the parent, and children drawn from records that link to the organisation, with their type
 * glyphs. They also cover member rows, including duplicates, cancelling, removal, missing members
 * and links added while the tab is open.
 */
#include "card_fixture.h"

#include "app/icons.h"
#include "records/index_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "views/org_view.h"
#include "views/organization_tab.h"
#include "widgets/record_list.h"
#include "widgets/views/notes_view.h"
#include "widgets/views/record_tabs.h"

#include <QImage>

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace cardtest;

namespace {

class OrgCardTest : public CardTest
{
protected:
    // gtest ASSERT macros only work in functions returning void, so this helper records failures
    // with EXPECT and may return null. Callers must ASSERT on the result.
    OrganizationTab *openTab(const std::shared_ptr<Organization> &org)
    {
        RecordView *card = openCard(org);
        EXPECT_NE(qobject_cast<OrgView *>(card), nullptr);
        QTabWidget *tabs = tabsOf(card);
        auto *tab = tabs ? qobject_cast<OrganizationTab *>(tabs->widget(0)) : nullptr;
        EXPECT_NE(tab, nullptr);
        if (tab) {
            EXPECT_TRUE(waitFor([&] { return tab->loaded(); }));
        }
        return tab;
    }

    static QStringList childTitles(OrganizationTab *tab)
    {
        QStringList titles;
        for (int i = 0; i < tab->childList()->count(); ++i)
            titles.append(tab->childList()->item(i)->text());
        return titles;
    }

    static QStringList targets(const KSRecord &record, const QString &tag)
    {
        QStringList ids;
        // Links come in the order getLinksByTag gives them, and a target linked twice appears
        // twice.
        for (const KSRecordLinkPtr &l : record.getLinksByTag(tag))
            ids.append(l->recordId());
        return ids;
    }
};

} // namespace

TEST_F(OrgCardTest, CardHasFourTabsWithTheOrganizationFirst)
{
    auto org = add<Organization>(QStringLiteral("Acme"));
    RecordView *card = openCard(org);
    EXPECT_EQ(card->typeLabel(), QStringLiteral("Organization"));
    EXPECT_TRUE(card->titleEditable());
    QTabWidget *tabs = tabsOf(card);
    ASSERT_NE(tabs, nullptr);
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels.append(tabs->tabText(i));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Organization"), QStringLiteral("Notes"),
                                   QStringLiteral("Attachments"), QStringLiteral("Links")}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The other tabs are built when first chosen, for this organisation.
    EXPECT_EQ(tabContent(tabs, 1), nullptr);
    tabs->setCurrentIndex(1);
    auto *notes = qobject_cast<NotesView *>(tabContent(tabs, 1));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->id(), org->id());
}

TEST_F(OrgCardTest, OrganizationWithoutLinksShowsEmptyParentChildrenAndMembers)
{
    auto org = add<Organization>(QStringLiteral("Acme"));
    OrganizationTab *tab = openTab(org);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->parentField()->text().isEmpty());
    EXPECT_TRUE(tab->parentField()->isReadOnly());
    EXPECT_EQ(tab->childList()->count(), 0);
    EXPECT_EQ(tab->members()->list()->count(), 0);
    // Tapping the empty parent field opens nothing.
    QTest::mouseClick(tab->parentField(), Qt::LeftButton);
    // With no parent set, clicking the field must not open any sheet.
    EXPECT_EQ(ModalSheet::current(), nullptr);
}

TEST_F(OrgCardTest, DescriptionEditsReachTheRecord)
{
    auto org = add<Organization>(QStringLiteral("Acme"));
    org->assignTitle(QStringLiteral("Acme"));
    OrganizationTab *tab = openTab(org);
    ASSERT_NE(tab, nullptr);
    QTest::keyClicks(tab->description(), QStringLiteral("Makes anvils"));
    EXPECT_EQ(org->description(), QStringLiteral("Makes anvils"));
    // Once no save is pending, the record is read back from the store's file. This checks the
    // description was written, not only changed in memory.
    ASSERT_TRUE(waitFor([&] { return !org->hasPendingSave(); }));
    const auto stored = std::dynamic_pointer_cast<Organization>(
        KSRecord::getRecord(*store().loadFile(*org)->readEntry(QStringLiteral("record")), RecordType::Org));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->description(), QStringLiteral("Makes anvils"));
    // A new tab starts from the description.
    OrganizationTab *again = openTab(org);
    EXPECT_EQ(again->description()->toPlainText(), QStringLiteral("Makes anvils"));
}

TEST_F(OrgCardTest, ParentIsSetReplacedOpenedAndCleared)
{
    auto org = add<Organization>(QStringLiteral("Acme Labs"));
    auto holding = add<Organization>(QStringLiteral("Acme Holding"));
    auto group = add<Organization>(QStringLiteral("Big Group"));
    OrganizationTab *tab = openTab(org);
    ASSERT_NE(tab, nullptr);

    QTest::mouseClick(tab->parentSearchButton(), Qt::LeftButton);
    auto *search = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->type(), RecordType::Org);
    chooseInSearch(QStringLiteral("Acme Holding"));
    EXPECT_EQ(tab->parentField()->text(), QStringLiteral("Acme Holding"));
    EXPECT_EQ(targets(*org, LinkTag::ParentOrg), QStringList{holding->id()});
    // The store must show exactly one link pointing at the new parent once the save lands.
    ASSERT_TRUE(waitFor([&] { return store().getLinksByTargetId(holding->id()).size() == 1; }));

    // A second parent replaces the first.
    QTest::mouseClick(tab->parentSearchButton(), Qt::LeftButton);
    chooseInSearch(QStringLiteral("Big Group"));
    EXPECT_EQ(targets(*org, LinkTag::ParentOrg), QStringList{group->id()});
    // Choosing again replaces the parent link rather than adding a second one.
    EXPECT_EQ(org->links().size(), 1u);

    // With a parent set, clicking the field opens that parent's record dialog.
    QTest::mouseClick(tab->parentField(), Qt::LeftButton);
    RecordViewDialog *opened = openRecordDialog();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->id(), group->id());
    // The dialog is deleted so it is not still open when the next step opens a tab.
    delete opened;

    // A new tab shows the parent; the parent lists the organisation as child.
    OrganizationTab *parentTab = openTab(group);
    EXPECT_EQ(childTitles(parentTab), QStringList{QStringLiteral("Acme Labs")});
    OrganizationTab *again = openTab(org);
    EXPECT_EQ(again->parentField()->text(), QStringLiteral("Big Group"));

    // Clearing removes every link to the former parent, whatever its tags.
    org->getLinkByTag(LinkTag::ParentOrg)->addTag(LinkTag::Link);
    QTest::mouseClick(again->parentClearButton(), Qt::LeftButton);
    EXPECT_TRUE(again->parentField()->text().isEmpty());
    EXPECT_TRUE(org->links().empty());
    ASSERT_TRUE(waitFor([&] { return store().getLinksByTargetId(group->id()).empty(); }));
}

TEST_F(OrgCardTest, ChildrenAreEveryActiveRecordThatLinksHereAndOpenOnTap)
{
    auto org = add<Organization>(QStringLiteral("Acme"));
    // Two records are stored that link to the organisation: a child organisation with the
    // ParentOrg tag and a note with a plain Link tag. The test expects both to be listed.
    auto child = std::make_shared<Organization>();
    child->assignTitle(QStringLiteral("Acme East"));
    child->assignLinks({link(*org, LinkTag::ParentOrg)});
    store().storeRecord(*child);
    auto note = std::make_shared<Note>();
    note->assignTitle(QStringLiteral("About Acme"));
    note->assignLinks({link(*org, LinkTag::Link)});
    store().storeRecord(*note);
    auto gone = std::make_shared<Organization>();
    gone->assignTitle(QStringLiteral("Closed branch"));
    // An inactive record linking here must stay out of the child list.
    gone->assignActive(false);
    gone->assignLinks({link(*org, LinkTag::ParentOrg)});
    store().storeRecord(*gone);
    // A parent missing from the index leaves the field empty; the children
    // are still listed.
    auto ghost = std::make_shared<Organization>();
    // This parent record is never stored, so the parent field cannot show a title for it.
    org->assignLinks({link(*ghost, LinkTag::ParentOrg)});
    store().storeRecord(*org);

    OrganizationTab *tab = openTab(org);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->parentField()->text().isEmpty());
    QStringList titles = childTitles(tab);
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("About Acme"), QStringLiteral("Acme East")}));
    // Row order is not checked, so the index of the child organisation's row is looked up first.
    const int east = tab->childList()->item(0)->text() == QStringLiteral("Acme East") ? 0 : 1;
    QListWidget *list = tab->childList();
    // Clicks at the centre of that row, in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(east)).center());
    RecordViewDialog *opened = openRecordDialog();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->id(), child->id());
}

TEST_F(OrgCardTest, ChildRowsShowTheGlyphOfTheirType)
{
    auto org = add<Organization>(QStringLiteral("Acme"));
    // One record of each of six types, each linking to the organisation with a plain Link tag.
    const std::vector<std::shared_ptr<KSRecord>> linking = {
        std::make_shared<Task>(),    std::make_shared<Organization>(), std::make_shared<Note>(),
        std::make_shared<Meeting>(), std::make_shared<Project>(),      std::make_shared<Person>()};
    for (const std::shared_ptr<KSRecord> &record : linking) {
        // Each record's title is set to its type name.
        record->assignTitle(record->type());
        if (auto person = std::dynamic_pointer_cast<Person>(record))
            person->setFirstName(QStringLiteral("Anna"));
        record->assignLinks({link(*org, LinkTag::Link)});
        store().storeRecord(*record);
    }
    OrganizationTab *tab = openTab(org);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->childList()->count(), static_cast<int>(linking.size()));
    // Reduces an icon to a 20×20 mask of pixels with alpha above 128. This compares glyph shapes
    // regardless of colour.
    auto ink = [](const QIcon &icon) {
        const QImage image = icon.pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
        QList<bool> inked;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked.append(qAlpha(image.pixel(x, y)) > 128);
        return inked;
    };
    // No row may fall back to the error glyph.
    const auto errorSign = ink(materialIcon(Icons::error, Qt::black, 20));
    for (int i = 0; i < tab->childList()->count(); ++i) {
        QListWidgetItem *item = tab->childList()->item(i);
        // Row i of the list is expected to match childRows entry i, whose type picks the expected
        // glyph.
        const QString type = tab->childRows().at(static_cast<size_t>(i))->type();
        SCOPED_TRACE(type.toStdString());
        EXPECT_EQ(ink(item->icon()), ink(materialIcon(recordTypeGlyph(type), Qt::black, 20)));
        EXPECT_NE(ink(item->icon()), errorSign);
    }
}

TEST_F(OrgCardTest, MembersAreAddedTwiceAndRemovedTogether)
{
    auto org = add<Organization>(QStringLiteral("Acme"));
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    OrganizationTab *tab = openTab(org);
    ASSERT_NE(tab, nullptr);
    MembersList *members = tab->members();

    // One title is chosen twice, so the record holds two member links to the same person.
    for (const QString &title :
         {QStringLiteral("Smith, Anna"), QStringLiteral("Brown, Carl"), QStringLiteral("Smith, Anna")}) {
        QTest::mouseClick(members->addButton(), Qt::LeftButton);
        auto *search = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->type(), RecordType::Person);
        chooseInSearch(title);
    }
    EXPECT_EQ(targets(*org, LinkTag::Member), (QStringList{anna->id(), carl->id(), anna->id()}));
    EXPECT_EQ(members->titles(), (QStringList{QStringLiteral("Smith, Anna"), QStringLiteral("Brown, Carl"),
                                              QStringLiteral("Smith, Anna")}));
    // The store query is expected to report two links while the record holds three, as the check
    // after cancelling confirms.
    ASSERT_TRUE(
        waitFor([&] { return store().getLinksBySourceAndTargetId(org->id(), LinkTag::Member).size() == 2; }));

    // Cancelling adds nothing.
    QTest::mouseClick(members->addButton(), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<SearchRecordDialog *>(ModalSheet::current())->cancelButton(),
                      Qt::LeftButton);
    EXPECT_EQ(org->getLinksByTag(LinkTag::Member).size(), 3u);

    // Tapping a member opens them.
    auto *title = members->list()
                      ->itemWidget(members->list()->item(1))
                      ->findChild<QPushButton *>(QStringLiteral("MemberTitle"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    RecordViewDialog *opened = openRecordDialog();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->id(), carl->id());
    delete opened;

    // Deleting either row of Anna removes both.
    QToolButton *remove = members->deleteButton(2);
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(targets(*org, LinkTag::Member), QStringList{carl->id()});
    // The list redraws after the change, so the titles are polled.
    ASSERT_TRUE(waitFor([&] { return members->titles() == QStringList{QStringLiteral("Brown, Carl")}; }));
}

TEST_F(OrgCardTest, MemberMissingFromTheIndexShowsAnEmptyRowAndKeepsItsLink)
{
    auto org = add<Organization>(QStringLiteral("Acme"));
    auto ghost = std::make_shared<Person>();
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    // The first member was never stored, so the index has no title for it.
    org->assignLinks({link(*ghost, LinkTag::Member), link(*anna, LinkTag::Member)});
    store().storeRecord(*org);
    OrganizationTab *tab = openTab(org);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->members()->titles(), (QStringList{QString(), QStringLiteral("Smith, Anna")}));
    // That row has no delete button, so the missing member's link cannot be removed from the list.
    EXPECT_EQ(tab->members()->deleteButton(0), nullptr);
    EXPECT_EQ(org->getLinksByTag(LinkTag::Member).size(), 2u);
}

TEST_F(OrgCardTest, MembersListFollowsStoresOfTheOrganisation)
{
    auto org = add<Organization>(QStringLiteral("Acme"));
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    OrganizationTab *tab = openTab(org);
    ASSERT_NE(tab, nullptr);
    // A member added elsewhere (another card of the same organisation).
    org->addLink(link(*anna, LinkTag::Member));
    ASSERT_TRUE(
        waitFor([&] { return tab->members()->titles() == QStringList{QStringLiteral("Smith, Anna")}; }));
}

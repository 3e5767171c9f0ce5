/*
 * Drives the person card through its widgets and checks what reaches the record, the store's index
 * and the stored attachment. PersonCardTest opens cards through the fixture and finds the
 * PersonForm inside the first tab's scroll area. It types into fields, answers search sheets, uses
 * the birthday picker and the website button, and sends synthetic drops of picture files. Stored
 * pictures are decoded on PictureCache's thread pool, so checks poll with waitFor and TearDown
 * drains that pool. PersonPictureCacheTest adds the disk folder of decoded pictures (.pic files)
 * and acts out a new session by clearing only the memory cache. It then checks which picture each
 * card shows: the kept one, a fresh decode after a change, or a decode past a damaged folder.
 */
#include "card_fixture.h"

#include "records/index_record.h"
#include "records/meeting.h"
#include "views/meetings_view.h"
#include "views/person_form.h"
#include "views/person_view.h"
#include "widgets/dd_image/drag_and_drop_image.h"
#include "widgets/dd_image/drag_and_drop_image_controller.h"
#include "widgets/dd_image/picture_cache.h"
#include "widgets/dd_image/picture_disk_cache.h"
#include "widgets/message_bar.h"
#include "widgets/views/attachments_view.h"
#include "widgets/views/links_view.h"
#include "widgets/views/notes_view.h"
#include "widgets/views/record_tabs.h"

#include "simple_editor_test.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QCalendarWidget>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>

using namespace cardtest;

namespace {

class PersonCardTest : public CardTest
{
protected:
    void TearDown() override
    {
        // Pictures still being kept must not land in the next test's folder
        // or bring back this one's.
        PictureCache::pool()->waitForDone();
        // The base teardown runs only after the pool has no picture work left.
        CardTest::TearDown();
    }

    PersonView *openPerson(const std::shared_ptr<Person> &person)
    {
        // qobject_cast yields nullptr when the card is not a PersonView. The expectation records
        // the failure, and the null is returned for the caller to check.
        auto *card = qobject_cast<PersonView *>(openCard(person));
        EXPECT_NE(card, nullptr);
        return card;
    }

    // Each step tolerates a missing widget, so this returns nullptr when there are no tabs, the
    // first page is not a scroll area, or the scroll area holds no PersonForm.
    static PersonForm *formOf(PersonView *card)
    {
        QTabWidget *tabs = tabsOf(card);
        auto *scroll = tabs ? qobject_cast<QScrollArea *>(tabs->widget(0)) : nullptr;
        return scroll ? qobject_cast<PersonForm *>(scroll->widget()) : nullptr;
    }

    // The form is returned even if the wait for loaded times out; the failed expectation marks the
    // test.
    PersonForm *openForm(const std::shared_ptr<Person> &person)
    {
        PersonForm *form = formOf(openPerson(person));
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(waitFor([&] { return form->loaded(); }));
        }
        return form;
    }

    // Tab pages are built only when first chosen, so the tab is selected before its content is
    // fetched.
    MeetingsView *openMeetings(PersonView *card)
    {
        QTabWidget *tabs = tabsOf(card);
        tabs->setCurrentIndex(2);
        return qobject_cast<MeetingsView *>(tabContent(tabs, 2));
    }

    // The record as the index holds it now.
    QString indexedTitle(const KSRecord &record)
    {
        // A missing index row gives a title no record can have, so a wait on a real title keeps
        // failing instead of dereferencing null.
        const auto row = store().getIndexRecord(record.id());
        return row ? row->title() : QStringLiteral("<not indexed>");
    }

    // Collects the target id of every link carrying the tag, in the record's link order; empty
    // when none carry it.
    QStringList linkTargets(const KSRecord &record, const QString &tag)
    {
        QStringList ids;
        for (const KSRecordLinkPtr &l : record.getLinksByTag(tag))
            ids.append(l->recordId());
        return ids;
    }

    // Synthesises a file drop at the middle of the target: on a 160 by 120 widget that is (80,
    // 60). The enter event goes first, the order a real drag delivers them in.
    static void drop(QWidget *target, const QStringList &files)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(QUrl::fromLocalFile(file));
        // Local paths become file URLs, the form in which a real drag carries files.
        mime.setUrls(urls);
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropped);
    }

    // The square is one colour, so any pixel read back, such as (5, 5) on the default 40 by 40, is
    // that colour. PNG is lossless, so the colour matches exactly.
    static QByteArray pngBytes(const QColor &colour, int side = 40)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Files are written into the fixture's temporary folder, which is removed together with the
    // fixture.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = _files.filePath(name);
        testsupport::writeAll(path, bytes);
        return path;
    }

    QTemporaryDir _files;
};

} // namespace

TEST_F(PersonCardTest, CardHasItsFiveTabsWithTheFormFirstAndAnUntypeableTitle)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    PersonView *card = openPerson(person);
    // The card's title is built from the names as "Last, First".
    EXPECT_EQ(card->typeLabel(), QStringLiteral("Person"));
    EXPECT_FALSE(card->titleEditable());
    EXPECT_EQ(card->title(), QStringLiteral("Smith, Anna"));
    QTabWidget *tabs = tabsOf(card);
    ASSERT_NE(tabs, nullptr);
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels.append(tabs->tabText(i));
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("Person"), QStringLiteral("Notes"), QStringLiteral("Meetings"),
                           QStringLiteral("Attachments"), QStringLiteral("Links")}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    PersonForm *form = formOf(card);
    ASSERT_NE(form, nullptr);
    // The form's key is the person's id with "_person_form" appended.
    EXPECT_EQ(form->key(), person->id() + QStringLiteral("_person_form"));

    // The other tabs are built when first chosen, each for this person, and
    // kept when the user comes back to them.
    for (int i = 1; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        EXPECT_EQ(tabContent(tabs, i), nullptr);
        tabs->setCurrentIndex(i);
        QWidget *content = tabContent(tabs, i);
        ASSERT_NE(content, nullptr);
        EXPECT_TRUE(content->isVisible());
        // Each tab is recognised by the class of its content and checked to belong to this person;
        // any other class fails the test.
        if (auto *notes = qobject_cast<NotesView *>(content))
            EXPECT_EQ(notes->id(), person->id());
        else if (auto *meetings = qobject_cast<MeetingsView *>(content))
            EXPECT_EQ(meetings->person(), person);
        else if (auto *attachments = qobject_cast<AttachmentsView *>(content))
            EXPECT_TRUE(attachments->attachmentsDir().endsWith(QStringLiteral("/person/") + person->id()));
        else if (auto *links = qobject_cast<LinksView *>(content))
            EXPECT_EQ(links->record(), person);
        else
            ADD_FAILURE() << "unexpected tab content " << content->metaObject()->className();
        // Leaving the tab and coming back must give the very same widget pointer, which shows the
        // page was kept and not built again.
        tabs->setCurrentIndex(0);
        tabs->setCurrentIndex(i);
        EXPECT_EQ(tabContent(tabs, i), content);
    }

    // Tapping the title does not open it for typing.
    QTest::mouseClick(card->titleLabel(), Qt::LeftButton);
    EXPECT_FALSE(card->isEditing());
}

TEST_F(PersonCardTest, EachFieldWritesItsPropertyAndTheTitleFollowsTheNames)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    // Opening the form wrote nothing.
    EXPECT_FALSE(person->hasPendingSave());
    EXPECT_EQ(form->firstName()->text(), QStringLiteral("Anna"));
    EXPECT_EQ(form->lastName()->text(), QStringLiteral("Smith"));

    // Each case pairs a field with a getter for the property that field should write. The lambdas
    // capture by reference and read the person at check time.
    struct Case
    {
        QLineEdit *field;
        std::function<QString()> property;
    };
    const std::vector<Case> cases = {
        {form->middleName(), [&] { return person->middleName(); }},
        {form->workTitle(), [&] { return person->workTitle(); }},
        {form->company(), [&] { return person->company(); }},
        {form->email(), [&] { return person->email(); }},
        {form->workPhone(), [&] { return person->workPhone(); }},
        {form->mobilePhone(), [&] { return person->mobilePhone(); }},
        {form->website(), [&] { return person->website(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        // These fields start empty for this person, so after typing "x1" the property is exactly
        // "x1". The check right after typing shows each keystroke reaches the record without
        // waiting for a store.
        QTest::keyClicks(c.field, QStringLiteral("x1"));
        EXPECT_EQ(c.property(), QStringLiteral("x1"));
    }
    // Moving the caret is not an edit.
    ASSERT_TRUE(waitFor([&] { return !person->hasPendingSave(); }));
    form->company()->setCursorPosition(0);
    EXPECT_FALSE(person->hasPendingSave());

    form->firstName()->clear();
    // The first name is cleared and retyped, so the title becomes "Smith, Bea"; after the last
    // name it is "Jones, Bea".
    QTest::keyClicks(form->firstName(), QStringLiteral("Bea"));
    EXPECT_EQ(person->firstName(), QStringLiteral("Bea"));
    EXPECT_EQ(person->title(), QStringLiteral("Smith, Bea"));
    form->lastName()->clear();
    QTest::keyClicks(form->lastName(), QStringLiteral("Jones"));
    EXPECT_EQ(person->title(), QStringLiteral("Jones, Bea"));
    // The index is updated after the record, so its title is polled until it follows.
    ASSERT_TRUE(waitFor([&] { return indexedTitle(*person) == QStringLiteral("Jones, Bea"); }));

    // What was typed reached the record file.
    const auto stored = std::dynamic_pointer_cast<Person>(KSRecord::getRecord(
        store().loadFile(*person)->readEntry(QStringLiteral("record")).value_or(QString()),
        RecordType::Person));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->company(), QStringLiteral("x1"));
    EXPECT_EQ(stored->website(), QStringLiteral("x1"));
    EXPECT_EQ(stored->lastName(), QStringLiteral("Jones"));
}

TEST_F(PersonCardTest, AMissingNameShowsAHintAndThePersonIsStoredOnlyWithBoth)
{
    auto person = std::make_shared<Person>();
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->firstNameHint()->isVisible());
    EXPECT_TRUE(form->lastNameHint()->isVisible());

    QTest::keyClicks(form->firstName(), QStringLiteral("Anna"));
    EXPECT_FALSE(form->firstNameHint()->isVisible());
    EXPECT_TRUE(form->lastNameHint()->isVisible());
    // Waiting 80 ms with only a first name, and still finding no index row, shows that one name
    // alone is not stored.
    QTest::qWait(80);
    EXPECT_EQ(store().getIndexRecord(person->id()), nullptr);

    QTest::keyClicks(form->lastName(), QStringLiteral("Smith"));
    EXPECT_FALSE(form->lastNameHint()->isVisible());
    // The person is indexed only once both names exist, with the title built from them.
    ASSERT_TRUE(waitFor([&] { return indexedTitle(*person) == QStringLiteral("Smith, Anna"); }));

    // Emptying a name brings its hint back.
    form->lastName()->clear();
    EXPECT_TRUE(form->lastNameHint()->isVisible());
}

TEST_F(PersonCardTest, NameHintsComeAndGoWithoutMovingAnyField)
{
    auto person = std::make_shared<Person>();
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    const QList<QWidget *> fields = {form->firstName(), form->middleName(), form->lastName(),
                                     form->workTitle(), form->manager(),    form->company(),
                                     form->email(),     form->workPhone(),  form->website(),
                                     form->birthday(),  form->picture()};
    // Each field's place is its top-left mapped into form coordinates plus its size, so any shift
    // or resize between hint states changes the list.
    const auto places = [&] {
        QList<QRect> rects;
        for (QWidget *field : fields)
            rects.append(QRect(field->mapTo(form, QPoint(0, 0)), field->size()));
        return rects;
    };
    const QList<QRect> before = places();
    ASSERT_TRUE(form->firstNameHint()->isVisible());
    ASSERT_TRUE(form->lastNameHint()->isVisible());

    // One hint goes, then the other, then both come back.
    const std::vector<std::pair<QLineEdit *, QString>> steps = {
        {form->firstName(), QStringLiteral("Anna")},
        {form->lastName(), QStringLiteral("Smith")},
        {form->firstName(), QString()},
        {form->lastName(), QString()},
    };
    for (const auto &[field, text] : steps) {
        SCOPED_TRACE(field->objectName().toStdString() + " = \"" + text.toStdString() + "\"");
        // setText sends no key events but still changes the text, which is what the hints follow.
        field->setText(text);
        // The layout settles on the next turns of the event loop.
        QTest::qWait(0);
        // Pending layout requests are delivered at once, so positions are read after the layout
        // has reacted to the hint change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(0);
        // Each hint is shown exactly when its field is empty.
        EXPECT_EQ(form->firstNameHint()->isVisible(), form->firstName()->text().isEmpty());
        EXPECT_EQ(form->lastNameHint()->isVisible(), form->lastName()->text().isEmpty());
        EXPECT_EQ(places(), before);
    }
}

TEST_F(PersonCardTest, ManagerIsAddedReplacedOpenedAndRemoved)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto boss = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto other = addPerson(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->manager()->text().isEmpty());
    // The manager field is read-only; a manager is set only through the search button.
    EXPECT_TRUE(form->manager()->isReadOnly());

    QTest::mouseClick(form->managerSearchButton(), Qt::LeftButton);
    // The search sheet is found as the current modal sheet and must offer only people.
    auto *search = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->type(), RecordType::Person);
    // The manager is chosen by its list title, in the "Last, First" form.
    chooseInSearch(QStringLiteral("Brown, Carl"));
    EXPECT_EQ(form->manager()->text(), QStringLiteral("Brown, Carl"));
    EXPECT_EQ(linkTargets(*person, LinkTag::Manager), QStringList{boss->id()});
    // A link change is stored at once.
    ASSERT_TRUE(waitFor([&] {
        const auto rows = store().getLinksBySourceAndTargetId(boss->id(), LinkTag::Manager);
        return rows.size() == 1 && rows[0]->id() == person->id();
    }));

    // A second choice replaces the first, and a plain link to the new
    // manager becomes the manager link.
    person->addLink(link(*other, LinkTag::Link));
    QTest::mouseClick(form->managerSearchButton(), Qt::LeftButton);
    chooseInSearch(QStringLiteral("Adams, Zoe"));
    EXPECT_EQ(form->manager()->text(), QStringLiteral("Adams, Zoe"));
    EXPECT_EQ(linkTargets(*person, LinkTag::Manager), QStringList{other->id()});
    EXPECT_EQ(person->links().size(), 1u);

    // Cancelling changes nothing.
    QTest::mouseClick(form->managerSearchButton(), Qt::LeftButton);
    auto *cancelled = qobject_cast<SearchRecordDialog *>(ModalSheet::current());
    ASSERT_NE(cancelled, nullptr);
    // The cancel button closes the sheet without a choice, leaving the manager as before.
    QTest::mouseClick(cancelled->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(linkTargets(*person, LinkTag::Manager), QStringList{other->id()});

    // Tapping the field opens the manager.
    QTest::mouseClick(form->manager(), Qt::LeftButton);
    // The tap on the field opens a record dialog on the current manager.
    RecordViewDialog *opened = openRecordDialog();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->id(), other->id());
    delete opened;

    // A new card on the same person shows the manager's name.
    PersonForm *again = openForm(person);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->manager()->text(), QStringLiteral("Adams, Zoe"));

    // Clearing removes every link to the former manager, whatever its tags.
    person->getLinkByTag(LinkTag::Manager)->addTag(LinkTag::Link);
    QTest::mouseClick(form->managerClearButton(), Qt::LeftButton);
    EXPECT_TRUE(form->manager()->text().isEmpty());
    EXPECT_TRUE(person->links().empty());
    // The store is polled until it holds no link to the former manager at all.
    ASSERT_TRUE(waitFor([&] { return store().getLinksBySourceAndTargetId(other->id()).empty(); }));
    // With no manager, tapping the field opens nothing.
    QTest::mouseClick(form->manager(), Qt::LeftButton);
    EXPECT_EQ(ModalSheet::current(), nullptr);
}

TEST_F(PersonCardTest, ManagerMissingFromTheIndexLeavesTheFieldEmptyAndThePictureStillLoads)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    // This person is never stored, so the link points at an id the index does not know.
    auto gone = std::make_shared<Person>();
    person->assignLinks({link(*gone, LinkTag::Manager)});
    store().storeRecord(*person);
    const QByteArray picture = pngBytes(Qt::red);
    store().storeAttachment(person->id(), QString::fromLatin1(picture.toBase64()));

    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->manager()->text().isEmpty());
    // The controller holds the bytes decoded from the stored Base64, identical to the PNG written.
    ASSERT_TRUE(form->pictureController()->imageData().has_value());
    EXPECT_EQ(*form->pictureController()->imageData(), picture);
    ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Picture; }));
    // Loading the picture did not store it again.
    EXPECT_FALSE(person->hasPendingSave());
}

TEST_F(PersonCardTest, ACardShowsThePictureStoredWhenItOpens)
{
    // The decoded picture is kept between cards; a new picture of the same
    // person must not be taken for the old one.
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    // Red, blue, then red again. A decoded picture kept by person alone would make the second or
    // third card show the previous colour.
    for (const QColor &colour : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::red)}) {
        SCOPED_TRACE(colour.name().toStdString());
        const QByteArray picture = pngBytes(colour);
        store().storeAttachment(person->id(), QString::fromLatin1(picture.toBase64()));
        PersonView *card = openPerson(person);
        PersonForm *form = formOf(card);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(waitFor([&] { return form->loaded(); }));
        EXPECT_EQ(form->pictureController()->imageData(), picture);
        ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Picture; }));
        EXPECT_EQ(form->picture()->displayedImage().pixelColor(5, 5), colour);
        // Each card is deleted before the next attachment is stored, so every opening starts a
        // fresh card.
        delete card;
    }
    EXPECT_FALSE(person->hasPendingSave());
}

TEST_F(PersonCardTest, AStoredPictureThatIsNotBase64IsNotShownAndStaysStored)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    // The text includes a space and "!", which are not Base64 characters.
    store().storeAttachment(person->id(), QStringLiteral("not Base64!"));
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->pictureController()->imageData().has_value());
    EXPECT_EQ(form->picture()->shows(), DragAndDropImage::Shows::Placeholder);
    // The unreadable text stays exactly as stored; opening the card does not replace it.
    EXPECT_EQ(store().getAttachment(person->id()), QStringLiteral("not Base64!"));
}

TEST_F(PersonCardTest, APictureDroppedWhileTheStoredOneLoadsIsStoredAndKept)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    const QByteArray old = pngBytes(Qt::red);
    store().storeAttachment(person->id(), QString::fromLatin1(old.toBase64()));

    // Every worker is kept busy, so the stored picture is still loading when
    // the new one comes in.
    QThreadPool *pool = PictureCache::pool();
    QSemaphore release;
    // One blocking task per pool thread, each waiting on the semaphore. The card's picture load
    // can then only queue behind them.
    const int workers = pool->maxThreadCount();
    for (int i = 0; i < workers; ++i)
        pool->start([&release] { release.acquire(); });
    PersonForm *form = formOf(openPerson(person));
    ASSERT_NE(form, nullptr);
    // After 20 ms the form still is not loaded, which shows the load is held up and not merely
    // slow.
    QTest::qWait(20);
    EXPECT_FALSE(form->loaded());
    const QByteArray dropped = pngBytes(Qt::green);
    // Setting the image data directly stands in for a drop arriving while the stored picture is
    // still queued.
    form->pictureController()->setImageData(dropped);
    // All blockers are freed at once and the queued load runs after the new picture. The checks
    // below show that the late load does not overwrite the newer bytes, in memory or in the store.
    release.release(workers);

    ASSERT_TRUE(waitFor([&] { return form->loaded(); }));
    EXPECT_EQ(form->pictureController()->imageData(), dropped);
    EXPECT_EQ(store().getAttachment(person->id()), QString::fromLatin1(dropped.toBase64()));
    ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Picture; }));
    EXPECT_EQ(form->picture()->displayedImage().pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(PersonCardTest, BirthdayIsSetThroughThePicker)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->birthday()->isReadOnly());

    QTest::mouseClick(form->birthdayButton(), Qt::LeftButton);
    QCalendarWidget *picker = form->birthdayPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    // With no birthday set the picker opens on today.
    EXPECT_EQ(picker->selectedDate(), QDate::currentDate());
    EXPECT_EQ(picker->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(picker->maximumDate(), QDate(2100, 1, 1));

    // Dismissing the picker changes nothing.
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_TRUE(
        waitFor([&] { return form->birthdayPicker() == nullptr || !form->birthdayPicker()->isVisible(); }));
    EXPECT_TRUE(person->birthday().isEmpty());

    // Picking a day with the keyboard, as a user would: select and confirm.
    QTest::mouseClick(form->birthdayButton(), Qt::LeftButton);
    picker = form->birthdayPicker();
    ASSERT_NE(picker, nullptr);
    // setSelectedDate only moves the selection; the Return key on the calendar's table view, found
    // by object name, confirms it as a user would.
    picker->setSelectedDate(QDate(1984, 2, 29));
    auto *view = picker->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Return);
    // The birthday is kept as text in year-month-day form with two-digit month and day.
    EXPECT_EQ(form->birthday()->text(), QStringLiteral("1984-02-29"));
    EXPECT_EQ(person->birthday(), QStringLiteral("1984-02-29"));
    EXPECT_TRUE(
        waitFor([&] { return form->birthdayPicker() == nullptr || !form->birthdayPicker()->isVisible(); }));

    // The picker opens on the birthday already set; a click picks a day.
    QTest::mouseClick(form->birthdayButton(), Qt::LeftButton);
    picker = form->birthdayPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selectedDate(), QDate(1984, 2, 29));
    view = picker->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    // The cell of the 1st of the month shown.
    QModelIndex first;
    for (int r = 0; r < view->model()->rowCount() && !first.isValid(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QModelIndex index = view->model()->index(r, c);
            if (index.data().toString() == QStringLiteral("1")) {
                first = index;
                break;
            }
        }
    ASSERT_TRUE(first.isValid());
    // One click on the middle of that cell picks the day at once, making the birthday the 1st of
    // the same month.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    EXPECT_EQ(person->birthday(), QStringLiteral("1984-02-01"));
}

TEST_F(PersonCardTest, WebsiteIsOpenedOrTheMessageBarSaysWhy)
{
    UrlCatcher catcher;
    // The catcher's "open" slot receives every http and https URL that QDesktopServices is asked
    // to open, so no browser starts. The handlers are removed at the end of the test.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);

    struct Case
    {
        QString typed;
        QString opened;  // empty: nothing opened
        QString message; // empty: no message
    };
    const std::vector<Case> cases = {
        {QStringLiteral("example.com/about"), QStringLiteral("https://example.com/about"), {}},
        {QStringLiteral("http://example.com"), QStringLiteral("http://example.com"), {}},
        {QStringLiteral("https://example.com/a?b=c"), QStringLiteral("https://example.com/a?b=c"), {}},
        {QString(), {}, QStringLiteral("Invalid URL")},
        {QStringLiteral("http://exa mple.com"), {}, QStringLiteral("Could not launch http://exa mple.com")},
        {QStringLiteral("[::1"), {}, QStringLiteral("Could not launch https://[::1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        catcher.urls.clear();
        // Any message bar left by the previous case is deleted, so each case sees only its own
        // message; with no bar this deletes a null pointer and does nothing.
        delete MessageBar::current(&_window);
        form->website()->setText(c.typed);
        QTest::mouseClick(form->websiteButton(), Qt::LeftButton);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(catcher.urls.isEmpty());
        } else {
            ASSERT_EQ(catcher.urls.size(), 1);
            EXPECT_EQ(catcher.urls[0].toString(), c.opened);
        }
        MessageBar *bar = MessageBar::current(&_window);
        EXPECT_EQ(bar ? bar->text() : QString(), c.message);
        // Opening never changes what is stored.
        EXPECT_EQ(person->website(), c.typed);
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

TEST_F(PersonCardTest, DroppedPictureIsStoredAndReadsBackTheSameBytes)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    // The picture field is a square of pictureSize on each side.
    EXPECT_EQ(form->picture()->size(), QSize(PersonForm::pictureSize, PersonForm::pictureSize));
    EXPECT_EQ(form->picture()->shows(), DragAndDropImage::Shows::Placeholder);

    const QByteArray first = pngBytes(Qt::blue);
    const QString firstPath = writeFile(QStringLiteral("a.png"), first);
    const QString second = writeFile(QStringLiteral("b.png"), pngBytes(Qt::green));
    const QString third = writeFile(QStringLiteral("c.txt"), "text");
    // Three files are dropped at once: two pictures and a text file. Only the first is used, as
    // the stored bytes show.
    drop(form->picture(), {firstPath, second, third});
    ASSERT_TRUE(waitFor([&] { return store().getAttachment(person->id()).has_value(); }));
    const QString stored = *store().getAttachment(person->id());
    EXPECT_EQ(QByteArray::fromBase64(stored.toLatin1()), first);
    // The stored text is exactly the Base64 of the file's bytes, so the file is stored as dropped
    // and not re-encoded.
    EXPECT_EQ(stored, QString::fromLatin1(first.toBase64()));
    ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Picture; }));
    EXPECT_EQ(form->picture()->displayedImage().pixelColor(5, 5), QColor(Qt::blue));

    // The "record" entry is untouched by the picture.
    EXPECT_EQ(KSRecord::getRecord(*store().loadFile(*person)->readEntry(QStringLiteral("record")),
                                  RecordType::Person)
                  ->title(),
              QStringLiteral("Smith, Anna"));

    // A text file replaces the picture with bytes that do not display,
    // and they are still stored.
    drop(form->picture(), {third});
    // This is the Base64 of the four bytes written to c.txt. Shows::Nothing, unlike the
    // placeholder, marks data that is present but does not display.
    ASSERT_TRUE(waitFor([&] { return store().getAttachment(person->id()) == QStringLiteral("dGV4dA=="); }));
    ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Nothing; }));
}

TEST_F(PersonCardTest, PictureOfAPersonNotYetStoredFollowsTheFirstSave)
{
    auto person = std::make_shared<Person>();
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    const QByteArray bytes = pngBytes(Qt::yellow);
    drop(form->picture(), {writeFile(QStringLiteral("p.png"), bytes)});
    // The picture is held in memory while the person has no names. The message bar tells why
    // nothing is stored yet.
    ASSERT_TRUE(waitFor([&] { return form->pictureController()->imageData().has_value(); }));
    MessageBar *bar = MessageBar::current(&_window);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("The picture is stored once the person has a first and last name"));
    EXPECT_FALSE(store().getAttachment(person->id()).has_value());

    QTest::keyClicks(form->firstName(), QStringLiteral("Anna"));
    QTest::keyClicks(form->lastName(), QStringLiteral("Smith"));
    // Typing both names triggers the person's first store, and the held picture is stored after
    // it.
    ASSERT_TRUE(waitFor([&] { return store().getAttachment(person->id()).has_value(); }));
    EXPECT_EQ(QByteArray::fromBase64(store().getAttachment(person->id())->toLatin1()), bytes);
}

TEST_F(PersonCardTest, APictureGivenBeforeTheFirstSaveShowsOnEveryCardOfThePerson)
{
    // A new person, open in two cards: one live object.
    auto person = std::make_shared<Person>();
    PersonView *firstCard = openPerson(person);
    PersonForm *first = formOf(firstCard);
    PersonForm *second = openForm(person);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(waitFor([&] { return first->loaded(); }));
    const QByteArray bytes = pngBytes(Qt::yellow);
    // Polls until the form has these bytes, shows a picture, and that picture is yellow at (5, 5).
    const auto shows = [&](PersonForm *form) {
        return waitFor([&] {
            const QImage &image = form->picture()->displayedImage();
            return form->pictureController()->imageData() == bytes &&
                   form->picture()->shows() == DragAndDropImage::Shows::Picture && !image.isNull() &&
                   image.pixelColor(5, 5) == QColor(Qt::yellow);
        });
    };

    drop(first->picture(), {writeFile(QStringLiteral("p.png"), bytes)});
    EXPECT_TRUE(shows(first));
    EXPECT_TRUE(shows(second));
    // A card opened later shows it too.
    PersonForm *third = openForm(person);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(shows(third));
    // The picture still is not in the store, since the person has no names yet.
    EXPECT_FALSE(store().getAttachment(person->id()).has_value());

    // The card it was dropped on goes before the names are filled in: the
    // picture still follows the person's first save, written once.
    delete firstCard;
    QTest::keyClicks(second->firstName(), QStringLiteral("Anna"));
    QTest::keyClicks(second->lastName(), QStringLiteral("Smith"));
    ASSERT_TRUE(waitFor([&] { return store().getAttachment(person->id()).has_value(); }));
    EXPECT_EQ(QByteArray::fromBase64(store().getAttachment(person->id())->toLatin1()), bytes);
    // After the first save the held picture is cleared from the person, so it is written only
    // once.
    EXPECT_FALSE(person->unstoredPicture().has_value());
    EXPECT_TRUE(shows(second));
    EXPECT_TRUE(shows(third));
}

TEST_F(PersonCardTest, UnusablePictureFilesLeaveThePictureAndSayWhy)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    const QByteArray kept = pngBytes(Qt::red);
    store().storeAttachment(person->id(), QString::fromLatin1(kept.toBase64()));
    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);

    const QString huge = _files.filePath(QStringLiteral("huge.png"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: no 50 MB are written.
        ASSERT_TRUE(file.resize(DragAndDropImage::maxFileBytes + 1));
    }
    struct Case
    {
        QString path;
        QString message;
    };
    const std::vector<Case> cases = {
        {huge, QStringLiteral("The picture huge.png is too large: 50.0 MB, at most 50 MB")},
        {_files.filePath(QStringLiteral("missing.png")),
         QStringLiteral("Could not read the picture missing.png: No such file or directory")},
        {writeFile(QStringLiteral("empty.png"), QByteArray()),
         QStringLiteral("The picture empty.png is empty")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new spy per case, created before the drop, so each wait sees only that case's refusal
        // within 3000 ms.
        QSignalSpy refused(form->picture(), &DragAndDropImage::fileRefused);
        drop(form->picture(), {c.path});
        ASSERT_TRUE(refused.wait(3000));
        MessageBar *bar = MessageBar::current(&_window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), c.message);
        // The reason fits on one line of the bar.
        EXPECT_FALSE(bar->text().contains(QLatin1Char('\n')));
        // After every refused file the controller and the store still hold the earlier picture
        // unchanged.
        EXPECT_EQ(*form->pictureController()->imageData(), kept);
        EXPECT_EQ(store().getAttachment(person->id()), QString::fromLatin1(kept.toBase64()));
    }
}

TEST_F(PersonCardTest, MeetingsTabListsTheActiveMeetingsAttendedAndOpensThem)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto other = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    // Stores a meeting with the given title, activity, creation time and a single link to one
    // person with one tag.
    const auto meeting = [&](const QString &title, const std::shared_ptr<Person> &who, const QString &tag,
                             bool active, const QDateTime &when) {
        auto m = std::make_shared<Meeting>();
        m->assignTitle(title);
        m->assignCreated(when.toMSecsSinceEpoch());
        m->assignActive(active);
        m->assignLinks({link(*who, tag)});
        store().storeRecord(*m);
        return m;
    };
    auto kickoff = meeting(QStringLiteral("Kickoff"), person, LinkTag::Attendee, true,
                           QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    auto review = meeting(QStringLiteral("Review"), person, LinkTag::Attendee, true,
                          QDateTime(QDate(2024, 11, 20), QTime(9, 0)));
    // Of these five meetings only the first two belong in the list: one is inactive, one links the
    // person with a plain tag, and one has another attendee.
    meeting(QStringLiteral("Cancelled"), person, LinkTag::Attendee, false, QDateTime::currentDateTime());
    meeting(QStringLiteral("Mentioned"), person, LinkTag::Link, true, QDateTime::currentDateTime());
    meeting(QStringLiteral("Someone else's"), other, LinkTag::Attendee, true, QDateTime::currentDateTime());

    PersonView *card = openPerson(person);
    MeetingsView *tab = openMeetings(card);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(waitFor([&] { return tab->isLoaded(); }));
    // The model tester checks the model's consistency throughout the test and reports problems as
    // warnings, not failures.
    QAbstractItemModelTester tester(tab->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    MeetingsModel *model = tab->model();
    ASSERT_EQ(model->rowCount(), 2);
    QStringList titles;
    for (int r = 0; r < model->rowCount(); ++r)
        titles.append(model->index(r, MeetingsModel::TitleColumn).data().toString());
    // The titles are sorted before comparing, since the test does not fix the row order.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Kickoff"), QStringLiteral("Review")}));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Title"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Date"));
    // The row of the first meeting is found by id, and the other row is 1 minus it; dates show as
    // month/day/year.
    const int kickoffRow = model->idAt(0) == kickoff->id() ? 0 : 1;
    EXPECT_EQ(model->index(kickoffRow, MeetingsModel::DateColumn).data().toString(),
              QStringLiteral("03/05/2024"));
    EXPECT_EQ(model->index(1 - kickoffRow, MeetingsModel::DateColumn).data().toString(),
              QStringLiteral("11/20/2024"));
    // Titles are underlined to mark them as things that can be opened.
    EXPECT_TRUE(model->index(0, MeetingsModel::TitleColumn).data(Qt::FontRole).value<QFont>().underline());
    EXPECT_TRUE(tab->table()->isVisible());
    EXPECT_FALSE(tab->emptyLabel()->isVisible());

    // A tap on a title opens that meeting, not the person.
    QTableView *table = tab->table();
    const QModelIndex title = model->index(kickoffRow, MeetingsModel::TitleColumn);
    // A click on the middle of the title cell opens a record dialog on that meeting.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(title).center());
    RecordViewDialog *opened = openRecordDialog();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->id(), kickoff->id());
    delete opened;

    // The list is not refreshed while the tab lives.
    review->removeLink(person->id());
    EXPECT_EQ(model->rowCount(), 2);

    // A person who attends nothing.
    PersonView *lonely = openPerson(other);
    MeetingsView *none = openMeetings(lonely);
    ASSERT_TRUE(waitFor([&] { return none->isLoaded(); }));
    // "Someone else's" lists other as attendee; it is theirs.
    EXPECT_EQ(none->model()->rowCount(), 1);
    auto nobody = addPerson(QStringLiteral("No"), QStringLiteral("Body"));
    MeetingsView *empty = openMeetings(openPerson(nobody));
    ASSERT_TRUE(waitFor([&] { return empty->isLoaded(); }));
    EXPECT_EQ(empty->model()->rowCount(), 0);
    // With no rows the empty label is shown with its text.
    EXPECT_TRUE(empty->emptyLabel()->isVisible());
    EXPECT_EQ(empty->emptyLabel()->text(), QStringLiteral("No meetings found."));
}

namespace {

// The cards of a person whose picture is kept between sessions in the
// profile's cache folder.
class PersonPictureCacheTest : public PersonCardTest
{
protected:
    void TearDown() override
    {
        // The disk folder is reset and the memory cache cleared before the base teardown drains
        // the pool and cleans up.
        PictureDiskCache::setFolder(std::nullopt);
        PictureCache::clear();
        PersonCardTest::TearDown();
    }

    // What a new session of the program starts with: nothing in memory.
    static void newSession() { PictureCache::clear(); }

    // BMP is uncompressed, so two squares of the same side in different colours give byte arrays
    // of equal size. One can then replace the other in place in a record file.
    static QByteArray bmpBytes(const QColor &colour, int side = 200)
    {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        return bytes;
    }

    // A photograph-like picture larger than the field.
    static QByteArray jpegBytes()
    {
        // At 480 by 360 the picture is larger than the field, so showing it means decoding to the
        // smaller display box.
        QImage image(480, 360, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, (x * y) % 256, y % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        return bytes;
    }

    QString recordFile(const Person &person) { return store().recordFilePath(person.type(), person.id()); }

    // The key of the picture in the person's file now, as a card reads it.
    PictureDiskCache::Key keyNow(const Person &person, QSize box)
    {
        const QString path = recordFile(person);
        const PictureDiskCache::Stamp stamp = PictureDiskCache::stampOf(path);
        TextFileSystem file(path, TextFileSystem::OpenMode::ReadOnly);
        const auto key = PictureDiskCache::keyOf(file, stamp, QFileInfo(store().path()).absoluteFilePath(),
                                                 person.id(), box);
        file.close();
        EXPECT_TRUE(key.has_value());
        return key.value_or(PictureDiskCache::Key{});
    }

    void closeCards()
    {
        // Only PersonViews that are direct children of the window are deleted. Posted deferred
        // deletes are then run so objects queued with deleteLater go as well.
        qDeleteAll(_window.findChildren<PersonView *>(Qt::FindDirectChildrenOnly));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList keptFiles() const
    {
        // Lists the .pic files in the cache folder.
        return QDir(PictureDiskCache::folder()).entryList({QStringLiteral("*.pic")}, QDir::Files);
    }

    // Opens the person's card and collects the colour at the middle of
    // every picture its field shows, until the card has loaded.
    PersonForm *openWatching(const std::shared_ptr<Person> &person, QList<QColor> &colours)
    {
        PersonView *card = openPerson(person);
        PersonForm *form = formOf(card);
        if (!form)
            return nullptr;
        DragAndDropImage *field = form->picture();
        const auto note = [field, &colours] {
            const QImage &image = field->displayedImage();
            if (field->shows() == DragAndDropImage::Shows::Picture && !image.isNull())
                colours.append(image.pixelColor(image.width() / 2, image.height() / 2));
        };
        // What the field showed before the watch began counts too.
        note();
        QObject::connect(field, &DragAndDropImage::pictureShown, field, note);
        EXPECT_TRUE(waitFor([&] { return form->loaded(); }));
        return form;
    }
};

} // namespace

TEST_F(PersonPictureCacheTest, ANewSessionShowsThePictureKeptOnDiskAsAFreshDecodeShowsIt)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    const QByteArray picture = jpegBytes();
    store().storeAttachment(person->id(), QString::fromLatin1(picture.toBase64()));

    PersonForm *form = openForm(person);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Picture; }));
    // The fresh decode uses the field's own box, and both images are converted to RGB32 so only
    // the pixels are compared.
    const QSize box = form->picture()->displayBox();
    const QImage fresh = PictureCache::decode(picture, box).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(form->picture()->displayedImage().convertToFormat(QImage::Format_RGB32), fresh);
    // Kept on disk once decoded, and as decoded.
    ASSERT_TRUE(waitFor([&] { return keptFiles().size() == 1; }));
    newSession();
    const PictureDiskCache::Key key = keyNow(*person, box);
    const std::optional<PictureDiskCache::Kept> kept =
        PictureDiskCache::find(PictureDiskCache::folder(), key);
    ASSERT_TRUE(kept.has_value());
    // current is true because the person's file has not changed since the picture was kept.
    EXPECT_TRUE(kept->current);
    EXPECT_EQ(kept->image.convertToFormat(QImage::Format_RGB32), fresh);
    closeCards();

    // The next session shows what is kept and decodes nothing: a kept
    // picture marked by the test is what the card shows, first and last.
    QImage marked = fresh;
    marked.fill(Qt::magenta);
    ASSERT_TRUE(PictureDiskCache::insert(PictureDiskCache::folder(), key, marked,
                                         PictureDiskCache::textHash(picture.toBase64())));
    newSession();
    QList<QColor> colours;
    form = openWatching(person, colours);
    ASSERT_NE(form, nullptr);
    // The controller still holds the real JPEG bytes; only what is displayed comes from the disk
    // copy.
    EXPECT_EQ(form->pictureController()->imageData(), picture);
    ASSERT_FALSE(colours.isEmpty());
    for (const QColor &colour : colours)
        EXPECT_EQ(colour, QColor(Qt::magenta));
    EXPECT_FALSE(person->hasPendingSave());
}

TEST_F(PersonPictureCacheTest, AChangedPictureNeverShowsTheOneKeptBefore)
{
    const QByteArray red = bmpBytes(Qt::red);
    const QByteArray blue = bmpBytes(Qt::blue);
    // Equal sizes make the in-place replacement in the second case possible.
    ASSERT_EQ(red.size(), blue.size());
    struct Case
    {
        const char *name;
        std::function<void(PersonCardTest &, Person &, PersonForm *)> change;
    };
    const std::vector<Case> cases = {
        {"a picture dropped on the card",
         [&](PersonCardTest &, Person &person, PersonForm *form) {
             QTemporaryDir dir;
             const QString path = dir.filePath(QStringLiteral("blue.bmp"));
             testsupport::writeAll(path, blue);
             drop(form->picture(), {path});
             ASSERT_TRUE(waitFor([&] {
                 return AppState::instance().store().getAttachment(person.id()) ==
                        QString::fromLatin1(blue.toBase64());
             }));
         }},
        {"the record file written anew by another program, the picture in the same place",
         [&](PersonCardTest &, Person &person, PersonForm *) {
             const QString path = AppState::instance().store().recordFilePath(person.type(), person.id());
             QByteArray bytes = testsupport::readAll(path);
             // The red picture's Base64 is found in the raw file and overwritten at the same
             // offset with the blue one's, which has the same length.
             const qsizetype at = bytes.indexOf(red.toBase64());
             ASSERT_GE(at, 0);
             bytes.replace(at, blue.toBase64().size(), blue.toBase64());
             // The 5 ms wait and the write to a side file followed by remove and rename make the
             // change a new file at the same path, of the same size.
             QTest::qWait(5);
             testsupport::writeAll(path + QStringLiteral(".new"), bytes);
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(path + QStringLiteral(".new"), path));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new person per case, so the cases share no record file and no kept entry.
        auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
        store().storeAttachment(person->id(), QString::fromLatin1(red.toBase64()));
        newSession();
        QList<QColor> colours;
        PersonForm *form = openWatching(person, colours);
        ASSERT_NE(form, nullptr);
        ASSERT_FALSE(colours.isEmpty());
        EXPECT_EQ(colours.last(), QColor(Qt::red));
        // The change must override a picture already kept on disk, so the test waits for one to
        // exist first.
        ASSERT_TRUE(waitFor([&] { return !keptFiles().isEmpty(); }));

        c.change(*this, *person, form);
        closeCards();
        // In the first session after the change the old entry must not be used. In the second the
        // newly kept one is. Every picture shown in both must be blue, and a kept entry must exist
        // for the key as the file is now.
        for (int session = 0; session < 2; ++session) {
            SCOPED_TRACE(session == 0 ? "the next session" : "the one after");
            newSession();
            colours.clear();
            form = openWatching(person, colours);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->pictureController()->imageData(), blue);
            ASSERT_FALSE(colours.isEmpty());
            for (const QColor &colour : colours)
                EXPECT_EQ(colour, QColor(Qt::blue));
            ASSERT_TRUE(waitFor([&] {
                return PictureDiskCache::find(PictureDiskCache::folder(),
                                              keyNow(*person, form->picture()->displayBox()))
                    .has_value();
            }));
            closeCards();
        }
    }
}

TEST_F(PersonPictureCacheTest, ADamagedOrUnwritableCacheStillShowsThePicture)
{
    const QByteArray red = bmpBytes(Qt::red);
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    store().storeAttachment(person->id(), QString::fromLatin1(red.toBase64()));
    QList<QColor> colours;
    ASSERT_NE(openWatching(person, colours), nullptr);
    ASSERT_TRUE(waitFor([&] { return keptFiles().size() == 1; }));
    closeCards();
    // The single kept file's path and its full bytes are saved, so rewrites can be compared with
    // them.
    const QString kept = QDir(PictureDiskCache::folder()).filePath(keptFiles().first());
    const QByteArray whole = testsupport::readAll(kept);

    QTemporaryDir elsewhere;
    // The blocker is a plain file, so no folder can be created under it.
    const QString blocker = elsewhere.filePath(QStringLiteral("a-file"));
    testsupport::writeAll(blocker, "x");
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
        bool keptAfter;
    };
    // The cases run in order and their damage adds up; the third also moves the folder for the
    // rest of the test. keptAfter says whether the kept file should be written again whole.
    const std::vector<Case> cases = {
        {"cut short", [&] { testsupport::writeAll(kept, whole.left(whole.size() - 40)); }, true},
        {"garbage", [&] { testsupport::writeAll(kept, QByteArray(whole.size(), 'z')); }, true},
        // A folder inside a file can be made by nobody.
        {"a folder that cannot be written",
         [&] {
             QFile::remove(kept);
             PictureDiskCache::setFolder(blocker + QStringLiteral("/pictures"));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        newSession();
        colours.clear();
        PersonForm *form = openWatching(person, colours);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->pictureController()->imageData(), red);
        ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Picture; }));
        EXPECT_EQ(form->picture()->displayedImage().pixelColor(5, 5), QColor(Qt::red));
        for (const QColor &colour : colours)
            EXPECT_EQ(colour, QColor(Qt::red));
        if (c.keptAfter) {
            // Decoded again and kept whole again.
            ASSERT_TRUE(waitFor([&] { return testsupport::readAll(kept) == whole; }));
        }
        closeCards();
    }
    // The folder under the file was never created.
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/pictures")));
}

TEST_F(PersonPictureCacheTest, APictureStoredFromOneCardShowsOnEveryCardOfThePerson)
{
    auto person = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    store().storeAttachment(person->id(), QString::fromLatin1(pngBytes(Qt::red).toBase64()));
    PersonForm *journal = openForm(person);
    ASSERT_NE(journal, nullptr);
    const QSize box = journal->picture()->displayBox();
    // True only when the disk copy under the current key is current and shows the given colour.
    const auto keptNow = [&](const QColor &colour) {
        const auto kept = PictureDiskCache::find(PictureDiskCache::folder(), keyNow(*person, box));
        return kept && kept->current && kept->image.pixelColor(5, 5) == colour;
    };

    // A dropped picture is kept on disk as the card shows it, so that no
    // later session decodes it.
    const QByteArray blue = pngBytes(Qt::blue);
    drop(journal->picture(), {writeFile(QStringLiteral("blue.png"), blue)});
    // The memory cache is cleared on every poll, so only a copy written to disk can satisfy the
    // check.
    ASSERT_TRUE(waitFor([&] {
        newSession();
        return keptNow(Qt::blue);
    }));

    // Two cards of the person side by side (the journal's and a nested
    // one), then a record dialog's card over them: one live person.
    PersonForm *beside = openForm(person);
    ASSERT_NE(beside, nullptr);
    std::vector<PersonForm *> forms = {journal, beside};
    // Polls each form in turn until its bytes, its state and its pixel at (5, 5) all match the
    // latest picture.
    const auto showsEverywhere = [&](const QByteArray &bytes, const QColor &colour) {
        for (PersonForm *form : forms) {
            SCOPED_TRACE(form == journal  ? "the journal's card"
                         : form == beside ? "the card beside"
                                          : "the dialog's");
            EXPECT_TRUE(waitFor([&] {
                const QImage &image = form->picture()->displayedImage();
                return form->pictureController()->imageData() == bytes &&
                       form->picture()->shows() == DragAndDropImage::Shows::Picture && !image.isNull() &&
                       image.pixelColor(5, 5) == colour;
            }));
        }
    };
    showsEverywhere(blue, Qt::blue);
    const QByteArray green = pngBytes(Qt::green);
    drop(beside->picture(), {writeFile(QStringLiteral("green.png"), green)});
    showsEverywhere(green, Qt::green);
    const QByteArray cyan = pngBytes(Qt::cyan);
    drop(journal->picture(), {writeFile(QStringLiteral("cyan.png"), cyan)});
    showsEverywhere(cyan, Qt::cyan);

    // A record dialog opened by id must load the same live person, so its card joins the set that
    // must follow each change.
    RecordViewDialog::show(person->id(), &_window);
    RecordViewDialog *opened = openRecordDialog();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(waitFor([&] { return opened->loadState() == RecordViewDialog::LoadState::Loaded; }));
    EXPECT_EQ(opened->record(), person);
    auto *dialogCard = qobject_cast<PersonView *>(opened->recordView());
    ASSERT_NE(dialogCard, nullptr);
    PersonForm *dialog = formOf(dialogCard);
    ASSERT_NE(dialog, nullptr);
    forms.push_back(dialog);
    const QByteArray magenta = pngBytes(Qt::magenta);
    drop(dialog->picture(), {writeFile(QStringLiteral("magenta.png"), magenta)});
    showsEverywhere(magenta, Qt::magenta);
    // Stored by anything else that stores through the store.
    const QByteArray yellow = pngBytes(Qt::yellow);
    // Storing through the store, with no card involved, must still update every open card.
    store().storeAttachment(person->id(), QString::fromLatin1(yellow.toBase64()));
    showsEverywhere(yellow, Qt::yellow);
    EXPECT_EQ(store().getAttachment(person->id()), QString::fromLatin1(yellow.toBase64()));
    // None of the picture changes left the person with a pending save.
    EXPECT_FALSE(person->hasPendingSave());
}

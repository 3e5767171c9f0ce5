// Pictures of the person and organisation cards, in a light and a dark
// theme, written when TESSARY_SHOTS names a folder.
#include "card_fixture.h"

#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/task.h"
#include "views/meetings_view.h"
#include "views/organization_tab.h"
#include "views/person_form.h"
#include "widgets/dd_image/drag_and_drop_image.h"
#include "widgets/dd_image/picture_cache.h"
#include "widgets/views/record_tabs.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollArea>
#include <iostream>

using namespace cardtest;

namespace {

// A made-up portrait: a gradient backdrop with a head and shoulders.
QByteArray portrait()
{
    // The picture is 600 by 800, a 3:4 portrait. The gradient is filled over the whole image
    // before anything else is drawn.
    QImage image(600, 800, QImage::Format_RGB32);
    QPainter p(&image);
    // The gradient runs from y 0 to y 800, the full height, so it changes colour top to bottom
    // only and each row is one colour.
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(0x5B, 0x8D, 0xB8));
    sky.setColorAt(1, QColor(0xD9, 0xA4, 0x6B));
    p.fillRect(image.rect(), sky);
    // Antialiasing is switched on after the backdrop fill, so it only smooths the two shapes.
    // NoPen leaves the shapes without an outline.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0x2E, 0x2A));
    // The head ellipse is centred at (300, 330) with radii 140 and 170, so it spans x 160 to 440
    // and y 160 to 500.
    p.drawEllipse(QPointF(300, 330), 140, 170);
    // The rectangle spans y 560 to 960 and the image ends at 800. Only its upper rounded corners
    // show, which reads as shoulders cut off by the frame.
    p.drawRoundedRect(QRectF(90, 560, 420, 400), 160, 160);
    // The painter is ended before the image is saved, so no painting is still tied to the image
    // while it is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded as JPEG at quality 90 into the in-memory buffer. The callers turn
    // these bytes into Base64 text to store as a person's attachment.
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// Fixture for writing pictures: each test sets _dir from the environment and then calls shoot for
// every picture it wants.
class CardShots : public CardTest
{
protected:
    void shoot(RecordView *card, const QString &name)
    {
        // The window is repainted and events run for 50 ms before the grab. This lets pending
        // layout and painting settle. grab renders only the given card, and the file type follows
        // the ".png" suffix.
        _window.repaint();
        QTest::qWait(50);
        card->grab().save(_dir.filePath(name + QStringLiteral(".png")));
    }
    // Empty until a test assigns it, so shoot must only be called after the test has set the
    // target folder.
    QDir _dir;
};

} // namespace

TEST_F(CardShots, PersonAndOrganisationCardsInLightAndDark)
{
    // An unset variable reads as an empty string. The test then skips rather than fails, because
    // it only writes pictures and asserts nothing about how they look.
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";
    _dir = QDir(target);
    // A fixed window size keeps the light and dark pictures, and repeated runs, the same size for
    // comparison.
    _window.resize(1000, 660);

    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto zoe = addPerson(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    anna->setWorkTitle(QStringLiteral("Head of Research"));
    anna->setCompany(QStringLiteral("Acme Labs"));
    anna->setEmail(QStringLiteral("anna.smith@example.com"));
    anna->setWorkPhone(QStringLiteral("+44 20 7946 0018"));
    anna->setMobilePhone(QStringLiteral("+44 7700 900123"));
    anna->setWebsite(QStringLiteral("example.com/anna"));
    anna->setBirthday(QStringLiteral("1984-02-29"));
    // The second person becomes the manager through a Manager-tagged link, so the form's manager
    // field is filled in the picture.
    anna->setLink(link(*carl, LinkTag::Manager));
    // The record is stored after all setters so the stored file carries every field. The portrait
    // then goes in separately, as Base64 text keyed by the person's id.
    store().storeRecord(*anna);
    store().storeAttachment(anna->id(), QString::fromLatin1(portrait().toBase64()));
    const QStringList meetings = {QStringLiteral("Kickoff"), QStringLiteral("Weekly planning"),
                                  QStringLiteral("Budget review"), QStringLiteral("Design review"),
                                  QStringLiteral("Retrospective")};
    // Forty meetings a week apart give the meetings tab a long list. Titles cycle through the five
    // names with a running number: i = 7 takes meetings[7 % 5] = "Budget review" and becomes
    // "Budget review 8".
    for (int i = 0; i < 40; ++i) {
        auto m = std::make_shared<Meeting>();
        m->assignTitle(meetings[i % meetings.size()] + QStringLiteral(" %1").arg(i + 1));
        m->assignCreated(QDateTime(QDate(2024, 1, 8).addDays(i * 7), QTime(10, 0)).toMSecsSinceEpoch());
        // Each meeting links the person as Attendee, which is the tag the meetings tab lists by.
        m->assignLinks({link(*anna, LinkTag::Attendee)});
        store().storeRecord(*m);
    }

    // The parent is created with the add helper, while the organisation itself is built by hand so
    // its description and links exist before its only store.
    auto holding = add<Organization>(QStringLiteral("Acme Holding"));
    auto org = std::make_shared<Organization>();
    org->assignTitle(QStringLiteral("Acme Labs"));
    org->setDescription(
        QStringLiteral("Research arm of Acme.\nBuilds the prototypes and runs the test bench."));
    // One ParentOrg link up to the holding and three Member links give the organisation and links
    // tabs content.
    org->assignLinks({link(*holding, LinkTag::ParentOrg), link(*anna, LinkTag::Member),
                      link(*carl, LinkTag::Member), link(*zoe, LinkTag::Member)});
    store().storeRecord(*org);
    // Two child organisations point back with ParentOrg, so the organisation has both a parent and
    // children to show.
    for (const QString &title : {QStringLiteral("Acme Labs East"), QStringLiteral("Acme Labs West")}) {
        auto child = std::make_shared<Organization>();
        child->assignTitle(title);
        child->assignLinks({link(*org, LinkTag::ParentOrg)});
        store().storeRecord(*child);
    }

    // This person is never stored and has no names; it is opened only to picture an empty form.
    auto blank = std::make_shared<Person>();
    // Each pass sets both the stored theme name and the applied theme data, so every card opened
    // below is drawn in that theme.
    for (const QString &theme : {QStringLiteral("blue"), QStringLiteral("dark")}) {
        AppState::instance().setThemeData(theme);
        applyTheme(themeData(theme));

        // The form is reached as the widget inside the QScrollArea that is the first tab's page.
        RecordView *person = openCard(anna);
        auto *form =
            qobject_cast<PersonForm *>(qobject_cast<QScrollArea *>(tabsOf(person)->widget(0))->widget());
        // The picture is decoded in the background, so the form is pictured only once the field
        // shows the portrait rather than its placeholder.
        ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Picture; }));
        shoot(person, QStringLiteral("person-form-") + theme);
        // Index 2 is the Meetings tab; the shot follows immediately after the tab switch.
        tabsOf(person)->setCurrentIndex(2);
        shoot(person, QStringLiteral("person-meetings-") + theme);
        // Each card is deleted before the next is opened so only one card is grabbed at a time.
        delete person;

        RecordView *empty = openCard(blank);
        shoot(empty, QStringLiteral("person-new-") + theme);
        delete empty;

        RecordView *orgCard = openCard(org);
        const QStringList names = {QStringLiteral("organization"), QStringLiteral("notes"),
                                   QStringLiteral("attachments"), QStringLiteral("links")};
        // The names follow the organisation card's tab order, so index i selects the tab named
        // names[i].
        for (int i = 0; i < names.size(); ++i) {
            tabsOf(orgCard)->setCurrentIndex(i);
            // A zero wait lets queued events run, so the newly chosen tab's content exists before
            // shoot.
            QTest::qWait(0);
            shoot(orgCard, QStringLiteral("org-") + names[i] + QLatin1Char('-') + theme);
        }
        delete orgCard;
    }
}

// The same cards over a large record set (a copy: the busiest person is
// given a picture), when TESSARY_SHOTS_SET names a folder holding "set"
// and "index.db" and TESSARY_SHOTS_PERSON the id of a person with many
// meetings.
TEST_F(CardShots, CardsOfALargeRecordSet)
{
    // All three variables are needed. The folder holding "set" and "index.db" is read and also
    // written to: the busiest person gets a picture stored in it.
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    const QString setDir = qEnvironmentVariable("TESSARY_SHOTS_SET");
    const QString personId = qEnvironmentVariable("TESSARY_SHOTS_PERSON");
    if (target.isEmpty() || setDir.isEmpty() || personId.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS, TESSARY_SHOTS_SET and TESSARY_SHOTS_PERSON to write the pictures";
    _dir = QDir(target);
    _window.resize(1000, 660);
    // A store is built over the external record folder and its index database and initialised
    // before use. It is then made the application's store, so every card opened below reads from
    // it.
    auto big = std::make_shared<Store>(setDir + QStringLiteral("/set"), setDir + QStringLiteral("/index.db"));
    big->init();
    AppState::instance().setStore(big);
    AppState::instance().setThemeData(QStringLiteral("blue"));
    applyTheme(themeData(QStringLiteral("blue")));

    auto busiest = std::dynamic_pointer_cast<Person>(big->getRecord(personId));
    ASSERT_NE(busiest, nullptr);
    // The portrait is written into the large set itself, so the busiest person's card has a
    // picture to show.
    big->storeAttachment(busiest->id(), QString::fromLatin1(portrait().toBase64()));
    // Another person, without a picture.
    std::shared_ptr<Person> plain;
    // The first person other than the busiest whose attachment lookup comes back empty is taken as
    // the card without a picture.
    for (const SearchRecord &row : big->getRecordsByTypeAndTitle(QStringLiteral("%"), RecordType::Person)) {
        if (row.id != busiest->id() && !big->getAttachment(row.id)) {
            plain = std::dynamic_pointer_cast<Person>(big->getRecord(row.id));
            break;
        }
    }
    ASSERT_NE(plain, nullptr);
    // The organisation with the most members among the first few hundred.
    std::shared_ptr<Organization> org;
    // Starting at -1 lets even an organisation with zero members be chosen. Rows that do not load
    // as an Organization count -1 and never win. With counts 3, 7, 7 the second row wins, because
    // only a strictly larger count replaces the choice.
    qsizetype members = -1;
    const auto orgs = big->getRecordsByTypeAndTitle(QStringLiteral("%"), RecordType::Org);
    // Only the first 300 rows are loaded, which bounds the time spent reading records from a large
    // set.
    for (size_t i = 0; i < orgs.size() && i < 300; ++i) {
        auto candidate = std::dynamic_pointer_cast<Organization>(big->getRecord(orgs[i].id));
        const auto count =
            candidate ? static_cast<qsizetype>(candidate->getLinksByTag(LinkTag::Member).size()) : -1;
        if (count > members) {
            members = count;
            org = candidate;
        }
    }
    ASSERT_NE(org, nullptr);

    const QStringList personTabs = {QStringLiteral("form"), QStringLiteral("notes"),
                                    QStringLiteral("meetings"), QStringLiteral("attachments"),
                                    QStringLiteral("links")};
    // One pass per person: the picture one and the plain one, each giving the file name prefix.
    for (const auto &[person, name] : {std::pair{busiest, QStringLiteral("big-person-picture")},
                                       std::pair{plain, QStringLiteral("big-person-plain")}}) {
        RecordView *card = openCard(person);
        auto *form =
            qobject_cast<PersonForm *>(qobject_cast<QScrollArea *>(tabsOf(card)->widget(0))->widget());
        // The form is pictured only after it reports loaded, plus 100 ms for what the load leaves
        // queued.
        ASSERT_TRUE(waitFor([&] { return form->loaded(); }));
        QTest::qWait(100);
        for (int i = 0; i < personTabs.size(); ++i) {
            tabsOf(card)->setCurrentIndex(i);
            QTest::qWait(50);
            shoot(card, name + QLatin1Char('-') + personTabs[i]);
        }
        delete card;
    }
    RecordView *orgCard = openCard(org);
    const QStringList orgTabs = {QStringLiteral("organization"), QStringLiteral("notes"),
                                 QStringLiteral("attachments"), QStringLiteral("links")};
    QTest::qWait(100);
    for (int i = 0; i < orgTabs.size(); ++i) {
        tabsOf(orgCard)->setCurrentIndex(i);
        QTest::qWait(50);
        shoot(orgCard, QStringLiteral("big-org-") + orgTabs[i]);
    }
    delete orgCard;
    // The fixture's own store is set back, so nothing after this test reads or writes the large
    // set.
    AppState::instance().setStore(_set.storePtr());
}

// A person with a picture of megabytes, opened for the first time and again
// in a new session (the picture kept on disk), each drawn as soon as the
// picture shows; and the Links tabs of that person and of a task with the
// same kinds of links, side by side.
TEST_F(CardShots, PersonWithALargePictureAndTheLinksTabs)
{
    const QString target = qEnvironmentVariable("TESSARY_SHOTS");
    if (target.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";
    _dir = QDir(target);
    _window.resize(1000, 660);
    AppState::instance().setThemeData(QStringLiteral("blue"));
    applyTheme(themeData(QStringLiteral("blue")));

    // The portrait, enlarged, with fine noise as a photograph has: megabytes.
    QImage large = QImage::fromData(portrait()).scaled(2400, 3200);
    // A fixed seed makes the noise, and so the JPEG size, the same on every run.
    QRandomGenerator rng(5);
    for (int y = 0; y < large.height(); ++y) {
        // Each row is read as 32-bit pixels and changed in place.
        auto *line = reinterpret_cast<QRgb *>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x) {
            // bounded(48) gives 0 to 47, so d runs from -24 to 23. The clamps keep each channel
            // within 0 to 255: a red of 250 with d = 23 becomes 255.
            const int d = static_cast<int>(rng.bounded(48)) - 24;
            line[x] = qRgb(std::clamp(qRed(line[x]) + d, 0, 255), std::clamp(qGreen(line[x]) + d, 0, 255),
                           std::clamp(qBlue(line[x]) + d, 0, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // Noise does not compress well, which is what brings the JPEG at quality 92 to megabytes.
    large.save(&buffer, "JPG", 92);

    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto carl = addPerson(QStringLiteral("Carl"), QStringLiteral("Brown"));
    auto note = add<Note>(QStringLiteral("Interview notes"));
    auto task = add<Task>(QStringLiteral("Prepare the budget"));
    // The person and the task get the same kinds of links: a manager or owner link to the second
    // person and a plain link to the note. This lets the two Links tabs be compared side by side.
    anna->setLink(link(*carl, LinkTag::Manager));
    anna->addLink(link(*note, LinkTag::Link));
    store().storeRecord(*anna);
    task->addLink(link(*note, LinkTag::Link));
    task->addLink(link(*carl, LinkTag::Owner));
    store().storeRecord(*task);
    auto meeting = add<Meeting>(QStringLiteral("Weekly planning"));
    // The meeting links the person as Attendee and the task as MeetingTask.
    meeting->assignLinks({link(*anna, LinkTag::Attendee), link(*task, LinkTag::MeetingTask)});
    store().storeRecord(*meeting);
    store().storeAttachment(anna->id(), QString::fromLatin1(jpeg.toBase64()));
    // Size is reported in whole kilobytes; integer division drops the remainder.
    std::cout << "picture: " << jpeg.size() / 1024 << " kB\n";

    for (const char *session : {"first", "second"}) {
        // Clearing the memory cache before each opening makes both sessions start without a
        // decoded picture in memory. The second can then only use what the first left on disk.
        PictureCache::clear();
        QElapsedTimer clock;
        // The clock starts before the card is opened, so the time printed covers opening, loading
        // and showing the picture.
        clock.start();
        RecordView *card = openCard(anna);
        auto *form =
            qobject_cast<PersonForm *>(qobject_cast<QScrollArea *>(tabsOf(card)->widget(0))->widget());
        ASSERT_TRUE(waitFor([&] { return form->picture()->shows() == DragAndDropImage::Shows::Picture; }));
        std::cout << session << " open: picture shown after " << clock.elapsed() << " ms\n";
        card->grab().save(
            _dir.filePath(QStringLiteral("large-picture-%1-open.png").arg(QLatin1String(session))));
        // The test waits for the load to finish, and another 300 ms, so the card's background work
        // ends before the card is deleted and the next session starts.
        ASSERT_TRUE(waitFor([&] { return form->loaded(); }));
        QTest::qWait(300);
        delete card;
    }

    // Both pairs are typed with a KSRecord pointer so a Person and a Task fit in one initializer
    // list.
    for (const auto &[record, name] :
         {std::pair<std::shared_ptr<KSRecord>, QString>{anna, QStringLiteral("person")},
          std::pair<std::shared_ptr<KSRecord>, QString>{task, QStringLiteral("task")}}) {
        RecordView *card = openCard(record);
        QTabWidget *tabs = tabsOf(card);
        // The Links tab is the last tab on both kinds of card, so count() - 1 selects it on each.
        tabs->setCurrentIndex(tabs->count() - 1);
        QTest::qWait(100);
        shoot(card, QStringLiteral("links-") + name);
        delete card;
    }
}

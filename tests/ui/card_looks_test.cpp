/*
 * Checks that the task, meeting, project, organisation and person cards share one look under the
 * blue and dark themes, and can also write pictures of each card for a person to inspect. Each
 * test fills the fixture's temporary store with linked records, then opens every card with
 * openCard and walks the pages that pages() returns. Widgets are picked out by type, exact label
 * text or object name, and compared with what the theme data gives: the primary colour, the icon
 * colour, the heading point size and the minimum field height. The first description and link
 * title found become the font every later card must match. TearDown puts back the theme recorded
 * when the fixture was built, and only then runs the base TearDown.
 */
#include "card_fixture.h"

#include "app/app_themes.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/project.h"
#include "records/task.h"
#include "views/card_parts.h"
#include "views/meetings_view.h"
#include "views/nested_task_list.h"
#include "widgets/views/record_tabs.h"
#include "widgets/views/titled_card.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <optional>

using namespace cardtest;

namespace {

// What the task card shows, every other card shows the same way: the
// section headings, the "Add" buttons, the titles that open a linked
// record, the icon buttons, the field heights and the description's
// placeholder.
class CardLooksTest : public CardTest
{
protected:
    // Both tests switch the theme through AppState. Putting back the name recorded at construction
    // keeps the last theme used here from carrying over to the next test, whose SetUp applies
    // whatever theme name AppState holds.
    void TearDown() override
    {
        AppState::instance().setThemeData(_previousTheme);
        CardTest::TearDown();
    }

    // The first tab of the card, and for a person the Meetings tab too:
    // where the fields and lists are.
    static QList<QWidget *> pages(RecordView *card)
    {
        // An empty list means the card's body is not a QTabWidget. No page is then checked, so
        // headings and iconButtons stay at zero and the EXPECT_GT checks at the end of the test
        // fail.
        QList<QWidget *> result;
        QTabWidget *tabs = tabsOf(card);
        if (!tabs)
            return result;
        result.append(tabs->widget(0));
        // Tab 0 is always included. Only a tab titled exactly "Meetings" is added besides it: the
        // tab is made current and given one event-loop turn before its page is read, and tab 0 is
        // made current again afterwards.
        for (int i = 1; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QStringLiteral("Meetings")) {
                tabs->setCurrentIndex(i);
                QTest::qWait(0);
                if (QWidget *page = tabContent(tabs, i))
                    result.append(page);
                tabs->setCurrentIndex(0);
            }
        }
        return result;
    }

    // The colour of an icon's strokes: its most opaque pixel.
    static QColor iconColour(const QIcon &icon)
    {
        // Converting to ARGB32 lets pixelColor report alpha. The strict > keeps the first pixel of
        // the highest alpha, so anti-aliased edge pixels win only when no more opaque pixel
        // exists.
        const QImage image = icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > best.alpha())
                    best = pixel;
            }
        }
        // The alpha is forced to opaque so the result can equal the opaque colour from
        // iconColorFor. An icon with no visible pixel therefore comes out as opaque black, because
        // Qt::transparent has zero RGB.
        best.setAlpha(255);
        return best;
    }

    // Read when the fixture object is built, which gtest does before SetUp runs.
    QString _previousTheme = AppState::instance().themeName();
};

// A label counts as a section heading only if its whole text equals one of these strings; every
// other label is ignored.
const QStringList sectionHeadings = {QStringLiteral("Details"),  QStringLiteral("Description"),
                                     QStringLiteral("Project"),  QStringLiteral("Attendees"),
                                     QStringLiteral("Members"),  QStringLiteral("Child Organizations"),
                                     QStringLiteral("Meetings"), QStringLiteral("Tasks")};

} // namespace

TEST_F(CardLooksTest, EveryCardLooksLikeTheTaskCard)
{
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto boss = addPerson(QStringLiteral("Bea"), QStringLiteral("Jones"));
    auto plan = add<Project>(QStringLiteral("Plan"));

    // Each card with a linked record, so that its rows and delete buttons show.
    auto task = add<Task>(QStringLiteral("Write"));
    // add() already stored the task without links, so it is stored again to save them. The same
    // assign-then-store pattern follows for each record below.
    task->assignLinks({link(*anna, LinkTag::Owner)});
    store().storeRecord(*task);
    auto meeting = add<Meeting>(QStringLiteral("Weekly"));
    meeting->assignLinks({link(*plan, LinkTag::Project), link(*anna, LinkTag::Attendee)});
    store().storeRecord(*meeting);
    auto project = add<Project>(QStringLiteral("Launch"));
    project->assignLinks({link(*anna, LinkTag::Member)});
    store().storeRecord(*project);
    auto org = add<Organization>(QStringLiteral("Acme"));
    org->assignLinks({link(*anna, LinkTag::Member)});
    store().storeRecord(*org);
    anna->addLink(link(*boss, LinkTag::Manager));
    auto attended = add<Meeting>(QStringLiteral("Review"));
    attended->assignLinks({link(*anna, LinkTag::Attendee)});
    store().storeRecord(*attended);

    // The order matters. The task comes first so that its fonts become the reference. The person
    // comes last and is the one record excused from the link-title check below.
    const std::vector<std::shared_ptr<KSRecord>> records = {task, meeting, project, org, anna};
    // The task card, first in the list, sets the fonts the others must match.
    std::optional<QFont> descriptionFont;
    std::optional<QFont> linkFont;
    for (const QString &theme : {QStringLiteral("blue"), QStringLiteral("dark")}) {
        AppState::instance().setThemeData(theme);
        applyTheme(themeData(theme));
        const ThemeData &data = themeData(theme);
        const QColor primary = data.scheme.primary;
        // The expected stroke colour of icon-only buttons comes from iconColorFor, not from the
        // primary colour.
        const QColor icons = iconColorFor(data);
        for (const std::shared_ptr<KSRecord> &record : records) {
            SCOPED_TRACE(theme.toStdString() + " " + record->type().toStdString());
            RecordView *card = openCard(record);
            ASSERT_NE(card, nullptr);
            // The linked rows are looked up after the first frame.
            QTest::qWait(20);
            int headings = 0;
            int links = 0;
            int iconButtons = 0;
            for (QWidget *page : pages(card)) {
                for (QLabel *label : page->findChildren<QLabel *>()) {
                    if (!sectionHeadings.contains(label->text()))
                        continue;
                    ++headings;
                    SCOPED_TRACE(label->text().toStdString());
                    EXPECT_TRUE(label->font().bold());
                    EXPECT_EQ(label->font().pointSize(), TitledCard::headingPointSize);
                }
                // Every Add button found must be a QToolButton. ensurePolished applies the style
                // before the palette is read, so the colour compared is the styled one.
                for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
                    if (button->text() == QStringLiteral("Add")) {
                        // A flat text button in the primary colour, never a push button.
                        EXPECT_NE(qobject_cast<QToolButton *>(button), nullptr);
                        button->ensurePolished();
                        EXPECT_EQ(button->palette().color(QPalette::ButtonText), primary);
                    }
                    auto *tool = qobject_cast<QToolButton *>(button);
                    // Only visible tool buttons with an icon and no text are counted. A hidden
                    // delete button neither counts toward iconButtons nor has its colour checked.
                    if (tool && tool->text().isEmpty() && !tool->icon().isNull() && tool->isVisible()) {
                        ++iconButtons;
                        SCOPED_TRACE(tool->toolTip().toStdString());
                        EXPECT_EQ(iconColour(tool->icon()), icons);
                    }
                }
                // The titles that open a linked record: the owner, a member,
                // an attendee, a project.
                for (QWidget *title : page->findChildren<QWidget *>()) {
                    const QString name = title->objectName();
                    if (name != QStringLiteral("OwnerTitle") && name != QStringLiteral("MemberTitle") &&
                        name != QStringLiteral("LinkedRecordTitle"))
                        continue;
                    ++links;
                    title->ensurePolished();
                    // A push button keeps its text colour in ButtonText, and a label keeps it in
                    // WindowText. The role is chosen by the widget's type so the primary colour is
                    // read from the right place.
                    const QPalette::ColorRole role =
                        qobject_cast<QPushButton *>(title) ? QPalette::ButtonText : QPalette::WindowText;
                    EXPECT_EQ(title->palette().color(role), primary) << name.toStdString();
                    if (!linkFont)
                        linkFont = title->font();
                    // Both sizes are compared because a QFont set in pixels reports a pointSize of
                    // -1, and one set in points reports a pixelSize of -1.
                    EXPECT_EQ(title->font().pixelSize(), linkFont->pixelSize()) << name.toStdString();
                    EXPECT_EQ(title->font().pointSize(), linkFont->pointSize()) << name.toStdString();
                }
                for (QLineEdit *field : page->findChildren<QLineEdit *>()) {
                    // Hidden line edits are skipped. Combo boxes below are checked whether visible
                    // or not.
                    if (!field->isVisible())
                        continue;
                    SCOPED_TRACE(field->objectName().toStdString());
                    EXPECT_GE(field->height(), cardparts::fieldHeight);
                }
                for (QComboBox *box : page->findChildren<QComboBox *>())
                    EXPECT_GE(box->height(), cardparts::fieldHeight);
                for (QPlainTextEdit *description : page->findChildren<QPlainTextEdit *>()) {
                    EXPECT_EQ(description->placeholderText(), cardparts::descriptionPlaceholder());
                    description->ensurePolished();
                    if (!descriptionFont)
                        descriptionFont = description->font();
                    EXPECT_EQ(description->font().pixelSize(), descriptionFont->pixelSize());
                    EXPECT_EQ(description->font().pointSize(), descriptionFont->pointSize());
                }
            }
            EXPECT_GT(headings, 0);
            EXPECT_GT(iconButtons, 0);
            // The person card is the only one allowed to show no link title.
            if (record != anna) {
                EXPECT_GT(links, 0);
            }
            // The card is deleted before the next one opens, which also takes it out of _column.
            delete card;
        }
    }
}

// Pictures of the six cards, light and dark, for a person to look at:
// TESSARY_SHOTS names the folder.
TEST_F(CardLooksTest, PicturesOfEveryCard)
{
    const QString folder = qEnvironmentVariable("TESSARY_SHOTS");
    // With the variable unset or empty the test is skipped and no file is written.
    if (folder.isEmpty())
        GTEST_SKIP() << "set TESSARY_SHOTS to write the pictures";
    auto anna = addPerson(QStringLiteral("Anna"), QStringLiteral("Smith"));
    auto plan = add<Project>(QStringLiteral("Plan"));
    auto task = add<Task>(QStringLiteral("Write the minutes"));
    task->assignLinks({link(*anna, LinkTag::Owner)});
    store().storeRecord(*task);
    // A second task with no owner. Both tasks are linked to the meeting, so its task list has a
    // row of each kind.
    auto open = add<Task>(QStringLiteral("Task"));
    auto meeting = add<Meeting>(QStringLiteral("Weekly"));
    meeting->assignLinks({link(*plan, LinkTag::Project), link(*anna, LinkTag::Attendee),
                          link(*task, LinkTag::MeetingTask), link(*open, LinkTag::MeetingTask)});
    store().storeRecord(*meeting);
    AppState::instance().setExpandedStatus(task->id(), true);
    auto project = add<Project>(QStringLiteral("Launch"));
    project->assignLinks({link(*anna, LinkTag::Member)});
    store().storeRecord(*project);
    auto org = add<Organization>(QStringLiteral("Acme"));
    org->assignLinks({link(*anna, LinkTag::Member)});
    store().storeRecord(*org);
    auto note = add<Note>(QStringLiteral("Ideas"));
    // This person is never stored, so its picture shows an empty card. Its file gets the "_new"
    // suffix so it does not share a name with anna's.
    auto person = std::make_shared<Person>();

    // The window is made taller than the fixture's 1000x800 so longer cards fit in the grab.
    _window.resize(1000, 1500);
    for (const QString &theme : {QStringLiteral("blue"), QStringLiteral("dark")}) {
        AppState::instance().setThemeData(theme);
        applyTheme(themeData(theme));
        for (const std::shared_ptr<KSRecord> &record :
             std::vector<std::shared_ptr<KSRecord>>{task, meeting, project, org, anna, note, person}) {
            RecordView *card = openCard(record);
            QTest::qWait(50);
            // The name is "<folder>/<theme>_<record type>". For the meeting in the dark theme that
            // gives "<folder>/dark_" followed by the meeting's type, with ".png" or "_tasks.png"
            // appended.
            const QString name = QStringLiteral("%1/%2_%3").arg(folder, theme, record->type());
            card->grab().save(name +
                              (record == person ? QStringLiteral("_new.png") : QStringLiteral(".png")));
            if (record == meeting) {
                QTabWidget *tabs = tabsOf(card);
                // Only the meeting gets a second picture, of tab index 2. It is taken after every
                // NestedTaskList on the card reports it has finished filling, plus a further wait.
                tabs->setCurrentIndex(2);
                QTest::qWait(100);
                for (NestedTaskList *list : card->findChildren<NestedTaskList *>())
                    EXPECT_TRUE(waitFor([&] { return !list->isFilling(); }));
                QTest::qWait(300);
                card->grab().save(name + QStringLiteral("_tasks.png"));
            }
            delete card;
        }
    }
}

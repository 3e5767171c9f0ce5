#include "views/person_view.h"

#include "app/icons.h"
#include "records/person.h"
#include "views/meetings_view.h"
#include "views/person_form.h"
#include "widgets/views/notes_view.h"
#include "widgets/views/record_tabs.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>

PersonView::PersonView(bool expanded, std::shared_ptr<Person> person, QWidget *parent)
    : RecordView(expanded, Icons::person, tr("Person"), parent), _person(std::move(person))
{
    setRecord(_person);
    // A person's title is made from the names, not typed.
    setTitleEditable(false);
}

QWidget *PersonView::firstField() const
{
    QWidget *content = body();
    return content ? content->findChild<QLineEdit *>(QStringLiteral("FirstName")) : nullptr;
}

QWidget *PersonView::buildContent()
{
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PersonTabs"));
    tabs->setDocumentMode(true);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("PersonFormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new PersonForm(_person));
    tabs->addTab(scroll, tr("Person"));
    // The other tabs are built when first shown. Their builders hold the
    // person itself rather than the card, which rebuilds its content each
    // time it expands.
    addLazyTab(tabs, tr("Notes"), [person = _person] {
        return new NotesView(
            person->notes(), [person](const QString &json) { person->setNotes(json); }, person->id());
    });
    addLazyTab(tabs, tr("Meetings"), [person = _person] { return new MeetingsView(person); });
    addLazyTab(tabs, tr("Attachments"), [person = _person] { return makeAttachmentsTab(person); });
    addLazyTab(tabs, tr("Links"), [person = _person] { return makeLinksTab(person); });
    tabs->setCurrentIndex(0);
    return tabs;
}

/*
 * Builds a person's card on top of RecordView. The constructor binds the record, whose names set
 * the title. buildContent supplies five tabs, each made by a factory lambda that holds its own
 * copy of the person pointer rather than the view.
 */
#include "views/person_view.h"

#include "app/icons.h"
#include "records/person.h"
#include "views/meetings_view.h"
#include "views/person_form.h"
#include "widgets/views/record_tabs.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>

PersonView::PersonView(bool expanded, std::shared_ptr<Person> person, QWidget *parent)
    : RecordView(expanded, Icons::person, tr("Person"), parent), _person(std::move(person))
{
    // Binds the record once the base is built: the header takes the record's title now and again
    // on each of its change signals.
    setRecord(_person);
    // A person's title is made from the names, not typed.
    setTitleEditable(false);
}

QWidget *PersonView::firstField() const
{
    QWidget *content = body();
    // Null until a body exists, or when no line edit named FirstName is found anywhere beneath it.
    return content ? content->findChild<QLineEdit *>(QStringLiteral("FirstName")) : nullptr;
}

QWidget *PersonView::buildContent()
{
    // Captured by value so each tab factory keeps the person alive without reaching back into this
    // view.
    const std::shared_ptr<Person> person = _person;
    return makeCardTabs(QStringLiteral("PersonTabs"),
                        {{tr("Person"),
                          [person] {
                              auto *scroll = new QScrollArea;
                              scroll->setObjectName(QStringLiteral("PersonFormScroll"));
                              scroll->setFrameShape(QFrame::NoFrame);
                              // The form is stretched to the viewport, and scroll bars appear only
                              // when it needs more room than that.
                              scroll->setWidgetResizable(true);
                              scroll->setWidget(new PersonForm(person));
                              return scroll;
                          }},
                         {tr("Notes"), [person] { return makeNotesTab(person); }},
                         {tr("Meetings"), [person] { return new MeetingsView(person); }},
                         {tr("Attachments"), [person] { return makeAttachmentsTab(person); }},
                         {tr("Links"), [person] { return makeLinksTab(person); }}});
}

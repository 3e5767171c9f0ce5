#include "views/person_view.h"

#include "app/icons.h"
#include "records/person.h"

PersonView::PersonView(bool expanded, std::shared_ptr<Person> person, QWidget *parent)
    : RecordView(expanded, Icons::person, QStringLiteral("Person"), parent), _person(std::move(person))
{
    setRecord(_person);
    // A person's title is made from the names, not typed.
    setTitleEditable(false);
}

QWidget *PersonView::buildContent()
{
    return pendingEditorContent(typeLabel());
}

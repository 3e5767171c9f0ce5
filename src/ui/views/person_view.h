#pragma once

#include "views/record_view.h"

#include <memory>

class Person;

// The card of a person: the contact form, the notes, the meetings attended,
// the attachments and the links, in five tabs. The title is made from the
// names and cannot be typed.
class PersonView : public RecordView
{
    Q_OBJECT
public:
    PersonView(bool expanded, std::shared_ptr<Person> person, QWidget *parent = nullptr);

    const std::shared_ptr<Person> &person() const { return _person; }

protected:
    QWidget *buildContent() override;
    // The first name: a person's title is made from the names.
    QWidget *firstField() const override;

private:
    std::shared_ptr<Person> _person;
};

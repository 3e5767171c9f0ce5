#pragma once

#include "views/record_view.h"

#include <memory>

class Person;

// The card of a person.
class PersonView : public RecordView
{
    Q_OBJECT
public:
    PersonView(bool expanded, std::shared_ptr<Person> person, QWidget *parent = nullptr);

    const std::shared_ptr<Person> &person() const { return _person; }

protected:
    QWidget *buildContent() override;

private:
    std::shared_ptr<Person> _person;
};

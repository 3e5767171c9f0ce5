/*
 * Holds a person's names and contact details, and keeps the record's title in step with the first
 * and last names. The two name setters rebuild the title through titleFor before notifying, while
 * the other text setters go through updateField. toJson refuses a person without a first name.
 * fromJson requires every text key and reads all of them before calling fromMap and assigning
 * members. A picture given before the first save sits in _unstoredPicture, outside the JSON.
 */
#include "person.h"

#include "util/errors.h"

Person::Person()
{
    assignType(RecordType::Person);
}

Person::~Person()
{
    flushPendingSave();
}

// Examples: ("Anna", "Smith") gives "Smith, Anna"; ("Anna", "") gives "Anna"; ("", "Smith") gives
// "Smith"; two empty names give an empty title.
QString Person::titleFor(const QString &firstName, const QString &lastName)
{
    if (lastName.isEmpty())
        return firstName;
    if (firstName.isEmpty())
        return lastName;
    return lastName + QStringLiteral(", ") + firstName;
}

void Person::retitle()
{
    // Assigned directly: an unnamed person has an empty title, not "Untitled".
    assignTitle(titleFor(_firstName, _lastName));
}

void Person::setFirstName(const QString &firstName)
{
    // The name is assigned and the title rebuilt before notifyOnUpdate, so listeners see the new
    // title together with the new name.
    _firstName = firstName;
    retitle();
    notifyOnUpdate();
}

void Person::setLastName(const QString &lastName)
{
    _lastName = lastName;
    retitle();
    notifyOnUpdate();
}

void Person::setMiddleName(const QString &value)
{
    updateField(_middleName, value);
}

void Person::setWorkTitle(const QString &value)
{
    updateField(_workTitle, value);
}

void Person::setCompany(const QString &value)
{
    updateField(_company, value);
}

void Person::setEmail(const QString &value)
{
    updateField(_email, value);
}

void Person::setWorkPhone(const QString &value)
{
    updateField(_workPhone, value);
}

void Person::setMobilePhone(const QString &value)
{
    updateField(_mobilePhone, value);
}

void Person::setUnstoredPicture(std::optional<QString> text)
{
    // Changing the picture calls notifyPictureChanged, not notifyOnUpdate, and toJson never writes
    // this value.
    _unstoredPicture = std::move(text);
    notifyPictureChanged();
}

void Person::setWebsite(const QString &value)
{
    updateField(_website, value);
}

void Person::setBirthday(const QString &value)
{
    updateField(_birthday, value);
}

bool Person::storable() const
{
    // Both names must be set here, while toJson only requires the first. A person named only
    // "Anna" can be written to JSON but is not storable.
    return !_firstName.isEmpty() && !_lastName.isEmpty();
}

QString Person::toJson() const
{
    if (_firstName.isEmpty())
        throw TessaryError("First name is required");
    Json object = toMap();
    object["firstName"] = toStd(_firstName);
    object["lastName"] = toStd(_lastName);
    object["middleName"] = toStd(_middleName);
    object["workTitle"] = toStd(_workTitle);
    object["company"] = toStd(_company);
    object["email"] = toStd(_email);
    object["workPhone"] = toStd(_workPhone);
    object["mobilePhone"] = toStd(_mobilePhone);
    object["website"] = toStd(_website);
    object["birthday"] = toStd(_birthday);
    object["notes"] = toStd(notes());
    return dumpIndented(object);
}

void Person::fromJson(const QString &text)
{
    const Json object = parseObject(text);
    // Read everything first, so that a failed read changes nothing.
    QString firstName = JsonField::text(object, "firstName");
    QString lastName = JsonField::text(object, "lastName");
    QString middleName = JsonField::text(object, "middleName");
    QString workTitle = JsonField::text(object, "workTitle");
    QString company = JsonField::text(object, "company");
    QString email = JsonField::text(object, "email");
    QString workPhone = JsonField::text(object, "workPhone");
    QString mobilePhone = JsonField::text(object, "mobilePhone");
    QString website = JsonField::text(object, "website");
    QString birthday = JsonField::text(object, "birthday");
    QString notes = JsonField::text(object, "notes");
    fromMap(object);

    _firstName = std::move(firstName);
    _lastName = std::move(lastName);
    _middleName = std::move(middleName);
    _workTitle = std::move(workTitle);
    _company = std::move(company);
    _email = std::move(email);
    _workPhone = std::move(workPhone);
    _mobilePhone = std::move(mobilePhone);
    _website = std::move(website);
    _birthday = std::move(birthday);
    assignNotes(std::move(notes));
}

#pragma once

#include "records/ks_record.h"

#include <optional>

// A person: names, work details, contact details and notes. The title is made
// from the names.
class Person : public KSRecord
{
    Q_OBJECT
public:
    Person();
    ~Person() override;

    const QString &firstName() const { return _firstName; }
    const QString &lastName() const { return _lastName; }
    const QString &middleName() const { return _middleName; }
    const QString &workTitle() const { return _workTitle; }
    const QString &company() const { return _company; }
    const QString &email() const { return _email; }
    const QString &workPhone() const { return _workPhone; }
    const QString &mobilePhone() const { return _mobilePhone; }
    const QString &website() const { return _website; }
    const QString &birthday() const { return _birthday; }

    // Both also retitle the person ("Smith, Anna").
    void setFirstName(const QString &firstName);
    void setLastName(const QString &lastName);
    void setMiddleName(const QString &middleName);
    void setWorkTitle(const QString &workTitle);
    void setCompany(const QString &company);
    void setEmail(const QString &email);
    void setWorkPhone(const QString &workPhone);
    void setMobilePhone(const QString &mobilePhone);
    void setWebsite(const QString &website);
    void setBirthday(const QString &birthday);

    // A picture (Base64 text) given to the person before it could be stored:
    // the store keeps pictures only of people in its index. Held by the one
    // live person, so that every card of it shows the picture, until a card
    // stores it after the person's first save. Setting it raises
    // pictureChanged(); it is never part of the record's JSON.
    const std::optional<QString> &unstoredPicture() const { return _unstoredPicture; }
    void setUnstoredPicture(std::optional<QString> text);

    // The title made from the names: "Last, First", or whichever one is set.
    static QString titleFor(const QString &firstName, const QString &lastName);

    // Throws TessaryError "First name is required" when the first name is empty.
    QString toJson() const override;
    void fromJson(const QString &text) override;
    QString className() const override { return QStringLiteral("Person"); }

protected:
    // A person is only stored with both names.
    bool storable() const override;

private:
    void retitle();

    QString _firstName;
    QString _lastName;
    QString _middleName;
    QString _workTitle;
    QString _company;
    QString _email;
    QString _workPhone;
    QString _mobilePhone;
    QString _website;
    QString _birthday;
    std::optional<QString> _unstoredPicture;
};

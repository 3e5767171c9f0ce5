#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class DragAndDropImage;
class DragAndDropImageController;
class Person;
class QCalendarWidget;
class QLabel;
class QLineEdit;
class QToolButton;

// The "Person" tab of a person card: the contact form. Each field writes its
// property of the shared person as it is edited; the manager is a link
// chosen through the person search; the picture is the "image" entry of the
// person's record file, stored as soon as it changes.
class PersonForm : public QWidget
{
    Q_OBJECT
public:
    // The picture field's size inside the form.
    static constexpr int pictureSize = 100;

    explicit PersonForm(std::shared_ptr<Person> person, QWidget *parent = nullptr);
    ~PersonForm() override;

    const std::shared_ptr<Person> &person() const { return _person; }
    // The form's identity: the person's id and "_person_form".
    QString key() const;
    // Set once the manager's name and the picture have been loaded. The
    // picture is read and decoded on a worker thread, so this comes a little
    // after the first frame; loadedChanged() says when. A picture kept from
    // an earlier session shows before it has loaded: the field shows it
    // while its bytes are read.
    bool loaded() const { return _loaded; }

    QLineEdit *firstName() const { return _firstName; }
    QLineEdit *middleName() const { return _middleName; }
    QLineEdit *lastName() const { return _lastName; }
    QLineEdit *workTitle() const { return _workTitle; }
    QLineEdit *manager() const { return _manager; }
    QLineEdit *company() const { return _company; }
    QLineEdit *email() const { return _email; }
    QLineEdit *workPhone() const { return _workPhone; }
    QLineEdit *mobilePhone() const { return _mobilePhone; }
    QLineEdit *website() const { return _website; }
    QLineEdit *birthday() const { return _birthday; }
    QToolButton *managerSearchButton() const { return _managerSearch; }
    QToolButton *managerClearButton() const { return _managerClear; }
    QToolButton *websiteButton() const { return _websiteButton; }
    QToolButton *birthdayButton() const { return _birthdayButton; }
    DragAndDropImage *picture() const { return _picture; }
    DragAndDropImageController *pictureController() const { return _pictureController; }
    // The hints under the name fields, shown while that name is empty.
    QLabel *firstNameHint() const { return _firstNameHint; }
    QLabel *lastNameHint() const { return _lastNameHint; }
    // The date picker while it is open, else null.
    QCalendarWidget *birthdayPicker() const;

    // The loading step that runs once after the first frame: the manager's
    // name and the picture.
    void _load();
    void _chooseManager();
    void _clearManager();
    void _openManager();
    void _openWebsite();
    void _pickBirthday();

    // The address the website button opens for the text typed: "https://"
    // in front unless it starts with "http://" or "https://".
    static QString websiteAddress(const QString &text);

Q_SIGNALS:
    void loadedChanged();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *_field(QLineEdit *&field, const QString &name, const QString &objectName);
    void _bind(QLineEdit *field, void (Person::*setter)(const QString &));
    void _updateNameHints();
    void _storePicture();
    // Writes the picture's text into the person's record file.
    void _writePicture(const QString &value);
    // Shows the picture the person holds for its first save, or this text,
    // without storing it again.
    void _showUnstoredPicture();
    void _showPictureText(const QString &text);
    // Stores the picture the person holds, once the person is in the index.
    void _storeUnstoredPicture();
    // Reads the stored picture on a worker: started as the form is made, so
    // that it runs while the form is built, and again when another card
    // stores a new picture of the person.
    void _startPictureLoad();
    void _finishLoading();
    // Keeps the picture just stored, decoded for the field, in the cache on
    // disk once the field has it.
    void _keepStoredPicture();
    void _setManagerTitle(const QString &title);

    std::shared_ptr<Person> _person;
    bool _loaded = false;
    bool _loadScheduled = false;
    bool _managerLoaded = false;
    bool _pictureLoading = false;
    // Counts the picture loads started and the pictures dropped: the answer
    // of a load is used only while it is the latest.
    quint64 _pictureLoad = 0;
    // This form is storing its picture: the store's notice is not news.
    bool _storingPicture = false;
    // The text of a picture stored from this form, until the field has
    // decoded it and it is kept on disk.
    std::optional<QString> _pictureToKeep;
    // The stored picture is being handed to the controller: not a change.
    bool _applyingStoredPicture = false;

    QLineEdit *_firstName = nullptr;
    QLineEdit *_middleName = nullptr;
    QLineEdit *_lastName = nullptr;
    QLineEdit *_workTitle = nullptr;
    QLineEdit *_manager = nullptr;
    QLineEdit *_company = nullptr;
    QLineEdit *_email = nullptr;
    QLineEdit *_workPhone = nullptr;
    QLineEdit *_mobilePhone = nullptr;
    QLineEdit *_website = nullptr;
    QLineEdit *_birthday = nullptr;
    QToolButton *_managerSearch = nullptr;
    QToolButton *_managerClear = nullptr;
    QToolButton *_websiteButton = nullptr;
    QToolButton *_birthdayButton = nullptr;
    QLabel *_firstNameHint = nullptr;
    QLabel *_lastNameHint = nullptr;
    DragAndDropImageController *_pictureController = nullptr;
    DragAndDropImage *_picture = nullptr;
    QPointer<QCalendarWidget> _picker;
};

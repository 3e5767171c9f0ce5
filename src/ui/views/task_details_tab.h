#pragma once

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class DatePicker;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class Task;
class TitledCard;

// The Details tab of a task card: completion, priority, due date, estimated
// duration, owner and description. Each control writes its field into the
// task at once; the task's own save timer stores it (the owner, a link, is
// stored at once).
//
// The text fields are filled from the task only when the tab is made; from
// then on they are the source of what is written. The other controls, the
// "Completed on" line and the owner row follow the task.
class DetailsTab : public QWidget
{
    Q_OBJECT
public:
    // The days the date picker offers.
    static const QDate firstDueDate;
    static const QDate lastDueDate;
    // The description field grows with its text up to this many lines, then scrolls.
    static constexpr int descriptionMaxLines = 17;

    explicit DetailsTab(std::shared_ptr<Task> task, QWidget *parent = nullptr);
    ~DetailsTab() override;

    const std::shared_ptr<Task> &task() const { return _task; }

    // What the duration field's text means: 0 for an empty text, the number
    // for an optional sign and decimal digits or "0x" and hexadecimal digits
    // (white space around them ignored), nothing for any other text (which
    // leaves the stored value as it is).
    static std::optional<int> parseDuration(const QString &text);

    // Opens the date picker under the due-date field.
    void openDatePicker();
    // Opens the person search and makes the chosen person the owner.
    void chooseOwner();
    // Shows the owner's record in the record dialog.
    void openOwner();
    // Removes every link of the task to its owner.
    void removeOwner();

    TitledCard *detailsCard() const { return _detailsCard; }
    TitledCard *descriptionCard() const { return _descriptionCard; }
    QCheckBox *completedBox() const { return _completedBox; }
    QComboBox *priorityBox() const { return _priorityBox; }
    QLineEdit *dueDateField() const { return _dueDateField; }
    QAction *dueDateAction() const { return _dueDateAction; }
    QLineEdit *durationField() const { return _durationField; }
    QPlainTextEdit *descriptionField() const { return _descriptionField; }
    // "Completed on: ...", shown only while the task has a completion date.
    QLabel *completedOnLabel() const { return _completedOnLabel; }
    QLabel *noOwnerLabel() const { return _noOwnerLabel; }
    QToolButton *ownerSearchButton() const { return _ownerSearchButton; }
    QPushButton *ownerTitle() const { return _ownerTitle; }
    QToolButton *ownerDeleteButton() const { return _ownerDeleteButton; }
    // The open date picker, or null.
    DatePicker *datePicker() const;
    // The id of the owner shown, empty when none is.
    const QString &ownerId() const { return _ownerId; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _buildDetailsCard();
    void _buildDescriptionCard();
    void _connectControls();
    // Shows the task's current values in the controls that follow it.
    void _refresh();
    void _refreshOwner();
    void _applyTheme();
    void _fitDescription();

    std::shared_ptr<Task> _task;
    QString _ownerId;

    TitledCard *_detailsCard = nullptr;
    TitledCard *_descriptionCard = nullptr;
    QCheckBox *_completedBox = nullptr;
    QComboBox *_priorityBox = nullptr;
    QLineEdit *_dueDateField = nullptr;
    QAction *_dueDateAction = nullptr;
    QLineEdit *_durationField = nullptr;
    QPlainTextEdit *_descriptionField = nullptr;
    QLabel *_completedOnLabel = nullptr;
    QWidget *_ownerRow = nullptr;
    QLabel *_noOwnerLabel = nullptr;
    QToolButton *_ownerSearchButton = nullptr;
    QPushButton *_ownerTitle = nullptr;
    QToolButton *_ownerDeleteButton = nullptr;
    QPointer<DatePicker> _datePicker;
};

#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class EmptyListHint;
class KSRecord;
class QButtonGroup;
class QToolButton;
class RecordListView;

// A list of the active records of one type whose titles start with the
// letters of the selected group ("ABC", "DEF", ...), by letter and then
// oldest first, as cards. The common part of the people and organisations
// screens.
class LetterGroupFrame : public QWidget
{
    Q_OBJECT
public:
    ~LetterGroupFrame() override;

    // "ABC", "DEF", ... "YZ".
    static const QStringList &letterGroups();

    int selectedGroup() const { return _selectedGroup; }
    // Makes the group selected and loads it.
    void selectGroup(int group);
    RecordListView *list() const { return _list; }
    QToolButton *addButton() const { return _addButton; }
    QToolButton *groupButton(int group) const;
    // The line shown over the list while the group is empty.
    EmptyListHint *emptyHint() const { return _emptyHint; }

protected:
    LetterGroupFrame(const QString &type, const QString &title, char16_t groupIcon, const QString &objectName,
                     QWidget *parent);
    // Loads the selected group; a new record given is shown first, expanded,
    // whether or not it is stored yet.
    void _loadGroup(const std::shared_ptr<KSRecord> &newRecord = nullptr);
    virtual void _onAdd() = 0;
    // Why a group is empty, and what fills it: %1 stands for its letters.
    void _setEmptyText(const QString &text);
    // The name the screens' log lines go under.
    static const QString &loggerName();

private:
    void _refreshIcons();

    QString _type;
    char16_t _groupIcon;
    int _selectedGroup = 0;
    RecordListView *_list = nullptr;
    EmptyListHint *_emptyHint = nullptr;
    QString _emptyText;
    QToolButton *_addButton = nullptr;
    QButtonGroup *_groups = nullptr;
};

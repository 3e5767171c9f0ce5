#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class IndexRecord;
class Organization;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The members of an organisation: one row per "Member" link, in link order,
// each with a delete button; "Add" picks a person. Rebuilds whenever the
// organisation notifies. Only the first cardparts::linkPageSize members have
// rows; "Show all" lists every one of them in a dialog.
class MembersList : public QWidget
{
    Q_OBJECT
public:
    explicit MembersList(std::shared_ptr<Organization> org, QWidget *parent = nullptr);
    ~MembersList() override;

    QToolButton *addButton() const { return _addButton; }
    QListWidget *list() const { return _list; }
    QToolButton *showAllButton() const { return _showAll; }
    // The titles the rows show, in order (an empty text for a member the
    // index does not know).
    QStringList titles() const;
    // The delete button of a row.
    QToolButton *deleteButton(int row) const;

    void _rebuild();
    void _add();
    void _remove(const QString &personId);
    void _open(int row);
    void _showAllMembers();

private:
    std::shared_ptr<Organization> _org;
    // The member ids of the rows, in order.
    QStringList _ids;
    QToolButton *_addButton = nullptr;
    QListWidget *_list = nullptr;
    QToolButton *_showAll = nullptr;
};

// The "Organization" tab: the description, the parent organisation, the
// records that link to the organisation (its children) and the members.
class OrganizationTab : public QWidget
{
    Q_OBJECT
public:
    explicit OrganizationTab(std::shared_ptr<Organization> org, QWidget *parent = nullptr);
    ~OrganizationTab() override;

    QPlainTextEdit *description() const { return _description; }
    QLineEdit *parentField() const { return _parent; }
    QToolButton *parentSearchButton() const { return _parentSearch; }
    QToolButton *parentClearButton() const { return _parentClear; }
    QListWidget *childList() const { return _children; }
    QToolButton *childrenShowAllButton() const { return _childrenShowAll; }
    MembersList *members() const { return _members; }
    const std::vector<std::shared_ptr<IndexRecord>> &childRows() const { return _childRows; }
    bool loaded() const { return _loaded; }

    // The step that runs once after the first frame: the parent's name and
    // the children.
    void _load();
    void _chooseParent();
    void _clearParent();
    void _openParent();
    void _openChild(int row);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<Organization> _org;
    bool _loadScheduled = false;
    bool _loaded = false;
    std::vector<std::shared_ptr<IndexRecord>> _childRows;
    QPlainTextEdit *_description = nullptr;
    QLineEdit *_parent = nullptr;
    QToolButton *_parentSearch = nullptr;
    QToolButton *_parentClear = nullptr;
    QListWidget *_children = nullptr;
    QToolButton *_childrenShowAll = nullptr;
    MembersList *_members = nullptr;
};

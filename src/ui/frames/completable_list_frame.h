#pragma once

#include <QWidget>

#include <memory>

class EmptyListHint;
class KSRecord;
class QCheckBox;
class QToolButton;
class RecordListView;
class RecordView;

// Every active record of one type, open or completed, oldest first, as
// cards; the common part of the tasks and projects screens. The list comes
// from the index alone: no record file is read to decide what is listed.
class CompletableListFrame : public QWidget
{
    Q_OBJECT
public:
    ~CompletableListFrame() override;

    bool showCompleted() const { return _showCompleted; }
    void _toggleShowCompleted();
    // Rebuilds the list from the store.
    void fetchAll();
    void _onStoreUpdated();

    RecordListView *list() const { return _list; }
    QCheckBox *completedBox() const { return _completedBox; }
    QToolButton *addButton() const { return _addButton; }
    // The line shown over the list while it is empty.
    EmptyListHint *emptyHint() const { return _emptyHint; }

protected:
    CompletableListFrame(const QString &type, const QString &title, const QString &objectName,
                         QWidget *parent);
    // Appends a new record's card, expanded, at the end of the list.
    RecordView *_appendNew(const std::shared_ptr<KSRecord> &record);
    virtual void _onAdd() = 0;
    // The name the screens' log lines go under.
    static const QString &loggerName();

private:
    QString _type;
    bool _showCompleted = false;
    quint64 _storeListener = 0;
    RecordListView *_list = nullptr;
    EmptyListHint *_emptyHint = nullptr;
    QCheckBox *_completedBox = nullptr;
    QToolButton *_addButton = nullptr;
};

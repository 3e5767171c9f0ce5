#pragma once

#include <QFrame>

class QLineEdit;
class QListView;
class RecordListModel;

// A small popup over the window for jumping to a record by its title: a
// field and a list. Typing matches titles fuzzily (the letters in order),
// the tightest and most recently edited first; the arrow keys move, Return
// opens the record in the record dialog and Escape closes.
class QuickSwitcher : public QFrame
{
    Q_OBJECT
public:
    // Lies over window (its parent) while shown.
    explicit QuickSwitcher(QWidget *window);

    // Shows the switcher, empty, with the focus in its field.
    void popup();
    // Runs the query for the text now (typing runs it at once, too).
    void search(const QString &text);

    QLineEdit *field() const { return _field; }
    QListView *list() const { return _list; }
    RecordListModel *model() const { return _model; }

    // Rows listed at most.
    static constexpr int maxRows = 50;

Q_SIGNALS:
    // A record was chosen, just before its dialog opens.
    void recordChosen(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _open();
    void _place();

    QLineEdit *_field = nullptr;
    QListView *_list = nullptr;
    RecordListModel *_model = nullptr;
};

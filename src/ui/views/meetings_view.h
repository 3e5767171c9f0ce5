#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

class IndexRecord;
class Person;
class QLabel;
class QStackedWidget;
class QTableView;

// The meetings of a person as a table: one row per index row, "Title" and
// "Date" (the meeting's creation day, "MM/dd/yyyy"). Holds only the light
// index rows, so thousands of meetings cost no record file reads.
class MeetingsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TitleColumn, DateColumn, ColumnCount };

    explicit MeetingsModel(QObject *parent = nullptr);
    ~MeetingsModel() override;

    void setRows(std::vector<std::shared_ptr<IndexRecord>> rows);
    const std::vector<std::shared_ptr<IndexRecord>> &rows() const { return _rows; }
    // The id of the meeting in that row; empty outside the rows.
    QString idAt(int row) const;
    // The colour titles are drawn in (the theme's primary colour).
    void setTitleColor(const QColor &color);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString dateText(qint64 ms);

private:
    std::vector<std::shared_ptr<IndexRecord>> _rows;
    QColor _titleColor;
};

// The "Meetings" tab of a person card: the active meetings that list the
// person as an attendee, asked of the index once, the first time the tab is
// shown. A title opens its meeting.
class MeetingsView : public QWidget
{
    Q_OBJECT
public:
    explicit MeetingsView(std::shared_ptr<Person> person, QWidget *parent = nullptr);
    ~MeetingsView() override;

    const std::shared_ptr<Person> &person() const { return _person; }
    MeetingsModel *model() const { return _model; }
    QTableView *table() const { return _table; }
    QLabel *emptyLabel() const { return _empty; }
    bool isLoaded() const { return _loaded; }
    // Asks the store for the meetings (once).
    void _load();
    // Opens the meeting of that row.
    void _open(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _applyTheme();

    std::shared_ptr<Person> _person;
    bool _loaded = false;
    MeetingsModel *_model = nullptr;
    QStackedWidget *_stack = nullptr;
    QLabel *_empty = nullptr;
    QTableView *_table = nullptr;
};

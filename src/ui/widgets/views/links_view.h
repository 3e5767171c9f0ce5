#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class IndexRecord;
class KSRecord;
class QLabel;
class QPushButton;
class QTableView;
struct SearchRecord;

// One row of the Links table: a linked record as the index describes it, and
// the tags of the first link the card's record holds to it (none when only
// the other record holds a link).
struct LinkRow
{
    QString id;
    QString title;
    QString type;
    qint64 createDate = 0;
    QStringList tags;
    // For a record that links here and is not linked back: the tags of its
    // link, told in the tooltip while the Tags cell stays empty.
    QStringList incomingTags;
    // The found link is a plain link, which this tab may delete.
    bool deletable = false;
};

// The rows of the Links tab, built from light index rows; nothing here reads
// a record file.
class LinksModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TitleColumn, TagsColumn, CreatedColumn, ActionsColumn, ColumnCount };
    static constexpr int IdRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // One row per index row, in the order given, with the tags of the first
    // of record's links that targets it. A row that record does not link to
    // takes its incoming tags from incoming (by source id).
    static std::vector<LinkRow> buildRows(const std::vector<std::shared_ptr<IndexRecord>> &indexRows,
                                          const KSRecord &record,
                                          const QHash<QString, QStringList> &incoming = {});
    // A stored tag as the user's language names it; unknown tags as they are.
    static QString tagLabel(const QString &tag);
    // Tags as the Tags cell and tooltips show them: translated, comma-separated.
    static QString shownTags(const QStringList &tags);
    // "MM/dd/yyyy" in local time.
    static QString formatDate(qint64 msSinceEpoch);

    void setRows(std::vector<LinkRow> rows);
    const std::vector<LinkRow> &rows() const { return _rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::vector<LinkRow> _rows;
};

// The "Links" tab of every record card: every active record linked with the
// card's record in either direction, each opened by a tap on its title; plain
// links are added through a record search and deleted by their row's button.
class LinksView : public QWidget
{
    Q_OBJECT
public:
    explicit LinksView(std::shared_ptr<KSRecord> record, QWidget *parent = nullptr);

    const std::shared_ptr<KSRecord> &record() const { return _record; }
    LinksModel *model() const { return _model; }
    QTableView *table() const { return _table; }
    QPushButton *addButton() const { return _addButton; }
    QLabel *titleLabel() const { return _title; }
    // One line under the table when something needs saying; hidden otherwise.
    QLabel *noticeLabel() const { return _notice; }

    // Reads the linked records from the store and replaces the rows. Throws
    // what the store throws; the rows stay as they were then.
    void _fetchLinks();
    // Appends a plain link to the chosen record and fetches again.
    void _addLink(const SearchRecord &row);
    // Removes every link the record holds to that record and fetches again.
    void _deleteLink(const QString &recordId);
    // Opens the search and adds a link to the record picked.
    void _onAdd();
    void _onRecordChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _onClicked(const QModelIndex &index);
    void _fetchLogged();
    void _showNotice(const QString &text);

    std::shared_ptr<KSRecord> _record;
    bool _shownOnce = false;
    LinksModel *_model = nullptr;
    QTableView *_table = nullptr;
    QPushButton *_addButton = nullptr;
    QLabel *_title = nullptr;
    QLabel *_notice = nullptr;
};

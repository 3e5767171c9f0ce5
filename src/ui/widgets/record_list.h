#pragma once

#include "records/search_record.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class KSRecord;
class RecordView;
class QTimer;

// The icon glyph of a record type name ("person", "task", ...): the one its
// card shows; the error sign for a name that is not a record type.
char16_t recordTypeGlyph(const QString &type);
// A list row's icon of a record type in the current theme. A selected row
// draws it in the selection's text colour: tinted like other icons, the
// theme's icon colour would vanish into the selection.
QIcon recordTypeIcon(const QString &type, int size);

// The rows of a list of records as the index gives them: id, title and type
// name. Holds nothing else per row, so a list of 100,000 records costs a few
// megabytes; records themselves are read only for the rows that show a card.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TypeRole,
        // 1 for the first, third, ... row, 2 for the others: the grey of the
        // card header.
        ShadeRole,
    };

    explicit RecordListModel(QObject *parent = nullptr);
    ~RecordListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // DecorationRole gives the type's icon in the theme's icon colour.
    void setShowIcons(bool show);
    // Drops cached icons; the next paint draws them in the current theme.
    void refreshIcons();

    // Replaces every row.
    void setRows(std::vector<SearchRecord> rows);
    void clear() { setRows({}); }
    // Replaces every row with a listing that comes a page at a time: the
    // first page now, the next ones on later turns of the event loop (or at
    // once through fetchMore when a view reaches the end of what it has), so
    // a long listing never holds up the window. Rows added with
    // insertRecordRow after the loaded ones stay after them.
    using PageSource = std::function<ListPage(const std::optional<ListCursor> &after)>;
    void setPagedRows(PageSource source);
    // Pages are still to come.
    bool loading() const { return static_cast<bool>(_source); }
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Adds one row at position (clamped), optionally holding its record: a
    // record that may not be in the index yet (a new, unsaved one) is shown
    // from this object.
    void insertRecordRow(int position, SearchRecord row, std::shared_ptr<KSRecord> record = {});
    void appendRecordRow(SearchRecord row, std::shared_ptr<KSRecord> record = {})
    {
        insertRecordRow(rowCount(), std::move(row), std::move(record));
    }
    void removeRecordRow(int row);

    const SearchRecord &recordRow(int row) const { return _rows[static_cast<size_t>(row)]; }
    const std::vector<SearchRecord> &rows() const { return _rows; }
    // The record held for the row, or null.
    std::shared_ptr<KSRecord> heldRecord(int row) const;
    void setTitle(int row, const QString &title);
    // Rows that hold their record, or show a widget, keep their height here
    // (0: the collapsed card's height).
    int rowHeight(int row) const;
    void setRowHeight(int row, int height);

Q_SIGNALS:
    // The last page of a paged listing has arrived (or failed).
    void loaded();

private:
    // Reads the next page; flush hands every row read so far to the views.
    void _loadPage(bool flush);

    std::vector<SearchRecord> _rows;
    // The paged listing still loading, where it goes on, and the row where
    // its next page goes.
    PageSource _source;
    std::optional<ListCursor> _next;
    // Rows read but not yet handed to the views.
    std::vector<SearchRecord> _pending;
    int _pagedEnd = 0;
    bool _changing = false;
    QTimer *_pageTimer = nullptr;
    // Sparse per-row extras, keyed by row; shifted when rows are inserted or
    // removed (they are few: new records and open cards).
    struct Extra
    {
        std::shared_ptr<KSRecord> record;
        int height = 0;
    };
    std::vector<std::pair<int, Extra>> _extras;
    Extra *_extra(int row);
    const Extra *_extra(int row) const;
    bool _showIcons = false;
    mutable QHash<QString, QIcon> _icons;
};

// Paints a collapsed record card the way RecordView draws one: the rounded
// card, the header in the row's grey, the type icon, the title and the
// expand arrow. Rows that show a real card take that card's height.
class RecordCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RecordCardDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a click lands on a painted card.
    enum class Part { None, Icon, Title, Body };
    static Part partAt(const QRect &itemRect, const QPoint &pos, const QString &title, const QFont &font);

    // Re-reads the theme's colours.
    void refreshTheme();
    // The expand button painted on every row, all of them collapsed cards.
    const QPixmap &chevron() const { return _chevron; }
    void relayout(const QModelIndex &index) { Q_EMIT sizeHintChanged(index); }

private:
    QPixmap _iconFor(const QString &type, const QColor &color) const;
    mutable QHash<QString, QPixmap> _pixmaps;
    QPixmap _chevron;
    QColor _iconColor;
    QColor _focusColor;
};

// A list of record cards over a RecordListModel that builds nothing for rows
// off screen: collapsed cards are painted by RecordCardDelegate, and a row
// becomes a real card (createRecordView) only while it is expanded or its
// title is being edited. Which cards are expanded is kept in the application
// state, so it survives reloads and visits.
class RecordListView : public QListView
{
    Q_OBJECT
public:
    explicit RecordListView(QWidget *parent = nullptr);
    ~RecordListView() override;

    RecordListModel *recordModel() const { return _model; }
    // Space left and right of the cards.
    void setSideMargin(int margin) { setViewportMargins(margin, 0, margin, 0); }
    RecordCardDelegate *cardDelegate() const { return _delegate; }

    // Reads the record of a row for its card. By default the open store's
    // readIndexedRecord(id, type).
    using Loader = std::function<std::shared_ptr<KSRecord>(const SearchRecord &)>;
    void setLoader(Loader loader) { _loader = std::move(loader); }

    // The real card of a row, or null while the row is painted.
    RecordView *cardAt(int row) const;
    // The row a real card of this list shows, or -1.
    int rowOfCard(RecordView *card) const { return _rowOf(card); }
    // The real cards, by row.
    std::vector<std::pair<int, RecordView *>> cards() const;
    // Makes the row's card real, expanded or collapsed; null when its record
    // cannot be read.
    RecordView *openCard(int row, bool expanded);
    // Expands or collapses the row's card, remembering it.
    void setRowExpanded(int row, bool expanded);
    bool isRowExpanded(int row) const;
    // Writes every real card's expansion to the application state.
    void rememberExpanded();
    // Scrolls the row's card into view once its height is known: all of it
    // when it fits, else its top.
    void revealRow(int row);
    // Builds the cards of expanded rows that are on screen now instead of
    // on the next turn of the event loop.
    void ensureCards();

Q_SIGNALS:
    // A card was made real for a row (tests and frames that follow edits).
    void cardOpened(int row, RecordView *card);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    void _scheduleCards();
    void _closeCard(int row);
    void _syncHeight(int row);
    void _updateShades();
    int _rowOf(RecordView *card) const;

    RecordListModel *_model = nullptr;
    RecordCardDelegate *_delegate = nullptr;
    Loader _loader;
    QTimer *_cardTimer = nullptr;
    // The real cards by record row; rows shift on inserts, so each card also
    // keeps a persistent index.
    QHash<RecordView *, QPersistentModelIndex> _cards;
};

#pragma once

#include "store/full_text.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

// The records a full-text search found, best first, each with its snippet.
// The hits come a page at a time as the view scrolls (fetchMore), so a word
// found in 50,000 records costs the rows on screen.
class FullTextListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The same role numbers as RecordListModel, so views read ids alike.
    enum Role {
        IdRole = Qt::UserRole + 1,
        TypeRole,
        // The snippet with its highlight marks (fulltext::highlightStart).
        SnippetRole = Qt::UserRole + 10,
    };

    // Hits from offset on, at most limit of them.
    using Source = std::function<std::vector<FullTextHit>(int offset, int limit)>;

    explicit FullTextListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // Replaces every row with the first page of source.
    void setSource(Source source);
    void clear();
    void refreshIcons();
    const FullTextHit &hit(int row) const { return _hits[static_cast<size_t>(row)]; }

    static constexpr int pageSize = 50;

private:
    std::vector<FullTextHit> _hits;
    Source _source;
    bool _complete = true;
    // Views and testers that ask for more while rows are being replaced or
    // added get it afterwards, from the view.
    bool _resetting = false;
    mutable QHash<QString, QIcon> _icons;
};

// Paints a hit on two lines: the type icon and title, and below them the
// snippet with the matched words in bold and the theme's accent colour.
class SnippetDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SnippetDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setAccent(const QColor &accent) { _accent = accent; }

private:
    QColor _accent;
};

/*
 * A list model of full-text search hits, filled a page at a time from a source function, and a
 * delegate that draws each hit as a title over a highlighted snippet. setSource() fetches the
 * first page before resetting the model. The view's fetchMore() calls then append pages until one
 * comes back short. The model also answers icon, id, type and snippet roles, caching one icon per
 * record type until refreshIcons(). The delegate splits each snippet at the highlight marker
 * characters and draws the runs one after another.
 */
#include "widgets/full_text_list.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "widgets/record_list.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

// The side of the type icon, and the gap around a row and between its parts.
constexpr int iconSize = 24;
constexpr int padding = 6;

} // namespace

FullTextListModel::FullTextListModel(QObject *parent) : QAbstractListModel(parent) {}

int FullTextListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_hits.size());
}

QVariant FullTextListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FullTextHit &row = _hits[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.record.title;
    case Qt::ToolTipRole:
        return fulltext::plainSnippet(row.snippet);
    case Qt::DecorationRole: {
        // Icons are made on first use for each type and kept until refreshIcons() clears them.
        auto it = _icons.find(row.record.type);
        if (it == _icons.end())
            it = _icons.insert(row.record.type, recordTypeIcon(row.record.type, iconSize));
        return *it;
    }
    case IdRole:
        return row.record.id;
    case TypeRole:
        return row.record.type;
    case SnippetRole:
        return row.snippet;
    default:
        return {};
    }
}

bool FullTextListModel::canFetchMore(const QModelIndex &parent) const
{
    // More rows can come only at the top level, while a source is set and the last page was full.
    return !parent.isValid() && !_complete && _source;
}

void FullTextListModel::fetchMore(const QModelIndex &parent)
{
    // No fetch while a reset or an insertion is under way, since the view may ask for more from
    // inside one.
    if (_resetting || !canFetchMore(parent))
        return;
    // Asks for the next pageSize hits, starting at the current row count: with a page size of 20
    // and 20 rows already, the call is _source(20, 20).
    std::vector<FullTextHit> page = _source(rowCount(), pageSize);
    // A short page ends the listing: 12 hits on a page of 20 sets _complete. An empty page sets it
    // too, and inserts no rows.
    _complete = page.size() < static_cast<size_t>(pageSize);
    if (page.empty())
        return;
    _resetting = true;
    // The new rows run from rowCount() to rowCount() + size − 1: 20 rows plus 12 new ones inserts
    // rows 20 to 31.
    beginInsertRows(QModelIndex(), rowCount(), rowCount() + static_cast<int>(page.size()) - 1);
    std::move(page.begin(), page.end(), std::back_inserter(_hits));
    endInsertRows();
    _resetting = false;
}

void FullTextListModel::setSource(Source source)
{
    // The first page before the list is replaced: a failed query (it
    // throws) leaves the results as they were.
    std::vector<FullTextHit> first = source ? source(0, pageSize) : std::vector<FullTextHit>();
    _resetting = true;
    beginResetModel();
    _source = std::move(source);
    _hits = std::move(first);
    // A first page shorter than a full one means nothing more to fetch. With no source, the list
    // is empty and complete.
    _complete = _hits.size() < static_cast<size_t>(pageSize);
    endResetModel();
    _resetting = false;
}

void FullTextListModel::clear()
{
    setSource(nullptr);
}

void FullTextListModel::refreshIcons()
{
    _icons.clear();
    // An empty list gets no dataChanged, because index(0) would be invalid.
    if (!_hits.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

SnippetDelegate::SnippetDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize SnippetDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    QFont titleFont = option.font;
    titleFont.setPixelSize(16);
    QFont snippetFont = option.font;
    snippetFont.setPixelSize(13);
    const int height = QFontMetrics(titleFont).height() + QFontMetrics(snippetFont).height() + 3 * padding;
    // The width falls back to 200 while the option has none yet.
    return {option.rect.width() > 0 ? option.rect.width() : 200, std::max(height, iconSize + 2 * padding)};
}

void SnippetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->save();
    // The selection and hover background as any item of the view has it.
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Text and icon are cleared so the style draws only the panel; both are drawn by hand below.
    opt.text.clear();
    opt.icon = QIcon();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const QRect r = option.rect.adjusted(padding, padding, -padding, -padding);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(painter, QRect(r.left(), r.top(), iconSize, iconSize));
    // The text starts after the icon plus twice the padding.
    const int textLeft = r.left() + iconSize + 2 * padding;
    const int textWidth = std::max(0, r.right() - textLeft);

    const bool selected = opt.state & QStyle::State_Selected;
    const QColor text = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QFont titleFont = option.font;
    titleFont.setPixelSize(16);
    const QFontMetrics titleMetrics(titleFont);
    painter->setFont(titleFont);
    painter->setPen(text);
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(textLeft, r.top(), textWidth, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, textWidth));

    // The snippet, run by run: plain runs muted, matched words bold in the
    // accent colour; whatever does not fit ends in an ellipsis.
    QFont plainFont = option.font;
    plainFont.setPixelSize(13);
    QFont boldFont = plainFont;
    boldFont.setBold(true);
    QColor muted = text;
    muted.setAlphaF(0.7f);
    // Matched words use the accent colour, or the title's text colour when the row is selected or
    // no valid accent is set.
    const QColor accent = selected || !_accent.isValid() ? text : _accent;
    const QString snippet = index.data(FullTextListModel::SnippetRole).toString();
    const int lineTop = r.top() + titleMetrics.height() + padding;
    const int lineHeight = QFontMetrics(plainFont).height();
    int x = textLeft;
    const int right = textLeft + textWidth;
    bool bold = false;
    QString run;
    // Draws the collected run at x and moves x past it. Once x reaches right, later runs are
    // dropped, and a run that overflows is elided to the space left.
    const auto flush = [&] {
        if (run.isEmpty() || x >= right)
            return;
        const QFont &font = bold ? boldFont : plainFont;
        const QFontMetrics metrics(font);
        QString shown = run;
        if (x + metrics.horizontalAdvance(shown) > right)
            shown = metrics.elidedText(shown, Qt::ElideRight, right - x);
        painter->setFont(font);
        painter->setPen(bold ? accent : muted);
        painter->drawText(QRect(x, lineTop, right - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
        // x advances by the width of what was actually drawn, elided or not.
        x += metrics.horizontalAdvance(shown);
        run.clear();
    };
    for (const QChar c : snippet) {
        // The marker characters are never drawn: each one ends the current run, then a start
        // marker turns bold on and an end marker turns it off.
        if (c == QChar(fulltext::highlightStart) || c == QChar(fulltext::highlightEnd)) {
            flush();
            bold = c == QChar(fulltext::highlightStart);
        } else if (c == u'\n' || c == u'\t' || c == u'\r') {
            // Line breaks and tabs become spaces, so the snippet stays on its one line.
            run += u' ';
        } else {
            run += c;
        }
    }
    flush();
    painter->restore();
}

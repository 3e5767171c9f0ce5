/*
 * Implements FlowLayout: items are placed at their size hints in rows broken greedily by width,
 * each row centred horizontally and each item centred vertically in its row. _layout() does both
 * measuring, for heightForWidth(), and placing, for setGeometry(), so the height reported for a
 * width is the height the items then fill. Dividers are dropped where they would start or end a
 * row and given an empty geometry. The layout owns its items and deletes them when destroyed.
 */
#include "widgets/editor/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

bool isDivider(QLayoutItem *item)
{
    // A divider is recognised only by the dynamic property on its widget; items without a widget
    // are never dividers.
    const QWidget *widget = item->widget();
    return widget && widget->property(FlowLayout::dividerProperty).toBool();
}

// The size is the item's sizeHint taken once during row breaking and reused for placement.
struct Placed
{
    QLayoutItem *item;
    QSize size;
};

} // namespace

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _horizontalSpacing(horizontalSpacing), _verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // value() returns null for an index out of range, which ends loops that walk items until null.
    return _items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // Out-of-range indexes return null rather than asserting, which also ends the destructor's
    // loop.
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return _layout(QRect(0, 0, width, 0), true);
}

// Dividers report a minimum of 0 by 0, so they never widen the minimum.
QSize FlowLayout::minimumSize() const
{
    // The widest single item: everything else can wrap.
    QSize size;
    for (QLayoutItem *item : _items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// Three visible 30-pixel items with spacing 2 give a width of 30 + 30 + 30 + 2 × 2 = 94.
QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    width += std::max(0, visible - 1) * _horizontalSpacing;
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _layout(rect, false);
}

int FlowLayout::_layout(const QRect &rect, bool measureOnly) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Starts with one empty row so rows.back() is always valid.
    std::vector<std::vector<Placed>> rows(1);
    std::vector<QLayoutItem *> leftOut;
    int x = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        std::vector<Placed> &row = rows.back();
        const int needed = row.empty() ? size.width() : x + _horizontalSpacing + size.width();
        // With a 100-pixel area and 30-pixel items at spacing 2, x runs 30, 62, 94; a fourth needs
        // 126 and opens a new row. An item wider than the area still goes on an empty row, and a
        // divider still on the row counts toward the width.
        if (!row.empty() && needed > area.width()) {
            rows.emplace_back();
            x = 0;
        }
        // A divider that would open a row is set aside without moving x.
        if (rows.back().empty() && isDivider(item)) {
            leftOut.push_back(item);
            continue;
        }
        x = rows.back().empty() ? size.width() : x + _horizontalSpacing + size.width();
        rows.back().push_back({item, size});
    }

    int y = area.top();
    bool firstRow = true;
    for (std::vector<Placed> &row : rows) {
        // Trailing dividers are trimmed only now, after breaking, so a row may wrap and then lose
        // its last divider.
        while (!row.empty() && isDivider(row.back().item)) {
            leftOut.push_back(row.back().item);
            row.pop_back();
        }
        // Empty rows add neither height nor spacing; with no visible items the result is the
        // margins alone.
        if (row.empty())
            continue;
        int width = 0;
        int height = 0;
        for (const Placed &placed : row) {
            width += placed.size.width();
            height = std::max(height, placed.size.height());
        }
        width += static_cast<int>(row.size() - 1) * _horizontalSpacing;
        if (!firstRow)
            y += _verticalSpacing;
        firstRow = false;
        if (!measureOnly) {
            // A 94-pixel row in a 100-pixel area starts 3 pixels in; a row wider than the area
            // starts at the left edge.
            int left = area.left() + std::max(0, (area.width() - width) / 2);
            for (const Placed &placed : row) {
                const int top = y + (height - placed.size.height()) / 2;
                placed.item->setGeometry(QRect(QPoint(left, top), placed.size));
                left += placed.size.width() + _horizontalSpacing;
            }
        }
        y += height;
    }
    if (!measureOnly)
        for (QLayoutItem *item : leftOut)
            item->setGeometry(QRect());
    const QMargins margins = contentsMargins();
    return y - area.top() + margins.top() + margins.bottom();
}

#pragma once

#include <QStyledItemDelegate>

class QTableView;

// Paints the delete button of a row in the "Actions" column of the Links and
// Attachments tables: a 40 by 24 button where the model's row allows
// deletion (ActionRole true), else empty space of the same size. The view
// reports clicks on the cell; nothing here edits the model.
class RowActionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int ActionRole = Qt::UserRole + 100;
    static constexpr int buttonWidth = 40;
    static constexpr int buttonHeight = 24;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the button sits in a cell.
    static QRect buttonRect(const QRect &cell);

    // Sets up a table of such rows: this delegate in the actions column (of
    // fixed width), no selection, grid, editing or focus, a transparent
    // background, and fixed row heights, so that nothing measures every row.
    static void setUpTable(QTableView *table, int actionsColumn, int rowHeight);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class QTableView;

// Paints the delete button of a row in the "Actions" column of the Links and
// Attachments tables: a 40 by 24 button where the model's row allows
// deletion (ActionRole true), else empty space of the same size. A click
// counts only when pressed and released on the button itself, not elsewhere
// in the wider cell; nothing here edits the model.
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
    // Returns the delegate, whose buttonClicked tells of the row's button.
    static RowActionDelegate *setUpTable(QTableView *table, int actionsColumn, int rowHeight);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    // The delete button of the row of index was clicked.
    void buttonClicked(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // The cell whose button the left button went down on.
    QPersistentModelIndex _pressed;
};

/*
 * Draws a delete button centred in one table column and reports a click on it through
 * buttonClicked. paint and editorEvent both read the model's ActionRole, so a cell without an
 * action shows only its background and ignores clicks. A click counts only when the press and the
 * release both land on the button of the same cell. setUpTable installs the delegate and gives the
 * table the plain, unselectable look that its rows use.
 */
#include "widgets/views/row_action_delegate.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

QRect RowActionDelegate::buttonRect(const QRect &cell)
{
    QRect button(0, 0, buttonWidth, buttonHeight);
    // Centring in the cell keeps the hit area matching what paint draws, whatever the column
    // width.
    button.moveCenter(cell.center());
    return button;
}

void RowActionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The row's background (hover, alternate colours) as any cell has it.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Drawn before the ActionRole check, so cells without a button still get hover and alternate
    // row backgrounds.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    if (!index.data(ActionRole).toBool())
        return;
    const ThemeData &theme = themeData(AppState::instance().themeName());
    const QRect button = buttonRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = theme.scheme.onSurface;
        // An 8% tint of the on-surface colour, drawn as a pill whose corner radius is half the
        // button height.
        hover.setAlphaF(0.08f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hover);
        painter->drawRoundedRect(button, buttonHeight / 2.0, buttonHeight / 2.0);
    }
    // Renders the icon at the device pixel ratio so it stays sharp on high-density screens, using
    // 1.0 when there is no device.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap glyph = materialPixmap(QStringLiteral("delete"), iconColorFor(theme), 20, ratio);
    QRect glyphRect(0, 0, 20, 20);
    glyphRect.moveCenter(button.center());
    painter->drawPixmap(glyphRect, glyph);
    painter->restore();
}

QSize RowActionDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {buttonWidth + 16, buttonHeight + 8};
}

bool RowActionDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto onButton = [&](const QMouseEvent *mouse) {
        return mouse->button() == Qt::LeftButton && index.data(ActionRole).toBool() &&
               buttonRect(option.rect).contains(mouse->position().toPoint());
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        _pressed = onButton(static_cast<QMouseEvent *>(event)) ? QPersistentModelIndex(index)
                                                               : QPersistentModelIndex();
        // The press is remembered but not consumed, so the view still handles it.
        return false;
    case QEvent::MouseButtonRelease: {
        // A press on one row's button released on another's, or off the button, is no click; e.g.
        // pressing on row 2 and releasing on row 3 emits nothing.
        const bool click =
            _pressed.isValid() && _pressed == index && onButton(static_cast<QMouseEvent *>(event));
        _pressed = QPersistentModelIndex();
        if (click)
            Q_EMIT buttonClicked(index);
        return click;
    }
    default:
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
}

RowActionDelegate *RowActionDelegate::setUpTable(QTableView *table, int actionsColumn, int rowHeight)
{
    auto *delegate = new RowActionDelegate(table);
    table->setItemDelegateForColumn(actionsColumn, delegate);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->setMouseTracking(true);
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    QHeaderView *rows = table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight);
    QHeaderView *columns = table->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(actionsColumn, QHeaderView::Fixed);
    // Leaves twelve pixels of padding on each side of the button.
    columns->resizeSection(actionsColumn, buttonWidth + 24);
    return delegate;
}

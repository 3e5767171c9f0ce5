/*
 * Shows the editor's colour popup: a framed Qt::Popup under an anchor widget with a grid of fixed
 * swatches and two buttons, reporting one choice through a callback. open sizes the popup, places
 * it below the anchor within the screen's width and shows it; the popup deletes itself once
 * closed. A swatch or "No colour" goes through _choose. "More…" goes through _openDialog, which
 * closes the popup and opens a QColorDialog over the anchor's window. Both paths first move the
 * callback out of the popup, so it can still run after the popup closes.
 */
#include "widgets/editor/color_popup.h"

#include "util/guard.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("SimpleEditor");
constexpr int columns = 8;
constexpr int swatchSize = 22;

QIcon swatchIcon(const QColor &color)
{
    QPixmap pixmap(swatchSize, swatchSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 60));
    painter.setBrush(color);
    // The half-pixel inset puts the one-pixel translucent outline on whole pixels; the outline
    // keeps light swatches visible against a light background.
    painter.drawRoundedRect(QRectF(0.5, 0.5, swatchSize - 1, swatchSize - 1), 4, 4);
    return QIcon(pixmap);
}

} // namespace

const QList<QColor> &ColorPopup::swatches()
{
    // Built once, on the first call, and kept for the rest of the program.
    static const QList<QColor> colors = [] {
        QList<QColor> list;
        // 32 colours, four rows of eight, matching columns.
        for (QRgb rgb : {0xFF000000u, 0xFF424242u, 0xFF757575u, 0xFF9E9E9Eu,
                         0xFFBDBDBDu, 0xFFE0E0E0u, 0xFFF5F5F5u, 0xFFFFFFFFu, // greys
                         0xFFF44336u, 0xFFE91E63u, 0xFF9C27B0u, 0xFF3F51B5u,
                         0xFF2196F3u, 0xFF009688u, 0xFF4CAF50u, 0xFFFF9800u, // strong
                         0xFFB71C1Cu, 0xFF880E4Fu, 0xFF4A148Cu, 0xFF1A237Eu,
                         0xFF0D47A1u, 0xFF004D40u, 0xFF1B5E20u, 0xFFE65100u, // dark
                         0xFFFFCDD2u, 0xFFF8BBD0u, 0xFFE1BEE7u, 0xFFC5CAE9u,
                         0xFFBBDEFBu, 0xFFB2DFDBu, 0xFFC8E6C9u, 0xFFFFF59Du}) // light
            list.append(QColor::fromRgba(rgb));
        return list;
    }();
    return colors;
}

ColorPopup *ColorPopup::open(QWidget *anchor, const QString &title, const QColor &current, Chosen chosen)
{
    auto *popup = new ColorPopup(anchor, title, current, std::move(chosen));
    // adjustSize comes first so that width() below is the popup's real width.
    popup->adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // Kept on the screen when the button is near its right edge.
    if (const QScreen *screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // Example: a screen with left 0 and right() 1919, a popup 200 wide, and the anchor's
        // bottom-left at x 1850 give x = 1719. std::max keeps the upper bound at least left when
        // the popup is wider than the screen, so clamp's bounds stay ordered.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    return popup;
}

ColorPopup::ColorPopup(QWidget *anchor, const QString &title, const QColor &current, Chosen chosen)
    : QFrame(anchor, Qt::Popup), _anchor(anchor), _current(current), _chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("ColorPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    column->addWidget(new QLabel(title, this));

    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    const QList<QColor> &colors = swatches();
    for (int i = 0; i < colors.size(); ++i) {
        const QColor color = colors[i];
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("ColorSwatch"));
        button->setProperty("swatchColor", color);
        button->setToolTip(color.name(QColor::HexRgb).toUpper());
        button->setAccessibleName(tr("Colour %1").arg(color.name(QColor::HexRgb).toUpper()));
        button->setAutoRaise(true);
        button->setIcon(swatchIcon(color));
        button->setIconSize(QSize(swatchSize, swatchSize));
        button->setCheckable(true);
        // Only an exact match of colour and alpha checks a swatch; an invalid current colour
        // checks none.
        button->setChecked(current.isValid() && current.rgba() == color.rgba());
        connect(button, &QToolButton::clicked, this, guard(loggerName, [this, color] { _choose(color); }));
        // Swatch i goes to row i/columns and column i%columns; for example, swatch 13 lands in row
        // 1, column 5.
        grid->addWidget(button, i / columns, i % columns);
    }
    column->addLayout(grid);

    auto *row = new QHBoxLayout;
    _none = new QPushButton(tr("No colour"), this);
    _none->setObjectName(QStringLiteral("NoColorButton"));
    _more = new QPushButton(tr("More…"), this);
    _more->setObjectName(QStringLiteral("MoreColorsButton"));
    for (QPushButton *button : {_none, _more}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    column->addLayout(row);
    // An invalid QColor is how "no colour" is reported.
    connect(_none, &QPushButton::clicked, this, guard(loggerName, [this] { _choose(QColor()); }));
    connect(_more, &QPushButton::clicked, this, guard(loggerName, [this] { _openDialog(); }));
}

void ColorPopup::_choose(const QColor &color)
{
    // The callback is taken into a local before close(), which with WA_DeleteOnClose schedules the
    // popup's deletion, so the call no longer depends on the popup's members.
    Chosen chosen = std::move(_chosen);
    close();
    if (chosen)
        chosen(color);
}

void ColorPopup::_openDialog()
{
    Chosen chosen = std::move(_chosen);
    // The window and the starting colour are read before close(); the starting colour is black
    // when there is no current one.
    QWidget *window = _anchor->window();
    const QColor initial = _current.isValid() ? _current : QColor(Qt::black);
    close();
    // The dialog is parented to the anchor's window, not to the popup, which is being deleted.
    auto *dialog = new QColorDialog(initial, window);
    dialog->setObjectName(QStringLiteral("EditorColorDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The editor may be gone by the time the user picks a colour; the
    // callback is the editor's to guard.
    connect(dialog, &QColorDialog::colorSelected, dialog, guard(loggerName, [chosen](const QColor &color) {
                if (chosen)
                    chosen(color);
            }));
    // open() shows the dialog window-modal and returns at once.
    dialog->open();
}

/*
 * Builds the popup as a hidden child frame of the window: a line edit above a list backed by a
 * RecordListModel. A text change calls search, which asks the store's index for up to maxRows
 * matches and makes the first one current. Return or a click calls _open, which hides the popup,
 * emits recordChosen and opens the record dialog. The field keeps the focus throughout: the list
 * takes none, and a filter on the field turns arrow and page keys into moves of the list's current
 * row. A second filter, on the window, keeps a shown popup placed as the window resizes.
 */
#include "widgets/quick_switcher.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "store/index.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/record_list.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString loggerName = QStringLiteral("QuickSwitcher");

const Logger &log()
{
    // Made on first use and kept for the rest of the program's life.
    static const Logger logger = getLogger(loggerName);
    return logger;
}

} // namespace

QuickSwitcher::QuickSwitcher(QWidget *window) : QFrame(window)
{
    setObjectName(QStringLiteral("QuickSwitcher"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QFrame#QuickSwitcher { border: 1px solid palette(mid); border-radius: 8px; "
                                 "background: palette(window); }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("QuickSwitcherField"));
    _field->setPlaceholderText(tr("Go to a record by its title"));
    _field->setMinimumHeight(36);
    _field->setStyleSheet(QStringLiteral("font-size: 16px;"));
    column->addWidget(_field);
    _model = new RecordListModel(this);
    _model->setShowIcons(true);
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("QuickSwitcherList"));
    _list->setModel(_model);
    _list->setUniformItemSizes(true);
    _list->setIconSize(QSize(24, 24));
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list never takes the focus, so typing always reaches the field, whose filter moves the
    // current row.
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setStyleSheet(QStringLiteral("QListView#QuickSwitcherList { font-size: 15px; } "
                                        "QListView#QuickSwitcherList::item { padding: 4px 2px; }"));
    column->addWidget(_list, 1);

    _field->installEventFilter(this);
    window->installEventFilter(this);
    connect(_field, &QLineEdit::textChanged, this,
            guard(loggerName, [this](const QString &text) { search(text); }));
    connect(_field, &QLineEdit::returnPressed, this, guard(loggerName, [this] { _open(); }));
    connect(_list, &QListView::clicked, this, guard(loggerName, [this](const QModelIndex &index) {
                _list->setCurrentIndex(index);
                _open();
            }));
    hide();
}

void QuickSwitcher::popup()
{
    _field->clear();
    // The empty query runs at once, so rows left from the last use are replaced before the popup
    // shows.
    search(QString());
    _place();
    show();
    raise();
    _field->setFocus(Qt::PopupFocusReason);
}

void QuickSwitcher::search(const QString &text)
{
    const std::shared_ptr<Store> store = AppState::instance().storePtr();
    // With no store open, the list keeps whatever it showed before.
    if (!store)
        return;
    std::vector<SearchRecord> rows;
    try {
        // The index gets the current time along with the query and the row limit.
        rows = store->index().quickFind(text, maxRows, QDateTime::currentMSecsSinceEpoch());
    } catch (const std::exception &e) {
        log().error(
            QStringLiteral("Quick switch for \"%1\" failed: %2").arg(text, QString::fromUtf8(e.what())));
        // On failure the rows of the last successful query stay listed.
        return;
    }
    _model->setRows(std::move(rows));
    // The first match is made current, so Return opens it without any arrow key.
    if (_model->rowCount() > 0)
        _list->setCurrentIndex(_model->index(0));
}

void QuickSwitcher::_open()
{
    const QModelIndex current = _list->currentIndex();
    if (!current.isValid())
        return;
    const QString id = current.data(RecordListModel::IdRole).toString();
    // Hidden before the signal and the dialog, so neither runs with the popup still lying over the
    // window.
    hide();
    Q_EMIT recordChosen(id);
    RecordViewDialog::show(id, parentWidget()->window());
}

void QuickSwitcher::_place()
{
    QWidget *window = parentWidget();
    // Width is the window's width less 40, kept between 280 and 560: a 1000-pixel window gives 560
    // and a 400-pixel one 360. Height is the window's height less 80, kept between 160 and 420.
    const int width = std::min(560, std::max(280, window->width() - 40));
    const int height = std::min(420, std::max(160, window->height() - 80));
    // Centred across; the top sits a tenth of the way down, at most 80 pixels: a 600-pixel-high
    // window puts it at 60.
    setGeometry((window->width() - width) / 2, std::min(80, window->height() / 10), width, height);
}

bool QuickSwitcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        // Only a visible switcher follows the window; popup places it again each time it shows.
        if (event->type() == QEvent::Resize && isVisible())
            _place();
        return QFrame::eventFilter(watched, event);
    }
    if (watched == _field) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const int rows = _model->rowCount();
            // -1 stands for no current row, so Down then goes to row 0.
            const int row = _list->currentIndex().isValid() ? _list->currentIndex().row() : -1;
            int next = row;
            switch (key->key()) {
            case Qt::Key_Escape:
                hide();
                return true;
            case Qt::Key_Down:
                // With no rows, Down gives min(-1, 0) = -1 and Up gives 0; the check below skips
                // both.
                next = std::min(rows - 1, row + 1);
                break;
            case Qt::Key_Up:
                next = std::max(0, row - 1);
                break;
            case Qt::Key_PageDown:
                // Page keys move ten rows, clamped to the ends: from row 45 of 50, PageDown lands
                // on row 49.
                next = std::min(rows - 1, row + 10);
                break;
            case Qt::Key_PageUp:
                next = std::max(0, row - 10);
                break;
            default:
                return QFrame::eventFilter(watched, event);
            }
            if (rows > 0 && next >= 0)
                _list->setCurrentIndex(_model->index(next));
            // Every navigation key is consumed, even when nothing moved, so the field does not act
            // on it as well.
            return true;
        }
        // Clicking elsewhere in the window closes the switcher.
        if (event->type() == QEvent::FocusOut && !_list->underMouse())
            hide();
    }
    return QFrame::eventFilter(watched, event);
}

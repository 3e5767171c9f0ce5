/*
 * Shows a list of records as painted, collapsed cards, and puts a live RecordView card widget on a
 * row only while that row is opened, expanded or having its title edited. RecordListModel holds
 * the rows, either all at once (setRows) or page by page from a source. It also keeps per-row
 * extras, a record already in memory and the pixel height of an open card, keyed by row number and
 * shifted as rows come and go. RecordCardDelegate paints a closed row and sizes it. RecordListView
 * sets cards as index widgets, keeps their heights and titles in the model, and reopens cards that
 * the app state remembers as expanded for the rows on screen.
 */
#include "widgets/record_list.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "records/ks_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/record_view.h"
#include "widgets/record_list_accessible.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

const QString loggerName = QStringLiteral("RecordList");

// The card's measures, as RecordView lays them out.
constexpr int cardMargin = 2;
constexpr int headerPadding = 8;
constexpr int iconSize = 24;
// A tool button around a 24-pixel icon.
constexpr int buttonSize = 32;
constexpr int titleGap = 8;
constexpr int titlePixelSize = 20;

// Rows alternate between these two greys by ShadeRole: even rows take shade 1, odd rows shade 2.
const QColor shade1 = QColor::fromRgba(0xFFEEEEEE);
const QColor shade2 = QColor::fromRgba(0xFFF5F5F5);
const QColor darkText = QColor::fromRgba(0xFF1C1B1F);

bool isLight(const QColor &color)
{
    // Picks the text and icon colours that stand out against a grey or against the theme's title
    // bar.
    return color.lightnessF() >= 0.5;
}

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(titlePixelSize);
    return font;
}

QRect iconRect(const QRect &item)
{
    // The icon box is a button-sized square, a padding in from the card's left edge and centred
    // vertically. For an item at (0,0) that is 56 high, the card starts at (2,2) and is 52 high,
    // so the box sits at x=10, y=2+(52-32)/2=12.
    const QRect card = item.adjusted(cardMargin, cardMargin, -cardMargin, -cardMargin);
    return QRect(card.left() + headerPadding, card.top() + (card.height() - buttonSize) / 2, buttonSize,
                 buttonSize);
}

int titleLeft(const QRect &item)
{
    // QRect::right() is left+width-1, hence the +1: with the box at x=10, right() is 41 and the
    // title starts at 42+8=50.
    return iconRect(item).right() + 1 + titleGap;
}

// Marks a change of the model as under way for as long as it lives,
// notifications included.
class ChangeScope
{
public:
    // The destructor clears the flag even when the scope is left by an exception, so a failed
    // change cannot leave it set.
    explicit ChangeScope(bool &flag) : _flag(flag) { _flag = true; }
    ~ChangeScope() { _flag = false; }
    ChangeScope(const ChangeScope &) = delete;
    ChangeScope &operator=(const ChangeScope &) = delete;

private:
    bool &_flag;
};

} // namespace

char16_t recordTypeGlyph(const QString &type)
{
    if (type == RecordType::Person)
        return Icons::person;
    if (type == RecordType::Note)
        return Icons::description;
    if (type == RecordType::Org)
        return Icons::business;
    if (type == RecordType::Meeting)
        return Icons::meetingRoom;
    if (type == RecordType::Task)
        return Icons::task;
    if (type == RecordType::Project)
        return Icons::work;
    // Any type not listed above gets the error glyph.
    return Icons::error;
}

QIcon recordTypeIcon(const QString &type, int size)
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    const QString glyph(QChar(recordTypeGlyph(type)));
    QIcon icon;
    // Pixmaps at device ratios 1 and 2 keep the icon sharp on high-density screens; the Selected
    // state uses the theme's onPrimary colour.
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(materialPixmap(glyph, iconColorFor(theme), size, ratio), QIcon::Normal);
        icon.addPixmap(materialPixmap(glyph, theme.scheme.onPrimary, size, ratio), QIcon::Selected);
    }
    return icon;
}

// ---------------------------------------------------------------------------
// RecordListModel

RecordListModel::RecordListModel(QObject *parent) : QAbstractListModel(parent)
{
    // A zero-interval single-shot timer: the next page loads on a later turn of the event loop,
    // not inside the call that asked for it.
    _pageTimer = new QTimer(this);
    _pageTimer->setSingleShot(true);
    _pageTimer->setInterval(0);
    connect(_pageTimer, &QTimer::timeout, this, [this] {
        if (!loading())
            return;
        // While a change is still being announced, the load is put off again, one turn at a time.
        if (_changing)
            _pageTimer->start();
        else
            _loadPage(false);
    });
}

RecordListModel::~RecordListModel() = default;

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    // Invalid, out-of-range or child indexes give an empty value instead of reading outside _rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SearchRecord &row = _rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.title;
    case Qt::DecorationRole: {
        if (!_showIcons)
            return {};
        // Icons are made once per type and cached in the mutable hash; refreshIcons empties the
        // cache.
        auto it = _icons.find(row.type);
        if (it == _icons.end())
            it = _icons.insert(row.type, recordTypeIcon(row.type, iconSize));
        return *it;
    }
    case IdRole:
        return row.id;
    case TypeRole:
        return row.type;
    case ShadeRole:
        // Row 0 takes shade 1, row 1 shade 2, and so on. Any insert or removal can flip the shade
        // of every row below it, which is why those paths emit dataChanged for ShadeRole.
        return index.row() % 2 == 0 ? 1 : 2;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(TypeRole, "type");
    names.insert(ShadeRole, "shade");
    return names;
}

void RecordListModel::setShowIcons(bool show)
{
    _showIcons = show;
    refreshIcons();
}

void RecordListModel::refreshIcons()
{
    _icons.clear();
    // Only the decoration role is announced, so views repaint their icons without a reset.
    if (!_rows.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

void RecordListModel::setRows(std::vector<SearchRecord> rows)
{
    // Read before the source is dropped, so that a listing cut short still sends its loaded
    // signal.
    const bool wasLoading = loading();
    _source = nullptr;
    _next.reset();
    _pending.clear();
    // Stopping the timer keeps a queued page of the old source out of the new rows.
    _pageTimer->stop();
    {
        // The scope marks the reset as under way, so a fetchMore from a listener queues its page
        // instead of inserting during the reset.
        const ChangeScope change(_changing);
        beginResetModel();
        _rows = std::move(rows);
        _extras.clear();
        // _pagedEnd marks where the next page would go in; with every row given at once, that is
        // the end.
        _pagedEnd = rowCount();
        endResetModel();
    }
    if (wasLoading)
        Q_EMIT loaded();
}

void RecordListModel::setPagedRows(PageSource source)
{
    {
        const ChangeScope change(_changing);
        beginResetModel();
        _rows.clear();
        _extras.clear();
        _pagedEnd = 0;
        _source = std::move(source);
        _next.reset();
        _pending.clear();
        endResetModel();
    }
    // The first page is handed on at once (flush), however small it is.
    _loadPage(true);
}

bool RecordListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && loading();
}

void RecordListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Asked from a listener of a change still being announced: inserting
    // now would nest a change in it; the page comes next turn.
    if (_changing)
        _pageTimer->start();
    else
        _loadPage(true);
}

void RecordListModel::_loadPage(bool flush)
{
    ListPage page;
    try {
        // Right after setPagedRows, _next is empty, and that empty position asks the source for
        // its first page.
        page = _source(_next);
    } catch (const std::exception &e) {
        // What came so far stays listed.
        getLogger(loggerName)
            .error(QStringLiteral("Could not list records: %1").arg(QString::fromUtf8(e.what())));
        // An empty next ends the listing: below, the source is dropped and loaded is emitted.
        page.next.reset();
    }
    // A record added after the listing began (a new project, stored at
    // once) may turn up in a later page: it is listed once, where it was
    // added.
    for (const auto &[r, extra] : _extras) {
        // Rows at or past _pagedEnd were inserted by the app after the loaded part; a page row
        // with the same id is dropped so that the record is not listed twice.
        if (r >= _pagedEnd && extra.record) {
            const QString id = extra.record->id();
            std::erase_if(page.rows, [&id](const SearchRecord &row) { return row.id == id; });
        }
    }
    // Rows wait in _pending until enough of them have gathered to be worth a layout.
    _pending.insert(_pending.end(), std::make_move_iterator(page.rows.begin()),
                    std::make_move_iterator(page.rows.end()));
    // Where the listing goes on is settled before anyone hears of the new
    // rows, so that a fetchMore from a listener asks for the right page.
    _next = std::move(page.next);
    if (!_next)
        _source = nullptr;
    // Every insertion lays the whole list out again, so pages are handed on
    // when they at least double what is listed: the layouts of a long
    // listing cost about as much as one layout of it. A view that reached
    // the end gets what there is at once.
    const bool handOn = flush || !_next || _pending.size() >= static_cast<size_t>(std::max(_pagedEnd, 1));
    if (handOn && !_pending.empty()) {
        const ChangeScope change(_changing);
        // Paged rows go in at _pagedEnd, ahead of rows the app inserted after the loaded part, and
        // the extras at or after that point move down by count.
        const int position = _pagedEnd;
        const int count = static_cast<int>(_pending.size());
        beginInsertRows(QModelIndex(), position, position + count - 1);
        _rows.insert(_rows.begin() + position, std::make_move_iterator(_pending.begin()),
                     std::make_move_iterator(_pending.end()));
        _pending.clear();
        for (auto &[r, extra] : _extras) {
            if (r >= position)
                r += count;
        }
        _pagedEnd += count;
        endInsertRows();
        // Rows after the inserted block have moved by count, so their shades may have flipped.
        if (_pagedEnd < rowCount())
            Q_EMIT dataChanged(index(_pagedEnd), index(rowCount() - 1), {ShadeRole});
    }
    // While the source has more, pages keep coming on the timer without any view asking, until the
    // source ends.
    if (_next)
        _pageTimer->start();
    else
        Q_EMIT loaded();
}

void RecordListModel::insertRecordRow(int position, SearchRecord row, std::shared_ptr<KSRecord> record)
{
    const ChangeScope change(_changing);
    // An out-of-range position is clamped: -3 becomes 0, and anything past the end appends the
    // row.
    position = std::clamp(position, 0, rowCount());
    // A row added among the loaded ones moves the place of the next page;
    // one added after them stays after them.
    if (position < _pagedEnd)
        ++_pagedEnd;
    beginInsertRows(QModelIndex(), position, position);
    _rows.insert(_rows.begin() + position, std::move(row));
    for (auto &[r, extra] : _extras) {
        if (r >= position)
            ++r;
    }
    // Only a row that comes with a record in memory gets an extra, with height 0 (no card yet).
    if (record)
        _extras.push_back({position, Extra{std::move(record), 0}});
    endInsertRows();
    // Every row below changes its grey.
    if (position + 1 < rowCount())
        Q_EMIT dataChanged(index(position + 1), index(rowCount() - 1), {ShadeRole});
}

void RecordListModel::removeRecordRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const ChangeScope change(_changing);
    beginRemoveRows(QModelIndex(), row, row);
    // A removal inside the loaded part moves the next page's place back by one.
    if (row < _pagedEnd)
        --_pagedEnd;
    _rows.erase(_rows.begin() + row);
    // The removed row's extra goes, and the extras below it move up one row.
    _extras.erase(
        std::remove_if(_extras.begin(), _extras.end(), [row](const auto &e) { return e.first == row; }),
        _extras.end());
    for (auto &[r, extra] : _extras) {
        if (r > row)
            --r;
    }
    endRemoveRows();
    if (row < rowCount())
        Q_EMIT dataChanged(index(row), index(rowCount() - 1), {ShadeRole});
}

RecordListModel::Extra *RecordListModel::_extra(int row)
{
    // A linear scan over the extras; a row without an extra gives nullptr.
    for (auto &[r, extra] : _extras) {
        if (r == row)
            return &extra;
    }
    return nullptr;
}

const RecordListModel::Extra *RecordListModel::_extra(int row) const
{
    // The const version reuses the non-const search, which changes nothing.
    return const_cast<RecordListModel *>(this)->_extra(row);
}

std::shared_ptr<KSRecord> RecordListModel::heldRecord(int row) const
{
    const Extra *extra = _extra(row);
    return extra ? extra->record : nullptr;
}

void RecordListModel::setTitle(int row, const QString &title)
{
    // An unchanged title emits nothing, so repaints follow only real changes.
    if (row < 0 || row >= rowCount() || _rows[static_cast<size_t>(row)].title == title)
        return;
    _rows[static_cast<size_t>(row)].title = title;
    Q_EMIT dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::ToolTipRole});
}

int RecordListModel::rowHeight(int row) const
{
    // Returns at once when there are no held records and no open cards.
    if (_extras.empty())
        return 0;
    const Extra *extra = _extra(row);
    return extra ? extra->height : 0;
}

void RecordListModel::setRowHeight(int row, int height)
{
    if (row < 0 || row >= rowCount())
        return;
    if (Extra *extra = _extra(row)) {
        extra->height = height;
        // An extra left with no height and no record holds nothing and is removed; one that holds
        // a record keeps it.
        if (height == 0 && !extra->record)
            _extras.erase(std::remove_if(_extras.begin(), _extras.end(),
                                         [row](const auto &e) { return e.first == row; }),
                          _extras.end());
    } else if (height != 0) {
        // A row without an extra gets one only for a non-zero height, since 0 is already what a
        // missing extra reports.
        _extras.push_back({row, Extra{nullptr, height}});
    }
}

// ---------------------------------------------------------------------------
// RecordCardDelegate

RecordCardDelegate::RecordCardDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    refreshTheme();
}

void RecordCardDelegate::refreshTheme()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    // The header greys are light; the theme's icon colour is made for its
    // own title bar and would vanish on them in a dark theme.
    _iconColor = isLight(shade1) == isLight(theme.titleBarBackground) ? theme.iconColor : darkText;
    // Cached pixmaps carry the old colour, so they are dropped and _iconFor redraws them on
    // demand.
    _pixmaps.clear();
    // Rows painted here are always collapsed cards.
    _chevron = materialPixmap(QString(QChar(expandGlyph(false))), _iconColor, iconSize);
    // The ring of the row the keyboard is on: dark on the light greys.
    _focusColor = theme.isDark() ? darkText : theme.scheme.primary;
}

QPixmap RecordCardDelegate::_iconFor(const QString &type, const QColor &color) const
{
    // Keyed by type alone: every pixmap is drawn in _iconColor, and refreshTheme empties the cache
    // whenever that colour is set.
    auto it = _pixmaps.find(type);
    if (it == _pixmaps.end())
        it = _pixmaps.insert(type, materialPixmap(QString(QChar(recordTypeGlyph(type))), color, iconSize));
    return *it;
}

void RecordCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    const auto *model = qobject_cast<const RecordListModel *>(index.model());
    // A row showing a real card is covered by it.
    if (model && model->rowHeight(index.row()) > 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF card = QRectF(option.rect).adjusted(cardMargin, cardMargin, -cardMargin, -cardMargin);
    // Any shade other than 2 is painted in the first grey.
    const QColor header = index.data(RecordListModel::ShadeRole).toInt() == 2 ? shade2 : shade1;
    // A collapsed card is all header: its opaque grey covers the card's own
    // colour, so one fill does (scrolling paints every row on screen).
    painter->setPen(Qt::NoPen);
    painter->setBrush(header);
    painter->drawRoundedRect(card, 8, 8);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(_focusColor, 2));
        painter->setBrush(Qt::NoBrush);
        // The ring is inset by one pixel with a radius one smaller, so the 2-pixel pen stays
        // inside the card's rounded outline.
        painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), 7, 7);
    }

    const QRect icon = iconRect(option.rect);
    const QPixmap pixmap = _iconFor(index.data(RecordListModel::TypeRole).toString(), _iconColor);
    // The pixmap may be high-density; centring it by its device-independent size places it by its
    // logical size.
    const QSize logical = pixmap.deviceIndependentSize().toSize();
    painter->drawPixmap(icon.center() - QPoint(logical.width() / 2, logical.height() / 2), pixmap);

    // The chevron box sits at the card's right edge, a padding in, the mirror of the icon box on
    // the left.
    const QRect chevronBox(static_cast<int>(card.right()) - headerPadding - buttonSize,
                           option.rect.top() + (option.rect.height() - buttonSize) / 2, buttonSize,
                           buttonSize);
    const QSize chevronSize = _chevron.deviceIndependentSize().toSize();
    painter->drawPixmap(chevronBox.center() - QPoint(chevronSize.width() / 2, chevronSize.height() / 2),
                        _chevron);

    const QFont font = titleFont(option.font);
    painter->setFont(font);
    painter->setPen(isLight(header) ? darkText : QColor(Qt::white));
    const int left = titleLeft(option.rect);
    // The title runs from titleLeft to a gap before the chevron and is elided to fit that width.
    const QRect text(left, option.rect.top(), chevronBox.left() - left - titleGap, option.rect.height());
    const QString title =
        QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
}

QSize RecordCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = static_cast<const RecordListModel *>(index.model());
    const int height = model->rowHeight(index.row());
    // A row with a card takes the card's stored height, and any other row the card's collapsed
    // height; the width is 200 when the option has none yet.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 200,
                 height > 0 ? height : RecordView::collapsedHeight);
}

RecordCardDelegate::Part RecordCardDelegate::partAt(const QRect &itemRect, const QPoint &pos,
                                                    const QString &title, const QFont &font)
{
    // The icon box is tested first, then the title's drawn width, then the rest of the card.
    if (!itemRect.contains(pos))
        return Part::None;
    if (iconRect(itemRect).contains(pos))
        return Part::Icon;
    const int left = titleLeft(itemRect);
    // The width is measured in the same title font that paint uses.
    const int width = QFontMetrics(titleFont(font)).horizontalAdvance(title);
    if (pos.x() >= left && pos.x() < left + width)
        return Part::Title;
    return Part::Body;
}

// ---------------------------------------------------------------------------
// RecordListView

RecordListView::RecordListView(QWidget *parent) : QListView(parent)
{
    installRecordListAccessibility();
    setObjectName(QStringLiteral("RecordList"));
    _model = new RecordListModel(this);
    _delegate = new RecordCardDelegate(this);
    setModel(_model);
    setItemDelegate(_delegate);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One pass: a list of thousands of rows is laid out in milliseconds, and
    // a batched layout would shrink the scroll range under the user after
    // every card that opens or closes.
    setLayoutMode(QListView::SinglePass);
    setResizeMode(QListView::Adjust);
    setFrameShape(QFrame::NoFrame);
    // Tab reaches the list, the arrows move along its rows and Return,
    // Enter or Space opens the row; a click still only acts on the card.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Records"));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setMouseTracking(false);
    // One wheel or arrow step scrolls half a collapsed card.
    verticalScrollBar()->setSingleStep(RecordView::collapsedHeight / 2);

    // The default loader reads the row's record from the open store, and gives nullptr when no
    // store is open.
    _loader = [](const SearchRecord &row) -> std::shared_ptr<KSRecord> {
        if (!AppState::instance().hasStore())
            return nullptr;
        return AppState::instance().store().readIndexedRecord(row.id, row.type);
    };

    _cardTimer = new QTimer(this);
    _cardTimer->setSingleShot(true);
    _cardTimer->setInterval(0);
    // _scheduleCards starts the timer only when it is idle, so many scroll and resize events in
    // one turn lead to a single ensureCards.
    connect(_cardTimer, &QTimer::timeout, this, guard(loggerName, [this] { ensureCards(); }));
    connect(_model, &QAbstractItemModel::modelReset, this, [this] {
        // The view deletes the cards later; until then they must not call
        // back about rows that are gone.
        for (auto it = _cards.begin(); it != _cards.end(); ++it)
            it.key()->disconnect(this);
        _cards.clear();
        // Cards for rows remembered as expanded are reopened among the new rows on a later turn.
        _scheduleCards();
    });
    // On a theme change, the delegate's colours and the model's icons are rebuilt and the viewport
    // is repainted.
    AppState::instance().addThemeListener(guard(loggerName,
                                                [this] {
                                                    _delegate->refreshTheme();
                                                    _model->refreshIcons();
                                                    viewport()->update();
                                                }),
                                          this);
}

RecordListView::~RecordListView()
{
    // The cards go with the view, some of them already set aside for later
    // deletion; none may call back into a view being destroyed.
    for (RecordView *card : viewport()->findChildren<RecordView *>(Qt::FindDirectChildrenOnly))
        card->disconnect(this);
}

RecordView *RecordListView::cardAt(int row) const
{
    // The card is the row's index widget; a row with no widget, or with another kind of widget,
    // gives nullptr.
    return qobject_cast<RecordView *>(indexWidget(_model->index(row)));
}

std::vector<std::pair<int, RecordView *>> RecordListView::cards() const
{
    std::vector<std::pair<int, RecordView *>> result;
    for (auto it = _cards.begin(); it != _cards.end(); ++it) {
        // A card whose row was removed has an invalid persistent index and is left out.
        if (it.value().isValid())
            result.emplace_back(it.value().row(), it.key());
    }
    std::sort(result.begin(), result.end());
    return result;
}

int RecordListView::_rowOf(RecordView *card) const
{
    const auto it = _cards.find(card);
    // Gives -1 for a card that is not in the map or whose row has gone.
    return it != _cards.end() && it.value().isValid() ? it.value().row() : -1;
}

RecordView *RecordListView::openCard(int row, bool expanded)
{
    if (row < 0 || row >= _model->rowCount())
        return nullptr;
    if (RecordView *existing = cardAt(row)) {
        // An open card is never collapsed here: expanded can only open it further.
        existing->setExpanded(expanded || existing->expanded());
        return existing;
    }
    const SearchRecord entry = _model->recordRow(row);
    std::shared_ptr<KSRecord> record = _model->heldRecord(row);
    // A record held in the model's extras is used as it is; otherwise the loader reads it, and a
    // failure is logged and leads to nullptr.
    if (!record) {
        try {
            record = _loader(entry);
        } catch (const std::exception &e) {
            getLogger(loggerName)
                .error(QStringLiteral("Could not read \"%1\": %2")
                           .arg(entry.title, QString::fromUtf8(e.what())));
        }
    }
    if (!record)
        return nullptr;
    RecordView *card = createRecordView(record, expanded, viewport());
    if (!card)
        return nullptr;
    // The card takes the row's grey by the same even/odd rule as ShadeRole.
    card->setRowShade(row % 2 == 0 ? 1 : 2);
    // The persistent index follows the card's row as rows are inserted or removed above it.
    _cards.insert(card, QPersistentModelIndex(_model->index(row)));
    // The map entry goes when the card is deleted, by whatever path that happens.
    connect(card, &QObject::destroyed, this, [this, card] { _cards.remove(card); });
    connect(card, &RecordView::expandedChanged, this, guard(loggerName, [this, card](bool open) {
                const int r = _rowOf(card);
                if (r < 0)
                    return;
                AppState::instance().setExpandedStatus(_model->recordRow(r).id, open);
                // A collapse sends the card back to a painted row unless its title is being
                // edited; an expand, or a collapse during an edit, only updates the row height.
                if (!open && !card->isEditing()) {
                    // The keyboard stays on the row when the card it was in goes
                    // back to paint (its own Collapse button, for one).
                    QWidget *focus = QApplication::focusWidget();
                    // Focus is checked before _closeCard takes the card off the row.
                    const bool hadFocus = focus && (focus == card || card->isAncestorOf(focus));
                    _closeCard(r);
                    if (hadFocus) {
                        // The row keeps its number, so the keyboard returns to the same record.
                        setCurrentIndex(_model->index(r));
                        setFocus(Qt::OtherFocusReason);
                    }
                } else {
                    _syncHeight(r);
                }
                // A card opened near the bottom shows what it opened.
                if (open)
                    revealRow(r);
            }));
    connect(card, &RecordView::titleChanged, this, guard(loggerName, [this, card](const QString &title) {
                const int r = _rowOf(card);
                if (r >= 0)
                    _model->setTitle(r, title);
            }));
    // A card made only for editing its title goes back to paint when the edit
    // ends.
    card->titleField()->installEventFilter(this);
    // The card's own resizes and layout requests reach eventFilter, which keeps the row height in
    // step with them.
    card->installEventFilter(this);
    setIndexWidget(_model->index(row), card);
    // The card's height goes into the model at once, so the row matches the card from the first
    // layout.
    _syncHeight(row);
    Q_EMIT cardOpened(row, card);
    return card;
}

void RecordListView::_closeCard(int row)
{
    RecordView *card = cardAt(row);
    if (!card)
        return;
    // Taken out of the map and disconnected first, so signals the card sends while it waits for
    // deletion change nothing here.
    _cards.remove(card);
    card->disconnect(this);
    // The card's last title goes to the model, for the row that is painted from now on.
    _model->setTitle(row, card->title());
    // Height 0 returns the row to the collapsed height; the extra stays only if it holds a record.
    _model->setRowHeight(row, 0);
    // Deletes the card later, outside its own signal.
    setIndexWidget(_model->index(row), nullptr);
    _delegate->relayout(_model->index(row));
}

void RecordListView::_syncHeight(int row)
{
    RecordView *card = cardAt(row);
    if (!card)
        return;
    const int height =
        card->minimumHeight() == card->maximumHeight() ? card->minimumHeight() : card->sizeHint().height();
    // An unchanged height skips the relayout.
    if (_model->rowHeight(row) == height)
        return;
    // At least 1, because 0 in the model means no card: the delegate would paint over a 0-high
    // card and size its row as collapsed.
    _model->setRowHeight(row, std::max(1, height));
    _delegate->relayout(_model->index(row));
}

void RecordListView::setRowExpanded(int row, bool expanded)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    // The state is remembered even for a row without a card, so ensureCards can reopen it later.
    AppState::instance().setExpandedStatus(_model->recordRow(row).id, expanded);
    if (RecordView *card = cardAt(row))
        card->setExpanded(expanded);
    else if (expanded && openCard(row, true))
        revealRow(row);
}

void RecordListView::revealRow(int row)
{
    if (row < 0 || row >= _model->rowCount())
        return;
    const QPersistentModelIndex index(_model->index(row));
    // Deferred by one turn so the card's new height is in the layout; the persistent index skips a
    // row that was removed meanwhile.
    QTimer::singleShot(0, this, [this, index] {
        if (!index.isValid())
            return;
        // The card's new height first, so that the rows below it move.
        doItemsLayout();
        const QRect rect = visualRect(index);
        const int room = viewport()->height();
        // A row above the view, or one taller than it, is scrolled to show its top; one that runs
        // off the bottom is scrolled up just enough to show its bottom.
        if (rect.top() < 0 || rect.height() > room)
            scrollTo(index, PositionAtTop);
        else if (rect.bottom() >= room)
            scrollTo(index, PositionAtBottom);
    });
}

bool RecordListView::isRowExpanded(int row) const
{
    if (RecordView *card = cardAt(row))
        return card->expanded();
    // Without a card, the remembered state decides.
    return row >= 0 && row < _model->rowCount() &&
           AppState::instance().getExpandedStatus(_model->recordRow(row).id);
}

void RecordListView::rememberExpanded()
{
    for (const auto &[row, card] : cards())
        AppState::instance().setExpandedStatus(_model->recordRow(row).id, card->expanded());
}

void RecordListView::_scheduleCards()
{
    if (!_cardTimer->isActive())
        _cardTimer->start();
}

void RecordListView::ensureCards()
{
    const int count = _model->rowCount();
    if (count == 0)
        return;
    // The walk starts at the row under the viewport's top-left corner; with none there, it starts
    // at row 0.
    QModelIndex first = indexAt(QPoint(1, 1));
    if (!first.isValid())
        first = _model->index(0);
    const int bottom = viewport()->height();
    AppState &state = AppState::instance();
    int y = visualRect(first).top();
    // Walks down to the bottom of the viewport, opening cards for rows remembered as expanded; an
    // opened card can grow its row, so y is read after each one.
    for (int row = first.row(); row < count && y < bottom; ++row) {
        if (!cardAt(row) && state.getExpandedStatus(_model->recordRow(row).id))
            openCard(row, true);
        y = visualRect(_model->index(row)).bottom() + 1;
    }
}

void RecordListView::_updateShades()
{
    for (const auto &[row, card] : cards())
        card->setRowShade(row % 2 == 0 ? 1 : 2);
}

void RecordListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    // Deferred, so the shades are set after the view has taken in the new rows.
    QTimer::singleShot(0, this, [this] { _updateShades(); });
    _scheduleCards();
}

void RecordListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QListView::rowsAboutToBeRemoved(parent, start, end);
    // The rows still have their old numbers here, so the shades are set on the next turn, after
    // the removal.
    QTimer::singleShot(0, this, [this] { _updateShades(); });
}

void RecordListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    _scheduleCards();
}

void RecordListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    _scheduleCards();
}

void RecordListView::mousePressEvent(QMouseEvent *event)
{
    // Rows are not selected or dragged; the release acts.
    event->accept();
}

void RecordListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click does nothing on its own; only the release acts.
    event->accept();
}

void RecordListView::keyPressEvent(QKeyEvent *event)
{
    // A key a card's control left alone comes up here; moving along the
    // rows would take the keyboard out of the card the user works in.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    const QModelIndex current = currentIndex();
    // Keypad Enter arrives with KeypadModifier and still counts as plain.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const bool opens =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (opens && plain && current.isValid()) {
        const int row = current.row();
        guarded(loggerName, [&] {
            // Expands the row, opening its card if needed, and then moves the keyboard into the
            // card's first field.
            setRowExpanded(row, true);
            if (RecordView *card = cardAt(row))
                card->focusFirstField();
        });
        event->accept();
        return;
    }
    // Every other key, such as the arrows, goes to QListView to move the current row.
    QListView::keyPressEvent(event);
}

void RecordListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Any other button gets QListView's own handling.
    if (event->button() != Qt::LeftButton)
        return QListView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // A row that has a card is left to the card.
    if (!index.isValid() || cardAt(index.row()))
        return;
    const int row = index.row();
    const auto part = RecordCardDelegate::partAt(visualRect(index), pos, index.data().toString(), font());
    guarded(loggerName, [&] {
        switch (part) {
        case RecordCardDelegate::Part::Icon:
            // The icon opens the record's info, expanded.
            if (RecordView *card = openCard(row, false))
                card->toggleSecondContainer();
            break;
        case RecordCardDelegate::Part::Title:
            // A collapsed card is opened only to edit its title; when the title field loses focus
            // or hides, eventFilter closes the card again.
            if (RecordView *card = openCard(row, false))
                card->_startEditing();
            break;
        case RecordCardDelegate::Part::Body:
            // A click on the rest of the row expands it.
            setRowExpanded(row, true);
            break;
        case RecordCardDelegate::Part::None:
            break;
        }
    });
    event->accept();
}

bool RecordListView::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::FocusOut || event->type() == QEvent::Hide) &&
        qobject_cast<QLineEdit *>(watched)) {
        // After the card has handled the focus change itself.
        auto *card = qobject_cast<RecordView *>(watched->parent() ? watched->parent()->parent() : nullptr);
        if (card) {
            QTimer::singleShot(0, this, guard(loggerName, [this, card] {
                                   const int row = _rowOf(card);
                                   // The row is looked up again, since it may have moved; only a
                                   // card that ended up collapsed and not editing goes back to
                                   // paint.
                                   if (row >= 0 && !card->expanded() && !card->isEditing())
                                       _closeCard(row);
                               }));
        }
    } else if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        if (auto *card = qobject_cast<RecordView *>(watched)) {
            const int row = _rowOf(card);
            // A card that is not in the map is ignored; the height sync runs on the next turn,
            // once the card's layout has settled.
            if (row >= 0)
                QTimer::singleShot(0, this, [this, card] {
                    const int r = _rowOf(card);
                    if (r >= 0)
                        _syncHeight(r);
                });
        }
    }
    return QListView::eventFilter(watched, event);
}

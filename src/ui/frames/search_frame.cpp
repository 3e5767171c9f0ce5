/*
 * Search screen: a field with Everywhere and Active boxes and a result list on the left, and a
 * pane on the right showing the chosen record as a card. _performSearch picks one of three
 * sources: the full-text model with snippet rows, every record by title, or the titles holding the
 * text; the last two are fed page by page into the title model through listPages. The last text
 * sits in a shared string that the caller may hand in, so store changes and saves of the shown
 * record can run it again. Hovering a row shows a tooltip with the record's type, creation day and
 * first linked organisation or project.
 */
#include "frames/search_frame.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "frames/frame_parts.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "store/index.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/record_view.h"
#include "widgets/empty_list_hint.h"
#include "widgets/full_text_list.h"
#include "widgets/item_activation.h"
#include "widgets/record_list.h"
#include "widgets/record_list_accessible.h"
#include "widgets/title_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("SearchFrame");

// Made on first use and kept for every later log line.
const Logger &log()
{
    static const Logger logger = getLogger(loggerName);
    return logger;
}

// Rows of the first page of an empty search (more than the list shows) and
// of each later page.
constexpr int firstPageRows = 100;
constexpr int nextPageRows = 500;

// Lists the pages that page(store, first) gives: the first one read before
// the list is replaced, so that a failed query leaves the results as they
// were, and the rest a page per turn. Failures are logged as the search for
// what.
template <typename Page>
void listPages(RecordListModel *model, const std::shared_ptr<Store> &store, const Page &page,
               const QString &what)
{
    // Copied into the paging callback, so later failures are still logged under the same search.
    const auto failed = [what](const std::exception &e) {
        log().error(QStringLiteral("Search for %1 failed: %2").arg(what, QString::fromUtf8(e.what())));
    };
    // Holds the eagerly read first page until the model asks for it; shared so that the callback's
    // copies see the same slot.
    auto firstPage = std::make_shared<std::optional<ListPage>>();
    try {
        *firstPage = page(*store, true);
    } catch (const std::exception &e) {
        failed(e);
        return;
    }
    std::weak_ptr<Store> weakStore = store;
    model->setPagedRows(
        [weakStore, firstPage, page, failed](const std::optional<ListCursor> &after) -> ListPage {
            // The first request, with no cursor, takes the stored page exactly once and then
            // empties the slot.
            if (!after && *firstPage) {
                ListPage result = std::move(**firstPage);
                firstPage->reset();
                return result;
            }
            const std::shared_ptr<Store> from = weakStore.lock();
            // Later pages need a cursor, but only its presence matters: page keeps its own
            // position in what it captured.
            if (!from || !after)
                return {};
            try {
                return page(*from, false);
            } catch (const std::exception &e) {
                // What came so far stays listed.
                failed(e);
                return {};
            }
        });
}

// Why a search found nothing, and what would find more. Active ticked lists
// active records, unticked the inactive ones.
QString emptyResultText(const QString &text, bool everywhere, bool active)
{
    // E.g. "acme", not everywhere, active ticked gives "No title contains "acme". Tick Everywhere
    // to look inside the records too. Untick Active to look among the inactive records."
    if (text.isEmpty())
        return active ? SearchFrame::tr("There are no active records yet.")
                      : SearchFrame::tr("There are no inactive records.");
    const QString line = everywhere
                             ? SearchFrame::tr("No record contains \"%1\".").arg(text)
                             : SearchFrame::tr("No title contains \"%1\". Tick Everywhere to look inside "
                                               "the records too.")
                                   .arg(text);
    return line + QLatin1Char(' ') +
           (active ? SearchFrame::tr("Untick Active to look among the inactive records.")
                   : SearchFrame::tr("Tick Active to look among the active records."));
}

} // namespace

// A null text is replaced by a fresh empty one, so every later dereference has a string to read.
SearchFrame::SearchFrame(std::shared_ptr<QString> lastSearchText, QWidget *parent)
    : QWidget(parent),
      _lastSearchText(lastSearchText ? std::move(lastSearchText) : std::make_shared<QString>())
{
    setObjectName(QStringLiteral("SearchFrame"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addFrameTitleBar(this, tr("Search"));

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("Screen"));
    useThemeStyle(body);
    body->setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);

    auto *left = new QWidget(body);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 8, 0);
    leftColumn->setSpacing(8);
    _field = new QLineEdit(left);
    _field->setObjectName(QStringLiteral("SearchField"));
    _field->setPlaceholderText(tr("Search"));
    _field->setClearButtonEnabled(true);
    _field->setMinimumHeight(40);
    _field->setStyleSheet(QStringLiteral("font-size: 16px;"));
    // The trailing search button inside the field; its icon is set in _refreshIcons so that it
    // follows the theme.
    _searchAction = _field->addAction(QIcon(), QLineEdit::TrailingPosition);
    _searchAction->setObjectName(QStringLiteral("SearchButton"));
    _searchAction->setToolTip(tr("Search"));
    _searchAction->setText(_searchAction->toolTip());
    _field->setAccessibleName(tr("Search"));
    auto *fieldRow = new QHBoxLayout();
    fieldRow->setSpacing(8);
    fieldRow->addWidget(_field, 1);
    // Off by default: the title search stays what it always was.
    _everywhereBox = new QCheckBox(tr("Everywhere"), left);
    _everywhereBox->setObjectName(QStringLiteral("EverywhereSwitch"));
    _everywhereBox->setToolTip(tr("Find records by the words inside them, not only by their titles"));
    fieldRow->addWidget(_everywhereBox);
    leftColumn->addLayout(fieldRow);
    _activeBox = new QCheckBox(tr("Active"), left);
    _activeBox->setObjectName(QStringLiteral("ActiveBox"));
    _activeBox->setChecked(true);
    leftColumn->addWidget(_activeBox);
    _pendingNote = new QLabel(tr("Records saved before this index kept their words are found by their text "
                                 "after the index is rebuilt (Settings)."),
                              left);
    _pendingNote->setObjectName(QStringLiteral("FullTextPendingNote"));
    _pendingNote->setWordWrap(true);
    _pendingNote->hide();
    leftColumn->addWidget(_pendingNote);

    // _model holds title results and _textModel full-text hits; _showModel puts one of them on the
    // view at a time, and the view starts with _model.
    _model = new RecordListModel(this);
    _model->setShowIcons(true);
    _results = new QListView(left);
    _results->setObjectName(QStringLiteral("SearchResults"));
    _results->setAccessibleName(tr("Search results"));
    _results->setModel(_model);
    // Every row is one line high: the view lays out 100,000 rows at once.
    _results->setUniformItemSizes(true);
    _results->setIconSize(QSize(24, 24));
    _results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _results->setSelectionMode(QAbstractItemView::SingleSelection);
    _results->setStyleSheet(QStringLiteral("QListView#SearchResults { font-size: 16px; } "
                                           "QListView#SearchResults::item { padding: 6px 4px; }"));
    // Kept so that the title rows can get their own painting back after snippet rows.
    _defaultDelegate = _results->itemDelegate();
    // Lets eventFilter answer tooltip requests for the rows.
    _results->viewport()->installEventFilter(this);
    _textModel = new FullTextListModel(this);
    _snippetDelegate = new SnippetDelegate(this);
    leftColumn->addWidget(_results, 1);
    _emptyHint = new EmptyListHint(
        _results,
        tr("Type part of a title and press Return. Tick Everywhere to look inside the records too."));
    row->addWidget(left, 1);
    row->addWidget(makePaneDivider(body));

    auto *right = new QWidget(body);
    right->setObjectName(QStringLiteral("ScaffoldBody"));
    useThemeStyle(right);
    right->setAttribute(Qt::WA_StyledBackground, true);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(8, 0, 0, 0);
    _placeholder = new QLabel(tr("Select a record to view details"), right);
    _placeholder->setObjectName(QStringLiteral("SearchPlaceholder"));
    _placeholder->setAlignment(Qt::AlignCenter);
    _placeholder->setStyleSheet(QStringLiteral("font-size: 16px;"));
    rightColumn->addWidget(_placeholder, 1);
    _pane = new QScrollArea(right);
    _pane->setObjectName(QStringLiteral("SearchCardPane"));
    _pane->setWidgetResizable(true);
    _pane->setFrameShape(QFrame::NoFrame);
    _pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pane->viewport()->setAutoFillBackground(false);
    _pane->hide();
    rightColumn->addWidget(_pane, 1);
    row->addWidget(right, 2);
    column->addWidget(body, 1);

    // Wraps each slot with guard under this screen's logger name.
    const auto g = [](auto fn) { return guard(loggerName, std::move(fn)); };
    connect(_field, &QLineEdit::returnPressed, this, g([this] { _performSearch(_field->text()); }));
    connect(_searchAction, &QAction::triggered, this, g([this](bool) { _performSearch(_field->text()); }));
    connect(_everywhereBox, &QCheckBox::toggled, this, g([this](bool) {
                // The same text again, in the other way, when there is one.
                if (!_field->text().isEmpty())
                    _performSearch(_field->text());
            }));
    // Activating a row shows the record with that row's id in the pane.
    ItemActivation::install(_results, loggerName, [this](const QModelIndex &index, auto) {
        _selectRecordView(index.data(RecordListModel::IdRole).toString());
    });
    _refreshIcons();
    AppState::instance().addThemeListener(g([this] {
                                              _refreshIcons();
                                              _model->refreshIcons();
                                              _textModel->refreshIcons();
                                          }),
                                          this);
    // The results on screen follow records that another program added,
    // changed or removed, and a rebuilt index.
    AppState::instance().addStoreListener(guard(loggerName,
                                                [this] {
                                                    // Only a non-empty last text is searched again, so
                                                    // the list of every record is not refreshed by store
                                                    // changes.
                                                    if (!_lastSearchText->isEmpty())
                                                        _performSearch(*_lastSearchText);
                                                }),
                                          this);
}

SearchFrame::~SearchFrame()
{
    // Drops the link to the shown record's changed signal.
    disconnect(_recordConnection);
}

void SearchFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Not when the window merely comes back from being minimised: the focus
    // stays where the user left it.
    if (!event->spontaneous())
        _field->setFocus(Qt::OtherFocusReason);
}

void SearchFrame::_refreshIcons()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    _searchAction->setIcon(materialIcon(Icons::search, iconColorFor(theme), 24));
    _snippetDelegate->setAccent(theme.scheme.primary);
}

// Gives the title, then the type with the creation day in fixed English month names whatever the
// locale, then the first linked organisation or project if any; an id the index does not know
// gives empty text, which hides the tooltip.
QString SearchFrame::recordToolTip(Index &index, const QString &id)
{
    const std::shared_ptr<IndexRecord> record = index.getRecord(id);
    if (!record)
        return {};
    // The creation time is read as milliseconds since the epoch and cut to its local day.
    const QDate day = QDateTime::fromMSecsSinceEpoch(record->createDate()).date();
    QStringList lines{record->title(), tr("%1, created %2")
                                           .arg(recordTypeLabel(record->type()),
                                                QLocale(QLocale::English, QLocale::UnitedStates)
                                                    .toString(day, QStringLiteral("dd MMM yyyy")))};
    // The linked records come by title; the first organisation or project
    // is the one named.
    std::optional<SearchRecord> context;
    index.visitLinkedByTitle(id, [&context](const SearchRecord &row) {
        if (!context && (row.type == RecordType::Org || row.type == RecordType::Project))
            context = row;
    });
    if (context)
        lines.append(tr("%1: %2").arg(recordTypeLabel(context->type), context->title));
    return lines.join(QLatin1Char('\n'));
}

bool SearchFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Answers every tooltip request on the viewport itself and returns true, so the view's own
    // tooltip never shows; a point between rows gives an empty id and hides the tip.
    if (watched == _results->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex row = _results->indexAt(help->pos());
        const QString id = row.data(RecordListModel::IdRole).toString();
        QString text;
        if (!id.isEmpty() && AppState::instance().hasStore()) {
            try {
                text = recordToolTip(AppState::instance().store().index(), id);
            } catch (const std::exception &e) {
                log().error(
                    QStringLiteral("Could not read the record %1: %2").arg(id, QString::fromUtf8(e.what())));
            }
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, _results->viewport(), _results->visualRect(row));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchFrame::_showModel(bool fullText)
{
    QAbstractItemModel *wanted = fullText ? static_cast<QAbstractItemModel *>(_textModel) : _model;
    // Switching to the model already shown would drop the selection for nothing.
    if (_results->model() == wanted)
        return;
    QItemSelectionModel *oldSelection = _results->selectionModel();
    _results->setModel(wanted);
    // setModel gives the view a new selection model without deleting the old one, so it is deleted
    // here.
    delete oldSelection;
    // Rows with a snippet are two lines high; the title rows keep the
    // view's own painting.
    _results->setItemDelegate(fullText ? static_cast<QAbstractItemDelegate *>(_snippetDelegate)
                                       : _defaultDelegate);
    // A snippet row fits its text to the view's width, so it never scrolls sideways.
    _results->setHorizontalScrollBarPolicy(fullText ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Points the hint at the model now shown, so it tracks that model's rows.
    _emptyHint->followModel();
}

// active is 1 or 0; the source reads the hits a window at a time by offset and limit through a
// weak store, and a failure leaves both the list and the model on view unchanged.
void SearchFrame::_searchEverywhere(const QString &text, int active)
{
    const std::shared_ptr<Store> store = AppState::instance().storePtr();
    if (!store)
        return;
    std::weak_ptr<Store> weakStore = store;
    try {
        _textModel->setSource([weakStore, text, active](int offset, int limit) -> std::vector<FullTextHit> {
            const std::shared_ptr<Store> from = weakStore.lock();
            if (!from)
                return {};
            return from->index().searchFullText(text, active, offset, limit);
        });
        // The note shows only while the index still reports records without stored words.
        _pendingNote->setVisible(store->index().fullTextPending());
    } catch (const std::exception &e) {
        // The list stays as it was.
        log().error(QStringLiteral("Search for \"%1\" failed: %2").arg(text, QString::fromUtf8(e.what())));
        return;
    }
    _showModel(true);
}

// Stores the text first, so that store changes and record saves run this same search again; the
// hint is set before any rows arrive.
void SearchFrame::_performSearch(const QString &text)
{
    log().debug(QStringLiteral("Searching for ") + text);
    *_lastSearchText = text;
    // The index takes active records as 1 and inactive ones as 0.
    const int active = _activeBox->isChecked() ? 1 : 0;
    _emptyHint->setHintText(emptyResultText(text, _everywhereBox->isChecked(), active != 0));
    if (_everywhereBox->isChecked()) {
        _searchEverywhere(text, active);
        return;
    }
    _pendingNote->hide();
    _showModel(false);
    if (text.isEmpty()) {
        // Every record: the first screenful at once, the rest a page per
        // turn of the event loop, in the same title order.
        const std::shared_ptr<Store> store = AppState::instance().storePtr();
        if (!store)
            return;
        // The title and id of the last row read, from which the next page goes on.
        auto last = std::make_shared<std::optional<Index::TitleCursor>>();
        const auto page = [last, active](Store &from, bool first) {
            const int limit = first ? firstPageRows : nextPageRows;
            ListPage result;
            result.rows = from.index().listByTitlePage(active, first ? std::nullopt : *last, limit);
            // Only a full page may have more behind it: 100 rows on the first page set a cursor,
            // 37 end the list; a list that ends exactly on a full page costs one more, empty,
            // request.
            if (result.rows.size() == static_cast<size_t>(limit)) {
                *last = Index::TitleCursor{result.rows.back().title, result.rows.back().id};
                // The cursor's contents are never read, only its presence.
                result.next = ListCursor{0, result.rows.back().id};
            }
            return result;
        };
        listPages(_model, store, page, QStringLiteral("everything"));
        return;
    }
    // Titles that hold the text, by title: the first screenful as soon as
    // the index has it, the rest a page per turn, as for every record.
    const std::shared_ptr<Store> store = AppState::instance().storePtr();
    if (!store)
        return;
    auto last = std::make_shared<std::optional<Index::TitleRowCursor>>();
    // Here the index gives its own next cursor, so there is no guessing from the page size.
    const auto page = [last, active, text](Store &from, bool first) {
        Index::Page<Index::TitleRowCursor> found = from.index().searchRecordsByTitlePage(
            active, text, first ? std::nullopt : *last, first ? firstPageRows : nextPageRows);
        ListPage result;
        result.rows = std::move(found.rows);
        *last = found.next;
        // An empty next ends the list after this page.
        if (found.next)
            result.next = ListCursor{0, result.rows.back().id};
        return result;
    };
    listPages(_model, store, page, QLatin1Char('"') + text + QLatin1Char('"'));
}

// Load errors are logged and leave the pane as it was; a missing record or a failed card does too.
void SearchFrame::_selectRecordView(const QString &id)
{
    std::shared_ptr<KSRecord> record;
    try {
        record = AppState::instance().store().getRecord(id);
    } catch (const std::exception &e) {
        log().error(QStringLiteral("Could not load record %1: %2").arg(id, QString::fromUtf8(e.what())));
        return;
    }
    if (!record)
        return;
    RecordView *card = createRecordView(record, true);
    if (!card)
        return;
    // Dropped before the new link is made, so only the record on screen can re-run the search.
    disconnect(_recordConnection);
    // The scroll area deletes the card shown before.
    _card = card;
    // Keeps the record object alive for as long as its card is shown.
    _shownRecord = record;
    _pane->setWidget(card);
    _placeholder->hide();
    _pane->show();
    // Only the record shown re-runs the search when it is stored, and only
    // while this screen lives.
    _recordConnection = connect(record.get(), &KSRecord::changed, this, guard(loggerName, [this] {
                                    if (_lastSearchText->isEmpty())
                                        return;
                                    log().info(QStringLiteral("Re-searching for ") + *_lastSearchText);
                                    _performSearch(*_lastSearchText);
                                }));
}

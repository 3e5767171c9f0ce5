/*
 * Shows the records linked with one record in a four-column table, and lets the user add and
 * delete plain links. LinksModel::buildRows merges the store's index rows, the record's own links
 * and the store's incoming link tags into LinkRow values. setRows swaps those rows in with a model
 * reset, and data then formats them for each role. LinksView builds the card and wires the Add
 * button, row activation and the delete delegate; it fetches first when it is first shown, and
 * each record change, add or delete fetches again. _fetchLogged wraps every fetch so that a store
 * exception is logged and the old rows stay.
 */
#include "widgets/views/links_view.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/theme_follower.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "records/person.h"
#include "records/search_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/item_activation.h"
#include "widgets/views/row_action_delegate.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("LinksView");

constexpr int rowHeight = 36;

} // namespace

std::vector<LinkRow> LinksModel::buildRows(const std::vector<std::shared_ptr<IndexRecord>> &indexRows,
                                           const KSRecord &record,
                                           const QHash<QString, QStringList> &incoming)
{
    // The first link to each target, in link order.
    QHash<QString, const KSRecordLink *> firstLink;
    // Reserves for the largest case of one target per link; duplicate targets leave slots unused.
    firstLink.reserve(static_cast<qsizetype>(record.links().size()));
    for (const KSRecordLinkPtr &link : record.links()) {
        // Keeping only the first entry means a later link to the same target never overrides its
        // tags or deletable flag; e.g. links A(Member) then A(Link) give row A the tags Member and
        // deletable false.
        if (!firstLink.contains(link->recordId()))
            firstLink.insert(link->recordId(), link.get());
    }
    std::vector<LinkRow> rows;
    rows.reserve(indexRows.size());
    for (const std::shared_ptr<IndexRecord> &indexRow : indexRows) {
        LinkRow row;
        row.id = indexRow->id();
        row.title = indexRow->title();
        row.type = indexRow->type();
        row.createDate = indexRow->createDate();
        // A row the record links to shows that link's tags and leaves incomingTags empty; only
        // unlinked rows take incoming tags, looked up by row id, or an empty list when incoming
        // has no entry.
        if (const KSRecordLink *link = firstLink.value(row.id, nullptr)) {
            row.tags = link->tags();
            row.deletable = link->hasTag(LinkTag::Link);
        } else {
            row.incomingTags = incoming.value(row.id);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QString LinksModel::tagLabel(const QString &tag)
{
    // QT_TR_NOOP marks these names for translation extraction while the array still holds the
    // stored English strings, so tr(name) below finds their translations.
    static const char *const known[] = {
        QT_TR_NOOP("Attendee"),    QT_TR_NOOP("Member"),      QT_TR_NOOP("Manager"),
        QT_TR_NOOP("Parent Org"),  QT_TR_NOOP("Owner"),       QT_TR_NOOP("Project"),
        QT_TR_NOOP("ProjectTask"), QT_TR_NOOP("MeetingTask"), QT_TR_NOOP("Link"),
    };
    // A linear scan over nine names; a tag that matches none comes back unchanged and
    // untranslated.
    for (const char *name : known) {
        if (tag == QLatin1String(name))
            return tr(name);
    }
    return tag;
}

QString LinksModel::shownTags(const QStringList &tags)
{
    // The tags are stored in English; only what is shown is translated.
    QStringList shown;
    shown.reserve(tags.size());
    for (const QString &tag : tags)
        shown.append(tagLabel(tag));
    return shown.join(QStringLiteral(", "));
}

QString LinksModel::formatDate(qint64 msSinceEpoch)
{
    // Uses the local time zone, so the same stored millisecond value can show a different day on
    // machines in different zones.
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime).toString(QStringLiteral("MM/dd/yyyy"));
}

void LinksModel::setRows(std::vector<LinkRow> rows)
{
    // The reset tells attached views that every row and index is invalid, which covers a row count
    // that shrinks as well as one that grows.
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

int LinksModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int LinksModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinksModel::data(const QModelIndex &index, int role) const
{
    // An index past the current rows yields an empty value rather than reading out of range.
    if (!index.isValid() || index.row() >= static_cast<int>(_rows.size()))
        return {};
    const LinkRow &row = _rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TitleColumn:
            return row.title;
        case TagsColumn:
            // A row the record does not link to has empty tags, so this cell stays blank and its
            // incoming tags appear only in the tooltip.
            return shownTags(row.tags);
        case CreatedColumn:
            // Formatted for the rows on screen only.
            return formatDate(row.createDate);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // The Actions cell's tooltip ignores incoming tags and names the delete action only where
        // the row is deletable.
        if (index.column() == ActionsColumn)
            return row.deletable ? tr("Delete link") : QVariant();
        if (!row.incomingTags.isEmpty()) {
            const QString linkedAs = tr("Links here as %1").arg(shownTags(row.incomingTags));
            // The title cell puts the title above the incoming line, e.g. "Acme\nLinks here as
            // Member"; the other cells show only the incoming line.
            return index.column() == TitleColumn ? row.title + QLatin1Char('\n') + linkedAs : linkedAs;
        }
        if (index.column() == TitleColumn)
            return row.title;
        return {};
    case Qt::ForegroundRole:
        // The colour is read from the current theme each time the cell is asked, so a theme switch
        // shows at the next repaint without rebuilding the rows.
        if (index.column() == TitleColumn)
            return themeData(AppState::instance().themeName()).scheme.primary;
        return {};
    case IdRole:
        return row.id;
    case RowActionDelegate::ActionRole:
        // The delegate draws and accepts its delete button only where this is true, which is the
        // Actions column of deletable rows.
        return index.column() == ActionsColumn && row.deletable;
    default:
        return {};
    }
}

QVariant LinksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and any other role fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TitleColumn:
        return tr("Title");
    case TagsColumn:
        return tr("Tags");
    case CreatedColumn:
        return tr("Created");
    case ActionsColumn:
        return tr("Actions");
    default:
        return {};
    }
}

Qt::ItemFlags LinksModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsSelectable or ItemIsEditable, cells can be neither selected nor edited.
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

LinksView::LinksView(std::shared_ptr<KSRecord> record, QWidget *parent)
    : QWidget(parent), _record(std::move(record))
{
    setObjectName(QStringLiteral("LinksView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("LinksCard"));
    card->setProperty("card", true);
    useThemeStyle(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    _title = new QLabel(tr("Links"), card);
    _title->setObjectName(QStringLiteral("LinksTitle"));
    QFont font = _title->font();
    font.setPointSize(18);
    font.setBold(true);
    _title->setFont(font);
    top->addWidget(_title);
    top->addStretch(1);
    _addButton = new QPushButton(tr("Add"), card);
    _addButton->setObjectName(QStringLiteral("LinksAddButton"));
    _addButton->setFlat(true);
    _addButton->setCursor(Qt::PointingHandCursor);
    _addButton->setAccessibleName(tr("Add link"));
    top->addWidget(_addButton);
    column->addLayout(top);

    _model = new LinksModel(this);
    _table = new QTableView(card);
    _table->setObjectName(QStringLiteral("LinksTable"));
    _table->setAccessibleName(tr("Links"));
    _table->setModel(_model);
    // setUpTable puts the delete-button delegate on the Actions column and sets the table's look
    // and fixed row height; the returned delegate's clicks are connected below.
    RowActionDelegate *actions = RowActionDelegate::setUpTable(_table, LinksModel::ActionsColumn, rowHeight);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *columns = _table->horizontalHeader();
    // Title takes all spare width, Tags starts at 160 and can be dragged by the user, and Created
    // stays at 110.
    columns->setSectionResizeMode(LinksModel::TitleColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(LinksModel::TagsColumn, QHeaderView::Interactive);
    columns->setSectionResizeMode(LinksModel::CreatedColumn, QHeaderView::Fixed);
    columns->resizeSection(LinksModel::TagsColumn, 160);
    columns->resizeSection(LinksModel::CreatedColumn, 110);
    column->addWidget(_table, 1);

    _notice = new QLabel(card);
    _notice->setObjectName(QStringLiteral("LinksNotice"));
    // Plain text, so a record title quoted in the notice is never read as markup.
    _notice->setTextFormat(Qt::PlainText);
    _notice->setWordWrap(true);
    // Stays hidden until _showNotice is given non-empty text.
    _notice->hide();
    column->addWidget(_notice);

    outer->addWidget(card, 1);

    connect(_addButton, &QPushButton::clicked, this, guard(loggerName, [this] { _onAdd(); }));
    ItemActivation::install(
        _table, loggerName, [this](const QModelIndex &index, ItemActivation::Trigger how) {
            // From the keyboard, the row's delete button is its last cell and
            // every other cell opens the linked record.
            if (how == ItemActivation::Trigger::Key && index.column() == LinksModel::ActionsColumn) {
                // Only a deletable row's Actions cell deletes; a key on a non-deletable Actions
                // cell does nothing.
                if (index.data(RowActionDelegate::ActionRole).toBool())
                    _deleteLink(index.data(LinksModel::IdRole).toString());
            } else if (how == ItemActivation::Trigger::Key) {
                // Redirects to the title cell because _onClicked opens a record only for
                // TitleColumn.
                _onClicked(index.siblingAtColumn(LinksModel::TitleColumn));
            } else {
                // A mouse activation passes its own cell, so only a click on the title opens the
                // record.
                _onClicked(index);
            }
        });
    connect(actions, &RowActionDelegate::buttonClicked, this,
            guard(loggerName, [this](const QModelIndex &index) {
                _deleteLink(index.data(LinksModel::IdRole).toString());
            }));
}

void LinksView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The listener and the first fetch wait for the first show, so a tab that is never opened
    // makes no store reads; a null record leaves the table empty.
    if (_shownOnce || !_record)
        return;
    // Set before connecting, so a later show cannot connect a second listener and fetch twice per
    // change.
    _shownOnce = true;
    // The record notifies after each store; the view as context removes the
    // listener when the tab goes away.
    connect(_record.get(), &KSRecord::changed, this, guard(loggerName, [this] { _onRecordChanged(); }));
    _fetchLogged();
}

void LinksView::_fetchLinks()
{
    if (!_record)
        return;
    Store &store = AppState::instance().store();
    // Index rows give the title, type and date without loading each linked record; tags come from
    // the in-memory record's links.
    const auto indexRows = store.getLinksBySourceAndTargetId(_record->id());
    _model->setRows(LinksModel::buildRows(indexRows, *_record, store.incomingLinkTags(_record->id())));
}

void LinksView::_fetchLogged()
{
    try {
        _fetchLinks();
    } catch (const std::exception &e) {
        // Only std::exception is caught; its message is logged and the table keeps its rows.
        getLogger(loggerName).error(QStringLiteral("Error fetching links: ") + QString::fromUtf8(e.what()));
    }
}

void LinksView::_onRecordChanged()
{
    // The record has been stored, and with it any link the notice spoke of.
    _showNotice(QString());
    _fetchLogged();
}

void LinksView::_onAdd()
{
    // The dialog can outlive the view, so the callback checks this pointer, which becomes null
    // once the view is destroyed, before using it.
    QPointer<LinksView> self(this);
    SearchRecordDialog::show(
        std::nullopt,
        [self](std::optional<SearchRecord> row) {
            // A cancelled search gives nullopt and adds nothing.
            if (!row || !self)
                return;
            guarded(loggerName, [&] { self->_addLink(*row); });
        },
        this);
}

void LinksView::_addLink(const SearchRecord &row)
{
    if (!_record)
        return;
    getLogger(loggerName).info(QStringLiteral("Selected ID: ") + row.id);
    auto link = std::make_shared<KSRecordLink>();
    link->setRecordId(row.id);
    link->setRecordType(row.type);
    link->addTag(LinkTag::Link);
    _record->addLink(link);
    // A person without both names is not stored, so the index never hears of
    // the link: say so rather than leave the user wondering where it went.
    const auto *person = dynamic_cast<const Person *>(_record.get());
    if (person && (person->firstName().isEmpty() || person->lastName().isEmpty()))
        _showNotice(
            tr("The link to \"%1\" is kept once this person has a first and a last name.").arg(row.title));
    else
        _showNotice(QString());
    // Fetched at once; a later changed signal also clears the notice and fetches again.
    _fetchLogged();
}

void LinksView::_deleteLink(const QString &recordId)
{
    if (!_record)
        return;
    _record->removeLink(recordId);
    _fetchLogged();
}

void LinksView::_onClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString id = index.data(LinksModel::IdRole).toString();
    // The delete button reports through its delegate.
    if (index.column() == LinksModel::TitleColumn)
        RecordViewDialog::show(id, this);
}

void LinksView::_showNotice(const QString &text)
{
    _notice->setText(text);
    // An empty string both clears and hides the label, so callers pass QString() to dismiss it.
    _notice->setVisible(!text.isEmpty());
}

/*
 * Builds the "Organization" tab and its members list. MembersList redraws all its rows from the
 * organisation's Member links whenever the organisation emits changed or the theme changes, and it
 * edits links through the organisation object. OrganizationTab lays out the description, the
 * parent field and the child list when it is made. It reads the parent's title and the records
 * linking here only once, in _load, which the first showEvent defers to the next turn of the event
 * loop. Both look up titles in the store's index and wrap their slots in guard or guarded with the
 * same logger name.
 */
#include "views/organization_tab.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "records/index_record.h"
#include "records/organization.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/card_parts.h"
#include "views/linked_records_dialog.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/item_activation.h"
#include "widgets/record_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The icon font's delete glyph.

const QString loggerName = QStringLiteral("OrgView");

QColor iconColour()
{
    return cardparts::iconColour();
}

// Makes a flat icon button at 20 pixels whose tooltip is also its accessible name; the glyph is
// kept in the "glyph" property so that recolourIconsWithTheme can draw the icon again later.
QToolButton *iconButton(char16_t glyph, const QString &tip, const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(materialIcon(glyph, iconColour(), 20));
    button->setProperty("glyph", static_cast<int>(glyph));
    return button;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    return cardparts::heading(text, parent);
}

// A frame tagged with the "card" property and given the theme style; each of the organisation
// tab's three cards is made this way.
QFrame *card(const QString &objectName, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    useThemeStyle(frame);
    return frame;
}

// Recolours the icon buttons below root when the theme changes.
void recolourIconsWithTheme(QWidget *root)
{
    // The children are searched on every theme change, so buttons added after this call are
    // recoloured too; a button without a "glyph" property reads as 0 and is skipped.
    followThemeChanges(root, [root] {
        for (QToolButton *button : root->findChildren<QToolButton *>()) {
            const int glyph = button->property("glyph").toInt();
            if (glyph)
                button->setIcon(materialIcon(static_cast<char16_t>(glyph), iconColour(), 20));
        }
    });
}

} // namespace

// Lays out a heading row with the Add button, a list without selection or focus that takes the
// spare height, and a Show all button, then wires the buttons and the signals.
MembersList::MembersList(std::shared_ptr<Organization> org, QWidget *parent)
    : QWidget(parent), _org(std::move(org))
{
    setObjectName(QStringLiteral("MembersList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->addWidget(heading(tr("Members"), this));
    head->addStretch(1);
    _addButton = cardparts::textButton(tr("Add"), this);
    _addButton->setObjectName(QStringLiteral("AddMember"));
    head->addWidget(_addButton);
    column->addLayout(head);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("MemberRows"));
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setFocusPolicy(Qt::NoFocus);
    column->addWidget(_list, 1);
    _showAll = cardparts::showAllButton(this);
    column->addWidget(_showAll, 0, Qt::AlignLeft);

    connect(_addButton, &QToolButton::clicked, this, guard(loggerName, [this] { _add(); }));
    connect(_showAll, &QToolButton::clicked, this, guard(loggerName, [this] { _showAllMembers(); }));
    // The list follows every store of the organisation.
    connect(_org.get(), &KSRecord::changed, this, guard(loggerName, [this] { _rebuild(); }));
    recolourIconsWithTheme(this);
    // The titles take the new theme's link colour.
    followThemeChanges(this, [this] { _rebuild(); });
    // The first rows are built now; later rebuilds come from the signals above.
    _rebuild();
}

MembersList::~MembersList() = default;

// Reads each row's MemberTitle button; a row for a member the index does not know has none and
// gives an empty string, so there is one entry per row.
QStringList MembersList::titles() const
{
    QStringList titles;
    for (int i = 0; i < _list->count(); ++i) {
        QWidget *row = _list->itemWidget(_list->item(i));
        auto *title = row ? row->findChild<QPushButton *>(QStringLiteral("MemberTitle")) : nullptr;
        titles.append(title ? title->text() : QString());
    }
    return titles;
}

// Null for a row out of range or for a row without a DeleteMember button, as with a member the
// index does not know.
QToolButton *MembersList::deleteButton(int row) const
{
    if (row < 0 || row >= _list->count())
        return nullptr;
    QWidget *widget = _list->itemWidget(_list->item(row));
    return widget ? widget->findChild<QToolButton *>(QStringLiteral("DeleteMember")) : nullptr;
}

// Clears every row and id, sets Show all from the full link count, then makes a row per Member
// link until cardparts::linkPageSize rows exist. _ids stays aligned with the rows, which _open
// relies on.
void MembersList::_rebuild()
{
    _list->clear();
    _ids.clear();
    Store &store = AppState::instance().store();
    const std::vector<KSRecordLinkPtr> links = _org->getLinksByTag(LinkTag::Member);
    cardparts::updateShowAll(_showAll, static_cast<qsizetype>(links.size()));
    for (const KSRecordLinkPtr &link : links) {
        // Rows beyond the first page would cost a widget and a query each.
        if (_ids.size() == cardparts::linkPageSize)
            break;
        const QString id = link->recordId();
        // Taken before the append, so it is this row's position both in the list and in _ids: the
        // third link gets 2.
        const int rowIndex = static_cast<int>(_ids.size());
        _ids.append(id);
        auto *item = new QListWidgetItem(_list);
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 0, 4, 0);
        const std::shared_ptr<IndexRecord> target = store.getIndexRecord(id);
        if (target) {
            auto *title = new QPushButton(target->title(), row);
            title->setObjectName(QStringLiteral("MemberTitle"));
            title->setFlat(true);
            title->setAutoDefault(false);
            title->setCursor(Qt::PointingHandCursor);
            // A title that opens its record looks like the task card's owner.
            title->setStyleSheet(
                QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                               "border-radius: 4px; padding: 6px 4px; text-align: left; }")
                    .arg(cssColor(cardparts::linkColour())));
            // Captures the row's position, not the id; _open maps it back through the _ids that
            // this rebuild filled.
            connect(title, &QPushButton::clicked, this,
                    guard(loggerName, [this, rowIndex] { _open(rowIndex); }));
            layout->addWidget(title, 1);
            QToolButton *remove =
                iconButton(Icons::trash, tr("Remove the member"), QStringLiteral("DeleteMember"), row);
            // The id itself is captured, so the button takes out this member's link whatever
            // position the row has.
            connect(remove, &QToolButton::clicked, this, guard(loggerName, [this, id] { _remove(id); }));
            layout->addWidget(remove);
        } else {
            // A member the index does not know: an empty row, the link stays.
            layout->addStretch(1);
        }
        item->setSizeHint(QSize(0, 36));
        _list->setItemWidget(item, row);
    }
}

// Opens a person search. The callback holds the organisation through its own shared pointer and
// reaches the list only through a QPointer, so it copes with the list being gone by then. A
// cancelled search gives an empty optional and changes nothing; otherwise the new link carries the
// chosen id, its type and the Member tag.
void MembersList::_add()
{
    QPointer<MembersList> self(this);
    SearchRecordDialog::show(
        RecordType::Person,
        [self, org = _org](std::optional<SearchRecord> row) {
            if (!row)
                return;
            guarded(loggerName, [&] {
                getLogger(loggerName).info(QStringLiteral("Selected ID: ") + row->id);
                auto link = std::make_shared<KSRecordLink>();
                link->setRecordId(row->id);
                link->setRecordType(row->type);
                link->addTag(LinkTag::Member);
                org->addLink(link);
                // Shown at once, also when the store refused the save.
                if (self)
                    self->_rebuild();
            });
        },
        this);
}

void MembersList::_remove(const QString &personId)
{
    _org->removeLink(personId);
    // Deferred: the button that asked is inside the row being rebuilt.
    QTimer::singleShot(0, this, guard(loggerName, [this] { _rebuild(); }));
}

// Positions index _ids, which holds only the shown rows; a position out of range is ignored.
void MembersList::_open(int row)
{
    if (row >= 0 && row < _ids.size())
        RecordViewDialog::show(_ids[row], this);
}

// Unlike the rows, takes every Member link, with no page limit and no index lookup, and hands the
// ids to the dialog.
void MembersList::_showAllMembers()
{
    QStringList ids;
    for (const KSRecordLinkPtr &link : _org->getLinksByTag(LinkTag::Member))
        ids.append(link->recordId());
    LinkedRecordsDialog::show(tr("Members"), std::move(ids), this);
}

// Two columns of equal stretch: the description card on the left, and on the right the
// parent-and-children card above a members card of fixed height, with a stretch below them. Only
// the description is filled here; the parent's title and the children wait for _load.
OrganizationTab::OrganizationTab(std::shared_ptr<Organization> org, QWidget *parent)
    : QWidget(parent), _org(std::move(org))
{
    setObjectName(QStringLiteral("OrganizationTab"));
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(8);

    QFrame *left = card(QStringLiteral("DescriptionCard"), this);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(16, 12, 16, 12);
    leftColumn->addWidget(heading(tr("Description"), left));
    _description = new QPlainTextEdit(left);
    _description->setObjectName(QStringLiteral("Description"));
    _description->setAccessibleName(tr("Description"));
    _description->setFrameShape(QFrame::NoFrame);
    // A line spacing of 15 pixels, for instance, caps the editor at 15 * 17 + 12 = 267 pixels.
    const int lineHeight = _description->fontMetrics().lineSpacing();
    // Grows to 17 lines, then scrolls.
    _description->setMaximumHeight(lineHeight * 17 + 12);
    // Filled before the textChanged connection below exists, so loading the text does not call
    // setDescription.
    _description->setPlainText(_org->description());
    _description->setPlaceholderText(cardparts::descriptionPlaceholder());
    leftColumn->addWidget(_description, 1, Qt::AlignTop);
    leftColumn->addStretch(0);
    columns->addWidget(left, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    QFrame *parentCard = card(QStringLiteral("ParentCard"), this);
    auto *parentColumn = new QVBoxLayout(parentCard);
    parentColumn->setContentsMargins(16, 12, 16, 12);
    parentColumn->setSpacing(6);
    auto *parentRow = new QHBoxLayout;
    _parent = new QLineEdit(parentCard);
    _parent->setMinimumHeight(cardparts::fieldHeight);
    _parent->setObjectName(QStringLiteral("ParentOrganization"));
    // The parent changes only through the search and clear buttons; a left click on the field
    // opens the parent through the event filter installed next.
    _parent->setReadOnly(true);
    _parent->setPlaceholderText(tr("Parent Organization"));
    _parent->setCursor(Qt::PointingHandCursor);
    _parent->installEventFilter(this);
    parentRow->addWidget(_parent, 1);
    _parentSearch =
        iconButton(Icons::search, tr("Choose the parent"), QStringLiteral("ParentSearch"), parentCard);
    _parentClear =
        iconButton(Icons::close, tr("Remove the parent"), QStringLiteral("ParentClear"), parentCard);
    parentRow->addWidget(_parentSearch);
    parentRow->addWidget(_parentClear);
    auto *parentBox = new QWidget(parentCard);
    parentBox->setLayout(parentRow);
    parentRow->setContentsMargins(0, 0, 0, 0);
    parentColumn->addWidget(cardparts::labelled(tr("Parent Organization"), parentBox, parentCard));
    parentColumn->addWidget(heading(tr("Child Organizations"), parentCard));
    _children = new QListWidget(parentCard);
    _children->setObjectName(QStringLiteral("ChildOrganizations"));
    _children->setAccessibleName(tr("Child Organizations"));
    _children->setFixedHeight(100);
    _children->setSelectionMode(QAbstractItemView::NoSelection);
    _children->setFocusPolicy(Qt::NoFocus);
    _children->setUniformItemSizes(true);
    _children->setCursor(Qt::PointingHandCursor);
    parentColumn->addWidget(_children);
    _childrenShowAll = cardparts::showAllButton(parentCard);
    parentColumn->addWidget(_childrenShowAll, 0, Qt::AlignLeft);
    // Lists the ids of every child row that _load found; before the first load _childRows is empty
    // and the dialog gets no ids.
    connect(_childrenShowAll, &QToolButton::clicked, this, guard(loggerName, [this] {
                QStringList ids;
                for (const std::shared_ptr<IndexRecord> &row : _childRows)
                    ids.append(row->id());
                LinkedRecordsDialog::show(tr("Child Organizations"), std::move(ids), this);
            }));
    right->addWidget(parentCard);

    QFrame *membersCard = card(QStringLiteral("MembersCard"), this);
    auto *membersColumn = new QVBoxLayout(membersCard);
    membersColumn->setContentsMargins(16, 12, 16, 12);
    _members = new MembersList(_org, membersCard);
    _members->setFixedHeight(217);
    membersColumn->addWidget(_members);
    right->addWidget(membersCard);
    right->addStretch(1);
    columns->addLayout(right, 1);

    // Edits only: moving the caret changes nothing and saves nothing.
    connect(_description, &QPlainTextEdit::textChanged, this, guard(loggerName, [this] {
                const QString text = _description->toPlainText();
                if (text != _org->description())
                    _org->setDescription(text);
            }));
    connect(_parentSearch, &QToolButton::clicked, this, guard(loggerName, [this] { _chooseParent(); }));
    connect(_parentClear, &QToolButton::clicked, this, guard(loggerName, [this] { _clearParent(); }));
    // The list's rows are the first entries of _childRows in order, so an activated row's number
    // indexes it directly.
    ItemActivation::install(_children, loggerName,
                            [this](const QModelIndex &index, auto) { _openChild(index.row()); });
    // Covers the parent search and clear buttons; MembersList also follows the theme for its own
    // buttons.
    recolourIconsWithTheme(this);
}

OrganizationTab::~OrganizationTab() = default;

// Only the first show schedules _load, on a zero-delay timer so that the tab can paint before the
// store is queried; every later show only passes the event on.
void OrganizationTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loadScheduled)
        return;
    _loadScheduled = true;
    QTimer::singleShot(0, this, guard(loggerName, [this] { _load(); }));
}

// _loaded stops a second run, such as the timer firing after a direct call.
void OrganizationTab::_load()
{
    if (_loaded)
        return;
    _loaded = true;
    Store &store = AppState::instance().store();
    // The result is used without a null check; a missing parent is a link with an empty record id.
    const KSRecordLinkPtr link = _org->getLinkByTag(LinkTag::ParentOrg);
    if (!link->recordId().isEmpty()) {
        // A parent that the index no longer knows leaves the field empty.
        if (const std::shared_ptr<IndexRecord> row = store.getIndexRecord(link->recordId()))
            _parent->setText(row->title());
    }
    // Every record whose links point at this organisation, of any type; the whole set is kept for
    // Show all, although only one page gets rows.
    _childRows = store.getLinksByTargetId(_org->id());
    _children->clear();
    cardparts::updateShowAll(_childrenShowAll, static_cast<qsizetype>(_childRows.size()));
    for (const std::shared_ptr<IndexRecord> &row : _childRows) {
        if (_children->count() == cardparts::linkPageSize)
            break;
        auto *item = new QListWidgetItem(row->title(), _children);
        // Any type of record can link here, tasks included.
        item->setIcon(materialIcon(recordTypeGlyph(row->type()), iconColour(), 20));
    }
}

// Replaces the parent: the callback takes out the old ParentOrg link, if there is one, before
// setting the new one, so the old link does not stay beside the new one. Like _add, it holds the
// organisation itself and reaches the tab only through a QPointer.
void OrganizationTab::_chooseParent()
{
    QPointer<OrganizationTab> self(this);
    SearchRecordDialog::show(
        RecordType::Org,
        [self, org = _org](std::optional<SearchRecord> row) {
            if (!row)
                return;
            guarded(loggerName, [&] {
                // The field shows the search row's own title before any link changes.
                if (self)
                    self->_parent->setText(row->title);
                const KSRecordLinkPtr previous = org->getLinkByTag(LinkTag::ParentOrg);
                if (!previous->recordId().isEmpty())
                    org->removeLink(previous->recordId());
                auto link = std::make_shared<KSRecordLink>();
                link->setRecordId(row->id);
                link->setRecordType(row->type);
                link->addTag(LinkTag::ParentOrg);
                org->setLink(link);
            });
        },
        this);
}

// Empties the field and takes out the ParentOrg link by its record id; with no parent, only the
// field is cleared.
void OrganizationTab::_clearParent()
{
    _parent->clear();
    const KSRecordLinkPtr previous = _org->getLinkByTag(LinkTag::ParentOrg);
    if (!previous->recordId().isEmpty())
        _org->removeLink(previous->recordId());
}

// Returns without opening a dialog when there is no parent or the index does not know it, so a
// click on an empty or stale field does nothing.
void OrganizationTab::_openParent()
{
    const KSRecordLinkPtr link = _org->getLinkByTag(LinkTag::ParentOrg);
    if (link->recordId().isEmpty())
        return;
    if (!AppState::instance().store().getIndexRecord(link->recordId()))
        return;
    RecordViewDialog::show(link->recordId(), this);
}

void OrganizationTab::_openChild(int row)
{
    // A row out of range is ignored.
    if (row >= 0 && row < static_cast<int>(_childRows.size()))
        RecordViewDialog::show(_childRows[static_cast<size_t>(row)]->id(), this);
}

// Opens the parent on a left-button release over the read-only field, and passes every event on to
// the base, so the field still handles the click itself.
bool OrganizationTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _parent && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        guarded(loggerName, [this] { _openParent(); });
    return QWidget::eventFilter(watched, event);
}

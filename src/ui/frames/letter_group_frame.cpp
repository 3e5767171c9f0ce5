/*
 * Builds a screen of the records of one type: a title bar with an add button, a scrolling rail of
 * nine exclusive letter-group buttons, and a RecordListView of cards beside it. Clicking a group
 * button or calling selectGroup stores the group's index and calls _loadGroup, which hands the
 * list's model a paged row source that walks the group's letters one after the other through the
 * store's index. Theme changes recolour the rail icons, and store changes reload the group on
 * screen. Subclasses supply _onAdd, the empty text and the first load, and may pass a newly
 * created record to _loadGroup to have it shown on top, expanded.
 */
#include "frames/letter_group_frame.h"

#include "views/record_view.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "frames/frame_parts.h"
#include "records/ks_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/dialogs/create_record_dialog.h"
#include "widgets/empty_list_hint.h"
#include "widgets/record_list.h"
#include "widgets/title_bar.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One name for every log line of these screens; loggerName() hands it to subclasses, whose dialog
// callbacks log under it too.
const QString frameLogger = QStringLiteral("LetterGroupFrame");

// Fixed rail height; nine 62 px buttons with 2 px gaps and 8 px top and bottom margins take 9*62 +
// 8*2 + 16 = 590 px, and the stretch fills the rest.
constexpr int groupRailHeight = 600;
// Rows read for the first screenful, and per later turn of the event loop.
constexpr size_t firstPageRows = 60;
constexpr size_t nextPageRows = 400;

} // namespace

const QString &LetterGroupFrame::loggerName()
{
    return frameLogger;
}

// Built once on first use; a group's position here is both its button id in _groups and the value
// of _selectedGroup, so the two must stay in the same order.
const QStringList &LetterGroupFrame::letterGroups()
{
    static const QStringList groups = {
        QStringLiteral("ABC"), QStringLiteral("DEF"), QStringLiteral("GHI"),
        QStringLiteral("JKL"), QStringLiteral("MNO"), QStringLiteral("PQR"),
        QStringLiteral("STU"), QStringLiteral("VWX"), QStringLiteral("YZ"),
    };
    return groups;
}

// Does not load any group itself: _emptyText is still empty here, and each subclass sets its text
// before asking for the first load.
LetterGroupFrame::LetterGroupFrame(const QString &type, const QString &title, char16_t groupIcon,
                                   const QString &objectName, QWidget *parent)
    : QWidget(parent), _type(type), _groupIcon(groupIcon)
{
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *bar = nullptr;
    QHBoxLayout *barRow = addFrameTitleBar(this, title, &bar);
    _addButton = addFrameAddButton(bar, barRow, tr("Add"));

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ScaffoldBody"));
    useThemeStyle(body);
    body->setAttribute(Qt::WA_StyledBackground, true);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The group rail scrolls when the window is lower than it.
    auto *railScroll = new QScrollArea(body);
    railScroll->setObjectName(QStringLiteral("GroupRailScroll"));
    railScroll->setFrameShape(QFrame::NoFrame);
    railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railScroll->setWidgetResizable(true);
    auto *rail = new QWidget(railScroll);
    rail->setObjectName(QStringLiteral("NavigationRail"));
    useThemeStyle(rail);
    rail->setAttribute(Qt::WA_StyledBackground, true);
    // Width 88 matches the scroll area's fixed width below, so with the horizontal bar off the
    // rail never scrolls sideways, only up and down.
    rail->setFixedSize(88, groupRailHeight);
    auto *railColumn = new QVBoxLayout(rail);
    railColumn->setContentsMargins(4, 8, 4, 8);
    railColumn->setSpacing(2);
    _groups = new QButtonGroup(this);
    _groups->setExclusive(true);
    for (int i = 0; i < letterGroups().size(); ++i) {
        auto *button = new QToolButton(rail);
        button->setObjectName(QStringLiteral("Group%1").arg(letterGroups()[i]));
        button->setProperty("railItem", true);
        useThemeStyle(button);
        button->setText(letterGroups()[i]);
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFixedSize(80, 62);
        // The id is the group's index, so idClicked hands selectGroup exactly the index it
        // expects.
        _groups->addButton(button, i);
        railColumn->addWidget(button, 0, Qt::AlignHCenter);
    }
    railColumn->addStretch(1);
    railScroll->setWidget(rail);
    railScroll->setFixedWidth(88);
    row->addWidget(railScroll);
    row->addWidget(makePaneDivider(body));

    _list = new RecordListView(body);
    _list->setObjectName(objectName + QStringLiteral("List"));
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSideMargin(8);
    row->addWidget(_list, 1);
    column->addWidget(body, 1);
    _emptyHint = new EmptyListHint(_list, QString());

    // Matches the default _selectedGroup of 0; setChecked does not emit idClicked, so this loads
    // nothing.
    _groups->button(0)->setChecked(true);
    connect(_groups, &QButtonGroup::idClicked, this, guard(frameLogger, [this](int id) { selectGroup(id); }));
    connect(_addButton, &QToolButton::clicked, this, guard(frameLogger, [this] { _onAdd(); }));
    _refreshIcons();
    AppState::instance().addThemeListener(guard(frameLogger, [this] { _refreshIcons(); }), this);
    // Records that another program added, changed or removed, and a rebuilt
    // index, show in the group on screen.
    AppState::instance().addStoreListener(guard(frameLogger, [this] { _loadGroup(); }), this);
}

LetterGroupFrame::~LetterGroupFrame()
{
    // Saves which cards are open so that they can open again the next time the list is built.
    _list->rememberExpanded();
}

QToolButton *LetterGroupFrame::groupButton(int group) const
{
    // An unknown group gives no button, and the cast of that null pointer gives null.
    return qobject_cast<QToolButton *>(_groups->button(group));
}

void LetterGroupFrame::_refreshIcons()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    // One toggle icon, drawn in the unselected and selected rail colours, is shared by all nine
    // buttons; the checked state picks the colour.
    const QIcon icon = materialToggleIcon(_groupIcon, iconColorFor(theme, IconRole::RailUnselected),
                                          iconColorFor(theme, IconRole::RailSelected), 24);
    for (QAbstractButton *button : _groups->buttons())
        button->setIcon(icon);
}

void LetterGroupFrame::_setEmptyText(const QString &text)
{
    _emptyText = text;
    // %1 becomes the selected group's letters, e.g. "ABC" for group 0.
    _emptyHint->setHintText(_emptyText.arg(letterGroups()[_selectedGroup]));
}

void LetterGroupFrame::selectGroup(int group)
{
    // Out-of-range groups change nothing and load nothing.
    if (group < 0 || group >= letterGroups().size())
        return;
    _selectedGroup = group;
    // Checks the button when the call comes from code rather than from a click, so the rail shows
    // the group listed.
    if (QAbstractButton *button = _groups->button(group))
        button->setChecked(true);
    _loadGroup();
}

void LetterGroupFrame::_loadGroup(const std::shared_ptr<KSRecord> &newRecord)
{
    // Must run before the rows are replaced, or the cards open now would come back closed; the new
    // record is marked expanded so that its card opens.
    _list->rememberExpanded();
    if (newRecord)
        AppState::instance().setExpandedStatus(newRecord->id(), true);
    const std::shared_ptr<Store> store = AppState::instance().storePtr();
    if (!store) {
        // With no store the list only empties; the hint text keeps whatever it held before.
        _list->recordModel()->clear();
    } else {
        // The group's letters one after the other, each by creation time, a
        // page at a time: the first screenful is read at once, the rest on
        // later turns, and no page sorts or even reads a letter's every row.
        struct Walk
        {
            // Position of the letter being read within the group's letters.
            qsizetype letter = 0;
            // Where the current letter's next page starts; empty means from its first row.
            std::optional<Index::DateRowCursor> after;
            // True until the first page has been asked for, which gets the smaller limit.
            bool first = true;
        };
        // Shared by the callback's copies, so the position survives from one page to the next;
        // each load makes a fresh Walk, so an old source cannot move the new one.
        auto walk = std::make_shared<Walk>();
        const QString letters = letterGroups()[_selectedGroup];
        // With no empty text set, the hint stays blank.
        _emptyHint->setHintText(_emptyText.isEmpty() ? QString() : _emptyText.arg(letters));
        const QString type = _type;
        // Held weakly so that the paging callback does not keep a closed store alive; once it is
        // gone, a page comes back empty and with no next, which ends the list.
        std::weak_ptr<Store> weakStore = store;
        _list->recordModel()->setPagedRows(
            [weakStore, walk, letters, type](const std::optional<ListCursor> &) {
                ListPage result;
                const std::shared_ptr<Store> from = weakStore.lock();
                if (!from)
                    return result;
                // E.g. the first call asks for at most 60 rows, every later call for at most 400.
                const size_t limit = walk->first ? firstPageRows : nextPageRows;
                walk->first = false;
                // A page that ends a letter goes on with the next one, so that a
                // rare first letter does not leave the first screenful short.
                while (walk->letter < letters.size() && result.rows.size() < limit) {
                    const QChar letter = letters[walk->letter];
                    try {
                        // Asks for the title prefix of one letter, e.g. "A%", and only for the
                        // rows still missing: if A gives 45 rows and ends, B is asked for the
                        // remaining 15 of the first page.
                        Index::Page<Index::DateRowCursor> page = from->index().getRecordsByTypeAndTitlePage(
                            QString(letter) + QLatin1Char('%'), type, walk->after,
                            static_cast<int>(limit - result.rows.size()));
                        result.rows.insert(result.rows.end(), std::make_move_iterator(page.rows.begin()),
                                           std::make_move_iterator(page.rows.end()));
                        // When a letter ends, page.next is empty, so this also resets the cursor
                        // and the next letter starts from its first row.
                        walk->after = page.next;
                        if (!page.next)
                            ++walk->letter;
                    } catch (const std::exception &e) {
                        // What was found so far stays listed.
                        getLogger(frameLogger)
                            .error(QStringLiteral("Could not list %1 records under %2: %3")
                                       .arg(type, QString(letter), QString::fromUtf8(e.what())));
                        // Ends the walk, so no further page is asked for.
                        walk->letter = letters.size();
                    }
                }
                // Any cursor at all tells the model that more pages follow; its contents are never
                // read here.
                if (walk->letter < letters.size())
                    result.next = ListCursor{};
                return result;
            });
    }
    if (newRecord) {
        // Inserted with its record object at the top whether or not it is stored yet, and opened
        // in edit mode with the first field focused.
        _list->recordModel()->insertRecordRow(
            0, SearchRecord{newRecord->id(), newRecord->title(), newRecord->type()}, newRecord);
        if (RecordView *card = _list->openCard(0, true))
            card->focusFirstField();
    }
    // Each load starts at the top, including the one after a store change.
    _list->scrollToTop();
}

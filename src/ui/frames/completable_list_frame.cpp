/*
 * Builds the list screen shared by tasks and projects: a title bar with a Completed checkbox and
 * an add button, over a RecordListView that is filled page by page from the store. fetchAll
 * refills the list, and both a checkbox toggle and every store update lead to it. It also resets
 * the empty-list hint to the current filter. The constructor does not fill the list itself.
 * Subclasses supply _onAdd and can call _appendNew to put a new record's card, opened, at the end.
 * The destructor saves which cards are expanded and drops the store listener registered in the
 * constructor.
 */
#include "frames/completable_list_frame.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/theme_follower.h"
#include "frames/frame_parts.h"
#include "records/project.h"
#include "records/task.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/record_view.h"
#include "widgets/empty_list_hint.h"
#include "widgets/record_list.h"
#include "widgets/title_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used by every guard wrapper and error line here; loggerName hands it to subclasses.
const QString frameLogger = QStringLiteral("CompletableListFrame");
// Rows of the first page (more than a tall window shows) and of each later
// page (a few milliseconds of index work on a large set).
constexpr int firstPageRows = 60;
constexpr int nextPageRows = 80;

// Why the list is empty, and what would fill it.
QString emptyListText(const QString &type, bool showCompleted)
{
    // Tasks get their own wording because fetchAll leaves out tasks that are linked to a project
    // or meeting.
    if (type == RecordType::Task)
        return showCompleted
                   ? CompletableListFrame::tr("No tasks of their own: a project's or a meeting's tasks are "
                                              "listed there. Press + to add a task.")
                   : CompletableListFrame::tr("No open tasks. Press + to add one, or tick Completed to see "
                                              "the finished ones.");
    return showCompleted ? CompletableListFrame::tr("No projects. Press + to add one.")
                         : CompletableListFrame::tr("No open projects. Press + to add one, or tick Completed "
                                                    "to see the finished ones.");
}

} // namespace

const QString &CompletableListFrame::loggerName()
{
    return frameLogger;
}

CompletableListFrame::CompletableListFrame(const QString &type, const QString &title,
                                           const QString &objectName, QWidget *parent)
    : QWidget(parent), _type(type)
{
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget *bar = nullptr;
    QHBoxLayout *barRow = addFrameTitleBar(this, title, &bar);
    auto *label = new QLabel(tr("Completed"), bar);
    label->setObjectName(QStringLiteral("CompletedLabel"));
    label->setStyleSheet(QStringLiteral("font-size: 16px;"));
    _completedBox = new QCheckBox(bar);
    _completedBox->setObjectName(QStringLiteral("CompletedBox"));
    _completedBox->setToolTip(tr("Show completed"));
    label->setBuddy(_completedBox);
    barRow->addWidget(label);
    barRow->addSpacing(4);
    barRow->addWidget(_completedBox);
    _addButton = addFrameAddButton(bar, barRow, tr("Add"));

    auto *body = new QWidget(this);
    body->setObjectName(type == RecordType::Task ? QStringLiteral("Screen") : QStringLiteral("ScaffoldBody"));
    useThemeStyle(body);
    body->setAttribute(Qt::WA_StyledBackground, true);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, type == RecordType::Project ? 3 : 0, 0, 0);
    _list = new RecordListView(body);
    _list->setObjectName(objectName + QStringLiteral("List"));
    _list->setSideMargin(8);
    bodyColumn->addWidget(_list);
    column->addWidget(body, 1);
    // Starts with no text; each fetchAll sets the text that matches the Completed filter.
    _emptyHint = new EmptyListHint(_list, QString());

    // The toggled value is ignored: _toggleShowCompleted flips its own flag rather than reading
    // the box.
    connect(_completedBox, &QCheckBox::toggled, this,
            guard(frameLogger, [this](bool) { _toggleShowCompleted(); }));
    connect(_addButton, &QToolButton::clicked, this, guard(frameLogger, [this] { _onAdd(); }));
    // The listener id is kept so the destructor can remove the listener.
    _storeListener =
        AppState::instance().addStoreListener(guard(frameLogger, [this] { _onStoreUpdated(); }), this);
}

CompletableListFrame::~CompletableListFrame()
{
    _list->rememberExpanded();
    // Removed so that a later store update no longer calls fetchAll on this frame.
    AppState::instance().removeStoreListener(_storeListener);
}

void CompletableListFrame::_toggleShowCompleted()
{
    _showCompleted = !_showCompleted;
    // When the call came from the checkbox, the box already matches and nothing happens. When it
    // is called directly, say with the flag and box both false, the flag becomes true and the box
    // is ticked with its signals blocked, so toggled does not flip the flag back.
    if (_completedBox->isChecked() != _showCompleted) {
        const QSignalBlocker blocker(_completedBox);
        _completedBox->setChecked(_showCompleted);
    }
    fetchAll();
}

void CompletableListFrame::fetchAll()
{
    // Saves which cards are expanded before the rows are replaced, so the rebuilt list can reopen
    // them.
    _list->rememberExpanded();
    _emptyHint->setHintText(emptyListText(_type, _showCompleted));
    // Without a store the list is cleared, but the hint text above has still been updated.
    if (!AppState::instance().hasStore()) {
        _list->recordModel()->clear();
        return;
    }
    QStringList exclude;
    if (_type == RecordType::Task)
        // Those are shown inside their project or meeting.
        exclude = {LinkTag::ProjectTask, LinkTag::MeetingTask};
    // A first page that fills a screen at once; the rest follows a page per
    // turn of the event loop. Each page is a fresh query that goes on after
    // the last row given, so the store may change in between.
    std::weak_ptr<Store> weakStore = AppState::instance().storePtr();
    // Holds the store only weakly, so a pending page does not keep the store alive; if it is gone,
    // the page is empty.
    _list->recordModel()->setPagedRows([this, weakStore,
                                        exclude](const std::optional<ListCursor> &after) -> ListPage {
        const std::shared_ptr<Store> store = weakStore.lock();
        if (!store)
            return {};
        try {
            // With no cursor this is the first page of 60 rows; each later page asks for 80 rows
            // after the cursor.
            return store->getRecordsByTypeAndCompletedPage(_type, _showCompleted, exclude, after,
                                                           after ? nextPageRows : firstPageRows);
        } catch (const std::exception &e) {
            // A failing query gives an empty page and an error line instead of an exception out of
            // the model.
            getLogger(frameLogger)
                .error(
                    QStringLiteral("Could not list %1 records: %2").arg(_type, QString::fromUtf8(e.what())));
            return {};
        }
    });
}

void CompletableListFrame::_onStoreUpdated()
{
    fetchAll();
}

RecordView *CompletableListFrame::_appendNew(const std::shared_ptr<KSRecord> &record)
{
    // Marks the record expanded in the app state before its row exists, and opens the card with
    // the second argument true.
    AppState::instance().setExpandedStatus(record->id(), true);
    RecordListModel *model = _list->recordModel();
    model->appendRecordRow(SearchRecord{record->id(), record->title(), record->type()}, record);
    // The appended row is the last one: with 5 rows before the append, rowCount becomes 6 and the
    // new row is 5.
    const int row = model->rowCount() - 1;
    RecordView *card = _list->openCard(row, true);
    _list->revealRow(row);
    // openCard can return null; then no field is focused, the row stays, and null is returned.
    if (card)
        card->focusFirstField();
    return card;
}

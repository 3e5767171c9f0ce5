/*
 * Shows a person's meetings as a two-column table. MeetingsView builds a card with a stacked
 * widget that switches between a "no meetings" label and a table over MeetingsModel. The first
 * showEvent calls _load, which asks the store for index rows by the person's id and the Attendee
 * tag, keeps only meetings, and passes them to the model. The model serves titles and creation
 * dates from those rows and draws titles in the theme colour that _applyTheme sets. It also maps
 * rows to ids for _open.
 */
#include "views/meetings_view.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/theme_follower.h"
#include "records/index_record.h"
#include "records/person.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/card_parts.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/item_activation.h"

#include <QDateTime>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("MeetingsView");

} // namespace

MeetingsModel::MeetingsModel(QObject *parent) : QAbstractTableModel(parent) {}

MeetingsModel::~MeetingsModel() = default;

void MeetingsModel::setRows(std::vector<std::shared_ptr<IndexRecord>> rows)
{
    // A full reset: the whole list is replaced at once.
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

QString MeetingsModel::idAt(int row) const
{
    // Out of range, including -1 from an invalid index, gives an empty id, which _open treats as
    // nothing to open.
    if (row < 0 || row >= static_cast<int>(_rows.size()))
        return {};
    return _rows[static_cast<size_t>(row)]->id();
}

void MeetingsModel::setTitleColor(const QColor &color)
{
    // An unchanged colour emits nothing, so a theme notice that keeps the primary colour costs no
    // repaint.
    if (color == _titleColor)
        return;
    _titleColor = color;
    // With no rows the range would end at row -1. The signal covers only the title column and only
    // the foreground role.
    if (!_rows.empty())
        Q_EMIT dataChanged(index(0, TitleColumn), index(rowCount() - 1, TitleColumn), {Qt::ForegroundRole});
}

int MeetingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

int MeetingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString MeetingsModel::dateText(qint64 ms)
{
    // Converted in local time: two-digit month and day, four-digit year.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("MM/dd/yyyy"));
}

QVariant MeetingsModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects indexes of another model, out-of-range rows or columns, and child
    // indexes, so the row dereference below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const IndexRecord &row = *_rows[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Tooltips repeat the cell text, so titles cut short in the unwrapped column can still be
        // read.
        return index.column() == TitleColumn ? QVariant(row.title()) : QVariant(dateText(row.createDate()));
    case Qt::ForegroundRole:
        // An invalid colour leaves the view's default foreground.
        if (index.column() == TitleColumn && _titleColor.isValid())
            return _titleColor;
        return {};
    case Qt::FontRole:
        // Only titles are underlined, matching the column whose click opens the meeting.
        if (index.column() == TitleColumn) {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant MeetingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections past the two columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return section == TitleColumn ? tr("Title") : tr("Date");
    if (role == Qt::FontRole) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

MeetingsView::MeetingsView(std::shared_ptr<Person> person, QWidget *parent)
    : QWidget(parent), _person(std::move(person))
{
    setObjectName(QStringLiteral("MeetingsView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("MeetingsCard"));
    card->setProperty("card", true);
    useThemeStyle(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    QLabel *heading = cardparts::heading(tr("Meetings"), card);
    heading->setObjectName(QStringLiteral("MeetingsHeading"));
    column->addWidget(heading);

    _stack = new QStackedWidget(card);
    _empty = new QLabel(tr("No meetings found."), _stack);
    _empty->setObjectName(QStringLiteral("NoMeetings"));
    _empty->setAlignment(Qt::AlignCenter);
    // The label is page 0 and stays current until a load finds rows.
    _stack->addWidget(_empty);

    _model = new MeetingsModel(this);
    _table = new QTableView(_stack);
    _table->setObjectName(QStringLiteral("MeetingsTable"));
    _table->setAccessibleName(tr("Meetings"));
    _table->setModel(_model);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setFocusPolicy(Qt::NoFocus);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->verticalHeader()->hide();
    // Rows of one height: the view never measures the rows off screen.
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // 32 px per row; with the Fixed mode this is every row's height.
    _table->verticalHeader()->setDefaultSectionSize(32);
    _table->horizontalHeader()->setSectionResizeMode(MeetingsModel::TitleColumn, QHeaderView::Stretch);
    _table->horizontalHeader()->setSectionResizeMode(MeetingsModel::DateColumn, QHeaderView::Fixed);
    // The date keeps 140 px, and the title stretches into the rest. No column goes below 100 px.
    _table->horizontalHeader()->resizeSection(MeetingsModel::DateColumn, 140);
    _table->horizontalHeader()->setHighlightSections(false);
    _table->horizontalHeader()->setMinimumSectionSize(100);
    _table->setCursor(Qt::PointingHandCursor);
    _stack->addWidget(_table);
    column->addWidget(_stack, 1);
    outer->addWidget(card, 1);

    // A click on the title, or Return or Space on any cell of the row,
    // opens the meeting.
    ItemActivation::install(
        _table, loggerName, [this](const QModelIndex &index, ItemActivation::Trigger how) {
            if (how == ItemActivation::Trigger::Key || index.column() == MeetingsModel::TitleColumn)
                _open(index.row());
        });
    followTheme(this, [this] { _applyTheme(); });
}

MeetingsView::~MeetingsView() = default;

void MeetingsView::_applyTheme()
{
    // The primary colour of the current theme's scheme; setTitleColor ignores a colour that has
    // not changed.
    _model->setTitleColor(themeData(AppState::instance().themeName()).scheme.primary);
}

void MeetingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asked when the tab is first shown, not when the card is built, so that
    // a card opening on its form does not wait for the meetings.
    if (!_loaded)
        guarded(loggerName, [this] { _load(); });
}

void MeetingsView::_load()
{
    // Checked again because _load is public and may be called directly, not only from showEvent.
    if (_loaded)
        return;
    // Set before the query: if the query throws, the flag stays set and later shows do not ask
    // again.
    _loaded = true;
    std::vector<std::shared_ptr<IndexRecord>> rows =
        AppState::instance().store().getLinksBySourceAndTargetId(_person->id(), LinkTag::Attendee);
    // The tag is a meeting's; a record of another type carrying it is no meeting.
    std::erase_if(rows,
                  [](const std::shared_ptr<IndexRecord> &row) { return row->type() != RecordType::Meeting; });
    _model->setRows(std::move(rows));
    // The cast gives both branches of the conditional one type.
    _stack->setCurrentWidget(_model->rowCount() > 0 ? static_cast<QWidget *>(_table) : _empty);
}

void MeetingsView::_open(int row)
{
    const QString id = _model->idAt(row);
    // An empty id means the row is out of range, so nothing opens.
    if (!id.isEmpty())
        RecordViewDialog::show(id, this);
}

/*
 * Lets the user build an ordered selection of person records from repeated title searches, and
 * returns it through a callback. Each search replaces _results with freshly allocated shared
 * entries. Toggling a result adds or removes that very entry pointer in _selection, and both views
 * are redrawn after each change. The results list shows the selection by highlighting rows. The
 * selection list draws one custom row widget per entry, each with its own remove button. Close
 * reports the selection, possibly empty; Cancel or an outside action reports nothing, and all of
 * these go through _complete and finish.
 */
#include "widgets/dialogs/search_records_dialog.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/dialogs/search_field.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/item_activation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Qt's own item selection is off: the dialog keeps its selection in _selection and shows it with
// highlight colours instead.
QListWidget *makeList(QWidget *parent, const QString &name, int height)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setFixedHeight(height);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setIconSize(QSize(24, 24));
    return list;
}

} // namespace

void SearchRecordsDialog::show(Done done, QWidget *over)
{
    QWidget *host = over ? over->window() : defaultHost();
    auto *dialog = new SearchRecordsDialog(std::move(done), host);
    dialog->present(QSize(480, dialog->sizeHint().height()));
    dialog->_searchField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

SearchRecordsDialog::SearchRecordsDialog(Done done, QWidget *host)
    : ModalSheet(host, tr("Search Records")), _done(std::move(done))
{
    _searchField = new SearchField(this);
    contentLayout()->addWidget(_searchField);
    connect(_searchField, &SearchField::searchRequested, this,
            guard(loggerName(), [this] { _performSearch(); }));

    _resultsList = makeList(this, QStringLiteral("SearchResults"), resultsHeight);
    _resultsList->setAccessibleName(tr("Search results"));
    _resultsList->setUniformItemSizes(true);
    _resultsList->setCursor(Qt::PointingHandCursor);
    contentLayout()->addWidget(_resultsList);
    // A click, or Return or Space on the current row, adds it to the
    // selection or takes it out again.
    ItemActivation::install(_resultsList, loggerName(),
                            [this](const QModelIndex &index, auto) { _toggle(index.row()); });

    _selectionLabel = new QLabel(tr("Selected Records:"), this);
    _selectionLabel->setObjectName(QStringLiteral("SelectionLabel"));
    contentLayout()->addSpacing(8);
    contentLayout()->addWidget(_selectionLabel);
    _selectionList = makeList(this, QStringLiteral("SelectedRecords"), selectionHeight);
    _selectionLabel->setBuddy(_selectionList);
    _selectionList->setAccessibleName(_selectionLabel->text());
    contentLayout()->addWidget(_selectionList);
    contentLayout()->addStretch(1);

    _cancelButton = addButton(tr("Cancel"));
    connect(_cancelButton, &QPushButton::clicked, this,
            guard(loggerName(), [this] { _complete(std::nullopt); }));
    _closeButton = addButton(tr("Close"));
    connect(_closeButton, &QPushButton::clicked, this,
            guard(loggerName(), [this] { _complete(selection()); }));

    // Both lists are redrawn on a theme change, because the highlight colours and the icon colour
    // are read from the current theme when rows are built.
    AppState::instance().addThemeListener(guard(loggerName(),
                                                [this] {
                                                    _fillResults();
                                                    _fillSelection();
                                                }),
                                          this);
}

void SearchRecordsDialog::outsideAction()
{
    _complete(std::nullopt);
}

std::vector<SearchRecord> SearchRecordsDialog::selection() const
{
    std::vector<SearchRecord> rows;
    rows.reserve(_selection.size());
    // Each entry is dereferenced and copied, so the caller gets plain records in the order they
    // were chosen, independent of the dialog's shared entries.
    for (const Entry &entry : _selection)
        rows.push_back(*entry);
    return rows;
}

bool SearchRecordsDialog::isSelected(int resultRow) const
{
    if (resultRow < 0 || resultRow >= static_cast<int>(_results.size()))
        return false;
    const Entry &entry = _results[static_cast<size_t>(resultRow)];
    // std::find on shared pointers compares addresses, so only this very entry counts, not an
    // equal record from another search.
    return std::find(_selection.cbegin(), _selection.cend(), entry) != _selection.cend();
}

void SearchRecordsDialog::_performSearch()
{
    const QString text = _searchField->text();
    // The same generation scheme as SearchRecordDialog; a new search leaves _selection untouched.
    const quint64 generation = ++_searchGeneration;
    auto rows = SearchRows::query(
        [&](Store &store) { return store.getRecordsByTypeAndTitle(SearchRows::titlePattern(text), _type); });
    if (rows)
        _applyResults(generation, std::move(*rows));
}

void SearchRecordsDialog::_applyResults(quint64 generation, std::vector<SearchRecord> rows)
{
    if (generation != _searchGeneration)
        return;
    // The old result entries are dropped here. Any of them still in _selection stay alive through
    // their shared pointers.
    _results.clear();
    _results.reserve(rows.size());
    for (SearchRecord &row : rows)
        _results.push_back(std::make_shared<const SearchRecord>(std::move(row)));
    _fillResults();
}

void SearchRecordsDialog::_toggle(int resultRow)
{
    if (resultRow < 0 || resultRow >= static_cast<int>(_results.size()))
        return;
    const Entry &entry = _results[static_cast<size_t>(resultRow)];
    // Example: with _selection [A, B], activating the row of B gives [A]; activating C then gives
    // [A, C]. Appending at the end keeps the order of choice.
    const auto found = std::find(_selection.begin(), _selection.end(), entry);
    if (found != _selection.end())
        _selection.erase(found);
    else
        _selection.push_back(entry);
    // Both views change: the highlight of the result rows and the rows of the selection list.
    _updateHighlights();
    _fillSelection();
}

void SearchRecordsDialog::_removeSelected(int selectionRow)
{
    if (selectionRow < 0 || selectionRow >= static_cast<int>(_selection.size()))
        return;
    // selectionRow is a position in _selection, which the selection list shows row for row.
    _selection.erase(_selection.begin() + selectionRow);
    _updateHighlights();
    _fillSelection();
}

void SearchRecordsDialog::_fillResults()
{
    _resultsList->clear();
    for (const Entry &entry : _results)
        SearchRows::fill(new QListWidgetItem(_resultsList), *entry);
    // clear() deleted the items together with their colours, so the highlights are reapplied to
    // the new rows.
    _updateHighlights();
}

void SearchRecordsDialog::_updateHighlights()
{
    const QPalette palette = paletteFor(themeData(AppState::instance().themeName()));
    // Relies on row i of the list showing _results[i], as _fillResults builds them.
    for (int row = 0; row < _resultsList->count(); ++row) {
        QListWidgetItem *item = _resultsList->item(row);
        if (isSelected(row)) {
            item->setBackground(palette.color(QPalette::Highlight));
            item->setForeground(palette.color(QPalette::HighlightedText));
        } else {
            // Clearing the roles, rather than setting a colour, lets the list's own palette draw
            // the unselected rows.
            item->setData(Qt::BackgroundRole, QVariant());
            item->setData(Qt::ForegroundRole, QVariant());
        }
    }
}

void SearchRecordsDialog::_fillSelection()
{
    _selectionList->clear();
    const QColor iconColor = iconColorFor(themeData(AppState::instance().themeName()));
    for (const Entry &entry : _selection) {
        auto *item = new QListWidgetItem(_selectionList);
        item->setData(SearchRows::glyphRole,
                      static_cast<int>(SearchRecordDialog::_getIconForRecordType(entry->type)));

        auto *row = new QWidget(_selectionList);
        row->setObjectName(QStringLiteral("SelectionRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 2, 4, 2);
        line->setSpacing(8);
        auto *icon = new QLabel(row);
        // The glyph comes from the same mapping the result rows use, so a task shows the error
        // icon. The pixmap is drawn at the widget's device pixel ratio.
        icon->setPixmap(materialPixmap(QString(QChar(SearchRecordDialog::_getIconForRecordType(entry->type))),
                                       iconColor, 24, devicePixelRatio()));
        auto *title = new QLabel(entry->title, row);
        title->setObjectName(QStringLiteral("SelectionTitle"));
        // Plain text format, so a title is never read as rich-text markup.
        title->setTextFormat(Qt::PlainText);
        auto *remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("RemoveSelection"));
        remove->setAutoRaise(true);
        remove->setIcon(materialIcon(Icons::close, iconColor));
        remove->setIconSize(QSize(20, 20));
        remove->setToolTip(tr("Remove"));
        remove->setAccessibleName(tr("Remove"));
        remove->setCursor(Qt::PointingHandCursor);
        line->addWidget(icon);
        line->addWidget(title, 1);
        line->addWidget(remove);
        // The row of an entry is looked up when the button is pressed: rows
        // above it may have gone in the meantime.
        const Entry kept = entry;
        connect(remove, &QToolButton::clicked, this, guard(loggerName(), [this, kept] {
                    const auto found = std::find(_selection.begin(), _selection.end(), kept);
                    if (found != _selection.end())
                        _removeSelected(static_cast<int>(found - _selection.begin()));
                }));

        // The item takes the row widget's preferred size so the list leaves room for it;
        // setItemWidget then shows the widget in that item.
        item->setSizeHint(row->sizeHint());
        _selectionList->setItemWidget(item, row);
    }
}

void SearchRecordsDialog::_complete(std::optional<std::vector<SearchRecord>> rows)
{
    // As in SearchRecordDialog, the callback is moved into the closure given to finish and is
    // called only if it is set.
    Done done = std::move(_done);
    finish([done = std::move(done), rows = std::move(rows)] {
        if (done)
            done(rows);
    });
}

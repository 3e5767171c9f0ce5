/*
 * Lets the user search records by title, optionally within one type, and pick one result, which is
 * reported through a callback. show builds the sheet over a host window and focuses the search
 * field. A search request runs a store query, tags it with a generation number and fills the list.
 * Activating a row, cancelling or acting outside all go through _complete, which hands the
 * callback to finish. The list rows are built from _results in the same order, so a list row
 * number indexes _results directly.
 */
#include "widgets/dialogs/search_record_dialog.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/icons.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/dialogs/search_field.h"
#include "widgets/item_activation.h"
#include "widgets/record_list.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

void SearchRecordDialog::show(std::optional<QString> type, Done done, QWidget *over)
{
    QWidget *host = over ? over->window() : defaultHost();
    auto *dialog = new SearchRecordDialog(std::move(type), std::move(done), host);
    // The width is fixed at 480, while the height follows the layout's own hint, which includes
    // the fixed-height results list.
    dialog->present(QSize(480, dialog->sizeHint().height()));
    dialog->_searchField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

char16_t SearchRecordDialog::_getIconForRecordType(const QString &type)
{
    // The dialogs' table of icons has no task: a task row shows the error
    // icon, as any unknown type does.
    return type == RecordType::Task ? Icons::error : recordTypeGlyph(type);
}

SearchRecordDialog::SearchRecordDialog(std::optional<QString> type, Done done, QWidget *host)
    : ModalSheet(host, tr("Search Record")), _type(std::move(type)), _done(std::move(done))
{
    _searchField = new SearchField(this);
    contentLayout()->addWidget(_searchField);
    connect(_searchField, &SearchField::searchRequested, this,
            guard(loggerName(), [this] { _performSearch(); }));

    _resultsList = new QListWidget(this);
    _resultsList->setObjectName(QStringLiteral("SearchResults"));
    _resultsList->setAccessibleName(tr("Search results"));
    _resultsList->setFixedHeight(resultsHeight);
    _resultsList->setSelectionMode(QAbstractItemView::NoSelection);
    _resultsList->setIconSize(QSize(24, 24));
    _resultsList->setUniformItemSizes(true);
    _resultsList->setCursor(Qt::PointingHandCursor);
    contentLayout()->addWidget(_resultsList);
    // A click, or Return or Space on the current row, chooses it.
    ItemActivation::install(_resultsList, loggerName(), [this](const QModelIndex &index, auto) {
        const int row = index.row();
        // An invalid index has row -1; that, and any row past the end of _results, does nothing.
        if (row >= 0 && row < static_cast<int>(_results.size()))
            _complete(_results[static_cast<size_t>(row)]);
    });
    contentLayout()->addStretch(1);

    _cancelButton = addButton(tr("Cancel"));
    connect(_cancelButton, &QPushButton::clicked, this,
            guard(loggerName(), [this] { _complete(std::nullopt); }));

    // On a theme change the rows are rebuilt from the kept _results, so they are drawn again under
    // the new theme.
    AppState::instance().addThemeListener(guard(loggerName(), [this] { _fillResults(); }), this);
}

void SearchRecordDialog::outsideAction()
{
    _complete(std::nullopt);
}

void SearchRecordDialog::_performSearch()
{
    const QString text = _searchField->text();
    // Pre-increment: the first search is generation 1, so the initial 0 never matches an answer.
    const quint64 generation = ++_searchGeneration;
    auto rows = SearchRows::query([&](Store &store) {
        // Only the typed search turns the text into a pattern with titlePattern; the untyped
        // search passes the raw text.
        return _type ? store.getRecordsByTypeAndTitle(SearchRows::titlePattern(text), *_type)
                     : store.searchRecordsByTitle(text);
    });
    // When the query yields no value, the previous results stay shown.
    if (rows)
        _applyResults(generation, std::move(*rows));
}

void SearchRecordDialog::_applyResults(quint64 generation, std::vector<SearchRecord> rows)
{
    // Example: searches 3 and 4 were started, and the answer to 3 arrives after _searchGeneration
    // became 4, so it is ignored. Here the query answers before _performSearch returns, so its own
    // call always matches.
    if (generation != _searchGeneration)
        return;
    _results = std::move(rows);
    _fillResults();
}

void SearchRecordDialog::_fillResults()
{
    _resultsList->clear();
    for (const SearchRecord &row : _results)
        SearchRows::fill(new QListWidgetItem(_resultsList), row);
}

void SearchRecordDialog::_complete(std::optional<SearchRecord> row)
{
    // The callback is moved out of the dialog into the closure given to finish. A dialog built
    // with an empty Done is checked inside the closure and reports nothing.
    Done done = std::move(_done);
    finish([done = std::move(done), row = std::move(row)] {
        if (done)
            done(row);
    });
}

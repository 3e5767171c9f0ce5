/*
 * Implements the search text field and shared helpers for the result lists of the search dialogs.
 * SearchField turns both Return in its line edit and its trailing action into the same
 * searchRequested signal. It also recolours the action's icon whenever the theme changes. The
 * SearchRows helpers fill a list item with a record's title and type icon, build a LIKE pattern
 * from typed text, and run a store query. An exception from the query becomes a logged error and
 * nullopt.
 */
#include "widgets/dialogs/search_field.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "records/search_record.h"
#include "store/index.h"
#include "util/guard.h"
#include "widgets/dialogs/modal_sheet.h"
#include "widgets/dialogs/search_record_dialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QVBoxLayout>

namespace {

QColor iconColor()
{
    // Looked up on each call, so icons made after a theme change use the new colour.
    return iconColorFor(themeData(AppState::instance().themeName()));
}

} // namespace

SearchField::SearchField(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchField"));
    _label = new QLabel(tr("Search"), this);
    _label->setObjectName(QStringLiteral("SearchLabel"));
    _edit = new QLineEdit(this);
    _edit->setObjectName(QStringLiteral("SearchText"));
    _edit->setClearButtonEnabled(false);
    _edit->setMinimumHeight(36);
    _label->setBuddy(_edit);
    // Added without an icon; _applyTheme gives it the search glyph in the theme's colour.
    _searchAction = _edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    _searchAction->setObjectName(QStringLiteral("SearchAction"));
    _searchAction->setToolTip(tr("Search"));
    // The action's text names its icon button for a screen reader.
    _searchAction->setText(_searchAction->toolTip());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(_label);
    column->addWidget(_edit);

    connect(_edit, &QLineEdit::returnPressed, this, [this] { Q_EMIT searchRequested(); });
    connect(_searchAction, &QAction::triggered, this, [this] { Q_EMIT searchRequested(); });

    _applyTheme();
    AppState::instance().addThemeListener(guard(ModalSheet::loggerName(), [this] { _applyTheme(); }), this);
}

QString SearchField::text() const
{
    return _edit->text();
}

void SearchField::_applyTheme()
{
    _searchAction->setIcon(materialIcon(Icons::search, iconColor()));
}

void SearchRows::fill(QListWidgetItem *item, const SearchRecord &row)
{
    item->setText(row.title);
    item->setIcon(iconFor(row.type));
    // The type's glyph is stored as an int under glyphRole, beside the icon already drawn in the
    // current colour.
    item->setData(glyphRole, static_cast<int>(SearchRecordDialog::_getIconForRecordType(row.type)));
    item->setToolTip(row.title);
}

QIcon SearchRows::iconFor(const QString &type)
{
    return materialIcon(SearchRecordDialog::_getIconForRecordType(type), iconColor());
}

QString SearchRows::titlePattern(const QString &text)
{
    // What a person types is searched for as it stands, "%" and "_" included.
    return QLatin1Char('%') + Index::escapeLike(text) + QLatin1Char('%');
}

std::optional<std::vector<SearchRecord>>
SearchRows::query(const std::function<std::vector<SearchRecord>(Store &)> &search)
{
    try {
        // The caller's function receives the application's store. A successful search with no hits
        // gives an empty vector, not nullopt; only a thrown std::exception gives nullopt.
        return search(AppState::instance().store());
    } catch (const std::exception &error) {
        getLogger(ModalSheet::loggerName())
            .error(QStringLiteral("Error searching records: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

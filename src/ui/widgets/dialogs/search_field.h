#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class Store;
struct SearchRecord;

// The search text field of the search dialogs: the label "Search" above a
// line edit with a search button at its end. Return in the field and the
// button both ask for a search.
class SearchField : public QWidget
{
    Q_OBJECT
public:
    explicit SearchField(QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *lineEdit() const { return _edit; }
    QAction *searchAction() const { return _searchAction; }
    QLabel *label() const { return _label; }

Q_SIGNALS:
    void searchRequested();

private:
    void _applyTheme();

    QLabel *_label = nullptr;
    QLineEdit *_edit = nullptr;
    QAction *_searchAction = nullptr;
};

namespace SearchRows {
// The item role holding the glyph of a row's type icon (a char16_t as int).
inline constexpr int glyphRole = Qt::UserRole + 1;
// Shows a search row in a list item: the type icon and the title.
void fill(QListWidgetItem *item, const SearchRecord &row);
// The type icon in the theme's icon colour.
QIcon iconFor(const QString &type);
// The title pattern of a search for text: "%" + text + "%".
QString titlePattern(const QString &text);
// Asks the open store; a failure is logged ("Error searching records: ")
// and gives nothing, so that the results already shown stay.
std::optional<std::vector<SearchRecord>>
query(const std::function<std::vector<SearchRecord>(Store &)> &search);
} // namespace SearchRows

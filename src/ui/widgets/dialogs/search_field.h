#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QListWidgetItem;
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
} // namespace SearchRows

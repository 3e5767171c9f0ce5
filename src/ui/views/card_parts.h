#pragma once

#include "records/search_record.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class KSRecord;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Pieces the per-type cards build their tabs from, in one look: the task
// card's.
namespace cardparts {

// How many links a card lists as rows of their own; the rest are a "Show
// all" away, in a list that builds nothing for rows off screen.
inline constexpr int linkPageSize = 50;

// The "Show all" button under a list cut at linkPageSize, hidden until the
// list is longer than that.
QToolButton *showAllButton(QWidget *parent);
// Sets the button's text and visibility for a list of total entries.
void updateShowAll(QToolButton *button, qsizetype total);
// The height of every text field and drop-down of a card.
constexpr int fieldHeight = 36;
// What an empty description field shows.
QString descriptionPlaceholder();
// The colour of icon buttons (search, clear, delete) in the theme in force.
QColor iconColour();
// The colour of a linked record's title that opens it: the theme's primary.
QColor linkColour();
// A field with its caption above it, in the theme's placeholder grey.
QWidget *labelled(const QString &caption, QWidget *field, QWidget *parent, QLabel *hint = nullptr);

// A rounded card in the theme's card colour; its column layout is returned
// through column.
QFrame *sectionCard(QWidget *parent, QVBoxLayout **column, const QString &objectName);
// The bold heading at the top of a section card.
QLabel *heading(const QString &text, QWidget *parent);
// A text button such as "Add", in the theme's primary colour.
QToolButton *textButton(const QString &text, QWidget *parent);
// A small flat button showing one icon-font glyph by its ligature name
// ("delete", "search"), in the theme's icon colour.
QToolButton *iconButton(const QString &ligature, const QString &toolTip, QWidget *parent);
// The "Description" section card of a meeting or project: a borderless
// text field showing text, returned through field. Only a change of the
// text calls write (a caret move alone would save an unchanged record), with
// errors logged under loggerName.
QFrame *descriptionCard(QWidget *parent, const QString &text, std::function<void(const QString &)> write,
                        const QString &loggerName, QPlainTextEdit **field);

} // namespace cardparts

// One row naming a linked record by its index title, with a delete button at
// its end. The row is empty (no title, no button) while the target has no
// index row: a link to a missing record stays in the record and takes no
// space a user could click. A tap on the title opens the record in the
// record view dialog; the delete button calls onDelete.
class LinkedRecordRow : public QFrame
{
    Q_OBJECT
public:
    LinkedRecordRow(const QString &targetId, std::function<void()> onDelete, QWidget *parent = nullptr);

    const QString &targetId() const { return _targetId; }
    // Whether the target was found in the index.
    bool found() const { return _found; }
    QLabel *titleLabel() const { return _title; }
    QToolButton *deleteButton() const { return _delete; }
    bool hovered() const { return _hovered; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _setHovered(bool hovered);

    QString _targetId;
    bool _found = false;
    bool _hovered = false;
    QLabel *_title = nullptr;
    QToolButton *_delete = nullptr;
};

// A section card listing the targets of one record's links with one tag
// (a meeting's attendees, a project's members), with an "Add" button that
// picks people in the multi-record search dialog and adds one link per
// person chosen. It redraws whenever the record notifies. The first
// cardparts::linkPageSize links have rows of their own; a longer list offers
// "Show all", which opens every target in a LinkedRecordsDialog.
class LinkedRecordList : public QWidget
{
    Q_OBJECT
public:
    LinkedRecordList(std::shared_ptr<KSRecord> record, const QString &tag, const QString &title,
                     const QString &loggerName, QWidget *parent = nullptr);

    const QString &tag() const { return _tag; }
    QLabel *titleLabel() const { return _title; }
    QToolButton *addButton() const { return _add; }
    // Shown while there are more links than rows.
    QToolButton *showAllButton() const { return _showAll; }
    // The rows shown now, in the order of the record's links.
    QList<LinkedRecordRow *> rows() const;
    // Opens every target of the tag's links in a dialog.
    void showAll();

    // Adds one link with the tag for each chosen row, in order; each link
    // stores the record at once.
    void addChosen(const std::vector<SearchRecord> &chosen);
    void rebuild();

private:
    std::shared_ptr<KSRecord> _record;
    QString _tag;
    QString _loggerName;
    QLabel *_title = nullptr;
    QToolButton *_add = nullptr;
    QToolButton *_showAll = nullptr;
    QWidget *_rowsHost = nullptr;
    QVBoxLayout *_rows = nullptr;
};

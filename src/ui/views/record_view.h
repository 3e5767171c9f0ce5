#pragma once

#include <QFrame>
#include <QIcon>
#include <QString>

#include "widgets/elided_label.h"

#include <memory>

class KSRecord;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QStackedWidget;

// The common expandable card of every record: a header with the type's icon
// (which toggles the info panel), the title (edited in place) and the expand
// chevron; below it, while expanded, the per-type content or RecordInfo.
//
// Per-type views derive from it: they construct it with their icon and type
// label, call setRecord() and setTitleEditable(), and provide buildContent().
class RecordView : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(int rowShade READ rowShade WRITE setRowShade)
public:
    static constexpr int expandedHeight = 600;
    static constexpr int collapsedHeight = 60;

    RecordView(bool expanded, const QIcon &icon, const QString &typeLabel, QWidget *parent = nullptr);
    // The icon is a glyph of the icon font, drawn in the theme's icon colour
    // and redrawn when the theme changes.
    RecordView(bool expanded, char16_t iconGlyph, const QString &typeLabel, QWidget *parent = nullptr);
    ~RecordView() override;

    // Binds the card to its record: the header follows the record's title.
    void setRecord(const std::shared_ptr<KSRecord> &record);
    const std::shared_ptr<KSRecord> &record() const { return _record; }

    const QString &title() const { return _title; }
    // Sets the title shown and, when it differs, the record's title.
    void setTitle(const QString &title);
    bool expanded() const { return _expanded; }
    void setExpanded(bool expanded);
    int rowShade() const { return _rowShade; }
    // 1 and 2 alternate the header's grey in lists; 0 is the theme's colour.
    void setRowShade(int shade);
    bool titleEditable() const { return _titleEditable; }
    void setTitleEditable(bool editable);
    const QString &typeLabel() const { return _typeLabel; }
    // Whether the expanded card grows beyond expandedHeight when its content
    // needs more room (nested task cards, which must be seen whole); false
    // keeps it at expandedHeight whatever it holds.
    bool growsWithContent() const { return _growsWithContent; }
    void setGrowsWithContent(bool grows);
    bool showInfo() const { return _showInfo; }
    bool isEditing() const { return _isEditing; }

    // Puts the keyboard on the card's first field, as soon as the card is
    // on screen: the title (in edit), or what the type asks first.
    void focusFirstField();

    void toggleExpand();
    void toggleSecondContainer();
    // Makes the record inactive, as unticking "Active" in its info panel
    // does, and offers to undo that for a few seconds.
    void deleteRecord();
    void _startEditing();
    // finish: true keeps the typed text; false (Escape) restores the title.
    void _stopEditing(bool keepText = true);

    // The header's parts, for tests and keyboard focus.
    QToolButton *iconButton() const { return _iconButton; }
    QToolButton *expandButton() const { return _expandButton; }
    ElidedLabel *titleLabel() const { return _titleLabel; }
    QLineEdit *titleField() const { return _titleField; }
    QWidget *header() const { return _header; }
    // The current body: RecordInfo, the per-type content, or null while
    // collapsed (and before the card is first shown).
    QWidget *body() const { return _body; }

Q_SIGNALS:
    void expandedChanged(bool expanded);
    void titleChanged(const QString &title);

protected:
    // The body of the expanded card; called each time the body is drawn.
    virtual QWidget *buildContent();
    // Called once, after the card has first been shown.
    virtual void postBuild() {}
    // The field a new record is filled in from; null starts editing the
    // title instead.
    virtual QWidget *firstField() const { return nullptr; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void _buildHeader();
    // Sets the card's height for its state and content.
    void _fitHeight();
    void _rebuildBody();
    void _updateHeader();
    // The accessible names that carry the title.
    void _updateNames();
    void _updateTitleWidgets();

    std::shared_ptr<KSRecord> _record;
    QIcon _icon;
    // Non-zero when the icon is drawn from the icon font in the theme's colour.
    char16_t _iconGlyph = 0;
    QString _title;
    QString _typeLabel;
    bool _expanded = false;
    bool _titleEditable = true;
    bool _growsWithContent = false;
    int _rowShade = 0;
    bool _showInfo = false;
    bool _isEditing = false;
    bool _shown = false;
    bool _postBuildDone = false;
    bool _focusWhenShown = false;

    QWidget *_header = nullptr;
    QToolButton *_iconButton = nullptr;
    ElidedLabel *_titleLabel = nullptr;
    QLineEdit *_titleField = nullptr;
    QToolButton *_expandButton = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_layout = nullptr;
};

// The card for a record's class (TaskView for a Task, ...); null for a class
// without a card.
RecordView *createRecordView(const std::shared_ptr<KSRecord> &record, bool expanded,
                             QWidget *parent = nullptr);

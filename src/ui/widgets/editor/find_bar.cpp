/*
 * Searches the text of an EditorTextEdit: every occurrence of the field's text is highlighted as
 * an extra selection, and the current match becomes the text's selection. Typing re-runs the
 * highlighting and searches from the start of the current selection; Return, Shift+Return and the
 * arrow buttons step forward or back, wrapping once round the ends. _highlight() sets _matchCount
 * and the extra selections that _showCount() reads to work out which match is current, so it must
 * run before the count is shown for new text or a changed document. Edits to the document while
 * the bar is visible re-highlight at once.
 */
#include "widgets/editor/find_bar.h"

#include "app/app_themes.h"
#include "app/icons.h"
#include "util/guard.h"
#include "widgets/editor/editor_text_edit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

namespace {

// The name handed to guard() and guarded() with every slot and filtered key.
const QString loggerName = QStringLiteral("SimpleEditor");

// Buttons take no focus, so the field keeps the caret while they are clicked.
QToolButton *barButton(const QString &name, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    // The name without the key in brackets.
    button->setAccessibleName(tip.section(QStringLiteral(" ("), 0, 0));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(20, 20));
    return button;
}

} // namespace

FindBar::FindBar(EditorTextEdit *edit, QWidget *parent) : QWidget(parent), _edit(edit)
{
    setObjectName(QStringLiteral("FindBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 0);
    row->setSpacing(4);

    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("FindField"));
    _field->setPlaceholderText(tr("Search in the text"));
    _field->setAccessibleName(tr("Search in the text"));
    _field->setClearButtonEnabled(true);
    // The filter sees Escape and Shift+Return before the line edit does.
    _field->installEventFilter(this);
    _count = new QLabel(this);
    _count->setObjectName(QStringLiteral("FindCount"));
    _previous = barButton(QStringLiteral("FindPrevious"), tr("Previous match (Shift+Return)"), this);
    _next = barButton(QStringLiteral("FindNext"), tr("Next match (Return)"), this);
    _close = barButton(QStringLiteral("FindClose"), tr("Close the search (Escape)"), this);

    row->addWidget(_field, 1);
    row->addWidget(_count);
    row->addWidget(_previous);
    row->addWidget(_next);
    row->addWidget(_close);

    // textEdited comes only from the user, not from setText(), which is why open() highlights on
    // its own.
    connect(_field, &QLineEdit::textEdited, this, guard(loggerName, [this] {
                _highlight();
                // Typing extends the match in place rather than jumping on.
                _find(false, true);
            }));
    connect(_field, &QLineEdit::returnPressed, this, guard(loggerName, [this] { findNext(); }));
    connect(_previous, &QToolButton::clicked, this, guard(loggerName, [this] { findPrevious(); }));
    connect(_next, &QToolButton::clicked, this, guard(loggerName, [this] { findNext(); }));
    connect(_close, &QToolButton::clicked, this, guard(loggerName, [this] { close(); }));
    // Keeps highlight positions and the count in step with edits while the bar shows; a hidden bar
    // does no work.
    connect(_edit->document(), &QTextDocument::contentsChanged, this, guard(loggerName, [this] {
                if (isVisible())
                    _highlight();
            }));
    hide();
}

// An empty text leaves the previous search in the field and highlights it without moving the
// selection.
void FindBar::open(const QString &text)
{
    show();
    if (!text.isEmpty())
        _field->setText(text);
    _field->setFocus(Qt::ShortcutFocusReason);
    // Selected so that typing replaces the old search.
    _field->selectAll();
    _highlight();
    if (!text.isEmpty())
        _find(false, true);
}

void FindBar::close()
{
    hide();
    // Clears the highlights and count; the text keeps its last selected match.
    _edit->setExtraSelections({});
    _matchCount = 0;
    _edit->setFocus(Qt::OtherFocusReason);
}

bool FindBar::findNext()
{
    return _find(false, false);
}

bool FindBar::findPrevious()
{
    return _find(true, false);
}

bool FindBar::_find(bool backward, bool fromSelectionStart)
{
    const QString text = _field->text();
    if (text.isEmpty()) {
        _showCount();
        return false;
    }
    QTextDocument *document = _edit->document();
    const QTextCursor current = _edit->textCursor();
    QTextCursor from(document);
    // Forward searches start after the current selection so the current match is skipped: with a
    // match at 10 to 13 the search starts at 13.
    from.setPosition(backward || fromSelectionStart ? current.selectionStart() : current.selectionEnd());
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = document->find(text, from, flags);
    if (found.isNull()) {
        // Round the end of the text to its other end.
        QTextCursor wrapped(document);
        if (backward)
            wrapped.movePosition(QTextCursor::End);
        found = document->find(text, wrapped, flags);
    }
    if (!found.isNull()) {
        // Run inside batch() so the caret and selection changes raise a single changeNotified().
        _edit->batch([&] { _edit->setTextCursor(found); });
        _edit->ensureCursorVisible();
    }
    // Shown even when nothing was found, so the label stays current.
    _showCount();
    return !found.isNull();
}

void FindBar::_highlight()
{
    QList<QTextEdit::ExtraSelection> selections;
    const QString text = _field->text();
    if (!text.isEmpty()) {
        QTextDocument *document = _edit->document();
        QTextCharFormat format;
        // Yellow serves until applyTheme() supplies a colour.
        format.setBackground(_matchColor.isValid() ? _matchColor : QColor(255, 235, 59));
        // Each search starts where the last match ended, so matches never overlap: "aa" in "aaa"
        // is found once.
        for (QTextCursor cursor = document->find(text, 0); !cursor.isNull();
             cursor = document->find(text, cursor))
            selections.append({cursor, format});
    }
    _matchCount = static_cast<int>(selections.size());
    _edit->setExtraSelections(selections);
    _showCount();
}

// The current match is the extra selection whose bounds equal the text's selection; when the caret
// sits elsewhere the label shows only the total, as "3 found".
void FindBar::_showCount()
{
    if (_field->text().isEmpty()) {
        _count->clear();
        return;
    }
    if (_matchCount == 0) {
        _count->setText(tr("No matches"));
        return;
    }
    // Which of the matches is selected now.
    const QTextCursor current = _edit->textCursor();
    int index = 0;
    const QList<QTextEdit::ExtraSelection> selections = _edit->extraSelections();
    for (int i = 0; i < selections.size(); ++i)
        if (selections[i].cursor.selectionStart() == current.selectionStart() &&
            selections[i].cursor.selectionEnd() == current.selectionEnd())
            index = i + 1;
    _count->setText(index > 0 ? tr("%1 of %2").arg(index).arg(_matchCount) : tr("%1 found").arg(_matchCount));
}

// Plain Return is left to the line edit, whose returnPressed leads to findNext(); Escape and
// Shift+Return are consumed here.
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            guarded(loggerName, [this] { close(); });
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ShiftModifier)) {
            guarded(loggerName, [this] { findPrevious(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A visible bar is re-highlighted so existing matches take the new colour at once.
void FindBar::applyTheme(const ThemeData &theme)
{
    const ColorScheme &s = theme.scheme;
    _matchColor = s.tertiaryContainer;
    _previous->setIcon(materialIcon(Icons::expandLess, s.onSurfaceVariant, 20));
    _next->setIcon(materialIcon(Icons::expandMore, s.onSurfaceVariant, 20));
    _close->setIcon(materialIcon(Icons::close, s.onSurfaceVariant, 20));
    if (isVisible())
        _highlight();
}

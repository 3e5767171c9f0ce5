#include "widgets/editor/editor_text_edit.h"

#include "app/app_logger.h"
#include "richtext/rich_text_document.h"
#include "richtext/rich_text_format.h"
#include "util/guard.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QUrl>

#include <utility>

namespace {

const QString loggerName = QStringLiteral("SimpleEditor");
const QString markdownMimeType = QStringLiteral("text/markdown");

} // namespace

// Holds notifications back for its lifetime; the outermost one lets the
// gathered notification go.
class EditorTextEdit::Hold
{
public:
    explicit Hold(EditorTextEdit &edit) : _edit(edit) { ++_edit._depth; }
    ~Hold()
    {
        if (--_edit._depth == 0 && _edit._pending) {
            _edit._pending = false;
            Q_EMIT _edit.changeNotified();
        }
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

private:
    EditorTextEdit &_edit;
};

const QString &EditorTextEdit::documentMimeType()
{
    static const QString type = QStringLiteral("application/x-tessary-richtext+json");
    return type;
}

EditorTextEdit::EditorTextEdit(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("EditorText"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    viewport()->setCursor(Qt::IBeamCursor);
    setMouseTracking(true);

    connect(document(), &QTextDocument::contentsChanged, this, [this] { _signalled(); });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { _signalled(); });
    // QTextEdit also says the selection changed when a click ends where it
    // began; only a real change counts.
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        const QTextCursor cursor = textCursor();
        if (cursor.anchor() != _anchor || cursor.position() != _position)
            _signalled();
    });
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this] { _signalled(); });
}

void EditorTextEdit::batch(const std::function<void()> &fn)
{
    Hold hold(*this);
    fn();
}

void EditorTextEdit::notifyChange()
{
    Hold hold(*this);
    _pending = true;
}

void EditorTextEdit::_signalled()
{
    Hold hold(*this);
    _pending = true;
    const QTextCursor cursor = textCursor();
    _anchor = cursor.anchor();
    _position = cursor.position();
}

bool EditorTextEdit::_wantsKey(QKeyCombination key, bool perform)
{
    if (!_shortcutHandler)
        return false;
    bool wanted = false;
    guarded(loggerName, [&] { wanted = _shortcutHandler(key, perform); });
    return wanted;
}

QString EditorTextEdit::linkToolTip(const QString &href)
{
    return href + QCoreApplication::translate("EditorTextEdit", "\nCtrl+click to open the link");
}

QString EditorTextEdit::_linkAt(const QPoint &viewportPos) const
{
    return anchorAt(viewportPos);
}

bool EditorTextEdit::event(QEvent *event)
{
    Hold hold(*this);
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ours before QTextEdit's bindings (Ctrl+K deletes to the end of
        // the line there) and before shortcuts of the window.
        if (_wantsKey(key->keyCombination(), false)) {
            event->accept();
            return true;
        }
    }
    return QTextEdit::event(event);
}

bool EditorTextEdit::viewportEvent(QEvent *event)
{
    Hold hold(*this);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A click reports the document even where it leaves the caret
        // where it was.
        _pending = true;
        break;
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString href = _linkAt(help->pos());
        if (href.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), linkToolTip(href), viewport());
        return true;
    }
    default:
        break;
    }
    return QTextEdit::viewportEvent(event);
}

void EditorTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (_wantsKey(event->keyCombination(), true)) {
        event->accept();
        return;
    }
    const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QTextEdit::keyPressEvent(event);
    if (newLine)
        _startLineWithoutLink();
}

void EditorTextEdit::_startLineWithoutLink()
{
    // A new line does not continue the link the last one ended with, as in
    // word processors; the other character attributes (colour, bold) do.
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() || !cursor.atBlockStart())
        return;
    const QTextCharFormat current = cursor.charFormat();
    const QTextCharFormat plain = richtext::withoutLink(current, cursor.block());
    if (plain == current)
        return;
    // The line's own character format too, which is what the caret takes
    // when it comes back to the empty line; part of the same undo step.
    if (cursor.block().length() == 1) {
        cursor.joinPreviousEditBlock();
        cursor.setBlockCharFormat(plain);
        cursor.endEditBlock();
    }
    cursor.setCharFormat(plain);
    setTextCursor(cursor);
}

void EditorTextEdit::mousePressEvent(QMouseEvent *event)
{
    _pressedLink.clear();
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        const QString href = _linkAt(event->position().toPoint());
        if (!href.isEmpty()) {
            // The caret stays where it is: the click is for the link.
            _pressedLink = href;
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void EditorTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressedLink.isEmpty() && event->button() == Qt::LeftButton) {
        const QString href = std::exchange(_pressedLink, QString());
        if (_linkAt(event->position().toPoint()) == href) {
            const QUrl url = QUrl::fromUserInput(href);
            if (!url.isValid() || !QDesktopServices::openUrl(url))
                getLogger(loggerName).warning(QStringLiteral("Could not open the link ") + href);
        }
        event->accept();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void EditorTextEdit::mouseMoveEvent(QMouseEvent *event)
{
    const bool overLink =
        (event->modifiers() & Qt::ControlModifier) && !_linkAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

QMimeData *EditorTextEdit::createMimeDataFromSelection() const
{
    const QTextDocumentFragment fragment = textCursor().selection();
    auto *data = new QMimeData;
    data->setText(fragment.toPlainText());
    data->setHtml(fragment.toHtml());
    // Our own form keeps everything the document holds (attributes the
    // editor does not show, embedded items), which HTML would lose.
    QTextDocument selection;
    QTextCursor(&selection).insertFragment(fragment);
    guarded(loggerName, [&] { data->setData(documentMimeType(), richtext::toJson(selection).toUtf8()); });
    return data;
}

bool EditorTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(documentMimeType()) || source->hasFormat(markdownMimeType) ||
           QTextEdit::canInsertFromMimeData(source);
}

void EditorTextEdit::insertFromMimeData(const QMimeData *source)
{
    Hold hold(*this);
    QTextDocumentFragment fragment;
    bool found = false;
    if (source->hasFormat(documentMimeType())) {
        QTextDocument pasted;
        found = guarded(loggerName, [&] {
            richtext::loadDocument(pasted, QString::fromUtf8(source->data(documentMimeType())));
        });
        if (found) {
            // Up to, not including, the line break that ends every document:
            // a pasted word does not break the line it lands in.
            QTextCursor all(&pasted);
            all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            fragment = all.selection();
        }
    }
    if (!found && !source->hasHtml() && source->hasFormat(markdownMimeType)) {
        fragment = QTextDocumentFragment::fromMarkdown(QString::fromUtf8(source->data(markdownMimeType)));
        found = true;
    }
    if (!found && !source->hasHtml() && source->hasText()) {
        // Plain text takes the caret's formatting but never its link: a
        // paste at the end of a link would otherwise join it.
        QTextCursor cursor = textCursor();
        cursor.insertText(source->text(), richtext::withoutLink(cursor.charFormat(), cursor.block()));
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    if (!found) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.insertFragment(fragment);
    setTextCursor(cursor);
    ensureCursorVisible();
}

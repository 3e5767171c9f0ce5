#pragma once

#include <QKeyCombination>
#include <QTextEdit>

#include <functional>

// The text area of SimpleEditor: a QTextEdit that
// - gathers the change signals one user action raises (an edit moves the
//   caret and may change the current format too) into one changeNotified()
//   at the end of the event, so that the document is serialised once per
//   action and never later than the action itself;
// - hands the toolbar's keyboard shortcuts to the editor before QTextEdit's
//   own key bindings can claim them;
// - opens links on Ctrl+click and says so in a tooltip;
// - copies and pastes its own document form losslessly, and pastes HTML
//   and Markdown with their formatting.
class EditorTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    // The clipboard format holding the stored JSON form of a selection.
    static const QString &documentMimeType();

    explicit EditorTextEdit(QWidget *parent = nullptr);

    // Runs fn with change notifications held back; one changeNotified()
    // follows at the end if anything changed. Nests.
    void batch(const std::function<void()> &fn);
    // Counts as a change (a formatting command, a click).
    void notifyChange();
    // Forgets a held-back notification (after loading a document).
    void dropPendingNotification() { _pending = false; }

    // Keys that go to the handler before QTextEdit (and the window) see
    // them, while the text has the focus. The handler is asked first with
    // perform false (does it want the key now?), then with perform true to
    // act; it returns whether it wants or used the key.
    using ShortcutHandler = std::function<bool(QKeyCombination key, bool perform)>;
    void setShortcutHandler(ShortcutHandler handler) { _shortcutHandler = std::move(handler); }

    // The tooltip shown over a link.
    static QString linkToolTip(const QString &href);

Q_SIGNALS:
    // The document, the caret, the selection or the current format changed.
    void changeNotified();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    class Hold;
    void _signalled();
    void _startLineWithoutLink();
    bool _wantsKey(QKeyCombination key, bool perform);
    QString _linkAt(const QPoint &viewportPos) const;

    int _depth = 0;
    bool _pending = false;
    // The selection when a change was last noticed.
    int _anchor = 0;
    int _position = 0;
    ShortcutHandler _shortcutHandler;
    QString _pressedLink;
};

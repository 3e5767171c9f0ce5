#pragma once

#include "widgets/scrim.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class KSRecord;
class QLabel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The cover laid over a window while a sheet is open above it: a scrim that
// also keeps every mouse, key and shortcut event away from the covered
// window, and reports a click on itself as a click outside the sheet.
class SheetBarrier : public Scrim
{
    Q_OBJECT
public:
    SheetBarrier(QWidget *host, std::function<void()> onOutsideClick);
    ~SheetBarrier() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> _onOutsideClick;
    bool _pressed = false;
};

// The common frame of the record dialogs: a window of its own, centred over
// the window it belongs to and kept above it, with an optional title, the
// dialog's content and a row of buttons at the bottom right.
//
// Sheets are deliberately not Qt-modal: Qt's modality would swallow the click
// on the covered window that closes a sheet. A SheetBarrier blocks that window
// instead. Nothing blocks the caller either: a sheet is shown with present(),
// hands its result to a callback when it closes, and deletes itself.
class ModalSheet : public QDialog
{
    Q_OBJECT
public:
    ~ModalSheet() override;

    // The sheet opened last among those still open, or null.
    static ModalSheet *current();
    // Where a sheet goes when its caller names no window: over the sheet on
    // top, so that a card inside a sheet stacks its own sheets above it; else
    // over the visible main window; else over the active window.
    static QWidget *defaultHost();

    QWidget *host() const { return _host; }
    SheetBarrier *barrier() const { return _barrier; }
    // The title line, or null for a sheet without a title.
    QLabel *titleLabel() const { return _titleLabel; }
    bool isFinished() const { return _finished; }

    // What a click outside the sheet does; Escape and closing the window do
    // the same. Each dialog decides what that means for its result.
    void dismiss();

    // The logger of the record dialogs.
    static const QString &loggerName();

protected:
    // host: the window the sheet covers (null: no window to cover). An empty
    // title leaves the title line out.
    ModalSheet(QWidget *host, const QString &title);

    // Shows the sheet at the given size (kept inside the host window) and
    // covers the host with the barrier. Returns at once.
    void present(QSize wanted);

    // Where a dialog lays out its content, between the title and the buttons.
    QVBoxLayout *contentLayout() const { return _content; }
    // A text button at the right of the button row. Buttons never become
    // default: Return in a field must not press one.
    QPushButton *addButton(const QString &text);

    // Closes the sheet (it deletes itself) and then runs deliver, which hands
    // the result to the caller's callback. Only the first call does anything.
    void finish(const std::function<void()> &deliver);

    // The dialog's action for a click outside, Escape and closing the window.
    virtual void outsideAction() = 0;
    void reject() override;

    // The record as its per-type card, created expanded; a centred "Unknown
    // record type" for a record of any other class (or none).
    static QWidget *_buildRecordView(const std::shared_ptr<KSRecord> &record, QWidget *parent);
    // The scroll area the record dialogs show their content in: full width,
    // scrolling vertically, on the sheet's own background.
    static QScrollArea *recordScrollArea(QWidget *parent);
    // A line of text centred in the space it gets.
    static QLabel *centredText(const QString &text, QWidget *parent);

private:
    void _applyTheme();
    void _removeBarrier();

    QPointer<QWidget> _host;
    QPointer<SheetBarrier> _barrier;
    QLabel *_titleLabel = nullptr;
    QVBoxLayout *_content = nullptr;
    QHBoxLayout *_buttons = nullptr;
    bool _finished = false;
};

/*
 * Builds the notes editor as one column: a toolbar row, a search bar and the text area, plus a
 * floating button that brings the toolbar back. Every change the text area signals goes through
 * _changed(). That method refreshes the toolbar's state and, unless a document is being loaded or
 * relinked, turns the whole document into JSON and hands it to each listener. Formatting runs
 * through trigger() and setHeading(), each wrapping the cursor's edit in one batch of the text
 * area. Colour and link choices finish later, from a popup or a sheet, on the selection saved when
 * they opened. The content setter exists only after the first show, so updateEditorState() loads
 * nothing before then.
 */
#include "widgets/editor/simple_editor.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "richtext/rich_text_attributes.h"
#include "richtext/rich_text_document.h"
#include "richtext/rich_text_format.h"
#include "util/errors.h"
#include "util/guard.h"
#include "widgets/editor/color_popup.h"
#include "widgets/editor/editor_text_edit.h"
#include "widgets/editor/editor_toolbar.h"
#include "widgets/editor/find_bar.h"
#include "widgets/editor/link_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The name passed to guard() with every slot this editor connects.
const QString loggerName = QStringLiteral("SimpleEditor");

// The margin on every side of the text area; the show button's gutter is computed net of it.
constexpr int textMargin = 10;
// The side of the square show button, and its distance from the editor's top and right edges.
constexpr int showButtonSize = 28;
constexpr int showButtonInset = 2;

} // namespace

SimpleEditor::SimpleEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SimpleEditor"));
    auto *column = new QVBoxLayout(this);
    _column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _toolbarRow = new QWidget(this);
    _toolbarRow->setObjectName(QStringLiteral("EditorToolbarRow"));
    _toolbarRow->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(_toolbarRow);
    row->setContentsMargins(6, 4, 4, 4);
    row->setSpacing(4);
    _toolbar = new EditorToolbar(_toolbarRow);
    row->addWidget(_toolbar, 1);
    _hideToolbar = new QToolButton(_toolbarRow);
    _hideToolbar->setObjectName(QStringLiteral("HideToolbarButton"));
    _hideToolbar->setToolTip(tr("Hide the toolbar"));
    _hideToolbar->setAutoRaise(true);
    _hideToolbar->setFocusPolicy(Qt::NoFocus);
    _hideToolbar->setIconSize(QSize(20, 20));
    _hideToolbar->setFixedSize(30, 30);
    row->addWidget(_hideToolbar, 0, Qt::AlignTop);
    // Hidden at the start, matching _toolbarVisible's false default; setToolbarVisible() keeps the
    // two in step.
    _toolbarRow->hide();
    column->addWidget(_toolbarRow);

    _text = new EditorTextEdit(this);
    // The search bar sits in the column above the text, outside the text's margins.
    _findBar = new FindBar(_text, this);
    column->addWidget(_findBar);
    auto *area = new QVBoxLayout;
    area->setContentsMargins(textMargin, textMargin, textMargin, textMargin);
    area->addWidget(_text);
    column->addLayout(area, 1);

    // The button is in no layout: _placeShowButton() places it by hand at the top right and raises
    // it over the column.
    _showToolbar = new QToolButton(this);
    _showToolbar->setObjectName(QStringLiteral("ShowToolbarButton"));
    _showToolbar->setToolTip(tr("Show the toolbar"));
    _showToolbar->setFocusPolicy(Qt::NoFocus);
    _showToolbar->setCursor(Qt::PointingHandCursor);
    _showToolbar->setFixedSize(showButtonSize, showButtonSize);
    _showToolbar->setIconSize(QSize(20, 20));
    _showToolbar->raise();
    // A click on a control that takes no focus (the toolbar's buttons, the
    // show and hide buttons) would otherwise hand the focus to the first
    // ancestor that takes it, a scroll area of the journal say, and the
    // next key would miss the text.
    setFocusPolicy(Qt::ClickFocus);
    // Focus given to the editor goes on to the text area.
    setFocusProxy(_text);
    _setAccessibleNames();

    connect(_text, &EditorTextEdit::changeNotified, this, guard(loggerName, [this] { _changed(); }));
    // The text area asks here about its keys; when perform is false, _shortcut() only answers
    // whether it would take the key.
    _text->setShortcutHandler([this](QKeyCombination key, bool perform) { return _shortcut(key, perform); });
    connect(_toolbar, &EditorToolbar::triggered, this,
            guard(loggerName, [this](EditorControl control) { trigger(control); }));
    connect(_toolbar, &EditorToolbar::headingChosen, this,
            guard(loggerName, [this](int level) { setHeading(level); }));
    connect(_showToolbar, &QToolButton::clicked, this,
            guard(loggerName, [this] { setToolbarVisible(true); }));
    connect(_hideToolbar, &QToolButton::clicked, this,
            guard(loggerName, [this] { setToolbarVisible(false); }));

    // The link look is refreshed only on theme changes, and before the rest of the theme is
    // applied.
    _applyTheme();
    followThemeChanges(this, [this] {
        _refreshLinkLook();
        _applyTheme();
    });
}

SimpleEditor::~SimpleEditor()
{
    // The children go after this object's own parts: nothing they signal
    // on the way out may reach a half-destroyed editor or its listeners.
    disconnect(_text, nullptr, this, nullptr);
}

QTextDocument *SimpleEditor::document() const
{
    return _text->document();
}

void SimpleEditor::addChangeListener(ChangeCallback callback)
{
    // Listeners are never removed, and they are called in the order they were added.
    _changeCallbacks.push_back(std::move(callback));
}

void SimpleEditor::onChanges(const QString &json)
{
    for (const ChangeCallback &callback : _changeCallbacks)
        callback(json);
}

void SimpleEditor::updateEditorState(const QString &json)
{
    // The vector is empty until the first showEvent(), so a call before then does nothing.
    for (const ContentSetter &setter : _contentSetters)
        setter(json);
}

void SimpleEditor::setContent(const QString &json)
{
    if (json.isEmpty())
        return;
    // Reporting is off so that the change signals raised by the load don't reach the listeners; it
    // comes back on after the catch, whether the load threw or not.
    _reporting = false;
    try {
        richtext::loadDocument(*document(), json);
        // A loaded document is where editing starts, not a step to undo.
        document()->clearUndoRedoStacks();
        // A fresh cursor on the document puts the caret at its start.
        _text->setTextCursor(QTextCursor(document()));
    } catch (const std::exception &error) {
        getLogger(QStringLiteral("Main"))
            .error(QStringLiteral("Error setting content: ") + QString::fromUtf8(error.what()));
    }
    // Whatever the load raised is not the user's change.
    _text->dropPendingNotification();
    _reporting = true;
    // Runs after reporting is back on, so the toolbar shows the format at the new caret.
    _updateToolbar();
}

void SimpleEditor::_refreshLinkLook()
{
    // A change of look, not of the note: nothing is reported, and it is no
    // step for the user to undo.
    QTextDocument *doc = document();
    // Undo is switched off for the relink and then restored to its previous setting, not simply
    // turned on.
    const bool undo = doc->isUndoRedoEnabled();
    _reporting = false;
    doc->setUndoRedoEnabled(false);
    richtext::refreshLinkLook(*doc);
    doc->setUndoRedoEnabled(undo);
    // Any notification the relink queued is dropped before reporting resumes, so it never reaches
    // the listeners later.
    _text->dropPendingNotification();
    _reporting = true;
}

QString SimpleEditor::json() const
{
    return richtext::toJson(*document());
}

void SimpleEditor::_changed()
{
    // The toolbar follows every change; the listeners hear only changes made while reporting is
    // on.
    _updateToolbar();
    if (_reporting)
        _report();
}

void SimpleEditor::_report()
{
    onChanges(richtext::toJson(*document()));
}

void SimpleEditor::setToolbarVisible(bool visible)
{
    // The flag is set first because _placeShowButton() and _updateToolbar() both read it.
    _toolbarVisible = visible;
    _toolbarRow->setVisible(visible);
    _showToolbar->setVisible(!visible);
    _placeShowButton();
    _updateToolbar();
}

void SimpleEditor::_updateToolbar()
{
    // While hidden, the toolbar isn't kept current; setToolbarVisible(true) runs this again to
    // catch it up.
    if (!_toolbarVisible)
        return;
    const QTextCursor cursor = _text->textCursor();
    _toolbar->showState(richtext::charAttributesAt(cursor), richtext::lineAttributesAt(cursor));
}

void SimpleEditor::trigger(EditorControl control)
{
    using C = EditorControl;
    // Applies a formatting operation to the text's cursor as one change.
    const auto format = [this](const std::function<void(QTextCursor &)> &operation) {
        _text->batch([&] {
            QTextCursor cursor = _text->textCursor();
            operation(cursor);
            // Without a selection the operation changed the cursor's own
            // format, which only counts once the text has the cursor back.
            _text->setTextCursor(cursor);
            _text->notifyChange();
        });
        _text->setFocus(Qt::OtherFocusReason);
    };
    const auto toggle = [&](richtext::CharToggle attribute) {
        format([attribute](QTextCursor &c) { richtext::toggleCharAttribute(c, attribute); });
    };
    // Pressing the script that is already on turns it off. With Sub on, Subscript sets None, while
    // Superscript switches to Super.
    const auto script = [&](richtext::Script wanted) {
        format([wanted](QTextCursor &c) {
            const bool on = richtext::charAttributesAt(c).script == wanted;
            richtext::setScript(c, on ? richtext::Script::None : wanted);
        });
    };
    const auto list = [&](richtext::ListKind kind) {
        format([kind](QTextCursor &c) { richtext::toggleList(c, kind); });
    };

    // The formatting cases return through helpers that move the focus themselves. The clipboard
    // cases break out to the focus call at the end. Heading does nothing here: its levels come
    // through headingChosen and setHeading().
    switch (control) {
    case C::Bold:
        return toggle(richtext::CharToggle::Bold);
    case C::Italic:
        return toggle(richtext::CharToggle::Italic);
    case C::Underline:
        return toggle(richtext::CharToggle::Underline);
    case C::Strike:
        return toggle(richtext::CharToggle::Strike);
    case C::InlineCode:
        return toggle(richtext::CharToggle::Code);
    case C::Subscript:
        return script(richtext::Script::Sub);
    case C::Superscript:
        return script(richtext::Script::Super);
    case C::TextColor:
        return _chooseColor(false);
    case C::BackgroundColor:
        return _chooseColor(true);
    case C::ClearFormatting:
        return format([](QTextCursor &c) { richtext::clearFormatting(c); });
    case C::Heading:
        return;
    case C::NumberedList:
        return list(richtext::ListKind::Ordered);
    case C::BulletList:
        return list(richtext::ListKind::Bullet);
    case C::CheckList:
        return list(richtext::ListKind::Unchecked);
    case C::CodeBlock:
        return format([](QTextCursor &c) { richtext::toggleCodeBlock(c); });
    case C::Quote:
        return format([](QTextCursor &c) { richtext::toggleBlockquote(c); });
    case C::IncreaseIndent:
        return format([](QTextCursor &c) { richtext::increaseIndent(c); });
    case C::DecreaseIndent:
        return format([](QTextCursor &c) { richtext::decreaseIndent(c); });
    case C::Link:
        return editLink();
    case C::Search:
        return openFindBar();
    case C::Cut:
        // Cut and paste change the text, so each runs as one batch; copy changes nothing.
        _text->batch([this] { _text->cut(); });
        break;
    case C::Copy:
        _text->copy();
        break;
    case C::Paste:
        _text->batch([this] { _text->paste(); });
        break;
    }
    _text->setFocus(Qt::OtherFocusReason);
}

void SimpleEditor::setHeading(int level)
{
    _text->batch([&] {
        QTextCursor cursor = _text->textCursor();
        // The level is clamped to 0 through richtext::maxHeader: -1 becomes 0, and anything above
        // maxHeader becomes maxHeader.
        richtext::setHeader(cursor, std::clamp(level, 0, richtext::maxHeader));
        _text->setTextCursor(cursor);
        _text->notifyChange();
    });
    _text->setFocus(Qt::OtherFocusReason);
}

void SimpleEditor::_chooseColor(bool background)
{
    // The selection as it is now: the popup and the colour dialog take the
    // focus, and the text may change meanwhile (the cursor follows it).
    const QTextCursor selection = _text->textCursor();
    const richtext::CharAttributes current = richtext::charAttributesAt(selection);
    const EditorControl control = background ? EditorControl::BackgroundColor : EditorControl::TextColor;
    // The popup hangs from the colour button while it is shown, and otherwise from the text area.
    QWidget *anchor = _toolbar->button(control);
    if (!anchor || !anchor->isVisible())
        anchor = _text;
    // The popup may answer after the editor is gone; the QPointer then turns the callback into a
    // no-op.
    QPointer<SimpleEditor> self(this);
    ColorPopup::open(anchor, editorControlLabel(editorControlInfo(control)),
                     background ? current.background : current.color,
                     [self, selection, background](const QColor &color) {
                         // isNull() is true for a cursor that has no document.
                         if (!self || selection.isNull())
                             return;
                         self->_text->batch([&] {
                             // A copy of the saved cursor, so the colour goes on the range
                             // selected when the popup opened, wherever the caret is now.
                             QTextCursor cursor = selection;
                             if (background)
                                 richtext::setBackgroundColor(cursor, color);
                             else
                                 richtext::setTextColor(cursor, color);
                             // Handing the edited cursor back puts the caret on the coloured
                             // range.
                             self->_text->setTextCursor(cursor);
                             self->_text->notifyChange();
                         });
                         self->_text->setFocus(Qt::OtherFocusReason);
                     });
}

void SimpleEditor::editLink()
{
    const QTextCursor selection = _text->textCursor();
    const QString current = richtext::charAttributesAt(selection).link;
    QPointer<SimpleEditor> self(this);
    // The sheet opens over the window rather than the editor. An empty address removes the link
    // from the saved selection; any other address sets it.
    LinkSheet::open(window(), current, [self, selection](const QString &href) {
        if (!self || selection.isNull())
            return;
        self->_text->batch([&] {
            QTextCursor cursor = selection;
            if (href.isEmpty())
                richtext::removeLink(cursor);
            else
                richtext::setLink(cursor, href);
            self->_text->setTextCursor(cursor);
            self->_text->notifyChange();
        });
        self->_text->setFocus(Qt::OtherFocusReason);
    });
}

void SimpleEditor::openFindBar()
{
    QString selected = _text->textCursor().selectedText();
    // A selection across lines is no search text.
    if (selected.contains(QChar::ParagraphSeparator) || selected.contains(QChar::LineSeparator))
        selected.clear();
    _findBar->open(selected);
}

bool SimpleEditor::_shortcut(QKeyCombination key, bool perform)
{
    // Escape is claimed only while the search bar shows; otherwise it passes on to the text area.
    if (key == QKeyCombination(Qt::Key_Escape)) {
        if (!_findBar->isVisible())
            return false;
        if (perform)
            _findBar->close();
        return true;
    }
    // Only each control's first shortcut key is compared, and the first control in the list that
    // matches wins.
    for (const EditorControlInfo &info : editorControls()) {
        if (info.shortcut.isEmpty() || info.shortcut[0] != key)
            continue;
        // The clipboard keys are QTextEdit's own already.
        if (info.control == EditorControl::Cut || info.control == EditorControl::Copy ||
            info.control == EditorControl::Paste)
            return false;
        if (perform)
            trigger(info.control);
        return true;
    }
    return false;
}

void SimpleEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The setter is registered on the first show only; later shows find the vector non-empty.
    if (_contentSetters.empty())
        _contentSetters.push_back([this](const QString &json) { setContent(json); });
    // The width is known by now, so the button can be placed.
    _placeShowButton();
}

void SimpleEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeShowButton();
}

void SimpleEditor::_placeShowButton()
{
    // The button floats in a gutter of its own at the right, so that it
    // never covers the search bar's buttons or the text's scroll bar.
    const int gutter = _toolbarVisible ? 0 : showButtonSize + 2 * showButtonInset - textMargin;
    // The column is relaid only when the margin actually changes, not on every resize.
    if (_column->contentsMargins().right() != gutter) {
        _column->setContentsMargins(0, 0, gutter, 0);
        _column->activate();
    }
    // The button's corner sits 2 px in from the top and right: in a 400 px wide editor, x = 400 −
    // 28 − 2 = 370.
    _showToolbar->move(width() - showButtonSize - showButtonInset, showButtonInset);
    _showToolbar->raise();
}

void SimpleEditor::_setAccessibleNames()
{
    _text->setAccessibleName(tr("Note text"));
    _showToolbar->setAccessibleName(tr("Show the toolbar"));
    _hideToolbar->setAccessibleName(tr("Hide the toolbar"));
}

void SimpleEditor::_applyTheme()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    const ColorScheme &s = theme.scheme;
    _toolbar->applyTheme(theme);
    _findBar->applyTheme(theme);
    _hideToolbar->setIcon(materialIcon(Icons::expandLess, s.onSurfaceVariant, 20));
    _showToolbar->setIcon(materialIcon(Icons::expandMore, s.onSecondaryContainer, 20));
    QColor hover = s.onSurfaceVariant;
    // The hide button's hover background is the icon colour at 12 % opacity.
    hover.setAlphaF(0.12);
    // Notes are read at length: their text is a little larger than the
    // controls around it (headings scale with it). Set through the style
    // sheet, which would otherwise override a font set on the text area.
    const QFont base = QApplication::font();
    // A size in points is scaled by 1.2 and a size in pixels by 6/5 in whole pixels: 10 pt becomes
    // 12.0pt, and 13 px becomes 15px.
    const QString textSize = base.pointSizeF() > 0
                                 ? QString::number(base.pointSizeF() * 1.2, 'f', 1) + QStringLiteral("pt")
                                 : QString::number(base.pixelSize() * 6 / 5) + QStringLiteral("px");
    // The second block's markers fill in order: surfaceVariant and hover for %1 and %2, then the
    // button's radius for %3 (half its side, 14). Last come its colour and a slightly darker hover
    // shade for %4 and %5.
    setStyleSheet(QStringLiteral("QTextEdit#EditorText { font-size: %1; }\n").arg(textSize) +
                  QStringLiteral("QWidget#EditorToolbarRow { background-color: %1; border-radius: 8px; }\n"
                                 "QToolButton#HideToolbarButton { border: none; border-radius: 6px; "
                                 "background: transparent; }\n"
                                 "QToolButton#HideToolbarButton:hover { background-color: %2; }\n"
                                 "QToolButton#ShowToolbarButton { border: none; border-radius: %3px; "
                                 "background-color: %4; }\n"
                                 "QToolButton#ShowToolbarButton:hover { background-color: %5; }\n")
                      .arg(cssColor(s.surfaceVariant), cssColor(hover))
                      .arg(showButtonSize / 2)
                      .arg(cssColor(s.secondaryContainer), cssColor(s.secondaryContainer.darker(108))));
}

/*
 * Builds the formatting toolbar from one static table of controls, which also supplies labels,
 * tooltips and shortcuts to the rest of the editor. The constructor walks that table in order,
 * adding a divider wherever the group number changes, a combo box for Heading and a tool button
 * for every other entry; buttons are kept in _buttons by control. Presses leave only as the
 * triggered() and headingChosen() signals, and showState() pushes the caret's formatting back into
 * the checked states. Buttons get no icon until applyTheme() runs, which also colours the dividers
 * and sets the style sheet.
 */
#include "widgets/editor/editor_toolbar.h"

#include "app/app_themes.h"
#include "app/icons.h"
#include "util/guard.h"
#include "widgets/editor/flow_layout.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// The name handed to guard() with every slot connected here.
const QString loggerName = QStringLiteral("SimpleEditor");

// Buttons are fixed at 30 by 30 around a 20-pixel icon; the divider's hint is buttonSize - 6, so
// 24 pixels tall.
constexpr int iconSize = 20;
constexpr int buttonSize = 30;

// The thin vertical line between two groups of controls. It has no minimum
// size, so the flow layout can fold it away at the edge of a row.
class ToolbarDivider : public QWidget
{
public:
    // The property makes FlowLayout treat this widget as a divider, dropping it when it would
    // start or end a row.
    explicit ToolbarDivider(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ToolbarDivider"));
        setProperty(FlowLayout::dividerProperty, true);
    }
    // FlowLayout places items at their sizeHint, so the divider takes a 9-pixel slot in a row.
    QSize sizeHint() const override { return {9, buttonSize - 6}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    void setColor(const QColor &color)
    {
        _color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A divider the layout left out has an empty geometry, so nothing is drawn; otherwise a
        // 1-pixel line is drawn at the middle, x = 4 for the usual width of 9.
        if (width() < 3 || height() < 3)
            return;
        QPainter painter(this);
        painter.fillRect(QRect(width() / 2, 0, 1, height()), _color);
    }

private:
    // Gray only until applyTheme() sets the scheme's outline colour.
    QColor _color = Qt::gray;
};

} // namespace

// The table is built once, on the first call, and must list every EditorControl exactly once in
// enum order, because editorControlInfo() indexes it by the enum's value; labels are English, only
// marked for translation by QT_TRANSLATE_NOOP.
const std::vector<EditorControlInfo> &editorControls()
{
    using C = EditorControl;
    const auto ctrl = [](Qt::Key key) { return QKeySequence(Qt::CTRL | key); };
    // An empty sequence means no shortcut, so the tooltip is the label alone.
    const QKeySequence none;
    // clang-format off
    static const std::vector<EditorControlInfo> controls = {
        {C::Bold, QStringLiteral("BoldButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Bold")), Icons::formatBold, ctrl(Qt::Key_B), true, 1},
        {C::Italic, QStringLiteral("ItalicButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Italic")), Icons::formatItalic, ctrl(Qt::Key_I), true, 1},
        {C::Underline, QStringLiteral("UnderlineButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Underline")), Icons::formatUnderlined, ctrl(Qt::Key_U), true, 1},
        {C::Strike, QStringLiteral("StrikeButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Strike-through")), Icons::strikethrough, none, true, 1},
        {C::InlineCode, QStringLiteral("InlineCodeButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Inline code")), Icons::code, none, true, 1},
        {C::Subscript, QStringLiteral("SubscriptButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Subscript")), Icons::subscript, none, true, 1},
        {C::Superscript, QStringLiteral("SuperscriptButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Superscript")), Icons::superscript, none, true, 1},
        {C::TextColor, QStringLiteral("TextColorButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Text colour")), Icons::formatColorText, none, false, 1},
        {C::BackgroundColor, QStringLiteral("BackgroundColorButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Background colour")), Icons::formatColorFill, none, false, 1},
        {C::ClearFormatting, QStringLiteral("ClearFormattingButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Clear formatting")), Icons::formatClear, none, false, 1},
        {C::Heading, QStringLiteral("HeadingCombo"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Heading style")), 0, none, false, 2},
        {C::NumberedList, QStringLiteral("NumberedListButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Numbered list")), Icons::formatListNumbered, none, true, 3},
        {C::BulletList, QStringLiteral("BulletListButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Bullet list")), Icons::formatListBulleted, none, true, 3},
        {C::CheckList, QStringLiteral("CheckListButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Check list")), Icons::checklist, none, true, 3},
        {C::CodeBlock, QStringLiteral("CodeBlockButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Code block")), Icons::dataObject, none, true, 3},
        {C::Quote, QStringLiteral("QuoteButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Quote")), Icons::formatQuote, none, true, 4},
        {C::IncreaseIndent, QStringLiteral("IncreaseIndentButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Increase indent")), Icons::formatIndentIncrease, none, false, 4},
        {C::DecreaseIndent, QStringLiteral("DecreaseIndentButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Decrease indent")), Icons::formatIndentDecrease, none, false, 4},
        {C::Link, QStringLiteral("LinkButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Link")), Icons::link, ctrl(Qt::Key_K), true, 5},
        {C::Search, QStringLiteral("SearchButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Search in the text")), Icons::search, ctrl(Qt::Key_F), false, 5},
        {C::Cut, QStringLiteral("CutButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Cut")), Icons::contentCut, ctrl(Qt::Key_X), false, 5},
        {C::Copy, QStringLiteral("CopyButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Copy")), Icons::contentCopy, ctrl(Qt::Key_C), false, 5},
        {C::Paste, QStringLiteral("PasteButton"), QStringLiteral(QT_TRANSLATE_NOOP("EditorToolbar", "Paste")), Icons::contentPaste, ctrl(Qt::Key_V), false, 5},
    };
    // clang-format on
    return controls;
}

// Relies on the table's order: Heading has the value 10 and is the eleventh entry; a control added
// to the enum but not to the table at the same place would read the wrong entry or run past the
// end.
const EditorControlInfo &editorControlInfo(EditorControl control)
{
    const std::vector<EditorControlInfo> &controls = editorControls();
    return controls[static_cast<size_t>(control)];
}

QString editorControlLabel(const EditorControlInfo &info)
{
    // The stored label is looked up at each call under the same "EditorToolbar" context it was
    // marked with, so the result follows the currently installed translation.
    return QCoreApplication::translate("EditorToolbar", info.label.toUtf8().constData());
}

QString editorControlToolTip(const EditorControlInfo &info)
{
    if (info.shortcut.isEmpty())
        return editorControlLabel(info);
    // The keys as the user's language names them ("Strg+B" in German).
    return editorControlLabel(info) + QStringLiteral(" (") +
           info.shortcut.toString(QKeySequence::NativeText) + QStringLiteral(")");
}

EditorToolbar::EditorToolbar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditorToolbar"));
    _flow = new FlowLayout(this, 2, 2);
    // Starting at 1, the group of the first entries, means no divider precedes the first button;
    // the table's changes 1→2→3→4→5 give four dividers.
    int group = 1;
    for (const EditorControlInfo &info : editorControls()) {
        if (info.group != group) {
            _flow->addWidget(new ToolbarDivider(this));
            group = info.group;
        }
        // Heading is the only entry made a combo box; the continue skips the button code, so
        // _buttons has no entry for it and button(Heading) returns null.
        if (info.control == EditorControl::Heading) {
            _heading = new QComboBox(this);
            _heading->setObjectName(info.objectName);
            _heading->setToolTip(editorControlToolTip(info));
            _heading->setAccessibleName(editorControlLabel(info));
            // The item index is what headingChosen() carries: 0 for Normal, 1 to 3 for the heading
            // levels.
            _heading->addItems({tr("Normal"), tr("Heading 1"), tr("Heading 2"), tr("Heading 3")});
            _heading->setFocusPolicy(Qt::NoFocus);
            _heading->setFixedHeight(buttonSize);
            // activated is raised only by the user's choice, so setting the index from showState()
            // never reports a heading change.
            connect(_heading, &QComboBox::activated, this,
                    guard(loggerName, [this](int index) { Q_EMIT headingChosen(index); }));
            _flow->addWidget(_heading);
            continue;
        }
        auto *button = new QToolButton(this);
        button->setObjectName(info.objectName);
        button->setToolTip(editorControlToolTip(info));
        button->setAccessibleName(editorControlLabel(info));
        button->setCheckable(info.checkable);
        button->setAutoRaise(true);
        // The text keeps the focus (and its selection) while buttons are pressed.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(iconSize, iconSize));
        button->setFixedSize(buttonSize, buttonSize);
        // Copied by value so each lambda keeps its own control after the loop moves on.
        const EditorControl control = info.control;
        // A toggle ends up showing the caret's state, not the click: the
        // editor calls showState() after each change.
        connect(button, &QToolButton::clicked, this,
                guard(loggerName, [this, control] { Q_EMIT triggered(control); }));
        _buttons[info.control] = button;
        _flow->addWidget(button);
    }
}

// Returns null for any control without a button, which is only Heading given the constructor.
QToolButton *EditorToolbar::button(EditorControl control) const
{
    const auto it = _buttons.find(control);
    return it == _buttons.end() ? nullptr : it->second;
}

// Walks the layout rather than the children, so the list follows row order and skips layout items
// that hold no widget.
QList<QWidget *> EditorToolbar::items() const
{
    QList<QWidget *> widgets;
    for (int i = 0; i < _flow->count(); ++i)
        if (QWidget *widget = _flow->itemAt(i)->widget())
            widgets.append(widget);
    return widgets;
}

// Only the listed controls are touched; the colour, clear, indent, search and clipboard buttons
// are not checkable and keep no state. Both checked and unchecked check lists light the CheckList
// button.
void EditorToolbar::showState(const richtext::CharAttributes &chars, const richtext::LineAttributes &line)
{
    using C = EditorControl;
    using richtext::ListKind;
    const std::pair<C, bool> states[] = {
        {C::Bold, chars.bold},
        {C::Italic, chars.italic},
        {C::Underline, chars.underline},
        {C::Strike, chars.strike},
        {C::InlineCode, chars.code},
        {C::Subscript, chars.script == richtext::Script::Sub},
        {C::Superscript, chars.script == richtext::Script::Super},
        {C::NumberedList, line.list == ListKind::Ordered},
        {C::BulletList, line.list == ListKind::Bullet},
        {C::CheckList, line.list == ListKind::Unchecked || line.list == ListKind::Checked},
        {C::CodeBlock, line.codeBlock},
        {C::Quote, line.blockquote},
        {C::Link, !chars.link.isEmpty()},
    };
    for (const auto &[control, on] : states)
        if (QToolButton *b = button(control))
            b->setChecked(on);
    // The blocker keeps the index change silent while it lasts; a header outside 0..maxHeader is
    // clamped, so a negative level shows Normal.
    const QSignalBlocker blocker(_heading);
    _heading->setCurrentIndex(std::clamp(line.header, 0, richtext::maxHeader));
}

// Checkable buttons get a toggle icon built from two colours, the others a single-colour icon;
// Heading has no button and is skipped by the null check.
void EditorToolbar::applyTheme(const ThemeData &theme)
{
    const ColorScheme &s = theme.scheme;
    for (const EditorControlInfo &info : editorControls())
        if (QToolButton *b = button(info.control))
            b->setIcon(info.checkable ? materialToggleIcon(info.glyph, s.onSurfaceVariant,
                                                           s.onSecondaryContainer, iconSize)
                                      : materialIcon(info.glyph, s.onSurfaceVariant, iconSize));
    // Dividers are found by type among the layout's widgets, since they are kept nowhere else.
    for (QWidget *widget : items())
        if (auto *divider = dynamic_cast<ToolbarDivider *>(widget))
            divider->setColor(s.outline);
    // The hover background is onSurfaceVariant at 12 % opacity.
    QColor hover = s.onSurfaceVariant;
    hover.setAlphaF(0.12);
    // Set on the toolbar, the sheet reaches every child QToolButton; checked toggles take the
    // secondaryContainer background.
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 6px; padding: 0px; "
                                 "background: transparent; }\n"
                                 "QToolButton:hover { background-color: %1; }\n"
                                 "QToolButton:checked { background-color: %2; }\n")
                      .arg(cssColor(hover), cssColor(s.secondaryContainer)));
}

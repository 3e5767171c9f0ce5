#pragma once

#include "richtext/rich_text_attributes.h"

#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class FlowLayout;
class QComboBox;
class QToolButton;
struct ThemeData;

// What the editor's toolbar offers, in the toolbar's order.
enum class EditorControl {
    Bold,
    Italic,
    Underline,
    Strike,
    InlineCode,
    Subscript,
    Superscript,
    TextColor,
    BackgroundColor,
    ClearFormatting,
    Heading,
    NumberedList,
    BulletList,
    CheckList,
    CodeBlock,
    Quote,
    IncreaseIndent,
    DecreaseIndent,
    Link,
    Search,
    Cut,
    Copy,
    Paste,
};

// One control of the toolbar as the toolbar shows it.
struct EditorControlInfo
{
    EditorControl control;
    QString objectName;
    QString label;         // the tooltip without the shortcut, in English
    char16_t glyph;        // 0 for the heading drop-down
    QKeySequence shortcut; // empty when the control has none
    bool checkable;
    int group; // 1 to 5; a divider separates neighbouring groups
};

// The controls in toolbar order.
const std::vector<EditorControlInfo> &editorControls();
const EditorControlInfo &editorControlInfo(EditorControl control);
// The label in the user's language.
QString editorControlLabel(const EditorControlInfo &info);
// "Bold (Ctrl+B)", or the label alone.
QString editorControlToolTip(const EditorControlInfo &info);

// The formatting toolbar of SimpleEditor: five groups of buttons separated by
// dividers, centred and wrapping onto more rows when the editor is narrow.
// It only shows state and reports presses; the editor does the work.
class EditorToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit EditorToolbar(QWidget *parent = nullptr);

    // The button of a control (null for the heading drop-down).
    QToolButton *button(EditorControl control) const;
    QComboBox *headingCombo() const { return _heading; }
    // The toolbar's widgets in layout order, dividers included.
    QList<QWidget *> items() const;

    // Shows the formatting at the caret: toggles checked, the heading
    // drop-down on the line's heading.
    void showState(const richtext::CharAttributes &chars, const richtext::LineAttributes &line);

    void applyTheme(const ThemeData &theme);

Q_SIGNALS:
    void triggered(EditorControl control);
    void headingChosen(int level);

private:
    FlowLayout *_flow = nullptr;
    QComboBox *_heading = nullptr;
    std::map<EditorControl, QToolButton *> _buttons;
};

#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class EditorTextEdit;
class EditorToolbar;
class FindBar;
class QTextDocument;
class QToolButton;
class QVBoxLayout;
enum class EditorControl;

// The rich-text editor of a record's notes: a text area with a formatting
// toolbar that the user shows and hides. It loads a document from its JSON
// text and reports every change as the whole document's new JSON text. It
// knows nothing of records; its key ties it to one (the record's id).
//
// The editor becomes live when it is first shown: then it registers its
// content setter, and updateEditorState() starts loading documents.
class SimpleEditor : public QWidget
{
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const QString &json)>;
    using ContentSetter = std::function<void(const QString &json)>;

    explicit SimpleEditor(QWidget *parent = nullptr);
    ~SimpleEditor() override;

    const QString &key() const { return _key; }
    void setKey(const QString &key) { _key = key; }

    void addChangeListener(ChangeCallback callback);
    // Calls every change callback with json, in the order they were added.
    void onChanges(const QString &json);
    // Calls every registered content setter with json; nothing before the
    // editor is live.
    void updateEditorState(const QString &json);
    // Loads a document. Empty text changes nothing. A document that cannot
    // be loaded is logged ("Error setting content: ...") and the previous one
    // stays. Loading never reports a change; the caret goes to the start.
    void setContent(const QString &json);

    // Whether the editor has registered its content setter.
    bool isLive() const { return !_contentSetters.empty(); }
    // Off only while a document is being loaded.
    bool isReporting() const { return _reporting; }
    // The JSON text of the document shown.
    QString json() const;

    bool toolbarVisible() const { return _toolbarVisible; }
    void setToolbarVisible(bool visible);

    // Runs a toolbar control as if its button had been pressed.
    void trigger(EditorControl control);
    void setHeading(int level);
    // Opens the link sheet for the selection or the caret's link.
    void editLink();
    // Opens the search bar, starting from the selected text.
    void openFindBar();

    EditorTextEdit *textEdit() const { return _text; }
    QTextDocument *document() const;
    EditorToolbar *toolbar() const { return _toolbar; }
    // The row holding the toolbar and the button that hides it.
    QWidget *toolbarRow() const { return _toolbarRow; }
    QToolButton *showToolbarButton() const { return _showToolbar; }
    QToolButton *hideToolbarButton() const { return _hideToolbar; }
    FindBar *findBar() const { return _findBar; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _changed();
    void _report();
    void _updateToolbar();
    void _placeShowButton();
    void _setAccessibleNames();
    void _applyTheme();
    void _refreshLinkLook();
    void _chooseColor(bool background);
    bool _shortcut(QKeyCombination key, bool perform);

    QString _key;
    std::vector<ChangeCallback> _changeCallbacks;
    std::vector<ContentSetter> _contentSetters;
    bool _reporting = true;
    bool _toolbarVisible = false;

    QVBoxLayout *_column = nullptr;
    QWidget *_toolbarRow = nullptr;
    EditorToolbar *_toolbar = nullptr;
    QToolButton *_hideToolbar = nullptr;
    QToolButton *_showToolbar = nullptr;
    FindBar *_findBar = nullptr;
    EditorTextEdit *_text = nullptr;
};

#pragma once

#include <QWidget>

class EditorTextEdit;
class QLabel;
class QLineEdit;
class QToolButton;
struct ThemeData;

// The editor's search: a field, previous / next and close. Every match is
// highlighted; the current one is selected in the text. Return goes to the
// next match, Shift+Return to the previous one, Escape closes the bar.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    FindBar(EditorTextEdit *edit, QWidget *parent = nullptr);

    // Shows the bar with the field focused; a non-empty text replaces the
    // field's and is searched at once.
    void open(const QString &text = QString());
    // Hides the bar, removes the highlights and gives the text the focus.
    void close();

    // Select the next / previous match, wrapping at the ends. False when
    // there is none.
    bool findNext();
    bool findPrevious();
    int matchCount() const { return _matchCount; }

    QLineEdit *field() const { return _field; }
    QLabel *countLabel() const { return _count; }
    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }
    QToolButton *closeButton() const { return _close; }

    void applyTheme(const ThemeData &theme);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool _find(bool backward, bool fromSelectionStart);
    void _highlight();
    void _showCount();

    EditorTextEdit *_edit;
    QLineEdit *_field = nullptr;
    QLabel *_count = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QToolButton *_close = nullptr;
    QColor _matchColor;
    int _matchCount = 0;
};

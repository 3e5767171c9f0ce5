#pragma once

#include <QColor>
#include <QFrame>

#include <functional>

class QPushButton;

// The colour chooser of the editor's toolbar: a small popup under its
// button with a grid of colours, "No colour" and "More…", which opens the
// full colour dialog. Nothing blocks: the choice arrives in a callback, an
// invalid colour meaning "no colour". Closing the popup any other way
// chooses nothing.
class ColorPopup : public QFrame
{
    Q_OBJECT
public:
    using Chosen = std::function<void(const QColor &)>;

    // Shows the popup below anchor and returns it; it deletes itself when
    // it closes.
    static ColorPopup *open(QWidget *anchor, const QString &title, const QColor &current, Chosen chosen);

    // The colours of the grid, row by row.
    static const QList<QColor> &swatches();

    QPushButton *noColorButton() const { return _none; }
    QPushButton *moreButton() const { return _more; }

private:
    ColorPopup(QWidget *anchor, const QString &title, const QColor &current, Chosen chosen);
    void _choose(const QColor &color);
    void _openDialog();

    QWidget *_anchor;
    QColor _current;
    Chosen _chosen;
    QPushButton *_none = nullptr;
    QPushButton *_more = nullptr;
};

#pragma once

#include <QLabel>

// A one-line label that, when it is narrower than its text, draws the text
// cut at a whole letter and ended with "…", and shows the whole text in its
// tooltip. text() stays the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // Sets the text and the tooltip it needs at the present width.
    void setFullText(const QString &text);
    // The text as drawn at the present width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _updateToolTip();
};

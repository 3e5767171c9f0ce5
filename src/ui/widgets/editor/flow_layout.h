#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in rows like words in a paragraph: left to right,
// starting a new row when the next item does not fit, each row centred.
//
// Items whose widget carries the dynamic property "flowDivider" separate
// groups: a divider that would start or end a row is left out (it gets an
// empty geometry), so a wrapped row never begins or ends with a separator.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 2, int verticalSpacing = 2);
    ~FlowLayout() override;

    static constexpr const char *dividerProperty = "flowDivider";

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

    int horizontalSpacing() const { return _horizontalSpacing; }
    int verticalSpacing() const { return _verticalSpacing; }

private:
    // Places the items inside rect (unless measureOnly) and returns the
    // height the rows need.
    int _layout(const QRect &rect, bool measureOnly) const;

    QList<QLayoutItem *> _items;
    int _horizontalSpacing;
    int _verticalSpacing;
};

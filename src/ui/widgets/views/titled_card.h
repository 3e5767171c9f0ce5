#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

// A card inside a record tab: the theme's card colour and rounded corners,
// a bold heading, and a column for the card's fields below it. The per-type
// tabs lay their fields out in these.
class TitledCard : public QFrame
{
    Q_OBJECT
public:
    static constexpr int headingPointSize = 18;
    static constexpr int subHeadingPointSize = 15;

    explicit TitledCard(const QString &title, QWidget *parent = nullptr);

    QLabel *heading() const { return _heading; }
    // Where the card's fields go, under the heading.
    QVBoxLayout *column() const { return _column; }

    // A bold heading for a group of fields inside a card, a little smaller
    // than the card's own.
    static QLabel *subHeading(const QString &text, QWidget *parent);

private:
    QLabel *_heading = nullptr;
    QVBoxLayout *_column = nullptr;
};

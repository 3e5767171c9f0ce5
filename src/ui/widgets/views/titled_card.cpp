/*
 * Builds the card frame: a QFrame marked with the "card" property, holding a vertical layout whose
 * first widget is a bold heading. The static subHeading helper makes smaller bold labels for
 * groups of fields inside the card. Both kinds of label come from one local factory, and each gets
 * an object name of its own.
 */
#include "widgets/views/titled_card.h"
#include "app/theme_follower.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *boldLabel(const QString &text, int pointSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so a title with characters that look like markup is shown exactly as typed.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TitledCard::TitledCard(const QString &title, QWidget *parent) : QFrame(parent)
{
    // The application's style sheet gives cards the theme's card colour and
    // rounded corners.
    setProperty("card", true);
    useThemeStyle(this);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 12, 16, 16);
    _column->setSpacing(12);
    _heading = boldLabel(title, headingPointSize, this);
    _heading->setObjectName(QStringLiteral("CardHeading"));
    _column->addWidget(_heading);
}

QLabel *TitledCard::subHeading(const QString &text, QWidget *parent)
{
    QLabel *label = boldLabel(text, subHeadingPointSize, parent);
    label->setObjectName(QStringLiteral("CardSubHeading"));
    return label;
}

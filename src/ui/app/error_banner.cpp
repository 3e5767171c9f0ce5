/*
 * Builds a banner that starts hidden and shows an error icon, a wrapping message label and a close
 * button on a pale red background. showMessage() fills the label, then shows the banner and raises
 * it above its siblings. message() reads the label only while the banner is visible. The close
 * button's slot hides the banner and empties the label, so a hidden banner holds no stale text.
 */
#include "error_banner.h"

#include "app/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOption>
#include <QToolButton>

ErrorBanner::ErrorBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ErrorBanner"));
    // A styled background plus automatic fill make the palette's Window colour below actually
    // paint behind the row.
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xEB, 0xEE));
    setPalette(pal);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);

    auto *icon = new QLabel(this);
    icon->setPixmap(materialIcon(Icons::error, Qt::red, 24).pixmap(24, 24));
    icon->setAccessibleName(tr("Error"));
    row->addWidget(icon, 0, Qt::AlignTop);

    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("ErrorText"));
    _text->setWordWrap(true);
    // The text can be selected by mouse, so the error can be copied out.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _text->setStyleSheet(QStringLiteral("color: #D32F2F; background: transparent;"));
    row->addWidget(_text, 1);

    _close = new QToolButton(this);
    _close->setObjectName(QStringLiteral("ErrorClose"));
    _close->setIcon(materialIcon(Icons::close, QColor(0x42, 0x42, 0x42), 24));
    _close->setToolTip(tr("Close"));
    _close->setAccessibleName(tr("Close the error"));
    _close->setAutoRaise(true);
    row->addWidget(_close, 0, Qt::AlignTop);
    connect(_close, &QToolButton::clicked, this, &ErrorBanner::_closeErrorView);
    hide();
}

void ErrorBanner::showMessage(const QString &line)
{
    _text->setText(line);
    show();
    // raise() puts the banner above sibling widgets it overlaps, so a new error is not hidden
    // behind them.
    raise();
}

QString ErrorBanner::message() const
{
    // Hidden means no pending error: the result is an empty string even if the label still has
    // text.
    return isVisible() ? _text->text() : QString();
}

void ErrorBanner::_closeErrorView()
{
    hide();
    _text->clear();
}

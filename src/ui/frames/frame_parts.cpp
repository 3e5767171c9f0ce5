/*
 * Builds two pieces shared by frames: the round add button at the end of a title bar, and a
 * one-pixel vertical divider between panes. The add button's plus takes its colour from the
 * current theme.
 */
#include "frames/frame_parts.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

QToolButton *addFrameAddButton(QWidget *bar, QHBoxLayout *barRow, const QString &tooltip)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("AddButton"));
    useThemeStyle(button);
    button->setIconSize(QSize(28, 28));
    button->setFixedSize(44, 44);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    barRow->addSpacing(8);
    barRow->addWidget(button);
    // Captures only the button; it runs once now to set the icon, then again on each theme change
    // with the button as the listener's context.
    const auto refresh = [button] {
        const ThemeData &theme = themeData(AppState::instance().themeName());
        button->setIcon(materialIcon(Icons::add, iconColorFor(theme, IconRole::AddButton), 28));
    };
    refresh();
    AppState::instance().addThemeListener(refresh, button);
    return button;
}

QFrame *makePaneDivider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setObjectName(QStringLiteral("PaneDivider"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(
        QStringLiteral("QFrame#PaneDivider { background: rgba(0,0,0,0.12); border: none; }"));
    return divider;
}

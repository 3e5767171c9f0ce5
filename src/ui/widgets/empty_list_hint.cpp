/*
 * Keeps a hint label laid over a list's viewport, shown only when the model has no rows and will
 * fetch no more. An event filter catches the viewport's resizes and keeps the label covering it.
 * The model's row, reset and layout signals, plus a loaded() signal where the model has one, all
 * call refresh(). Busy and text changes call it too. The theme gives the label a muted text
 * colour.
 */
#include "widgets/empty_list_hint.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/theme_follower.h"

#include <QAbstractItemView>
#include <QEvent>

namespace {

// Secondary text: the text colour laid over its background at 62 %.
QColor toned(const QColor &background, const QColor &text)
{
    // For a white background and black text, each channel is 1 + (0 − 1) × 0.62 = 0.38, a mid
    // grey.
    const auto mix = [](float under, float over) { return under + (over - under) * 0.62f; };
    return QColor::fromRgbF(mix(background.redF(), text.redF()), mix(background.greenF(), text.greenF()),
                            mix(background.blueF(), text.blueF()));
}

} // namespace

EmptyListHint::EmptyListHint(QAbstractItemView *view, const QString &text)
    : QLabel(text, view->viewport()), _view(view)
{
    setObjectName(QStringLiteral("EmptyListHint"));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWordWrap(true);
    setContentsMargins(16, 32, 16, 16);
    // Clicks reach the list below, as if the line were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    view->viewport()->installEventFilter(this);
    setGeometry(view->viewport()->rect());
    followTheme(this, [this] { _applyTheme(); });
    followModel();
}

void EmptyListHint::followModel()
{
    // The old model's connections are dropped first, so a replaced model no longer triggers
    // refresh(); the QPointer is null if that model was deleted.
    if (_model)
        disconnect(_model, nullptr, this, nullptr);
    _model = _view->model();
    if (_model) {
        const auto update = [this] { refresh(); };
        connect(_model, &QAbstractItemModel::rowsInserted, this, update);
        connect(_model, &QAbstractItemModel::rowsRemoved, this, update);
        connect(_model, &QAbstractItemModel::modelReset, this, update);
        connect(_model, &QAbstractItemModel::layoutChanged, this, update);
        // A paged listing that ends without rows says so with its own signal.
        if (_model->metaObject()->indexOfSignal("loaded()") >= 0)
            connect(_model, SIGNAL(loaded()), this, SLOT(refresh()));
    }
    refresh();
}

void EmptyListHint::setBusy(bool busy)
{
    _busy = busy;
    refresh();
}

void EmptyListHint::setHintText(const QString &text)
{
    setText(text);
    refresh();
}

void EmptyListHint::refresh()
{
    const bool empty = !_model || (_model->rowCount() == 0 && !_model->canFetchMore(QModelIndex()));
    // An empty hint text also keeps the label hidden.
    setVisible(empty && !_busy && !text().isEmpty());
}

bool EmptyListHint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _view->viewport() && event->type() == QEvent::Resize)
        setGeometry(_view->viewport()->rect());
    return QLabel::eventFilter(watched, event);
}

void EmptyListHint::_applyTheme()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    const CustomScaffoldBodyTheme body = theme.scaffoldBody.value_or(
        CustomScaffoldBodyTheme{theme.screenBackground, theme.scheme.onBackground});
    setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 16px; background: transparent; }")
                      .arg(cssColor(toned(body.backgroundColor, body.textColor))));
}

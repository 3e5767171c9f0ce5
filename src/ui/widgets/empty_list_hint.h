#pragma once

#include <QLabel>
#include <QPointer>

class QAbstractItemModel;
class QAbstractItemView;

// One line over a list that has no rows: why it is empty and what would
// fill it. It lies over the list's viewport rather than beside the list, so
// that showing or hiding it never changes the list's height or scroll range.
// It shows while the view's model has no rows and none are still to come
// (canFetchMore), unless the owner says the list is busy loading.
class EmptyListHint : public QLabel
{
    Q_OBJECT
public:
    EmptyListHint(QAbstractItemView *view, const QString &text);

    // Follows the view's current model; call again after setModel().
    void followModel();
    // While busy the list is about to be filled, and the hint stays hidden.
    void setBusy(bool busy);
    void setHintText(const QString &text);

public Q_SLOTS:
    // Shows or hides the hint for the model as it is now.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _applyTheme();

    QAbstractItemView *_view = nullptr;
    QPointer<QAbstractItemModel> _model;
    bool _busy = false;
};

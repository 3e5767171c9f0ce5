/*
 * Lists every target of one list of links in a sheet. show() picks the host window and presents a
 * new dialog. The dialog's constructor hands the ids to a LinkTargetModel and puts a
 * uniform-height list view over it. Activating a row opens that record, but only when the model
 * reports the target found. Close and an action outside the sheet both finish with an empty
 * result.
 */
#include "views/linked_records_dialog.h"

#include "util/guard.h"
#include "views/link_target_model.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/item_activation.h"

#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

LinkedRecordsDialog *LinkedRecordsDialog::show(const QString &title, QStringList ids, QWidget *over)
{
    // Without a widget to stand over, the dialog goes on the default host.
    QWidget *host = over ? over->window() : defaultHost();
    auto *dialog = new LinkedRecordsDialog(title, std::move(ids), host);
    dialog->present(QSize(520, 560));
    return dialog;
}

LinkedRecordsDialog::LinkedRecordsDialog(const QString &title, QStringList ids, QWidget *host)
    : ModalSheet(host, title)
{
    setObjectName(QStringLiteral("LinkedRecordsDialog"));
    _model = new LinkTargetModel(this);
    _model->setTargets(std::move(ids));
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("LinkedRecords"));
    _list->setAccessibleName(title);
    // Fixed row heights: the view measures one row, not every row.
    _list->setUniformItemSizes(true);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setCursor(Qt::PointingHandCursor);
    _list->setStyleSheet(
        QStringLiteral("QListView { background: transparent; border: none; font-size: 15px; }"
                       "QListView::item { padding: 8px 4px; }"));
    _list->setModel(_model);
    contentLayout()->addWidget(_list, 1);
    ItemActivation::install(_list, loggerName(), [this](const QModelIndex &index, auto) {
        // Rows whose FoundRole is false are targets the index does not know, so activating one
        // opens nothing.
        if (index.data(LinkTargetModel::FoundRole).toBool())
            RecordViewDialog::show(_model->targetId(index.row()));
    });

    _closeButton = addButton(tr("Close"));
    connect(_closeButton, &QPushButton::clicked, this, guard(loggerName(), [this] { finish({}); }));
}

void LinkedRecordsDialog::outsideAction()
{
    finish({});
}

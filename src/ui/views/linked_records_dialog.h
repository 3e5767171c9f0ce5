#pragma once

#include "widgets/dialogs/modal_sheet.h"

#include <QStringList>

class LinkTargetModel;
class QListView;
class QPushButton;

// Every target of one list of links, for a list too long for the card: a
// list view over the targets' ids that asks the index only for the rows it
// draws. A tap on a row opens that record above this dialog.
class LinkedRecordsDialog : public ModalSheet
{
    Q_OBJECT
public:
    // Shows the dialog over `over`'s window and returns at once.
    static LinkedRecordsDialog *show(const QString &title, QStringList ids, QWidget *over = nullptr);

    QListView *list() const { return _list; }
    LinkTargetModel *model() const { return _model; }
    QPushButton *closeButton() const { return _closeButton; }

protected:
    void outsideAction() override;

private:
    LinkedRecordsDialog(const QString &title, QStringList ids, QWidget *host);

    LinkTargetModel *_model = nullptr;
    QListView *_list = nullptr;
    QPushButton *_closeButton = nullptr;
};

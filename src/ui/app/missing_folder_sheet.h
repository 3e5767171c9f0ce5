#pragma once

#include "records/record_set.h"
#include "widgets/dialogs/modal_sheet.h"

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// Shown instead of opening a record set whose folder is missing (a drive
// that is not mounted, a folder moved away): opening it would quietly start
// an empty set in its place. The person creates the folder or chooses
// another one for the set; the caller opens the set once its folder is there.
class MissingFolderSheet : public ModalSheet
{
    Q_OBJECT
public:
    // ready: the set's folder now exists (created, or another one chosen and
    // written to config.json); false when the sheet was dismissed.
    using Done = std::function<void(bool ready)>;

    // Whether the set's folder is missing although it existed: a folder the
    // program proposed and never made is created by opening the set. A
    // relative path counts as present: opening refuses it with its own error
    // rather than guessing a folder.
    static bool folderIsMissing(const RecordSet &set);
    // Shows the sheet over `over`'s window (by default the main window, or no
    // window at start-up) and returns at once.
    static void show(const RecordSet &set, Done done, QWidget *over = nullptr);

    // Tests answer the folder picker with this instead of a file dialog.
    static inline std::function<std::optional<QString>()> directoryPickerForTesting;

    QLabel *messageLabel() const { return _message; }
    QPushButton *createButton() const { return _createButton; }
    QPushButton *chooseButton() const { return _chooseButton; }
    QPushButton *cancelButton() const { return _cancelButton; }

protected:
    void outsideAction() override;

private:
    MissingFolderSheet(const RecordSet &set, Done done, QWidget *host);
    void _create();
    void _choose();
    void _useFolder(const QString &folder);
    void _close(bool ready);

    RecordSet _set;
    Done _done;
    QLabel *_message = nullptr;
    QPushButton *_createButton = nullptr;
    QPushButton *_chooseButton = nullptr;
    QPushButton *_cancelButton = nullptr;
};

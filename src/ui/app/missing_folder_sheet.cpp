/*
 * Offers a modal sheet for a record set whose absolute folder is gone, letting the person create
 * that folder again, pick another existing one, or cancel. show() builds the sheet over a window
 * and presents it, and each button is wired through guard() to one private handler. _create and
 * _useFolder reach _close(true) only once a folder exists; otherwise they log an error and the
 * sheet stays open. _close hands finish() a closure that calls the Done callback with the result,
 * if a callback is set.
 */
#include "app/missing_folder_sheet.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/record_set_folder.h"
#include "util/guard.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString mainLogger = QStringLiteral("Main");

} // namespace

bool MissingFolderSheet::folderIsMissing(const RecordSet &set)
{
    // Example: an absolute path that is not a directory, for a set that neverMade does not flag,
    // counts as missing. A relative path fails the first test and returns false.
    return QDir::isAbsolutePath(set.path) && !QFileInfo(set.path).isDir() && !RecordSetFolder::neverMade(set);
}

void MissingFolderSheet::show(const RecordSet &set, Done done, QWidget *over)
{
    // Without a widget to sit over, defaultHost() supplies the window.
    QWidget *host = over ? over->window() : defaultHost();
    auto *sheet = new MissingFolderSheet(set, std::move(done), host);
    sheet->present(QSize(560, 260));
}

MissingFolderSheet::MissingFolderSheet(const RecordSet &set, Done done, QWidget *host)
    : ModalSheet(host, tr("Folder not found")), _set(set), _done(std::move(done))
{
    setObjectName(QStringLiteral("MissingFolderSheet"));
    _message = centredText(tr("The folder of record set \"%1\" is missing:\n%2\n\nCreate it as a new, "
                              "empty folder, or choose the folder where the set's records are now.")
                               .arg(set.name, QDir::toNativeSeparators(set.path)),
                           this);
    contentLayout()->addWidget(_message, 1);

    _cancelButton = addButton(tr("Cancel"));
    _chooseButton = addButton(tr("Choose folder…"));
    _createButton = addButton(tr("Create folder"));
    connect(_cancelButton, &QPushButton::clicked, this, guard(mainLogger, [this] { _close(false); }));
    connect(_chooseButton, &QPushButton::clicked, this, guard(mainLogger, [this] { _choose(); }));
    connect(_createButton, &QPushButton::clicked, this, guard(mainLogger, [this] { _create(); }));
}

void MissingFolderSheet::outsideAction()
{
    _close(false);
}

void MissingFolderSheet::_create()
{
    // mkpath also creates missing parents, and it returns true when the folder already exists. On
    // failure the sheet stays open, so the person can still choose a folder or cancel.
    if (!QDir().mkpath(_set.path)) {
        getLogger(mainLogger)
            .error(
                QStringLiteral("Cannot create the folder %1 of record set \"%2\"").arg(_set.path, _set.name));
        return;
    }
    _close(true);
}

void MissingFolderSheet::_choose()
{
    if (directoryPickerForTesting) {
        // An empty answer from the test hook leaves the sheet open, as a cancelled picker would.
        if (const std::optional<QString> chosen = directoryPickerForTesting())
            _useFolder(*chosen);
        return;
    }
    // The nearest existing parent of the missing folder is where to look first.
    QString start = QFileInfo(_set.path).path();
    // Walks up until a directory exists or path() stops changing at the root. Example: for
    // /media/usb/sets/a with only /media present, start goes /media/usb/sets, then /media/usb,
    // then /media.
    while (!QFileInfo(start).isDir() && QFileInfo(start).path() != start)
        start = QFileInfo(start).path();
    auto *picker = new QFileDialog(this, tr("Choose the folder of \"%1\"").arg(_set.name), start);
    picker->setObjectName(QStringLiteral("DirectoryPicker"));
    picker->setFileMode(QFileDialog::Directory);
    picker->setOption(QFileDialog::ShowDirsOnly, true);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QFileDialog::fileSelected, this,
            guard(mainLogger, [this](const QString &path) { _useFolder(path); }));
    // open() returns at once. WA_DeleteOnClose frees the dialog when it closes, and fileSelected
    // fires only when a folder is accepted.
    picker->open();
}

void MissingFolderSheet::_useFolder(const QString &folder)
{
    // Checked here as well because the test hook can return any string.
    if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir()) {
        getLogger(mainLogger)
            .error(QStringLiteral("The folder %1 cannot hold record set \"%2\": it does not exist")
                       .arg(folder, _set.name));
        return;
    }
    // cleanPath drops trailing separators and "." segments before the path is written to the
    // config.
    _set.path = QDir::cleanPath(folder);
    AppConfig::setRecordSet(_set);
    _close(true);
}

void MissingFolderSheet::_close(bool ready)
{
    Done done = std::move(_done);
    finish([done = std::move(done), ready] {
        if (done)
            done(ready);
    });
}

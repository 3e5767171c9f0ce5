/*
 * Lists, fills and empties one record's attachments folder. AttachmentsModel holds a snapshot of
 * the folder's entries in two columns, a name and a delete button. AttachmentsView rebuilds that
 * snapshot from disk on each show, after each copy batch and after each deletion. Dropped or
 * chosen files all go through _handleFileDrop, which makes the folder and hands the paths to a
 * FileCopyQueue whose signals drive the progress row, the status line and the re-listing. The
 * folder paths are set once in the constructor and stay empty for a refused type or id, which the
 * later steps check.
 */
#include "widgets/views/attachments_view.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/theme_follower.h"
#include "records/ks_record.h"
#include "store/record_paths.h"
#include "util/errors.h"
#include "util/file_copy_queue.h"
#include "util/guard.h"
#include "widgets/item_activation.h"
#include "widgets/views/row_action_delegate.h"

#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("AttachmentsView");

constexpr int rowHeight = 36;

// True only for a non-empty URL list in which every URL is a local file, so one remote URL refuses
// the whole drag rather than having part of a mixed selection copied.
bool onlyLocalFiles(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return false;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            return false;
    }
    return true;
}

// The last path component, for messages; a path that has none, such as one ending in a slash, is
// shown whole.
QString baseName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace

// Replaces the whole list with a model reset, so attached views drop their selection and current
// index; rows are never inserted or removed one by one.
void AttachmentsModel::setEntries(std::vector<Entry> entries)
{
    beginResetModel();
    _entries = std::move(entries);
    endResetModel();
}

int AttachmentsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(_entries.size());
}

int AttachmentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AttachmentsModel::data(const QModelIndex &index, int role) const
{
    // A row past the end yields nothing, which covers an index held across a reset.
    if (!index.isValid() || index.row() >= static_cast<int>(_entries.size()))
        return {};
    const Entry &entry = _entries[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // Only the name column has text; the action cell stays blank for the delegate to draw its
        // button.
        return index.column() == NameColumn ? QVariant(entry.name) : QVariant();
    case Qt::ToolTipRole:
        if (index.column() == NameColumn)
            return entry.isFolder ? tr("%1 (folder)").arg(entry.name) : entry.name;
        return tr("Delete");
    case Qt::ForegroundRole:
        // The theme colour is looked up on every call, so a theme switch shows at the next
        // repaint.
        if (index.column() == NameColumn)
            return themeData(AppState::instance().themeName()).scheme.primary;
        return {};
    case NameRole:
        return entry.name;
    case RowActionDelegate::ActionRole:
        // Marks the action column for RowActionDelegate, which draws its button only where this is
        // true.
        return index.column() == ActionsColumn;
    default:
        return {};
    }
}

QVariant AttachmentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == NameColumn)
        return tr("File Name");
    if (section == ActionsColumn)
        return tr("Actions");
    return {};
}

Qt::ItemFlags AttachmentsModel::flags(const QModelIndex &index) const
{
    // The invisible root accepts drops, so a drop on the empty area below the rows is allowed;
    // cells are enabled but neither selectable nor editable.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

AttachmentsTable::AttachmentsTable(QWidget *parent) : QTableView(parent)
{
    // The drag events arrive through the viewport, so it must accept drops too; the drop indicator
    // is off because the whole viewport is tinted instead.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
}

void AttachmentsTable::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignoring the enter means Qt sends no move or drop events for this drag.
    if (!onlyLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    // A copy whatever action the source offered, and the tint goes on.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    _setHighlight(true);
}

void AttachmentsTable::dragMoveEvent(QDragMoveEvent *event)
{
    // Checked again on each move without touching the tint.
    if (!onlyLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AttachmentsTable::dragLeaveEvent(QDragLeaveEvent *event)
{
    _setHighlight(false);
    event->accept();
}

void AttachmentsTable::dropEvent(QDropEvent *event)
{
    // The tint goes off before the check, so a refused drop clears it as well.
    _setHighlight(false);
    if (!onlyLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    QStringList paths;
    // Paths are emitted in the order of the drag's URL list.
    for (const QUrl &url : event->mimeData()->urls())
        paths.append(url.toLocalFile());
    // The dropped files stay where they were: this is a copy.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT filesDropped(paths);
}

void AttachmentsTable::paintEvent(QPaintEvent *event)
{
    // The rows are painted first, then a translucent blue wash covers the whole viewport while a
    // drag is over it.
    QTableView::paintEvent(event);
    if (!_highlight)
        return;
    QPainter painter(viewport());
    QColor tint(Qt::blue);
    tint.setAlphaF(0.4f);
    painter.fillRect(viewport()->rect(), tint);
}

void AttachmentsTable::_setHighlight(bool on)
{
    // Repaints only on a change, so repeated calls with the same value cost nothing.
    if (_highlight == on)
        return;
    _highlight = on;
    viewport()->update();
}

AttachmentsView::AttachmentsView(std::shared_ptr<KSRecord> record, QWidget *parent)
    : QWidget(parent), _record(std::move(record))
{
    setObjectName(QStringLiteral("AttachmentsView"));
    // Fixed when the tab is made: a later switch of record set does not move it.
    if (_record) {
        // checkType and checkId throw on a type or id that cannot name a folder; the three paths
        // then stay empty and the tab still builds, listing nothing and refusing drops with a
        // status message.
        try {
            RecordPaths::checkType(_record->type());
            RecordPaths::checkId(_record->id());
            _setPath = AppConfig::currentRecordSet().path;
            // For type Task and id 42, _relativeDir is attachments/Task/42 and _attachmentsDir is
            // that path under _setPath.
            _relativeDir =
                QStringLiteral("attachments/") + _record->type() + QLatin1Char('/') + _record->id();
            _attachmentsDir = _setPath + QLatin1Char('/') + _relativeDir;
        } catch (const std::exception &e) {
            getLogger(loggerName)
                .warning(QStringLiteral("No attachments folder for this record: ") +
                         QString::fromUtf8(e.what()));
        }
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("AttachmentsCard"));
    card->setProperty("card", true);
    useThemeStyle(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    _title = new QLabel(tr("Attachments (Drag and Drop)"), card);
    _title->setObjectName(QStringLiteral("AttachmentsTitle"));
    QFont font = _title->font();
    font.setPointSize(18);
    font.setBold(true);
    _title->setFont(font);
    column->addWidget(_title);

    _model = new AttachmentsModel(this);
    _table = new AttachmentsTable(card);
    _table->setObjectName(QStringLiteral("AttachmentsTable"));
    _table->setAccessibleName(tr("Attachments"));
    _table->setModel(_model);
    RowActionDelegate *actions =
        RowActionDelegate::setUpTable(_table, AttachmentsModel::ActionsColumn, rowHeight);
    _table->horizontalHeader()->setSectionResizeMode(AttachmentsModel::NameColumn, QHeaderView::Stretch);
    column->addWidget(_table, 1);

    // Below the table, so that the tab grows no wider than its title.
    auto *buttonRow = new QHBoxLayout;
    _addButton = new QPushButton(tr("Add files…"), card);
    _addButton->setObjectName(QStringLiteral("AddFilesButton"));
    connect(_addButton, &QPushButton::clicked, this, [this] { chooseFiles(); });
    buttonRow->addWidget(_addButton);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);

    auto *progressRow = new QHBoxLayout;
    progressRow->setSpacing(8);
    _progressLabel = new QLabel(card);
    _progressLabel->setObjectName(QStringLiteral("AttachmentsProgressLabel"));
    _progressLabel->setTextFormat(Qt::PlainText);
    progressRow->addWidget(_progressLabel);
    _progress = new QProgressBar(card);
    _progress->setObjectName(QStringLiteral("AttachmentsProgress"));
    // Measured in thousandths, the unit that the progress handler computes.
    _progress->setRange(0, 1000);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(6);
    progressRow->addWidget(_progress, 1);
    column->addLayout(progressRow);
    // The row stays hidden until a copy has run for progressDelayMs.
    _showProgress(false);

    _status = new QLabel(card);
    _status->setObjectName(QStringLiteral("AttachmentsStatus"));
    _status->setTextFormat(Qt::PlainText);
    _status->setWordWrap(false);
    _status->hide();
    column->addWidget(_status);

    outer->addWidget(card, 1);

    _queue = new FileCopyQueue(this);
    // Single-shot: started when a file begins copying, and on timeout it shows the row only if the
    // queue is still busy, so a file that finishes sooner never flashes it.
    _progressDelay = new QTimer(this);
    _progressDelay->setSingleShot(true);
    _progressDelay->setInterval(progressDelayMs);
    connect(_progressDelay, &QTimer::timeout, this, [this] {
        if (_queue->isBusy())
            _showProgress(true);
    });

    connect(_table, &AttachmentsTable::filesDropped, this,
            guard(loggerName, [this](const QStringList &paths) { _handleFileDrop(paths); }));
    ItemActivation::install(
        _table, loggerName, [this](const QModelIndex &index, ItemActivation::Trigger how) {
            // From the keyboard, the row's delete button is its last cell and
            // the name opens the file.
            if (how == ItemActivation::Trigger::Key && index.column() == AttachmentsModel::ActionsColumn) {
                // The ActionRole check keeps a key press on a cell from deleting anything unless
                // the model marks that cell as a button.
                if (index.data(RowActionDelegate::ActionRole).toBool())
                    _deleteEntry(index.data(AttachmentsModel::NameRole).toString());
            } else if (how == ItemActivation::Trigger::Key) {
                _onClicked(index.siblingAtColumn(AttachmentsModel::NameColumn));
            } else {
                // A mouse activation goes to _onClicked unchanged, which ignores the actions cell;
                // the delegate handles that click.
                _onClicked(index);
            }
        });
    connect(actions, &RowActionDelegate::buttonClicked, this,
            guard(loggerName, [this](const QModelIndex &index) {
                _deleteEntry(index.data(AttachmentsModel::NameRole).toString());
            }));

    connect(_queue, &FileCopyQueue::started, this, [this](const QString &source) {
        // Each file of a batch restarts the bar at zero and names itself in the label; the delay
        // is restarted only while the row is still hidden.
        _progress->setValue(0);
        _progressLabel->setText(tr("Copying \"%1\"").arg(baseName(source)));
        // A copy that ends within a moment shows nothing.
        if (!_progress->isVisible())
            _progressDelay->start();
    });
    connect(_queue, &FileCopyQueue::progress, this, [this](const QString &, qint64 done, qint64 total) {
        // Thousandths of the bytes done, so 3 MB of 12 MB gives 250; the product is computed in 64
        // bits, and a total of zero shows 0.
        _progress->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    });
    connect(
        _queue, &FileCopyQueue::failed, this,
        guard(loggerName, [this](const QString &source, const QString &why) {
            // The log keeps the full source path, while the status line shows only the file's
            // name.
            getLogger(loggerName)
                .warning(
                    QStringLiteral("\"%1\" was not attached: %2. (%3)").arg(baseName(source), why, source));
            _showStatus(tr("\"%1\" was not attached: %2.").arg(baseName(source), why));
        }));
    connect(_queue, &FileCopyQueue::batchFinished, this, guard(loggerName, [this] {
                // After each batch, the table is relisted from disk and the file names are indexed
                // again.
                _fetchAttachments();
                _indexNames();
            }));
    connect(_queue, &FileCopyQueue::idle, this, [this] {
        // Stopping a pending delay keeps the row from appearing after the queue has gone idle.
        _progressDelay->stop();
        _showProgress(false);
    });
}

AttachmentsView::~AttachmentsView()
{
    // Only logs the file whose copy was under way; the queue is this view's child and is deleted
    // after this body runs.
    if (_queue && _queue->isBusy())
        getLogger(loggerName)
            .warning(QStringLiteral("Copy of \"%1\" stopped: its card was closed")
                         .arg(baseName(_queue->currentSource())));
}

bool AttachmentsView::isCopying() const
{
    return _queue->isBusy();
}

void AttachmentsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every time the tab shows, so files put there by hand turn up.
    guarded(loggerName, [this] {
        try {
            _getAttachmentsDirectory();
        } catch (const TessaryError &e) {
            // What is there is still listed; nothing is written.
            _reportError(e.message());
        }
        // Copies cut short by a crash or a kill leave their temporary files.
        if (!_attachmentsDir.isEmpty())
            FileCopy::removeStaleParts(_setPath, _relativeDir);
        _fetchAttachments();
    });
}

void AttachmentsView::_getAttachmentsDirectory()
{
    if (_attachmentsDir.isEmpty())
        throw IoError(QStringLiteral("This record has no attachments folder"));
    FileCopy::makeRealFolder(_setPath, _relativeDir);
}

void AttachmentsView::_fetchAttachments()
{
    // Hidden and system entries are listed too, in the file system's own order, and with no folder
    // path the table is emptied.
    std::vector<AttachmentsModel::Entry> entries;
    if (!_attachmentsDir.isEmpty()) {
        const QFileInfoList infos =
            QDir(_attachmentsDir)
                .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::NoSort);
        for (const QFileInfo &info : infos) {
            // A copy under way, not an attachment yet.
            if (FileCopy::isPartialName(info.fileName()))
                continue;
            // A folder counts as one only when it is not a symbolic link, so a link to a folder
            // shows as a plain entry.
            entries.push_back({info.fileName(), info.isDir() && !info.isSymLink()});
        }
    }
    _model->setEntries(std::move(entries));
}

void AttachmentsView::_handleFileDrop(const QStringList &paths)
{
    // An empty list changes nothing, not even the status line.
    if (paths.isEmpty())
        return;
    // Clears the last message first, so the status line speaks only of the latest drop.
    _showStatus(QString());
    try {
        _getAttachmentsDirectory();
    } catch (const TessaryError &e) {
        _reportError(e.message());
        return;
    }
    _queue->enqueue(paths, _setPath, _relativeDir);
}

QString AttachmentsView::_entryPath(const QString &name) const
{
    // A backslash is an ordinary character in a file name here.
    if (_attachmentsDir.isEmpty() || name.isEmpty() || name == QStringLiteral(".") ||
        name == QStringLiteral("..") || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return {};
    const QString path = _attachmentsDir + QLatin1Char('/') + name;
    // The entry itself must sit directly in the folder (a link is the link,
    // not what it points to).
    if (QFileInfo(path).absolutePath() != QFileInfo(_attachmentsDir).absoluteFilePath())
        return {};
    return path;
}

bool AttachmentsView::_openFile(const QString &name)
{
    const QString path = _entryPath(name);
    // A name refused by _entryPath and a name that is no longer on disk get the same message.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        _reportError(QStringLiteral("Error opening file: \"%1\" is not in the attachments folder").arg(name),
                     tr("Error opening file: \"%1\" is not in the attachments folder").arg(name));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        _reportError(QStringLiteral("Error opening file: no application opened ") + path,
                     tr("Error opening file: no application opened %1").arg(path));
        return false;
    }
    return true;
}

bool AttachmentsView::_deleteEntry(const QString &name)
{
    // Never through a link on the way: a deletion writes too. The entry goes
    // to the desktop's trash, where it can be had back.
    QString inTrash;
    // An empty reason counts as success, and only then is inTrash logged as where the entry went.
    const QString why = _attachmentsDir.isEmpty()
                            ? QStringLiteral("this record has no attachments folder")
                            : FileCopy::trashEntry(_setPath, _relativeDir, name, &inTrash);
    if (!why.isEmpty()) {
        getLogger(loggerName)
            .error(QStringLiteral("Cannot delete \"%1\" from %2: %3").arg(name, _attachmentsDir, why));
        _showStatus(tr("\"%1\" could not be deleted: %2.").arg(name, why));
    } else {
        getLogger(loggerName).info(QStringLiteral("Moved \"%1\" to the trash: %2").arg(name, inTrash));
    }
    // Relisted whatever the outcome; only a success has the names indexed again.
    _fetchAttachments();
    if (why.isEmpty())
        _indexNames();
    return why.isEmpty();
}

void AttachmentsView::chooseFiles()
{
    // Opened with open(), so it does not block; it deletes itself on close, and filesSelected
    // fires only on accept, so a cancel adds nothing.
    auto *dialog = new QFileDialog(this, tr("Add files"));
    dialog->setObjectName(QStringLiteral("AddFilesDialog"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The files chosen take the same way as files dropped.
    connect(dialog, &QFileDialog::filesSelected, this,
            guard(loggerName, [this](const QStringList &paths) { _handleFileDrop(paths); }));
    dialog->open();
}

void AttachmentsView::_indexNames()
{
    // The names are words the record is found by; a failure here costs the
    // search only, never the files.
    if (!_record)
        return;
    try {
        _record->attachmentsChanged();
    } catch (const std::exception &e) {
        getLogger(loggerName)
            .warning(QStringLiteral("The names of the attached files were not indexed: ") +
                     QString::fromUtf8(e.what()));
    }
}

void AttachmentsView::_onClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The delete button reports through its delegate.
    if (index.column() == AttachmentsModel::NameColumn)
        _openFile(index.data(AttachmentsModel::NameRole).toString());
}

void AttachmentsView::_showStatus(const QString &text)
{
    // Always in the current theme's error colour, read at each call; an empty text hides the line.
    const ThemeData &theme = themeData(AppState::instance().themeName());
    _status->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.scheme.error)));
    _status->setText(text);
    // The label does not wrap, so the tooltip carries the whole text.
    _status->setToolTip(text);
    _status->setVisible(!text.isEmpty());
}

void AttachmentsView::_reportError(const QString &logLine, const QString &shown)
{
    getLogger(loggerName).error(logLine);
    // With no translated text, the log line itself is shown, as happens with the missing-folder
    // IoError message.
    _showStatus(shown.isEmpty() ? logLine : shown);
}

void AttachmentsView::_showProgress(bool on)
{
    _progress->setVisible(on);
    _progressLabel->setVisible(on);
}

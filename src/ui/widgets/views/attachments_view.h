#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

#include <memory>
#include <vector>

class FileCopyQueue;
class KSRecord;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The entries of a record's attachments folder, in the order the file system
// lists them.
class AttachmentsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, ActionsColumn, ColumnCount };
    static constexpr int NameRole = Qt::UserRole + 1;

    struct Entry
    {
        QString name;
        bool isFolder = false;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setEntries(std::vector<Entry> entries);
    const std::vector<Entry> &entries() const { return _entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::vector<Entry> _entries;
};

// The table of the Attachments tab, which is also where files are dropped:
// it takes drags of local files, tints itself while one is over it, and
// reports the dropped paths in order.
class AttachmentsTable : public QTableView
{
    Q_OBJECT
public:
    explicit AttachmentsTable(QWidget *parent = nullptr);
    bool highlighted() const { return _highlight; }

Q_SIGNALS:
    void filesDropped(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _setHighlight(bool on);
    bool _highlight = false;
};

// The "Attachments" tab of every record card: the files in the record's own
// folder inside the record set directory ("attachments/<type>/<id>"). Files
// dropped on the table are copied in on a worker thread, one after another;
// a tap on a name opens the file with its application; a row's button
// deletes the entry.
class AttachmentsView : public QWidget
{
    Q_OBJECT
public:
    explicit AttachmentsView(std::shared_ptr<KSRecord> record, QWidget *parent = nullptr);
    ~AttachmentsView() override;

    // Empty when the record's type or id cannot name a folder.
    const QString &attachmentsDir() const { return _attachmentsDir; }
    AttachmentsModel *model() const { return _model; }
    AttachmentsTable *table() const { return _table; }
    QLabel *titleLabel() const { return _title; }
    // Opens a file dialog; the files chosen are copied in as if dropped.
    QPushButton *addButton() const { return _addButton; }
    void chooseFiles();
    // The one line saying what went wrong with the last drop or deletion.
    QLabel *statusLabel() const { return _status; }
    // Shown, with the name being copied, once a copy has run for a moment.
    QProgressBar *progressBar() const { return _progress; }
    QLabel *progressLabel() const { return _progressLabel; }
    FileCopyQueue *copyQueue() const { return _queue; }
    bool isCopying() const;

    // Makes the folder, with its parents, when it is missing. Throws IoError
    // when it cannot be made, or when a folder on its way is a symbolic link
    // (files are written only into real folders inside the record set); then
    // it makes nothing.
    void _getAttachmentsDirectory();
    // Lists the folder into the table.
    // Has the record found by the names of its files.
    void _indexNames();
    void _fetchAttachments();
    // Copies the files into the folder, one after another.
    void _handleFileDrop(const QStringList &paths);
    // Opens an entry of the folder with its application; false when it is
    // not one or nothing opened it (logged at error level).
    bool _openFile(const QString &name);
    // Moves an entry of the folder, a folder with its contents too, to the
    // desktop's trash. Says why in the status line and the log when it
    // cannot; then the entry stays.
    bool _deleteEntry(const QString &name);

    // How long a copy runs before its progress shows.
    static constexpr int progressDelayMs = 400;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The path of the entry of that name inside the folder; empty when the
    // name would point anywhere else.
    QString _entryPath(const QString &name) const;
    void _onClicked(const QModelIndex &index);
    void _showStatus(const QString &text);
    // Logs line at error level (the error banner shows it) and puts it in
    // the status line.
    // The log keeps the English line; the user reads it in their language
    // where a translation of it is given.
    void _reportError(const QString &logLine, const QString &shown = QString());
    void _showProgress(bool on);

    std::shared_ptr<KSRecord> _record;
    // The record set's folder, and the attachments folder relative to it.
    QString _setPath;
    QString _relativeDir;
    QString _attachmentsDir;
    AttachmentsModel *_model = nullptr;
    AttachmentsTable *_table = nullptr;
    QLabel *_title = nullptr;
    QPushButton *_addButton = nullptr;
    QLabel *_status = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_progressLabel = nullptr;
    QTimer *_progressDelay = nullptr;
    FileCopyQueue *_queue = nullptr;
};

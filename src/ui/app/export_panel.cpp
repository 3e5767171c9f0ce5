/*
 * Runs an export in three steps: the Export button opens a format dialog, its accept opens a
 * folder picker, and a selected folder starts an ExportJob built from the store's paths. While the
 * job runs, the Export button is disabled and a progress bar and a Cancel button are shown. When
 * the job finishes, the panel resets the row and reports failure to the logger, or cancellation or
 * success in a MessageBar. _job is a QPointer, and while it is non-null a second export cannot
 * start. choiceForTesting, when set, replaces both dialogs.
 */
#include "app/export_panel.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "exchange/export_job.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/message_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// One logger name for every guarded slot and log line here, built on its first call.
const QString &loggerName()
{
    static const QString name = QStringLiteral("Main");
    return name;
}

} // namespace

// Empty unless a test sets it; while it is empty, _onExport() shows the real dialogs.
std::function<std::optional<ExportPanel::Choice>()> ExportPanel::choiceForTesting;

ExportPanel::ExportPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ExportPanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    _exportButton = new QPushButton(tr("Export…"), this);
    _exportButton->setObjectName(QStringLiteral("ExportButton"));
    _exportButton->setMinimumSize(96, 36);
    connect(_exportButton, &QPushButton::clicked, this, guard(loggerName(), [this](bool) { _onExport(); }));
    row->addWidget(_exportButton);

    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("ExportProgress"));
    _progress->setFixedWidth(220);
    _progress->setFormat(QStringLiteral("%v / %m"));
    _progress->hide();
    row->addWidget(_progress);

    _cancelButton = new QPushButton(tr("Cancel"), this);
    _cancelButton->setObjectName(QStringLiteral("ExportCancelButton"));
    _cancelButton->hide();
    connect(_cancelButton, &QPushButton::clicked, this, guard(loggerName(), [this](bool) {
                // Cancel only asks a running job to stop; the finished signal still arrives and
                // resets the row.
                if (_job)
                    _job->cancel();
            }));
    row->addWidget(_cancelButton);
    row->addStretch(1);
}

ExportPanel::~ExportPanel()
{
    // The worker writes into files the person chose; it stops after its
    // current record rather than outliving the settings.
    if (_job) {
        _job->cancel();
        // The destructor blocks until the job returns from wait(), before the job, a child of this
        // panel, is destroyed with it.
        _job->wait();
    }
}

void ExportPanel::_onExport()
{
    // Only one export at a time: a click while a job runs is ignored.
    if (_job)
        return;
    if (choiceForTesting) {
        // A nullopt from the hook counts as a cancelled choice, and nothing starts.
        if (const std::optional<Choice> choice = choiceForTesting())
            start(*choice);
        return;
    }
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("ExportFormatDialog"));
    dialog->setWindowTitle(tr("Export"));
    // open() returns at once, so the flow continues in the accepted slot; the dialog frees itself
    // when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(tr("Format"), dialog));
    auto *formats = new QComboBox(dialog);
    formats->setObjectName(QStringLiteral("ExportFormatBox"));
    // Each item stores its ExportFormat as an int, which the accepted slot reads back through
    // currentData().
    formats->addItem(tr("Markdown, one file a record (.md)"), static_cast<int>(ExportFormat::Markdown));
    formats->addItem(tr("vCard, the people (.vcf)"), static_cast<int>(ExportFormat::VCard));
    formats->addItem(tr("iCalendar, tasks and meetings (.ics)"), static_cast<int>(ExportFormat::ICalendar));
    column->addWidget(formats);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, guard(loggerName(), [this, formats] {
                _askFolder(static_cast<ExportFormat>(formats->currentData().toInt()));
            }));
    dialog->open();
}

void ExportPanel::_askFolder(ExportFormat format)
{
    auto *picker = new QFileDialog(this, tr("Choose the folder to export into"),
                                   QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    picker->setObjectName(QStringLiteral("ExportFolderPicker"));
    picker->setFileMode(QFileDialog::Directory);
    picker->setOption(QFileDialog::ShowDirsOnly, true);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // Only a chosen folder emits fileSelected, so a cancelled picker starts nothing.
    connect(picker, &QFileDialog::fileSelected, this,
            guard(loggerName(), [this, format](const QString &folder) {
                start({format, folder});
            }));
    picker->open();
}

void ExportPanel::start(const Choice &choice)
{
    // start() is public and callable directly, so it repeats the one-job check.
    if (_job)
        return;
    Store &store = AppState::instance().store();
    ExportOptions options;
    options.format = choice.format;
    _job = new ExportJob(store.path(), store.recordDir(), store.indexDbPath(), options, choice.folder, this);
    // With the "%v / %m" format, a report of done 3 and total 10 shows "3 / 10".
    connect(_job, &ExportJob::progress, this, [this](int done, int total) {
        _progress->setRange(0, total);
        _progress->setValue(done);
    });
    connect(_job, &ExportJob::finished, this, guard(loggerName(), [this] { _onFinished(); }));
    _exportButton->setEnabled(false);
    // A 0..0 range makes the bar show a busy indicator.
    _progress->setRange(0, 0); // busy until the first report
    _progress->show();
    _cancelButton->show();
    _job->start();
}

void ExportPanel::_onFinished()
{
    // The report is copied first because the job is only scheduled for deletion, since this runs
    // inside its own finished signal.
    const ExportReport report = _job->report();
    _job->deleteLater();
    // Clearing the pointer re-enables a new export and turns Cancel into a no-op.
    _job = nullptr;
    _progress->hide();
    _cancelButton->hide();
    _exportButton->setEnabled(true);
    QWidget *host = window();
    // Failure is checked first, then cancellation; only a full run reaches the success message.
    if (!report.failure.isEmpty()) {
        getLogger(loggerName())
            .error(tr("Could not export to %1: %2")
                       .arg(QDir::toNativeSeparators(report.target), report.failure));
        return;
    }
    if (report.cancelled) {
        // %n takes the exported count, which chooses the plural form in translations.
        MessageBar::show(host,
                         tr("Export cancelled after %n records", nullptr, static_cast<int>(report.exported)));
        return;
    }
    // Skipped records do not make the export fail; each is logged as a warning before the summary.
    for (const ExportReport::Skipped &skipped : report.skipped)
        getLogger(loggerName()).warning(tr("Could not export record %1: %2").arg(skipped.id, skipped.reason));
    MessageBar::show(host, tr("Exported %n records to %1", nullptr, static_cast<int>(report.exported))
                               .arg(QDir::toNativeSeparators(report.target)));
}

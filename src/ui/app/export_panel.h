#pragma once

#include "exchange/export_job.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QDialog;
class QProgressBar;
class QPushButton;

// The "Export…" row of the settings: asks for a format and a folder, then
// writes the current record set there on a worker thread, with a progress
// bar and a button that cancels.
class ExportPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ExportPanel(QWidget *parent = nullptr);
    ~ExportPanel() override;

    // What the user chose: a format and a folder.
    struct Choice
    {
        ExportFormat format = ExportFormat::Markdown;
        QString folder;
    };
    // Tests answer both questions at once; nothing stands for a cancelled
    // choice.
    static std::function<std::optional<Choice>()> choiceForTesting;

    QPushButton *exportButton() const { return _exportButton; }
    QPushButton *cancelButton() const { return _cancelButton; }
    QProgressBar *progress() const { return _progress; }
    ExportJob *job() const { return _job; }

    void start(const Choice &choice);

private:
    void _onExport();
    void _askFolder(ExportFormat format);
    void _onFinished();

    QPushButton *_exportButton = nullptr;
    QPushButton *_cancelButton = nullptr;
    QProgressBar *_progress = nullptr;
    QPointer<ExportJob> _job;
};

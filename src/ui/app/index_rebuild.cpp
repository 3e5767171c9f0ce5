#include "app/index_rebuild.h"

#include "app/app_state.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/message_bar.h"

#include <QApplication>

IndexRebuild &IndexRebuild::instance()
{
    static IndexRebuild rebuild;
    return rebuild;
}

IndexBuildJob *IndexRebuild::running()
{
    return instance()._job;
}

IndexBuildJob *IndexRebuild::start(ReportHost reportHost)
{
    IndexRebuild &self = instance();
    if (self._job)
        return self._job;
    IndexBuildJob *job = AppState::instance().store().buildIndex();
    job->setParent(qApp);
    self._job = job;
    connect(job, &IndexBuildJob::finished, job,
            [job, reportHost = std::move(reportHost)](const IndexBuildReport &report) {
                // Over as soon as it has reported, though deleted only later:
                // a rebuild asked for in between must be able to start.
                if (instance()._job == job)
                    instance()._job.clear();
                guarded(QStringLiteral("Main"), [&]() {
                    // The screens list what the new index holds: records
                    // added or removed by hand show up, and rows it dropped go.
                    if (report.replaced && AppState::instance().hasStore())
                        AppState::instance().storeContentsReplaced();
                    QWidget *host = reportHost ? reportHost() : nullptr;
                    if (host)
                        MessageBar::show(host, finishedMessage(report));
                });
                job->deleteLater();
            });
    Q_EMIT self.started(job);
    return job;
}

QString IndexRebuild::finishedMessage(const IndexBuildReport &report)
{
    if (!report.failure.isEmpty())
        return tr("Index building failed: ") + report.failure;
    return tr("Index built: %n records indexed, %1 files skipped", nullptr, report.indexed)
        .arg(static_cast<qsizetype>(report.skipped.size()));
}

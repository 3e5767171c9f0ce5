#include "widgets/views/record_tabs.h"

#include "util/guard.h"
#include "widgets/views/attachments_view.h"
#include "widgets/views/links_view.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("RecordView");

} // namespace

QWidget *makeAttachmentsTab(const std::shared_ptr<KSRecord> &record)
{
    return new AttachmentsView(record);
}

QWidget *makeLinksTab(const std::shared_ptr<KSRecord> &record)
{
    return new LinksView(record);
}

LazyTabPage::LazyTabPage(Build build, QWidget *parent) : QWidget(parent), _build(std::move(build))
{
    setObjectName(QStringLiteral("LazyTabPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void LazyTabPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_build)
        return;
    // Built once: the content then lives as long as the page.
    const Build build = std::exchange(_build, nullptr);
    guarded(loggerName, [&] {
        QWidget *content = build();
        if (!content)
            return;
        _content = content;
        layout()->addWidget(content);
        content->show();
    });
}

void addLazyTab(QTabWidget *tabs, const QString &label, LazyTabPage::Build build)
{
    tabs->addTab(new LazyTabPage(std::move(build)), label);
}

QWidget *tabContent(const QTabWidget *tabs, int index)
{
    QWidget *page = tabs->widget(index);
    if (auto *lazy = qobject_cast<LazyTabPage *>(page))
        return lazy->content();
    return page;
}

#include "widgets/views/record_tabs.h"

#include "widgets/views/coming_tab.h"

QWidget *makeAttachmentsTab(const std::shared_ptr<KSRecord> &)
{
    return new ComingTab(QStringLiteral("Attachments"));
}

QWidget *makeLinksTab(const std::shared_ptr<KSRecord> &)
{
    return new ComingTab(QStringLiteral("Links"));
}

#include "widgets/views/record_tabs.h"

#include "widgets/views/attachments_view.h"
#include "widgets/views/links_view.h"

QWidget *makeAttachmentsTab(const std::shared_ptr<KSRecord> &record)
{
    return new AttachmentsView(record);
}

QWidget *makeLinksTab(const std::shared_ptr<KSRecord> &record)
{
    return new LinksView(record);
}

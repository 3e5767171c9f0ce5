/*
 * Builds an organisation's card: the RecordView base gets the business icon and the "Organization"
 * label, the title is editable, and buildContent lays out four tabs, the first an OrganizationTab.
 */
#include "views/org_view.h"

#include "app/icons.h"
#include "records/organization.h"
#include "views/organization_tab.h"
#include "widgets/views/record_tabs.h"

#include <QTabWidget>

OrgView::OrgView(bool expanded, std::shared_ptr<Organization> organization, QWidget *parent)
    : RecordView(expanded, Icons::business, tr("Organization"), parent),
      _organization(std::move(organization))
{
    setRecord(_organization);
    setTitleEditable(true);
}

QWidget *OrgView::buildContent()
{
    // Copied so that each tab factory captures the organisation by value and shares its ownership.
    const std::shared_ptr<Organization> org = _organization;
    return makeCardTabs(QStringLiteral("OrgTabs"),
                        {{tr("Organization"), [org] { return new OrganizationTab(org); }},
                         {tr("Notes"), [org] { return makeNotesTab(org); }},
                         {tr("Attachments"), [org] { return makeAttachmentsTab(org); }},
                         {tr("Links"), [org] { return makeLinksTab(org); }}});
}

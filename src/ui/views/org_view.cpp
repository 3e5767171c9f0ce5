#include "views/org_view.h"

#include "app/icons.h"
#include "records/organization.h"

OrgView::OrgView(bool expanded, std::shared_ptr<Organization> organization, QWidget *parent)
    : RecordView(expanded, Icons::business, QStringLiteral("Organization"), parent),
      _organization(std::move(organization))
{
    setRecord(_organization);
    setTitleEditable(true);
}

QWidget *OrgView::buildContent()
{
    return pendingEditorContent(typeLabel());
}

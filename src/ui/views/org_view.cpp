#include "views/org_view.h"

#include "app/icons.h"
#include "records/organization.h"
#include "views/organization_tab.h"
#include "widgets/views/notes_view.h"
#include "widgets/views/record_tabs.h"

#include <QTabWidget>

OrgView::OrgView(bool expanded, std::shared_ptr<Organization> organization, QWidget *parent)
    : RecordView(expanded, Icons::business, QStringLiteral("Organization"), parent),
      _organization(std::move(organization))
{
    setRecord(_organization);
    setTitleEditable(true);
}

QWidget *OrgView::buildContent()
{
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("OrgTabs"));
    tabs->setDocumentMode(true);
    tabs->addTab(new OrganizationTab(_organization), QStringLiteral("Organization"));
    // The callback holds the organisation itself rather than the card, which
    // rebuilds its content each time it expands.
    tabs->addTab(new NotesView(
                     _organization->notes(),
                     [org = _organization](const QString &json) { org->setNotes(json); }, _organization->id()),
                 QStringLiteral("Notes"));
    tabs->addTab(makeAttachmentsTab(_organization), QStringLiteral("Attachments"));
    tabs->addTab(makeLinksTab(_organization), QStringLiteral("Links"));
    tabs->setCurrentIndex(0);
    return tabs;
}

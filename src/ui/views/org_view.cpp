#include "views/org_view.h"

#include "app/icons.h"
#include "records/organization.h"
#include "views/organization_tab.h"
#include "widgets/views/notes_view.h"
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
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("OrgTabs"));
    tabs->setDocumentMode(true);
    tabs->addTab(new OrganizationTab(_organization), tr("Organization"));
    // The other tabs are built when first shown. Their builders hold the
    // organisation itself rather than the card, which rebuilds its content
    // each time it expands.
    addLazyTab(tabs, tr("Notes"), [org = _organization] {
        return new NotesView(
            org->notes(), [org](const QString &json) { org->setNotes(json); }, org->id());
    });
    addLazyTab(tabs, tr("Attachments"), [org = _organization] { return makeAttachmentsTab(org); });
    addLazyTab(tabs, tr("Links"), [org = _organization] { return makeLinksTab(org); });
    tabs->setCurrentIndex(0);
    return tabs;
}

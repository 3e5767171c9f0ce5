/*
 * Declares an organisation's card, a RecordView that keeps a shared pointer to its organisation
 * and builds the card's tab content.
 */
#pragma once

#include "views/record_view.h"

#include <memory>

class Organization;

// The card of an organisation.
class OrgView : public RecordView
{
    Q_OBJECT
public:
    OrgView(bool expanded, std::shared_ptr<Organization> organization, QWidget *parent = nullptr);

    const std::shared_ptr<Organization> &organization() const { return _organization; }

protected:
    QWidget *buildContent() override;

private:
    std::shared_ptr<Organization> _organization;
};

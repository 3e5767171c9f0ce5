/*
 * Declares the organisations screen, whose add button opens the organisation dialog.
 */
#pragma once

#include "frames/letter_group_frame.h"

#include <memory>

class KSRecord;

class OrgsFrame : public LetterGroupFrame
{
    Q_OBJECT
public:
    explicit OrgsFrame(QWidget *parent = nullptr);

    void _loadOrgs(int group, const std::shared_ptr<KSRecord> &newRecord = nullptr);
    void _showAddOrgDialog();

protected:
    void _onAdd() override { _showAddOrgDialog(); }
};

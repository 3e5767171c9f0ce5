#pragma once

#include <memory>

class KSRecord;
class QWidget;

// The Attachments and Links tabs that every record card shows. Cards make
// them through these two functions so that each tab is built in one place.
QWidget *makeAttachmentsTab(const std::shared_ptr<KSRecord> &record);
QWidget *makeLinksTab(const std::shared_ptr<KSRecord> &record);

#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class IndexRecord;
class KSRecord;
class QCheckBox;
class QLabel;
class QListWidget;
class QToolButton;

// The info panel of a record card: the record's id and dates, its active
// flag (clearing it takes the record out of the lists) and the titles of the
// records it links to. Only the targets of the first cardparts::linkPageSize
// links are listed in the panel; "Show all" opens every one of them.
class RecordInfo : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelHeight = 500;

    explicit RecordInfo(std::shared_ptr<KSRecord> record, QWidget *parent = nullptr);

    // The index rows of the record's link targets, in link order; targets
    // without a row are left out. Only the first firstLinks links are looked
    // up when it is not negative. Throws what the store throws.
    std::vector<std::shared_ptr<IndexRecord>> fetchIndexRecords(qsizetype firstLinks = -1) const;

    // "dd/MMM/yyyy" in local time with English month abbreviations.
    static QString formatDate(qint64 msSinceEpoch);

    QCheckBox *activeBox() const { return _activeBox; }
    // The list of link targets; hidden when there is none or the fetch failed.
    QListWidget *linkList() const { return _linkList; }
    // "No links found." or "Error: ..." in place of the list.
    QLabel *linkMessage() const { return _linkMessage; }
    QLabel *lastUpdatedLabel() const { return _lastUpdated; }
    // Shown while the record has more links than the panel lists.
    QToolButton *showAllButton() const { return _showAll; }

private:
    void _loadLinks();
    void _showLastUpdated();
    void _onRecordChanged();

    std::shared_ptr<KSRecord> _record;
    bool _isActive = true;
    QCheckBox *_activeBox = nullptr;
    QListWidget *_linkList = nullptr;
    QLabel *_linkMessage = nullptr;
    QLabel *_lastUpdated = nullptr;
    QToolButton *_showAll = nullptr;
};

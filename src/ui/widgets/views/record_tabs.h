#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class KSRecord;
class QTabWidget;

// The tabs of a record card, declared the same way by every card type.

// The Notes, Attachments and Links tabs that every record card shows, each
// built in one place. Their pages hold the record itself rather than the
// card, which builds its content anew each time it expands.
QWidget *makeNotesTab(const std::shared_ptr<KSRecord> &record);
QWidget *makeAttachmentsTab(const std::shared_ptr<KSRecord> &record);
QWidget *makeLinksTab(const std::shared_ptr<KSRecord> &record);

// A tab page whose content is made the first time it is shown, so that a
// card opens on its first tab without paying for the others.
class LazyTab : public QWidget
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *()>;
    explicit LazyTab(Factory factory, QWidget *parent = nullptr);

    // The content, made now if it has not been made yet.
    QWidget *content();
    bool isBuilt() const { return _content != nullptr; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Factory _factory;
    QWidget *_content = nullptr;
};

// One tab of a card: its label and what makes its page.
struct CardTab
{
    QString label;
    LazyTab::Factory make;
};

// A card's tab widget, named objectName: the first tab's page is made now,
// since a card opens on it, and every other one the first time it is shown.
QTabWidget *makeCardTabs(const QString &objectName, const std::vector<CardTab> &tabs);

// What tab index shows: the page of the first tab, a later tab's page once
// it has been made, or null before.
QWidget *tabContent(const QTabWidget *tabs, int index);

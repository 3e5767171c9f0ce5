#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class KSRecord;
class QString;
class QTabWidget;

// The Attachments and Links tabs that every record card shows. Cards make
// them through these two functions so that each tab is built in one place.
QWidget *makeAttachmentsTab(const std::shared_ptr<KSRecord> &record);
QWidget *makeLinksTab(const std::shared_ptr<KSRecord> &record);

// A tab page that builds its content the first time it is shown. A card
// opens on its first tab; the editors and tables of the others would cost
// their building and styling on every open for tabs seldom looked at.
class LazyTabPage : public QWidget
{
    Q_OBJECT
public:
    using Build = std::function<QWidget *()>;

    explicit LazyTabPage(Build build, QWidget *parent = nullptr);

    // The content, or null until the page has first been shown.
    QWidget *content() const { return _content.data(); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Build _build;
    QPointer<QWidget> _content;
};

// Adds a tab whose content is built on its first show.
void addLazyTab(QTabWidget *tabs, const QString &label, LazyTabPage::Build build);
// What tab index shows: a lazy page's content (null until built), or the
// page itself.
QWidget *tabContent(const QTabWidget *tabs, int index);

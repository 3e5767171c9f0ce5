/*
 * Builds a record card's tab widget: the first page is made at once, and every other page is
 * wrapped in a LazyTab that calls its factory on first show. The three shared tab factories hand
 * the record's shared pointer to their pages. Each factory call goes through guarded, and a null
 * result becomes an empty QWidget.
 */
#include "widgets/views/record_tabs.h"

#include "records/ks_record.h"
#include "util/guard.h"
#include "widgets/views/attachments_view.h"
#include "widgets/views/links_view.h"
#include "widgets/views/notes_view.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString loggerName = QStringLiteral("RecordView");

} // namespace

QWidget *makeNotesTab(const std::shared_ptr<KSRecord> &record)
{
    // The lambda holds its own copy of the shared pointer, so edits reach the record even after
    // the card that made the tab is gone.
    return new NotesView(
        record->notes(), [record](const QString &json) { record->setNotes(json); }, record->id());
}

QWidget *makeAttachmentsTab(const std::shared_ptr<KSRecord> &record)
{
    return new AttachmentsView(record);
}

QWidget *makeLinksTab(const std::shared_ptr<KSRecord> &record)
{
    return new LinksView(record);
}

LazyTab::LazyTab(Factory factory, QWidget *parent) : QWidget(parent), _factory(std::move(factory))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QWidget *LazyTab::content()
{
    if (!_content) {
        QWidget *made = nullptr;
        guarded(loggerName, [&] { made = _factory(); });
        if (!made)
            made = new QWidget;
        _content = made;
        layout()->addWidget(_content);
        // A child added to a widget that is already visible stays hidden until it is shown, so the
        // content is shown here when the tab is on screen.
        if (isVisible())
            _content->show();
    }
    return _content;
}

void LazyTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    content();
}

QTabWidget *makeCardTabs(const QString &objectName, const std::vector<CardTab> &tabs)
{
    auto *widget = new QTabWidget;
    widget->setObjectName(objectName);
    widget->setDocumentMode(true);
    for (size_t i = 0; i < tabs.size(); ++i) {
        if (i == 0) {
            QWidget *page = nullptr;
            guarded(loggerName, [&] { page = tabs[i].make(); });
            widget->addTab(page ? page : new QWidget, tabs[i].label);
        } else {
            widget->addTab(new LazyTab(tabs[i].make), tabs[i].label);
        }
    }
    widget->setCurrentIndex(0);
    return widget;
}

QWidget *tabContent(const QTabWidget *tabs, int index)
{
    QWidget *page = tabs->widget(index);
    if (auto *lazy = qobject_cast<LazyTab *>(page))
        return lazy->isBuilt() ? lazy->content() : nullptr;
    return page;
}

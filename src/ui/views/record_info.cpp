#include "views/record_info.h"

#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/theme_follower.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/card_parts.h"
#include "views/linked_records_dialog.h"
#include "widgets/check_box_style.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>

namespace {

const QString loggerName = QStringLiteral("RecordView");

constexpr int gap = 16;

// Black on the light themes; on the dark theme black text would vanish in
// the dark card, so the theme's own text colour is used there.
QString textColor()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    return theme.isDark() ? theme.scheme.onSurface.name() : QStringLiteral("black");
}

QLabel *textLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("background: transparent; font-size: %1px;").arg(pixelSize));
    return label;
}

} // namespace

RecordInfo::RecordInfo(std::shared_ptr<KSRecord> record, QWidget *parent)
    : QWidget(parent), _record(std::move(record)), _isActive(_record && _record->active())
{
    setObjectName(QStringLiteral("RecordInfo"));
    setFixedHeight(panelHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // The text colour is set for the whole panel, and again when the theme
    // changes while the panel is shown.
    const auto applyTextColor = [this] {
        setStyleSheet(QStringLiteral("QLabel, QListWidget { color: %1; }").arg(textColor()));
        if (_activeBox)
            paintCheckBox(_activeBox, themeData(AppState::instance().themeName()), QColor(textColor()));
    };
    followThemeChanges(this, applyTextColor);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(gap, gap, gap, gap);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(textLabel(tr("Record Info"), 24, this));
    top->addStretch(1);
    _activeBox = new QCheckBox(tr("Active"), this);
    // Font and palette rather than a style sheet, which would replace the
    // style's box with a bare tick.
    QFont boxFont = _activeBox->font();
    boxFont.setPixelSize(18);
    _activeBox->setFont(boxFont);
    // The box as large as its label, and plain to see on every theme.
    sizeCheckBoxToFont(_activeBox);
    _activeBox->setChecked(_isActive);
    applyTextColor();
    connect(_activeBox, &QCheckBox::toggled, this, guard(loggerName, [this](bool checked) {
                _isActive = checked;
                if (_record)
                    _record->setActive(_isActive);
            }));
    top->addWidget(_activeBox);
    column->addLayout(top);

    const QString id = _record ? _record->id() : QString();
    const QString created = _record ? formatDate(_record->createDate()) : QString();
    const QStringList lines = {tr("Record ID: ") + id, tr("Date Created: ") + created, QString(),
                               tr("Outbound Links:")};
    for (const QString &line : lines) {
        column->addSpacing(gap);
        QLabel *label = textLabel(line, 18, this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
        if (line.isEmpty())
            _lastUpdated = label;
    }
    _showLastUpdated();

    _linkList = new QListWidget(this);
    _linkList->setObjectName(QStringLiteral("LinkList"));
    _linkList->setFrameShape(QFrame::NoFrame);
    // Rows only show the targets; choosing one does nothing.
    _linkList->setSelectionMode(QAbstractItemView::NoSelection);
    _linkList->setFocusPolicy(Qt::NoFocus);
    _linkList->setStyleSheet(QStringLiteral("QListWidget { background: transparent; font-size: 16px; }"
                                            "QListWidget::item { padding: 8px 0px; }"));
    _linkMessage = textLabel(QString(), 18, this);
    _linkMessage->setAlignment(Qt::AlignCenter);
    _linkMessage->setWordWrap(true);
    column->addSpacing(8);
    column->addWidget(_linkList, 1);
    column->addWidget(_linkMessage, 1);
    _showAll = cardparts::showAllButton(this);
    column->addWidget(_showAll, 0, Qt::AlignLeft);
    connect(_showAll, &QToolButton::clicked, this, guard(loggerName, [this] {
                QStringList ids;
                for (const KSRecordLinkPtr &link : _record->links())
                    ids.append(link->recordId());
                LinkedRecordsDialog::show(tr("Outbound Links"), std::move(ids), this);
            }));

    _loadLinks();

    // The panel follows its record: each save brings a new update time, and
    // link changes a new list; the active flag may be changed elsewhere.
    if (_record) {
        connect(_record.get(), &KSRecord::changed, this, guard(loggerName, [this] { _onRecordChanged(); }));
    }
}

void RecordInfo::_showLastUpdated()
{
    _lastUpdated->setText(tr("Last Updated: ") +
                          (_record ? formatDate(_record->lastUpdateDate()) : QString()));
}

void RecordInfo::_onRecordChanged()
{
    _showLastUpdated();
    if (_record->active() != _isActive) {
        _isActive = _record->active();
        const QSignalBlocker block(_activeBox);
        _activeBox->setChecked(_isActive);
    }
    _loadLinks();
}

QString RecordInfo::formatDate(qint64 msSinceEpoch)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime);
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(local, QStringLiteral("dd/MMM/yyyy"));
}

std::vector<std::shared_ptr<IndexRecord>> RecordInfo::fetchIndexRecords(qsizetype firstLinks) const
{
    std::vector<std::shared_ptr<IndexRecord>> rows;
    if (!_record)
        return rows;
    Store &store = AppState::instance().store();
    // A copy: reading the store must not see the list change under it.
    const std::vector<KSRecordLinkPtr> &all = _record->links();
    const size_t count = firstLinks >= 0 ? std::min(all.size(), static_cast<size_t>(firstLinks)) : all.size();
    const std::vector<KSRecordLinkPtr> links(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    for (const KSRecordLinkPtr &link : links) {
        if (std::shared_ptr<IndexRecord> row = store.getIndexRecord(link->recordId()))
            rows.push_back(std::move(row));
    }
    return rows;
}

void RecordInfo::_loadLinks()
{
    _linkList->clear();
    const qsizetype total = _record ? static_cast<qsizetype>(_record->links().size()) : 0;
    cardparts::updateShowAll(_showAll, total);
    QString message;
    try {
        for (const std::shared_ptr<IndexRecord> &row : fetchIndexRecords(cardparts::linkPageSize)) {
            auto *item = new QListWidgetItem(row->title(), _linkList);
            item->setFlags(Qt::ItemIsEnabled);
        }
        // With more links than were looked up, some may still be found.
        if (_linkList->count() == 0 && total <= cardparts::linkPageSize)
            message = tr("No links found.");
    } catch (const std::exception &e) {
        _linkList->clear();
        message = tr("Error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        _linkList->clear();
        message = tr("Error: unknown failure");
    }
    _linkMessage->setText(message);
    _linkMessage->setVisible(!message.isEmpty());
    _linkList->setVisible(message.isEmpty());
}

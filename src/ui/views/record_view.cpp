#include "views/record_view.h"

#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "views/meeting_view.h"
#include "views/note_view.h"
#include "views/org_view.h"
#include "views/person_view.h"
#include "views/project_view.h"
#include "views/record_info.h"
#include "views/task_view.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "records/ks_record.h"
#include "records/meeting.h"
#include "records/note.h"
#include "records/organization.h"
#include "records/person.h"
#include "records/project.h"
#include "records/task.h"
#include "util/guard.h"
#include "widgets/elided_label.h"
#include "widgets/message_bar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString loggerName = QStringLiteral("RecordView");

constexpr int cardMargin = 2;
constexpr int headerHeight = RecordView::collapsedHeight - 2 * cardMargin;
constexpr int iconSize = 24;
constexpr int titleFieldWidth = 400;

bool isLight(const QColor &color)
{
    return color.lightnessF() >= 0.5;
}

} // namespace

RecordView::RecordView(bool expanded, const QIcon &icon, const QString &typeLabel, QWidget *parent)
    : QFrame(parent), _icon(icon), _title(typeLabel), _typeLabel(typeLabel), _expanded(expanded)
{
    _buildHeader();
    getLogger(loggerName).debug(QStringLiteral("RecordView: ") + _typeLabel);
}

RecordView::RecordView(bool expanded, char16_t iconGlyph, const QString &typeLabel, QWidget *parent)
    : QFrame(parent), _iconGlyph(iconGlyph), _title(typeLabel), _typeLabel(typeLabel), _expanded(expanded)
{
    _buildHeader();
    getLogger(loggerName).debug(QStringLiteral("RecordView: ") + _typeLabel);
}

RecordView::~RecordView() = default;

void RecordView::_buildHeader()
{
    setObjectName(QStringLiteral("RecordCard"));
    setAttribute(Qt::WA_StyledBackground);
    // A click on the card's free space gives it the focus, so that the
    // Delete key can act on it.
    setFocusPolicy(Qt::ClickFocus);
    _fitHeight();

    _layout = new QVBoxLayout(this);
    // The style sheet's margin keeps the header and body inside the card.
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("CardHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(headerHeight);
    _header = header;

    _iconButton = new QToolButton(_header);
    _iconButton->setObjectName(QStringLiteral("CardIconButton"));
    _iconButton->setToolTip(tr("Record Info"));
    _iconButton->setAutoRaise(true);
    _iconButton->setIconSize(QSize(iconSize, iconSize));
    _iconButton->setCursor(Qt::PointingHandCursor);
    connect(_iconButton, &QToolButton::clicked, this,
            guard(loggerName, [this](bool) { toggleSecondContainer(); }));

    _titleLabel = new ElidedLabel(_title, _header);
    _titleLabel->setObjectName(QStringLiteral("CardTitle"));
    // Long titles end in "…" rather than pushing the chevron out of the
    // card; the tooltip then holds the whole title.
    _titleLabel->setMinimumWidth(1);
    _titleLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    _titleLabel->installEventFilter(this);

    _titleField = new QLineEdit(_header);
    _titleField->setObjectName(QStringLiteral("CardTitleField"));
    _titleField->setAccessibleName(tr("Title"));
    _titleField->setFrame(false);
    _titleField->setFixedWidth(titleFieldWidth);
    _titleField->setText(_title);
    _titleField->hide();
    _titleField->installEventFilter(this);
    connect(_titleField, &QLineEdit::returnPressed, this, guard(loggerName, [this] { _stopEditing(true); }));

    _expandButton = new QToolButton(_header);
    _expandButton->setObjectName(QStringLiteral("CardExpandButton"));
    _expandButton->setAutoRaise(true);
    _expandButton->setIconSize(QSize(iconSize, iconSize));
    _expandButton->setCursor(Qt::PointingHandCursor);
    connect(_expandButton, &QToolButton::clicked, this, guard(loggerName, [this](bool) { toggleExpand(); }));

    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    row->addWidget(_iconButton, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(_titleLabel, 0, Qt::AlignVCenter);
    row->addWidget(_titleField, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(_expandButton, 0, Qt::AlignVCenter);

    _layout->addWidget(_header);

    _updateTitleWidgets();
    _updateNames();
    // A card scrolled out of its list catches up with a theme change when it
    // comes back into view.
    followTheme(this, [this] { _updateHeader(); });
}

void RecordView::setRecord(const std::shared_ptr<KSRecord> &record)
{
    if (_record)
        disconnect(_record.get(), nullptr, this, nullptr);
    _record = record;
    if (!_record)
        return;
    setTitle(_record->title());
    KSRecord *source = _record.get();
    connect(source, &KSRecord::changed, this,
            guard(loggerName, [this, source] { setTitle(source->title()); }));
}

void RecordView::setTitle(const QString &title)
{
    if (title == _title)
        return;
    QString shown = title;
    if (_record && _record->title() != shown) {
        _record->setTitle(shown);
        // The record turns an empty title into "Untitled": show what it holds
        // now rather than an empty header nobody can click until it saves.
        shown = _record->title();
    }
    if (shown == _title)
        return;
    _title = shown;
    _titleLabel->setFullText(_title);
    _updateNames();
    Q_EMIT titleChanged(_title);
}

void RecordView::setExpanded(bool expanded)
{
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _updateHeader();
    _rebuildBody();
    _fitHeight();
    Q_EMIT expandedChanged(_expanded);
}

void RecordView::setGrowsWithContent(bool grows)
{
    _growsWithContent = grows;
    _fitHeight();
}

void RecordView::_fitHeight()
{
    int height = _expanded ? expandedHeight : collapsedHeight;
    if (_expanded && _growsWithContent && _body) {
        // The layout's minimum counts the header, the body's own minimum and
        // the card's margins.
        _layout->activate();
        height = std::max(height, _layout->totalMinimumSize().height());
    }
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

void RecordView::setRowShade(int shade)
{
    if (shade == _rowShade)
        return;
    _rowShade = shade;
    _updateHeader();
}

void RecordView::setTitleEditable(bool editable)
{
    _titleEditable = editable;
    _updateTitleWidgets();
}

void RecordView::focusFirstField()
{
    if (!_shown) {
        _focusWhenShown = true;
        return;
    }
    _focusWhenShown = false;
    if (QWidget *field = _expanded && !_showInfo ? firstField() : nullptr)
        field->setFocus(Qt::OtherFocusReason);
    else if (_titleEditable)
        _startEditing();
    else
        _expandButton->setFocus(Qt::OtherFocusReason);
}

void RecordView::toggleExpand()
{
    setExpanded(!_expanded);
}

void RecordView::toggleSecondContainer()
{
    _showInfo = !_showInfo;
    if (_expanded)
        _rebuildBody();
    else
        setExpanded(true);
}

void RecordView::deleteRecord()
{
    if (!_record || !_record->active())
        return;
    // Making the record inactive may take this card off its list at once:
    // nothing below touches the card.
    const std::shared_ptr<KSRecord> record = _record;
    QWidget *host = window();
    const QString title = record->title();
    record->setActive(false);
    MessageBar::show(
        host, tr("Deleted: %1").arg(title), tr("Undo"), [record] { record->setActive(true); },
        QKeySequence::Undo);
}

void RecordView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!_record || !_record->active()) {
        QFrame::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("Delete"));
    remove->setShortcut(QKeySequence::Delete);
    if (menu.exec(event->globalPos()) == remove)
        guarded(loggerName, [this] { deleteRecord(); });
}

void RecordView::keyPressEvent(QKeyEvent *event)
{
    // Only while the card itself or its header has the focus: the same key
    // in a field of the card, or a list inside it, means something else.
    QWidget *focus = QApplication::focusWidget();
    const bool onCard = focus == this || (focus && _header->isAncestorOf(focus) && focus != _titleField);
    if (event->matches(QKeySequence::Delete) && onCard && _record && _record->active()) {
        guarded(loggerName, [this] { deleteRecord(); });
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void RecordView::_startEditing()
{
    // A second tap while editing must not clear what the user has typed.
    if (!_titleEditable || _isEditing)
        return;
    _isEditing = true;
    // The field starts from the title shown now, which may have been changed
    // elsewhere since the card was built.
    _titleField->setText(_title == _typeLabel ? QString() : _title);
    _updateTitleWidgets();
    _titleField->setFocus(Qt::MouseFocusReason);
}

void RecordView::_stopEditing(bool keepText)
{
    if (!_isEditing)
        return;
    // Cleared first: hiding the field moves the focus away from it, which
    // calls back in here.
    _isEditing = false;
    const QString text = _titleField->text();
    _updateTitleWidgets();
    // An edit that changed nothing (a new card's title field left empty)
    // leaves the record as it is.
    const QString started = _title == _typeLabel ? QString() : _title;
    if (keepText && text != started)
        setTitle(text);
    else
        _titleField->setText(_title);
}

void RecordView::_updateTitleWidgets()
{
    _titleField->setVisible(_isEditing);
    _titleLabel->setVisible(!_isEditing);
    _titleLabel->setCursor(_titleEditable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void RecordView::_updateHeader()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    QColor background = theme.titleBarBackground;
    if (_rowShade == 1)
        background = QColor::fromRgba(0xFFEEEEEE);
    else if (_rowShade == 2)
        background = QColor::fromRgba(0xFFF5F5F5);
    const QColor text = isLight(background) ? QColor::fromRgba(0xFF1C1B1F) : QColor(Qt::white);
    // The theme's icon colour is made for its own title bar; on the light grey
    // of a list row in a dark theme it would vanish.
    const QColor iconColor =
        isLight(background) == isLight(theme.titleBarBackground) ? theme.iconColor : text;

    // The colours and corners come from the application's style sheet,
    // selected by these properties.
    const QVariant shade = _rowShade;
    const QVariant expanded = _expanded;
    const QVariant themeName = theme.name;
    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(_header),
                            static_cast<QWidget *>(_titleLabel), static_cast<QWidget *>(_titleField),
                            static_cast<QWidget *>(_iconButton), static_cast<QWidget *>(_expandButton)}) {
        const bool changed = widget->property("shade") != shade || widget->property("expanded") != expanded ||
                             widget->property("theme") != themeName;
        widget->setProperty("shade", shade);
        widget->setProperty("expanded", expanded);
        widget->setProperty("theme", themeName);
        // Before the first polish there is nothing to redo.
        if (changed && widget->testAttribute(Qt::WA_WState_Polished)) {
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
    }

    _iconButton->setIcon(_iconGlyph ? materialIcon(_iconGlyph, iconColor, iconSize) : _icon);
    _expandButton->setIcon(materialIcon(expandGlyph(_expanded), iconColor, iconSize));
    _expandButton->setToolTip(_expanded ? tr("Collapse") : tr("Expand"));
    _updateNames();
}

void RecordView::_updateNames()
{
    // A screen reader says which card a button belongs to: "Expand Call
    // with Ana", not "Expand" once for every card of the list.
    // A record without a title yet (a person before the names) is named by
    // its type.
    const QString name = _title.isEmpty() ? _typeLabel : _title;
    setAccessibleName(name);
    _iconButton->setAccessibleName(tr("Record Info %1").arg(name));
    _expandButton->setAccessibleName((_expanded ? tr("Collapse %1") : tr("Expand %1")).arg(name));
}

void RecordView::_rebuildBody()
{
    // Before the first show the per-type view may still be setting itself
    // up; showEvent() builds the body then.
    if (!_shown)
        return;
    if (_body) {
        _layout->removeWidget(_body);
        _body->hide();
        _body->deleteLater();
        _body = nullptr;
    }
    if (!_expanded)
        return;
    QWidget *body = nullptr;
    if (_showInfo) {
        if (_record)
            body = new RecordInfo(_record, this);
    } else {
        guarded(loggerName, [&] { body = buildContent(); });
    }
    if (!body)
        body = new QWidget(this);
    body->setParent(this);
    _body = body;
    // The per-type content fills the card; the info panel keeps its own
    // height, right under the header.
    _layout->addWidget(_body, 1, _showInfo ? Qt::AlignTop : Qt::Alignment());
    _body->show();
    _fitHeight();
}

QWidget *RecordView::buildContent()
{
    return new QWidget(this);
}

bool RecordView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _titleLabel && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            guarded(loggerName, [this] { _startEditing(); });
    } else if (watched == _titleField) {
        if (event->type() == QEvent::FocusOut) {
            // A context menu or another window taking the focus for a while
            // does not end the edit; the field still has it when it returns.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                guarded(loggerName, [this] { _stopEditing(true); });
        } else if (event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            guarded(loggerName, [this] { _stopEditing(false); });
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

bool RecordView::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    // A body whose minimum height changed (a nested task card expanded or
    // collapsed, a tab with such cards shown or left) asks for a new layout.
    if (event->type() == QEvent::LayoutRequest && _growsWithContent)
        _fitHeight();
    return handled;
}

void RecordView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (_shown)
        return;
    _shown = true;
    _rebuildBody();
    if (_focusWhenShown)
        QTimer::singleShot(0, this, guard(loggerName, [this] { focusFirstField(); }));
    QTimer::singleShot(0, this, guard(loggerName, [this] {
                           if (_postBuildDone)
                               return;
                           _postBuildDone = true;
                           postBuild();
                       }));
}

RecordView *createRecordView(const std::shared_ptr<KSRecord> &record, bool expanded, QWidget *parent)
{
    RecordView *view = nullptr;
    if (auto task = std::dynamic_pointer_cast<Task>(record))
        view = new TaskView(expanded, task, parent);
    else if (auto project = std::dynamic_pointer_cast<Project>(record))
        view = new ProjectView(expanded, project, parent);
    else if (auto person = std::dynamic_pointer_cast<Person>(record))
        view = new PersonView(expanded, person, parent);
    else if (auto org = std::dynamic_pointer_cast<Organization>(record))
        view = new OrgView(expanded, org, parent);
    else if (auto note = std::dynamic_pointer_cast<Note>(record))
        view = new NoteView(expanded, note, parent);
    else if (auto meeting = std::dynamic_pointer_cast<Meeting>(record))
        view = new MeetingView(expanded, meeting, parent);
    return view;
}

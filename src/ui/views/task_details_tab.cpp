#include "views/task_details_tab.h"

#include "views/card_parts.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "records/index_record.h"
#include "records/search_record.h"
#include "records/task.h"
#include "store/store.h"
#include "util/guard.h"
#include "widgets/date_picker.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/views/titled_card.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString loggerName = QStringLiteral("TaskView");
const QString dateFormat = QStringLiteral("yyyy-MM-dd");

constexpr int fieldHeight = 36;
constexpr int ownerRowHeight = 40;
constexpr int iconSize = 20;

QString formatDate(const std::optional<IsoDateTime> &value)
{
    return value ? value->date().toString(dateFormat) : QString();
}

// A field with its label above it, the way every field of a card is shown.
using cardparts::labelled;

QToolButton *iconButton(const QString &name, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

const QDate DetailsTab::firstDueDate = QDate(2000, 1, 1);
const QDate DetailsTab::lastDueDate = QDate(2100, 1, 1);

std::optional<int> DetailsTab::parseDuration(const QString &text)
{
    if (text.isEmpty())
        return 0;
    static const QRegularExpression number(QStringLiteral("^([+-]?)(?:0x([0-9A-Fa-f]+)|([0-9]+))$"));
    const QRegularExpressionMatch match = number.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const bool hex = match.capturedLength(2) > 0;
    bool ok = false;
    const qlonglong magnitude = (hex ? match.captured(2) : match.captured(3)).toLongLong(&ok, hex ? 16 : 10);
    const qlonglong value = match.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
    // A number the field cannot hold is treated like any other text that is
    // not a day count: nothing is stored.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

DetailsTab::DetailsTab(std::shared_ptr<Task> task, QWidget *parent) : QWidget(parent), _task(std::move(task))
{
    setObjectName(QStringLiteral("DetailsTab"));

    _buildDetailsCard();
    _buildDescriptionCard();

    _completedOnLabel = new QLabel(this);
    _completedOnLabel->setObjectName(QStringLiteral("CompletedOn"));
    _completedOnLabel->setTextFormat(Qt::PlainText);
    _completedOnLabel->setContentsMargins(16, 0, 16, 0);

    // Two columns of equal width whatever their content; each card keeps
    // its own height, at the top.
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(_detailsCard, 0, 0, Qt::AlignTop);
    grid->addWidget(_completedOnLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(_descriptionCard, 0, 1, 2, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    for (QWidget *card : {static_cast<QWidget *>(_detailsCard), static_cast<QWidget *>(_descriptionCard)}) {
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
        card->setMinimumWidth(240);
    }

    // The text fields are filled once, from the task as it is now.
    const std::optional<IsoDateTime> &due = _task->dueDate();
    _dueDateField->setText(formatDate(due));
    const int days = _task->estimatedDurationDays();
    _durationField->setText(days == 0 ? QString() : QString::number(days));
    _descriptionField->setPlainText(_task->description());

    _refresh();
    _applyTheme();
    _connectControls();
}

DetailsTab::~DetailsTab()
{
    // A picker still open would call back into a tab that is gone.
    delete _datePicker;
}

void DetailsTab::_buildDetailsCard()
{
    _detailsCard = new TitledCard(tr("Details"), this);
    _detailsCard->setObjectName(QStringLiteral("DetailsCard"));
    QVBoxLayout *column = _detailsCard->column();

    _completedBox = new QCheckBox(tr("Completed"), _detailsCard);
    _completedBox->setObjectName(QStringLiteral("CompletedBox"));
    column->addWidget(_completedBox);

    _priorityBox = new QComboBox;
    _priorityBox->setObjectName(QStringLiteral("PriorityBox"));
    _priorityBox->setMinimumHeight(fieldHeight);
    for (int priority : {1, 2, 3})
        _priorityBox->addItem(QString::number(priority), priority);
    column->addWidget(labelled(tr("Priority"), _priorityBox, _detailsCard));

    _dueDateField = new QLineEdit;
    _dueDateField->setObjectName(QStringLiteral("DueDateField"));
    _dueDateField->setReadOnly(true);
    _dueDateField->setMinimumHeight(fieldHeight);
    _dueDateField->setCursor(Qt::PointingHandCursor);
    _dueDateField->installEventFilter(this);
    _dueDateAction = _dueDateField->addAction(QIcon(), QLineEdit::TrailingPosition);
    _dueDateAction->setObjectName(QStringLiteral("DueDateAction"));
    _dueDateAction->setToolTip(tr("Choose a date"));
    // The action's text names its icon button for a screen reader.
    _dueDateAction->setText(_dueDateAction->toolTip());
    column->addWidget(labelled(tr("Due Date"), _dueDateField, _detailsCard));

    _durationField = new QLineEdit;
    _durationField->setObjectName(QStringLiteral("DurationField"));
    _durationField->setMinimumHeight(fieldHeight);
    _durationField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(labelled(tr("Estimated Duration (Days)"), _durationField, _detailsCard));

    column->addSpacing(4);
    column->addWidget(TitledCard::subHeading(tr("Owner"), _detailsCard));

    _ownerRow = new QWidget(_detailsCard);
    _ownerRow->setObjectName(QStringLiteral("OwnerRow"));
    _ownerRow->setFixedHeight(ownerRowHeight);
    auto *row = new QHBoxLayout(_ownerRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _noOwnerLabel = new QLabel(tr("No owner selected"), _ownerRow);
    _noOwnerLabel->setObjectName(QStringLiteral("NoOwnerLabel"));
    _ownerSearchButton = iconButton(QStringLiteral("OwnerSearchButton"), tr("Choose an owner"), _ownerRow);
    _ownerTitle = new QPushButton(_ownerRow);
    _ownerTitle->setObjectName(QStringLiteral("OwnerTitle"));
    _ownerTitle->setFlat(true);
    _ownerTitle->setAutoDefault(false);
    _ownerTitle->setCursor(Qt::PointingHandCursor);
    // A long name is cut at the card's edge rather than widening the card.
    _ownerTitle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _ownerTitle->setMinimumWidth(1);
    _ownerDeleteButton = iconButton(QStringLiteral("OwnerDeleteButton"), tr("Remove owner"), _ownerRow);
    row->addWidget(_noOwnerLabel);
    row->addWidget(_ownerSearchButton);
    row->addWidget(_ownerTitle, 1);
    row->addStretch(0);
    row->addWidget(_ownerDeleteButton);
    column->addWidget(_ownerRow);
}

void DetailsTab::_buildDescriptionCard()
{
    _descriptionCard = new TitledCard(tr("Description"), this);
    _descriptionCard->setObjectName(QStringLiteral("DescriptionCard"));
    _descriptionField = new QPlainTextEdit(_descriptionCard);
    _descriptionField->setObjectName(QStringLiteral("DescriptionField"));
    _descriptionField->setAccessibleName(tr("Description"));
    _descriptionField->setFrameShape(QFrame::NoFrame);
    _descriptionField->setPlaceholderText(tr("Add a description"));
    _descriptionField->setTabChangesFocus(true);
    _descriptionField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // No fill of its own: the field is part of the card.
    QPalette palette = _descriptionField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    _descriptionField->setPalette(palette);
    _descriptionField->viewport()->setAutoFillBackground(false);
    _descriptionCard->column()->addWidget(_descriptionField);
    connect(_descriptionField->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this,
            guard(loggerName, [this] { _fitDescription(); }));
    _descriptionField->installEventFilter(this);
    _fitDescription();
}

void DetailsTab::_connectControls()
{
    // clicked and activated come from the user only, so showing the task's
    // values writes nothing back.
    connect(_completedBox, &QCheckBox::clicked, this, guard(loggerName, [this](bool checked) {
                _task->setCompleted(checked);
                if (checked)
                    _task->setCompletedDate(IsoDateTime::now());
                else
                    _task->setCompletedDate(std::nullopt);
                _refresh();
            }));
    connect(_priorityBox, &QComboBox::activated, this, guard(loggerName, [this](int index) {
                const QVariant value = _priorityBox->itemData(index);
                _task->setPriority(value.isValid() ? value.toInt() : 0);
                _refresh();
            }));
    connect(_dueDateAction, &QAction::triggered, this, guard(loggerName, [this] { openDatePicker(); }));
    // textEdited: typing, pasting, cutting and undo, not the first fill.
    connect(_durationField, &QLineEdit::textEdited, this, guard(loggerName, [this](const QString &text) {
                if (const std::optional<int> days = parseDuration(text))
                    _task->setEstimatedDurationDays(*days);
            }));
    connect(_descriptionField, &QPlainTextEdit::textChanged, this, guard(loggerName, [this] {
                const QString text = _descriptionField->toPlainText();
                if (text != _task->description())
                    _task->setDescription(text);
            }));
    connect(_ownerSearchButton, &QToolButton::clicked, this, guard(loggerName, [this] { chooseOwner(); }));
    connect(_ownerTitle, &QPushButton::clicked, this, guard(loggerName, [this] { openOwner(); }));
    connect(_ownerDeleteButton, &QToolButton::clicked, this, guard(loggerName, [this] { removeOwner(); }));

    // The same task may be open in other cards and dialogs: what they change
    // shows here once the task has been saved.
    connect(_task.get(), &KSRecord::changed, this, guard(loggerName, [this] { _refresh(); }));
    followThemeChanges(this, [this] { _applyTheme(); });
}

DatePicker *DetailsTab::datePicker() const
{
    return _datePicker;
}

void DetailsTab::openDatePicker()
{
    if (_datePicker)
        return;
    const std::optional<IsoDateTime> &due = _task->dueDate();
    const QDate initial = due ? due->date() : QDate::currentDate();
    _datePicker = DatePicker::open(_dueDateField, initial, firstDueDate, lastDueDate,
                                   [this](std::optional<QDate> date) {
                                       guarded(loggerName, [&] {
                                           if (!date)
                                               return;
                                           _task->setDueDate(IsoDateTime::local(*date));
                                           _dueDateField->setText(date->toString(dateFormat));
                                           _refresh();
                                       });
                                   });
}

void DetailsTab::chooseOwner()
{
    // The task outlives the tab if the card closes while the dialog is open:
    // the choice still goes into the task.
    SearchRecordDialog::show(
        RecordType::Person,
        [task = _task, tab = QPointer<DetailsTab>(this)](std::optional<SearchRecord> row) {
            guarded(loggerName, [&] {
                if (!row)
                    return;
                auto link = std::make_shared<KSRecordLink>();
                link->setRecordId(row->id);
                link->setRecordType(row->type);
                link->addTag(LinkTag::Owner);
                task->addLink(link);
                if (tab)
                    tab->_refresh();
            });
        },
        this);
}

void DetailsTab::openOwner()
{
    if (!_ownerId.isEmpty())
        RecordViewDialog::show(_ownerId, this);
}

void DetailsTab::removeOwner()
{
    if (_ownerId.isEmpty())
        return;
    _task->removeLink(_ownerId);
    _refresh();
}

bool DetailsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _descriptionField && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent *>(event)->oldSize().width() !=
            static_cast<QResizeEvent *>(event)->size().width())
        // Once the field has laid out its viewport at the new width.
        QTimer::singleShot(0, this, guard(loggerName, [this] { _fitDescription(); }));
    // The due date cannot be typed: a click anywhere on the field opens the
    // picker, as its calendar button does.
    if (watched == _dueDateField && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        guarded(loggerName, [this] { openDatePicker(); });
    // From the keyboard: the keys that open a drop-down list.
    if (watched == _dueDateField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool plain =
            modifiers == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                                            key->key() == Qt::Key_Space || key->key() == Qt::Key_F4);
        const bool altDown = modifiers == Qt::AltModifier && key->key() == Qt::Key_Down;
        if (plain || altDown) {
            guarded(loggerName, [this] { openDatePicker(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DetailsTab::_refresh()
{
    _completedBox->setChecked(_task->completed());

    const int priority = _task->priority();
    const int index = _priorityBox->findData(priority);
    _priorityBox->setCurrentIndex(index);
    // A stored priority outside the three choices selects none and shows
    // the stored number in grey.
    _priorityBox->setPlaceholderText(index < 0 ? QString::number(priority) : QString());

    // The picker is the only way to set the date here; another card may have
    // set it since.
    _dueDateField->setText(formatDate(_task->dueDate()));

    const std::optional<IsoDateTime> &completed = _task->completedDate();
    _completedOnLabel->setVisible(completed.has_value());
    _completedOnLabel->setText(completed ? tr("Completed on: ") + formatDate(completed) : QString());

    _refreshOwner();
}

void DetailsTab::_refreshOwner()
{
    const std::vector<KSRecordLinkPtr> owners = _task->getLinksByTag(LinkTag::Owner);
    const QString id = owners.empty() ? QString() : owners.front()->recordId();
    QString title;
    bool found = false;
    if (!id.isEmpty()) {
        // A failed look-up is logged and leaves the row empty, as a missing
        // owner does.
        guarded(loggerName, [&] {
            if (!AppState::instance().hasStore())
                return;
            if (std::shared_ptr<IndexRecord> row = AppState::instance().store().getIndexRecord(id)) {
                title = row->title();
                found = true;
            }
        });
    }
    _ownerId = found ? id : QString();

    const bool none = id.isEmpty();
    _noOwnerLabel->setVisible(none);
    _ownerSearchButton->setVisible(none);
    _ownerTitle->setVisible(found);
    _ownerDeleteButton->setVisible(found);
    _ownerTitle->setText(title);
    _ownerTitle->setToolTip(found ? title : QString());
}

void DetailsTab::_applyTheme()
{
    const ThemeData &theme = themeData(AppState::instance().themeName());
    const QColor icon = iconColorFor(theme);
    _dueDateAction->setIcon(materialIcon(Icons::calendarToday, icon, iconSize));
    _ownerSearchButton->setIcon(materialIcon(Icons::search, icon, iconSize));
    _ownerDeleteButton->setIcon(materialIcon(Icons::trash, icon, iconSize));
    // Light grey under the name on the light themes; on the dark theme a
    // light grey would swallow the light primary text, so a faint overlay.
    QColor hover = QColor::fromRgb(0xEEEEEE);
    if (theme.isDark()) {
        hover = theme.scheme.onSurface;
        hover.setAlphaF(0.12F);
    }
    _ownerTitle->setStyleSheet(
        QStringLiteral("QPushButton#OwnerTitle { color: %1; background: transparent; border: none; "
                       "border-radius: 4px; padding: 6px 4px; text-align: left; }"
                       "QPushButton#OwnerTitle:hover { background: %2; }")
            .arg(cssColor(theme.scheme.primary), cssColor(hover)));
}

void DetailsTab::_fitDescription()
{
    // The layout of a plain text edit counts its size in lines, but it
    // learns of a new width only when it next lays out the text: a field that
    // became narrower would keep the height of its unwrapped lines and hide
    // the rest. So the wrapped lines are counted at the field's width.
    QTextDocument *document = _descriptionField->document();
    const int width =
        _descriptionField->viewport()->width() - 2 * static_cast<int>(document->documentMargin());
    int lines = static_cast<int>(document->documentLayout()->documentSize().height());
    if (width > 0) {
        lines = 0;
        for (QTextBlock block = document->begin(); block.isValid() && lines <= descriptionMaxLines;
             block = block.next()) {
            // Wrapped as the field wraps it.
            QTextLayout layout(block.text(), _descriptionField->font());
            layout.setTextOption(document->defaultTextOption());
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                ++lines;
            }
            layout.endLayout();
        }
    }
    const int shown = std::clamp(lines, 1, descriptionMaxLines);
    const QMargins margins = _descriptionField->contentsMargins();
    const int height = shown * _descriptionField->fontMetrics().lineSpacing() +
                       2 * static_cast<int>(_descriptionField->document()->documentMargin()) + margins.top() +
                       margins.bottom() + 2;
    if (_descriptionField->height() != height)
        _descriptionField->setFixedHeight(height);
}

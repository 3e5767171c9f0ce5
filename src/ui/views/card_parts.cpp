/*
 * Builds the shared pieces of record cards: themed text and icon buttons, headings, captioned
 * fields, section cards, a description editor that writes back each text change, and the
 * linked-record list with its rows. Colours come from the theme that AppState names at the moment
 * a styling callback runs, and those callbacks are handed to followTheme. LinkedRecordList holds a
 * share of its record and one tag; each rebuild drops its rows and makes one LinkedRecordRow per
 * link, up to linkPageSize. Adding through the search dialog and deleting through a row both
 * change the record and then rebuild. A row looks its target up once, in its constructor, and
 * opens it on a left click released inside it.
 */
#include "views/card_parts.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "records/index_record.h"
#include "records/ks_record.h"
#include "store/store.h"
#include "util/guard.h"
#include "views/linked_records_dialog.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_records_dialog.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Rows log under this name; LinkedRecordList and descriptionCard take their logger name from the
// caller.
const QString loggerName = QStringLiteral("RecordView");

// Looked up on every call rather than kept, so a restyle after a theme switch gets the new
// colours.
const ThemeData &currentTheme()
{
    return themeData(AppState::instance().themeName());
}

// The colour is taken by value, so the caller's copy keeps its alpha; alpha runs from 0 (clear) to
// 1 (opaque), so 0.10 gives a tenth-strength tint.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

namespace cardparts {

QString descriptionPlaceholder()
{
    // All of this file's strings share the "CardParts" translation context.
    return QCoreApplication::translate("CardParts", "Add a description");
}

QColor iconColour()
{
    return iconColorFor(currentTheme());
}

QColor linkColour()
{
    return currentTheme().scheme.primary;
}

QWidget *labelled(const QString &caption, QWidget *field, QWidget *parent, QLabel *hint)
{
    // The returned box is what the caller puts in its layout, not the field.
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new QLabel(caption, box);
    label->setObjectName(QStringLiteral("FieldLabel"));
    // The palette's placeholder grey reads well on the card in every theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    // The caption names the field for the keyboard (a mnemonic) and for a
    // screen reader; a row of a field and its buttons is named by its field.
    QWidget *named = field;
    // Only direct children are searched, in creation order; if none takes Tab focus, the field
    // itself stays the buddy.
    if (field->focusPolicy() == Qt::NoFocus) {
        for (QWidget *child : field->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->focusPolicy() & Qt::TabFocus) {
                named = child;
                break;
            }
        }
    }
    label->setBuddy(named);
    // A name the caller set already, such as an icon button's tooltip, is kept; the caption only
    // fills an empty one.
    if (named->accessibleName().isEmpty())
        named->setAccessibleName(caption);
    // Reparenting moves ownership of the field to the box, wherever it was created.
    field->setParent(box);
    column->addWidget(label);
    column->addWidget(field);
    // A hint under the field, such as "Required".
    if (hint)
        column->addWidget(hint);
    return box;
}

QFrame *sectionCard(QWidget *parent, QVBoxLayout **column, const QString &objectName)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    // The application's style sheet gives cards the theme's card colour and
    // rounded corners.
    card->setProperty("card", true);
    useThemeStyle(card);
    auto *layout = new QVBoxLayout(card);
    // As TitledCard, the task card's sections.
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);
    // column may be null when the caller needs only the frame.
    if (column)
        *column = layout;
    return card;
}

QFrame *descriptionCard(QWidget *parent, const QString &text, std::function<void(const QString &)> write,
                        const QString &loggerName, QPlainTextEdit **field)
{
    // Never null after sectionCard, because its address is passed.
    QVBoxLayout *column = nullptr;
    QFrame *card = sectionCard(parent, &column, QStringLiteral("DescriptionCard"));
    column->addWidget(heading(QCoreApplication::translate("CardParts", "Description"), card));
    auto *edit = new QPlainTextEdit(card);
    edit->setObjectName(QStringLiteral("DescriptionField"));
    edit->setAccessibleName(QCoreApplication::translate("CardParts", "Description"));
    edit->setFrameShape(QFrame::NoFrame);
    // The text is set before textChanged is connected below, so filling the field does not call
    // write with an unchanged text.
    edit->setPlainText(text);
    edit->setPlaceholderText(descriptionPlaceholder());
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    // Stretch factor 1 gives the editor the card's spare height under the heading.
    column->addWidget(edit, 1);
    // The card is the connection's context, so the connection ends with the card; write is moved
    // into the lambda, which reads the editor's whole text on every change.
    QObject::connect(edit, &QPlainTextEdit::textChanged, card,
                     guard(loggerName, [edit, write = std::move(write)] { write(edit->toPlainText()); }));
    if (field)
        *field = edit;
    return card;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("SectionHeading"));
    // Starts from the label's own font, so only the size (18 pt) and weight change.
    QFont font = label->font();
    font.setPointSize(18);
    font.setBold(true);
    label->setFont(font);
    // The card's border rule must not draw a frame around the heading.
    label->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    return label;
}

QToolButton *textButton(const QString &text, QWidget *parent)
{
    // A tool button: it never becomes a dialog's default button, and the
    // dialogs' own buttons stay the only push buttons in them.
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCursor(Qt::PointingHandCursor);
    // The style sheet is built inside the callback, so its colours come from currentTheme each
    // time the callback runs, not from the theme at creation.
    followTheme(button, [button] {
        const ThemeData &theme = currentTheme();
        button->setStyleSheet(
            QStringLiteral(
                "QToolButton { color: %1; background: transparent; border: none; border-radius: 16px; "
                "padding: 6px 14px; font-weight: 600; }"
                "QToolButton:hover { background-color: %2; }")
                .arg(cssColor(theme.scheme.primary), cssColor(withAlpha(theme.scheme.primary, 0.10))));
    });
    return button;
}

QToolButton *showAllButton(QWidget *parent)
{
    // Empty and hidden until updateShowAll sets its text and visibility.
    QToolButton *button = textButton(QString(), parent);
    button->setObjectName(QStringLiteral("ShowAll"));
    button->hide();
    return button;
}

void updateShowAll(QToolButton *button, qsizetype total)
{
    // With linkPageSize 50, a total of 50 keeps the button hidden and 51 shows "Show all (51)";
    // the text is set even while hidden.
    button->setText(QCoreApplication::translate("CardParts", "Show all (%1)").arg(total));
    button->setVisible(total > linkPageSize);
}

QToolButton *iconButton(const QString &ligature, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // Auto-raise keeps the button flat until the pointer is over it.
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    // The icon says nothing to a screen reader: the tooltip names it.
    button->setAccessibleName(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(20, 20));
    // The ligature is captured by value, so the callback can build the 20 px icon again on its
    // own.
    followTheme(button, [button, ligature] { button->setIcon(materialIcon(ligature, iconColour(), 20)); });
    return button;
}

} // namespace cardparts

LinkedRecordRow::LinkedRecordRow(const QString &targetId, std::function<void()> onDelete, QWidget *parent)
    : QFrame(parent), _targetId(targetId)
{
    setObjectName(QStringLiteral("LinkedRecordRow"));
    setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 2, 2);
    row->setSpacing(4);

    std::shared_ptr<IndexRecord> target;
    // Errors from the store are logged by guarded; target then stays null and the row is treated
    // as missing.
    guarded(loggerName, [&] { target = AppState::instance().store().getIndexRecord(targetId); });
    _found = static_cast<bool>(target);
    if (!_found) {
        // An empty row: nothing to show, nothing to open or delete.
        setFixedHeight(0);
        return;
    }
    setMinimumHeight(36);
    _title = new QLabel(target->title(), this);
    _title->setObjectName(QStringLiteral("LinkedRecordTitle"));
    // Plain text, so a title containing markup characters shows as typed.
    _title->setTextFormat(Qt::PlainText);
    // A minimum of 1 lets a long title shrink with the card instead of widening it.
    _title->setMinimumWidth(1);
    row->addWidget(_title, 1);
    _delete = cardparts::iconButton(QStringLiteral("delete"), tr("Delete"), this);
    _delete->setObjectName(QStringLiteral("LinkedRecordDelete"));
    // onDelete may be empty; the click then does nothing.
    connect(_delete, &QToolButton::clicked, this, guard(loggerName, [onDelete = std::move(onDelete)] {
                if (onDelete)
                    onDelete();
            }));
    row->addWidget(_delete);
    setCursor(Qt::PointingHandCursor);
    // The callback reapplies the stored hover state instead of resetting it, so a row under the
    // pointer keeps its tint in the new theme.
    followTheme(this, [this] { _setHovered(_hovered); });
}

void LinkedRecordRow::_setHovered(bool hovered)
{
    // Both style sheets are set again on each call so they use the theme in force; this is reached
    // only for found rows, the only ones that have a _title.
    _hovered = hovered;
    const QColor background =
        hovered ? withAlpha(currentTheme().scheme.onSurface, 0.08) : QColor(Qt::transparent);
    setStyleSheet(
        QStringLiteral("QFrame#LinkedRecordRow { background-color: %1; border: none; border-radius: 6px; }")
            .arg(cssColor(background)));
    // A title that opens its record looks like the task card's owner.
    _title->setStyleSheet(QStringLiteral("border: none; background: transparent; color: %1;")
                              .arg(cssColor(cardparts::linkColour())));
}

void LinkedRecordRow::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    // A missing row has no title and never changes its look.
    if (_found)
        _setHovered(true);
}

void LinkedRecordRow::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    if (_found)
        _setHovered(false);
}

void LinkedRecordRow::mousePressEvent(QMouseEvent *event)
{
    // Accepted, so that the release comes back to this row.
    if (_found && event->button() == Qt::LeftButton)
        event->accept();
    else
        QFrame::mousePressEvent(event);
}

void LinkedRecordRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A press that leaves the row before its release opens nothing; position() is in the row's own
    // coordinates, which is what rect() tests.
    if (!_found || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    const QString id = _targetId;
    guarded(loggerName, [id] { RecordViewDialog::show(id); });
}

LinkedRecordList::LinkedRecordList(std::shared_ptr<KSRecord> record, const QString &tag, const QString &title,
                                   const QString &loggerName, QWidget *parent)
    : QWidget(parent), _record(std::move(record)), _tag(tag), _loggerName(loggerName)
{
    setObjectName(QStringLiteral("LinkedRecordList"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    QFrame *card = cardparts::sectionCard(this, &column, QStringLiteral("LinkedRecordCard"));
    outer->addWidget(card);

    auto *headingRow = new QHBoxLayout;
    _title = cardparts::heading(title, card);
    headingRow->addWidget(_title, 1);
    _add = cardparts::textButton(tr("Add"), card);
    _add->setObjectName(QStringLiteral("LinkedRecordAdd"));
    headingRow->addWidget(_add);
    column->addLayout(headingRow);

    auto *scroll = new QScrollArea(card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // Made without a parent; setWidget below gives it to the scroll area.
    _rowsHost = new QWidget;
    _rowsHost->setObjectName(QStringLiteral("LinkedRecordRows"));
    _rowsHost->setStyleSheet(QStringLiteral("QWidget#LinkedRecordRows { background: transparent; }"));
    _rows = new QVBoxLayout(_rowsHost);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(2);
    // The stretch stays the last item: rebuild inserts rows before it, so rows pack at the top.
    _rows->addStretch(1);
    scroll->setWidget(_rowsHost);
    // The viewport paints no background, so the card colour shows behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    _showAll = cardparts::showAllButton(card);
    column->addWidget(_showAll, 0, Qt::AlignLeft);
    connect(_showAll, &QToolButton::clicked, this, guard(_loggerName, [this] { showAll(); }));

    connect(_add, &QToolButton::clicked, this, guard(_loggerName, [this] {
                // The dialog may outlive the list; the QPointer turns the callback into a no-op
                // once the list is gone, and an empty optional adds nothing.
                QPointer<LinkedRecordList> self(this);
                SearchRecordsDialog::show([self](std::optional<std::vector<SearchRecord>> chosen) {
                    if (self && chosen)
                        guarded(self->_loggerName, [&] { self->addChosen(*chosen); });
                });
            }));
    // Any change the record signals rebuilds the list.
    connect(_record.get(), &KSRecord::changed, this, guard(_loggerName, [this] { rebuild(); }));
    rebuild();
}

QList<LinkedRecordRow *> LinkedRecordList::rows() const
{
    QList<LinkedRecordRow *> result;
    // The trailing stretch has no widget and is skipped by the cast.
    for (int i = 0; i < _rows->count(); ++i) {
        if (auto *row = qobject_cast<LinkedRecordRow *>(_rows->itemAt(i)->widget()))
            result.append(row);
    }
    return result;
}

void LinkedRecordList::addChosen(const std::vector<SearchRecord> &chosen)
{
    // An empty choice returns before any rebuild.
    if (chosen.empty())
        return;
    for (const SearchRecord &row : chosen) {
        getLogger(_loggerName).info(QStringLiteral("Selected ID: ") + row.id);
        auto link = std::make_shared<KSRecordLink>();
        link->setRecordId(row.id);
        link->setRecordType(row.type);
        // Each new link carries this list's tag, so getLinksByTag finds it on the next rebuild.
        link->addTag(_tag);
        _record->addLink(link);
    }
    // One rebuild after all chosen links are added.
    rebuild();
}

void LinkedRecordList::showAll()
{
    QStringList ids;
    // Every tagged link, not only the first linkPageSize shown as rows.
    for (const KSRecordLinkPtr &link : _record->getLinksByTag(_tag))
        ids.append(link->recordId());
    LinkedRecordsDialog::show(_title->text(), std::move(ids), this);
}

void LinkedRecordList::rebuild()
{
    // The rows shown are few and made anew; the index is asked only for them.
    while (_rows->count() > 1) {
        QLayoutItem *item = _rows->takeAt(0);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Deletes only the layout item; its widget was handed to deleteLater above.
        delete item;
    }
    const std::vector<KSRecordLinkPtr> links = _record->getLinksByTag(_tag);
    // The total counts every tagged link, missing targets included.
    cardparts::updateShowAll(_showAll, static_cast<qsizetype>(links.size()));
    int at = 0;
    for (const KSRecordLinkPtr &link : links) {
        // With 120 links, rows are made for links 0 to 49 and the button reads "Show all (120)".
        if (at == cardparts::linkPageSize)
            break;
        const QString targetId = link->recordId();
        QPointer<LinkedRecordList> self(this);
        auto *row = new LinkedRecordRow(
            targetId,
            [self, targetId] {
                if (!self)
                    return;
                // Every link to that record goes, whatever its tags; the
                // record is stored at once.
                self->_record->removeLink(targetId);
                self->rebuild();
            },
            _rowsHost);
        // at counts rows already inserted, missing ones included, so each goes just before the
        // stretch.
        _rows->insertWidget(at++, row);
    }
}

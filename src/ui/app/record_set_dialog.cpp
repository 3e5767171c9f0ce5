#include "record_set_dialog.h"

#include "app/app_config.h"
#include "app/app_state.h"
#include "app/missing_folder_sheet.h"
#include "app/theme_follower.h"
#include "util/guard.h"
#include "widgets/rounded_sheet.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

RecordSetDialog::RecordSetDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RecordSetDialog"));
    setWindowTitle(tr("Record Set"));
    setModal(true);
    setFixedSize(350, 200);
    setAccessibleName(tr("Select Record Set"));
    // A rounded sheet over the dimmed window, like the settings dialog: a
    // plain frameless panel would melt into the page behind it.
    makeRoundedSheet(this, 16);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("RecordSetPanel"));
    // 200 wide unless the title needs more: a headline cut at both ends
    // ("elect Record S") is no title.
    panel->setMinimumWidth(200);
    panel->setFixedHeight(150);
    panel->setStyleSheet(QStringLiteral("QFrame#RecordSetPanel { border-radius: 4px; }"));
    outer->addWidget(panel, 0, Qt::AlignCenter);

    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(16);
    column->addStretch(1);
    auto *title = new QLabel(tr("Select Record Set"), panel);
    title->setProperty("headline", QStringLiteral("medium"));
    useThemeStyle(title);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    _selector = new QComboBox(panel);
    _selector->setObjectName(QStringLiteral("RecordSetSelector"));
    _selector->setAccessibleName(tr("Record set"));
    column->addWidget(_selector);
    column->addStretch(1);

    _loadRecordSets();
    // activated fires for every choice, also of the record set already current.
    connect(_selector, &QComboBox::activated, this, guard(QStringLiteral("Main"), [this](int index) {
                _onRecordSetChanged(_selector->itemData(index).toString());
            }));
}

void RecordSetDialog::_loadRecordSets()
{
    _selector->clear();
    const auto &sets = AppConfig::recordSets();
    for (const RecordSet &set : sets)
        _selector->addItem(set.name, set.id);
    if (!sets.empty())
        _selectedRecordSetId = AppConfig::currentRecordSetId();
    _selector->setCurrentIndex(_selector->findData(_selectedRecordSetId));
}

void RecordSetDialog::_onRecordSetChanged(const QString &id)
{
    _selectedRecordSetId = id;
    const QString previousId = AppConfig::currentRecordSetId();
    const QString previousTitle = parentWidget() ? parentWidget()->window()->windowTitle() : QString();
    AppConfig::setCurrentRecordSet(id);
    QString name;
    if (const auto set = AppConfig::findRecordSet(id))
        name = set->name;
    QPointer<QWidget> top = parentWidget() ? parentWidget()->window() : nullptr;
    // The title and the dialog follow the choice even if the record set then
    // fails to open; that failure reaches the error banner.
    if (top)
        top->setWindowTitle(QStringLiteral("Tessary - ") + name);
    accept();

    const RecordSet set = AppConfig::currentRecordSet();
    if (!MissingFolderSheet::folderIsMissing(set)) {
        guarded(QStringLiteral("Main"), [] { AppState::instance().updateStore(); });
        return;
    }
    // Opening would make an empty set in place of the missing folder; the
    // person decides. Dismissing the question keeps the set that is open.
    MissingFolderSheet::show(
        set,
        [top, previousId, previousTitle](bool ready) {
            if (ready) {
                AppState::instance().updateStore();
                return;
            }
            if (AppConfig::findRecordSet(previousId))
                AppConfig::setCurrentRecordSet(previousId);
            if (top)
                top->setWindowTitle(previousTitle);
        },
        top);
}

/*
 * Builds the settings dialog: a frameless rounded sheet with a title bar, its own close button and
 * three tabs. The General tab holds the theme, index rebuild and import; the Record Sets tab holds
 * the record-set entries; the About tab holds the version and acknowledgments. While it is shown,
 * the dialog filters every application event so that a click on the window behind it closes it.
 * GeneralTab starts or follows the single index rebuild and the import jobs, showing progress in
 * bars and their ends in message bars. A file-scope pointer records which tab follows the rebuild.
 * RecordSetTab edits the configured sets through AppConfig and rebuilds its selector after each
 * change.
 */
#include "app/app_config_dialog.h"

#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/app_version.h"
#include "app/export_panel.h"
#include "app/icons.h"
#include "app/import_job.h"
#include "app/index_rebuild.h"
#include "app/record_set_folder.h"
#include "app/theme_follower.h"
#include "store/index_builder.h"
#include "store/store.h"
#include "util/guard.h"
#include "util/uuid.h"
#include "widgets/message_bar.h"
#include "widgets/rounded_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so the guarded slots share one string built on first use.
const QString &loggerName()
{
    static const QString name = QStringLiteral("Main");
    return name;
}

// Margin in pixels around each tab's content and at the title bar's sides.
constexpr int innerMargin = 16;

QLabel *headline(const QString &text, const QString &size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The theme's style sheet sizes and colours headlines by this property.
    label->setProperty("headline", size);
    useThemeStyle(label);
    return label;
}

// The dialog's raised buttons share one size, so that a row of them lines up.
QPushButton *raisedButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // At least 96 by 36 pixels, so buttons with short labels still come out the same size.
    button->setMinimumSize(96, 36);
    return button;
}

QLabel *bodyText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 14px;"));
    return label;
}

// The export button with its progress, below the index: writing the record
// set out is, like the index, work on the whole set.
void addExportRow(QVBoxLayout *column, QWidget *parent)
{
    column->addSpacing(32);
    // Left alignment keeps the panel at its own width instead of filling the column.
    column->addWidget(new ExportPanel(parent), 0, Qt::AlignLeft);
}

QString themeLabel(const QString &name)
{
    // QT_TRANSLATE_NOOP marks these names for translation in the GeneralTab context while the
    // array keeps the plain English keys.
    static const char *const labels[] = {
        QT_TRANSLATE_NOOP("GeneralTab", "blue"), QT_TRANSLATE_NOOP("GeneralTab", "green"),
        QT_TRANSLATE_NOOP("GeneralTab", "red"),  QT_TRANSLATE_NOOP("GeneralTab", "purple"),
        QT_TRANSLATE_NOOP("GeneralTab", "dark"),
    };
    // Only these five names get a translated label; any other theme name is shown as it is.
    for (const char *label : labels) {
        if (name == QLatin1String(label))
            return QCoreApplication::translate("GeneralTab", label);
    }
    return name;
}

// The tab that follows the running rebuild (IndexRebuild), where its end is
// reported while its dialog is open.
QPointer<GeneralTab> g_follower;

} // namespace

// ---------------------------------------------------------------------------
// AppConfigDialog

AppConfigDialog::AppConfigDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AppConfigDialog"));
    setWindowTitle(tr("App Configuration"));
    // Modal, which _isOutsideClick relies on when it compares the active modal widget with this
    // dialog.
    setModal(true);
    resize(800, 600);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("TitleBar"));
    useThemeStyle(titleBar);
    // A plain QWidget paints a style-sheet background only with WA_StyledBackground set.
    titleBar->setAttribute(Qt::WA_StyledBackground, true);
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(innerMargin, 14, innerMargin, 14);
    auto *title = new QLabel(tr("App Configuration"), titleBar);
    title->setObjectName(QStringLiteral("DialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 22px;"));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    // The sheet has no system frame, so it brings its own way to close.
    auto *closeButton = new QToolButton(titleBar);
    closeButton->setObjectName(QStringLiteral("CloseSettings"));
    closeButton->setAutoRaise(true);
    closeButton->setToolTip(tr("Close (Esc)"));
    closeButton->setIconSize(QSize(24, 24));
    closeButton->setAccessibleName(tr("Close"));
    // Every icon follows a theme chosen while the sheet is open.
    const auto paintCloseIcon = [closeButton] {
        closeButton->setIcon(
            materialIcon(Icons::close, iconColorFor(themeData(AppState::instance().themeName())), 24));
    };
    paintCloseIcon();
    AppState::instance().addThemeListener(paintCloseIcon, closeButton);
    // The close button rejects the dialog, the same result as Esc.
    connect(closeButton, &QToolButton::clicked, this, [this] { reject(); });
    titleRow->addWidget(closeButton);
    column->addWidget(titleBar);
    makeRoundedSheet(this, 16);

    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("SettingsTabs"));
    // Document mode draws the tabs without a frame around the page.
    _tabs->setDocumentMode(true);
    _tabs->addTab(new GeneralTab(_tabs), tr("General"));
    _tabs->addTab(new RecordSetTab(_tabs), tr("Record Sets"));
    _tabs->addTab(new AboutTab(_tabs), tr("About"));
    _tabs->setCurrentIndex(0);
    column->addWidget(_tabs, 1);
}

void AppConfigDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The flag pairs each install of the application-wide filter with one removal in hideEvent.
    if (!_watching) {
        qApp->installEventFilter(this);
        _watching = true;
    }
}

void AppConfigDialog::hideEvent(QHideEvent *event)
{
    // Removed before the base class hides the dialog, so events from then on no longer reach the
    // filter.
    if (_watching) {
        qApp->removeEventFilter(this);
        _watching = false;
    }
    QDialog::hideEvent(event);
}

// Tells whether an event means the user clicked the window the dialog was opened over. That is a
// mouse press on any widget of that window, or that window becoming active while the pointer is
// over it and off the dialog.
bool AppConfigDialog::_isOutsideClick(QObject *watched, QEvent *event) const
{
    // Every event of the application passes here while the dialog is open.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::WindowActivate)
        return false;
    // The window behind is the top-level window of the dialog's parent; with no parent, nothing
    // counts as outside.
    QWidget *behind = parentWidget() ? parentWidget()->window() : nullptr;
    // While a dialog of its own (the directory picker) is on top, a click
    // elsewhere belongs to that dialog.
    if (!behind || !isVisible() || QApplication::activeModalWidget() != this)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *widget = qobject_cast<const QWidget *>(watched);
        // Presses on the widgets of any other window, the dialog's own included, do not count.
        return widget && widget->window() == behind;
    }
    // Qt does not deliver clicks to a window blocked by a modal dialog, but on
    // some desktops the click still activates that window. The pointer must be
    // over that window and off the dialog, so switching windows with the
    // keyboard while the pointer rests on the dialog leaves it open. Only
    // once the dialog has been active: the click on the gear that opened it
    // may activate the window behind after the dialog is already shown.
    if (event->type() == QEvent::WindowActivate && watched == behind && _wasActive) {
        const QPoint cursor = QCursor::pos();
        // Both frame geometries and QCursor::pos() are in global screen coordinates.
        return behind->frameGeometry().contains(cursor) && !frameGeometry().contains(cursor);
    }
    return false;
}

bool AppConfigDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Marks the dialog's first activation, which _isOutsideClick needs before it treats activation
    // of the window behind as a click. The flag is never cleared here.
    if (watched == this && event->type() == QEvent::WindowActivate)
        _wasActive = true;
    if (_isOutsideClick(watched, event)) {
        reject();
        // The click only closes the dialog; it does not reach the window behind.
        return event->type() == QEvent::MouseButtonPress;
    }
    // Any other event passes on unchanged.
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// GeneralTab

GeneralTab::GeneralTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GeneralTab"));
    const QString inForce = AppState::instance().themeName();
    // Falls back to "blue" when the theme in force is not one of the known names, so the selector
    // has an entry to select.
    _selectedTheme = AppState::themeNames().contains(inForce) ? inForce : QStringLiteral("blue");

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(innerMargin, innerMargin, innerMargin, innerMargin);
    column->setSpacing(0);

    column->addWidget(headline(tr("Select Theme"), QStringLiteral("medium"), this), 0, Qt::AlignLeft);
    column->addSpacing(16);

    _themeSelector = new QComboBox(this);
    _themeSelector->setObjectName(QStringLiteral("ThemeSelector"));
    _themeSelector->setAccessibleName(tr("Select Theme"));
    _themeSelector->setMinimumWidth(200);
    // The names are keys; the list shows them in the user's language.
    for (const QString &name : AppState::themeNames())
        _themeSelector->addItem(themeLabel(name), name);
    // Set before the signal is connected, so filling and selecting do not apply the theme a second
    // time.
    _themeSelector->setCurrentIndex(_themeSelector->findData(_selectedTheme));
    connect(_themeSelector, &QComboBox::currentIndexChanged, this, guard(loggerName(), [this](int index) {
                _onThemeChanged(_themeSelector->itemData(index).toString());
            }));
    column->addWidget(_themeSelector, 0, Qt::AlignLeft);
    column->addSpacing(32);

    _buildButton = raisedButton(tr("Build Index"), QStringLiteral("BuildIndexButton"), this);
    connect(_buildButton, &QPushButton::clicked, this,
            guard(loggerName(), [this](bool) { _onBuildIndex(); }));
    column->addWidget(_buildButton, 0, Qt::AlignLeft);
    column->addSpacing(16);

    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("BuildProgress"));
    _progress->setFixedWidth(320);
    // "%v / %m" shows done over total, for example "12 / 40".
    _progress->setFormat(QStringLiteral("%v / %m"));
    _progress->hide();
    column->addWidget(_progress, 0, Qt::AlignLeft);
    addExportRow(column, this);
    _addImport(column);
    column->addStretch(1);

    // A rebuild already running when the dialog opens is followed at once: the button is disabled
    // and the bar shows its progress.
    if (IndexBuildJob *job = IndexRebuild::running())
        _follow(job);
}

void GeneralTab::_onThemeChanged(const QString &name)
{
    // An item with no key, as when nothing is selected, changes nothing.
    if (name.isEmpty())
        return;
    _selectedTheme = name;
    AppState::instance().setThemeData(name);
}

void GeneralTab::_onBuildIndex()
{
    // One rebuild runs at a time; a click while one runs does nothing.
    if (IndexRebuild::running())
        return;
    QWidget *dialog = window();
    // A QPointer, so the host callback sees null if the window behind is destroyed before the
    // rebuild ends.
    QPointer<QWidget> behind = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // Reported where the user looks when it ends: the settings dialog that
    // follows the rebuild, else the window it was opened from.
    IndexBuildJob *job = IndexRebuild::start([behind]() -> QWidget * {
        // g_follower is a QPointer, so it turns null once the following tab is destroyed, and the
        // callback moves on to the window behind.
        if (g_follower && g_follower->window()->isVisible())
            return g_follower->window();
        if (behind && behind->isVisible())
            return behind;
        return nullptr;
    });
    MessageBar::show(dialog, tr("Index building started!"));
    _follow(job);
}

void GeneralTab::_follow(IndexBuildJob *job)
{
    // The newest tab to follow the rebuild is the one whose dialog is told of its end.
    g_follower = this;
    _buildButton->setEnabled(false);
    _progress->setRange(0, 0); // busy until the first report of progress
    _progress->show();
    // With this tab as the connection's context, the connections end when the tab is destroyed, so
    // a closed dialog is not touched by a rebuild that goes on running.
    connect(job, &IndexBuildJob::progress, this,
            guard(loggerName(), [this](int done, int total) { _onBuildProgress(done, total); }));
    connect(job, &IndexBuildJob::finished, this,
            guard(loggerName(), [this](const IndexBuildReport &) { _onBuildFinished(); }));
}

void GeneralTab::_onBuildProgress(int done, int total)
{
    // The range is set before the value, because QProgressBar ignores a value outside its current
    // range.
    _progress->setRange(0, total);
    _progress->setValue(done);
}

void GeneralTab::_onBuildFinished()
{
    _progress->hide();
    _buildButton->setEnabled(true);
}

// When a test sets this, it stands in for the file dialog; an empty optional means the choice was
// cancelled.
std::function<std::optional<QString>()> GeneralTab::importFilePickerForTesting;

void GeneralTab::_addImport(QVBoxLayout *column)
{
    column->addSpacing(32);
    _importButton = raisedButton(tr("Import…"), QStringLiteral("ImportButton"), this);
    _importButton->setToolTip(
        tr("Import people from a vCard file, meetings and tasks from an iCalendar file"));
    connect(_importButton, &QPushButton::clicked, this, guard(loggerName(), [this](bool) { _onImport(); }));
    column->addWidget(_importButton, 0, Qt::AlignLeft);
    column->addSpacing(16);
    _importProgress = new QProgressBar(this);
    _importProgress->setObjectName(QStringLiteral("ImportProgress"));
    _importProgress->setFixedWidth(320);
    _importProgress->setFormat(QStringLiteral("%v / %m"));
    _importProgress->hide();
    column->addWidget(_importProgress, 0, Qt::AlignLeft);
}

void GeneralTab::_onImport()
{
    if (importFilePickerForTesting) {
        // The test hook's answer starts the import at once, without any dialog.
        if (const std::optional<QString> path = importFilePickerForTesting())
            _startImport(*path);
        return;
    }
    // open() shows the picker window-modal and returns at once; the choice arrives through
    // fileSelected, and WA_DeleteOnClose frees the picker when it closes.
    auto *picker =
        new QFileDialog(this, tr("Import"), QDir::homePath(),
                        tr("vCard and iCalendar files (*.vcf *.vcard *.ics *.ical);;All files (*)"));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    connect(picker, &QFileDialog::fileSelected, this,
            guard(loggerName(), [this](const QString &path) { _startImport(path); }));
    picker->open();
}

void GeneralTab::_startImport(const QString &path)
{
    std::shared_ptr<Store> store = AppState::instance().storePtr();
    // Nothing starts without an open store or with an empty path.
    if (!store || path.isEmpty())
        return;
    QWidget *dialog = window();
    QPointer<QWidget> behind = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // Watched so the end report can tell whether this dialog still exists and is shown.
    QPointer<QWidget> dialogWatch = dialog;
    ImportJob *job = ImportJob::start(path, std::move(store));
    _importButton->setEnabled(false);
    // Busy until the first progress report, as with the index bar.
    _importProgress->setRange(0, 0);
    _importProgress->show();
    connect(job, &ImportJob::progress, this, [this](int done, int total) {
        _importProgress->setRange(0, total);
        _importProgress->setValue(done);
    });
    connect(job, &ImportJob::finished, this, [this] {
        _importProgress->hide();
        _importButton->setEnabled(true);
    });
    // The end is told where the user looks then: this dialog, or the window
    // behind it once the dialog is closed.
    connect(
        job, &ImportJob::finished, qApp,
        [dialogWatch, behind, fileName = QFileInfo(path).fileName()](const exchange::ImportReport &report) {
            // Prefers the dialog while it is visible, and otherwise uses the window behind; if
            // both are gone, nothing is shown.
            QWidget *host = dialogWatch && dialogWatch->isVisible() ? dialogWatch.data() : behind.data();
            if (host)
                MessageBar::show(host, ImportJob::finishedMessage(fileName, report));
        });
}

// ---------------------------------------------------------------------------
// RecordSetTab

std::function<std::optional<QString>()> RecordSetTab::directoryPickerForTesting;

RecordSetTab::RecordSetTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RecordSetTab"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(innerMargin, innerMargin, innerMargin, innerMargin);
    column->setSpacing(0);

    column->addWidget(headline(tr("Select Record Set"), QStringLiteral("medium"), this), 0, Qt::AlignLeft);
    column->addSpacing(16);

    _selector = new QComboBox(this);
    _selector->setObjectName(QStringLiteral("RecordSetSelector"));
    _selector->setAccessibleName(tr("Select Record Set"));
    _selector->setMinimumWidth(240);
    // The box widens to fit the longest record-set name.
    _selector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(_selector, &QComboBox::currentIndexChanged, this, guard(loggerName(), [this](int index) {
                // An index of -1 means no entry and selects nothing.
                if (index >= 0)
                    _onRecordSetChanged(_selector->itemData(index).toString());
            }));
    column->addWidget(_selector, 0, Qt::AlignLeft);
    column->addSpacing(16);

    auto *nameLabel = new QLabel(tr("Name"), this);
    _nameController = new QLineEdit(this);
    _nameController->setObjectName(QStringLiteral("NameField"));
    _nameController->setAccessibleName(tr("Name"));
    _nameController->setPlaceholderText(tr("Name"));
    nameLabel->setBuddy(_nameController);
    column->addWidget(nameLabel);
    column->addSpacing(4);
    column->addWidget(_nameController);
    column->addSpacing(16);

    auto *pathLabel = new QLabel(tr("Path"), this);
    _pathController = new QLineEdit(this);
    _pathController->setObjectName(QStringLiteral("PathField"));
    _pathController->setAccessibleName(tr("Path"));
    _pathController->setPlaceholderText(tr("Path"));
    pathLabel->setBuddy(_pathController);
    _pickButton = new QToolButton(this);
    _pickButton->setObjectName(QStringLiteral("PickDirectoryButton"));
    _pickButton->setToolTip(tr("Choose a directory"));
    _pickButton->setAccessibleName(tr("Choose a directory"));
    _pickButton->setAutoRaise(true);
    _pickButton->setIconSize(QSize(24, 24));
    // Painted once here, then again by the theme listener below whenever the theme changes.
    _pickButton->setIcon(
        materialIcon(Icons::folderOpen, iconColorFor(themeData(AppState::instance().themeName())), 24));
    connect(_pickButton, &QToolButton::clicked, this,
            guard(loggerName(), [this](bool) { _onPickDirectory(); }));
    column->addWidget(pathLabel);
    column->addSpacing(4);
    auto *pathRow = new QHBoxLayout();
    pathRow->setSpacing(8);
    pathRow->addWidget(_pathController, 1);
    pathRow->addWidget(_pickButton);
    column->addLayout(pathRow);
    column->addSpacing(16);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(16);
    _saveButton = raisedButton(tr("Save"), QStringLiteral("SaveButton"), this);
    _createButton = raisedButton(tr("Create New"), QStringLiteral("CreateNewButton"), this);
    _deleteButton = raisedButton(tr("Delete"), QStringLiteral("DeleteButton"), this);
    // Grey while deleting would be refused; the button still takes clicks.
    _deleteButton->setStyleSheet(
        QStringLiteral("QPushButton[greyed=\"true\"] { background-color: #BDBDBD; color: #616161;"
                       " border: 1px solid #9E9E9E; border-radius: 4px; padding: 0px 16px; }"));
    connect(_saveButton, &QPushButton::clicked, this, guard(loggerName(), [this](bool) { _onSave(); }));
    connect(_createButton, &QPushButton::clicked, this,
            guard(loggerName(), [this](bool) { _onCreateNew(); }));
    connect(_deleteButton, &QPushButton::clicked, this, guard(loggerName(), [this](bool) { _onDelete(); }));
    buttons->addWidget(_saveButton);
    buttons->addWidget(_createButton);
    buttons->addWidget(_deleteButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    // The folder icon follows the theme while the dialog is open.
    AppState::instance().addThemeListener(
        [this]() {
            // Wrapped in guarded(), so an exception while painting the icon stops in the log
            // instead of unwinding into the caller.
            guarded(loggerName(), [this]() {
                _pickButton->setIcon(materialIcon(
                    Icons::folderOpen, iconColorFor(themeData(AppState::instance().themeName())), 24));
            });
        },
        this);

    // Filled last, once every widget the form and selector touch exists.
    _loadRecordSets();
}

void RecordSetTab::_loadRecordSets()
{
    const auto &sets = AppConfig::recordSets();
    // The first configured set is shown; with none, the form stays empty and the selector has no
    // entries.
    if (!sets.empty()) {
        _selectedRecordSet = sets.front();
        _fillForm(_selectedRecordSet);
    }
    _redraw();
}

void RecordSetTab::_fillForm(const RecordSet &recordSet)
{
    _nameController->setText(recordSet.name);
    _pathController->setText(recordSet.path);
}

void RecordSetTab::_onRecordSetChanged(const QString &id)
{
    const std::optional<RecordSet> found = AppConfig::findRecordSet(id);
    // An id no longer in the configuration leaves the form as it is.
    if (!found)
        return;
    _selectedRecordSet = *found;
    _fillForm(_selectedRecordSet);
}

void RecordSetTab::_onPickDirectory()
{
    if (directoryPickerForTesting) {
        // The test hook's answer goes straight into the path field; an empty optional leaves the
        // field unchanged.
        if (const std::optional<QString> chosen = directoryPickerForTesting())
            _pathController->setText(*chosen);
        return;
    }
    // Starts in the field's directory or its nearest existing parent, found by
    // _pickerStartDirectory().
    auto *picker = new QFileDialog(this, tr("Choose the record set directory"), _pickerStartDirectory());
    picker->setObjectName(QStringLiteral("DirectoryPicker"));
    picker->setFileMode(QFileDialog::Directory);
    picker->setOption(QFileDialog::ShowDirsOnly, true);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QFileDialog::fileSelected, this,
            guard(loggerName(), [this](const QString &path) { _pathController->setText(path); }));
    picker->open();
}

QString RecordSetTab::_pickerStartDirectory() const
{
    // The directory in the field, or the nearest of its parents that exists
    // (a new record set's directory is made only when it is first opened).
    QString candidate = _pathController->text().trimmed();
    // For example, with only /data existing, "/data/sets/new" tries /data/sets/new, then
    // /data/sets, and opens /data.
    while (!candidate.isEmpty()) {
        if (QFileInfo(candidate).isDir())
            return candidate;
        const QString parent = QFileInfo(candidate).path();
        // Stops at the root, whose parent is itself, and at a relative name with no more parents,
        // which QFileInfo reports as ".".
        if (parent == candidate || parent == QStringLiteral("."))
            break;
        candidate = parent;
    }
    // When nothing in the field helps, the picker starts in the configuration folder, or in the
    // home folder if that path is empty.
    return AppConfig::configPath().isEmpty() ? QDir::homePath() : AppConfig::configPath();
}

void RecordSetTab::_onSave()
{
    // The id comes from the selected entry, so saving an existing entry keeps its id while the
    // name and path come from the fields as typed.
    RecordSet recordSet{_selectedRecordSet.id, _nameController->text(), _pathController->text()};
    // An entry without an id could never be opened or deleted again (the id
    // names its index database and is how deleting finds it).
    if (recordSet.id.isEmpty())
        recordSet.id = newUuid();
    // Checked before setRecordSet, after which the entry would be found.
    const bool isNew = !AppConfig::findRecordSet(recordSet.id);
    _selectedRecordSet = recordSet;
    AppConfig::setRecordSet(recordSet);
    // The selector is rebuilt with signals blocked and selects the saved id, so the new or renamed
    // name shows at once.
    _redraw();
    _fillForm(_selectedRecordSet);
    // A new set's folder exists from now on, so that a folder missing when
    // the set is opened is one that has gone, and is asked about.
    if (isNew && QDir::isAbsolutePath(recordSet.path))
        RecordSetFolder::prepare(recordSet);
}

void RecordSetTab::_onCreateNew()
{
    const QString id = newUuid();
    // The proposed folder is derived from the new id.
    _selectedRecordSet = RecordSet{id, QStringLiteral("New"), RecordSetFolder::proposedPath(id)};
    _fillForm(_selectedRecordSet);
    // Not in the configuration until it is saved, so the selector shows no
    // entry for it.
    const QSignalBlocker blocker(_selector);
    _selector->setCurrentIndex(-1);
}

void RecordSetTab::_onDelete()
{
    const auto &sets = AppConfig::recordSets();
    // The last record set cannot be deleted: the click is ignored, which the grey look warns of.
    if (sets.size() <= 1)
        return;
    // A selection without an id, as when no set was loaded, is ignored.
    if (_selectedRecordSet.id.isEmpty())
        return;
    AppConfig::deleteRecordSet(_selectedRecordSet.id);
    // The first remaining set becomes the selection.
    _selectedRecordSet = AppConfig::recordSets().front();
    _redraw();
    _fillForm(_selectedRecordSet);
}

void RecordSetTab::_redraw()
{
    {
        // Blocked so that clearing and refilling do not call _onRecordSetChanged for each item.
        const QSignalBlocker blocker(_selector);
        _selector->clear();
        for (const RecordSet &set : AppConfig::recordSets())
            _selector->addItem(set.name, set.id);
        // When the selected id is not configured, as for an unsaved new set, findData gives -1 and
        // no entry is selected.
        _selector->setCurrentIndex(_selector->findData(_selectedRecordSet.id));
    }
    const bool greyed = AppConfig::recordSets().size() < 2;
    // The check also passes when the property was never set, so the first redraw always polishes
    // the button.
    if (_deleteButton->property("greyed").toBool() != greyed ||
        !_deleteButton->property("greyed").isValid()) {
        _deleteButton->setProperty("greyed", greyed);
        // A style sheet does not see a changed dynamic property until the widget is unpolished and
        // polished again.
        _deleteButton->style()->unpolish(_deleteButton);
        _deleteButton->style()->polish(_deleteButton);
    }
}

// ---------------------------------------------------------------------------
// AboutTab

AboutTab::AboutTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("AboutScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Only vertical scrolling; the content keeps the tab's width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(innerMargin, innerMargin, innerMargin, innerMargin);
    column->setSpacing(0);

    // The version stands on the headline's row, at its right end, so the
    // page keeps its height.
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(headline(tr("About This App"), QStringLiteral("medium"), content));
    titleRow->addStretch(1);
    // QStringLiteral needs TESSARY_VERSION to be a string literal.
    auto *version = bodyText(QStringLiteral("Tessary ") + QStringLiteral(TESSARY_VERSION), content);
    version->setObjectName(QStringLiteral("Version"));
    // Selectable with the mouse, so the version can be copied.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    titleRow->addWidget(version, 0, Qt::AlignBottom);
    column->addLayout(titleRow);
    column->addSpacing(16);
    column->addWidget(headline(tr("Privacy Statement"), QStringLiteral("small"), content));
    column->addSpacing(8);
    auto *privacy = bodyText(tr("We value your privacy. This app does not collect, store, or share any "
                                "personal data. All data remains on your device."),
                             content);
    privacy->setObjectName(QStringLiteral("PrivacyStatement"));
    column->addWidget(privacy);
    column->addSpacing(24);
    column->addWidget(headline(tr("Acknowledgments"), QStringLiteral("small"), content));
    column->addSpacing(8);
    column->addWidget(
        bodyText(tr("This app is made possible thanks to the following open-source dependencies:"), content));
    column->addSpacing(16);
    column->addWidget(_buildDependenciesList());
    column->addStretch(1);

    scroll->setWidget(content);
    // The page's own background shows through, as on the other tabs.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
}

QWidget *AboutTab::_buildDependenciesList()
{
    // Everything the program is built, tested or drawn with; a new dependency
    // is added here as well.
    static const QStringList components = {
        QStringLiteral("Qt 6 (Core, Gui, Widgets, Concurrent, Network, Svg, Test)"),
        QStringLiteral("Qt 6 Linguist tools and translations"),
        QStringLiteral("SQLite"),
        QStringLiteral("SQLiteCpp"),
        QStringLiteral("nlohmann/json"),
        QStringLiteral("Material Icons"),
        QStringLiteral("GoogleTest"),
        QStringLiteral("Google Benchmark"),
        QStringLiteral("Syncthing"),
        QStringLiteral("CMake"),
        QStringLiteral("Ninja"),
        QStringLiteral("help2man"),
    };
    auto *list = new QWidget(this);
    list->setObjectName(QStringLiteral("Dependencies"));
    // Two columns, read down the first and then the second, so that the
    // list fits the tab without scrolling.
    auto *grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setHorizontalSpacing(32);
    // Rows per column, rounded up: 12 entries give 6 rows, and 13 would give 7.
    const qsizetype rows = (components.size() + 1) / 2;
    for (qsizetype i = 0; i < components.size(); ++i) {
        auto *line = new QLabel(QStringLiteral("- ") + components[i], list);
        line->setObjectName(QStringLiteral("Dependency"));
        line->setStyleSheet(QStringLiteral("font-size: 14px;"));
        line->setContentsMargins(0, 4, 0, 4);
        // Entry i goes to row i mod rows and column i div rows: with 6 rows, entry 7 lands in row
        // 1 of column 1.
        grid->addWidget(line, static_cast<int>(i % rows), static_cast<int>(i / rows), Qt::AlignLeft);
    }
    // The empty third column takes all spare width, so the two filled columns stay together at the
    // left.
    grid->setColumnStretch(2, 1);
    return list;
}

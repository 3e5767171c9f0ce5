/*
 * Builds and runs the contact form for one shared Person: each line edit writes its property
 * through a bound setter, the manager is a tagged link chosen through the person search, the
 * birthday comes from a date picker, and the picture is a drag-and-drop field backed by the
 * person's record file. Construction starts a worker read of the stored picture, and the first
 * show schedules `_load` for the manager's name; `_finishLoading` emits `loadedChanged` once both
 * are done. A changed picture goes through `_storePicture` to either the person, until its first
 * save, or `_writePicture` and then the disk cache. The flags `_storingPicture` and
 * `_applyingStoredPicture` and the counter `_pictureLoad` stop the form's own changes and stale
 * loads from acting again.
 */
#include "views/person_form.h"

#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/app_themes.h"
#include "app/icons.h"
#include "app/theme_follower.h"
#include "records/index_record.h"
#include "records/person.h"
#include "store/store.h"
#include "store/store_file.h"
#include "util/errors.h"
#include "util/guard.h"
#include "views/card_parts.h"
#include "widgets/dd_image/drag_and_drop_image.h"
#include "widgets/dd_image/drag_and_drop_image_controller.h"
#include "widgets/dd_image/picture_cache.h"
#include "widgets/dd_image/picture_disk_cache.h"
#include "widgets/dialogs/record_view_dialog.h"
#include "widgets/dialogs/search_record_dialog.h"
#include "widgets/message_bar.h"

#include <QCalendarWidget>

#include "widgets/date_picker.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Glyphs of the icon font beyond the shared set.
constexpr char16_t openInNewGlyph = 0xe89e;

// Passed to every `guard`, `guarded` and `getLogger` call in this file, so handlers and warnings
// all report under one name.
const QString loggerName = QStringLiteral("PersonForm");
// Used both to parse the field for the picker's start date and to write the picked date, so a
// picked date reads back, e.g. "1980-03-07"; text in any other form parses to an invalid date and
// the picker opens on today.
const QString birthdayFormat = QStringLiteral("yyyy-MM-dd");

// A caption above its field (and an optional hint below it).
QWidget *labelled(const QString &caption, QWidget *field, QLabel *hint = nullptr)
{
    return cardparts::labelled(caption, field, nullptr, hint);
}

// A field with its buttons in a row.
QWidget *withButtons(QLineEdit *field, std::initializer_list<QToolButton *> buttons)
{
    // The field takes stretch 1 and the buttons none, so the buttons keep their size and the field
    // fills the rest; zero margins keep the row level with fields that have no buttons.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field, 1);
    for (QToolButton *button : buttons)
        layout->addWidget(button);
    return row;
}

// The glyph is kept as the "glyph" property so that the theme follower can redraw the icon in a
// new colour; widgets without it read 0 and are skipped there.
QToolButton *iconButton(char16_t glyph, const QString &tip, const QString &objectName)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(materialIcon(glyph, cardparts::iconColour(), 20));
    button->setProperty("glyph", static_cast<int>(glyph));
    return button;
}

// Called once for each name field, each hint getting its own object name; colour and visibility
// are set later by `_updateNameHints`.
QLabel *nameHint(const QString &objectName)
{
    auto *hint = new QLabel(QCoreApplication::translate(
        "PersonForm", "Required: the person is saved once both names are filled in"));
    hint->setObjectName(objectName);
    hint->setWordWrap(true);
    // The hint's room stays when it goes, so that the fields below never
    // move under the pointer as the names are typed.
    QSizePolicy policy = hint->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    hint->setSizePolicy(policy);
    return hint;
}

} // namespace

// Order matters: the controller exists before the picture load starts, since the load's result
// handler writes to it, while `_picture` does not yet exist, which is why the load falls back to
// the form's pixel ratio. The fields are built, then filled, then bound, then the signals are
// connected.
PersonForm::PersonForm(std::shared_ptr<Person> person, QWidget *parent)
    : QWidget(parent), _person(std::move(person))
{
    setObjectName(QStringLiteral("PersonForm"));
    _pictureController = new DragAndDropImageController(this);
    // First of all: the picture is read and decoded on a worker while the
    // rest of the form is built.
    guarded(loggerName, [this] { _startPictureLoad(); });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("PersonFormCard"));
    card->setProperty("card", true);
    useThemeStyle(card);
    auto *grid = new QVBoxLayout(card);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setSpacing(10);

    // Creates the edit into the member passed by reference and returns it, so one expression can
    // both make a field and go on setting it up.
    const auto field = [this](QLineEdit *&target, const QString &objectName) {
        target = new QLineEdit(this);
        target->setObjectName(objectName);
        target->setMinimumHeight(cardparts::fieldHeight);
        return target;
    };

    // Made before the row so they can be handed to `labelled`, which places each under its name
    // field.
    _firstNameHint = nameHint(QStringLiteral("FirstNameHint"));
    _lastNameHint = nameHint(QStringLiteral("LastNameHint"));
    auto *row1 = new QHBoxLayout;
    row1->addWidget(
        labelled(tr("First Name"), field(_firstName, QStringLiteral("FirstName")), _firstNameHint), 1,
        Qt::AlignTop);
    row1->addWidget(labelled(tr("Middle Name"), field(_middleName, QStringLiteral("MiddleName"))), 1,
                    Qt::AlignTop);
    row1->addWidget(labelled(tr("Last Name"), field(_lastName, QStringLiteral("LastName")), _lastNameHint), 1,
                    Qt::AlignTop);
    grid->addLayout(row1);

    grid->addWidget(labelled(tr("Work Title"), field(_workTitle, QStringLiteral("WorkTitle"))));

    // Read-only, so the text is only the chosen manager's title; a left click on it is caught by
    // `eventFilter` and opens the manager's record.
    field(_manager, QStringLiteral("Manager"))->setReadOnly(true);
    _manager->setCursor(Qt::PointingHandCursor);
    _manager->setToolTip(tr("Open the manager"));
    _manager->installEventFilter(this);
    _managerSearch = iconButton(Icons::search, tr("Choose the manager"), QStringLiteral("ManagerSearch"));
    _managerClear = iconButton(Icons::close, tr("Remove the manager"), QStringLiteral("ManagerClear"));
    auto *row3 = new QHBoxLayout;
    // Top-aligned: the buttons make the Manager column taller, and centring
    // would set the Company caption lower than the Manager one.
    row3->addWidget(labelled(tr("Manager"), withButtons(_manager, {_managerSearch, _managerClear})), 1,
                    Qt::AlignTop);
    row3->addWidget(labelled(tr("Company"), field(_company, QStringLiteral("Company"))), 1, Qt::AlignTop);
    grid->addLayout(row3);

    // Input method hints only steer on-screen keyboards; they do not reject any text typed.
    field(_email, QStringLiteral("Email"))->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    grid->addWidget(labelled(tr("Email Address"), _email));

    field(_workPhone, QStringLiteral("WorkPhone"))->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    field(_mobilePhone, QStringLiteral("MobilePhone"))->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto *row5 = new QHBoxLayout;
    row5->addWidget(labelled(tr("Work Phone"), _workPhone), 1);
    row5->addWidget(labelled(tr("Mobile Phone"), _mobilePhone), 1);
    grid->addLayout(row5);

    field(_website, QStringLiteral("Website"))->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    _websiteButton = iconButton(openInNewGlyph, tr("Open in the browser"), QStringLiteral("OpenWebsite"));
    // Read-only: its text changes through the picker, the person's stored value at construction,
    // or nothing else in this form.
    field(_birthday, QStringLiteral("Birthday"))->setReadOnly(true);
    _birthdayButton =
        iconButton(Icons::calendarToday, tr("Pick the birthday"), QStringLiteral("PickBirthday"));
    auto *stack = new QVBoxLayout;
    stack->setSpacing(10);
    stack->addWidget(labelled(tr("Website"), withButtons(_website, {_websiteButton})));
    stack->addWidget(labelled(tr("Birthday"), withButtons(_birthday, {_birthdayButton})));
    stack->addStretch(1);
    _picture = new DragAndDropImage(_pictureController, this);
    // Fixed at `pictureSize` on both sides, the same square used to work out the display box for
    // decoding.
    _picture->setFixedSize(pictureSize, pictureSize);
    auto *row6 = new QHBoxLayout;
    row6->addLayout(stack, 1);
    row6->addSpacing(16);
    row6->addWidget(_picture, 0, Qt::AlignTop);
    grid->addLayout(row6);

    outer->addWidget(card, 0, Qt::AlignTop | Qt::AlignLeft);
    outer->addStretch(1);
    // Only a minimum width; the card is aligned top-left in the outer layout, so extra room goes
    // to the stretch below and to the right.
    card->setMinimumWidth(640);

    // Filled before the change actions are attached, so filling writes nothing.
    _firstName->setText(_person->firstName());
    _middleName->setText(_person->middleName());
    _lastName->setText(_person->lastName());
    _workTitle->setText(_person->workTitle());
    _company->setText(_person->company());
    _email->setText(_person->email());
    _workPhone->setText(_person->workPhone());
    _mobilePhone->setText(_person->mobilePhone());
    _website->setText(_person->website());
    _birthday->setText(_person->birthday());
    // The caret goes to the start so that long values show their beginning rather than their end.
    for (QLineEdit *edit : {_firstName, _middleName, _lastName, _workTitle, _company, _email, _workPhone,
                            _mobilePhone, _website, _birthday})
        edit->setCursorPosition(0);

    // From here on every text change of these fields is written to the person.
    _bind(_firstName, &Person::setFirstName);
    _bind(_middleName, &Person::setMiddleName);
    _bind(_lastName, &Person::setLastName);
    _bind(_workTitle, &Person::setWorkTitle);
    _bind(_company, &Person::setCompany);
    _bind(_email, &Person::setEmail);
    _bind(_workPhone, &Person::setWorkPhone);
    _bind(_mobilePhone, &Person::setMobilePhone);
    _bind(_website, &Person::setWebsite);
    _bind(_birthday, &Person::setBirthday);
    // Only the two required names drive the hints; the call after these connections sets their
    // first visibility from the filled values.
    connect(_firstName, &QLineEdit::textChanged, this, [this] { _updateNameHints(); });
    connect(_lastName, &QLineEdit::textChanged, this, [this] { _updateNameHints(); });
    _updateNameHints();

    connect(_managerSearch, &QToolButton::clicked, this, guard(loggerName, [this] { _chooseManager(); }));
    connect(_managerClear, &QToolButton::clicked, this, guard(loggerName, [this] { _clearManager(); }));
    connect(_websiteButton, &QToolButton::clicked, this, guard(loggerName, [this] { _openWebsite(); }));
    connect(_birthdayButton, &QToolButton::clicked, this, guard(loggerName, [this] { _pickBirthday(); }));
    // Every controller change reaches `_storePicture`, which returns at once while
    // `_applyingStoredPicture` is set, so pictures the form loads itself are not written back.
    connect(_pictureController, &DragAndDropImageController::changed, this,
            guard(loggerName, [this] { _storePicture(); }));
    // Fires once the field has the picture on screen; `_keepStoredPicture` waits for this when the
    // field was still decoding at store time.
    connect(_picture, &DragAndDropImage::pictureShown, this,
            guard(loggerName, [this] { _keepStoredPicture(); }));
    // Another card of the person stored a new picture, or holds one for the
    // person's first save.
    connect(_person.get(), &KSRecord::pictureChanged, this, guard(loggerName, [this] {
                // This form's own store also raises the notice; skipping it avoids re-reading the
                // file it just wrote.
                if (_storingPicture)
                    return;
                // A picture held for the first save is shown from the person; otherwise the stored
                // picture is read again from the file.
                if (_person->unstoredPicture())
                    _showUnstoredPicture();
                else
                    _startPictureLoad();
            }));
    // A picture given before the person could be stored follows the
    // person's first save; the first card to hear of the save stores it.
    connect(_person.get(), &KSRecord::changed, this, guard(loggerName, [this] {
                // Every change of the person is a chance that it is now indexed;
                // `_storeUnstoredPicture` returns early unless the store knows the person.
                if (_person->unstoredPicture())
                    _storeUnstoredPicture();
            }));
    // A card opened while another card holds an unsaved picture shows that picture at once.
    if (_person->unstoredPicture())
        guarded(loggerName, [this] { _showUnstoredPicture(); });

    // On a theme change every tool button carrying a glyph is redrawn in the new icon colour, and
    // the hints are restyled because their colour is the theme's error colour.
    followThemeChanges(this, [this] {
        const QColor color = cardparts::iconColour();
        for (QToolButton *button : findChildren<QToolButton *>()) {
            const int glyph = button->property("glyph").toInt();
            if (glyph)
                button->setIcon(materialIcon(static_cast<char16_t>(glyph), color, 20));
        }
        _updateNameHints();
    });
}

// The picker's top-level window goes with the form; `_picker` is a QPointer, so once the calendar
// is gone it reads null and nothing is deleted.
PersonForm::~PersonForm()
{
    if (_picker)
        delete _picker->window();
}

QCalendarWidget *PersonForm::birthdayPicker() const
{
    // The QPointer reads null after the calendar is destroyed, so callers get null once the picker
    // has closed and gone.
    return _picker.data();
}

QString PersonForm::key() const
{
    // For a person with id "42" this gives "42_person_form".
    return _person->id() + QStringLiteral("_person_form");
}

// The lambda holds its own share of the person and calls the given setter through the member
// pointer, so `_bind(_email, &Person::setEmail)` sends each email text to `Person::setEmail`.
// `textChanged`, unlike `textEdited`, also fires on `setText`, so the date written by the picker
// reaches the person through this binding too.
void PersonForm::_bind(QLineEdit *edit, void (Person::*setter)(const QString &))
{
    // Only edits write: the field holds the property's value, so a change of
    // the text is a change of the property. (Moving the caret is not an edit
    // and must not make the person look updated.)
    connect(
        edit, &QLineEdit::textChanged, this,
        guard(loggerName, [person = _person, setter](const QString &text) { ((*person).*setter)(text); }));
}

// The style is rebuilt on each call from the current theme's error colour, so the theme follower
// can recolour the hints; each hint is visible exactly while its name field is empty, and its room
// is kept when hidden.
void PersonForm::_updateNameHints()
{
    const QColor error = themeData(AppState::instance().themeName()).scheme.error;
    const QString style = QStringLiteral("color: %1; font-size: 11px;").arg(cssColor(error));
    _firstNameHint->setStyleSheet(style);
    _lastNameHint->setStyleSheet(style);
    _firstNameHint->setVisible(_firstName->text().isEmpty());
    _lastNameHint->setVisible(_lastName->text().isEmpty());
}

// `_loadScheduled` is set before the timer is queued, so hiding and showing the form again never
// schedules a second load.
void PersonForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_loadScheduled)
        return;
    _loadScheduled = true;
    // After the first frame, so the card is up before the store is asked.
    QTimer::singleShot(0, this, guard(loggerName, [this] { _load(); }));
}

// An empty record id on the tag's link is taken as no manager. When the store has no index row for
// the id, the field stays empty; the manager part still counts as loaded so the form can finish.
void PersonForm::_load()
{
    if (_managerLoaded)
        return;
    Store &store = AppState::instance().store();
    const KSRecordLinkPtr link = _person->getLinkByTag(LinkTag::Manager);
    if (!link->recordId().isEmpty()) {
        if (const std::shared_ptr<IndexRecord> row = store.getIndexRecord(link->recordId()))
            _setManagerTitle(row->title());
    }
    _managerLoaded = true;
    _finishLoading();
}

// Emits once: `_loaded` latches, and both the manager and the picture must be done. If the picture
// finishes first, this returns until `_load` calls again, and the other way round.
void PersonForm::_finishLoading()
{
    if (_loaded || !_managerLoaded || _pictureLoading)
        return;
    _loaded = true;
    Q_EMIT loadedChanged();
}

namespace {

// What the picture's worker hands over: first, when the cache on disk has
// the picture, that picture alone; then the stored picture's bytes.
struct LoadedPicture
{
    // The cached image, sent ahead of the bytes so the field can show it at once.
    std::optional<QImage> kept;
    // The decoded stored picture; missing while `stored` is true means the text could not be
    // decoded.
    std::optional<QByteArray> bytes;
    // Set when the record's "image" text was read and decoded.
    bool stored = false;
    // An exception's message; a result with every member at its default means there is nothing to
    // show.
    QString error;
};

// Runs on the picture pool. It adds at most one cached-image result and then one final result:
// bytes, an empty result when there is no key or no "image" entry, or an error. The key is needed
// both to look up the cache and to insert a newly decoded image.
void loadPicture(QPromise<LoadedPicture> &promise, const QString &file, const QString &recordSet,
                 const QString &recordId, QSize box, const QString &cacheFolder)
{
    try {
        // One open file for the key and the text: a writer appends new
        // copies or puts a new file in place, and neither changes what this
        // handle reads.
        const PictureDiskCache::Stamp stamp = PictureDiskCache::stampOf(file);
        TextFileSystem record(file, TextFileSystem::OpenMode::ReadOnly);
        // Closes the file on every way out, the early returns and any throw included.
        struct Closer
        {
            TextFileSystem &file;
            ~Closer() { file.close(); }
        } closer{record};
        std::optional<PictureDiskCache::Key> key;
        std::optional<PictureDiskCache::Kept> found;
        std::optional<QImage> kept;
        try {
            // Without a key the picture cannot be looked up or kept, and the handler does nothing
            // with the empty result.
            key = PictureDiskCache::keyOf(record, stamp, recordSet, recordId, box);
            if (!key) {
                promise.addResult(LoadedPicture{});
                return;
            }
            found = PictureDiskCache::find(cacheFolder, *key);
            // Only an entry marked current is shown before the text is read; one that is not
            // current needs `confirm` against the text first.
            if (found && found->current) {
                // Shown before a byte of the text is read.
                kept = found->image;
                promise.addResult(LoadedPicture{kept, std::nullopt, false, {}});
            }
        } catch (const std::exception &e) {
            // The cache is no reason not to show the picture.
            getLogger(loggerName).info(QStringLiteral("No cached picture: ") + QString::fromUtf8(e.what()));
        }
        // No "image" entry means no stored picture: the empty result leaves the field as it is.
        const std::optional<QByteArray> text = record.readEntryBytes(QStringLiteral("image"));
        if (!text) {
            promise.addResult(LoadedPicture{});
            return;
        }
        if (found && !kept) {
            // The file changed since the picture was kept: it stands if the
            // text is still the same.
            kept = PictureDiskCache::confirm(cacheFolder, *key, *found, *text);
            if (kept)
                promise.addResult(LoadedPicture{kept, std::nullopt, false, {}});
        }
        const std::optional<QByteArray> bytes = PictureCache::decodeStored(*text, box, kept);
        promise.addResult(LoadedPicture{std::nullopt, bytes, true, {}});
        // The image is inserted only when nothing kept matched and decoding gave bytes, with the
        // hash of the text, so that a later `confirm` can check a changed file against it.
        if (key && !kept && bytes) {
            if (const std::optional<QImage> image = PictureCache::find(*bytes, box);
                image && !image->isNull())
                PictureDiskCache::insert(cacheFolder, *key, *image, PictureDiskCache::textHash(*text));
        }
    } catch (const std::exception &e) {
        promise.addResult(LoadedPicture{std::nullopt, std::nullopt, false, QString::fromUtf8(e.what())});
    }
}

} // namespace

// Without a store or an attachment path it returns with `_pictureLoading` still false, so it never
// blocks `_finishLoading`. Each start takes a new load number, and every handler drops results
// whose number is no longer the latest.
void PersonForm::_startPictureLoad()
{
    if (!AppState::instance().hasStore())
        return;
    Store &store = AppState::instance().store();
    const std::optional<QString> path = store.attachmentFilePath(_person->id());
    if (!path)
        return;
    // A stored picture runs to megabytes of Base64: it is read and decoded,
    // to the size shown, on a worker; the field then finds it in the cache.
    const quint64 load = ++_pictureLoad;
    _pictureLoading = true;
    // During construction `_picture` is still null, so the form's own pixel ratio is used.
    const QSize box = DragAndDropImage::displayBoxFor(
        QSize(pictureSize, pictureSize), _picture ? _picture->devicePixelRatioF() : devicePixelRatioF());
    auto *watcher = new QFutureWatcher<LoadedPicture>(this);
    // Called once per result the worker adds. The branches are tried in order: a cached image is
    // shown, an error or undecodable text is logged, and new bytes are handed to the controller
    // only if they differ from what it already holds.
    connect(watcher, &QFutureWatcher<LoadedPicture>::resultReadyAt, this,
            guard(loggerName, [this, watcher, load](int index) {
                if (load != _pictureLoad)
                    return;
                const LoadedPicture result = watcher->resultAt(index);
                if (result.kept) {
                    _picture->showStoredPicture(*result.kept);
                } else if (!result.error.isEmpty()) {
                    getLogger(loggerName)
                        .warning(QStringLiteral("Could not read the picture of ") + _person->title() +
                                 QStringLiteral(": ") + result.error);
                } else if (result.stored && !result.bytes) {
                    getLogger(loggerName)
                        .warning(QStringLiteral("The stored picture of ") + _person->title() +
                                 QStringLiteral(" is not valid Base64; it is not shown"));
                } else if (result.bytes && result.bytes != _pictureController->imageData()) {
                    // Loading the picture must not store it again.
                    _applyingStoredPicture = true;
                    _pictureController->setImageData(*result.bytes);
                    _applyingStoredPicture = false;
                }
            }));
    // The watcher is always freed, even for a stale load; only the latest load clears
    // `_pictureLoading`, because a newer load or a dropped picture has already settled it.
    connect(watcher, &QFutureWatcher<LoadedPicture>::finished, this, guard(loggerName, [this, watcher, load] {
                watcher->deleteLater();
                if (load != _pictureLoad)
                    return;
                _pictureLoading = false;
                _finishLoading();
            }));
    // The store's absolute path and the person's id both go into the cache key, so the same id in
    // two stores never shares an entry.
    const QString recordSet = QFileInfo(store.path()).absoluteFilePath();
    watcher->setFuture(QtConcurrent::run(PictureCache::pool(), loadPicture, *path, recordSet, _person->id(),
                                         box, PictureDiskCache::folder()));
}

// Called right after a store and again on `pictureShown`. While the field is still loading it
// waits; otherwise `_pictureToKeep` is cleared before any other check fails, so each stored text
// gets exactly one try.
void PersonForm::_keepStoredPicture()
{
    if (!_pictureToKeep || _picture->shows() == DragAndDropImage::Shows::Loading)
        return;
    const std::optional<QByteArray> &bytes = _pictureController->imageData();
    const QSize box = _picture->displayBox();
    const std::optional<QImage> image = bytes ? PictureCache::find(*bytes, box) : std::nullopt;
    const QString text = *_pictureToKeep;
    _pictureToKeep.reset();
    if (!image || image->isNull())
        return;
    Store &store = AppState::instance().store();
    const std::optional<QString> path = store.attachmentFilePath(_person->id());
    if (!path)
        return;
    // The key is read from the file as the store left it, and the picture is
    // kept only if the file still holds the text stored from here.
    PictureCache::pool()->start([file = *path, recordSet = QFileInfo(store.path()).absoluteFilePath(),
                                 id = _person->id(), box, image = *image, text,
                                 folder = PictureDiskCache::folder()] {
        try {
            const PictureDiskCache::Stamp stamp = PictureDiskCache::stampOf(file);
            TextFileSystem record(file, TextFileSystem::OpenMode::ReadOnly);
            const std::optional<PictureDiskCache::Key> key =
                PictureDiskCache::keyOf(record, stamp, recordSet, id, box);
            const std::optional<QByteArray> inFile =
                key ? record.readEntryBytes(QStringLiteral("image")) : std::nullopt;
            record.close();
            // The stored text is compared byte for byte with what the file holds; if another write
            // replaced it in the meantime, nothing is kept.
            const QByteArray stored = text.toLatin1();
            if (inFile && *inFile == stored)
                PictureDiskCache::insert(folder, *key, image, PictureDiskCache::textHash(stored));
        } catch (const std::exception &e) {
            getLogger(loggerName)
                .info(QStringLiteral("The dropped picture is not kept: ") + QString::fromUtf8(e.what()));
        }
    });
}

// The caret goes to the start so a long title shows from its beginning.
void PersonForm::_setManagerTitle(const QString &title)
{
    _manager->setText(title);
    _manager->setCursorPosition(0);
}

// Changes made while the form hands over a loaded picture are ignored, so loading never stores.
void PersonForm::_storePicture()
{
    if (_applyingStoredPicture)
        return;
    // A picture dropped here is newer than any stored one still loading.
    ++_pictureLoad;
    if (_pictureLoading) {
        _pictureLoading = false;
        _finishLoading();
    }
    // With no value from the controller nothing is written.
    const std::optional<QString> value = _pictureController->value();
    if (!value)
        return;
    Store &store = AppState::instance().store();
    // The message shows only for the first held picture, so replacing a held picture does not
    // repeat it; `_storingPicture` keeps this form from reacting to the person's own notice.
    if (!store.getIndexRecord(_person->id())) {
        // The store keeps pictures only of people it knows: the person holds
        // this one, for every card of it, until its first save.
        if (!_person->unstoredPicture())
            MessageBar::show(window(), tr("The picture is stored once the person has a first and last name"));
        _storingPicture = true;
        _person->setUnstoredPicture(*value);
        _storingPicture = false;
        return;
    }
    _writePicture(*value);
}

// `_storingPicture` is cleared whether or not the store throws, and the exception still reaches
// the caller's guard. On success the text is remembered so the decoded image can be kept on disk.
void PersonForm::_writePicture(const QString &value)
{
    Store &store = AppState::instance().store();
    _storingPicture = true;
    try {
        store.storeAttachment(_person->id(), value);
    } catch (...) {
        _storingPicture = false;
        throw;
    }
    _storingPicture = false;
    _pictureToKeep = value;
    _keepStoredPicture();
}

void PersonForm::_showUnstoredPicture()
{
    if (const std::optional<QString> text = _person->unstoredPicture())
        _showPictureText(*text);
}

// The same text as the controller already holds changes nothing. Otherwise pending loads are made
// stale, and the value is set with `_applyingStoredPicture` on, so `_storePicture` does not write
// it back; the flag is cleared even if `setValue` throws.
void PersonForm::_showPictureText(const QString &text)
{
    if (text == _pictureController->value())
        return;
    // A newer picture than any stored one still loading.
    ++_pictureLoad;
    if (_pictureLoading) {
        _pictureLoading = false;
        _finishLoading();
    }
    _applyingStoredPicture = true;
    try {
        _pictureController->setValue(text);
    } catch (...) {
        _applyingStoredPicture = false;
        throw;
    }
    _applyingStoredPicture = false;
}

// Acts only when the person both holds a picture and is now in the index; the held picture is
// cleared before the write, and then shown and written by this card alone.
void PersonForm::_storeUnstoredPicture()
{
    const std::optional<QString> text = _person->unstoredPicture();
    if (!text || !AppState::instance().store().getIndexRecord(_person->id()))
        return;
    // Taken from the person first: the store's notice reaches the other
    // cards, which then read the stored picture.
    _storingPicture = true;
    _person->setUnstoredPicture(std::nullopt);
    _storingPicture = false;
    _showPictureText(*text);
    _writePicture(*text);
}

// The dialog's answer may come after this form is gone: `self` turns null then and only the field
// update is skipped, while the link is still written through the person's own share. No row means
// the search was left without a choice.
void PersonForm::_chooseManager()
{
    QPointer<PersonForm> self(this);
    SearchRecordDialog::show(
        RecordType::Person,
        [self, person = _person](std::optional<SearchRecord> row) {
            if (!row)
                return;
            guarded(loggerName, [&] {
                if (self)
                    self->_setManagerTitle(row->title);
                // Any earlier manager link is removed by its record id before the new one is
                // added, so at most one manager link is set from here.
                const KSRecordLinkPtr previous = person->getLinkByTag(LinkTag::Manager);
                if (!previous->recordId().isEmpty())
                    person->removeLink(previous->recordId());
                auto link = std::make_shared<KSRecordLink>();
                link->setRecordId(row->id);
                link->setRecordType(row->type);
                link->addTag(LinkTag::Manager);
                person->setLink(link);
            });
        },
        this);
}

// The field is emptied even when the person has no manager link.
void PersonForm::_clearManager()
{
    _manager->clear();
    const KSRecordLinkPtr previous = _person->getLinkByTag(LinkTag::Manager);
    if (!previous->recordId().isEmpty())
        _person->removeLink(previous->recordId());
}

// Without a manager link nothing opens.
void PersonForm::_openManager()
{
    const KSRecordLinkPtr link = _person->getLinkByTag(LinkTag::Manager);
    if (link->recordId().isEmpty())
        return;
    RecordViewDialog::show(link->recordId(), this);
}

QString PersonForm::websiteAddress(const QString &text)
{
    if (text.startsWith(QStringLiteral("http://")) || text.startsWith(QStringLiteral("https://")))
        return text;
    return QStringLiteral("https://") + text;
}

void PersonForm::_openWebsite()
{
    const QString text = _website->text().trimmed();
    if (text.isEmpty()) {
        MessageBar::show(window(), tr("Invalid URL"));
        return;
    }
    const QString address = websiteAddress(text);
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !QDesktopServices::openUrl(url)) {
        getLogger(loggerName).info(QStringLiteral("Could not launch ") + address);
        MessageBar::show(window(), tr("Could not launch ") + address);
    }
}

// An open picker is closed before a new one opens, so at most one exists. Dates run from
// 1900-01-01 to 2100-01-01; cancelling gives no date and leaves the field alone, while a picked
// date is set as text and so reaches the person through the field's binding.
void PersonForm::_pickBirthday()
{
    if (_picker)
        _picker->window()->close();
    // The birthday already set, else today.
    const QDate current = QDate::fromString(_birthday->text(), birthdayFormat);
    DatePicker *picker = DatePicker::open(_birthdayButton, current.isValid() ? current : QDate::currentDate(),
                                          QDate(1900, 1, 1), QDate(2100, 1, 1),
                                          guard(loggerName, [this](std::optional<QDate> date) {
                                              if (date)
                                                  _birthday->setText(date->toString(birthdayFormat));
                                          }));
    picker->calendar()->setObjectName(QStringLiteral("BirthdayPicker"));
    _picker = picker->calendar();
}

// A left-button release on the manager field opens the manager; the event is still passed on, not
// consumed.
bool PersonForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _manager && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        guarded(loggerName, [this] { _openManager(); });
    }
    return QWidget::eventFilter(watched, event);
}

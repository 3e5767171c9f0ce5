#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/missing_folder_sheet.h"
#include "app/quit_signals.h"
#include "app/single_instance.h"
#include "app/tessary.h"
#include "app/tessary_application.h"
#include "app/translations.h"
#include "records/ks_record.h"
#include "util/local_time_zone.h"
#include "widgets/check_box_style.h"

#include "app/app_version.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

bool canShowDialogs()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Start-up cannot go on: say why on the console and, where a person can see
// it, in a message box.
int stopWith(const QString &message)
{
    std::fprintf(stderr, "tessary: %s\n", message.toLocal8Bit().constData());
    if (canShowDialogs())
        QMessageBox::critical(nullptr, QStringLiteral("Tessary"), message);
    return 1;
}

// Raises the window that a later start asked for: the main window, or the
// sheet that stands before it.
void comeForward(QWidget *window)
{
    if (!window)
        window = QApplication::activeModalWidget();
    if (!window) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *candidate : windows) {
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before anything else starts: no window, no profile.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tessary %s\n", TESSARY_VERSION);
            return 0;
        }
    }

    pinLocalTimeZone();
    TessaryApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QApplication::setApplicationVersion(QStringLiteral(TESSARY_VERSION));
    // The launcher's entry and the task bar show the same name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tessary.Tessary"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/desktop/org.tessary.Tessary.svg")));
    // Fusion, with borders and check boxes that every theme can show.
    useControlStyle();
    // The user's language where a translation exists, else English.
    translations::installForSystem();

    const Logger log = getLogger(QStringLiteral("Main"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    log.debug(QStringLiteral("arguements: [") + arguments.join(QStringLiteral(", ")) + QLatin1Char(']'));

    std::optional<QString> profile;
    if (!arguments.isEmpty())
        profile = arguments.first();
    try {
        AppConfig::load(profile);
    } catch (const std::exception &e) {
        return stopWith(QString::fromUtf8(e.what()));
    }

    // One window per profile: a second start hands over to the first.
    SingleInstance instance(AppConfig::configPath());
    if (!instance.claim()) {
        if (instance.activateRunning()) {
            log.info(QStringLiteral("Tessary is already running on this profile; its window was raised"));
            return 0;
        }
        return stopWith(QCoreApplication::translate(
                            "Main", "Tessary is already running on the profile at %1, but does not answer")
                            .arg(AppConfig::configPath()));
    }

    // The current record set is open before the first screen is shown.
    std::unique_ptr<Tessary> window;
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, [&window, &log]() {
        log.info(QStringLiteral("A later start asked for the window"));
        comeForward(window.get());
    });
    const auto openWindow = [&]() -> bool {
        try {
            window.reset(Tessary::create());
        } catch (const std::exception &e) {
            log.error(QStringLiteral("Cannot open the record set: ") + QString::fromUtf8(e.what()));
            stopWith(QCoreApplication::translate("Main", "Cannot open the record set \"%1\" at %2: %3")
                         .arg(AppConfig::currentRecordSet().name, AppConfig::currentRecordSet().path,
                              QString::fromUtf8(e.what())));
            return false;
        }
        window->show();
        log.info(QStringLiteral("Window opened on record set ") + AppConfig::currentRecordSet().name);
        // The title is set once the window is ready to be shown.
        QTimer::singleShot(0, window.get(), [w = window.get()]() {
            w->setWindowTitle(QStringLiteral("Tessary(Beta) - ") + AppConfig::currentRecordSet().name);
        });
        return true;
    };

    // A logout, a shutdown or Ctrl+C ends the program as closing its window
    // does: every pending save is written, the windows close (a dialog open at
    // the time included) and the event loop ends.
    QuitSignals quitSignals([]() {
        KSRecord::flushAllPendingSaves();
        QApplication::closeAllWindows();
    });

    // A missing folder is asked about first: opening would start an empty
    // set in its place.
    if (MissingFolderSheet::folderIsMissing(AppConfig::currentRecordSet())) {
        if (!canShowDialogs())
            return stopWith(
                QCoreApplication::translate("Main", "The folder %1 of record set \"%2\" does not exist")
                    .arg(AppConfig::currentRecordSet().path, AppConfig::currentRecordSet().name));
        // Closing the sheet must not end the program before the window opens.
        QApplication::setQuitOnLastWindowClosed(false);
        MissingFolderSheet::show(AppConfig::currentRecordSet(), [&openWindow](bool ready) {
            if (!ready || !openWindow()) {
                QCoreApplication::exit(1);
                return;
            }
            QApplication::setQuitOnLastWindowClosed(true);
        });
        const int status = QApplication::exec();
        KSRecord::flushAllPendingSaves();
        return status;
    }
    if (!openWindow())
        return 1;
    const int status = QApplication::exec();
    // Edits still waiting for their save timer are written before the cards
    // that hold them go away.
    KSRecord::flushAllPendingSaves();
    window.reset();
    return status;
}

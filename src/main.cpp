#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/tessary.h"
#include "app/tessary_application.h"
#include "records/ks_record.h"
#include "util/local_time_zone.h"

#include <QMessageBox>
#include <QTimer>

#include <cstdio>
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

} // namespace

int main(int argc, char **argv)
{
    pinLocalTimeZone();
    TessaryApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QApplication::setStyle(QStringLiteral("Fusion"));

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

    // The current record set is open before the first screen is shown.
    std::unique_ptr<Tessary> window;
    try {
        window.reset(Tessary::create());
    } catch (const std::exception &e) {
        log.error(QStringLiteral("Cannot open the record set: ") + QString::fromUtf8(e.what()));
        return stopWith(QStringLiteral("Cannot open the record set \"%1\" at %2: %3")
                            .arg(AppConfig::currentRecordSet().name, AppConfig::currentRecordSet().path,
                                 QString::fromUtf8(e.what())));
    }

    window->show();
    // The title is set once the window is ready to be shown.
    QTimer::singleShot(0, window.get(), [w = window.get()]() {
        w->setWindowTitle(QStringLiteral("Tessary(Beta) - ") + AppConfig::currentRecordSet().name);
    });
    const int status = QApplication::exec();
    // Edits still waiting for their save timer are written before the cards
    // that hold them go away.
    KSRecord::flushAllPendingSaves();
    return status;
}

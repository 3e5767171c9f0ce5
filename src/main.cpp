#include "app/app_config.h"
#include "app/app_logger.h"
#include "app/app_state.h"
#include "app/main_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));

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
    try {
        AppState::instance().updateStore();
    } catch (const std::exception &e) {
        log.error(QStringLiteral("Cannot open the record set: ") + QString::fromUtf8(e.what()));
        return stopWith(QStringLiteral("Cannot open the record set \"%1\" at %2: %3")
                            .arg(AppConfig::currentRecordSet().name, AppConfig::currentRecordSet().path,
                                 QString::fromUtf8(e.what())));
    }

    MainWindow window;
    window.show();
    QTimer::singleShot(0, &window, [&window]() {
        window.setWindowTitle(QStringLiteral("Tessary(Beta) - ") + AppConfig::currentRecordSet().name);
    });
    return QApplication::exec();
}

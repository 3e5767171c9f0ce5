#include <gtest/gtest.h>

#include "app/app_logger.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QStandardPaths::setTestModeEnabled(true);
    setConsoleOutput(ConsoleOutput::None);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

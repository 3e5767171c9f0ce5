/*
 * Runs the core tests in a QGuiApplication on the offscreen platform unless another platform is
 * set, with Qt's test paths and no console logging.
 */
#include <gtest/gtest.h>

#include "app/app_logger.h"

#include <QGuiApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    setConsoleOutput(ConsoleOutput::None);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>

#include "app/app_logger.h"

#include <QCoreApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    // English whatever the developer's own language, for this process and
    // the programs it starts: tests of a translation ask for it themselves.
    qputenv("LANGUAGE", "C");
    qputenv("LC_ALL", "C.UTF-8");
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    setConsoleOutput(ConsoleOutput::None);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <gtest/gtest.h>

#include "app/app_logger.h"
#include "widgets/check_box_style.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    // English whatever the developer's own language, for this process and
    // the programs it starts: tests of a translation ask for it themselves.
    qputenv("LANGUAGE", "C");
    qputenv("LC_ALL", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fusion, with borders and check boxes that every theme can show.
    useControlStyle();
    QStandardPaths::setTestModeEnabled(true);
    setConsoleOutput(ConsoleOutput::None);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Runs the four test classes through run_test_classes, or, given exactly --save-until-killed and a
 * path, returns save_until_killed's result instead.
 */
#include <QCoreApplication>
#include <QTest>

#include "test_settings.h"
#include "run_test_classes.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--save-until-killed")
        return save_until_killed(QString::fromLocal8Bit(argv[2]));
    return run_test_classes<IniFileTest, SettingsLoadTest, SettingsSaveTest, SettingsLimitsTest>(argc, argv);
}

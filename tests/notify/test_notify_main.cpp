/*
 * Runs the notification channel, remote control and notification settings test classes together.
 */
#include "run_test_classes.h"
#include "test_notify.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return run_test_classes<NotifyChannelsTest, RemoteControlTest, NotifySettingsTest>(argc, argv);
}

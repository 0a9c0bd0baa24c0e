/*
 * Points the configuration at its default files, then runs the explorer on the remaining
 * arguments.
 */
#include "app/Startup.h"
#include "base/unVLQ2Tools.h"
#include "ui/Application.h"

int main(int argc, char *argv[])
{
    ui::Application application(argc, argv);
    vlq2::setConfigLocations(vlq2::defaultConfigLocations());
    return app::runExplorer(application.arguments().mid(1));
}

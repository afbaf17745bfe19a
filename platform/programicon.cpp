/*
 * installProgramIcon only sets a flag. A start-up hook reads that flag when the application object
 * is constructed, so the call must come first.
 */
#include "programicon.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <csignal>

#include "images/icon.xpm"

namespace {

bool iconWanted = false;

void setProgramIcon()
{
    // An application without a GUI gets no icon.
    if (iconWanted && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(QIcon(QPixmap(icon_xpm)));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(setProgramIcon)

namespace Platform {

void installProgramIcon()
{
    iconWanted = true;
}

void ignoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace Platform

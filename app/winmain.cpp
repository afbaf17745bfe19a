// The program's start: application, working directory, translation, the dialog, the loop.
#include <QApplication>
#include <QTranslator>

#include "dialog/form1.h"
#include "platform/win32.h"
#include "startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int showState)
{
    Startup::Arguments arguments = Startup::makeArguments(commandLine, showState);
    QApplication application(arguments.count, arguments.vector);

    // Where this fails, report.xml and the catalogue are looked for where we were started.
    Startup::enterProgramFolder();

    QByteArray catalogue; // the translator reads from it for the whole run
    QTranslator translator;
    Startup::loadCatalogue(&translator, &catalogue, Startup::catalogueBaseName(),
                           QStringLiteral("."));
    application.installTranslator(&translator);

    Form1 dialog(nullptr, nullptr, false);
    dialog.show();
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &application,
                     &QCoreApplication::quit);
    return application.exec();
}

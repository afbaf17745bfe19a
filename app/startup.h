// The steps of the program's start, each on its own so that it can be tried alone.
#ifndef APP_STARTUP_H
#define APP_STARTUP_H

#include <QByteArray>
#include <QString>

class QTranslator;

namespace Startup {

// The argument vector handed to the application object: the fixed program name, the
// command-line tail when the show state is greater than zero, and the closing null entry.
struct Arguments
{
    int count = 1;
    char *vector[3] = {nullptr, nullptr, nullptr};
};
Arguments makeArguments(char *commandLine, int showState);

// Cuts a path at its last backslash, so that the folder remains; a path without one stays.
void cutAtLastBackslash(char *path);

// Makes the executable's folder the working directory. False when the path cannot be had,
// does not fit, or the change fails: the program then runs on where it was started.
bool enterProgramFolder();

// "Torvink.Exception." followed by the locale name.
QString catalogueBaseName();

// Looks for a catalogue as the toolkit's classic search does: the name as it stands, then with
// ".qm", then the same after cutting the name at its right-most "_" or "."; the first readable
// file ends the search. The catalogue's bytes go into data, which must outlive the translator.
bool loadCatalogue(QTranslator *translator, QByteArray *data, const QString &name,
                   const QString &directory);

} // namespace Startup

#endif // APP_STARTUP_H

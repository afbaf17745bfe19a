/*
 * Prepares the start of the program: the argument vector for the application object, the working
 * directory taken from the executable's own path, and the translation catalogue. loadCatalogue
 * tries ever shorter names until one names a readable file, then loads that file's bytes into the
 * translator.
 */
#include "startup.h"

#include <QFile>
#include <QFileInfo>
#include <QTranslator>

#include <cstring>

#include "dialog/localename.h"
#include "platform/win32.h"

namespace Startup {

Arguments makeArguments(char *commandLine, int showState)
{
    // Static, so the pointer in the vector stays valid for as long as the application object uses
    // it.
    static char programName[] = "Harnwick.exe";
    Arguments arguments;
    arguments.vector[0] = programName;
    arguments.vector[1] = commandLine;
    // At zero or below, count stays 1 and the tail kept in vector[1] is not counted.
    if (showState > 0)
        arguments.count = 2;
    return arguments;
}

void cutAtLastBackslash(char *path)
{
    if (char *last = std::strrchr(path, '\\'))
        *last = '\0';
}

bool enterProgramFolder()
{
    char path[4096];
    const DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof path);
    // A cut-off path would name some other folder: better stay where we were started.
    if (length == 0 || length >= sizeof path)
        return false;
    // "C:\App\Harnwick.exe" becomes "C:\App".
    cutAtLastBackslash(path);
    return SetCurrentDirectoryA(path) != 0;
}

QString catalogueBaseName()
{
    return QLatin1String("Torvink.Exception.") + localeName();
}

namespace {

bool readableFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() && info.isReadable();
}

} // namespace

bool loadCatalogue(QTranslator *translator, QByteArray *data, const QString &name,
                   const QString &directory)
{
    QString prefix = directory;
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');

    QString candidateName = name;
    for (;;) {
        for (const QString &candidate : {prefix + candidateName, prefix + candidateName + ".qm"}) {
            if (!readableFile(candidate))
                continue;
            // Only this file counts, valid or not: the search ends here.
            QFile file(candidate);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            *data = file.readAll();
            // A short read counts as failure.
            if (data->size() != file.size())
                return false;
            // The translator reads the bytes in place, so data must not change after this.
            return translator->load(reinterpret_cast<const uchar *>(data->constData()),
                                    int(data->size()));
        }
        // "Torvink.Exception.de_DE" is cut to "Torvink.Exception.de", then "Torvink.Exception",
        // then "Torvink", after which there is no separator and the search fails.
        const qsizetype cut = qMax(candidateName.lastIndexOf(QLatin1Char('_')),
                                   candidateName.lastIndexOf(QLatin1Char('.')));
        if (cut < 0)
            return false;
        candidateName.truncate(cut);
    }
}

} // namespace Startup

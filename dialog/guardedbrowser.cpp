#include "guardedbrowser.h"

#include <QFileInfo>

#include "localresource.h"

namespace {

// The file a resolved name stands for, as the toolkit's browser finds it; empty for a name
// that is no file here.
QString fileNameFor(const QUrl &name, const QStringList &searchPaths)
{
    QString fileName;
    if (name.scheme() == QLatin1String("qrc"))
        fileName = QLatin1Char(':') + name.path();
    else if (name.scheme().isEmpty())
        fileName = name.path();
    else
        fileName = name.toLocalFile();
    if (fileName.isEmpty() || QFileInfo(fileName).isAbsolute())
        return fileName;
    for (QString path : searchPaths) {
        if (!path.endsWith(QLatin1Char('/')))
            path.append(QLatin1Char('/'));
        path.append(fileName);
        if (QFileInfo(path).isReadable())
            return path;
    }
    return fileName;
}

} // namespace

QVariant GuardedBrowser::loadResource(int type, const QUrl &name)
{
    const QString fileName = fileNameFor(name, searchPaths());
    // A data URL is left to the document, which decodes it.
    if (fileName.isEmpty() && name.scheme() == QLatin1String("data"))
        return QVariant();
    return localResource(type, fileName);
}

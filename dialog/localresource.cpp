#include "localresource.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>

#include <cerrno>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the parent that a label's document asks for its resources: the label's text
// control would answer nothing, and the document would then open the file itself.
class LabelResources : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A label's text has no address of its own: a relative name is a file in the working
    // directory.
    Q_INVOKABLE QVariant loadResource(int type, const QUrl &name) const
    {
        return resourceFor(type, name);
    }
};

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

std::optional<QByteArray> readWhole(const QString &resourceName)
{
    QFile file(resourceName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QByteArray> readStatedSize(int fd, qint64 size)
{
    QByteArray data;
    try {
        data.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data.data() + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    // A file that shrank while it was read gives what it still had.
    data.truncate(qsizetype(done));
    return data;
}

QPixmap brokenImage()
{
    // The picture that the document shows for an image it cannot find.
    QPixmap picture(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    if (picture.isNull()) {
        picture = QPixmap(16, 16);
        picture.fill(Qt::transparent);
    }
    return picture;
}

// The bytes of a regular file, or nothing for a missing file or any other kind. A name that
// begins with ":" is one of the program's own resources.
std::optional<QByteArray> readRegularFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return std::nullopt;
    if (fileName.startsWith(QLatin1Char(':')))
        return readWhole(fileName);

    const QByteArray path = QFile::encodeName(fileName);
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a device
    // may do something of its own.
    struct stat status;
    if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Without waiting, and looked at again once open, should the name have changed hands.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> data;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        data = readStatedSize(fd, status.st_size);
    ::close(fd);
    return data;
}

// An image as a pixmap, the broken-image picture when there is none to show; anything else as
// its bytes, empty when there are none. Never a null QVariant, on which the document would read
// the file again by itself.
QVariant localResource(int type, const QString &fileName)
{
    const std::optional<QByteArray> data = readRegularFile(fileName);
    if (type == QTextDocument::ImageResource) {
        // Decoded here, never handed back as bytes: bytes that are no picture would send the
        // document to load the image by its name once more, from wherever that name leads.
        QPixmap picture;
        if (data)
            picture.loadFromData(*data);
        return picture.isNull() ? brokenImage() : picture;
    }
    // Not null even when empty: a null answer has the document read the file by itself.
    return data && !data->isNull() ? *data : QByteArray("");
}

} // namespace

QVariant resourceFor(int type, const QUrl &name, const QStringList &searchPaths)
{
    const QString fileName = fileNameFor(name, searchPaths);
    // A data URL is left to the document, which decodes it. Nothing else is fetched: what any
    // other scheme names shows as missing.
    if (fileName.isEmpty() && name.scheme() == QLatin1String("data"))
        return QVariant();
    return localResource(type, fileName);
}

void guardDocumentResources(QTextDocument *document)
{
    QObject *owner = document->parent();
    if (qobject_cast<LabelResources *>(owner))
        return;
    document->setParent(new LabelResources(owner));
}

void guardLabelResources(const QWidget *widget)
{
    QList<const QLabel *> labels;
    if (auto *label = qobject_cast<const QLabel *>(widget))
        labels.append(label);
    for (const QLabel *label : widget->findChildren<QLabel *>())
        labels.append(label);
    for (const QLabel *label : std::as_const(labels)) {
        const QList<QTextDocument *> documents = label->findChildren<QTextDocument *>();
        for (QTextDocument *document : documents) {
            // Beneath the text control still, so that the document goes when the control goes.
            if (document->parent())
                guardDocumentResources(document);
        }
    }
}

#include "localresource.moc"

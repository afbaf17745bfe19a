// The files that rich text names, read without trusting the name: only a regular file, and only
// as much of it as its stated size, so that a device, FIFO, socket or folder reads as missing.
#ifndef DIALOG_LOCALRESOURCE_H
#define DIALOG_LOCALRESOURCE_H

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

class QTextDocument;
class QWidget;

// The bytes of a regular file, or nothing for a missing file or any other kind. A name that
// begins with ":" is one of the program's own resources.
std::optional<QByteArray> readRegularFile(const QString &fileName);

// What a text document asks for as a resource of the given type (QTextDocument::ResourceType):
// an image as a pixmap, the broken-image picture when there is none to show; anything else as
// its bytes, empty when there are none. Never a null QVariant, on which the document would read
// the file again by itself.
QVariant localResource(int type, const QString &fileName);

// Has the document ask localResource for the files its text names, images and style sheets,
// which it would otherwise read whole, whatever they are. The document goes with the object
// that owned it before.
void guardDocumentResources(QTextDocument *document);

// Has the text document of every label in widget, the widget itself included, ask
// localResource for the files its text names. A label's document otherwise reads any named
// file whole. Labels made or given rich text later need another call.
void guardLabelResources(const QWidget *widget);

#endif // DIALOG_LOCALRESOURCE_H

// The files that rich text names, read without trusting the name: only a regular file, and only
// as much of it as its stated size, so that a device, FIFO, socket or folder reads as missing.
#ifndef DIALOG_LOCALRESOURCE_H
#define DIALOG_LOCALRESOURCE_H

#include <QString>
#include <QStringList>
#include <QVariant>

class QTextDocument;
class QUrl;
class QWidget;

// What a text document asks for under a resolved name, found as the toolkit's browser finds it
// ("qrc:" the program's own resources, a relative name first in searchPaths, then in the
// working directory), and read only if it is a regular file, as far as its stated size: an
// image as a pixmap, the broken-image picture when there is none to show; anything else as its
// bytes, empty when there are none. Null only for a data URL, which the document
// decodes itself.
QVariant resourceFor(int type, const QUrl &name, const QStringList &searchPaths = {});

// Has the document ask resourceFor for the files its text names, images and style sheets,
// which it would otherwise read whole, whatever they are. The document goes with the object
// that owned it before.
void guardDocumentResources(QTextDocument *document);

// Has the text document of every label in widget, the widget itself included, ask
// resourceFor for the files its text names. A label's document otherwise reads any named
// file whole. Labels made or given rich text later need another call.
void guardLabelResources(const QWidget *widget);

#endif // DIALOG_LOCALRESOURCE_H

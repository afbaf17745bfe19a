#ifndef DIALOG_ENTITYLIMIT_H
#define DIALOG_ENTITYLIMIT_H

#include <libxml/tree.h>

// The parse keeps entity references as they stand: their text comes in only when a text is
// read. Entities that repeat one another let a few kilobytes stand for gigabytes of text, and
// the library's own check lets that through while the entities are not nested deeply. True when
// the document's references stand for more text than the library takes in a single text node.
bool referencesTooLarge(const xmlDoc *document);

#endif // DIALOG_ENTITYLIMIT_H

#ifndef DIALOG_ENTITYLIMIT_H
#define DIALOG_ENTITYLIMIT_H

#include <cstddef>

#include <libxml/tree.h>

// The most text, in bytes, that a report's entity references may stand for in all. A text set in
// a text browser takes about ten times its size in memory while the browser lays it out, so one
// of 800 MB no longer fits in 8 GB; a report written out at 100 MB holds less text than this.
constexpr std::size_t maxReferencedText = 200000000;

// The parse keeps entity references as they stand: their text comes in only when a text is
// read. Entities that repeat one another let a few kilobytes stand for gigabytes of text, and
// the library's own check lets that through while the entities are not nested deeply. True when
// the document's references, counted each time they are used, stand for more than limit bytes.
bool referencesTooLarge(const xmlDoc *document, std::size_t limit = maxReferencedText);

#endif // DIALOG_ENTITYLIMIT_H

#ifndef DIALOG_XPATHTEXT_H
#define DIALOG_XPATHTEXT_H

#include <libxml/tree.h>

// The text directly inside the first node that expression selects in document: its text and
// CDATA children joined, entity references replaced. A copy for the caller to release with
// xmlFree, or null when nothing is selected or the node holds no text.
xmlChar *xpath_text(xmlDoc *document, const char *expression);

#endif // DIALOG_XPATHTEXT_H

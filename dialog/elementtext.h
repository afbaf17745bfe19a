// Texts of the report document as toolkit strings.
#ifndef DIALOG_ELEMENTTEXT_H
#define DIALOG_ELEMENTTEXT_H

#include <QString>

#include <libxml/tree.h>

// All character data inside the node, at any depth, with entity references replaced.
QString elementText(const xmlNode *node);

// The value of the node's attribute name; empty when it has none.
QString attributeText(const xmlNode *node, const char *name);

#endif // DIALOG_ELEMENTTEXT_H

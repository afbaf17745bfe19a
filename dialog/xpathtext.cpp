/*
 * Evaluates an XPath expression in a fresh context and reads the text children of the first node
 * it selects. A failed context, a failed evaluation, an empty set or a result that is not a node
 * set all give null.
 */
#include "xpathtext.h"

#include <libxml/xpath.h>

xmlChar *xpath_text(xmlDoc *document, const char *expression)
{
    xmlXPathContext *context = xmlXPathNewContext(document);
    xmlXPathObject *result =
        context ? xmlXPathEvalExpression(BAD_CAST expression, context) : nullptr;
    xmlChar *text = nullptr;
    if (result && result->nodesetval && result->nodesetval->nodeNr > 0) {
        const xmlNode *node = result->nodesetval->nodeTab[0];
        // A namespace node is no xmlNode and has no children to read.
        if (node->type != XML_NAMESPACE_DECL)
            text = xmlNodeListGetString(document, node->children, 1);
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return text;
}

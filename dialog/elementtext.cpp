#include "elementtext.h"

namespace {

QString takeText(xmlChar *text)
{
    const QString result = QString::fromUtf8(reinterpret_cast<const char *>(text));
    xmlFree(text);
    return result;
}

// The one text or CDATA child that makes up all of a node's text, or null. Most texts of a
// report are such, and are then read in place instead of copied out first.
const xmlChar *onlyText(const xmlNode *children, bool cdataToo)
{
    if (!children || children->next)
        return nullptr;
    if (children->type == XML_TEXT_NODE || (cdataToo && children->type == XML_CDATA_SECTION_NODE))
        return children->content;
    return nullptr;
}

QString fromUtf8(const xmlChar *text)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

} // namespace

QString elementText(const xmlNode *node)
{
    if (node->type == XML_ELEMENT_NODE) {
        if (const xmlChar *text = onlyText(node->children, true))
            return fromUtf8(text);
    }
    return takeText(xmlNodeGetContent(node));
}

QString attributeText(const xmlNode *node, const char *name)
{
    // A default from the document's DTD is no attribute node and is read the long way.
    const xmlAttr *attribute = xmlHasProp(node, BAD_CAST name);
    if (attribute && attribute->type == XML_ATTRIBUTE_NODE) {
        if (const xmlChar *text = onlyText(attribute->children, false))
            return fromUtf8(text);
    }
    return takeText(xmlGetProp(node, BAD_CAST name));
}

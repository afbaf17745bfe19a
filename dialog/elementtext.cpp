#include "elementtext.h"

namespace {

QString takeText(xmlChar *text)
{
    const QString result = QString::fromUtf8(reinterpret_cast<const char *>(text));
    xmlFree(text);
    return result;
}

} // namespace

QString elementText(const xmlNode *node)
{
    return takeText(xmlNodeGetContent(node));
}

QString attributeText(const xmlNode *node, const char *name)
{
    return takeText(xmlGetProp(node, BAD_CAST name));
}

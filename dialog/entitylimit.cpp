#include "entitylimit.h"

#include <algorithm>
#include <unordered_map>

#include <libxml/entities.h>

namespace {

class ReferencedText
{
public:
    explicit ReferencedText(std::size_t limit)
        : limit(limit)
    {
    }

    // What the references among the nodes from first on, in their attributes and below them,
    // stand for, in bytes; any amount past the limit counts as just past it.
    std::size_t below(const xmlNode *first)
    {
        std::size_t size = 0;
        for (const xmlNode *node = first; node && size <= limit; node = node->next) {
            if (node->type == XML_ENTITY_REF_NODE) {
                size += ofEntity(node);
            } else if (node->type == XML_ELEMENT_NODE) {
                for (const xmlAttr *attribute = node->properties; attribute;
                     attribute = attribute->next)
                    size += below(attribute->children);
                size += below(node->children);
            }
        }
        return std::min(size, limit + 1);
    }

private:
    // The text of the nodes from first on, references replaced.
    std::size_t textOf(const xmlNode *first)
    {
        std::size_t size = 0;
        for (const xmlNode *node = first; node && size <= limit; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
                size += std::size_t(xmlStrlen(node->content));
            else if (node->type == XML_ENTITY_REF_NODE)
                size += ofEntity(node);
            else if (node->type == XML_ELEMENT_NODE)
                size += textOf(node->children);
        }
        return std::min(size, limit + 1);
    }

    // A reference's node points to the declaration of its entity, when there is one.
    std::size_t ofEntity(const xmlNode *reference)
    {
        const auto *entity = reinterpret_cast<const xmlEntity *>(reference->children);
        if (!entity || entity->type != XML_ENTITY_DECL)
            return 0;
        const auto [known, added] = sizes.try_emplace(entity, limit + 1);
        if (!added)
            return known->second; // also a loop, which then counts as too much
        const std::size_t size = textOf(entity->children);
        sizes[entity] = size;
        return size;
    }

    const std::size_t limit;
    std::unordered_map<const xmlEntity *, std::size_t> sizes;
};

} // namespace

bool referencesTooLarge(const xmlDoc *document, std::size_t limit)
{
    return document && ReferencedText(limit).below(document->children) > limit;
}

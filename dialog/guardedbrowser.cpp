/*
 * Routes every resource the browser loads through resourceFor, along with the browser's own search
 * paths.
 */
#include "guardedbrowser.h"

#include "localresource.h"

QVariant GuardedBrowser::loadResource(int type, const QUrl &name)
{
    return resourceFor(type, name, searchPaths());
}

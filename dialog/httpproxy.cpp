#include "httpproxy.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>

#include <libxml/nanohttp.h>

namespace {

// The proxy address for the client's own parser, which takes only a value that begins with
// exactly "http://"; empty for no proxy.
QByteArray proxyAddress()
{
    if (std::getenv("no_proxy"))
        return {};
    const char *value = std::getenv("http_proxy");
    if (!value)
        value = std::getenv("HTTP_PROXY");
    const char *separator = value ? std::strstr(value, "://") : nullptr;
    if (!separator)
        return {};
    return "http://" + QByteArray(separator + 3);
}

} // namespace

void setUpHttpProxy()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The client reads the environment itself here, by its own rules; what it found is then
    // replaced by ours. Nothing makes it read the environment again.
    xmlNanoHTTPInit();
    const QByteArray proxy = proxyAddress();
    xmlNanoHTTPScanProxy(proxy.isEmpty() ? nullptr : proxy.constData());
}

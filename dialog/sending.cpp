// Sending the report: the confirmation, the locale element, the POST and the reply.
#include "form1.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>

#include <cstdlib>

#include <libxml/nanohttp.h>

#include "localename.h"
#include "messageboxes.h"
#include "replytext.h"
#include "urlencode.h"
#include "xpathtext.h"

namespace {

constexpr int readPieceSize = 2048;

// The client reads its proxy from the environment once; no_proxy turns it off whatever its
// value, where the client by itself only honours "*".
void setUpHttpClient()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    xmlNanoHTTPInit();
    if (std::getenv("no_proxy"))
        xmlNanoHTTPScanProxy(nullptr);
}

} // namespace

void Form1::report()
{
    if (askToSend(this, tr("Report bug"),
                  tr("<b>Notice:</b><br>Ok to send the collected bug data to Torvink?"), tr("Yes"),
                  tr("No"))
        != 0)
        return;

    // A retry sends the same document: one locale element, however many attempts.
    if (!localeAdded) {
        // As text: a "&" in the name must not start an entity reference.
        xmlNewTextChild(xmlDocGetRootElement(reportDoc), nullptr, BAD_CAST "locale",
                        BAD_CAST localeName().toLatin1().constData());
        localeAdded = true;
    }

    xmlChar *body = nullptr;
    int bodyLength = 0;
    xmlDocDumpFormatMemoryEnc(reportDoc, &body, &bodyLength, "utf-8", 1);

    xmlChar *server = xpath_text(reportDoc, "/torvink-exception/server");
    if (!server) {
        std::free(body);
        return;
    }
    const QByteArray address = url_encode(reinterpret_cast<const char *>(server)).toLatin1();
    xmlFree(server);

    setUpHttpClient();
    char *contentType = const_cast<char *>("text/xml; charset=\"utf-8\"");
    void *reply =
        xmlNanoHTTPMethod(address.constData(), "POST", reinterpret_cast<const char *>(body),
                          &contentType, nullptr, bodyLength);
    if (!reply) {
        std::free(body);
        return;
    }

    const int status = xmlNanoHTTPReturnCode(reply);
    xmlBuffer *received = xmlBufferCreate();
    // Doubling, not the default exact growth: a reply of many megabytes is read in linear time.
    xmlBufferSetAllocationScheme(received, XML_BUFFER_ALLOC_DOUBLEIT);
    char piece[readPieceSize];
    int count;
    while ((count = xmlNanoHTTPRead(reply, piece, readPieceSize)) > 0)
        xmlBufferAdd(received, reinterpret_cast<const xmlChar *>(piece), count);

    const QString text =
        replyText(reinterpret_cast<const char *>(xmlBufferContent(received)), contentType);
    if (status == 200) {
        reportError->setEnabled(false);
        bugReport->setText(text);
    } else {
        showHttpError(this, tr("HTTP Error"), text);
    }

    xmlBufferFree(received);
    xmlNanoHTTPClose(reply);
    xmlFree(contentType);
    std::free(body);
}

// Sending the report: the confirmation, the locale element, the POST and the reply.
#include "form1.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>

#include <cstdlib>

#include <libxml/nanohttp.h>

#include "httpproxy.h"
#include "localename.h"
#include "messageboxes.h"
#include "replybody.h"
#include "replytext.h"
#include "richtext.h"
#include "urlencode.h"
#include "xpathtext.h"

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

    setUpHttpProxy();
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
    // Doubling, not the default exact growth: a long reply is read in linear time.
    xmlBufferSetAllocationScheme(received, XML_BUFFER_ALLOC_DOUBLEIT);
    // Status 0: no status line came, most often because the server hung up or stayed silent
    // before the head, and the client has already waited its 60 seconds for it. The client
    // cannot tell whether such a head ended; reading on would wait another 60 seconds.
    if (status != 0)
        readReplyBody(reply, received);
    // What came is all that is used: the server is let go before the reply is shown.
    xmlNanoHTTPClose(reply);

    const QString text =
        replyText(reinterpret_cast<const char *>(xmlBufferContent(received)), contentType);
    xmlBufferFree(received);
    xmlFree(contentType);
    std::free(body);
    if (status == 200) {
        reportError->setEnabled(false);
        setAutoText(bugReport, text);
    } else {
        showHttpError(this, tr("HTTP Error"), text);
    }
}

#include "replybody.h"

#include <libxml/nanohttp.h>

namespace {

constexpr int pieceSize = 2048;
static_assert(maxReplyBytes % pieceSize == 0, "the limit is reached with whole pieces");

} // namespace

void readReplyBody(void *reply, xmlBuffer *buffer)
{
    char piece[pieceSize];
    int count;
    do {
        count = xmlNanoHTTPRead(reply, piece, pieceSize);
        if (count <= 0
            || xmlBufferAdd(buffer, reinterpret_cast<const xmlChar *>(piece), count) != 0)
            return;
        // The client gives fewer bytes than asked only once its receive has ended: the server
        // closed or reset the connection, or sent nothing for 60 seconds. Reading again would
        // wait another 60 seconds on a connection that is held open.
    } while (count == pieceSize && xmlBufferLength(buffer) < maxReplyBytes);
}

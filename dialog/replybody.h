// Reading the server's reply body from the HTTP client.
#ifndef DIALOG_REPLYBODY_H
#define DIALOG_REPLYBODY_H

#include <libxml/tree.h>

// The most of a reply that is kept. On the Report page and in the failure box's details alike,
// showing a MiB takes about 0.1 s and 17 MB in short lines, and about a second and 45 MB in a
// single line, growing in step with the size: beyond this a reply freezes the dialog for seconds.
constexpr int maxReplyBytes = 1 << 20;

// Appends the body of reply, an open reply context, to buffer, in pieces of 2048 bytes. Reading
// ends with the body, at the first wait of 60 seconds without data, when the buffer can grow no
// more, or once maxReplyBytes are in the buffer.
void readReplyBody(void *reply, xmlBuffer *buffer);

#endif // DIALOG_REPLYBODY_H

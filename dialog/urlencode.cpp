/*
 * Percent-encodes a zero-terminated byte string byte by byte. A kept byte passes as one Latin-1
 * character and any other byte becomes three: a space gives "%20", byte 0xE9 gives "%E9".
 */
#include "urlencode.h"

#include <cstring>

namespace {

bool keptAsItIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c != '\0' && std::strchr(";/?:@&=+-_.!~*'()", c));
}

} // namespace

QString url_encode(const char *text)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QString encoded;
    // A null text gives an empty string.
    if (!text)
        return encoded;
    for (const unsigned char *byte = reinterpret_cast<const unsigned char *>(text); *byte; ++byte) {
        if (keptAsItIs(*byte)) {
            encoded += QLatin1Char(char(*byte));
        } else {
            encoded += QLatin1Char('%');
            encoded += QLatin1Char(hexDigits[*byte >> 4]);
            encoded += QLatin1Char(hexDigits[*byte & 0xF]);
        }
    }
    return encoded;
}

#ifndef DIALOG_URLENCODE_H
#define DIALOG_URLENCODE_H

#include <QString>

// Percent-encodes every byte outside the letters, digits and ";/?:@&=+-_.!~*'()" as "%XX"
// in upper case. Nothing is decoded: a "%" becomes "%25".
QString url_encode(const char *text);

#endif // DIALOG_URLENCODE_H

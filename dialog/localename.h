#ifndef DIALOG_LOCALENAME_H
#define DIALOG_LOCALENAME_H

#include <QString>

// The toolkit's classic locale name: LANG when it is set and not empty, else the user's
// language as the system gives it, else "C". Read anew on every call.
QString localeName();

#endif // DIALOG_LOCALENAME_H

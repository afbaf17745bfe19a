/*
 * Picks a locale name from LANG, then the platform's user language, and falls back to "C" when
 * both are unset or empty.
 */
#include "localename.h"

#include <cstdlib>

#include "platform/win32.h"

QString localeName()
{
    const char *lang = std::getenv("LANG");
    if (lang && *lang)
        return QString::fromLatin1(lang);
    const char *language = Platform::userLanguage();
    if (language && *language)
        return QString::fromLatin1(language);
    return QStringLiteral("C");
}

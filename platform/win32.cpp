/*
 * Serves a few Win32 calls over POSIX. The module handle is the address of a static byte, and
 * paths are mapped between POSIX form and "Z:\" form. Each thread keeps its own last error, and
 * the command-line tail is rebuilt from argv. The returned strings live in static buffers that the
 * next call reuses.
 */
#include "win32.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Kept per thread, so one thread's call cannot overwrite another thread's error.
thread_local DWORD lastError = ERROR_SUCCESS;

// Every path of this platform lies on one drive.
constexpr char driveName[] = "Z:";

// A backslash that is part of a name, where a Windows path could only read it as a separator:
// shown as this private-use character (U+F05C) instead, as other Windows layers on POSIX do.
constexpr char nameBackslash[] = "\xef\x81\x9c";
constexpr std::size_t nameBackslashLength = sizeof nameBackslash - 1;

HMODULE executableModule()
{
    // A static object's address is never null and is distinct, so it serves as a handle unlike the
    // null one.
    static char marker;
    return reinterpret_cast<HMODULE>(&marker);
}

} // namespace

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    return moduleName ? nullptr : executableModule();
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    // As on Windows, a null module stands for the executable.
    if ((module && module != executableModule()) || !fileName || size == 0) {
        lastError = ERROR_PATH_NOT_FOUND;
        return 0;
    }
    char real[PATH_MAX];
    // readlink adds no terminating zero, and one byte of the buffer is left unused.
    const ssize_t length = readlink("/proc/self/exe", real, sizeof real - 1);
    if (length <= 0) {
        lastError = ERROR_PATH_NOT_FOUND;
        return 0;
    }
    std::string path(driveName);
    for (ssize_t i = 0; i < length; ++i) {
        if (real[i] == '/')
            path += '\\';
        else if (real[i] == '\\')
            path += nameBackslash;
        else
            path += real[i];
    }

    if (path.size() + 1 > size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        lastError = ERROR_INSUFFICIENT_BUFFER;
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    lastError = ERROR_SUCCESS;
    return DWORD(path.size());
}

BOOL SetCurrentDirectoryA(LPCSTR pathName)
{
    if (!pathName) {
        lastError = ERROR_PATH_NOT_FOUND;
        return 0;
    }
    std::string windowsPath(pathName);
    // The comparison is case-sensitive: "z:" stays, and a path without a drive stays relative.
    if (windowsPath.compare(0, 2, driveName) == 0)
        windowsPath.erase(0, 2);
    std::string path;
    for (std::size_t i = 0; i < windowsPath.size(); ++i) {
        if (windowsPath[i] == '\\') {
            path += '/';
        } else if (windowsPath.compare(i, nameBackslashLength, nameBackslash) == 0) {
            path += '\\';
            i += nameBackslashLength - 1;
        } else {
            path += windowsPath[i];
        }
    }
    // "Z:" alone leaves nothing and means the root.
    if (path.empty())
        path = "/";
    if (chdir(path.c_str()) != 0) {
        lastError = ERROR_PATH_NOT_FOUND;
        return 0;
    }
    lastError = ERROR_SUCCESS;
    return 1;
}

DWORD GetLastError()
{
    return lastError;
}

namespace Platform {

const char *userLanguage()
{
    static std::string language;
    language.clear();
    for (const char *name : {"LC_ALL", "LC_MESSAGES"}) {
        const char *value = std::getenv(name);
        if (value && *value) {
            language = value;
            break;
        }
    }
    // "de_DE.UTF-8" gives "de"; a value with none of "_.@" is kept whole.
    language = language.substr(0, language.find_first_of("_.@"));
    if (language == "C" || language == "POSIX")
        language.clear();
    return language.c_str();
}

char *commandLineTail(int argc, char **argv)
{
    static std::string tail;
    tail.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            tail += ' ';
        const std::string argument(argv[i]);
        // An empty argument also gets quoted, as "".
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
            tail += argument;
            continue;
        }
        // Windows reads 2n backslashes before a quote as n backslashes, and \" as a quote.
        tail += '"';
        std::size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
            } else {
                // Example: for a\"b, one pending backslash plus the quote gives three backslashes
                // and the quote, "a\\\"b", which Windows reads back as a\"b.
                if (c == '"')
                    tail.append(backslashes + 1, '\\');
                backslashes = 0;
            }
            tail += c;
        }
        tail.append(backslashes, '\\');
        tail += '"';
    }
    return tail.data();
}

} // namespace Platform

// The few Win32 names that the start-up uses, served by our own layer on this platform.
#ifndef PLATFORM_WIN32_H
#define PLATFORM_WIN32_H

#include <cstdint>

#define WINAPI
#define APIENTRY WINAPI

typedef int BOOL;
typedef uint32_t DWORD;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef struct ModuleHandle *HMODULE;
typedef HMODULE HINSTANCE;

enum { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWDEFAULT = 10 };
enum { ERROR_SUCCESS = 0, ERROR_PATH_NOT_FOUND = 3, ERROR_INSUFFICIENT_BUFFER = 122 };

// The running executable's module for a null name; no other module is known here.
HMODULE GetModuleHandleA(LPCSTR moduleName);

// The executable's path as a Windows path on drive Z: ("Z:\usr\bin\prog"), for its module or,
// as on Windows, a null one. A backslash within a name comes as U+F05C, in UTF-8. A path that does
// not fit is cut to size - 1 bytes plus the zero; the result is then size and the last error
// ERROR_INSUFFICIENT_BUFFER. 0 when the path cannot be had.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// Takes a path of the form GetModuleFileNameA gives ("Z:" alone is the root, U+F05C a backslash
// within a name). Nonzero on success.
BOOL SetCurrentDirectoryA(LPCSTR pathName);

DWORD GetLastError();

// Declared here, defined by the start-up: the program's entry point.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showState);

namespace Platform {

// The user's language as an ISO 639 code ("de"), taken from the POSIX locale environment
// (LC_ALL, then LC_MESSAGES); empty when none is set or it is the C or POSIX locale.
const char *userLanguage();

// The command-line tail that Windows would hand WinMain for these arguments: the arguments
// after the program name, joined by single blanks, each one that holds a blank, a tab or a
// quote quoted as the Windows argument rules read it back.
char *commandLineTail(int argc, char **argv);

} // namespace Platform

#endif // PLATFORM_WIN32_H

#ifndef PLATFORM_PROGRAMICON_H
#define PLATFORM_PROGRAMICON_H

namespace Platform {

// Windows gives every top-level window the icon resource of the program file; here the
// resource is XPM data, handed to the application object as soon as it exists.
void installProgramIcon();

// Windows has no SIGPIPE: a write to a socket that the peer has closed just fails there.
void ignoreBrokenPipe();

} // namespace Platform

#endif // PLATFORM_PROGRAMICON_H

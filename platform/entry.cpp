// What the Windows C runtime and loader do before WinMain runs.
#include "programicon.h"
#include "win32.h"

int main(int argc, char **argv)
{
    Platform::ignoreBrokenPipe();
    Platform::installProgramIcon();
    return WinMain(GetModuleHandleA(nullptr), nullptr, Platform::commandLineTail(argc, argv),
                   SW_SHOWDEFAULT);
}

// The process entry of the desktop build: the C run-time of a -municode GUI
// program calls wWinMain, which hands over to the program's WinMain with
// its handset signature (a wide command line).
#include "platform.h"

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    return WinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}

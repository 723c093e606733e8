/*
 * Core services: types, constants and calls, with text as UTF-16.
 *
 * WCHAR is char16_t here, so UTF-16 literals come from TEXT("..."), which
 * the handset's own headers turn into L"..." where wchar_t is 16 bits.  The
 * program's source is the same on both.
 */
#ifndef CELLORA_COREDLL_COREDLL_H
#define CELLORA_COREDLL_COREDLL_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "coredll/rcdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY
// Counts as a use of P, which keeps the compiler quiet about it. P is still evaluated, so give it
// a plain name and not a call.
#define UNREFERENCED_PARAMETER(P) ((void)(P))

#ifndef __cplusplus
// Only for C: in C++ char16_t is a keyword, and a typedef of that name wouldn't compile.
typedef uint16_t char16_t;
#endif

// A type apart from wchar_t, which is 32 bits wide on Linux, so L"..." literals and the wcs
// functions don't fit this text.
typedef char16_t WCHAR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef WCHAR TCHAR;
typedef LPWSTR LPTSTR;
typedef LPCWSTR LPCTSTR;
// Pastes u onto the literal itself: TEXT("a") becomes u"a". The argument isn't expanded before the
// paste, so a macro that stands for a string, TEXT(NAME), turns into the identifier uNAME.
#define TEXT(quote) u##quote

typedef void VOID;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef uint8_t BYTE;
typedef uint16_t WORD;
// Fixed at 32 bits, since unsigned long is 64 on 64-bit Linux; record layouts and wrap-around
// arithmetic depend on the width.
typedef uint32_t DWORD;
typedef int32_t LONG;
// A plain int, so any nonzero value counts as true; test against FALSE, as a comparison with TRUE
// misses the others.
typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
// As wide as a pointer, like LPARAM and LRESULT, so that a message can carry an address; storing
// one in a DWORD or LONG on the way would cut it on a 64-bit machine.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

// GLib, which a window host includes beside this, defines them the same.
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Makes each handle a pointer to a struct of its own that is only declared: HWND becomes struct
// HWND__ *. C++ then refuses an HMENU where an HWND is wanted, and nobody can look inside a
// handle.
#define DECLARE_CELLORA_HANDLE(name) typedef struct name##__ *name
DECLARE_CELLORA_HANDLE(HWND);
DECLARE_CELLORA_HANDLE(HINSTANCE);
DECLARE_CELLORA_HANDLE(HMENU);
DECLARE_CELLORA_HANDLE(HICON);
DECLARE_CELLORA_HANDLE(HBRUSH);
DECLARE_CELLORA_HANDLE(HRSRC);
#undef DECLARE_CELLORA_HANDLE
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
// Untyped, so in C++ a result of GetStockObject needs a cast before it goes into an HBRUSH such as
// hbrBackground.
typedef void *HGDIOBJ;
typedef void *HANDLE;

// The halves come out unsigned: a coordinate of -5 packed into a message reads back as 65531, so
// cast to a signed 16-bit type where negatives can occur.
#define LOWORD(l) ((WORD)((UINT_PTR)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((UINT_PTR)(l) >> 16) & 0xFFFF))
// Each half is cut to 16 bits first, so a negative lo can't spill into hi. The shift is done on a
// DWORD because shifting into an int's sign bit isn't well defined in C.
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
// The step through DWORD stops sign extension where pointers have 64 bits: halves 3 and -2 give
// 0xFFFE0003, while widening the LONG directly would give 0xFFFFFFFFFFFE0003.
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
// The sublanguage sits above the low ten bits: LANG_ENGLISH with SUBLANG_ENGLISH_UK is 0x02 << 10
// | 0x09, or 0x0809.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
// Hides a 16-bit number in a pointer that must never be dereferenced; higher bits of i are lost.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
// Ask this before reading a name or type as text. A null pointer passes too, as number 0.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_RCDATA MAKEINTRESOURCEW(10)

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef LRESULT (CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, WNDCLASS;

// The size and position run cy, cx, y, x, the reverse of CreateWindowExW's parameters, so fill it
// by field name.
typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    // Signed, although CreateWindowExW takes the style as a DWORD: with WS_POPUP set it is
    // negative. Test bits with &, not by comparing sizes.
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

#include "power_record.h"

#define AC_LINE_OFFLINE 0x00
#define AC_LINE_ONLINE 0x01
#define AC_LINE_BACKUP_POWER 0x02
#define AC_LINE_UNKNOWN 0xFF
#define BATTERY_FLAG_HIGH 0x01
#define BATTERY_FLAG_LOW 0x02
#define BATTERY_FLAG_CRITICAL 0x04
#define BATTERY_FLAG_CHARGING 0x08
#define BATTERY_FLAG_NO_BATTERY 0x80
// Has every bit set, so rule it out by equality before testing single flags; otherwise 0xFF &
// BATTERY_FLAG_CHARGING reads as charging.
#define BATTERY_FLAG_UNKNOWN 0xFF
// Lies outside 0 to 100; check for it before any arithmetic or a low-level comparison.
#define BATTERY_PERCENTAGE_UNKNOWN 0xFF
#define BATTERY_LIFE_UNKNOWN 0xFFFFFFFF

/* Window messages. */
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SETFONT 0x0030
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define MK_LBUTTON 0x0001
#define WM_USER 0x0400

#define WA_INACTIVE 0
#define WA_ACTIVE 1

/* Edit control messages and notifications. */
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
// The same number under a second name, so one switch can't have a case for both.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_GETLIMITTEXT 0x00D5
// Notification codes travel in the high word of WM_COMMAND's wParam and are numbered apart from
// messages: EN_SETFOCUS equals WM_KEYDOWN, and EN_UPDATE equals WM_USER.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

/* Window styles. */
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_VSCROLL 0x00200000L
#define ES_MULTILINE 0x0004L
#define ES_AUTOVSCROLL 0x0040L
#define ES_READONLY 0x0800L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// The lowest int, -2147483648; the cast is needed because the bare constant is unsigned.
#define CW_USEDEFAULT ((int)0x80000000)

#define SW_HIDE 0
#define SW_SHOW 5

#define WHITE_BRUSH 0

#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L
#define IDOK 1

/* Virtual keys. */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_ESCAPE 0x1B
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71

/* Message formatter. */
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
// Not a flag but the low byte of dwFlags, which holds a line width; the flags start just above it,
// at 0x100.
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

/* Last-error values. */
#define ERROR_SUCCESS 0
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NO_WORK_DONE 235
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814

DWORD GetLastError(void);
void SetLastError(DWORD dwErrCode);

/* Power. */
BOOL GetSystemPowerStatusEx(PSYSTEM_POWER_STATUS_EX pstatus, BOOL fUpdate);

/* Text. */
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId,
                     DWORD dwLanguageId, LPWSTR lpBuffer, DWORD nSize,
                     va_list *Arguments);

/* Resources.  With no buffer and length 0 the result is a pointer to the
 * string inside the resource, so it is as wide as a pointer. */
INT_PTR LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
// Takes type before name, while FindResourceW takes name before type. Both are LPCWSTR, so swapped
// arguments compile without a warning.
HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
LPCVOID LoadResourceData(HMODULE hModule, HRSRC hResInfo); /* LoadResource + LockResource */
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);

/* Window classes and windows. */
ATOM RegisterClassW(const WNDCLASSW *lpWndClass);
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                     DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                     HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
HWND GetParent(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL UpdateWindow(HWND hWnd);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int GetWindowTextLengthW(HWND hWnd);
HWND SetFocus(HWND hWnd);
HWND GetFocus(void);
HWND GetActiveWindow(void);
// Also takes a handle that FindWindowW found in another copy of the program, with or without bit 0
// set; the raise may then wait about two seconds.
BOOL SetForegroundWindow(HWND hWnd);
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
HGDIOBJ GetStockObject(int fnObject);

/* Messages. */
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL TranslateMessage(const MSG *lpMsg);
LRESULT DispatchMessageW(const MSG *lpMsg);
void PostQuitMessage(int nExitCode);
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
// Milliseconds in 32 bits, which wrap after some 49.7 days. Subtract as DWORD and compare the
// difference: from 0xFFFFFFF0 to 0x00000010 is 0x20, or 32 ms.
DWORD GetTickCount(void);
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

/* The program's entry, called by the platform's start-up code. */
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

#ifdef __cplusplus
}
#endif

#endif

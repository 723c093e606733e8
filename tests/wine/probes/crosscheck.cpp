// The refresh cycle and the formatter, fed the same readings on every build:
// prints the view's text and each formatted template as UTF-16 units in
// hex, so the outputs of two builds can be compared line for line.
#include <limits.h>
#include <stdio.h>

#include "crosscheck.h"
#include "estimate.h"
#include "report.h"

namespace {

struct Reading {
    BYTE acLine;
    BYTE percent;
    int ticks;  // timer ticks delivered before this refresh
};

// Each refresh builds on the statistics of the ones before it.
const Reading kReadings[] = {
    { 0, 90, 0 },    // first report: 0h:0m
    { 0, 88, 50 },   // a new lowest level
    { 0, 88, 10 },   // the same level: its minute stays
    { 1, 95, 0 },    // charging: charging refreshes count
    { 1, 95, 0 },
    { 1, 95, 0 },
    { 0, 103, 1 },   // level 100: the view keeps its text
    { 255, 255, 0 }, // nothing known: no status word, 255%
    { 2, 2, 5 },     // backup power, level -1
    { 0, 3, 0 },     // level 0
    { 0, 0, 0 },     // level -3
    { 1, 100, 0 },   // level 97
    { 0, 4, 525600 } // a year later
};

// The report's templates; the closing note stands for its own kind.
const WCHAR *const kTemplates[] = {
    TEXT(" charging "),
    TEXT(" battery"),
    TEXT(" level : %1!d!%%\n "),
    TEXT("start level : %1!d!%%\n "),
    TEXT("time running: %1!d!h"),
    TEXT(":%1!d!m\n "),
    TEXT("time left: %1!d!h"),
    TEXT("talk time left: %1!d!h"),
    TEXT("\n this is an estimate on how\n long your battery will last\n in your smartphone \n 100%% sure"),
};

const int kValues[] = { 88, 1, 0, -5, -60, 255, INT_MAX, INT_MIN };

void PrintUnits(const WCHAR *text, int count)
{
    for (int i = 0; i < count; ++i)
        printf(" %04x", (unsigned)text[i]);
}

DWORD CallFormatter(const WCHAR *tmpl, WCHAR *buffer, DWORD size, ...)
{
    va_list args;
    va_start(args, size);
    DWORD written = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, tmpl, 0, 0, buffer, size, &args);
    va_end(args);
    return written;
}

void Format(const WCHAR *tmpl, int value)
{
    WCHAR buffer[REPORT_PIECE_UNITS];

    for (WCHAR &unit : buffer)
        unit = 0xCCCC;  // shows what the formatter wrote
    SetLastError(0);
    DWORD written = CallFormatter(tmpl, buffer, REPORT_PIECE_UNITS, value);
    printf(" -> %lu", (unsigned long)written);
    if (written) {
        printf(":");
        PrintUnits(buffer, written + 1 <= REPORT_PIECE_UNITS ? (int)written + 1 : REPORT_PIECE_UNITS);
    } else {
        // What a failed call leaves in the buffer is its own affair; a full
        // buffer is looked at on its own below.
        printf(" error %lu", (unsigned long)GetLastError());
    }
    printf("\n");
}

void PrintView(HWND view);

// The formatter beyond the report's templates: line breaks, escapes, a
// full buffer and malformed templates, with the error on failure.
void FormatEdges(void)
{
    static const WCHAR *const kEdges[] = {
        TEXT("a\rb\r\nc\nd"),
        TEXT("%n|%r|%t|%%|%!|%.|end"),
        TEXT("kept%0dropped"),
        TEXT("50%"),
        TEXT(""),
        TEXT("%1!d! and %1!d!"),
    };
    for (size_t e = 0; e < sizeof(kEdges) / sizeof(kEdges[0]); ++e) {
        printf("edge %u", (unsigned)e);
        Format(kEdges[e], -42);
    }
    for (DWORD size = 1; size <= 16; size += 5) {
        WCHAR buffer[16];
        for (WCHAR &unit : buffer)
            unit = 0xCCCC;
        SetLastError(0);
        DWORD written = CallFormatter(TEXT(" level : %1!d!%%\n "), buffer, size, 88);
        printf("size %lu -> %lu error %lu:", (unsigned long)size, (unsigned long)written,
               written ? 0ul : (unsigned long)GetLastError());
        PrintUnits(buffer, (int)size);
        printf("\n");
    }
}

// What the report relies on in the view: the caret after an append, the
// text limit, and reading the text back into a short buffer.
void EditEdges(HWND view)
{
    DWORD start = 0, end = 0;
    SendMessageW(view, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    printf("selection after the report %lu %lu of %d\n", (unsigned long)start, (unsigned long)end,
           GetWindowTextLengthW(view));
    printf("limit %ld\n", (long)SendMessageW(view, EM_GETLIMITTEXT, 0, 0));

    SendMessageW(view, EM_SETLIMITTEXT, 10, 0);
    SetWindowTextW(view, TEXT(""));
    SendMessageW(view, EM_REPLACESEL, 0, (LPARAM)TEXT("0123456789ABC"));
    printf("replace past the limit:");
    PrintView(view);
    SetWindowTextW(view, TEXT("longer than the limit"));
    printf("set past the limit:");
    PrintView(view);

    WCHAR shortBuffer[5] = { 0xCCCC, 0xCCCC, 0xCCCC, 0xCCCC, 0xCCCC };
    int copied = GetWindowTextW(view, shortBuffer, 5);
    printf("short buffer %d:", copied);
    PrintUnits(shortBuffer, 5);
    printf("\n");
    SendMessageW(view, EM_SETLIMITTEXT, 0, 0);
}

void PrintView(HWND view)
{
    WCHAR text[2048];
    int length = GetWindowTextLengthW(view);
    int copied = GetWindowTextW(view, text, 2048);

    printf("  length %d, copied %d:", length, copied);
    PrintUnits(text, copied);
    printf("\n");
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int main(void)
{
    StartProbe();

    for (size_t t = 0; t < sizeof(kTemplates) / sizeof(kTemplates[0]); ++t) {
        for (int value : kValues) {
            printf("format %u %d", (unsigned)t, value);
            Format(kTemplates[t], value);
        }
    }
    FormatEdges();

    // The view as the main window makes it.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = TEXT("crosscheck");
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, TEXT("crosscheck"), TEXT("crosscheck"), 0, 0, 0, 240, 320,
                                NULL, NULL, wc.hInstance, NULL);
    g_hwndReport = CreateWindowExW(0, TEXT("edit"), NULL,
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                                   0, 0, 240, 320, hwnd, (HMENU)101, wc.hInstance, NULL);
    if (!hwnd || !g_hwndReport) {
        printf("no view\n");
        return 1;
    }

    for (const Reading &r : kReadings) {
        g_stats.minutesRunning += r.ticks;
        SetReading(r.acLine, r.percent);
        RefreshReport();
        printf("refresh %u %u %d: stats %d %d %d %d %d\n", r.acLine, r.percent, r.ticks,
               (int)g_stats.minutesRunning, (int)g_stats.chargeRefreshes, (int)g_stats.highLevel,
               (int)g_stats.lowLevel, (int)g_stats.lowLevelMinute);
        PrintView(g_hwndReport);
    }
    EditEdges(g_hwndReport);

    DestroyWindow(hwnd);
    return 0;
}

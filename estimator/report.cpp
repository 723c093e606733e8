/*
 * Turns one reading of the power status into the text of the report view. RefreshReport takes the
 * reading, folds it into g_stats, has the estimate computed and rebuilds the view behind
 * g_hwndReport piece by piece: AppendFormatted formats a piece and AppendText puts it at the end.
 * The minutes in g_stats are only read here, so the caller must bring them up to date before a
 * refresh.
 */
#include "report.h"

#include "estimate.h"

HWND g_hwndReport = NULL;

static const WCHAR szClosingNote[] =
    TEXT("\n this is an estimate on how\n long your battery will last\n in your smartphone \n ")
    TEXT("Cellora 0.8, free to share");

void RefreshReport(void)
{
    SYSTEM_POWER_STATUS_EX sps;
    PowerSample sample;
    Estimate est;
    int32_t level;

    // Should the query fail, the report shows what the platform calls unknown.
    sps.ACLineStatus = AC_LINE_UNKNOWN;
    sps.BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    GetSystemPowerStatusEx(&sps, TRUE);
    sample.acLine = sps.ACLineStatus;
    sample.percent = sps.BatteryLifePercent;

    level = (int32_t)sample.percent - LEVEL_MARGIN;
    // A reported 103% gives 100 here. Leaving before the view is cleared and before a count moves
    // keeps both the text and g_stats as they were.
    if (level == FULL_LEVEL)
        return;  // the estimate would divide by zero: keep the last report

    ClearReport();
    if (sample.acLine == AC_LINE_ONLINE) {
        AppendFormatted(TEXT(" charging "));
        // Counted before ComputeEstimate runs, which takes this refresh off the minutes used.
        g_stats.chargeRefreshes++;
    } else if (sample.acLine == AC_LINE_OFFLINE) {
        AppendFormatted(TEXT(" battery"));
    }
    AppendFormatted(TEXT(" level : %1!d!%%\n "), level + LEVEL_MARGIN);

    // Folded in first, so the start level already counts this reading.
    RecordSample(g_stats, level);
    AppendFormatted(TEXT("start level : %1!d!%%\n "), g_stats.highLevel + LEVEL_MARGIN);
    est = ComputeEstimate(g_stats, level);

    AppendFormatted(TEXT("time running: %1!d!h"), g_stats.minutesRunning / 60);
    AppendFormatted(TEXT(":%1!d!m\n "), g_stats.minutesRunning % 60);
    // Quotient and remainder both truncate toward zero, so a negative time carries its sign in
    // both parts: -48 minutes reads 0h:-48m.
    AppendFormatted(TEXT("time left: %1!d!h"), est.timeLeft / 60);
    AppendFormatted(TEXT(":%1!d!m\n "), est.timeLeft % 60);
    AppendFormatted(TEXT("talk time left: %1!d!h"), est.talkTimeLeft / 60);
    AppendFormatted(TEXT(":%1!d!m\n "), est.talkTimeLeft % 60);
    AppendFormatted(szClosingNote);
}

void ClearReport(void)
{
    SetWindowTextW(g_hwndReport, TEXT(""));
}

void AppendFormatted(LPCWSTR szTemplate, ...)
{
    WCHAR szPiece[REPORT_PIECE_UNITS];
    va_list args;

    szPiece[0] = 0;  // a formatter that writes nothing leaves an empty piece
    va_start(args, szTemplate);
    FormatMessageW(FORMAT_MESSAGE_FROM_STRING, szTemplate, 0, 0, szPiece, REPORT_PIECE_UNITS, &args);
    va_end(args);
    AppendText(szPiece);
}

void AppendText(LPCWSTR szText)
{
    int cchLength = GetWindowTextLengthW(g_hwndReport);

    // An empty selection at the end makes the replacement below an insertion there.
    SendMessageW(g_hwndReport, EM_SETSEL, (WPARAM)cchLength, (LPARAM)cchLength);
    SendMessageW(g_hwndReport, EM_REPLACESEL, 0, (LPARAM)szText);
}

// A report view made as the program makes its own: a multi-line, scrolling
// edit control filling a top-level window, kept in g_hwndReport, with the
// power status coming from a host of the test's own.
#ifndef CELLORA_TESTS_FAULTS_REPORT_VIEW_H
#define CELLORA_TESTS_FAULTS_REPORT_VIEW_H

#include <gtest/gtest.h>

#include <string>

#include "coredll/tests/test_host.h"
#include "text/utf.h"
#include "estimate.h"
#include "power_status.h"
#include "report.h"

namespace faults_test {

// The program's view style and the handset's screen in cells.
constexpr DWORD kReportStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
constexpr int kScreenColumns = 22;
constexpr int kScreenRows = 13;
constexpr int kTextLimit = 30000;

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ReportView {
public:
    void Create()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = u"faults_main";
        RegisterClassW(&wc);
        main_ = CreateWindowExW(0, u"faults_main", u"Cellora 0.8", WS_VISIBLE, 0, 0, kScreenColumns, kScreenRows,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(main_, nullptr);
        RECT rc;
        GetClientRect(main_, &rc);
        g_hwndReport = CreateWindowExW(0, u"edit", nullptr, kReportStyle, rc.left, rc.top, rc.right, rc.bottom,
                                       main_, (HMENU)101, nullptr, nullptr);
        ASSERT_NE(g_hwndReport, nullptr);
        g_stats = {0, 0, 0, LOW_LEVEL_START, 0};
    }

    void Destroy()
    {
        if (main_)
            DestroyWindow(main_);
        main_ = nullptr;
        g_hwndReport = nullptr;
    }

    HWND Main() const { return main_; }

    static std::u16string Text()
    {
        int length = GetWindowTextLengthW(g_hwndReport);
        std::u16string text(size_t(length) + 1, u'\0');
        int copied = GetWindowTextW(g_hwndReport, text.data(), length + 1);
        EXPECT_EQ(copied, length);
        text.resize(size_t(copied > 0 ? copied : 0));
        return text;
    }

    static std::string Utf8Text() { return platform::ToUtf8(Text()); }

private:
    HWND main_ = nullptr;
};

} // namespace faults_test

#endif

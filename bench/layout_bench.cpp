// What laying text out costs in the view, measured as the terminal
// measures it (cells a character, a run measured character by character),
// for the worst a user can make: the view's whole limit pasted as one line
// without a space, and the report itself.  Information only.
//
//   BM_LayOutPaste    30000 units without a break, in the handset's 21
//                     columns of text
//   BM_LayOutReport   the report's text, in the same columns
//   BM_TypeIntoAFullView  a hundred characters typed at once at the end of
//                     a view holding 29000 units, up to the frame shown
#include <benchmark/benchmark.h>

#include <string>

#include "coredll/edit.h"
#include "seam/frame.h"
#include "seam/host.h"
#include "seam/input.h"
#include "terminal/screen.h"

namespace {

class CellsHost final : public platform::Host {
public:
    uint64_t NowMs() override { return 0; }
    void Wait(uint64_t) override {}
    void ReadPower(SYSTEM_POWER_STATUS_EX &) override {}
    int TextWidth(std::u16string_view run) override { return platform::terminal::TextCells(run); }
};

void LayOut(benchmark::State &state, const std::u16string &text)
{
    CellsHost host;
    platform::SetHost(&host);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::LayOutText(text, 21, false));
    platform::SetHost(nullptr);
}

void BM_LayOutPaste(benchmark::State &state)
{
    LayOut(state, std::u16string(30000, u'x'));
}

void BM_LayOutReport(benchmark::State &state)
{
    LayOut(state, u" battery level : 88%\r\n start level : 90%\r\n time running: 1h:0m\r\n time left: "
                  u"34h:50m\r\n talk time left: 2h:33m\r\n \r\n this is an estimate on how\r\n long your "
                  u"battery will last\r\n in your smartphone \r\n Cellora 0.8, free to share");
}

// Typing into a view that holds nearly its limit: a hundred characters
// typed at once (a paste into the terminal), each a WM_CHAR, up to the
// next frame.
void BM_TypeIntoAFullView(benchmark::State &state)
{
    CellsHost host;
    platform::SetHost(&host);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"layout_bench";
    RegisterClassW(&wc);
    HWND top = CreateWindowExW(0, u"layout_bench", u"", WS_VISIBLE, 0, 0, 22, 13, nullptr, nullptr, nullptr,
                               nullptr);
    HWND view = CreateWindowExW(0, u"edit", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
                                0, 0, 22, 11, top, nullptr, nullptr, nullptr);
    SendMessageW(view, EM_LIMITTEXT, 0, 0);
    std::u16string text;
    while (text.size() < 29000)
        text += u"word ";
    SetFocus(view);
    for (auto _ : state) {
        state.PauseTiming();
        SetWindowTextW(view, text.c_str());
        SendMessageW(view, EM_SETSEL, text.size(), text.size());
        state.ResumeTiming();
        platform::TypeText(std::u16string(100, u'y'));
        PostQuitMessage(0);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0))
            DispatchMessageW(&msg);
        benchmark::DoNotOptimize(platform::CurrentFrame());
    }
    DestroyWindow(top);
    platform::SetHost(nullptr);
}

BENCHMARK(BM_LayOutPaste);
BENCHMARK(BM_TypeIntoAFullView);
BENCHMARK(BM_LayOutReport);

} // namespace

BENCHMARK_MAIN();

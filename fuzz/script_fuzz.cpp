// libFuzzer target for the scripted handset's script parser: arbitrary
// bytes as a script.  The parser must never crash; a line gives at most
// one event (a long type line several pieces of text), or errors and no
// event, numbered within the script; every event holds values the device
// can carry out; and a script without errors, written out again event by
// event, reads back as the same events.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "seam/keypad.h"
#include "text/utf.h"
#include "handset/script.h"

namespace {

using platform::handset::Event;
using platform::handset::EventKind;
using platform::handset::ParsedScript;

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

const char *KeyName(UINT vk)
{
    const platform::HostKey *k = platform::HostKeyOf(vk);
    return k ? k->script : nullptr;
}

// One line for the event, ended by CR LF so that a text ending in CR keeps
// it (the parser takes one CR off before the line feed).
std::string Line(const Event &e)
{
    switch (e.kind) {
    case EventKind::Power:
        return "power " + std::to_string(e.acLine) + " " + std::to_string(e.percent) + "\r\n";
    case EventKind::Wait:
        return "wait " + std::to_string(e.minutes) + "\r\n";
    case EventKind::Key:
        return std::string("key ") + KeyName(e.vk) + "\r\n";
    case EventKind::Type:
        return "type " + platform::ToUtf8(e.text) + "\r\n";
    case EventKind::Activate:
        return "activate\r\n";
    case EventKind::Close:
        return "close\r\n";
    case EventKind::Show:
        return "show\r\n";
    }
    __builtin_trap();
}

// The pieces of a long type line as the one event they type.
std::vector<Event> Joined(const std::vector<Event> &events)
{
    std::vector<Event> out;
    for (const Event &e : events) {
        if (!out.empty() && e.kind == EventKind::Type && out.back().kind == EventKind::Type &&
            out.back().line == e.line)
            out.back().text += e.text;
        else
            out.push_back(e);
    }
    return out;
}

bool Same(const Event &a, const Event &b)
{
    return a.kind == b.kind && a.acLine == b.acLine && a.percent == b.percent && a.minutes == b.minutes
           && a.vk == b.vk && a.text == b.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view script(reinterpret_cast<const char *>(data), size);
    ParsedScript parsed = platform::handset::ParseScript(script);

    int lines = 0;
    for (size_t at = 0; at < script.size(); ++lines) {
        size_t eol = script.find('\n', at);
        at = eol == std::string_view::npos ? script.size() : eol + 1;
    }

    std::set<int> used;
    int last = 0;
    for (size_t i = 0; i < parsed.events.size(); ++i) {
        const Event &e = parsed.events[i];
        bool piece = i > 0 && e.kind == EventKind::Type && parsed.events[i - 1].kind == EventKind::Type;
        Check((e.line > last || (piece && e.line == last)) && e.line <= lines);
        last = e.line;
        used.insert(e.line);
        switch (e.kind) {
        case EventKind::Wait:
            Check(e.minutes <= platform::handset::kMaxWaitMinutes);
            break;
        case EventKind::Key:
            Check(KeyName(e.vk) != nullptr);
            break;
        case EventKind::Type:
            Check(!e.text.empty() && e.text.size() <= platform::handset::kMaxLine);
            break;
        default:
            break;
        }
    }
    last = 0;
    for (const auto &error : parsed.errors) {
        Check(error.line >= last && error.line >= 1 && error.line <= lines);
        last = error.line;
        Check(!error.message.empty());
        Check(!used.count(error.line));
    }

    if (parsed.errors.empty()) {
        std::vector<Event> events = Joined(parsed.events);
        std::string again;
        for (const Event &e : events)
            again += Line(e);
        ParsedScript reread = platform::handset::ParseScript(again);
        Check(reread.errors.empty());
        std::vector<Event> back = Joined(reread.events);
        Check(back.size() == events.size());
        for (size_t i = 0; i < back.size(); ++i)
            Check(Same(back[i], events[i]));
    }
    return 0;
}

/*
 * Turns script text into events one line at a time and reports each malformed line as an error
 * with its number. Next takes a line from the held bytes, which Fill tops up from the caller's
 * source, splits off the first word and hands the rest to a LineParser, which writes either the
 * event or the error. A type line over kMaxLine leaves that path: TypeMore delivers it in pieces
 * over successive calls to Next, so the reader's flags carry state from one call to the next.
 * ParseScript runs the same reader over text in memory and gathers the results.
 */
#include "script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "seam/keypad.h"
#include "text/printable.h"
#include "text/utf.h"

namespace platform::handset {

// The extern declarations in script.h give this table and its count external linkage; a const at
// namespace scope would otherwise be private to this source.
const EventSyntax kEvents[] = {
    {EventKind::Power, "power", "AC PERCENT", "the charger (0 off, 1 on) and battery percent from now on"},
    {EventKind::Wait, "wait", "MINUTES", "the clock runs that many minutes (at most a century)"},
    {EventKind::Key, "key", "KEY", "a key press, one of the keys below"},
    {EventKind::Type, "type", "TEXT", "the rest of the line, typed into the window with the focus"},
    {EventKind::Activate, "activate", "", "the user switches away from the program and back"},
    {EventKind::Close, "close", "", "the program is asked to close; only comments may follow"},
    {EventKind::Show, "show", "", "the view's text and any message box, to standard output"},
};
const size_t kEventCount = sizeof kEvents / sizeof *kEvents;

std::string EventUsage()
{
    std::string text;
    for (const EventSyntax &e : kEvents) {
        std::string head = e.name;
        if (*e.arguments)
            head.append(" ").append(e.arguments);
        // Pads to 16 columns, the length of "power AC PERCENT"; the max keeps resize from cutting
        // off a longer head.
        head.resize(std::max<size_t>(head.size(), 16), ' ');
        text.append("  ").append(head).append("  ").append(e.does).append("\n");
    }
    return text;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

// The next word: up to a blank or a comment.
std::string_view TakeWord(std::string_view &s)
{
    // Callers skip blanks first: on a leading blank or # the word is empty and nothing is
    // consumed. A # also ends a word, so "show#now" gives "show" and leaves "#now".
    size_t n = 0;
    while (n < s.size() && !IsBlank(s[n]) && s[n] != '#')
        ++n;
    std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

// The words of an event's arguments, up to the end of the line or a comment.
std::vector<std::string_view> Words(std::string_view s)
{
    std::vector<std::string_view> words;
    // Each pass starts on a character that is neither a blank nor a #, so TakeWord takes at least
    // one byte and the loop ends. The words are views into the line, not copies.
    for (s = SkipBlanks(s); !s.empty() && s.front() != '#'; s = SkipBlanks(s))
        words.push_back(TakeWord(s));
    return words;
}

// A plain decimal number (digits only) no larger than max.
bool ParseNumber(std::string_view word, uint32_t max, uint32_t &value)
{
    if (word.empty())
        return false;
    // Letting only digits through refuses signs, points and trailing letters alike: "+90", "1.5"
    // and "9x" all fail here.
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    // Parsed in 64 bits so that the comparison with max comes before the narrowing: 4294967297 is
    // refused as too large instead of wrapping to 1. Twenty nines overflow even this and come back
    // as an error from from_chars. value is written only on success.
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v > max)
        return false;
    value = uint32_t(v);
    return true;
}

const EventSyntax *EventNamed(std::string_view name)
{
    for (size_t i = 0; i < kEventCount; ++i)
        if (name == kEvents[i].name)
            return &kEvents[i];
    return nullptr;
}

// The events' names, as a list for a message: "power, wait, ... or show".
std::string EventList()
{
    std::string names;
    for (size_t i = 0; i < kEventCount; ++i)
        names.append(i == 0 ? "" : i + 1 == kEventCount ? " or " : ", ").append(kEvents[i].name);
    return names;
}

// One line's event, or what is wrong with it.
class LineParser {
public:
    // Keeps views and references, so the parser must not outlive the line's bytes or the two
    // results; Next uses it as a temporary within one expression.
    LineParser(int line, std::string_view word, std::string_view rest, Event &event, ScriptError &error)
        : line_(line), word_(word), rest_(rest), event_(event), error_(error) {}

    // True for an event, false for an error.
    bool Parse()
    {
        Dispatch();
        return !failed_;
    }

private:
    void Dispatch()
    {
        const EventSyntax *syntax = EventNamed(word_);
        if (!syntax) {
            Fail("unknown event '" + std::string(word_) + "' (" + EventList() + ")");
            return;
        }
        // Goes before the split into words, which would lose the repeated blanks and cut the text
        // at a #.
        if (syntax->kind == EventKind::Type)
            return ParseType();
        args_ = Words(rest_);
        switch (syntax->kind) {
        case EventKind::Power:
            return ParsePower();
        case EventKind::Wait:
            return ParseWait();
        case EventKind::Key:
            return ParseKey();
        default:
            return ParsePlain(syntax->kind);
        }
    }

    // True when the arguments are exactly the named ones; else reports the
    // first missing or the first unexpected one.
    bool Arity(std::initializer_list<std::string_view> names)
    {
        // The number of arguments given is also the index of the first missing name: "power 0" has
        // one, so names[1], PERCENT, is reported. In the same way names.size() below is the index
        // of the first argument too many.
        if (args_.size() < names.size()) {
            Fail(std::string(word_) + ": missing " + std::string(names.begin()[args_.size()]));
            return false;
        }
        if (args_.size() > names.size()) {
            Fail(std::string(word_) + ": unexpected '" + std::string(args_[names.size()]) + "'");
            return false;
        }
        return true;
    }

    // Argument i must exist, so callers check Arity first.
    bool Number(size_t i, std::string_view name, uint32_t max, const char *range, uint32_t &value)
    {
        if (ParseNumber(args_[i], max, value))
            return true;
        Fail(std::string(word_) + ": " + std::string(name) + " must be a whole number from " + range +
             ", not '" + std::string(args_[i]) + "'");
        return false;
    }

    void ParsePower()
    {
        uint32_t ac = 0, percent = 0;
        if (!Arity({"AC", "PERCENT"}))
            return;
        bool ok = Number(0, "AC", 255, "0 to 255", ac);
        ok = Number(1, "PERCENT", 255, "0 to 255", percent) && ok;
        if (!ok)
            return;
        // The event is written only once both numbers are good, so a refused line leaves event_ as
        // it was. The limit of 255 makes the casts to BYTE lossless.
        Event &e = Add(EventKind::Power);
        e.acLine = BYTE(ac);
        e.percent = BYTE(percent);
    }

    void ParseWait()
    {
        uint32_t minutes = 0;
        // The range in the message is spelled out by hand and has to follow kMaxWaitMinutes: 100 *
        // 525960 = 52596000.
        if (Arity({"MINUTES"}) && Number(0, "MINUTES", kMaxWaitMinutes, "0 to 52596000 (a century)", minutes))
            Add(EventKind::Wait).minutes = minutes;
    }

    void ParseKey()
    {
        if (!Arity({"KEY"}))
            return;
        if (const HostKey *k = ScriptKeyNamed(args_[0])) {
            Add(EventKind::Key).vk = k->vk;
            return;
        }
        Fail("key: unknown key '" + std::string(args_[0]) + "' (" + ScriptKeyList() + ")");
    }

    // The text is everything after the one blank that follows the word, as
    // it stands: spaces and # included.
    void ParseType()
    {
        // rest_ starts at the character that ended the word, so "type", "type#x" and "type " are
        // all refused here, while "type" with two blanks types one space.
        if (rest_.empty() || !IsBlank(rest_.front()) || rest_.size() == 1) {
            Fail("type: missing TEXT");
            return;
        }
        Add(EventKind::Type).text = FromUtf8(rest_.substr(1));
    }

    void ParsePlain(EventKind kind)
    {
        if (Arity({}))
            Add(kind);
    }

    Event &Add(EventKind kind)
    {
        // Starts from a fresh Event, as the caller may pass the same one again and fields of an
        // earlier event must not linger.
        event_ = Event();
        event_.kind = kind;
        event_.line = line_;
        return event_;
    }

    void Fail(const std::string &message)
    {
        failed_ = true;
        error_ = {line_, Printable(message)};
    }

    int line_;
    std::string_view word_;
    std::string_view rest_;
    Event &event_;
    ScriptError &error_;
    bool failed_ = false;
    std::vector<std::string_view> args_;
};

// The most one Fill asks for. Line calls Fill with at most 4097 unused bytes held, so held_ stays
// within 4097 + 16384 = 20481 bytes.
constexpr size_t kReadSize = 16384;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

ScriptReader::ScriptReader(Source source) : source_(std::move(source)) {}

bool ScriptReader::Fill()
{
    // The end is final: once the source has returned 0 or failed, it is not called again.
    if (atEnd_)
        return false;
    // Dropping the used bytes keeps held_ from growing with the script. It also moves the rest, so
    // a view returned by Line is no longer valid after a Fill.
    if (start_ > 0) {
        held_.erase(0, start_);
        start_ = 0;
    }
    size_t have = held_.size();
    held_.resize(have + kReadSize);
    ptrdiff_t n;
    do
        n = source_(held_.data() + have, kReadSize);
    while (n < 0 && errno == EINTR);
    held_.resize(have + (n > 0 ? size_t(n) : 0));
    if (n <= 0) {
        atEnd_ = true;
        // A failure that left errno at 0 is stored as EIO, because a zero readError_ means a
        // normal end. Bytes already held are still handed out first; Next reports the failure when
        // they are used up.
        readError_ = n < 0 ? (errno ? errno : EIO) : 0;
    }
    return n > 0;
}

std::string_view ScriptReader::Line(bool &whole)
{
    // A whole line, its CR and its line feed: kMaxLine + 2 bytes at most.
    size_t eol;
    while ((eol = held_.find('\n', start_)) == std::string::npos && held_.size() - start_ < kMaxLine + 2 &&
           Fill()) {
    }
    std::string_view rest = std::string_view(held_).substr(start_);
    std::string_view line = eol == std::string::npos ? rest : rest.substr(0, eol - start_);
    // A final CR is dropped only when the line is known to end there; otherwise it may be part of
    // a longer line.
    bool ends = eol != std::string::npos || atEnd_;
    if (ends && !line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    whole = ends && line.size() <= kMaxLine;
    // The view runs to the end of what is held and can take in the line feed and later lines, so
    // callers must look no further than its first kMaxLine bytes, which do belong to this line.
    if (!whole)
        return rest; // more than kMaxLine bytes of it, left where they are
    start_ = eol == std::string::npos ? held_.size() : eol + 1;
    return line;
}

void ScriptReader::SkipRest()
{
    for (;;) {
        size_t eol = held_.find('\n', start_);
        if (eol != std::string::npos) {
            start_ = eol + 1;
            return;
        }
        start_ = held_.size();
        if (!Fill())
            return;
    }
}

// The next piece of a long type line, if any is left: up to kMaxLine
// bytes, never cut inside a character, so the pieces type what the line
// holds.
bool ScriptReader::TypeMore(Event &event)
{
    bool whole = false;
    std::string_view piece = Line(whole);
    if (whole) {
        typing_ = false;
        if (piece.empty())
            return false; // the last piece took it all
    } else {
        piece = Utf8Prefix(piece, kMaxLine);
        // Moves by the bytes taken, not by kMaxLine, so a character that didn't fit opens the next
        // piece. With an x before four-byte characters, the first piece is 4093 bytes, since 4096
        // would split a character after three.
        start_ += piece.size();
    }
    event = Event();
    event.kind = EventKind::Type;
    event.line = line_;
    event.text = FromUtf8(piece);
    return true;
}

ScriptReader::Result ScriptReader::Next(Event &event, ScriptError &error)
{
    if (!begun_) {
        begun_ = true;
        // A source may return a single byte at a time, so this reads on until the whole mark could
        // be there or the script ends.
        while (held_.size() < kByteOrderMark.size() && Fill()) {
        }
        if (std::string_view(held_).substr(0, kByteOrderMark.size()) == kByteOrderMark)
            start_ = kByteOrderMark.size();
    }
    if (typing_ && TypeMore(event))
        return Result::Event;
    // Pays off what TooLong put off: the refused line's remainder is still held or unread.
    if (skipping_) {
        skipping_ = false;
        SkipRest();
    }
    for (;;) {
        if (start_ == held_.size() && !Fill()) {
            if (readError_) {
                error = {line_, std::strerror(readError_)};
                return Result::Failed;
            }
            return Result::End;
        }
        // Counted once for each line of the script; the later pieces of a long type line return
        // before this and keep its number.
        ++line_;
        bool whole = false;
        std::string_view s = Line(whole);
        s = SkipBlanks(whole ? s : s.substr(0, kMaxLine));
        if (!whole && (s.empty() || s.front() == '#'))
            return TooLong(error, "line longer than " + std::to_string(kMaxLine) + " bytes");
        if (s.empty() || s.front() == '#')
            continue;
        std::string_view word = TakeWord(s);
        if (closeLine_) {
            // The program has been asked to close: nothing is left to do.
            std::string message = "'";
            message.append(word).append("' after the close on line ").append(std::to_string(closeLine_));
            message = Printable(message.append(": close must be the last event"));
            if (!whole)
                return TooLong(error, std::move(message));
            error = {line_, std::move(message)};
            return Result::Error;
        }
        if (!whole && word == "type" && !s.empty() && IsBlank(s.front())) {
            // Steps over any leading blanks, the word and the one blank after it: for "  type x" s
            // begins at offset 6, so start_ moves by 7. The pointers may be compared because
            // nothing has called Fill since Line returned.
            start_ += (s.data() + 1) - (held_.data() + start_);
            typing_ = true;
            if (TypeMore(event))
                return Result::Event;
            error = {line_, "type: missing TEXT"}; // the line is behind us
            return Result::Error;
        }
        if (!whole)
            return TooLong(error, "line longer than " + std::to_string(kMaxLine) + " bytes");
        if (!LineParser(line_, word, s, event, error).Parse())
            return Result::Error;
        // Set only for a close that parsed, so "close 1" is an error but doesn't bar later events.
        // Lines count from 1, which leaves 0 to mean no close yet.
        if (event.kind == EventKind::Close)
            closeLine_ = line_;
        return Result::Event;
    }
}

// Told before the rest of the line is read, which may never end.
ScriptReader::Result ScriptReader::TooLong(ScriptError &error, std::string message)
{
    error = {line_, std::move(message)};
    skipping_ = true;
    return Result::Error;
}

ParsedScript ParseScript(std::string_view text)
{
    // The lambda shrinks text as it copies from it, so once text is used up it returns 0, which
    // the reader takes as the end.
    ScriptReader reader([&text](char *buffer, size_t size) {
        size_t n = std::min(size, text.size());
        std::memcpy(buffer, text.data(), n);
        text.remove_prefix(n);
        return ptrdiff_t(n);
    });
    ParsedScript out;
    for (;;) {
        Event event;
        ScriptError error;
        switch (reader.Next(event, error)) {
        case ScriptReader::Result::Event:
            out.events.push_back(std::move(event));
            break;
        case ScriptReader::Result::Error:
            out.errors.push_back(std::move(error));
            break;
        case ScriptReader::Result::End:
        // The source above never returns a negative count, so only End is reached here.
        case ScriptReader::Result::Failed:
            return out;
        }
    }
}

} // namespace platform::handset

#include "handset/script.h"

#include <charconv>

#include "coredll/keypad.h"
#include "coredll/printable.h"
#include "coredll/utf.h"

namespace platform::handset {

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
    for (s = SkipBlanks(s); !s.empty() && s.front() != '#'; s = SkipBlanks(s))
        words.push_back(TakeWord(s));
    return words;
}

// A plain decimal number (digits only) no larger than max.
bool ParseNumber(std::string_view word, uint32_t max, uint32_t &value)
{
    if (word.empty())
        return false;
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || end != word.data() + word.size() || v > max)
        return false;
    value = uint32_t(v);
    return true;
}

class LineParser {
public:
    LineParser(int line, std::string_view word, std::string_view rest, ParsedScript &out)
        : line_(line), word_(word), rest_(rest), out_(out) {}

    void Parse()
    {
        if (word_ == "type")
            return ParseType();
        args_ = Words(rest_);
        if (word_ == "power")
            ParsePower();
        else if (word_ == "wait")
            ParseWait();
        else if (word_ == "key")
            ParseKey();
        else if (word_ == "activate")
            ParsePlain(EventKind::Activate);
        else if (word_ == "close")
            ParsePlain(EventKind::Close);
        else if (word_ == "show")
            ParsePlain(EventKind::Show);
        else
            Fail("unknown event '" + std::string(word_) +
                 "' (power, wait, key, type, activate, close or show)");
    }

private:
    // True when the arguments are exactly the named ones; else reports the
    // first missing or the first unexpected one.
    bool Arity(std::initializer_list<std::string_view> names)
    {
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
        Event &e = Add(EventKind::Power);
        e.acLine = BYTE(ac);
        e.percent = BYTE(percent);
    }

    void ParseWait()
    {
        uint32_t minutes = 0;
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
        Event &e = out_.events.emplace_back();
        e.kind = kind;
        e.line = line_;
        return e;
    }

    void Fail(const std::string &message) { out_.errors.push_back({line_, Printable(message)}); }

    int line_;
    std::string_view word_;
    std::string_view rest_;
    ParsedScript &out_;
    std::vector<std::string_view> args_;
};

} // namespace

ParsedScript ParseScript(std::string_view text)
{
    ParsedScript out;
    int line = 0;
    int closeLine = 0; // the close, once there is one
    while (!text.empty()) {
        ++line;
        size_t eol = text.find('\n');
        std::string_view s = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (!s.empty() && s.back() == '\r')
            s.remove_suffix(1);

        s = SkipBlanks(s);
        if (s.empty() || s.front() == '#')
            continue;
        std::string_view word = TakeWord(s);
        if (closeLine) {
            // The program has been asked to close: nothing is left to do.
            out.errors.push_back({line, Printable("'" + std::string(word) + "' after the close on line " +
                                                  std::to_string(closeLine) +
                                                  ": close must be the last event")});
            continue;
        }
        size_t before = out.events.size();
        LineParser(line, word, s, out).Parse();
        if (out.events.size() > before && out.events.back().kind == EventKind::Close)
            closeLine = line;
    }
    return out;
}

} // namespace platform::handset

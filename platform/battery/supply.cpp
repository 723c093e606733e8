/*
 * Sorts supplies by type and scope, and turns the bytes of one attribute into trimmed text or a
 * bounded number. Take runs after the bytes are in buffer_, and Number then parses the text it
 * left. That text is a view into buffer_, not a copy.
 */
#include "supply.h"

namespace platform::battery {
namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

Kind KindOf(std::string_view type, std::string_view scope)
{
    if (scope == "Device")
        return Kind::Other;
    if (type == "Battery")
        return Kind::Battery;
    if (type == "Mains" || type == "USB" || type.starts_with("USB_") || type == "Wireless")
        return Kind::Charger;
    return Kind::Other;
}

bool Value::Number(uint64_t max, uint64_t &out) const
{
    if (text_.empty())
        return false;
    uint64_t n = 0;
    for (char c : text_) {
        if (c < '0' || c > '9')
            return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests the limit before multiplying, so n can't overflow. With max 100 and n 10, digit 0
        // passes (100 / 10 = 10) but digit 1 doesn't (99 / 10 = 9).
        if (digit > max || n > (max - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    out = n;
    return true;
}

void Value::Take(ssize_t n)
{
    text_ = {};
    if (n < 0 || static_cast<size_t>(n) >= kValueRoom)
        return;
    size_t total = static_cast<size_t>(n);
    size_t begin = 0;
    while (begin < total && IsSpace(buffer_[begin]))
        ++begin;
    while (total > begin && IsSpace(buffer_[total - 1]))
        --total;
    text_ = std::string_view(buffer_ + begin, total - begin);
}

} // namespace platform::battery

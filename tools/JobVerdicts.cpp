/*
 * Turns posted log lines and identify results into operator text, working only on its arguments
 * and keeping no state between calls.
 */
#include "JobVerdicts.h"

#include <cctype>
#include <cstdio>

namespace nandjob {
namespace {

// The socket numbers a line names: a number after "Skt", "DUT" or "socket"
// (letter case aside, blanks between allowed).
std::vector<u32> socketsNamed(const std::string& line) {
    std::string lower;
    for (char c : line) lower += char(std::tolower(static_cast<unsigned char>(c)));
    std::vector<u32> named;
    for (const char* word : {"skt", "dut", "socket"}) {
        const std::string w = word;
        for (size_t at = lower.find(w); at != std::string::npos; at = lower.find(w, at + 1)) {
            size_t i = at + w.size();
            while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
            // A word with no number right after it names nothing, so "socket failed" still counts
            // as a line naming no socket.
            if (i == lower.size() || !std::isdigit(static_cast<unsigned char>(lower[i]))) continue;
            u32 n = 0;
            // The bound ends a long digit run before n can overflow: 12345 stops at 1234.
            for (; i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])) && n < 1000; ++i)
                n = n * 10 + u32(lower[i] - '0');
            named.push_back(n);
        }
    }
    return named;
}

}  // namespace

std::optional<std::string> schemeLine(const std::vector<std::string>& posted, u32 socket) {
    std::optional<std::string> unnamed;
    for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
        const std::vector<u32> named = socketsNamed(*it);
        for (u32 n : named)
            if (n == socket) return *it;
        // Walking backwards, the first unnamed line met is the latest; lines naming only other
        // sockets are passed over.
        if (named.empty() && !unnamed) unnamed = *it;
    }
    return unnamed;
}

std::optional<std::string> lineBeforeText(const std::vector<std::string>& posted, const std::string& text) {
    // The size check keeps the index below from wrapping; an empty text never matches.
    if (posted.size() < 2 || text.empty() || posted.back() != text) return std::nullopt;
    return posted[posted.size() - 2];
}

std::string idVerdict(u64 address, u32 expected, u16 read) {
    // 0xED01 gives 0xED01 - 0xED00 + 2 = 3, while 0 and 1 pass through unchanged.
    const u64 byte = address >= 0xED00 ? address - 0xED00 + 2 : address;
    char text[80];
    std::snprintf(text, sizeof text, "ID byte %llu read 0x%02X, expected 0x%02X", static_cast<unsigned long long>(byte),
                  unsigned(read & 0xFF), unsigned(expected & 0xFF));
    return text;
}

}  // namespace nandjob

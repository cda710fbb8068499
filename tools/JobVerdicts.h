// The job runner's verdict texts: what the operator reads in a failed
// socket's row instead of a bare operation or address.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "types.h"

namespace nandjob {

// Among the event-log lines the algorithm posted since the last verdict, the
// one that gives socket's reason: the last naming that socket ("Skt1",
// "DUT1", "socket 1"), or, when none names it, the last naming no socket.
std::optional<std::string> schemeLine(const std::vector<std::string>& posted, u32 socket);

// The line the algorithm posted just before it posted an error's own text
// (the reason, the text its detail); nullopt when the text was not the last
// line posted.
std::optional<std::string> lineBeforeText(const std::vector<std::string>& posted, const std::string& text);

// An identify verdict: "ID byte 1 read 0x00, expected 0xA3", from the
// verdict's address (the ID byte: 0, 1, or 0xED00 + n for byte 2 + n), its
// value (the byte expected) and the socket's read-back word.
std::string idVerdict(u64 address, u32 expected, u16 read);

}  // namespace nandjob

/*
 * Captures debug output and keeps simulated time for the kernel services. dbgprintf() formats into
 * the one DebugChannel, whose mutex guards the text and the write sizes, while delay() moves the
 * one VirtualClock that clock_us() reads, without really waiting.
 */
#include "ose_sim.h"

#include <cstdio>

int dbgprintf(const char* fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    ose::DebugChannel::instance().write(buf);
    return n;
}

namespace ose {

DebugChannel& DebugChannel::instance() {
    static DebugChannel ch;
    return ch;
}

void DebugChannel::write(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text += text;
    m_writeSizes.push_back(text.size());
    if (m_echo) std::fputs(text.c_str(), stderr);
}

std::string DebugChannel::text() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

bool DebugChannel::contains(const std::string& needle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text.find(needle) != std::string::npos;
}

void DebugChannel::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text.clear();
    m_writeSizes.clear();
}

std::vector<size_t> DebugChannel::writeSizes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writeSizes;
}

size_t DebugChannel::count(const std::string& needle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty needle matches everywhere without moving p on, so the loop below would never end.
    // Matches don't overlap: "aa" occurs twice in "aaaa".
    if (needle.empty()) return 0;
    size_t n = 0;
    for (size_t p = m_text.find(needle); p != std::string::npos; p = m_text.find(needle, p + needle.size())) ++n;
    return n;
}

VirtualClock& VirtualClock::instance() {
    static VirtualClock c;
    return c;
}

u32 clock_us() { return static_cast<u32>(VirtualClock::instance().nowNs() / 1000); }

void delay(u32 ms) { VirtualClock::instance().advanceUs(u64(ms) * 1000); }

}  // namespace ose

// The simulated kernel's own parts: the debug channel and the virtual clock
// that the kernel services (ose.h) run on.
#pragma once
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dbg.h"
#include "ose.h"
#include "types.h"

namespace ose {

// The debug channel: every dbgprintf text, in order. Tests read and clear it.
// Safe to use from the module's process and the host's at once.
class DebugChannel {
public:
    static DebugChannel& instance();
    void write(const std::string& text);
    std::string text() const;
    // Number of times `needle` occurs in the captured text.
    size_t count(const std::string& needle) const;
    bool contains(const std::string& needle) const;
    void clear();
    // Length of each text written since the last clear, in order.
    std::vector<size_t> writeSizes() const;
    // Also echo to stderr (for the job runner's --verbose and for debugging).
    void setEcho(bool on) { m_echo = on; }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
    std::vector<size_t> m_writeSizes;
    bool m_echo = false;
};

// The virtual clock, in nanoseconds. Busy times, delays and idle rounds advance it.
class VirtualClock {
public:
    static VirtualClock& instance();
    u64 nowNs() const { return m_ns; }
    void advanceNs(u64 ns) { m_ns += ns; }
    void advanceUs(u64 us) { m_ns += us * 1000; }
    void set(u64 ns) { m_ns = ns; }

private:
    u64 m_ns = 0;
};

}  // namespace ose

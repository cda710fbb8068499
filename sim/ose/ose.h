// Simulated OSE services: the debug channel and the virtual clock.
#pragma once
#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "dbg.h"
#include "types.h"

namespace ose {

// The debug channel: every dbgprintf text, in order. Tests read and clear it.
class DebugChannel {
public:
    static DebugChannel& instance();
    void write(const std::string& text);
    const std::string& text() const { return m_text; }
    // Number of times `needle` occurs in the captured text.
    size_t count(const std::string& needle) const;
    bool contains(const std::string& needle) const { return m_text.find(needle) != std::string::npos; }
    void clear() {
        m_text.clear();
        m_writeSizes.clear();
    }
    // Length of each text written since the last clear, in order.
    const std::vector<size_t>& writeSizes() const { return m_writeSizes; }
    // Also echo to stderr (for the job runner's --verbose and for debugging).
    void setEcho(bool on) { m_echo = on; }

private:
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

// The kernel's microsecond clock: a 32-bit counter that wraps.
u32 clock_us();
// Waits ms milliseconds (advances the virtual clock).
void delay(u32 ms);

}  // namespace ose

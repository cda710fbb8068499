// The installed bus behind hw::Reg.
#include <cstdio>
#include <stdexcept>

#include "byteorder.h"
#include "hw_reg.h"
#include "plat.h"

namespace hw {
namespace {

// Keeps g_bus from ever being null: an access before install() throws with the address in its
// message.
class NoBus : public Bus {
    [[noreturn]] static void fail(addr_t a) {
        char t[64];
        std::snprintf(t, sizeof t, "bus access at 0x%08X with no bus installed", a);
        throw std::logic_error(t);
    }

public:
    u8 read8(addr_t a) override { fail(a); }
    u16 read16(addr_t a) override { fail(a); }
    u32 read32(addr_t a) override { fail(a); }
    void write8(addr_t a, u8) override { fail(a); }
    void write16(addr_t a, u16) override { fail(a); }
    void write32(addr_t a, u32) override { fail(a); }
};

NoBus g_noBus;

}  // namespace

Bus* detail::g_bus = &g_noBus;

// Idles after each read that still has a mask bit set, the last one included, but not after the
// read that ends the wait.
u32 Bus::pollRun16(addr_t port, u16 mask, u32 n, u32 idleRounds, u16& last) {
    last = 0;
    for (u32 i = 0; i < n;) {
        last = read16(port);
        ++i;
        if (!(last & mask)) return i;
        plat::IdleRounds(idleRounds);
    }
    return n;
}

void Bus::writeWords32(addr_t a, const u8* bytes, u32 n) {
    for (u32 i = 0; i < n; ++i) write32(a + 4 * i, bo::load_be32(bytes + 4 * i));
}

// Stops at the first difference, so the words after it are not read; n = 0 counts as equal.
bool Bus::checkWords32(addr_t a, const u8* bytes, u32 n) {
    for (u32 i = 0; i < n; ++i)
        if (read32(a + 4 * i) != bo::load_be32(bytes + 4 * i)) return false;
    return true;
}

u32 Bus::pollRun32(addr_t a, u32 mask, u32 n, u32& last) {
    last = 0;
    for (u32 i = 0; i < n;) {
        last = read32(a);
        ++i;
        if (!(last & mask)) return i;
    }
    return n;
}

void Bus::strobeWrite16(addr_t ctrl, u32 bits, addr_t port, u16 v) {
    write32(ctrl, read32(ctrl) | bits);
    write16(port, v);
    // Control is read again, so changes made to its other bits by the port write are kept. The
    // strobe bits end up clear even if they were set before.
    write32(ctrl, read32(ctrl) & ~bits);
}

void Bus::socketStrobeRun16(const SocketCycles& r, const u16* v, u32 n) {
    for (u32 k = 0; k < n; ++k, v += 4) {
        for (int s = 0; s < 4; ++s) write16(r.data[s], v[s]);
        // The selection is saved and put back around the strobe, which goes out with all select
        // bits set. v holds four values per step, one per socket.
        const u16 sel = read16(r.select);
        write16(r.select, u16(0xFFFF));
        strobeWrite16(r.ctrl, r.bits, r.port, 0);
        write16(r.select, sel);
        for (int s = 0; s < 4; ++s) write16(r.data[s], 0);
    }
}

Bus* install(Bus* b) {
    // Returns null when no bus was installed, so passing the result back to install() restores the
    // earlier state in either case.
    Bus* prev = detail::g_bus == &g_noBus ? nullptr : detail::g_bus;
    detail::g_bus = b ? b : &g_noBus;
    return prev;
}

}  // namespace hw

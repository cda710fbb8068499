/*
 * Streams an image from the host into a page RAM behind a control and an address register. A seek
 * fills the first kPrimeBytes from the requested position; each start pulse then loads further
 * 512-byte units from where the last transfer ended. Both go through put, so they share the RAM
 * cursor m_loadAddr, which an address register write also moves. The image position m_nextPos
 * advances separately.
 */
#include "MassStorage.h"

#include <algorithm>
#include <cstring>

#include "SimHost.h"

namespace sim {

MassStorage::MassStorage(Board& board, PageRam& ram) : m_ram(ram), m_self(std::make_shared<MassStorage*>(this)) {
    board.map(amap::kMsRegBase, amap::kMsRegSize, this);
    board.map(amap::kMsRamBase, amap::kMsRamSize, &m_ram);
    board.map(amap::kFpgaBase + 0x250, 4, &m_addrReg);
}

MassStorage::~MassStorage() { *m_self = nullptr; }

void MassStorage::connect(Host& host) {
    Host* h = &host;
    m_feed = [h](u64 pos, u8* dst, u32 n) {
        const auto& img = h->image();
        std::memset(dst, 0xFF, n);
        if (pos < img.size()) std::memcpy(dst, img.data() + pos, size_t(std::min<u64>(n, img.size() - pos)));
    };
    // The callback may outlive this object, so it holds a weak handle and answers 0 once the
    // destructor has run.
    std::weak_ptr<MassStorage*> self = m_self;
    host.massStorage = [self](u32 op, u64* a, u64* b, u64* c) {
        auto m = self.lock();
        return (m && *m) ? (*m)->hostCtrl(op, a, b, c) : 0;
    };
}

int MassStorage::hostCtrl(u32 op, u64* state, u64* pos, u64* third) {
    switch (op) {
        case 1:
            if (state) *state = m_state;
            if (pos) *pos = m_primePos;
            if (third) *third = 0;
            return 1;
        case 2: m_endPos = pos ? *pos : 0; return seek(m_primePos) ? 1 : 0;
        // Restarts from the last primed position and, unlike op 3, ignores m_refuse.
        case 3:
            if (m_refuse || !pos) return 0;
            return seek(*pos) ? 1 : 0;
        default: return 0;
    }
}

bool MassStorage::seek(u64 pos) {
    std::vector<u8> buf(kPrimeBytes);
    if (m_feed) m_feed(pos, buf.data(), kPrimeBytes);
    else std::fill(buf.begin(), buf.end(), u8(0xFF));
    m_primePos = pos;
    m_loadAddr = (m_ctrl & 0x4000u) ? kPrimeBytes : 0;
    put(buf.data(), kPrimeBytes, true);
    m_nextPos = pos + kPrimeBytes;
    return true;
}

void MassStorage::put(const u8* src, u32 n, bool wrap) {
    for (u32 i = 0; i < n;) {
        // Checked before each chunk, so data ending exactly at the RAM's end raises no error; only
        // a further byte wraps or sets 0x800, the rest being dropped.
        if (m_loadAddr >= m_ram.size()) {
            if (!wrap) {
                m_errors |= 0x800u;
                return;
            }
            m_loadAddr = 0;
        }
        const u32 k = std::min(n - i, m_ram.size() - m_loadAddr);
        m_ram.setBytes(m_loadAddr, src + i, k);
        m_loadAddr += k;
        i += k;
    }
}

void MassStorage::load() {
    // The field holds units minus one: 0 loads 512 bytes, 0x3F loads 32768.
    const u32 units = ((m_ctrl >> 24) & 0x3F) + 1;
    const u32 n = 512 * units;
    std::vector<u8> buf(n);
    if (m_feed) m_feed(m_nextPos, buf.data(), n);
    else std::fill(buf.begin(), buf.end(), u8(0xFF));
    m_errors = 0;
    put(buf.data(), n, (m_ctrl & 0x800000u) != 0);
    m_nextPos += n;
    m_units += units;
    ++m_loads;
    // At least one control read reports busy after a load.
    m_busyLeft = std::max<u32>(m_busyPolls, 1);
}

u32 MassStorage::read(hw::addr_t offset, int width) {
    if ((offset & ~3u) == kCtrl) {
        u32 w = m_ctrl | m_errors | m_injected;
        // Reads of any width use up a busy poll, even those of the half without bit 0x400.
        if (m_busyLeft) {
            w |= 0x400u;
            --m_busyLeft;
        }
        if (width == 32) return w;
        if (width == 16) return (offset & 2) ? (w & 0xFFFF) : (w >> 16);
        return (w >> (8 * (3 - (offset & 3)))) & 0xFF;
    }
    return m_regs.read(offset, width);
}

void MassStorage::write(hw::addr_t offset, int width, u32 value) {
    if ((offset & ~3u) != kCtrl) return m_regs.write(offset, width, value);
    // Drops the start bit left in storage, so a narrow write elsewhere in the word cannot start
    // another load.
    m_regs.setWord(kCtrl, m_ctrl);
    m_regs.write(offset, width, value);
    const u32 w = m_regs.word(kCtrl);
    m_ctrl = w & ~(0x20000u | 0x3C00u);  // start is a pulse; busy and errors are read-only
    if (w & 0x20000u) {
        if (m_busyLeft) m_violations.emplace_back("mass-storage load started while busy");
        else load();
    }
}

u32 MassStorage::AddrReg::read(hw::addr_t, int width) {
    // The low three bits count loads modulo 8: after nine loads they read 1.
    const u32 w = (m_m.m_addrValue & ~7u) | u32(m_m.m_loads & 7);
    return width == 32 ? w : width == 16 ? (w >> 16) : (w >> 24);
}

void MassStorage::AddrReg::write(hw::addr_t, int width, u32 value) {
    if (width != 32) m_m.m_violations.emplace_back("mass-storage address register written narrower than 32 bits");
    m_m.m_addrValue = value;
    m_m.m_loadAddr = (value / 2) % m_m.m_ram.size();
}

}  // namespace sim

/*
 * Carries out what the inline bus cycles in the header leave over: commands, addresses and data
 * that need checking, and the array operations behind them. Address cycles collect in m_addr until
 * pageAddressDone splits them into m_lastRow and m_lastCol; a confirm command then reads or
 * programs that row, while erase takes its row straight from m_addr. Input data gathers in m_reg;
 * output comes from m_src, which points at m_reg, a held store page or the erased page. A cycle
 * the part can't take is recorded as a violation and the call returns normally. m_pages, m_held
 * and m_stored describe the same rows, so storePage and dropPage change them together. Contents
 * change at the confirm itself; the busy time only moves m_busyEnd.
 */
#include "NandPart.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "byteorder.h"
#include "ose_sim.h"

namespace sim {

namespace {

bool contains(const std::vector<u32>& v, u32 x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Advances s and returns a mixed value. The sequence depends on the seed alone, so seedFactoryBad
// repeats its choice for equal seeds on equal parts.
u64 splitmix(u64& s) {
    u64 z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Tells nandCrc32 that crc32Clmul was compiled in; whether the processor can run it is tested
// separately at run time.
#define NAND_CRC_CLMUL 1
// The CRC register c over n bytes (n at least 64, a multiple of 16) by
// carry-less multiplication: four 128-bit lanes folded 64 bytes at a time,
// folded into one, then reduced to 32 bits (Barrett), with the constants of
// the reflected polynomial 0xEDB88320.
#define NAND_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
// An unaligned load, so the data may start at any address. The target attribute lets these
// functions use the instructions without enabling them for the whole file.
NAND_CLMUL_TARGET inline __m128i load(const u8* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
// x folded by k (the distance's constants) onto next.
NAND_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}
// Both c and the result are the raw register, without the final inversion, so nandCrc32 can carry
// on from the result with its tables.
NAND_CLMUL_TARGET u32 crc32Clmul(const u8* p, size_t n, u32 c) {
    // The 16-byte alignment of the tables is required by _mm_load_si128 below.
    alignas(16) static const u64 k1k2[] = {0x0154442bd4ull, 0x01c6e41596ull};
    alignas(16) static const u64 k3k4[] = {0x01751997d0ull, 0x00ccaa009eull};
    alignas(16) static const u64 k5k0[] = {0x0163cd6124ull, 0};
    alignas(16) static const u64 poly[] = {0x01db710641ull, 0x01f7011641ull};
    // The register goes into the first four data bytes, as the table method does with its next
    // bytes; after that it needs no separate handling.
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(c)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    // The four lanes already hold the first 64 bytes, so n counts what is left. For n = 144 that
    // is 80: one round of the 64-byte loop, then one of the 16-byte loop.
    n -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold(x1, k, load(p));
        x2 = fold(x2, k, load(p + 16));
        x3 = fold(x3, k, load(p + 32));
        x4 = fold(x4, k, load(p + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    // x1 holds the earliest bytes, so the lanes must be joined in the order x2, x3, x4; each fold
    // carries x1 16 bytes further on.
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k, load(p));
    // 128 bits to 64, then Barrett reduction to 32.
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    // The low half of x1 times the second constant of k3k4, added to the high half. k must still
    // hold that pair, so it is reloaded only afterwards.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), _mm_srli_si128(x1, 4));
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    // The first product uses the second entry of poly and gives the quotient; the second uses the
    // first entry and gives the multiple to take away. The remainder ends up in the second 32-bit
    // word, hence the extract of index 1.
    __m128i x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, low32), k, 0x00);
    return u32(_mm_extract_epi32(_mm_xor_si128(x1, x2b), 1));
}
#endif

}  // namespace

// One register c passes through up to three stages: carry-less multiplication, eight bytes at a
// time, then single bytes. With n = 100 the first can take 96 and the last takes 4. For n = 0 no
// stage runs and the result is 0.
u32 nandCrc32(const u8* data, size_t n) {
    // Slicing by eight: t[k][b] is the CRC of byte b followed by k zero bytes.
    static const auto t = [] {
        std::array<std::array<u32, 256>, 8> tab{};
        for (u32 i = 0; i < 256; ++i) {
            u32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            tab[0][i] = c;
        }
        // Needs tab[0] complete, since each step looks up an arbitrary entry of it; the inner loop
        // goes up in k because each table builds on the one before.
        for (u32 i = 0; i < 256; ++i)
            for (size_t k = 1; k < 8; ++k) tab[k][i] = (tab[k - 1][i] >> 8) ^ tab[0][tab[k - 1][i] & 0xFF];
        return tab;
    }();
    u32 c = 0xFFFFFFFFu;
    size_t i = 0;
#ifdef NAND_CRC_CLMUL
    static const bool clmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    if (clmul && n >= 64) {
        // Rounds down to a multiple of 16, as crc32Clmul demands; the stages below start at i and
        // finish the rest.
        i = n & ~size_t(15);
        c = crc32Clmul(data, i, c);
    }
#endif
    for (; i + 8 <= n; i += 8) {
        // The register is mixed into the first four bytes only. Little-endian loads put the
        // earliest byte lowest on every host; it has seven bytes after it, hence t[7] for it and
        // t[0] for the last.
        const u32 lo = c ^ bo::load_le32(data + i), hi = bo::load_le32(data + i + 4);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
            t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; i < n; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Members are initialised in the order the header declares them, so m_rowMemory exists before the
// two tables cut from it. With the default geometry an address has 5 cycles, the row starts at bit
// 16 and m_otpRows is min(64, 2 + 30) = 32. A store with another page size is not used; the part
// then gets its own.
NandPart::NandPart(const NandPartConfig& cfg, int socket, std::shared_ptr<PageStore> store)
    : m_cfg(cfg),
      m_socket(socket),
      m_clock(ose::VirtualClock::instance()),
      m_pageBytes(cfg.geo.pageBytes()),
      m_bpw(cfg.geo.bytesPerWord()),
      m_fullAddr(cfg.geo.colCycles + cfg.geo.rowCycles),
      m_colMask(lowBytes(cfg.geo.colCycles)),
      m_rowMask(lowBytes(cfg.geo.rowCycles)),
      m_pageRowShift(cfg.geo.colCycles < 8 ? 8 * cfg.geo.colCycles : 0),
      m_pageRowMask(cfg.geo.colCycles < 8 ? m_rowMask : 0),
      m_rows(cfg.geo.rows()),
      m_pageWords(cfg.geo.pageWords()),
      m_otpRows(std::min(cfg.geo.pagesPerBlock, cfg.otpFirstPage + cfg.otpPages)),
      m_store(store && store->pageBytes() == cfg.geo.pageBytes() ? std::move(store)
                                                                 : std::make_shared<PageStore>(cfg.geo.pageBytes())),
      m_rowMemory(size_t(cfg.geo.rows()) * (sizeof(PageStore::Ref) + 1)),
      m_pages(m_rowMemory.array<PageStore::Ref>(0, cfg.geo.rows())),
      m_held((cfg.geo.rows() + 63) / 64, 0),
      m_progCount(m_rowMemory.array<u8>(size_t(cfg.geo.rows()) * sizeof(PageStore::Ref), cfg.geo.rows())),
      m_eraseCount(cfg.geo.totalBlocks(), 0),
      m_otp(cfg.otpFirstPage + cfg.otpPages),
      m_isBad(cfg.geo.totalBlocks(), 0),
      m_reg(cfg.geo.pageBytes(), 0xFF),
      m_src(m_reg.data()),
      m_uid(cfg.uniqueId) {
    m_erased = m_store->erased();
    // 0 is also the read command's code, so an idle part counts address cycles as those of a read:
    // m_pageAddrCycles becomes m_fullAddr here.
    setCmd(0);
    // Gives the parts of a board different IDs by socket: socket 0 gets 0x21, 0x2C, 0x37 and so
    // on, each sum cut to its low byte.
    if (std::all_of(m_uid.begin(), m_uid.end(), [](u8 b) { return b == 0; }))
        for (u32 i = 0; i < 16; ++i) m_uid[i] = u8((socket + 1) * 0x21 + i * 0x0B);
}

// Only the held rows hold a page; the rest of the table is left unread.
NandPart::~NandPart() {
    static_assert(sizeof(PageStore::Ref) == sizeof(void*), "an empty hold is a zero pointer");
    // The held rows, up to the last of them.
    size_t left = m_stored;
    // Clearing the lowest set bit each round visits just the held rows: bit 5 of word 2 is row
    // 133. The count in left ends the scan after the last held row.
    for (size_t w = 0; left && w < m_held.size(); ++w)
        for (u64 bits = m_held[w]; bits; bits &= bits - 1, --left)
            m_pages[w * 64 + size_t(__builtin_ctzll(bits))].reset();
}

// ---- state ----

void NandPart::setPowered(bool on) {
    // Switching to the present state changes nothing; in particular, a second power-on does not
    // reset the part.
    if (on == m_powered) return;
    m_powered = on;
    // Volatile state is lost; the part comes up idle with its features at default.
    setCmd(0);
    // The inline address() tests the cycle count but not the power. With 0 here the cycle goes to
    // addressSlow, which reports it; the setCmd(0) at power-on restores the count.
    if (!on) m_pageAddrCycles = 0;  // no cycle reaches the part
    m_nAddr = 0;
    m_inputOpen = false;
    m_out = Out::None;
    unload();
    m_featPending = false;
    m_feat90 = {};
    m_featOther.clear();
    m_fail = false;
    m_busyUntil = 0;
    // A stuck part keeps m_busyEnd at all ones through a power cycle; setStuckBusy(false) later
    // restores it from m_busyUntil.
    if (!m_stuckBusy) m_busyEnd = 0;
}

void NandPart::violation(const char* fmt, ...) {
    char text[160];
    int n = std::snprintf(text, sizeof text, "socket %d: ", m_socket);
    va_list ap;
    va_start(ap, fmt);
    // Writes after the socket prefix and cuts a longer message to the buffer's size, always with
    // its terminator.
    std::vsnprintf(text + n, sizeof text - size_t(n), fmt, ap);
    va_end(ap);
    m_violations.emplace_back(text);
}

// ---- commands and addresses ----

// Address cycles come low byte first: the column, then the row.
u32 NandPart::colFromAddr() const { return u32(m_addr & m_colMask); }

// first is the number of address cycles before the row: colCycles in a page address, 0 for an
// erase. From 8 on there is no row byte in the 64-bit m_addr, and shifting that far would be
// undefined.
u32 NandPart::rowFromAddr(u32 first) const { return first >= 8 ? 0 : u32((m_addr >> (8 * first)) & m_rowMask); }

// Row and column are checked independently, so one address can yield two violations.
void NandPart::refuseRowCol(u32 row, u32 col, bool otp) {
    if (otp) {
        if (row >= m_otpRows) violation("OTP row 0x%X out of range", row);  // block 0's OTP pages
    } else if (row >= m_rows) {
        violation("row 0x%X out of range", row);
    }
    if (col >= m_pageWords) violation("column %u out of range", col);
}

// Handles the complete command set, including the commands that command() and commandEach()
// shortcut for a ready part. Both ways share statusCommand, readCommand, arrayRead and idCommand;
// a change to the conditions of 00, 30, 70 or 90 must be made in all of them.
void NandPart::commandSlow(u8 c) {
    if (!m_powered) {
        violation("command 0x%02X while powered off", c);
        return;
    }
    // Busy: only status and reset reach the part.
    if (c != 0x70 && c != 0xFF && busyNow()) {
        violation("command 0x%02X while busy", c);
        return;
    }
    const NandGeometry& g = m_cfg.geo;
    switch (c) {
        case 0xFF:  // reset
            setCmd(0);
            m_nAddr = 0;
            m_inputOpen = false;
            m_featPending = false;
            m_out = Out::None;
            unload();
            m_fail = false;
            // Replaces a running busy time rather than adding to it: a reset during a 700000 ns
            // erase leaves the part busy for 5000 ns from now. The erase is not undone, and the
            // features stay set.
            startBusy(m_cfg.timing.resetNs);
            return;
        case 0x70: statusCommand(); return;
        case 0x00:
        case 0xAF: readCommand(c); return;
        case 0x30:
            if ((m_cmd == 0x00 || m_cmd == 0xAF) && m_nAddr == m_fullAddr) {
                // An address out of range was already reported at its last cycle, so its confirm
                // does nothing here, not even start a busy time.
                if (m_addrValid) arrayRead();
            } else if ((m_cmd == 0x00 || m_cmd == 0xAF) && m_nAddr == 0 && m_pageLoaded && m_addrValid) {
                // Again the last page address (a refused one has no page to read).
                m_col = m_lastCol;
                arrayRead();
            } else {
                violation("confirm 0x30 without a read address");
            }
            setCmd(0);
            return;
        case 0x05:
            setCmd(c);
            m_nAddr = 0;
            return;
        case 0xE0:
            if (m_cmd == 0x05 && m_nAddr == g.colCycles && m_pageLoaded) {
                u32 col = colFromAddr();
                if (col < m_pageWords) {
                    // Moves within the page already loaded, with no array read and no busy time.
                    // m_col counts bytes: column 10 is byte 20 on a 16-bit bus.
                    m_col = col * m_bpw;
                    m_out = Out::Page;
                } else {
                    violation("column %u out of range", col);
                }
            } else {
                violation("confirm 0xE0 without a column address");
            }
            setCmd(0);
            return;
        case 0x80:
        case 0xA0:
            setCmd(c);
            m_nAddr = 0;
            m_inputOpen = false;
            m_out = Out::None;
            unload();
            // Bytes that get no data cycle stay 0xFF and so change nothing when program() ANDs the
            // register into the page. Input opens later, once pageAddressDone accepts the address.
            std::fill(m_reg.begin(), m_reg.end(), u8(0xFF));
            return;
        case 0xA5:
            setCmd(c);
            m_nAddr = 0;
            return;
        case 0x10:
            if ((m_cmd == 0x80 || m_cmd == 0xA0) && m_nAddr == m_fullAddr) {
                // The same rule by which pageAddressDone chose the range to check the row against:
                // A0 is an OTP program in either mode, 80 only in OTP mode.
                if (m_addrValid) program(m_cmd == 0xA0 || otpMode());
            } else if (m_cmd == 0xA5 && m_nAddr == m_fullAddr) {
                if (m_addrValid && !m_wp) {  // a write-protected part ignores the lock
                    // Takes the old lock state before setting it, so the first lock passes and a
                    // second one ends with FAIL.
                    m_fail = m_otpLocked;
                    m_otpLocked = true;
                    startBusy(m_cfg.timing.programNs);
                }
            } else {
                violation("confirm 0x10 without a program address");
            }
            setCmd(0);
            // Data cycles after the confirm then reach dataInSlow and are reported instead of
            // altering the register.
            m_inputOpen = false;
            return;
        case 0x60:
            setCmd(c);
            m_nAddr = 0;
            m_out = Out::None;
            unload();
            return;
        case 0xD0:
            if (m_cmd == 0x60 && m_nAddr == g.rowCycles) erase();
            else violation("confirm 0xD0 without an erase address");
            setCmd(0);
            return;
        case 0x90:
        case 0xEE:
        case 0xEF:
        case 0xED: idCommand(c); return;
        default:
            violation("unknown command 0x%02X", c);
            setCmd(0);
            return;
    }
}

// address() takes the page address cycles of a ready part itself, so for those commands it is the
// surplus cycle that ends up here.
void NandPart::addressSlow(u8 a) {
    if (!m_powered) {
        violation("address cycle while powered off");
        return;
    }
    if (busyNow()) {
        violation("address cycle 0x%02X while busy", a);
        return;
    }
    const NandGeometry& g = m_cfg.geo;
    switch (m_cmd) {
        case 0x00:
        case 0xAF:
        case 0x80:
        case 0xA0:
        case 0xA5:
            if (m_nAddr >= m_fullAddr) violation("address cycle beyond the address");
            else pageAddressCycle(a);
            return;
        case 0x05:
            if (m_nAddr >= g.colCycles) violation("address cycle beyond the column");
            else addressByte(a);
            return;
        case 0x60:
            if (m_nAddr >= g.rowCycles) violation("address cycle beyond the row");
            else addressByte(a);
            return;
        case 0x90: idAddress(a); return;
        case 0xEE:
            m_featAddr = a;
            m_out = Out::Feature;
            m_idx = 0;
            setCmd(0);
            startBusy(m_cfg.timing.featureNs);
            return;
        case 0xEF:
            m_featAddr = a;
            m_nFeatIn = 0;
            // Sends the next four data cycles to the feature buffer in dataInSlow. The busy time
            // starts with the fourth of them, not with this address.
            m_featPending = true;
            setCmd(0);
            return;
        case 0xED:
            m_out = Out::UniqueId;
            m_idx = 0;
            setCmd(0);
            startBusy(m_cfg.timing.readNs);
            return;
        default: violation("address cycle 0x%02X with no command", a); return;
    }
}

void NandPart::readWithoutConfirm() {
    arrayRead();
    setCmd(0);
}

// ---- data cycles ----

void NandPart::dataInSlow(u16 v) {
    if (!m_powered) {
        violation("data cycle while powered off");
        return;
    }
    if (busyNow()) {
        violation("data cycle 0x%X while busy", v);
        return;
    }
    if (m_featPending) {
        // The index stays below 4: EF's address cycle sets it to 0 and the fourth byte ends the
        // pending state. On a 16-bit bus the high byte is dropped.
        m_featIn[m_nFeatIn++] = u8(v);
        if (m_nFeatIn == 4) {
            m_featPending = false;
            if (m_featAddr == 0x90) m_feat90 = m_featIn;
            else m_featOther[m_featAddr] = m_featIn;
            startBusy(m_cfg.timing.featureNs);
        }
        return;
    }
    // dataIn() stores each cycle that still fits in the page, so open input here means the column
    // has reached the end.
    if (m_inputOpen) {
        violation("data input beyond the page end");
        return;
    }
    violation("data cycle 0x%X with no command", v);
}

u16 NandPart::dataOutSlow() {
    const u16 idle = m_bpw == 2 ? 0xFFFF : 0xFF;
    if (!m_powered) {
        violation("read cycle while powered off");
        return idle;
    }
    switch (m_out) {
        case Out::Status: return status();
        case Out::Page:
            // dataOutAt() serves a ready part within the page, which leaves two cases: busy, or
            // past the last column.
            if (busyNow()) violation("data output while busy");
            else ++m_readsBeyondEnd;
            return idle;
        case Out::Id: return idByte();
        case Out::Feature: {
            if (busyNow()) violation("data output while busy");
            std::array<u8, 4> f{};
            if (m_featAddr == 0x90) f = m_feat90;
            else if (auto it = m_featOther.find(m_featAddr); it != m_featOther.end()) f = it->second;
            // Cycles after the fourth byte read 0. A read while busy is reported, yet still
            // returns its byte and moves the index on.
            u16 v = m_idx < 4 ? f[m_idx] : 0x00;
            ++m_idx;
            return v;
        }
        case Out::UniqueId: {
            if (busyNow()) violation("data output while busy");
            // Sixteen copies of the 16 ID bytes, each followed by their complement.
            const u32 k = m_idx % 32;
            // Wraps after 16 groups of 32 bytes. Index 18, for example, gives the complement of ID
            // byte 2.
            m_idx = (m_idx + 1) % 512;
            return k < 16 ? m_uid[k] : u8(~m_uid[k - 16]);
        }
        case Out::None: break;
    }
    return idle;
}

// ---- array operations ----

// The held bits decide, so that a row never held leaves its table page
// untouched (a read of it, then a write, would fault it in twice).
void NandPart::storePage(u32 row, const u8* bytes) {
    if (held(row)) {
        // The row stays held, so neither the count nor its bit changes.
        m_pages[row] = m_store->intern(bytes);
        return;
    }
    // A slot not held is empty (zero, its page maybe never touched): the hold
    // is made in it without reading it first.
    new (&m_pages[row]) PageStore::Ref(m_store->intern(bytes));
    ++m_stored;
    m_held[row / 64] |= u64(1) << (row % 64);
}

// Leaves the slot empty as well as its bit clear, which storePage relies on when it constructs a
// new hold there without releasing an old one.
void NandPart::dropPage(u32 row) {
    if (!held(row)) return;
    m_pages[row].reset();
    --m_stored;
    m_held[row / 64] &= ~(u64(1) << (row % 64));
}

void NandPart::loadStored() {
    const NandGeometry& g = m_cfg.geo;
    if (m_lastOtp) {
        m_loaded.reset();
        // An OTP page never programmed has no buffer and reads as erased.
        const u8* src = m_otp[m_lastRow % g.pagesPerBlock].get();
        std::memcpy(m_reg.data(), src ? src : m_erased, m_pageBytes);
        m_src = m_reg.data();
    } else if (flipped(m_lastRow)) {
        m_loaded.reset();
        const u8* src = m_pages[m_lastRow].data();
        std::memcpy(m_reg.data(), src ? src : m_erased, m_pageBytes);
        // Must follow the copy: the flips go into m_reg, never into the stored page, which other
        // parts may share.
        applyFlips(m_lastRow);
        m_src = m_reg.data();
    } else {
        // The stored page itself: a read moves only the bytes it clocks out.
        m_loaded = m_pages[m_lastRow];
        // m_loaded keeps the page's bytes alive while m_src points at them, even if the row is
        // erased or programmed in the meantime.
        m_src = m_loaded ? m_loaded.data() : m_erased;
    }
}

// Works in two passes, because whether a flip is corrected depends on its sector's total. With
// eccBits = 4, a sector with four flips reads clean, while one with five passes on all five and
// sets FAIL.
void NandPart::applyFlips(u32 row) {
    auto it = m_flips.find(row);
    if (it == m_flips.end()) return;
    const NandGeometry& g = m_cfg.geo;
    // With ECC off there are no sectors, so each flip within the page reaches the register and
    // FAIL stays clear. The test of eccSectorBytes also prevents a division by zero.
    const u32 sectors = (eccEnabled() && m_cfg.eccSectorBytes) ? g.mainBytes / m_cfg.eccSectorBytes : 0;
    const u32 share = sectors ? g.spareBytes / sectors : 0;
    auto sectorOf = [&](u32 byte) -> s32 {
        // By default there are 8 sectors with 28 spare bytes each, so spare byte 4130 belongs to
        // sector (4130 - 4096) / 28 = 1. Bytes left over by the division belong to none and are
        // never corrected.
        if (byte < sectors * m_cfg.eccSectorBytes) return s32(byte / m_cfg.eccSectorBytes);
        if (share && byte >= g.mainBytes && byte < g.mainBytes + sectors * share)
            return s32((byte - g.mainBytes) / share);
        return -1;
    };
    std::vector<u32> perSector(sectors, 0);
    for (u32 bit : it->second) {
        s32 s = sectorOf(bit / 8);
        if (s >= 0) ++perSector[size_t(s)];
    }
    for (u32 bit : it->second) {
        const u32 byte = bit / 8;
        if (byte >= m_pageBytes) continue;
        s32 s = sectorOf(byte);
        if (s >= 0 && perSector[size_t(s)] <= m_cfg.eccBits) continue;  // corrected
        if (s >= 0) m_fail = true;                                      // uncorrectable sector
        m_reg[byte] = u8(m_reg[byte] ^ (1u << (bit % 8)));
    }
}

// Writes into the page register, over whatever data was input at those bytes. If a sector's spare
// share is under 8 bytes there is no room and nothing is written.
void NandPart::addEccParity() {
    const NandGeometry& g = m_cfg.geo;
    if (!m_cfg.eccSectorBytes) return;
    const u32 sectors = g.mainBytes / m_cfg.eccSectorBytes;
    const u32 share = sectors ? g.spareBytes / sectors : 0;
    if (share < 8) return;
    // The parts of a board mostly program the same data one after another:
    // the sectors' CRCs of the last main area are kept for the next part.
    thread_local std::vector<u8> lastMain;
    thread_local std::vector<u32> lastCrc;
    const u32 mainBytes = sectors * m_cfg.eccSectorBytes;
    // The sizes are compared first, so that memcmp never reads beyond lastMain and parts of
    // another geometry don't reuse the CRCs.
    if (lastMain.size() != mainBytes || lastCrc.size() != sectors ||
        std::memcmp(lastMain.data(), m_reg.data(), mainBytes) != 0) {
        lastMain.assign(m_reg.begin(), m_reg.begin() + mainBytes);
        lastCrc.resize(sectors);
        for (u32 k = 0; k < sectors; ++k)
            lastCrc[k] = nandCrc32(&m_reg[k * m_cfg.eccSectorBytes], m_cfg.eccSectorBytes);
    }
    for (u32 k = 0; k < sectors; ++k) {
        const u32 crc = lastCrc[k];
        // Sector 0 by default has its parity at 4096 + 28 - 8 = 4116: four CRC bytes, highest
        // first, then their complement.
        u8* p = &m_reg[g.mainBytes + (k + 1) * share - 8];
        for (int i = 0; i < 4; ++i) {
            p[i] = u8(crc >> (24 - 8 * i));
            p[4 + i] = u8(~crc >> (24 - 8 * i));
        }
    }
}

void NandPart::program(bool otp) {
    const NandGeometry& g = m_cfg.geo;
    const u32 row = m_lastRow;
    // Cleared before the write-protect test, so an ignored program does not leave an older FAIL
    // showing.
    m_fail = false;
    if (m_wp) return;  // ignored; status shows write protection
    // Started before the failure checks: a program that fails takes as long as one that succeeds.
    startBusy(m_cfg.timing.programNs);
    if (otp) {
        const u32 page = row % g.pagesPerBlock;
        if (m_otpLocked) {
            m_fail = true;
            return;
        }
        // The lock takes effect after this program; the locking page itself is still stored below.
        if (page == m_cfg.otpLockPage && m_reg[0] == 0x00) m_otpLocked = true;
        auto& slot = m_otp[page];
        if (!slot) {
            slot = std::make_unique<u8[]>(m_pageBytes);
            std::memset(slot.get(), 0xFF, m_pageBytes);
        }
        for (u32 i = 0; i < m_pageBytes; ++i) slot[i] &= m_reg[i];
        return;
    }
    const u32 block = row / g.pagesPerBlock;
    // An injected failure leaves the page, its program count and the stored data as they were.
    if (contains(m_failProgRows, row) || contains(m_failProgBlocks, block)) {
        m_fail = true;
        return;
    }
    // With a limit of 3, programs work until the fourth erase, which fails but is counted; from
    // then on 4 > 3 holds.
    if (auto it = m_badAfter.find(block); it != m_badAfter.end() && m_eraseCount[block] > it->second) {
        m_fail = true;
        return;
    }
    const u32 nop = eccEnabled() ? 1 : std::max<u32>(1, g.partialPrograms);
    if (m_progCount[row] >= nop)
        violation("block %u page %u programmed again without erase", block, row % g.pagesPerBlock);
    // Stops at 255, because wrapping the byte to 0 would make the page look unprogrammed.
    if (m_progCount[row] < 255) ++m_progCount[row];
    // Must come before the register is ANDed with the stored page, so that the CRC covers the data
    // as input and is stored with it.
    if (eccEnabled()) addEccParity();
    // The register takes the stored bits (programming clears bits only): its
    // contents are the page's from now on.
    if (const u8* p = held(row) ? m_pages[row].data() : nullptr) {
        for (u32 i = 0; i < m_pageBytes; ++i) m_reg[i] &= p[i];
    } else if (std::all_of(m_reg.begin(), m_reg.end(), [](u8 b) { return b == 0xFF; })) {
        // Saves a store page, though the program has been counted. Once parity is written this
        // can't apply, since a CRC and its complement are never both all ones.
        return;  // an all-0xFF program leaves an erased page erased
    }
    storePage(row, m_reg.data());
}

void NandPart::erase() {
    const NandGeometry& g = m_cfg.geo;
    // An erase address has no column cycles, so the row starts at the first byte. Whichever page
    // it names, the whole block is erased.
    const u32 row = rowFromAddr(0);
    m_fail = false;
    if (row >= g.rows()) {
        violation("row 0x%X out of range", row);
        return;
    }
    if (m_wp) return;
    startBusy(m_cfg.timing.eraseNs);
    const u32 block = row / g.pagesPerBlock;
    if (otpMode() || contains(m_failEraseBlocks, block)) {
        m_fail = true;
        return;
    }
    // Counted before the limit is tested, so with a limit of N, erase N + 1 is the first to fail.
    // A failed erase keeps the contents and program counts.
    ++m_eraseCount[block];
    if (auto it = m_badAfter.find(block); it != m_badAfter.end() && m_eraseCount[block] > it->second) {
        m_fail = true;
        return;
    }
    for (u32 p = 0; p < g.pagesPerBlock; ++p) {
        dropPage(block * g.pagesPerBlock + p);
        m_progCount[block * g.pagesPerBlock + p] = 0;
    }
    // Comes after the pages are dropped, which would otherwise remove the mark again.
    if (m_isBad[block] && m_cfg.markSurvivesErase) markBad(block);
}

// ---- factory bad blocks ----

bool NandPart::isFactoryBad(u32 block) const { return block < m_isBad.size() && m_isBad[block]; }

void NandPart::markBad(u32 block) {
    const NandGeometry& g = m_cfg.geo;
    std::vector<u32> offsets = {m_cfg.markOffset < 0 ? g.mainBytes : u32(m_cfg.markOffset)};
    offsets.insert(offsets.end(), m_cfg.moreMarkOffsets.begin(), m_cfg.moreMarkOffsets.end());
    std::vector<u8> d(m_pageBytes);
    for (u32 p : m_cfg.markPages) {
        if (p >= g.pagesPerBlock) continue;
        const u32 row = block * g.pagesPerBlock + p;
        // Starts from the present contents, so that marking changes just the mark bytes.
        const u8* now = held(row) ? m_pages[row].data() : m_erased;
        std::memcpy(d.data(), now, m_pageBytes);
        bool marked = false;
        for (u32 off : offsets)
            if (off + m_bpw <= m_pageBytes) {
                for (u32 i = 0; i < m_bpw; ++i) d[off + i] = m_cfg.markValue;
                marked = true;
            }
        // Goes round program(), so the mark uses up none of the page's allowed programs.
        if (marked) storePage(row, d.data());
    }
}

void NandPart::setFactoryBad(const std::vector<u32>& blocks) {
    for (u32 b : blocks) {
        // Blocks out of range or already bad are skipped, which keeps m_factoryBad free of
        // duplicates.
        if (b >= m_isBad.size() || m_isBad[b]) continue;
        m_isBad[b] = 1;
        m_factoryBad.push_back(b);
        markBad(b);
    }
    std::sort(m_factoryBad.begin(), m_factoryBad.end());
}

void NandPart::seedFactoryBad(u32 count, u64 seed) {
    const u32 total = m_cfg.geo.totalBlocks();
    // With a single block the modulus total - 1 below would be zero.
    if (total < 2) return;
    count = std::min(count, total - 1);
    std::vector<u32> chosen;
    u64 s = seed;
    while (chosen.size() < count) {
        // Block 0 is guaranteed good.
        u32 b = 1 + u32(splitmix(s) % (total - 1));
        // The draw runs from 1 to total - 1. A block already bad or already drawn is passed over,
        // so count is the number of blocks added.
        if (!m_isBad[b] && !contains(chosen, b)) chosen.push_back(b);
    }
    setFactoryBad(chosen);
}

// ---- raw contents and faults ----

std::vector<u8> NandPart::readPage(u32 row) const {
    std::vector<u8> out(m_pageBytes, 0xFF);
    // page() gives null for an erased row and for one out of range; both read as 0xFF.
    if (const u8* p = page(row)) std::memcpy(out.data(), p, m_pageBytes);
    return out;
}

// Replaces the page instead of ANDing into it, and adds neither parity nor a program count. Short
// data is filled up with 0xFF, long data cut at the page end. An all-0xFF page is dropped, so
// storedPages() doesn't count it.
void NandPart::writePage(u32 row, const std::vector<u8>& data) {
    if (row >= m_pages.size()) return;
    std::vector<u8> p(m_pageBytes, 0xFF);
    std::memcpy(p.data(), data.data(), std::min<size_t>(data.size(), m_pageBytes));
    if (std::all_of(p.begin(), p.end(), [](u8 b) { return b == 0xFF; })) dropPage(row);
    else storePage(row, p.data());
}

std::vector<u8> NandPart::readOtpPage(u32 page) const {
    std::vector<u8> out(m_pageBytes, 0xFF);
    if (page < m_otp.size() && m_otp[page]) std::memcpy(out.data(), m_otp[page].get(), m_pageBytes);
    return out;
}

// Adds to the row's earlier flips, which last through erases and programs until clearFlips(). A
// bit given twice counts twice towards eccBits and, if uncorrected, flips back.
void NandPart::flipBits(u32 row, const std::vector<u32>& bitPositions) {
    auto& v = m_flips[row];
    v.insert(v.end(), bitPositions.begin(), bitPositions.end());
    if (row >= m_rows) return;  // never read
    // Grows up to the row's word only, so m_flipped stays empty, and flipped() quick, on a part
    // without flips. Row 130 needs three words.
    if (m_flipped.size() <= row / 64) m_flipped.resize(row / 64 + 1, 0);
    m_flipped[row / 64] |= u64(1) << (row % 64);
}

}  // namespace sim

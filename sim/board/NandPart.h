// The NAND part in one socket: its command set at bus-cycle level, sparse page
// storage (equal pages shared with the other parts of its board, PageStore.h),
// factory bad blocks, the OTP area, on-die ECC, busy times on the virtual
// clock, fault injection and protocol checking.
//
// Behaviour chosen where the algorithm leaves the part open:
// - Status (70): bit 7 write-protect (1 = not protected), bits 6 and 5 ready,
//   bit 0 FAIL of the last program, erase or ECC read. A status read holds the
//   output until the next command; 00 without address cycles resumes the page
//   data where it stopped, 00 then 30 without address reads the array again
//   (at the last page address, not after one out of range).
// - Program takes the page register (0xFF, then the data cycles from the
//   addressed column) AND the stored page. More programs of a page than
//   `partialPrograms` between erases (1 while on-die ECC is on) are violations,
//   and still AND. A write-protected part ignores program and erase.
// - Rows are block * pagesPerBlock + page; dies follow one another in the row
//   address. On a 16-bit bus columns count words and a word is stored low byte
//   first.
// - Features at 0x90: bit 0 of P1 OTP mode, bit 3 on-die ECC; other feature
//   addresses are stored as written. Power-off clears the features.
// - OTP (OTP mode, or the legacy commands AF read / A0 program / A5 + address +
//   10 lock): block 0, pages 0 to otpFirstPage + otpPages - 1, stored apart from
//   the main array. Page otpLockPage programmed with a first byte 0x00 locks the
//   area; later OTP programs (and a second lock) end with FAIL. Erase in OTP
//   mode fails.
// - On-die ECC: injected bit flips are a per-page record applied at every read;
//   with ECC on, a sector (main bytes plus its share of the spare area) with at
//   most eccBits flips reads corrected, more reach the bus with FAIL. Pages
//   programmed with ECC on carry the sector's CRC-32 and its complement in the
//   last 8 bytes of the sector's spare share.
// - Unique ID (ED + address): sixteen copies of 16 bytes and their complement.
// - While busy the part takes only status (70) and reset (FF); any other
//   command, address or data cycle is ignored and reported as a violation.
// - Factory bad blocks are marked in stored content (no program counted);
//   block 0 is never chosen at random. A block set to go bad after N erases
//   fails its erases and programs from erase N + 1 on.
#pragma once
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "PageStore.h"
#include "ZeroedArray.h"
#include "ose_sim.h"
#include "types.h"

namespace sim {

// Page geometry and command-set shape. The defaults are the MT29F8G08ABBCAH.
struct NandGeometry {
    u32 mainBytes = 4096;
    u32 spareBytes = 224;
    u32 pagesPerBlock = 64;
    u32 blocks = 4096;  // per die
    u32 dies = 1;       // dies share the row address (die d owns blocks d*blocks ..)
    u32 busWidth = 8;   // 8 or 16; columns count bus words
    u32 colCycles = 2;
    u32 rowCycles = 3;
    bool readConfirm = true;  // 00 + address + 30 (false: the read starts after the address)
    u32 partialPrograms = 1;  // programs a page takes between erases (1 with on-die ECC on)

    u32 bytesPerWord() const { return busWidth / 8; }
    u32 pageBytes() const { return mainBytes + spareBytes; }
    u32 pageWords() const { return pageBytes() / bytesPerWord(); }
    u32 totalBlocks() const { return blocks * dies; }
    u32 rows() const { return totalBlocks() * pagesPerBlock; }
};

// Typical times of an SLC part of this class, in nanoseconds.
struct NandTiming {
    u64 readNs = 25000;
    u64 programNs = 200000;
    u64 eraseNs = 700000;
    u64 resetNs = 5000;
    u64 featureNs = 1000;
};

struct NandPartConfig {
    NandGeometry geo;
    NandTiming timing;
    std::vector<u8> id = {0x2C, 0xA3, 0x90, 0x26, 0x64};
    std::array<u8, 16> uniqueId{};  // all zero: derived from the socket number
    // OTP area (OTP mode or the legacy commands): block 0, pages 0 .. otpFirstPage + otpPages - 1.
    u32 otpFirstPage = 2;
    u32 otpPages = 30;
    u32 otpLockPage = 1;
    // Factory bad-block marks: these pages get markValue at byte markOffset
    // (-1 = the first spare byte).
    std::vector<u32> markPages = {0};
    s32 markOffset = -1;
    u8 markValue = 0x00;
    bool markSurvivesErase = true;
    std::vector<u32> moreMarkOffsets;  // further page bytes that carry the mark
    // On-die ECC: sectors of eccSectorBytes main bytes with an equal share of the
    // spare area; parity in the last 8 bytes of each share; eccBits correctable per sector.
    bool onDieEcc = true;
    u32 eccSectorBytes = 512;
    u32 eccBits = 4;
};

class NandPart {
public:
    // Parts given one store share their equal pages (a part without one has its own).
    NandPart(const NandPartConfig& cfg, int socket, std::shared_ptr<PageStore> store = nullptr);
    ~NandPart();
    NandPart(const NandPart&) = delete;
    NandPart& operator=(const NandPart&) = delete;

    const NandPartConfig& config() const { return m_cfg; }
    const NandGeometry& geometry() const { return m_cfg.geo; }
    int socket() const { return m_socket; }

    // ---- bus cycles (the FPGA calls these) ----
    // Output other than Out::None implies a powered part (power-off clears it).
    void command(u8 c) {
        // The frequent commands of a ready part here; the rest, and every
        // command that reports, in commandSlow.
        if (c == 0x70 && m_powered) return statusCommand();
        if (m_powered && !busyNow()) {
            if (c == 0x00) return readCommand(c);
            if (c == 0x30 && m_cmd == 0x00 && m_nAddr == m_fullAddr && m_addrValid) {
                arrayRead();
                setCmd(0);
                return;
            }
            if (c == 0x90) return idCommand(c);
        }
        commandSlow(c);
    }
    // A command cycle of each of the parts p[0 .. n) in turn (as command() of
    // each): the frequent ones with the command decided once for them all.
    [[gnu::always_inline]] static void commandEach(NandPart* const* p, u32 n, u8 c) {
        if (!n) return;
        const u64 t = p[0]->m_clock.nowNs();
        switch (c) {
            case 0x70:
                for (u32 j = 0; j < n; ++j) p[j]->m_powered ? p[j]->statusCommand() : p[j]->commandSlow(c);
                return;
            case 0x00:
                for (u32 j = 0; j < n; ++j)
                    p[j]->m_powered && !p[j]->busyAt(t) ? p[j]->readCommand(c) : p[j]->commandSlow(c);
                return;
            case 0x90:
                for (u32 j = 0; j < n; ++j)
                    p[j]->m_powered && !p[j]->busyAt(t) ? p[j]->idCommand(c) : p[j]->commandSlow(c);
                return;
            case 0x30:
                for (u32 j = 0; j < n; ++j) {
                    NandPart& q = *p[j];
                    if (q.m_powered && !q.busyAt(t) && q.m_cmd == 0x00 && q.m_nAddr == q.m_fullAddr && q.m_addrValid) {
                        q.arrayRead();
                        q.setCmd(0);
                    } else {
                        q.commandSlow(c);
                    }
                }
                return;
            default:
                for (u32 j = 0; j < n; ++j) p[j]->command(c);
                return;
        }
    }
    // Whether the next n address cycles, the first at clock time t, are each
    // one of a page address's cycles (the part ready, the address not full
    // before the last of them): pageAddressRun then takes them.
    bool takesPageAddress(u32 n, u64 t) const { return m_nAddr + n <= m_pageAddrCycles && !busyAt(t); }
    // n address cycles of the bytes of b, the first in the low byte (as n
    // address calls while takesPageAddress holds; the clock at the last
    // cycle's time). b has no bits above its n bytes.
    void pageAddressRun(u64 b, u32 n) {
        const u32 sh = 8 * m_nAddr;
        m_addr = (m_addr & ~(lowBytes(n) << sh)) | (b << sh);
        m_nAddr += n;
        m_out = Out::None;
        if (m_nAddr == m_fullAddr) pageAddressDone();
    }
    void address(u8 a) {
        // A page address's cycles and identify's address on a ready part here
        // (identify takes no page address: m_pageAddrCycles is 0 after 90).
        if (m_nAddr < m_pageAddrCycles && !busyNow()) return pageAddressCycle(a);
        if (m_cmd == 0x90 && !busyNow()) return idAddress(a);
        addressSlow(a);
    }
    void dataIn(u16 v) {
        if (m_inputOpen && m_col + m_bpw <= m_pageBytes && m_powered) {
            m_reg[m_col] = u8(v);
            if (m_bpw == 2) m_reg[m_col + 1] = u8(v >> 8);
            m_col += m_bpw;
            return;
        }
        dataInSlow(v);
    }
    u16 dataOut() { return dataOutAt(m_clock.nowNs()); }
    // A read cycle with the clock at t (its time now).
    u16 dataOutAt(u64 t) {
        if (m_out == Out::Page && m_col + m_bpw <= m_pageBytes && !busyAt(t)) {
            u16 v = m_src[m_col];
            if (m_bpw == 2) v = u16(v | (m_src[m_col + 1] << 8));
            m_col += m_bpw;
            return v;
        }
        if (m_out == Out::Status) return status();  // a status poll
        if (m_out == Out::Id) return idByte();
        return dataOutSlow();
    }
    // Streams for the FPGA's fast path: while read (or data input) cycles now
    // would do nothing but move page bytes, the bytes from the column on and
    // how many (else nullptr); the FPGA then moves them and tells how many.
    const u8* outStream(u32& n) const {
        if (m_out != Out::Page || m_col >= m_pageBytes || m_bpw != 1 || busyNow()) return nullptr;
        n = m_pageBytes - m_col;
        return m_src + m_col;
    }
    u8* inStream(u32& n) {
        if (m_bpw != 1 || !m_inputOpen || !m_powered || m_col >= m_pageBytes) return nullptr;
        n = m_pageBytes - m_col;
        return &m_reg[m_col];
    }
    void streamed(u32 cycles) { m_col += cycles; }
    // n data cycles of the bytes at v (as n dataIn calls).
    void dataInRun(const u8* v, u32 n) {
        u32 k = 0;
        if (m_bpw == 1 && m_inputOpen && m_powered && m_col < m_pageBytes) {
            k = std::min(n, m_pageBytes - m_col);
            std::memcpy(&m_reg[m_col], v, k);
            m_col += k;
        }
        for (; k < n; ++k) dataIn(v[k]);
    }
    // n read cycles, the low byte of each into out (as n dataOut calls).
    void dataOutRun(u8* out, u32 n) {
        u32 k = 0;
        if (m_bpw == 1 && m_out == Out::Page && !busyNow() && m_col < m_pageBytes) {
            k = std::min(n, m_pageBytes - m_col);
            std::memcpy(out, m_src + m_col, k);
            m_col += k;
        }
        for (; k < n; ++k) out[k] = u8(dataOut());
    }
    // ---- state ----
    bool ready() const { return !busyNow(); }
    // When the part becomes ready (all ones while it is stuck busy).
    u64 readyAtNs() const { return m_busyEnd; }
    // The state machine runs its cycles ahead of the processor: from now on the
    // part sees its cycles at ns on the virtual clock (0: at the clock's time).
    void setCycleTime(u64 ns) { m_at = ns; }
    // Read cycles now show the status.
    bool statusOut() const { return m_out == Out::Status; }
    // A read now would poll the status of a busy part.
    bool pollingBusy() const { return pollingBusyAt(m_clock.nowNs()); }
    bool pollingBusyAt(u64 t) const { return m_out == Out::Status && busyAt(t); }
    u8 status() const { return statusWhen(busyNow()); }
    // The status while busy or when ready, and the clock time from which it
    // reads ready (all ones: not while nothing reaches the part).
    u8 statusWhen(bool busy) const {
        u8 s = m_wp ? 0x00 : 0x80;
        if (!busy) s = u8(s | 0x60 | (m_fail ? 0x01 : 0x00));
        return s;
    }
    u64 statusReadyAtNs() const {
        if (m_at) return m_at < m_busyEnd ? ~u64(0) : 0;
        return m_busyEnd;
    }
    bool powered() const { return m_powered; }
    void setPowered(bool on);
    bool otpMode() const { return (m_feat90[0] & 0x01) != 0; }
    bool eccEnabled() const { return (m_feat90[0] & 0x08) != 0; }
    bool otpLocked() const { return m_otpLocked; }
    u64 busyNs() const { return m_busyTotalNs; }

    // ---- raw contents ----
    // The stored page (nullptr = erased), main then spare bytes; x16 words low byte first.
    const u8* page(u32 row) const { return row < m_pages.size() && held(row) ? m_pages[row].data() : nullptr; }
    std::vector<u8> readPage(u32 row) const;               // erased pages read as 0xFF
    void writePage(u32 row, const std::vector<u8>& data);  // set-up: stores data as is
    std::vector<u8> readOtpPage(u32 page) const;
    size_t storedPages() const { return m_stored; }
    // Where the contents live (shared with the other parts of a board).
    const PageStore& pageStore() const { return *m_store; }
    u64 storedBytes() const { return u64(m_stored) * m_pageBytes; }
    u32 eraseCount(u32 block) const { return block < m_eraseCount.size() ? m_eraseCount[block] : 0; }
    u32 programCount(u32 row) const { return row < m_progCount.size() ? m_progCount[row] : 0; }
    const std::vector<u32>& factoryBadBlocks() const { return m_factoryBad; }
    bool isFactoryBad(u32 block) const;
    const std::array<u8, 16>& uniqueId() const { return m_uid; }

    // ---- factory bad blocks ----
    void setFactoryBad(const std::vector<u32>& blocks);
    void seedFactoryBad(u32 count, u64 seed);

    // ---- fault injection ----
    void failProgramPage(u32 row) { m_failProgRows.push_back(row); }
    void failProgramBlock(u32 block) { m_failProgBlocks.push_back(block); }
    void failEraseBlock(u32 block) { m_failEraseBlocks.push_back(block); }
    // Bits that read back flipped from the stored page (bit i of the page: byte i/8, bit i%8).
    void flipBits(u32 row, const std::vector<u32>& bitPositions);
    void clearFlips() {
        m_flips.clear();
        m_flipped.clear();
    }
    void setStuckBusy(bool on) {
        m_stuckBusy = on;
        m_busyEnd = on ? ~u64(0) : m_busyUntil;
    }
    void setId(std::vector<u8> id) {
        m_cfg.id = std::move(id);
        if (m_out == Out::Id && m_featAddr == 0x00) m_idBytes = u32(m_cfg.id.size());
    }
    void goBadAfterErases(u32 block, u32 erases) { m_badAfter[block] = erases; }
    void lockOtp() { m_otpLocked = true; }
    void setWriteProtect(bool on) { m_wp = on; }

    // ---- protocol checking ----
    const std::vector<std::string>& violations() const { return m_violations; }
    // Read cycles past the page's last column: a real part drives undefined
    // data there, and the bus object makes such dummy reads by design, so they
    // are counted rather than reported as violations.
    u64 readsBeyondPageEnd() const { return m_readsBeyondEnd; }
    void clearViolations() { m_violations.clear(); }

private:
    enum class Out : u8 { None, Page, Status, Id, Feature, UniqueId };
    u64 now() const { return m_at ? m_at : m_clock.nowNs(); }
    bool busyNow() const { return now() < m_busyEnd; }
    // Busy with the clock at t.
    bool busyAt(u64 t) const { return (m_at ? m_at : t) < m_busyEnd; }
    static constexpr bool pageAddressCmd(u8 c) { return c == 0x00 || c == 0xAF || c == 0x80 || c == 0xA0 || c == 0xA5; }
    // The low n bytes of a word.
    static constexpr u64 lowBytes(u32 n) { return n >= 8 ? ~u64(0) : (u64(1) << (8 * n)) - 1; }
    // The next address cycle's byte (fewer than 8 taken so far).
    void addressByte(u8 a) {
        const u32 sh = 8 * m_nAddr++;
        m_addr = (m_addr & ~(u64(0xFF) << sh)) | (u64(a) << sh);
    }
    // The command whose cycles follow (0: none, taken as a read's).
    void setCmd(u8 c) {
        m_cmd = c;
        m_pageAddrCycles = pageAddressCmd(c) ? m_fullAddr : 0;
    }
    // One of a page address's cycles (fewer than m_fullAddr taken so far).
    void pageAddressCycle(u8 a) {
        addressByte(a);
        m_out = Out::None;
        if (m_nAddr == m_fullAddr) pageAddressDone();
    }
    void pageAddressDone() {
        // A page address command: 00 and AF read, 80 and A0 program, A5 locks;
        // all but 00 and 80 reach the OTP area.
        const u8 c = m_cmd;
        const bool otp = (c != 0x00 && c != 0x80) || otpMode();
        // The column, then the row (as colFromAddr and rowFromAddr).
        const u64 a = m_addr;
        const u32 col = u32(a & m_colMask), row = u32((a >> m_pageRowShift) & m_pageRowMask);
        m_addrValid = row < (otp ? m_otpRows : m_rows) && col < m_pageWords;
        m_lastRow = row;
        m_lastCol = col * m_bpw;
        m_lastOtp = otp;
        m_col = m_lastCol;
        if (c == 0x80 || c == 0xA0) m_inputOpen = m_addrValid;
        if (!m_addrValid) [[unlikely]]
            return refuseRowCol(row, col, otp);
        if (!m_cfg.geo.readConfirm && (c == 0x00 || c == 0xAF)) [[unlikely]]
            readWithoutConfirm();
    }
    // A part without a read confirm reads on the address's last cycle.
    [[gnu::noinline]] void readWithoutConfirm();
    // The ID at address 00, zeros past it and at other addresses.
    u16 idByte() {
        const u16 v = m_idx < m_idBytes ? m_cfg.id[m_idx] : 0x00;
        ++m_idx;
        return v;
    }
    // Identify's address: the ID (00) or zeros follow.
    void idAddress(u8 a) {
        m_featAddr = a;
        m_out = Out::Id;
        m_idx = 0;
        m_idBytes = a == 0x00 ? u32(m_cfg.id.size()) : 0;
        setCmd(0);
    }
    void commandSlow(u8 c);
    // Status (70): the output switches until the next command.
    void statusCommand() { m_out = Out::Status; }
    // 00 or AF: without address cycles data output resumes where it stopped.
    void readCommand(u8 c) {
        setCmd(c);
        m_nAddr = 0;
        m_inputOpen = false;
        m_out = m_pageLoaded ? Out::Page : Out::None;
    }
    // 90, EE, EF, ED: one address cycle follows.
    void idCommand(u8 c) {
        setCmd(c);
        m_nAddr = 0;
        m_inputOpen = false;
        m_featPending = false;
        m_out = Out::None;
    }
    void addressSlow(u8 a);
    void startBusy(u64 ns) {
        m_busyUntil = now() + ns;
        if (!m_stuckBusy) m_busyEnd = m_busyUntil;
        m_busyTotalNs += ns;
    }
    void violation(const char* fmt, ...);
    void dataInSlow(u16 v);
    u16 dataOutSlow();
    u32 colFromAddr() const;
    u32 rowFromAddr(u32 first) const;
    // Reports what of a page address is out of range.
    void refuseRowCol(u32 row, u32 col, bool otp);
    bool flipped(u32 row) const { return row / 64 < m_flipped.size() && ((m_flipped[row / 64] >> (row % 64)) & 1); }
    // The page of the last page address to the data output, the part busy for the read time.
    void arrayRead() {
        m_fail = false;
        if (m_lastOtp || flipped(m_lastRow) || held(m_lastRow)) {
            loadStored();  // sets m_fail where flips are past correction
        } else {
            m_loaded.reset();
            m_src = m_erased;
        }
        m_out = Out::Page;
        m_pageLoaded = true;
        startBusy(m_cfg.timing.readNs);
    }
    // arrayRead's data output from the OTP area, a page with flips or a stored page.
    void loadStored();
    // No page loaded for data output from now on.
    void unload() {
        m_pageLoaded = false;
        m_loaded.reset();
        m_src = m_reg.data();
    }
    void program(bool otp);
    void erase();
    // Row's contents become bytes (pageBytes of them).
    void storePage(u32 row, const u8* bytes);
    void dropPage(u32 row);
    void markBad(u32 block);
    void addEccParity();
    void applyFlips(u32 row);

    NandPartConfig m_cfg;
    int m_socket;
    const ose::VirtualClock& m_clock;
    u32 m_pageBytes, m_bpw;
    // The geometry's figures the bus cycles use.
    u32 m_fullAddr;  // column and row cycles of a page address
    u64 m_colMask, m_rowMask;
    u32 m_pageRowShift;  // where a page address's row starts, in bits
    u64 m_pageRowMask;   // its row bytes (none past the eighth address byte)
    u32 m_rows, m_pageWords, m_otpRows;
    bool m_powered = true;

    // Storage: one slot per row, empty while erased.
    std::shared_ptr<PageStore> m_store;
    const u8* m_erased;  // the store's erased page
    // The per-row tables start zero (empty, never programmed) without being
    // written; the part drops its held rows (m_held) before they go.
    ZeroedMemory m_rowMemory;  // m_pages, then m_progCount
    ZeroedArray<PageStore::Ref> m_pages;
    std::vector<u64> m_held;  // bit per row: m_pages holds the row (a dense index for scans)
    bool held(u32 row) const { return (m_held[row / 64] >> (row % 64)) & 1; }
    size_t m_stored = 0;
    ZeroedArray<u8> m_progCount;
    std::vector<u32> m_eraseCount;
    std::vector<std::unique_ptr<u8[]>> m_otp;
    bool m_otpLocked = false;
    std::vector<u32> m_factoryBad;
    std::vector<u8> m_isBad;

    // Bus state.
    std::vector<u8> m_reg;  // page register (data input; read data with flips applied)
    // Read data: the stored page held (or the erased page) unless the read had
    // to change it (flips, OTP), then the page register.
    PageStore::Ref m_loaded;
    const u8* m_src = nullptr;
    u8 m_cmd = 0;
    u64 m_addr = 0;  // the address cycles' bytes, the first in the low byte
    u32 m_nAddr = 0;
    u32 m_pageAddrCycles = 0;  // m_fullAddr while the command takes a page address (setCmd), else 0
    bool m_inputOpen = false;
    Out m_out = Out::None;
    bool m_pageLoaded = false;
    u32 m_col = 0;
    u32 m_lastRow = 0;
    u32 m_lastCol = 0;
    bool m_lastOtp = false;
    bool m_addrValid = false;
    bool m_featPending = false;
    u32 m_idx = 0;
    u32 m_idBytes = 0;  // the ID bytes identify's output shows (none at an address other than 00)
    u8 m_featAddr = 0;
    std::array<u8, 4> m_featIn{};
    u32 m_nFeatIn = 0;
    std::array<u8, 4> m_feat90{};
    std::unordered_map<u8, std::array<u8, 4>> m_featOther;
    std::array<u8, 16> m_uid{};
    bool m_fail = false;
    bool m_wp = false;

    // Time.
    u64 m_at = 0;
    u64 m_busyUntil = 0;
    u64 m_busyEnd = 0;  // m_busyUntil, all ones while stuck busy
    u64 m_busyTotalNs = 0;

    // Faults.
    std::vector<u32> m_failProgRows, m_failProgBlocks, m_failEraseBlocks;
    std::unordered_map<u32, std::vector<u32>> m_flips;
    std::vector<u64> m_flipped;  // bit per row: m_flips has the row (empty while none has)
    std::unordered_map<u32, u32> m_badAfter;
    bool m_stuckBusy = false;

    std::vector<std::string> m_violations;

    u64 m_readsBeyondEnd = 0;
};

// CRC-32 (IEEE 802.3, reflected, as zlib) of the part's ECC parity.
u32 nandCrc32(const u8* data, size_t n);

}  // namespace sim

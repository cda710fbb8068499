#include "Board.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "Fpga.h"
#include "MassStorage.h"
#include "StateMachine.h"
#include "SimHost.h"
#include "ose_sim.h"
#include "plat.h"

namespace sim {

hw::addr_t amap::hostRegAddr(u32 index) {
    switch (index) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 7:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 21:
        case 26: return fpgaHostReg(index);
        case 5: return kModeReg;
        case 6: return kSktModeCtrl;
        case 8: return kOscOffReg;
        case 9: return kAuxCtrl2Reg;
        default: return 0;
    }
}

namespace {

// Timer 1: a free-running 16-bit counter at one count per microsecond of
// virtual time; each read takes a microsecond, so polling loops end.
class Timer1 : public BusDevice {
public:
    u32 read(hw::addr_t, int) override {
        ose::VirtualClock::instance().advanceUs(1);
        return ose::clock_us() & 0xFFFF;
    }
    void write(hw::addr_t, int, u32) override {}
};

Board* g_current = nullptr;

}  // namespace

namespace {
BoardConfig configOf(BoardType type, u32 waitStates) {
    BoardConfig c;
    c.type = type;
    c.waitStates = waitStates;
    return c;
}
}  // namespace

Board::Board(BoardType type, u32 waitStates) : Board(configOf(type, waitStates)) {}

Board::Board(const BoardConfig& cfg)
    : m_immr(std::make_unique<RegisterFile>(amap::kImmrSize)),
      m_cpld(std::make_unique<RegisterFile>(amap::kCpldSize)),
      m_timer(std::make_unique<Timer1>()),
      m_self(std::make_shared<Board*>(this)) {
    m_fpga = std::make_unique<Fpga>(*m_cpld);
    m_fpga->setVersion(cfg.fpgaVersion, cfg.fpgaRevision);
    map(amap::kImmrBase, amap::kImmrSize, m_immr.get());
    map(amap::kTimer1Count & ~3u, 4, m_timer.get());
    map(amap::kCpldBase, amap::kCpldSize, m_cpld.get());
    map(amap::kFpgaBase, amap::kFpgaSize, &m_fpga->storage());
    map(amap::kFpgaBase, 0x80, &m_fpga->regs());
    map(amap::kPortBase, amap::kPortSize, &m_fpga->ports());

    // The parts share the pages they hold alike.
    auto store = std::make_shared<PageStore>(cfg.part.geo.pageBytes());
    for (u32 s = 0; s < std::min<u32>(cfg.sockets, MAX_SOCKET_NUM); ++s) {
        auto p = std::make_unique<NandPart>(cfg.part, int(s), store);
        p->setFactoryBad(cfg.badBlocks[s]);
        if (cfg.randomBadBlocks) p->seedFactoryBad(cfg.randomBadBlocks, cfg.seed * 4 + s);
        p->setPowered(cfg.powered);
        m_fpga->setPart(int(s), p.get());
        m_parts.push_back(std::move(p));
    }
    m_sm = std::make_unique<StateMachine>(*this);
    m_ms = std::make_unique<MassStorage>(*this, m_sm->vlRam());
    m_building = false;
    mapped();

    // Chip selects: the boot flash on CS0 unless the FPGA sits there.
    const u32 waitStates = cfg.waitStates;
    const u32 fpgaBR = amap::kFpgaBase | 0x1;  // valid bit
    const u32 fpgaOR = 0xFFFE0000u | ((waitStates & 0xF) << 4) | 0x8000u;
    const u32 flashBR = 0xFE000001u, flashOR = 0xFE000D34u;
    auto set = [&](hw::addr_t a, u32 v) { m_immr->setWord(a - amap::kImmrBase, v); };
    switch (cfg.type) {
        case BoardType::Cs3:
            set(amap::kBR0, flashBR);
            set(amap::kOR0, flashOR);
            set(amap::kBR3, fpgaBR);
            set(amap::kOR3, fpgaOR);
            break;
        case BoardType::Cs0:
            set(amap::kBR0, fpgaBR);
            set(amap::kOR0, fpgaOR & ~0x8000u);
            set(amap::kBR3, 0);
            set(amap::kOR3, 0);
            break;
        case BoardType::Unknown:
            set(amap::kBR0, flashBR);
            set(amap::kOR0, flashOR);
            set(amap::kBR3, 0);
            set(amap::kOR3, 0);
            break;
    }
    // All four sockets active in the job at start.
    m_cpld->write(amap::kSktModeCtrl - amap::kCpldBase, 16, 0xF000);
}

Board::~Board() {
    *m_self = nullptr;
    if (m_installed) {
        hw::install(m_prevBus);
        if (g_current == this) g_current = nullptr;
    }
}

void Board::install() {
    if (m_installed) return;
    m_prevBus = hw::install(this);
    m_installed = true;
    g_current = this;
}

Board* Board::current() { return g_current; }

RegisterFile& Board::fpgaHostRegs() { return m_fpga->regs(); }
RegisterFile& Board::ports() { return m_fpga->ports(); }

NandPart& Board::part(u32 socket) {
    if (socket >= m_parts.size()) throw std::out_of_range("no part in socket " + std::to_string(socket));
    m_fpga->settleStream();  // the part's column as the gang port's data cycles left it
    return *m_parts[socket];
}

void Board::setPower(bool on) {
    m_fpga->settleStream();
    for (auto& p : m_parts) p->setPowered(on);
}

void Board::attachHost(Host& host) {
    std::weak_ptr<Board*> self = m_self;
    // The parts are supplied while VCC is on and the host has switched device power on.
    host.onPower = [self, &host] {
        if (auto b = self.lock(); b && *b) (*b)->setPower(host.vcc() != 0 && host.devPower() != 0);
    };
    host.onPin = [self](u32 pin, u32 level) {
        if (auto b = self.lock(); b && *b && pin == 8) (*b)->m_fpga->setCePin(level == 0);
    };
    setPower(host.vcc() != 0 && host.devPower() != 0);
}

std::vector<std::string> Board::protocolViolations() const {
    std::vector<std::string> v = m_fpga->violations();
    v.insert(v.end(), m_sm->violations().begin(), m_sm->violations().end());
    v.insert(v.end(), m_ms->violations().begin(), m_ms->violations().end());
    for (auto& p : m_parts) v.insert(v.end(), p->violations().begin(), p->violations().end());
    return v;
}

void Board::clearProtocolViolations() {
    m_fpga->clearViolations();
    m_sm->clearViolations();
    m_ms->clearViolations();
    for (auto& p : m_parts) p->clearViolations();
}

u64 Board::busCycles() const { return m_fpga->cycles(); }

void Board::map(hw::addr_t base, u32 size, BusDevice* dev) {
    m_regions.insert(m_regions.begin(), Region{base, size, dev});
    mapped();
}

void Board::mapped() {
    if (m_building) return;
    std::fill(m_chunks.begin(), m_chunks.end(), Chunk{});
    m_portsDirect = m_fpga && mappedAlone(amap::kPortBase, amap::kCmpMaskReg + 4 - amap::kPortBase, &m_fpga->ports());
    m_regsDirect = m_fpga && mappedAlone(amap::kFpgaBase, 0x80, &m_fpga->regs());
    m_cpldDirect = m_cpld && mappedAlone(amap::kCpldBase, amap::kCpldSize, m_cpld.get());
    m_smDirect = m_sm && mappedAlone(amap::kFpgaSmRegs, StateMachine::kRegSize, m_sm.get());
    m_ram0Direct = m_sm && mappedAlone(amap::kFpgaPageRam, m_sm->ram0().size(), &m_sm->ram0());
    m_ram1Direct = m_sm && mappedAlone(amap::kFpgaPageRam2, m_sm->ram1().size(), &m_sm->ram1());
    m_vlDirect = m_sm && mappedAlone(amap::kFpgaVlRam, m_sm->vlRam().size(), &m_sm->vlRam());
}

bool Board::mappedAlone(hw::addr_t base, u32 size, const BusDevice* dev) const {
    const Region* r = m_direct ? sole(base, size) : nullptr;
    return r && r->dev == dev && r->base == base;
}

const Board::Region* Board::sole(u64 b, u64 n) const {
    for (size_t i = 0; i < m_regions.size(); ++i) {
        const Region& r = m_regions[i];
        if (b - r.base >= r.size) continue;
        if (b + n > u64(r.base) + r.size) return nullptr;
        for (size_t j = 0; j < i; ++j)
            if (m_regions[j].base < b + n && b < u64(m_regions[j].base) + m_regions[j].size) return nullptr;
        return &r;
    }
    return nullptr;
}

namespace {
constexpr u32 kCmpDataOff = amap::kCmpDataReg - amap::kPortBase, kCmpMaskOff = amap::kCmpMaskReg - amap::kPortBase;
static_assert(amap::kGangPort == amap::kPortBase && kCmpDataOff % 4 == 0 && kCmpMaskOff == kCmpDataOff + 4);
}  // namespace

// The gang port, the compare registers and the CPLD's registers first (the
// scans' accesses), the rest apart.
u16 Board::read16(hw::addr_t a) {
    const u32 off = a - amap::kPortBase;
    if (m_portsDirect && (off == 0 || ((off - kCmpDataOff) & ~4u) == 0)) {
        ++m_accesses;
        return off == 0 ? m_fpga->gangRead() : m_fpga->portHigh(off);
    }
    if (a - amap::kCpldBase < amap::kCpldSize && m_cpldDirect) {
        ++m_accesses;
        return u16(m_cpld->RegisterFile::read(a - amap::kCpldBase, 16));
    }
    return read16Other(a);
}

u16 Board::read16Other(hw::addr_t a) {
    if (a - amap::kFpgaBase < 0x80 && m_regsDirect) {
        ++m_accesses;
        return u16(m_fpga->regs().FpgaRegs::read(a - amap::kFpgaBase, 16));
    }
    return u16(access(a, 16, false, 0));
}

void Board::write16(hw::addr_t a, u16 v) {
    const u32 off = a - amap::kPortBase;
    if (m_portsDirect && ((off - kCmpDataOff) & ~4u) == 0) {
        ++m_accesses;
        return m_fpga->writeCompare(off, v);
    }
    write16Other(a, v);
}

void Board::write16Other(hw::addr_t a, u16 v) {
    if (m_portsDirect && a == amap::kGangPort) {
        ++m_accesses;
        return m_fpga->gangWrite(v);
    }
    if (a - amap::kFpgaBase < 0x80 && m_regsDirect) {
        ++m_accesses;
        return m_fpga->regs().FpgaRegs::write(a - amap::kFpgaBase, 16, v);
    }
    if (a - amap::kCpldBase < amap::kCpldSize && m_cpldDirect) {
        ++m_accesses;
        return m_cpld->RegisterFile::write(a - amap::kCpldBase, 16, v);
    }
    access(a, 16, true, v);
}

u32 Board::read32(hw::addr_t a) {
    if (a - amap::kFpgaBase < 0x80 && m_regsDirect) {
        ++m_accesses;
        return m_fpga->regs().FpgaRegs::read(a - amap::kFpgaBase, 32);
    }
    if (a - amap::kFpgaSmRegs < StateMachine::kRegSize && m_smDirect) {
        ++m_accesses;
        return m_sm->StateMachine::read(a - amap::kFpgaSmRegs, 32);
    }
    if (a - amap::kFpgaPageRam < 0x2000 && m_ram0Direct) {
        ++m_accesses;
        return m_sm->ram0().PageRam::read(a - amap::kFpgaPageRam, 32);
    }
    return access(a, 32, false, 0);
}

void Board::write32(hw::addr_t a, u32 v) {
    if (a - amap::kFpgaBase < 0x80 && m_regsDirect) {
        ++m_accesses;
        return m_fpga->regs().FpgaRegs::write(a - amap::kFpgaBase, 32, v);
    }
    if (a - amap::kFpgaPageRam < 0x2000 && m_ram0Direct) {
        ++m_accesses;
        return m_sm->ram0().PageRam::write(a - amap::kFpgaPageRam, 32, v);
    }
    if (a - amap::kFpgaPageRam2 < 0x2000 && m_ram1Direct) {
        ++m_accesses;
        return m_sm->ram1().PageRam::write(a - amap::kFpgaPageRam2, 32, v);
    }
    if (a - amap::kFpgaSmRegs < StateMachine::kRegSize && m_smDirect) {
        ++m_accesses;
        return m_sm->StateMachine::write(a - amap::kFpgaSmRegs, 32, v);
    }
    access(a, 32, true, v);
}

template <class E>
void Board::writeRun(hw::addr_t a, const E* v, u32 n) {
    if (a != amap::kGangPort || !m_portsDirect) return eachWrite(a, v, n);
    m_accesses += n;
    m_fpga->gangWriteRun(v, n);
}

template <class E>
u32 Board::compareRun(hw::addr_t data, hw::addr_t port, const E* v, u32 n, u16& last) {
    if (data != amap::kCmpDataReg || port != amap::kGangPort || !m_portsDirect)
        return eachCompare(data, port, v, n, last);
    const u32 done = m_fpga->compareRun(v, n, last);
    m_accesses += 2 * u64(done);
    return done;
}

void Board::writeRun16(hw::addr_t a, const u8* v, u32 n) { writeRun(a, v, n); }
void Board::writeRun16(hw::addr_t a, const u16* v, u32 n) { writeRun(a, v, n); }
u32 Board::compareRun16(hw::addr_t data, hw::addr_t port, const u8* v, u32 n, u16& last) {
    return compareRun(data, port, v, n, last);
}
u32 Board::compareRun16(hw::addr_t data, hw::addr_t port, const u16* v, u32 n, u16& last) {
    return compareRun(data, port, v, n, last);
}

u32 Board::pollRun16(hw::addr_t port, u16 mask, u32 n, u32 idleRounds, u16& last) {
    if (port != amap::kGangPort || !m_portsDirect) return Bus::pollRun16(port, mask, n, idleRounds, last);
    const u32 done = m_fpga->pollRun(mask, n, idleRounds, last);
    m_accesses += done;
    return done;
}

void Board::readRun16(hw::addr_t a, u8* out, u32 n) {
    if (a != amap::kSingleSktPort || !m_portsDirect) return Bus::readRun16(a, out, n);
    m_accesses += n;
    m_fpga->singleReadRun(out, n);
}

u32 Board::scanRun16(hw::addr_t port, u32 n, u16& last) {
    if (port != amap::kGangPort || !m_portsDirect) return Bus::scanRun16(port, n, last);
    const u32 done = m_fpga->scanRun(n, last);
    m_accesses += done;
    return done;
}

PageRam* Board::wordsIn(hw::addr_t a, u32 n, u32& at) {
    PageRam* ram = nullptr;
    hw::addr_t base = 0;
    if (a - amap::kFpgaPageRam < 0x2000 && m_ram0Direct) ram = &m_sm->ram0(), base = amap::kFpgaPageRam;
    else if (a - amap::kFpgaPageRam2 < 0x2000 && m_ram1Direct) ram = &m_sm->ram1(), base = amap::kFpgaPageRam2;
    else if (a - amap::kFpgaVlRam < 0x4800 && m_vlDirect) ram = &m_sm->vlRam(), base = amap::kFpgaVlRam;
    at = a - base;
    if (!ram || (a & 3) || u64(at) + 4 * u64(n) > ram->size()) return nullptr;
    return ram;
}

void Board::writeWords32(hw::addr_t a, const u8* bytes, u32 n) {
    u32 at = 0;
    PageRam* ram = wordsIn(a, n, at);
    if (!ram) return Bus::writeWords32(a, bytes, n);
    m_accesses += n;
    ram->writeWords(at, bytes, n);
}

bool Board::checkWords32(hw::addr_t a, const u8* bytes, u32 n) {
    u32 at = 0;
    PageRam* ram = wordsIn(a, n, at);
    if (!ram) return Bus::checkWords32(a, bytes, n);
    const u32 same = ram->sameWords(at, bytes, n);
    m_accesses += same < n ? same + 1 : n;
    return same == n;
}

u32 Board::pollRun32(hw::addr_t a, u32 mask, u32 n, u32& last) {
    if (a != amap::kFpgaSmRegs + StateMachine::kCtrl || !m_smDirect) return Bus::pollRun32(a, mask, n, last);
    const u32 done = m_sm->pollCtrl(mask, n, last);
    m_accesses += done;
    return done;
}

bool Board::gangStrobe(hw::addr_t ctrl, hw::addr_t port) const {
    return m_regsDirect && m_portsDirect && port == amap::kGangPort && ctrl == amap::fpgaHostReg(amap::kFpgaCtrlIdx);
}

void Board::strobeWrite16(hw::addr_t ctrl, u32 bits, hw::addr_t port, u16 v) {
    if (!gangStrobe(ctrl, port)) return Bus::strobeWrite16(ctrl, bits, port, v);
    m_accesses += 5;
    m_fpga->strobeWrite(bits, v);
}

void Board::socketStrobeRun16(const SocketCycles& r, const u16* v, u32 n) {
    bool direct = gangStrobe(r.ctrl, r.port) && r.select == amap::fpgaHostReg(amap::kFpgaSelectIdx);
    for (u32 s = 0; s < 4; ++s) direct = direct && r.data[s] == amap::fpgaHostReg(s);
    if (!direct) return Bus::socketStrobeRun16(r, v, n);
    m_accesses += 16 * u64(n);
    m_fpga->socketStrobeRun(r.bits, v, n);
}

void Board::unmap(BusDevice* dev) {
    m_regions.erase(std::remove_if(m_regions.begin(), m_regions.end(), [&](const Region& r) { return r.dev == dev; }),
                    m_regions.end());
    mapped();
}

u32 Board::accessSlow(hw::addr_t a, int width, bool write, u32 v) {
    for (size_t i = 0; i < m_regions.size(); ++i) {
        const Region& r = m_regions[i];
        if (a - r.base >= r.size) continue;
        // The chunk goes to the fast path when it lies in this region only.
        if (sole(u64(a >> kChunkBits) << kChunkBits, 1u << kChunkBits) == &r)
            m_chunks[((a >> kChunkBits) ^ (a >> 19)) & (kChunks - 1)] = Chunk{a >> kChunkBits, r.base, r.dev};
        if (write) {
            r.dev->write(a - r.base, width, v);
            return 0;
        }
        return r.dev->read(a - r.base, width);
    }
    char text[64];
    if (write) std::snprintf(text, sizeof text, "w%d 0x%08X=0x%X", width, a, v);
    else std::snprintf(text, sizeof text, "r%d 0x%08X", width, a);
    m_violations.emplace_back(text);
    return write ? 0 : (width == 8 ? 0xFFu : width == 16 ? 0xFFFFu : 0xFFFFFFFFu);
}

}  // namespace sim

// ---- plat:: on the simulated board ----
namespace plat {

u32 IntMaskSave() {
    sim::Board* b = sim::Board::current();
    if (!b) return 0;
    u32 old = b->msr;
    b->msr &= ~0x8000u;
    return old;
}

void IntMaskRestore(u32 msr) {
    if (sim::Board* b = sim::Board::current()) b->msr = msr;
}

u32 ImmrRead() {
    sim::Board* b = sim::Board::current();
    return b ? b->immrValue : sim::amap::kImmrBase;
}

void IdleRounds(u32 n) { ose::VirtualClock::instance().advanceNs(u64(n) * sim::kIdleRoundNs); }

}  // namespace plat

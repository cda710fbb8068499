#include "nandjob.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <variant>

#include "BadBlockMgr.h"
#include "Board.h"
#include "FlashAlg64.h"
#include "JobArguments.h"
#include "JobHost.h"
#include "JobImage.h"
#include "JobOtp.h"
#include "JobReport.h"
#include "JobSettings.h"
#include "JobVerdicts.h"
#include "MassStorage.h"
#include "SimHost.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "TestReset.h"
#include "address_map.h"
#include "lm_alg.h"
#include "ose.h"
#include "ose_sim.h"

namespace nandjob {
namespace {

constexpr u32 kWindowBlocks = 8;      // blocks in one image window handed to an operation
constexpr u32 kDemoImageBlocks = 16;  // the default job's generated image
constexpr u32 kHandshakeMs = 5000;

// An algorithm's message as printed: without its trailing line ends.
std::string messageOf(const HostError& e) {
    std::string m = e.message();
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    return m;
}

using Bytes = std::vector<u8>;

// ---- the job ----

void applyFault(sim::NandPart& part, const Fault& f) {
    const u32 ppb = part.geometry().pagesPerBlock;
    if (f.kind == "program-fail") part.failProgramBlock(f.args[0]);
    else if (f.kind == "program-page-fail") part.failProgramPage(f.args[0] * ppb + f.args[1]);
    else if (f.kind == "erase-fail") part.failEraseBlock(f.args[0]);
    else if (f.kind == "bit-flips") part.flipBits(f.args[0] * ppb + f.args[1], {f.args.begin() + 2, f.args.end()});
    else if (f.kind == "grow-bad") part.goBadAfterErases(f.args[0], f.args[1]);
    else if (f.kind == "stuck-busy") part.setStuckBusy(true);
    else if (f.kind == "wrong-id") part.setId({0x2C, 0x00, 0x00, 0x00, 0x00});
    else if (f.kind == "write-protect") part.setWriteProtect(true);
    else if (f.kind == "otp-locked") part.lockOtp();
}

// The module's process and the hand-shake, as the host loads it; the
// algorithm is destroyed and the process stopped when this goes.
class Module {
public:
    Module() { m_pid = ose::create_process("6618203E", &lm_alg_main); }
    ~Module() {
        if (m_alg) destroy();
        ose::kill_and_join(m_pid);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    ZLAlgorithm* handshake(FlashProgAPI* api) {
        ose::SIGNAL* s = ose::alloc(sizeof(LM_PTR_SIGNAL), LM_SIG_HANDSHAKE);
        reinterpret_cast<LM_PTR_SIGNAL*>(s)->ptr = api;
        ose::send(&s, m_pid);
        const ose::SIGSELECT sel[] = {1, LM_SIG_HANDSHAKE};
        ose::SIGNAL* r = ose::receive_w_tmo(kHandshakeMs, sel);
        if (!r) return nullptr;
        m_alg = static_cast<ZLAlgorithm*>(reinterpret_cast<LM_PTR_SIGNAL*>(r)->ptr);
        ose::free_buf(&r);
        return m_alg;
    }
    bool destroy() {
        ose::SIGNAL* s = ose::alloc(sizeof(ose::SIGSELECT), LM_SIG_DESTROY);
        ose::send(&s, m_pid);
        const ose::SIGSELECT sel[] = {1, LM_SIG_DESTROY};
        ose::SIGNAL* r = ose::receive_w_tmo(kHandshakeMs, sel);
        m_alg = nullptr;
        if (!r) return false;
        ose::free_buf(&r);
        return true;
    }

private:
    ose::PROCESS m_pid = 0;
    ZLAlgorithm* m_alg = nullptr;
};

class Runner {
public:
    Runner(const Job& job, std::ostream& out, std::ostream& err) : m_job(job), m_out(out), m_err(err) {}
    int run();
    const ImageBlockCounts& imageCounts() const { return m_counts; }

private:
    void buildBoard();
    void runOperation(Op op);
    int windows(Op op, u32 step);
    // The job's OTP pages: the operation's call over the OTP sectors, the read's
    // compare, what a protect locked.
    int otpCall(Op op);
    void otpReadResult();
    void otpProtected(const std::vector<u32>& before);
    std::vector<u32> active() const;
    BadBlockMgr* scheme() const;
    std::string schemeNamed() const;
    // The blocks the scheme programs and reads, and the erased image blocks it
    // writes nothing into, which the host leaves out; asked once a power-up.
    void leaveOutErased();
    bool schemeWrites(BadBlockMgr& scheme, u32 block, ImagePageInfo& whole);
    ImagePageInfo wholeWindow() const;
    // Read data as it comes: compared with the image and written to --read-to.
    void readStart(u32 socket);
    void readData(u64 off, u64 n);
    void readFinish();
    std::optional<std::string> pageFault(u64 row, const u8* got);
    void countImage();
    void countWithheld(u32 block);
    void dump();
    void summary(double cpuSeconds, u64 deviceNs);
    SocketRow rowOf(u32 socket) const;
    // Image blocks holding data that the program pass programmed (0 without
    // a program pass).
    u64 imageBlocksProgrammed(u32 socket) const;
    void settingWarnings();

    const Job& m_job;
    std::ostream& m_out;
    std::ostream& m_err;
    std::ostream& err() {
        m_out.flush();
        return m_err;
    }
    std::unique_ptr<PartImage> m_image;
    bool m_hasImage = false;  // a data file (or the demo's data) and not only erased pages
    u32 m_progEnd = 0, m_readEnd = 0;
    bool m_leftOutKnown = false;
    // The read: one window's buffer, how far it has come, what it found.
    Bytes m_readWindow;
    u64 m_readBytes = 0, m_readDone = 0;
    struct ReadTally {
        u64 withheld = 0, onBad = 0, own = 0, notCompared = 0;
        bool askScheme = true;  // false once the scheme raised: pages compare with the image
        std::optional<std::string> fault;
        u64 faultRow = 0;
    } m_tally;
    std::ofstream m_readFile;
    bool m_readToFile = false;
    std::optional<u32> m_readSocket;
    ImageBlockCounts m_counts;
    std::unique_ptr<sim::Board> m_board;
    std::unique_ptr<JobHost> m_host;
    ZLAlgorithm* m_alg = nullptr;
    std::vector<std::string> m_unsupported;
    std::vector<OpFigures> m_figures;
    Bytes m_otp, m_otpRead;  // the job's OTP pages (empty: none), and those read
    bool m_otpReadDone = false;
    std::array<OtpOutcome, kSockets + 1> m_otpOutcome;
};

std::vector<u32> Runner::active() const {
    std::vector<u32> v;
    for (u32 s : m_job.sockets)
        if (!m_host->failed(s)) v.push_back(s);
    return v;
}

void Runner::buildBoard() {
    sim::BoardConfig cfg;
    cfg.sockets = kSockets;
    cfg.fpgaVersion = m_job.fpga.version;
    cfg.fpgaRevision = m_job.fpga.revision;
    cfg.powered = false;
    for (u32 s = 1; s <= kSockets; ++s) cfg.badBlocks[kSockets - s] = m_job.bad[s];
    m_board = std::make_unique<sim::Board>(cfg);
    for (u32 s = 1; s <= kSockets; ++s)
        if (m_job.seeded[s]) m_board->part(kSockets - s).seedFactoryBad(m_job.seeded[s]->count, m_job.seeded[s]->seed);
    for (const Fault& f : m_job.faults) applyFault(m_board->part(kSockets - f.socket), f);
    m_board->install();
}

// The job's scheme: 'scheme 0xB6 "name"'.
std::string Runner::schemeNamed() const {
    for (const auto& [name, value] : m_job.settings) {
        const u32* id = std::get_if<u32>(&value);
        if (name != kSchemeSetting || !id) continue;
        BadBlockMgr::BBQueryFunc q = nullptr;
        const char* shown = nullptr;
        const bool named = BadBlockMgr::GetBBSchemeCallBack(int(*id), &q) && BadBlockMgr::BBSchemeGetName(q, &shown);
        return "scheme " + hex(*id, 2) + (named ? " \"" + std::string(shown) + "\"" : "");
    }
    return "the scheme";
}

BadBlockMgr* Runner::scheme() const {
    auto* nand = dynamic_cast<StdNand*>(m_alg);
    return nand ? nand->m_bb_mgr_p : nullptr;
}

// One window over the whole image, for asking the scheme about any page.
ImagePageInfo Runner::wholeWindow() const {
    ImagePageInfo w;
    w.beg_data_p = m_image->data();
    w.end_data_p = m_image->data() + m_image->size() - 1;
    w.beg_data_offset = 0;
    w.beg_data_offset_hi = 0;
    w.beg_sector = 0;
    w.num_sectors = u32(m_image->size() / PartImage::kBlockBytes);
    w.data_src_type = 1;
    return w;
}

// Whether the program of `block` would write anything but erased bytes: the
// pages the scheme gives for it, image pages or its own.
bool Runner::schemeWrites(BadBlockMgr& s, u32 block, ImagePageInfo& whole) {
    const sim::NandGeometry g;
    for (u32 p = 0; p < g.pagesPerBlock; ++p) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        UC* buf[MAX_SOCKET_NUM] = {};
        s.PageDataGet(block, p, mode, buf, whole);
        const u64 n = std::min<u64>(s.NumWordsProgPerPageGet(block, p), g.pageBytes());
        for (int k = 0; k < (mode == BadBlockMgr::DATA_MODE_GANG ? 1 : MAX_SOCKET_NUM); ++k) {
            const UC* d = buf[k];
            if (!d || !n || m_image->erasedAt(d, n)) continue;
            if (std::find_if(d, d + n, [](UC v) { return v != 0xFF; }) != d + n) return true;
        }
    }
    return false;
}

void Runner::leaveOutErased() {
    if (m_leftOutKnown) return;
    m_leftOutKnown = true;
    const u32 total = u32(m_image->size() / PartImage::kBlockBytes);
    BadBlockMgr* s = scheme();
    m_progEnd = s ? std::min<u32>(total, s->NumBlocksProgGet()) : total;
    m_readEnd = s ? std::min<u32>(total, s->NumBlocksReadGet()) : total;
    std::vector<bool> out(total, false);
    if (!s || !m_hasImage) {
        m_host->leaveOut({});  // without an image every block the scheme maps is read
        return;
    }
    const u32 step = m_host->OpInfoGet()->step;
    m_host->setStep(3);  // asked as the program asks
    ImagePageInfo whole = wholeWindow();
    bool asking = true;
    for (u32 b = 0; b < total; ++b) {
        if (m_image->holdsData(b)) continue;
        if (b >= m_progEnd || !m_host->Host::selected(1, b)) {
            out[b] = true;  // never written
            continue;
        }
        if (!asking) continue;
        try {
            out[b] = !schemeWrites(*s, b, whole);
        } catch (const HostError&) {
            asking = false;  // the operation itself meets the scheme's error
        }
        m_image->release(u64(b) * PartImage::kBlockBytes, PartImage::kBlockBytes);
    }
    m_host->setStep(step);
    m_host->leaveOut(std::move(out));
}

// Hands the image to the operation window by window, over every block the
// scheme programs (or reads); windows whose blocks are all left out are not
// handed out. The first non-zero result ends it.
int Runner::windows(Op op, u32 step) {
    const u64 blockBytes = PartImage::kBlockBytes;
    const u32 end = op == Op::Read ? u32(m_readBytes / blockBytes) : m_progEnd;
    auto* paged = static_cast<AlgImagePaging*>(static_cast<FlashAlg64*>(m_alg));
    m_host->setStep(step);
    // A block the operation is to reach: one in the job the scheme does not
    // leave out (and, for a read, below the read's end).
    auto handed = [&](u32 b) {
        return !m_host->leftOut(b) && m_host->Host::selected(1, b) && (op != Op::Read || b < m_readEnd);
    };
    for (u32 first = 0, n = 0; first < end; first += n) {
        n = std::min(kWindowBlocks, end - first);
        const u64 off = u64(first) * blockBytes;
        if (op == Op::Read) {
            // The read asks no block whether it is in the job: its windows
            // hold only such blocks, and the others read as erased.
            u32 run = 0;
            const bool in = handed(first);
            while (run < n && handed(first + run) == in) ++run;
            n = run;
            if (!in) {
                std::fill(m_readWindow.begin(), m_readWindow.end(), u8(0xFF));
                readData(off, u64(n) * blockBytes);
                continue;
            }
        } else {
            bool any = false;
            for (u32 b = first; b < first + n && !any; ++b) any = handed(b);
            if (!any) continue;
        }
        // A read fills one window's buffer at a time.
        u8* const at = op == Op::Read ? m_readWindow.data() : m_image->data() + off;
        ImagePageInfo w;
        w.beg_data_p = at;
        w.end_data_p = at + u64(n) * blockBytes - 1;
        w.beg_data_offset = u32(off);
        w.beg_data_offset_hi = u32(off >> 32);
        w.beg_sector = first;
        w.num_sectors = n;
        // The Velocitor road may stream the image from the host's mass storage;
        // the host primes its stream at the window it presents.
        w.data_src_type = 1;
        if (m_job.fpga.version == 0xF117 && op != Op::Read) {
            w.data_src_type = 4;
            m_board->massStorage().seek(off);
        }
        // After the call, also when it raises: the host checks that the module
        // left a program or verify window as it was, a read's data go out, and
        // the image's pages are released.
        struct Done {
            Runner& r;
            Op op;
            u64 off, n;
            ~Done() {
                r.m_host->checkWindows();
                if (op == Op::Read) r.readData(off, n);
                else r.m_image->release(off, n);
            }
        } done{*this, op, off, u64(n) * blockBytes};
        if (op == Op::Read) std::fill(m_readWindow.begin(), m_readWindow.end(), u8(0xFF));
        else m_host->watchWindow(w);
        int r = 0;
        switch (op) {
            case Op::Program: r = paged->Program(w); break;
            case Op::Verify: r = paged->Verify(w); break;
            default: r = paged->Read(w); break;
        }
        m_host->blocksDone(first + n);
        if (r != 0) return r;
        if (active().empty()) return 0;
    }
    return m_otp.empty() ? 0 : otpCall(op);
}

// The job's OTP sectors in one window after the blocks: the program and verify
// hand the job's pages, the read fills its own.
int Runner::otpCall(Op op) {
    auto* paged = static_cast<AlgImagePaging*>(static_cast<FlashAlg64*>(m_alg));
    if (op == Op::Read) m_otpRead.assign(m_otp.size(), 0xFF);
    ImagePageInfo w = otpWindow(op == Op::Read ? m_otpRead.data() : m_otp.data());
    struct Done {
        JobHost& host;
        ~Done() { host.checkWindows(); }
    } done{*m_host};
    if (op != Op::Read) m_host->watchWindow(w);
    int r = 0;
    switch (op) {
        case Op::Program: r = paged->Program(w); break;
        case Op::Verify: r = paged->Verify(w); break;
        default: r = paged->Read(w); break;
    }
    if (op == Op::Read) m_otpReadDone = r == 0;
    if (op == Op::Program && r == 0)
        for (u32 s : active()) m_otpOutcome[s].programmed = true;
    return r;
}

// The read socket's OTP pages against the job's.
void Runner::otpReadResult() {
    if (!m_otpReadDone || !m_readSocket || m_host->failed(*m_readSocket)) return;
    const u32 s = *m_readSocket;
    u64 address = 0;
    if (auto f = otpReadFault(m_otp, m_otpRead, address)) {
        m_out << "read: socket " << s << ": read OTP data differs from " << *f << "\n";
        m_host->failSocket(s, Failure{"read", "compare with the OTP file", address, true});
    } else {
        m_out << "read: socket " << s << " OTP pages match the OTP file (" << m_otp.size() << " bytes)\n";
    }
}

void Runner::otpProtected(const std::vector<u32>& before) {
    if (m_otp.empty()) {
        m_out << "protect: the job has no OTP pages (--otp FILE): nothing to lock\n";
        return;
    }
    for (u32 s : before) {
        if (m_host->failed(s)) {
            if (m_host->failure(s)->during == label(Op::Protect)) m_otpOutcome[s].lockFailed = true;
        } else {
            m_otpOutcome[s].locked = true;
        }
    }
}

void Runner::runOperation(Op op) {
    const char* name = label(op);
    const std::vector<u32> before = active();
    if (before.empty() && op != Op::PowerDown) {
        m_out << name << ": skipped, no socket left in the job\n";
        return;
    }
    m_out << "== " << name << "\n" << std::flush;
    const OpTimer timer{m_figures, name};
    const sim::NandGeometry g;
    const bool paged = m_alg->AlgoTypeGet() == AlgorithmTypes::ALGO_STDNAND_PAGED;
    if ((op == Op::Program || op == Op::Verify || op == Op::Read) && !paged)
        throw JobError(std::string(name) + ": the algorithm has no image-window interface");
    if (op == Op::Blank || op == Op::Program || op == Op::Verify || op == Op::Read) leaveOutErased();

    u32 total = 0;  // blocks, for the progress line
    if (op == Op::Erase) total = g.totalBlocks();
    else if (op == Op::Blank || op == Op::Program || op == Op::Verify) total = m_progEnd;
    m_host->beginOperation(name, total);
    m_host->setStep(0);
    bool passWord = true;  // the result is a pass/fail word
    int result = 0;
    try {
        switch (op) {
            case Op::PowerUp:
                m_alg->PowerUp();
                passWord = false;
                m_leftOutKnown = false;  // the scheme's layout is the new power-up's
                break;
            case Op::PowerDown:
                m_alg->PowerDown();
                passWord = false;
                break;
            case Op::Identify: result = m_alg->IDCheck() == 1 ? 0 : 1; break;
            case Op::Erase: result = m_alg->Erase(); break;
            case Op::Blank: result = m_alg->BlankCheck(); break;
            case Op::Protect: result = m_alg->Protect(); break;
            case Op::Program:
                m_host->watchAsks(g.totalBlocks());
                result = windows(op, 3);
                break;
            case Op::Verify: result = windows(op, 10); break;
            case Op::Read: {
                // the read socket: the first socket of the job still in it
                m_readSocket = before.front();
                const u32 bit = kSockets - *m_readSocket;
                const u16 ctrl = hw::read<u16>(sim::amap::kSktModeCtrl);
                hw::write<u16>(sim::amap::kSktModeCtrl, u16((ctrl & ~0x0300u) | (bit << 8)));
                readStart(*m_readSocket);
                struct Finish {
                    Runner& r;
                    ~Finish() { r.readFinish(); }
                } finish{*this};
                m_out << "  reading socket " << *m_readSocket << "\n";
                result = windows(op, 0);
                break;
            }
        }
    } catch (const HostError& e) {
        const std::string where = e.file() + " line " + std::to_string(e.line());
        if (e.code() == 33) {
            m_out << name << ": not supported by the algorithm (error 33 at " << where << ")\n";
            m_unsupported.push_back(name);
            if (op == Op::Read) m_readSocket.reset();
            return;
        }
        const std::string code = "error " + std::to_string(e.code()), message = messageOf(e);
        std::string text = code + (message.empty() ? "" : " \"" + message + "\""), at = " at " + where;
        if (message.empty()) {
            // an error without text: where the job stood when it came
            const std::string in = " in " + schemeNamed() +
                                   (m_host->lastBlock() ? ", block " + std::to_string(*m_host->lastBlock()) : "");
            text += in;
            at += in;
        }
        m_out << name << ": " << code << (message.empty() ? "" : " \"" + message + "\"") << at << "\n";
        // the reason the algorithm posted before its error's text (the text its detail)
        if (auto why = lineBeforeText(m_host->postedSinceVerdict(), message)) text = *why + " (" + code + ")";
        for (u32 s : active()) m_host->failSocket(s, Failure{name, text});
        if (op == Op::Program) countImage();
        return;
    }
    if (passWord && result == 1 && op != Op::Identify) {
        m_out << name << ": stopped\n";
        for (u32 s : active()) m_host->failSocket(s, Failure{name, "stopped"});
        return;
    }
    if (passWord && result != 0) {
        // sockets the algorithm gave no verdict to fail with the operation's result
        for (u32 s : active())
            m_host->failSocket(s, Failure{name, op == Op::Identify ? "identify" : "result " + std::to_string(result)});
    }
    if (op == Op::Program) {
        countImage();
        if (result == 0 && m_counts.cutShort && !active().empty()) {
            m_out << "program: the image is cut short: the scheme programmed " << counted(m_counts.programmed, "block")
                  << ", the image holds " << m_counts.holdingData << "\n";
            for (u32 s : active()) m_host->failSocket(s, Failure{"program", "image cut short"});
        }
    }
    if (op == Op::Read && result == 0 && m_readSocket && !m_host->failed(*m_readSocket)) {
        const u32 s = *m_readSocket;
        if (!m_hasImage) {
            m_out << "read: socket " << s << ": " << counted(m_readBytes / PartImage::kBlockBytes, "block")
                  << " read\n";
        } else if (m_tally.fault) {
            const u64 row = m_tally.faultRow;
            m_out << "read: socket " << s << ": read data differs from " << *m_tally.fault << "\n";
            m_host->failSocket(s, Failure{"read", "compare with the image",
                                          (row / g.pagesPerBlock) << 12 | (row % g.pagesPerBlock), true});
        } else {
            m_out << "read: socket " << s << " matches the image (" << m_readBytes << " bytes";
            if (m_tally.withheld) m_out << "; " << m_tally.withheld << " pages the scheme withholds read erased";
            if (m_tally.onBad)
                m_out << "; " << m_tally.onBad << " pages withheld on bad blocks read as the bad block holds";
            if (m_tally.own) m_out << "; " << m_tally.own << " pages the scheme generates not compared";
            if (m_tally.notCompared) m_out << "; " << m_tally.notCompared << " pages of blocks left out not compared";
            m_out << ")\n";
        }
    }
    if (op == Op::Read && result == 0) otpReadResult();
    if (op == Op::Protect) otpProtected(before);
    std::vector<u32> now = active();
    if (now.size() == before.size()) m_out << name << ": pass, sockets in the job:";
    else m_out << name << ": " << before.size() - now.size() << " failed, sockets left in the job:";
    if (now.empty()) m_out << " none";
    for (u32 s : now) m_out << " " << s;
    m_out << "\n";
    if (op == Op::Read && m_readSocket && m_host->failed(*m_readSocket)) m_readSocket.reset();
}

// With an image, the read covers the image's blocks as far as data or the
// scheme's own pages go (at least the file); without one, every block the
// scheme reads.
void Runner::readStart(u32 socket) {
    (void)socket;
    m_readWindow.assign(size_t(kWindowBlocks) * PartImage::kBlockBytes, 0xFF);
    u32 blocks = m_readEnd;
    if (m_hasImage) {
        blocks = m_image->fileBlocks();
        for (u32 b = m_readEnd; b-- > blocks;)
            if (!m_host->leftOut(b)) {
                blocks = b + 1;
                break;
            }
    }
    m_readBytes = u64(blocks) * PartImage::kBlockBytes;
    m_readDone = 0;
    m_tally = ReadTally{};
    m_otpRead.assign(m_otp.size(), 0xFF);  // what the read does not reach reads as erased
    m_otpReadDone = false;
    if (m_readFile.is_open()) m_readFile.close();
    m_readToFile = !m_job.readTo.empty();
    if (m_readToFile) m_readFile.open(m_job.readTo, std::ios::binary | std::ios::trunc);
}

// Where read page `row` (image page row, as read into its place) differs from
// what the part should give there: the image page where the scheme programmed
// image data (wherever it put it), erased (or what a bad block holds) where it
// withheld the page; the spare area left out of blocks with the
// part's on-die ECC on, as verify does. Pages of blocks not programmed (left
// out by the scheme or the host) are not compared.
std::optional<std::string> Runner::pageFault(u64 row, const u8* got) {
    const sim::NandGeometry g;
    const u32 b = u32(row / g.pagesPerBlock), p = u32(row % g.pagesPerBlock);
    const u8* img = m_image->data() + row * g.pageBytes();
    u64 bytes = g.pageBytes();
    const u8* want = img;
    Bytes held;
    const char* what = "the image";
    BadBlockMgr* s = scheme();
    if (m_tally.askScheme && s && b < m_progEnd) {
        if (!m_host->Host::selected(1, b) || m_host->leftOut(b)) {
            ++m_tally.notCompared;
            return std::nullopt;
        }
        try {
            auto* nand = dynamic_cast<StdNand*>(m_alg);
            if (nand->QueryExpOnChipECCState(int(b))) bytes = g.mainBytes;
            const u32 bit = kSockets - *m_readSocket;
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
            UC* buf[MAX_SOCKET_NUM] = {};
            ImagePageInfo whole = wholeWindow();
            const u32 step = m_host->OpInfoGet()->step;
            m_host->setStep(3);
            s->PageDataGet(b, p, mode, buf, whole);
            m_host->setStep(step);
            const UC* d = mode == BadBlockMgr::DATA_MODE_GANG ? buf[0] : buf[bit];
            if (!d) {
                UL phys[MAX_SOCKET_NUM] = {b, b, b, b};
                s->BlockNumTranslate(b, phys);
                const sim::NandPart& part = m_board->part(bit);
                if (phys[bit] < g.totalBlocks() && part.isFactoryBad(u32(phys[bit]))) {
                    held = part.readPage(u32(phys[bit]) * g.pagesPerBlock + p);
                    want = held.data();
                    what = "what the bad block holds (a page the scheme withholds)";
                    ++m_tally.onBad;
                } else {
                    want = nullptr;
                    what = "erased (a page the scheme withholds)";
                    ++m_tally.withheld;
                }
            } else if (!m_image->contains(d)) {
                ++m_tally.own;  // the scheme's own page: its format is the scheme's tests' to check
                return std::nullopt;
            }
        } catch (const HostError&) {
            m_tally.askScheme = false;  // the rest compares with the image
            want = img;
            bytes = g.pageBytes();
            what = "the image";
        }
    }
    // Equal pages (nearly all) pass on one block compare; a difference is
    // looked for byte by byte.
    if (want ? std::memcmp(got, want, bytes) == 0 : allErased(got, bytes)) return std::nullopt;
    for (u64 i = 0; i < bytes; ++i) {
        const u8 w = want ? want[i] : u8(0xFF);
        if (got[i] == w) continue;
        std::ostringstream why;
        why << what << " at byte " << row * g.pageBytes() + i << " (block " << b << ", page " << p << ", byte " << i
            << ")";
        return why.str();
    }
    return std::nullopt;
}

void Runner::readData(u64 off, u64 n) {
    const sim::NandGeometry g;
    n = std::min(n, m_readBytes - std::min(off, m_readBytes));
    if (m_hasImage)
        for (u64 at = 0; at + g.pageBytes() <= n && !m_tally.fault; at += g.pageBytes()) {
            const u64 row = (off + at) / g.pageBytes();
            if (auto f = pageFault(row, m_readWindow.data() + at)) {
                m_tally.fault = *f;
                m_tally.faultRow = row;
            }
        }
    if (m_readFile.is_open()) m_readFile.write(reinterpret_cast<const char*>(m_readWindow.data()), std::streamsize(n));
    m_image->release(off, n);
    m_readDone = off + n;
}

// What the read did not reach reads as erased.
void Runner::readFinish() {
    while (m_readDone < m_readBytes) {
        std::fill(m_readWindow.begin(), m_readWindow.end(), u8(0xFF));
        readData(m_readDone, m_readWindow.size());
    }
    if (m_readFile.is_open()) m_readFile.flush();
}

// The program's image blocks: those holding data, programmed, left out by the
// scheme (deselected), and selected but never programmed (cut short).
void Runner::countImage() {
    m_counts = ImageBlockCounts{};
    m_counts.counted = true;
    const u32 total = u32(m_image->size() / PartImage::kBlockBytes);
    for (u32 b = 0; b < total; ++b) {
        if (!m_image->holdsData(b)) continue;
        ++m_counts.holdingData;
        if (!m_host->Host::selected(1, b)) ++m_counts.leftOut;
        else if (m_host->asked(b)) ++m_counts.programmed, countWithheld(b);
        else ++m_counts.cutShort;
    }
}

// A programmed image block the scheme translates to no block, or onto a
// factory bad block, on some sockets still in the job: withheld there.
void Runner::countWithheld(u32 block) {
    BadBlockMgr* s = scheme();
    if (!s) return;
    UL phys[MAX_SOCKET_NUM] = {block, block, block, block};
    const u32 step = m_host->OpInfoGet()->step;
    m_host->setStep(3);  // asked as the program asks
    try {
        s->BlockNumTranslate(block, phys);
    } catch (const HostError&) {
        m_host->setStep(step);
        return;  // the program met the scheme's error
    }
    m_host->setStep(step);
    for (u32 k : active()) {
        const UL q = phys[kSockets - k];
        if (q >= sim::NandGeometry().totalBlocks() || m_board->part(kSockets - k).isFactoryBad(u32(q)))
            m_counts.withheld[k].push_back(block);
    }
}

void Runner::dump() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(m_job.dumpDir, ec);
    if (ec || !fs::is_directory(m_job.dumpDir))
        throw JobError("--dump " + m_job.dumpDir + ": cannot create the directory");
    for (u32 s : m_job.sockets) {
        const sim::NandPart& part = m_board->part(kSockets - s);
        const sim::NandGeometry& g = part.geometry();
        // Blocks up to the last one that is not erased; factory bad blocks keep
        // their marks whatever happens and do not lengthen the dump. Erased
        // blocks before it are left as holes in the file (they read as 0x00
        // there) and listed, as ranges, in .erased.
        auto erased = [&](u32 b) {
            for (u32 row = b * g.pagesPerBlock; row < (b + 1) * g.pagesPerBlock; ++row)
                if (const u8* p = part.page(row);
                    p && std::find_if(p, p + g.pageBytes(), [](u8 v) { return v != 0xFF; }) != p + g.pageBytes())
                    return false;
            return true;
        };
        u32 end = 0;
        for (u32 b = g.totalBlocks(); b-- > 0;)
            if (!part.isFactoryBad(b) && !erased(b)) {
                end = b + 1;
                break;
            }
        const std::string base = (fs::path(m_job.dumpDir) / ("socket" + std::to_string(s))).string();
        std::ofstream bin(base + ".bin", std::ios::binary | std::ios::trunc);
        std::ofstream list(base + ".erased", std::ios::trunc);
        u32 holes = 0;
        for (u32 b = 0; b < end && bin; ++b) {
            if (!part.isFactoryBad(b) && erased(b)) {
                u32 last = b;
                while (last + 1 < end && !part.isFactoryBad(last + 1) && erased(last + 1)) ++last;
                list << b << "-" << last << "\n";
                holes += last - b + 1;
                b = last;
                bin.seekp(std::streamoff(u64(last + 1) * PartImage::kBlockBytes));
                continue;
            }
            for (u32 row = b * g.pagesPerBlock; row < (b + 1) * g.pagesPerBlock && bin; ++row) {
                const std::vector<u8> p = part.readPage(row);
                bin.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
            }
        }
        std::ofstream bad(base + ".bad");
        for (u32 b : part.factoryBadBlocks()) bad << b << "\n";
        bin.close();
        list.close();
        if (!bin || !bad || !list)
            throw JobError("--dump " + m_job.dumpDir + ": cannot write " + base + ".bin/.erased/.bad");
        m_out << "dump: socket " << s << ": " << counted(end, "block") << " to " << base << ".bin";
        if (holes) m_out << " (" << holes << " erased, as holes, listed in " << base << ".erased)";
        m_out << ", " << counted(part.factoryBadBlocks().size(), "factory bad block") << " to " << base << ".bad\n";
        if (m_otp.empty()) continue;  // a job without OTP pages leaves them erased
        if (!dumpOtp(part, base + ".otp"))
            throw JobError("--dump " + m_job.dumpDir + ": cannot write " + base + ".otp");
        m_out << "dump: socket " << s << ": " << otpSectors() << " OTP pages to " << base << ".otp\n";
    }
}

// Settings the job gave that did not work as given: names the algorithm never
// asked for (with the closest it did ask for), text where it asks for a number.
void Runner::settingWarnings() {
    const std::vector<std::string>& queries = m_host->settingQueries();
    const std::set<std::string> asked(queries.begin(), queries.end());
    std::set<std::string> warned;
    for (const auto& [name, value] : m_job.settings) {
        if ((m_job.schemeDefaulted && name == kSchemeSetting) || asked.count(name) || !warned.insert(name).second)
            continue;
        std::vector<std::pair<size_t, std::string>> near;
        for (const std::string& q : asked)
            if (!q.empty()) near.emplace_back(distance(name, q), q);
        std::sort(near.begin(), near.end());
        err() << "nandjob: warning: the algorithm never asked for the setting \"" << name << "\"";
        for (size_t i = 0; i < near.size() && i < 3; ++i)
            err() << (i ? ", \"" : "; the closest it asked for: \"") << near[i].second << "\"";
        err() << "\n";
    }
    for (const std::string& name : m_host->textsAskedAsNumbers())
        err() << "nandjob: warning: the setting \"" << name
              << "\" is given as text in double quotes, but the algorithm asks for a number: write it without quotes\n";
}

SocketRow Runner::rowOf(u32 s) const {
    const auto& f = m_host->failure(s);
    const auto bad = m_host->badBlocksFound(s);
    return {s,
            !f,
            f ? f->during + ": " + f->what : "",
            f && f->addressed ? hex(f->address) : "",
            bad ? std::to_string(*bad) : "-",
            imageBlocksProgrammed(s)};
}

u64 Runner::imageBlocksProgrammed(u32 socket) const {
    return m_counts.counted ? m_counts.programmed - m_counts.withheld[socket].size() : 0;
}

// "socket 2: image blocks 62-63 withheld by the scheme": a socket's withheld blocks, runs joined.
std::string withheldLine(u32 socket, const std::vector<unsigned>& blocks) {
    std::string runs;
    for (size_t i = 0; i < blocks.size();) {
        size_t j = i;
        while (j + 1 < blocks.size() && blocks[j + 1] == blocks[j] + 1) ++j;
        runs += (runs.empty() ? "" : ", ") + std::to_string(blocks[i]) + (j > i ? "-" + std::to_string(blocks[j]) : "");
        i = j + 1;
    }
    return "socket " + std::to_string(socket) + ": image block" + (blocks.size() == 1 ? " " : "s ") + runs +
           " withheld by the scheme";
}

// The summary's line of a program's image blocks.
std::string imageLine(const ImageBlockCounts& c) {
    std::string line = "image: " + counted(c.holdingData, "block") + " holding data, " + std::to_string(c.programmed) +
                       " programmed";
    if (c.leftOut) line += ", " + std::to_string(c.leftOut) + " left out by the scheme";
    if (c.cutShort) line += ", " + std::to_string(c.cutShort) + " never programmed";
    return line;
}

void Runner::summary(double cpuSeconds, u64 deviceNs) {
    m_out << "\nsocket  result  failed in                      address     bad blocks found\n";
    for (u32 s : m_job.sockets) {
        const SocketRow r = rowOf(s);
        char line[160];
        std::snprintf(line, sizeof line, "%-7u %-7s %-30s %-11s %s\n", s, r.pass ? "pass" : "FAIL", r.failedIn.c_str(),
                      r.address.c_str(), r.badBlocksFound.c_str());
        m_out << line;
    }
    if (m_counts.counted) {
        m_out << imageLine(m_counts) << "\n";
        for (u32 s : m_job.sockets)
            if (!m_counts.withheld[s].empty()) m_out << withheldLine(s, m_counts.withheld[s]) << "\n";
    }
    if (!m_otp.empty())
        for (u32 s : m_job.sockets) m_out << otpLine(s, m_otpOutcome[s], m_otp) << "\n";
    char times[160];
    std::snprintf(times, sizeof times, "virtual device time %.3f s, host CPU time %.3f s\n", double(deviceNs) / 1e9,
                  cpuSeconds);
    m_out << times;
    printFigures(m_out, m_figures);
    if (!m_unsupported.empty()) {
        m_out << "not supported by the algorithm:";
        for (const std::string& n : m_unsupported) m_out << " " << n;
        m_out << "\n";
    }
}

int Runner::run() {
    const std::clock_t cpu0 = std::clock();
    const u64 ns0 = ose::VirtualClock::instance().nowNs();

    // The part's whole image: the data file's blocks (or the demo's), then erased pages.
    m_image = std::make_unique<PartImage>(m_job.image, m_job.image.empty() && m_job.defaultJob ? kDemoImageBlocks : 0);
    m_hasImage = m_image->fileBlocks() > 0;
    if (!m_job.otp.empty())
        if (auto why = readOtpFile(m_job.otp, m_otp)) throw UsageError("--otp " + m_job.otp + ": " + *why);

    // A fresh load of the module: its module-wide state at load-time values.
    testreset::resetAll();
    ose::DebugChannel::instance().clear();
    ose::DebugChannel::instance().setEcho(m_job.verbose);

    m_out << "job: sockets";
    for (u32 s : m_job.sockets) m_out << " " << s;
    m_out << ", FPGA " << m_job.fpga.name << " (" << hex(m_job.fpga.version, 4) << ")";
    if (m_hasImage)
        m_out << ", image " << (m_job.image.empty() ? std::string("generated") : m_job.image) << " ("
              << counted(m_image->fileBlocks(), "block") << ")";
    if (!m_otp.empty()) m_out << ", OTP pages " << m_job.otp;
    m_out << "\n";

    buildBoard();
    m_host = std::make_unique<JobHost>(m_out, m_job.sockets);
    for (const auto& [name, value] : m_job.settings) {
        if (auto v = std::get_if<u32>(&value)) m_host->setValue(name, *v);
        else m_host->setText(name, std::get<std::string>(value));
    }
    m_host->setWorkSpaceSize(m_job.workSpace);
    // Without OTP pages the job presents no OTP sector: none is blank-checked, programmed or locked.
    if (m_otp.empty())
        for (u32 n = 0; n < otpSectors(); ++n)
            for (u32 kind : {1u, 2u}) m_host->select(kind, otpSector(n), false);
    // Windows, byte-offset reads and the mass-storage stream see the whole
    // image, every block selected; the user data are the file's blocks.
    // The image's erased pages are mapped when the host first needs them.
    m_host->setImageView({m_image->base(), m_image->size()}, [img = m_image.get()] { img->present(); });
    m_host->setJobInfo(18, std::to_string(u64(m_image->fileBlocks()) * PartImage::kBlockBytes));
    const bool programJob = std::count(m_job.ops.begin(), m_job.ops.end(), Op::Program) > 0;
    m_host->setJobType(programJob ? 1 : 0);
    m_board->attachHost(*m_host);
    if (m_job.fpga.version == 0xF117) m_board->massStorage().connect(*m_host);
    u16 mask = 0;
    for (u32 s : m_job.sockets) mask = u16(mask | (1u << (kSockets - s)));
    hw::write<u16>(sim::amap::kSktModeCtrl, u16(mask << 12));
    for (u32 s = 1; s <= kSockets; ++s)
        if (!m_host->inJob(s)) m_host->sim::Host::DutStateSet(4, s);

    int status = kPass;
    {
        Module module;
        m_alg = module.handshake(m_host.get());
        if (!m_alg) throw JobError("the module did not answer the hand-shake (no algorithm)");
        m_host->beginOperation("initialisation", 0);
        try {
            const OpTimer timer{m_figures, "initialisation"};
            m_alg->Initialize();
        } catch (const HostError& e) {
            // its error alone: what it did not ask for says nothing once it stopped
            throw JobError("initialisation failed: error " + std::to_string(e.code()) + " at " + e.file() + " line " +
                           std::to_string(e.line()) + (messageOf(e).empty() ? "" : ": " + messageOf(e)));
        }
        for (Op op : m_job.ops) {
            runOperation(op);
        }
        if (!module.destroy()) err() << "nandjob: warning: the module did not answer the destroy signal\n";
        m_alg = nullptr;
    }
    std::vector<std::string> writeErrors;
    if (m_readToFile) {
        if (m_readFile.is_open()) m_readFile.close();
        if (!m_readFile) writeErrors.push_back("--read-to " + m_job.readTo + ": cannot write the file");
        else m_out << "read data: " << m_readBytes << " bytes to " << m_job.readTo << "\n";
        if (!m_otp.empty()) {
            const std::string path = m_job.readTo + ".otp";
            std::ofstream otp(path, std::ios::binary);
            otp.write(reinterpret_cast<const char*>(m_otpRead.data()), std::streamsize(m_otpRead.size()));
            otp.close();
            if (!otp) writeErrors.push_back("--read-to " + path + ": cannot write the file");
            else m_out << "read OTP data: " << m_otpRead.size() << " bytes to " << path << "\n";
        }
    }
    if (m_job.dumpGiven) {
        try {
            dump();
        } catch (const JobError& e) {
            writeErrors.push_back(e.what());
        }
    }

    if (size_t n = m_host->liveAllocations())
        err() << "nandjob: warning: " << counted(n, "host allocation") << " not freed\n";
    for (const std::string& e : m_host->memoryErrors()) err() << "nandjob: warning: host memory: " << e << "\n";
    const auto violations = m_board->protocolViolations();
    if (!violations.empty())
        err() << "nandjob: warning: " << counted(violations.size(), "protocol violation")
              << " on the board, the first: " << violations.front() << "\n";

    summary(double(std::clock() - cpu0) / CLOCKS_PER_SEC, ose::VirtualClock::instance().nowNs() - ns0);
    if (m_job.reportGiven) {
        std::vector<SocketRow> rows;
        for (u32 s : m_job.sockets) rows.push_back(rowOf(s));
        if (!writeReport(m_job.report, rows))
            writeErrors.push_back("--report " + m_job.report + ": cannot write the file");
    }
    settingWarnings();
    for (u32 s : m_job.sockets)
        if (m_host->failed(s)) status = kFail;
    if (const size_t n = m_host->windowErrors().size()) {
        // the parts may hold data the image does not: the run is in error whatever the sockets say
        for (const std::string& e : m_host->windowErrors()) m_out << "error: " << e << "\n";
        err() << "nandjob: job error: the algorithm changed " << n << " image window" << (n == 1 ? "" : "s")
              << " the host handed out\n";
        status = kJobError;
    }
    for (const std::string& e : writeErrors) {
        // the parts are as the table says; what the job was to write is not all there
        err() << "nandjob: job error: " << e << "\n";
        status = kJobError;
    }
    if (status == kPass && !m_unsupported.empty()) {
        // nothing failed, but the job did not run as asked
        err() << "nandjob: job error: the algorithm does not support:";
        for (const std::string& n : m_unsupported) err() << " " << n;
        err() << "\n";
        status = kJobError;
    }
    ose::DebugChannel::instance().setEcho(false);
    return status;
}

void listSchemes(std::ostream& out) {
    out << "identifier  name                                      file\n";
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        BadBlockMgr::BBQueryFunc q = BadBlockMgr::BBQ_Ptrs[i];
        void* name = nullptr;
        void* id = nullptr;
        void* file = nullptr;
        if (!q || !q(BadBlockMgr::BBQ_NAME, &name) || !q(BadBlockMgr::BBQ_UNIQUE_ID, &id) ||
            !q(BadBlockMgr::BBQ_FILE_NAME, &file))
            continue;
        char line[256];
        const unsigned v = unsigned(UL(std::uintptr_t(id)));
        std::snprintf(line, sizeof line, "%-4u 0x%-5X %-41s %s\n", v, v, name ? static_cast<const char*>(name) : "",
                      file ? static_cast<const char*>(file) : "");
        out << line;
    }
}

}  // namespace

namespace {

int runJob(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const Job job = parse(args);
        if (job.help) {
            out << usage();
            return kPass;
        }
        if (job.listSchemes) {
            listSchemes(out);
            return kPass;
        }
        if (job.listSettings) return listSettings(*job.listSettings, job.settings, out, err) ? kPass : kJobError;
        Runner runner(job, out, err);
        return runner.run();
    } catch (const UsageError& e) {
        err << "nandjob: " << e.what() << "\n";
        return kJobError;
    } catch (const JobError& e) {
        out << std::flush;
        err << "nandjob: " << e.what() << "\n";
        return kJobError;
    } catch (const std::exception& e) {
        out << std::flush;
        err << "nandjob: job error: " << e.what() << "\n";
        return kJobError;
    }
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const int status = runJob(args, out, err);
    if (!out.flush()) {
        // the operator did not get what the job printed (its table among it)
        err << "nandjob: job error: cannot write the output\n";
        return kJobError;
    }
    return status;
}

}  // namespace nandjob

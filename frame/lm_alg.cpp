/*
 * Runs the load module's main process and builds its two loader data blocks. LmAlgInit creates the
 * algorithm, swaps pointers with the host in one hand-shake, then loops on signals and answers
 * each destroy request. The configuration and signature blocks are computed at compile time,
 * except for the configuration block's own address, which is written during static initialisation.
 */
#include "lm_alg.h"

#include <array>
#include <cstdint>

#include "TestReset.h"
#include "byteorder.h"
#include "dbg.h"

ZLAlgorithm* (*lm_alg_factory)() = &AlgoCreate;

namespace {

// A selector list starts with its count, followed by the signal numbers accepted; a count of 0
// accepts any signal.
const ose::SIGSELECT kHandshakeOnly[] = {1, LM_SIG_HANDSHAKE};
const ose::SIGSELECT kAnySignal[] = {0};

void resetFactory() { lm_alg_factory = &AlgoCreate; }
// The variable exists for its initialiser, which registers the hook before any test can call
// resetAll.
bool s_resetHook = testreset::add(&resetFactory);

// The factory's answer; a host error raised while creating counts as no object.
ZLAlgorithm* Create() {
    try {
        // A null factory pointer also counts as no object; exceptions other than HostError pass
        // through.
        return lm_alg_factory ? lm_alg_factory() : nullptr;
    } catch (const HostError&) {
        return nullptr;
    }
}

}  // namespace

void LmAlgInit() {
    ZLAlgorithm* alg = Create();
    // With no algorithm the hand-shake is skipped, but the loop below still runs, so a destroy
    // signal is still answered.
    if (!alg) {
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    } else {
        ose::SIGNAL* sig = ose::receive(kHandshakeOnly);
        if (sig->sig_no != LM_SIG_HANDSHAKE) {
            dbgprintf("LmAlgInit():  Received unknown signal.\n");
        } else {
            dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
            try {
                alg->ProgApiPtrSet(static_cast<ProgAPI*>(reinterpret_cast<LM_PTR_SIGNAL*>(sig)->ptr));
            } catch (const HostError&) {
                // The host has the error; the hand-shake still completes.
            }
            // 8 bytes: the number and one pointer word.
            ose::SIGNAL* reply = ose::alloc(8, LM_SIG_HANDSHAKE);
            reinterpret_cast<LM_PTR_SIGNAL*>(reply)->ptr = alg;
            // The reply goes to whoever sent sig, so sig may be freed only after this.
            ose::send(&reply, ose::sender(&sig));
            dbgprintf("LmAlgInit():  Sent ptr to ZLAlgorithm.\n");
        }
        ose::free_buf(&sig);
    }

    for (;;) {
        ose::SIGNAL* sig = ose::receive(kAnySignal);
        if (sig->sig_no == LM_SIG_DESTROY) {
            // Clearing alg means a second destroy signal destroys nothing, yet still gets its
            // reply.
            if (alg) {
                ZLAlgorithm::AlgorithmDestruct(alg);
                alg = nullptr;
            }
            ose::SIGNAL* reply = ose::alloc(4, LM_SIG_DESTROY);
            ose::send(&reply, ose::sender(&sig));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        ose::free_buf(&sig);
    }
}

void lm_alg_main() {
    LmAlgInit();
    ose::stop(ose::current_process());
}

// ---------------------------------------------------------------- loader data

namespace {

constexpr char kLmText[] = "OSE_LM_IDENTITY=6618203E\n"
                           "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
                           "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
                           "OSE_LM_POOL_SIZE=0x8000\n"
                           "OSE_LM_SUPERVISOR_MODE=YES\n"
                           "OSE_LM_MAIN_NAME=6618203E\n"
                           "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
                           "OSE_LM_MAIN_PRIORITY=20\n";
// The terminating zero is not counted.
constexpr u32 kLmTextLen = sizeof kLmText - 1;
static_assert(kLmTextLen == 270);

// Shifts give the byte order whatever the host's own is: LMCON_MAGIC is stored as 2B AD 4A DA.
constexpr void PutBe32(u8* b, u32 v) {
    b[0] = u8(v >> 24);
    b[1] = u8(v >> 16);
    b[2] = u8(v >> 8);
    b[3] = u8(v);
}

constexpr LM_CONFIGURATION MakeLmConfiguration() {
    // Bytes not written below stay zero. The text fills bytes 68 to 337, and both copies leave out
    // the terminating zero.
    LM_CONFIGURATION c{};
    PutBe32(c.bytes + 0, LMCON_MAGIC);
    PutBe32(c.bytes + 4, 0x1000);
    PutBe32(c.bytes + 8, kLmTextLen);
    const char title[] = "OSE load module";
    for (u32 i = 0; i + 1 < sizeof title; ++i) c.bytes[36 + i] = u8(title[i]);
    for (u32 i = 0; i < kLmTextLen; ++i) c.bytes[68 + i] = u8(kLmText[i]);
    return c;
}

// ---- signature ----

#if defined(__clang__)
constexpr char kCompiler[] = "clang " __clang_version__;
#elif defined(__GNUC__)
constexpr char kCompiler[] = "GCC " __VERSION__;
#else
constexpr char kCompiler[] = "C++ compiler";
#endif
constexpr char kDate[] = __DATE__;  // "Mmm dd yyyy", day space-padded
constexpr char kTime[] = __TIME__;  // "hh:mm:ss"

// A bounded buffer usable at compile time: characters beyond its 1040 are dropped silently, and n
// is the count used.
struct Text {
    char c[1040]{};
    u32 n = 0;
    constexpr void add(const char* s) {
        while (*s && n < sizeof c) c[n++] = *s++;
    }
    constexpr void add(char ch) {
        if (n < sizeof c) c[n++] = ch;
    }
};

// "July 19 2018 19:59:22" from the compiler's date and time.
constexpr void AddBuildDate(Text& t) {
    constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    constexpr const char* kAbbrev = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int month = 0;
    // "Jul" matches at kAbbrev[18], so month is 6 and the full name is July.
    for (int m = 0; m < 12; ++m)
        if (kAbbrev[3 * m] == kDate[0] && kAbbrev[3 * m + 1] == kDate[1] && kAbbrev[3 * m + 2] == kDate[2]) month = m;
    t.add(kMonths[month]);
    t.add(' ');
    // A one-digit day is padded with a space, which is dropped here: "Jul  9 2018" gives "July 9
    // 2018".
    if (kDate[4] != ' ') t.add(kDate[4]);
    t.add(kDate[5]);
    t.add(' ');
    for (int i = 7; i < 11; ++i) t.add(kDate[i]);
    t.add(' ');
    t.add(kTime);
}

// The signature identifies the build: four 64-bit FNV-1a digests (offset basis
// xor k, k = 0..3) of the text "<Compiler value>|<Builddate value>", written
// as 16 hex digits each, most significant first; the first 58 digits are used.
constexpr void AddSignature(Text& t, const char* basis, u32 basisLen) {
    constexpr char kHex[] = "0123456789ABCDEF";
    u32 written = 0;
    for (u64 k = 0; k < 4; ++k) {
        u64 h = 0xCBF29CE484222325ull ^ k;
        for (u32 i = 0; i < basisLen; ++i) {
            h ^= u8(basis[i]);
            h *= 0x100000001B3ull;
        }
        // Three digests give 48 digits and the fourth only its first 10, which makes 58.
        for (int d = 15; d >= 0 && written < 58; --d, ++written) t.add(kHex[(h >> (4 * d)) & 0xF]);
    }
}

constexpr ALGO_SIGNATURE MakeSignature() {
    // The digested text is built apart from the block, and it must use the same compiler and date
    // strings as the lines below for the signature to match them.
    Text basis;
    basis.add(kCompiler);
    basis.add('|');
    AddBuildDate(basis);

    Text t;
    t.add("Orvantis Corporation Algorithm");
    // The title has 30 characters, so bytes 30 to 39 stay zero and the text lines begin at 40.
    t.n = 40;  // the title field
    t.add("OS=OSE 4.3.1\n");
    t.add("Compiler=");
    t.add(kCompiler);
    t.add('\n');
    t.add("Builddate=");
    AddBuildDate(t);
    t.add('\n');
    t.add("Encryption=1\n");
    t.add("Signature=");
    AddSignature(t, basis.c, basis.n);

    ALGO_SIGNATURE s{};
    static_assert(sizeof s == 1052);
    // Stopping one short keeps the last byte of block zero.
    for (u32 i = 0; i < t.n && i < sizeof s.block - 1; ++i) s.block[i] = t.c[i];
    return s;
}

}  // namespace

extern "C" {
// The used attribute keeps both blocks in the object file even if no code refers to them. This one
// is not const because its address is patched in at start-up.
__attribute__((section(".lmcon"), used)) LM_CONFIGURATION lm_configuration = MakeLmConfiguration();
__attribute__((section(".algo_sig"), used)) const ALGO_SIGNATURE algo_signature = MakeSignature();
}

namespace {
// The block's own address, as the loader's linker would fill it (low 32 bits here).
bool s_lmconAddress = (PutBe32(lm_configuration.bytes + 20, u32(reinterpret_cast<std::uintptr_t>(&lm_configuration))),
                       true);
}  // namespace

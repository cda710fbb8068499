#include "BadBlockMgr.h"

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "LM_Phapi.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"RBA area: Number of blocks",
                                                  "RBA area: Start block",
                                                  "Required good block area: Number of blocks",
                                                  "Required good block area: Start block",
                                                  "Spare area",
                                                  "UBA area: Start block"};

namespace {
const char* const kFile = "..\\BadBlockMgr";
constexpr std::size_t kReportLineMax = 85;
// The host's operation step of programming.
constexpr u32 kStepProgram = 3;
}  // namespace

BadBlockMgr::BBQueryFunc BadBlockMgr::BBQ_Ptrs[BBQ_MAX_ENTRIES] = {};
int BadBlockMgr::iNumBBQEntries = 0;

BadBlockMgr::BadBlockMgr(UL devBlocks, UL imgBlocks, UL pagesPerBlk, UL maxBadBlks, UL mainWords, UL spareWords,
                         FlashProgAPI* api, UC dataWidth, UL dieAvailStart, UL dieImgStart, UL dieAvailEnd,
                         UL dieImgEnd, UL wholeUserDataMax, UL bbMarkOffset)
    : m_dev_blocks(devBlocks),
      m_img_blocks(imgBlocks),
      m_DieAvailStart(dieAvailStart),
      m_DieImgStart(dieImgStart),
      m_WholeUserDataLimit(wholeUserDataMax),
      m_DieAvailEnd(dieAvailEnd),
      m_DieImgEnd(dieImgEnd),
      m_pages_per_blk(pagesPerBlk),
      m_mainarea_sz_words(mainWords),
      m_mainarea_sz_words2(mainWords),
      m_spare_sz_words(spareWords),
      m_page_sz_words(mainWords + spareWords),
      m_mainarea_sz_bytes(mainWords * dataWidth / 8),
      m_spare_sz_bytes(spareWords * dataWidth / 8),
      m_page_sz_bytes2(UL(dataWidth / 8) * (mainWords + spareWords)),
      m_page_sz_bytes(UL(dataWidth / 8) * (mainWords + spareWords)),
      m_bytes_per_word(dataWidth / 8),
      m_data_width(dataWidth),
      m_bProgSpare(0),
      m_BlkBadMax(maxBadBlks),
      m_NeededGoodBlkStart(0),
      m_NeededGoodBlkNum(0),
      m_bInitialized(0),
      m_flashapi_p(api),
      m_BadBlkListed{},
      m_BadBlkFound{},
      m_BadBlkmarkOffset(bbMarkOffset),
      m_PostCount(0) {}

BadBlockMgr::~BadBlockMgr() {
    dbgprintf("BadBlockMgr: dtor\n");
    for (auto& l : m_BadBlkList_p) l.reset();
    m_BadBlkTable_p.reset();
}

void BadBlockMgr::DeleteObj() {
    void* slot = this;
    this->~BadBlockMgr();
    LM_Phapi::AlignedBufFree(slot);
}

void* BadBlockMgr::operator new(std::size_t size, ALIGNED_BUF_E) {
    // AlignedBufGet raises (and so never returns NULL) when the buffer is full.
    return LM_Phapi::AlignedBufGet(UL(size));
}
void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(p); }
void BadBlockMgr::operator delete(void* p) { LM_Phapi::AlignedBufFree(p); }

void BadBlockMgr::Raise(UL code, US line, const char* file, const char* message) {
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, message);
    else ExcErrorMsg(code, line, file, message);
}

void BadBlockMgr::Raisef(UL code, US line, const char* file, const char* fmt, ...) {
    char msg[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    Raise(code, line, file, msg);
}

void BadBlockMgr::VPostf(const char* fmt, va_list ap) {
    char msg[160];
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    m_flashapi_p->EvtLogPost(msg);
}

void BadBlockMgr::Postf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    VPostf(fmt, ap);
    va_end(ap);
}

bool BadBlockMgr::FailSocketf(int s, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const bool left = FailSocketv(s, 1, fmt, ap);
    va_end(ap);
    return left;
}

bool BadBlockMgr::FailSocketFlagf(int s, UL flag, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const bool left = FailSocketv(s, flag, fmt, ap);
    va_end(ap);
    return left;
}

bool BadBlockMgr::FailSocketv(int s, UL flag, const char* fmt, va_list ap) {
    VPostf(fmt, ap);
    return m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, flag) != 0;
}

UC* BadBlockMgr::HostAllocBytes(std::unique_ptr<HostBuffer>& slot, u64 bytes, u8 fill, US line, const char* file,
                                const char* message) {
    if (bytes > 0xFFFFFFFFu) {
        Raise(553, line, file, message);
        return nullptr;
    }
    slot.reset();
    const u32 n = bytes ? u32(bytes) : 1;
    auto b = std::make_unique<HostBuffer>(m_flashapi_p, n);
    if (!*b) {
        Raise(553, line, file, message);
        return nullptr;
    }
    std::memset(b->bytes(), fill, n);
    slot = std::move(b);
    return slot->bytes();
}

void Tracef::operator()(const char* fmt, ...) const {
    if (!m_on) return;
    char line[200];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    dbgprintf("%s", line);
}

// ---- slots ----

void BadBlockMgr::Initialize() {
    UL start = 0, num = 0;
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &start)) start = 0;
    if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &num)) num = 0;
    m_NeededGoodBlkStart = start;
    m_NeededGoodBlkNum = num;
    if (u64(start) + num > m_dev_blocks) {
        Raise(553, __LINE__, kFile, "NeededGoodBlock area exceeds device size.");
        return;
    }
    m_bProgSpare = 1;

    UL spare = 0;
    if (m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &spare)) {
        static const char* const kWords[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31"};
        std::string line = "Spare Area settings = ";
        line += spare < 6 ? kWords[spare] : "unkonw option";
        m_flashapi_p->EvtLogPost(line.c_str());
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM has other "
                  "handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    const std::size_t n = std::size_t(m_BlkBadMax) + 1;
    for (auto& l : m_BadBlkList_p) l = std::make_unique<BB_LIST_ENTRY[]>(n);  // zeroed
    m_BadBlkTable_p = std::make_unique<UL[]>(n);
    m_PostCount = 0;
    m_bInitialized = 1;

    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    LM_Phapi::RegisterAPI(this);
}

UL BadBlockMgr::NumWordsProgPerPageGet(UL, UL) { return m_mainarea_sz_words + (m_bProgSpare ? m_spare_sz_words : 0); }

UL BadBlockMgr::NumWordsReadPerPageGet(UL block, UL page) { return NumWordsProgPerPageGet(block, page); }

int BadBlockMgr::ReportBadBlock(US socketMask, UL block) {
    if (!m_bInitialized) {
        Raise(32, __LINE__, kFile, "not intialized");
        return 0;
    }
    ListBadBlock(socketMask, block);
    return 0;
}

void BadBlockMgr::ListBadBlock(US socketMask, UL block, bool block0Good) {
    if (block0Good && block == 0) return;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        if (!(socketMask & (1u << n))) continue;
        // One entry more than allowed, so an excess shows; before Initialize there is no list.
        if (m_BadBlkList_p[n] && m_BadBlkListed[n] <= m_BlkBadMax) m_BadBlkList_p[n][m_BadBlkListed[n]++].block = block;
        ++m_BadBlkFound[n];
    }
}

std::vector<bool> BadBlockMgr::ListedBlocks(int n) const {
    std::vector<bool> bad(m_dev_blocks);
    const BB_LIST_ENTRY* list = m_BadBlkList_p[n].get();
    for (UL e = 0; list && e < m_BadBlkListed[n]; ++e)
        if (list[e].block < m_dev_blocks) bad[list[e].block] = true;
    return bad;
}

void BadBlockMgr::FactoryMarkExpect(US* data, US* mask) const {
    const UL w = FactoryMarkWord();
    data[w] = 0x0000;
    mask[w] = m_bytes_per_word == 1 ? 0xFF00 : 0x0000;  // set bits are not compared
}

u16 BadBlockMgr::FactoryMarkRead(const US* result) const {
    return u16(~result[FactoryMarkWord()] & LM_Phapi::ActiveDUTMaskGet() & 0xF);
}

void BadBlockMgr::PostOwnMarkNote(const char* scheme, const char* what, const char* where, const char* detection,
                                  const char* reads) {
    std::string line = std::string(scheme) + " writes " + what + " the bad-block mark of " + where + ": ";
    if (detection)
        line += std::string("power up a part it programmed with \"bad block detection\" ") + detection + ", which " +
                reads;
    else
        line += "a part it programmed lists those blocks as bad at its next power-up, whatever its "
                "\"bad block detection\"";
    m_flashapi_p->EvtLogPost((line + "\n").c_str());
}

int BadBlockMgr::ReportBackBadBlock(UC*) { return 0; }

void BadBlockMgr::NewDevicesNotify() {
    if (!m_bInitialized) {
        Raise(32, __LINE__, kFile, "not intialized");
        return;
    }
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        for (UL i = 0; i <= m_BlkBadMax; ++i) m_BadBlkList_p[n][i] = BB_LIST_ENTRY{0, 0};
        m_BadBlkListed[n] = 0;
        m_BadBlkFound[n] = 0;
    }
}

int BadBlockMgr::BadBlocksReadNotify() { return BadBlockChecks(true); }

int BadBlockMgr::BadBlockChecks(bool block0Fails, const BadBlockCheckTexts& texts) {
    int result = 0;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        const UL shown = SocketNumChange(UL(n) + 1);
        char msg[100];
        msg[0] = 0;
        if (m_BadBlkListed[n] > m_BlkBadMax) {
            std::snprintf(msg, sizeof msg, texts.tooMany, int(shown), int(m_BadBlkListed[n] + 1));
            m_BadBlkListed[n] = m_BlkBadMax;
        } else {
            for (UL i = 0; i < m_BadBlkListed[n]; ++i) {
                const UL b = m_BadBlkList_p[n][i].block;
                if (b == 0) {
                    if (!block0Fails) continue;
                    std::snprintf(msg, sizeof msg, texts.block0, int(shown));
                    break;
                }
                if (b >= m_NeededGoodBlkStart && b - m_NeededGoodBlkStart < m_NeededGoodBlkNum) {
                    std::snprintf(msg, sizeof msg, texts.goodArea, int(shown));
                    break;
                }
            }
        }
        if (!msg[0]) continue;
        m_flashapi_p->EvtLogPost(msg);
        if (m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << n, 0, 1) == 0) result = 1;
    }
    return result;
}

void BadBlockMgr::NewImageDataNotify() {}

void BadBlockMgr::PostBadBlockInfo() {
    ++m_PostCount;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        char line[100];
        int len = std::snprintf(line, sizeof line, "Skt%d bad blocks= ", int(SocketNumChange(UL(n) + 1)));
        auto append = [&](const char* fmt, int v) {
            len += std::snprintf(line + len, sizeof line - std::size_t(len), fmt, v);
        };
        if (active & (1u << n)) {
            append("<%2d>", int(m_BadBlkFound[n]));
            if (m_BadBlkFound[n] > m_BadBlkListed[n]) append(" found(only %2d listed)", int(m_BadBlkListed[n]));
        } else {
            len += std::snprintf(line + len, sizeof line - std::size_t(len), "<disabled> ");
        }
        for (UL i = 0; i < m_BadBlkListed[n]; ++i) {
            char item[16];
            const int ilen = std::snprintf(item, sizeof item, " %d,", int(m_BadBlkList_p[n][i].block));
            if (std::size_t(len + ilen) > kReportLineMax) {
                m_flashapi_p->EvtLogPost(line);
                line[0] = 0;
                len = 0;
            }
            std::memcpy(line + len, item, std::size_t(ilen) + 1);
            len += ilen;
        }
        m_flashapi_p->EvtLogPost(line);
    }
}

int BadBlockMgr::GetBlocksToMarkBad(int*, UL**, UC*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, UL**) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
int BadBlockMgr::GetPIValue(UL*, UL) { return 0; }

// ---- service routines ----

void BadBlockMgr::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    ImagePageGet(block, page, mode, buf, impi, kFile, __LINE__, __LINE__);
}

void BadBlockMgr::ImagePageGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi, const char* file,
                               US rangeLine, US windowLine) {
    mode = DATA_MODE_GANG;
    const u64 offset = (u64(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    const u64 imageSize = u64(m_img_blocks) * m_pages_per_blk * m_page_sz_bytes;
    if (offset >= imageSize || (block > NumBlocksProgGet() && block > NumBlocksReadGet()) || page > m_pages_per_blk) {
        Raise(40, rangeLine, file, nullptr);
        return;
    }
    // Pages are located in the window by the low word of their offset. A page
    // before the window gives a distance past its end and is refused with it.
    const u64 dist = UL(UL(offset) - impi.beg_data_offset);
    const auto beg = reinterpret_cast<std::uintptr_t>(impi.beg_data_p);
    const auto end = reinterpret_cast<std::uintptr_t>(impi.end_data_p);
    if (!impi.beg_data_p || end < beg || dist + m_page_sz_bytes - 1 > u64(end - beg)) {
        Raise(40, windowLine, file, nullptr);
        return;
    }
    UC* p = impi.beg_data_p + dist;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) buf[n] = p;
}

bool BadBlockMgr::ErasedPageLeftOut(UL block, UL page, UC** buf, const UC* ffPage, bool everyStep) {
    const OP_INFO* op = everyStep ? nullptr : m_flashapi_p->OpInfoGet();
    if ((!everyStep && (!op || op->step != kStepProgram)) || !buf[0]) return false;
    if (std::memcmp(buf[0], ffPage, m_page_sz_bytes) != 0) return false;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) buf[n] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", int(block), int(page));
    return true;
}

void BadBlockMgr::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    DATA_MODE_E mode;
    UC* bufs[MAX_SOCKET_NUM] = {};
    BadBlockMgr::PageDataGet(block, page, mode, bufs, impi);
    buf = bufs[0];
}

UL BadBlockMgr::SkipTranslateSocket(int n, UL block, UL from) const {
    const BB_LIST_ENTRY* list = m_BadBlkList_p[n].get();
    const UL listed = list ? m_BadBlkListed[n] : 0;
    UL phys = block, lo = from, k;
    do {
        k = 0;
        for (UL i = 0; i < listed; ++i)
            if (list[i].block >= lo && list[i].block <= phys) ++k;
        lo = phys + 1;
        phys += k;
    } while (k != 0);
    return phys;
}

void BadBlockMgr::SkipTranslateChecked(UL block, UL* phys, UL from, US line, const char* file) {
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        phys[n] = SkipTranslateSocket(n, block, from);
        if (phys[n] >= m_dev_blocks) {
            Raise(40, line, file, nullptr);
            return;
        }
    }
}

bool BadBlockMgr::LargePageOnly(US line, const char* file) {
    if (m_spare_sz_words == 64) return true;
    Raise(553, line, file, "Only Large page devices supportted by this BBM now");
    return false;
}

UL BadBlockMgr::SkipBlocksProg() const {
    const UL room = m_dev_blocks -
                    m_BlkBadMax;  // unsigned: an allowance beyond the part wraps, leaving the image's count
    return m_img_blocks < room ? m_img_blocks : room;
}

void BadBlockMgr::BlockNumTranslate_Skip(UL block, UL* phys, UL from) {
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        phys[n] = SkipTranslateSocket(n, block, from);
        if (phys[n] >= m_dev_blocks) {
            if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
            if (LM_Phapi::ActiveDUTMaskGet() & (1u << n)) {
                Raise(40, __LINE__, kFile, nullptr);
                return;
            }
        }
    }
}

void BadBlockMgr::BBMgr_SwapEndian(UC* src, UL count, UC* dst, UC width) {
    if (!dst) dst = src;
    if (!src) {  // nothing to convert from (also when only dst is given)
        Raise(553, __LINE__, kFile, "wrong parameters 1\n");
        return;
    }
    if (width == 0) width = UC(m_bytes_per_word * 8);
    if (count == 0) count = m_page_sz_bytes;
    switch (width) {
        case 8:
            if (dst != src) std::memmove(dst, src, count);
            return;
        case 16:
            if (count % 2) break;
            for (UL i = 0; i < count; i += 2) {
                const UC a = src[i], b = src[i + 1];
                dst[i] = b;
                dst[i + 1] = a;
            }
            return;
        case 32:
            if (count % 4) break;
            for (UL i = 0; i < count; i += 4) {
                const u32 v = bo::load_be32(src + i);
                bo::store_le32(dst + i, v);
            }
            return;
        default: Raise(553, __LINE__, kFile, "wrong parameters 2\n"); return;
    }
    Raise(553, __LINE__, kFile, "wrong parameters A\n");
}

namespace {
// The table-page copy: `word(k)` is the k-th 16-bit word as read from the part.
template <class Word>
bool FlexCopy(UC* dst, UL count, UC width, Word word) {
    if (width == 16) {
        for (UL k = 0; k < count; ++k) bo::store_be16(dst + 2 * k, word(k));
        return true;
    }
    if (width == 8) {
        for (UL k = 0; k < count; ++k) dst[k] = UC(word(k) & 0xFF);  // the low-order byte
        return true;
    }
    return false;
}
}  // namespace

void BadBlockMgr::BBTable_Flexmemcpy(UC* dst, UC* src, UL count, UC width) {
    // src holds the words big-endian, as a 32-bit big-endian processor lays them in memory.
    if (width == 0) width = UC(m_bytes_per_word * 8);
    if (count == 0) count = m_mainarea_sz_words + m_spare_sz_words;
    if (!FlexCopy(dst, count, width, [src](UL k) { return bo::load_be16(src + 2 * k); }))
        Raise(553, __LINE__, kFile, "BBTable_Flexmemcpy Error\n");
}

void BadBlockMgr::BBTable_FlexmemcpyWords(UC* dst, const US* src, UL count, UC width) {
    if (width == 0) width = UC(m_bytes_per_word * 8);
    if (count == 0) count = m_mainarea_sz_words + m_spare_sz_words;
    if (!FlexCopy(dst, count, width, [src](UL k) { return src[k]; }))
        Raise(553, __LINE__, kFile, "BBTable_Flexmemcpy Error\n");
}

UL BadBlockMgr::UserDataSizeCheck(UL maxBytes) {
    const UL v = UserDataImageSizeGet(m_flashapi_p, __LINE__, kFile);
    const char* sentence = nullptr;
    UL provided = 0, maximum = 0;
    if (m_WholeUserDataLimit == 0) {
        if (v > maxBytes) {
            sentence = "User data image size exceeds maximum available size";
            provided = v;
            maximum = maxBytes;
        }
    } else if (v > m_WholeUserDataLimit) {
        sentence = "Whole user data image size exceeds whole maximum available size on the devic";
        provided = v;
        maximum = m_WholeUserDataLimit;
    } else if (m_DieImgEnd - m_DieImgStart > m_DieAvailEnd - m_DieAvailStart) {
        sentence = "User data image size for the Die exceeds maximum available size on the Die";
        provided = m_DieImgEnd - m_DieImgStart;
        maximum = m_DieAvailEnd - m_DieAvailStart;
    } else if (m_DieAvailEnd - m_DieAvailStart > maxBytes) {
        sentence = "User data image size exceeds maximum available size on the Die for the requirement of the "
                   "BadBlockScheme";
        provided = m_DieAvailEnd - m_DieAvailStart;
        maximum = maxBytes;
    }
    if (sentence) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "%s (%d bytes provided, %d bytes max)", sentence, int(provided), int(maximum));
        Raise(41, __LINE__, kFile, msg);
    }
    return v;
}

int BadBlockMgr::SFValueGetPrivate(const char* name, UL* value, US line, const char* file) {
    const int found = m_flashapi_p->SFValueGet(name, value);
    if (found) return found;
    char msg[200];
    std::snprintf(msg, sizeof msg, "Missing parameter: %s", name ? name : "");
    Raise(553, line, file, msg);
    return 0;
}

UL BadBlockMgr::GetBadBlockTable(UL nDUT, UL** pBBTable) {
    if (!pBBTable) {
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: pBBTable != NULL");
        return 0;
    }
    if (nDUT > 3) {
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: nDUT < MAX_SOCKET_NUM");
        return 0;
    }
    UL* table = m_BadBlkTable_p.get();
    if (table) {
        std::memset(table, 0, sizeof(UL) * (std::size_t(m_BlkBadMax) + 1));
        for (UL i = 0; i < m_BadBlkListed[nDUT]; ++i) table[i] = m_BadBlkList_p[nDUT][i].block;
    }
    *pBBTable = table;
    return m_BadBlkListed[nDUT];
}

// ---- registry ----

bool BadBlockMgr::AnswerBBQuery(BB_SUPPORT_QUERY_E question, void** answer, const char* name, UL id, const char* file,
                                BBSchemeCtr ctor) {
    switch (question) {
        case BBQ_NAME: *answer = const_cast<char*>(name); return true;
        case BBQ_UNIQUE_ID: *answer = reinterpret_cast<void*>(std::uintptr_t(id)); return true;
        case BBQ_FILE_NAME: *answer = const_cast<char*>(file); return true;
        case BBQ_CONSTRUCTOR: *answer = reinterpret_cast<void*>(ctor); return true;
    }
    return false;
}

int BadBlockMgr::AddBBScheme(BBQueryFunc f) {
    if (iNumBBQEntries >= BBQ_MAX_ENTRIES) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
        return -1;
    }
    BBQ_Ptrs[iNumBBQEntries++] = f;
    return iNumBBQEntries;
}

namespace {

// Appends s, then spaces up to width characters ("%-*s").
void appendLeft(std::string& out, std::string_view s, std::size_t width) {
    out += s;
    if (s.size() < width) out.append(width - s.size(), ' ');
}

// One scheme's line of the list, as "    %-30s\tID=0x%2X  FileName=%-20s\n" formats it into
// a buffer of 512 characters (the line cut to 511).
void appendSchemeLine(std::string& text, const char* name, unsigned id, const char* file) {
    const std::size_t start = text.size();
    text += "    ";
    appendLeft(text, name, 30);
    text += "\tID=0x";
    char hex[8];
    const auto end = std::to_chars(hex, hex + sizeof hex, id, 16).ptr;
    for (char* c = hex; c != end; ++c)
        if (*c >= 'a') *c = char(*c - 'a' + 'A');
    if (end - hex < 2) text += ' ';
    text.append(hex, end);
    text += "  FileName=";
    appendLeft(text, file, 20);
    text += '\n';
    if (text.size() - start > 511) text.resize(start + 511);
}

}  // namespace

int BadBlockMgr::GetAllBBSchemes() {
    std::string text;
    text.reserve(2048);
    text = "Registered Bad Blocking schemes are:\n";
    for (int i = 0; i < iNumBBQEntries; ++i) {
        BBQueryFunc q = BBQ_Ptrs[i];
        if (!q) {
            ExcErrorMsg(32, __LINE__, kFile, "assert failed: fpQuery!=NULL");
            return iNumBBQEntries;
        }
        void* name = nullptr;
        void* id = nullptr;
        void* file = nullptr;
        void* ctor = nullptr;
        const bool ok = q(BBQ_NAME, &name) && q(BBQ_UNIQUE_ID, &id) && q(BBQ_FILE_NAME, &file) &&
                        q(BBQ_CONSTRUCTOR, &ctor);
        if (ok)
            appendSchemeLine(text, name ? static_cast<const char*>(name) : "", unsigned(UL(std::uintptr_t(id))),
                             file ? static_cast<const char*>(file) : "");
        else (text += ErrMsgQueryBBScheme) += '\n';
        if (text.size() >= 1024) {
            dbgprintf("%s", text.c_str());
            text.clear();
        }
    }
    if (!text.empty()) dbgprintf("%s", text.c_str());
    return iNumBBQEntries;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* settingName) {
    FlashProgAPI* api = params->flashapi_p;
    char name[100];
    std::snprintf(name, sizeof name, "%s", settingName ? settingName : m_spec_func_BB_type);
    char msg[200];

    UL value = 0;
    if (!api->SFValueGet(name, &value)) {
        std::snprintf(msg, sizeof msg, "Missing parameter: %s", name);
        api->ExceptionThrow(553, __LINE__, kFile, msg);
        return nullptr;
    }
    BBQueryFunc q = nullptr;
    for (int i = 0; i < iNumBBQEntries && !q; ++i) {
        void* id = nullptr;
        if (BBQ_Ptrs[i] && BBQ_Ptrs[i](BBQ_UNIQUE_ID, &id) && UL(std::uintptr_t(id)) == value) q = BBQ_Ptrs[i];
    }
    if (!q) {
        std::snprintf(msg, sizeof msg, "Unsupported %s ID=0x%2X", name, unsigned(value));
        api->ExceptionThrow(553, __LINE__, kFile, msg);
        return nullptr;
    }
    void* schemeName = nullptr;
    if (!q(BBQ_NAME, &schemeName) || !schemeName) {
        api->ExceptionThrow(553, __LINE__, kFile, ErrMsgQueryBBScheme);
        return nullptr;
    }
    std::string line = "Bad blocking scheme = ";
    line += static_cast<const char*>(schemeName);
    api->EvtLogPost(line.c_str());

    void* ctor = nullptr;
    if (q(BBQ_CONSTRUCTOR, &ctor) && ctor) return reinterpret_cast<BBSchemeCtr>(ctor)(params);
    api->ExceptionThrow(553, __LINE__, kFile, ErrMsgConBBScheme);
    return nullptr;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBQueryFunc* out) {
    for (int i = 0; i < iNumBBQEntries; ++i) {
        void* answer = nullptr;
        if (BBQ_Ptrs[i] && BBQ_Ptrs[i](BBQ_UNIQUE_ID, &answer) && UL(std::uintptr_t(answer)) == UL(id)) {
            *out = BBQ_Ptrs[i];
            return true;
        }
    }
    *out = nullptr;
    return false;
}

bool BadBlockMgr::BBSchemeGetName(BBQueryFunc f, const char** name) {
    *name = nullptr;
    void* answer = nullptr;
    if (!f || !f(BBQ_NAME, &answer)) return false;
    *name = static_cast<const char*>(answer);
    return *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(BBQueryFunc f, BB_SCHEME_PARAMS* params, BadBlockMgr** out) {
    void* answer = nullptr;
    if (!f || !f(BBQ_CONSTRUCTOR, &answer) || !answer) return false;
    *out = reinterpret_cast<BBSchemeCtr>(answer)(params);
    return true;
}

// The bad-block management scheme interface: device geometry, one bad-block
// list per socket, the base checks and report, the service routines every
// scheme uses, and the scheme registry.
//
// The virtual operations are declared in slot order; a scheme overrides only
// the slots that make it different. Bodies marked "inline" are defined here so
// that every scheme carries its own copy.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <memory>
#include <vector>

#include "FlashProgAPI.h"
#include "HostBuffer.h"
#include "ImagePageInfo.h"
#include "types.h"

// The fourteen constructor arguments every scheme takes and forwards unchanged.
#define BBM_CTOR_PARAMS                                                                                        \
    UL devBlocks, UL imgBlocks, UL pagesPerBlk, UL maxBadBlks, UL mainWords, UL spareWords, FlashProgAPI *api, \
        UC dataWidth, UL dieAvailStart, UL dieImgStart, UL dieAvailEnd, UL dieImgEnd, UL wholeUserDataMax,     \
        UL bbMarkOffset
#define BBM_CTOR_ARGS                                                                                                 \
    devBlocks, imgBlocks, pagesPerBlk, maxBadBlks, mainWords, spareWords, api, dataWidth, dieAvailStart, dieImgStart, \
        dieAvailEnd, dieImgEnd, wholeUserDataMax, bbMarkOffset

// Entry of a per-socket bad-block list.
struct BB_LIST_ENTRY {
    UL block;        // a bad block
    UL replacement;  // 0 unless a scheme fills it
};
static_assert(sizeof(BB_LIST_ENTRY) == 8);

// How the factory bad-block marks are found (result of BB_QueryStyle).
enum BBMARK_STYLE_E : int {
    BBMARK_DEFAULT = 0,    // StdNand reads the factory marks itself
    BBMARK_PAGECHECK = 1,  // the scan asks the scheme which pages to check and how to judge them
    BBMARK_TABLE = 2,      // the scan reads an on-part table the scheme locates and interprets
};

// The operator messages of the checks after the scan (BadBlockMgr::
// BadBlockChecks): formatted with the shown socket, tooMany also with the
// listed count + 1.
struct BadBlockCheckTexts {
    const char* tooMany = "To many bad blocks on Skt%d, need:%d blocks";
    const char* block0 = "Block 0 is bad on Skt%d";
    const char* goodArea = "Bad block in Required good block area on Skt%d";
};

class BadBlockMgr {
public:
    enum DATA_MODE_E : int {
        DATA_MODE_GANG = 0,        // one page buffer serves all sockets
        DATA_MODE_PER_SOCKET = 1,  // one buffer per socket
    };
    enum BB_SUPPORT_QUERY_E : int {
        BBQ_NAME = 0,         // const char* display name
        BBQ_UNIQUE_ID = 1,    // identifier, stored in the pointer-sized answer
        BBQ_FILE_NAME = 2,    // const char* source file name text
        BBQ_CONSTRUCTOR = 3,  // the factory (BBSchemeCtr)
    };
    enum ALIGNED_BUF_E { ALIGNED_BUF };

    // The thirteen words every scheme constructor takes.
    struct BB_SCHEME_PARAMS {
        UL dev_blocks;
        UL img_blocks;
        UL pages_per_blk;
        UL max_bad_blks;
        UL mainarea_sz_words;
        UL spare_sz_words;
        FlashProgAPI* flashapi_p;
        UC data_width;  // bus width in bits
        UL die_avail_start;
        UL die_img_start;
        UL die_avail_end;
        UL die_img_end;
        UL whole_user_data_max;
    };

    using BBQueryFunc = bool (*)(BB_SUPPORT_QUERY_E question, void** answer);
    using BBSchemeCtr = BadBlockMgr* (*)(BB_SCHEME_PARAMS* params);

    static constexpr int BBQ_MAX_ENTRIES = 256;

    explicit BadBlockMgr(BBM_CTOR_PARAMS);
    BadBlockMgr(const BadBlockMgr&) = delete;
    BadBlockMgr& operator=(const BadBlockMgr&) = delete;

    // ---- slots, in order ----
protected:
    virtual void SlotReserved0() {}  // slot 0: placeholder
public:
    virtual void Initialize();                                                                      // 1
    virtual void BlockNumTranslate(UL block, UL* phys) = 0;                                         // 2
    virtual UL NumBlocksProgGet() = 0;                                                              // 3
    virtual UL NumBlocksReadGet() = 0;                                                              // 4
    virtual UL NumWordsProgPerPageGet(UL block, UL page);                                           // 5
    virtual UL NumWordsReadPerPageGet(UL block, UL page);                                           // 6
    virtual void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);  // 7
    virtual void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi);                 // 8
    virtual int ReportBadBlock(US socketMask, UL block);                                            // 9
    virtual int ReportBackBadBlock(UC* info);                                                       // 10
    virtual void NewDevicesNotify();                                                                // 11
    virtual int BadBlocksReadNotify();                                                              // 12
    virtual void NewImageDataNotify();                                                              // 13
    virtual UL GetBadBlockMarkOffset() { return m_BadBlkmarkOffset; }                               // 14
    virtual void PostBadBlockInfo();                                                                // 15
    virtual int GetBlocksToMarkBad(int* counts, UL** blocks, UC* page, int* pages);                 // 16
    virtual void CleanUpGetBlocksToMarkBad(int* count, UL** blocks);                                // 17
    virtual int FillBadBlocksWithZeros();                                                           // 18
    virtual int EraseBadBlockBeforeFillWithZeros();                                                 // 19
    virtual int HasSpecialBBmark() { return 0; }                                                    // 20
    virtual US* GetSpecialBBmark() { return nullptr; }                                              // 21
    virtual void ResetVariantBeforeBBScan() {}                                                      // 22
    virtual UL GetNumBlocksPreProg() { return 0; }                                                  // 23
    virtual int GetPreProgBlock(UL /*index*/, UL* /*block*/) { return -1; }                         // 24
    virtual void BlockNumTranslate_Skip(UL block, UL* phys, UL from);                               // 25
    virtual void BBMgr_SwapEndian(UC* src, UL count, UC* dst, UC width);                            // 26
    virtual int BBMDisturbBlankCheck() { return 0; }                                                // 27
    virtual void BBTable_Flexmemcpy(UC* dst, UC* src, UL count, UC width);                          // 28
    virtual int BB_QueryStyle() { return BBMARK_DEFAULT; }                                          // 29
    virtual int BB_InitialHandleBBMark() { return 1; }                                              // 30
    virtual int BB_MarkQueryPage(int /*index*/, int /*block*/, int& /*page*/, US* /*data*/, US* /*mask*/) {
        return 0;
    }                                                                                                      // 31
    virtual int BB_MarkAnalyzePageResult(int /*index*/, int /*block*/, US* /*result*/) { return 0xFF00; }  // 32
    virtual int BB_MarkGetNumPages(int /*block*/) { return 0; }                                            // 33
    virtual int BB_TableQueryPage(int /*index*/, int& /*block*/, int& /*page*/) { return 0; }              // 34
    virtual int BB_TableAnalyzeResult(int /*index*/, US** /*data*/) { return 0; }                          // 35
    virtual int BB_TableGetNumPages() { return 0; }                                                        // 36
    virtual int BB_GetBadBlockInfo(UC* /*info*/) { return 0; }                                             // 37
    virtual int GetPIValue(UL* value, UL index);                                                           // 38
    virtual int QueryExpOnChipECCState(int /*block*/) { return 0; }                                        // 39
    virtual int NeedBBMStyleErase() { return 0; }                                                          // 40
    virtual int ErrorBitsAllowedPerPage(int /*block*/) { return -1; }                                      // 41
    virtual int ErrorBitsAllowedPerSector(int block) { return ErrorBitsAllowedPerPage(block); }            // 42
    virtual int TotallyErrorBitsAllowedInBlock(int /*block*/) { return -1; }                               // 43
    virtual ~BadBlockMgr();                                                                                // 44

    // ---- non-virtual members ----
    // Destroys the object and returns its slot of the fixed buffer (it must be
    // the newest allocation there).
    void DeleteObj();

    // The base page lookup: one pointer into the window for all sockets (data
    // mode 0). A page outside the image or the scheme's blocks, and a page not
    // wholly inside the window, raise 40 with the caller's file and lines.
    void ImagePageGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi, const char* file,
                      US rangeLine, US windowLine);
    // In the program step (with `everyStep`, in every step: verify then
    // leaves it alone too), a page whose bytes (spare area included) equal
    // `ffPage`, a page of 0xFF, is given to no socket, so it stays erased.
    // True when the page was left out.
    bool ErasedPageLeftOut(UL block, UL page, UC** buf, const UC* ffPage, bool everyStep = false);

    UL UserDataSizeCheck(UL maxBytes);
    // A required numeric setting: 553 "Missing parameter: %s" (with the
    // caller's line and file) when the host does not have it.
    int SFValueGetPrivate(const char* name, UL* value, US line, const char* file);
    static UL SocketNumChange(UL dut) { return 5 - dut; }
    UL GetBadBlockTable(UL nDUT, UL** pBBTable);
    // BBTable_Flexmemcpy over words as read from the 16-bit socket registers
    // (host-order u16): the same copy as if they were held big-endian.
    void BBTable_FlexmemcpyWords(UC* dst, const US* src, UL count, UC width);

    // ---- placement in the platform layer's fixed buffer ----
    static void* operator new(std::size_t size, ALIGNED_BUF_E);
    // Runs when a constructor raises: the slot goes back.
    static void operator delete(void* p, ALIGNED_BUF_E);
    static void operator delete(void* p);

    // ---- registry ----
    static int AddBBScheme(BBQueryFunc f);
    static int GetAllBBSchemes();
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* settingName);
    static bool GetBBSchemeCallBack(int id, BBQueryFunc* out);
    static bool BBSchemeGetName(BBQueryFunc f, const char** name);
    static bool BBSchemeContruct(BBQueryFunc f, BB_SCHEME_PARAMS* params, BadBlockMgr** out);
    // The common body of every scheme file's QueryBBScheme.
    static bool AnswerBBQuery(BB_SUPPORT_QUERY_E question, void** answer, const char* name, UL id, const char* file,
                              BBSchemeCtr ctor);

    static BBQueryFunc BBQ_Ptrs[BBQ_MAX_ENTRIES];
    static int iNumBBQEntries;

    // Setting names.
    static constexpr const char* m_spec_func_needed_good_blk_start = "Required good block area: Start block";
    static constexpr const char* m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";
    static constexpr const char* m_spec_func_spare_area_type = "Spare area";
    static constexpr const char* m_spec_func_BB_type = "Bad block handling type";
    static constexpr const char* m_spec_func_RBA_start = "RBA area: Start block";
    static constexpr const char* m_spec_func_RBA_size = "RBA area: Number of blocks";
    static constexpr const char* m_spec_func_UBA_start = "UBA area: Start block";
    static constexpr const char* ErrMsgQueryBBScheme = "Error querying BadBlocking Scheme";
    static constexpr const char* ErrMsgConBBScheme = "Error constructing BadBlocking Scheme";

    // Raises through the host with this file text; schemes (and the helpers
    // they share) pass their own.
    void Raise(UL code, US line, const char* file, const char* message);
    // The same with the formatted message (up to 199 characters).
    void Raisef(UL code, US line, const char* file, const char* fmt, ...) __attribute__((format(printf, 5, 6)));
    // Posts the formatted line (up to 159 characters) to the event log.
    void Postf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // Posts the formatted line and fails socket s with operation 6; false when
    // the host has no socket left.
    bool FailSocketf(int s, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    // The same with the verdict's flag given (FailSocketf's is 1).
    bool FailSocketFlagf(int s, UL flag, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
    bool FailSocketv(int s, UL flag, const char* fmt, va_list ap);
    // `count` objects of T in a host buffer that `slot` holds (its former
    // buffer returned first), every byte `fill`. A size beyond 32 bits or a
    // host without the memory raises 553 `message` with the caller's line and
    // file. A count of 0 takes one byte.
    template <class T>
    T* HostAlloc(std::unique_ptr<HostBuffer>& slot, UL count, u8 fill, US line, const char* file,
                 const char* message = "Malloc is not successful.") {
        return reinterpret_cast<T*>(HostAllocBytes(slot, u64(count) * sizeof(T), fill, line, file, message));
    }
    // Physical block of logical `block` on socket n by the skip rule (no range test).
    UL SkipTranslateSocket(int n, UL block, UL from) const;

private:
    void VPostf(const char* fmt, va_list ap);
    UC* HostAllocBytes(std::unique_ptr<HostBuffer>& slot, u64 bytes, u8 fill, US line, const char* file,
                       const char* message);

protected:
    // The large-page test: a spare area other than 64 words raises 553 "Only
    // Large page devices supportted by this BBM now" (the caller's line and
    // file) and answers false.
    bool LargePageOnly(US line, const char* file);
    // The skip translation of all four sockets from `from`; a result beyond the
    // device on any socket, active or not, raises 40 naming the caller's line and file.
    void SkipTranslateChecked(UL block, UL* phys, UL from, US line, const char* file);
    // Blocks the skip schemes program: min(image, device - allowed bad blocks).
    UL SkipBlocksProg() const;
    // The checks after the scan; with `block0Fails` false a bad block 0 is
    // passed over (the other checks stay).
    int BadBlockChecks(bool block0Fails, const BadBlockCheckTexts& texts = {});
    // Lists `block` for every socket of the mask (while the list has room: one
    // entry more than allowed, so an excess shows) and counts it as found;
    // with `block0Good` a block 0 is neither listed nor counted.
    void ListBadBlock(US socketMask, UL block, bool block0Good = false);
    // Socket n's listed blocks as one flag per device block.
    std::vector<bool> ListedBlocks(int n) const;

    // The part's factory mark in a page-check scan: the first spare word of
    // page 0, a block marked bad where it reads 0x00 (its low byte on an 8-bit
    // bus, the whole word on a 16-bit bus). A scan that stands in for the
    // factory-mark scan compares that word too, so that no factory bad block
    // is lost. FactoryMarkExpect sets the word's expected value and mask in a
    // page check; FactoryMarkRead answers the sockets in the job whose word
    // matched (the compare result bit n clear: socket n read the mark).
    UL FactoryMarkWord() const { return m_mainarea_sz_words; }
    void FactoryMarkExpect(US* data, US* mask) const;
    u16 FactoryMarkRead(const US* result) const;

public:
    // For a format that puts a byte other than 0xFF on the factory mark: the
    // line a job posts at its start, before anything is written, saying what a
    // part it programmed needs at its next power-up. "<scheme> writes <what>
    // the bad-block mark of <where>: " then, with a `detection`, "power up a
    // part it programmed with "bad block detection" <detection>, which
    // <reads>"; without one, that such a part lists those blocks as bad.
    void PostOwnMarkNote(const char* scheme, const char* what, const char* where, const char* detection = nullptr,
                         const char* reads = nullptr);

public:
    // Members, in declaration order.
    UL m_dev_blocks;
    UL m_img_blocks;
    UL m_DieAvailStart;
    UL m_DieImgStart;
    UL m_WholeUserDataLimit;
    UL m_DieAvailEnd;
    UL m_DieImgEnd;
    UL m_pages_per_blk;
    UL m_mainarea_sz_words;
    UL m_mainarea_sz_words2;
    UL m_spare_sz_words;
    UL m_page_sz_words;
    UL m_mainarea_sz_bytes;
    UL m_spare_sz_bytes;
    UL m_page_sz_bytes2;
    UL m_page_sz_bytes;
    UL m_bytes_per_word;
    UL m_data_width;
    UL m_bProgSpare;
    UL m_BlkBadMax;
    UL m_NeededGoodBlkStart;
    UL m_NeededGoodBlkNum;
    UC m_bInitialized;
    FlashProgAPI* m_flashapi_p;
    std::unique_ptr<BB_LIST_ENTRY[]> m_BadBlkList_p[MAX_SOCKET_NUM];  // m_BlkBadMax + 1 entries each
    std::unique_ptr<UL[]> m_BadBlkTable_p;                            // m_BlkBadMax + 1 words
    UL m_BadBlkListed[MAX_SOCKET_NUM];
    UL m_BadBlkFound[MAX_SOCKET_NUM];
    UL m_BadBlkmarkOffset;
    UL m_PostCount;
};

// Formatted lines (up to 199 characters each) to the debug channel, written
// while the trace is on; an owner holds one as its Trace.
class Tracef {
public:
    constexpr explicit Tracef(bool on = true) : m_on(on) {}
    void operator()(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

private:
    bool m_on;
};

// The body of every scheme's static Construct: the object in the fixed buffer,
// built from the thirteen parameter words and the mark offset.
template <class Scheme>
BadBlockMgr* BBSchemeNew(BadBlockMgr::BB_SCHEME_PARAMS* p, UL bbMarkOffset = 0) {
    return new (BadBlockMgr::ALIGNED_BUF)
        Scheme(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->max_bad_blks, p->mainarea_sz_words, p->spare_sz_words,
               p->flashapi_p, p->data_width, p->die_avail_start, p->die_img_start, p->die_avail_end, p->die_img_end,
               p->whole_user_data_max, bbMarkOffset);
}

// Registers one scheme file: its display name, identifier, file name text and
// factory, answered by the file-local QueryBBScheme. Registry order is link
// order (bbm/sources.cmake, schemes/sources.cmake).
#define BBM_REGISTER_SCHEME(NAME, ID, FILE_TEXT, CTOR)                                                         \
    namespace {                                                                                                \
    const char* const _BBSchemeName = NAME;                                                                    \
    const char* const _BBFileName = FILE_TEXT;                                                                 \
    const UL _BBUniqueID = ID;                                                                                 \
    const BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = CTOR;                                                      \
    bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {                                     \
        return BadBlockMgr::AnswerBBQuery(q, answer, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr); \
    }                                                                                                          \
    [[maybe_unused]] const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);                             \
    }

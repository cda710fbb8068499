// StdNand: the NAND device algorithm the host drives. One object answers the
// root, paged and 64-bit interfaces (FlashAlg64); it owns the NAND bus object
// and the bad-block scheme, both built on the first Initialize.
#pragma once
#include <cstddef>
#include <memory>

#include "BadBlockMgr.h"
#include "FlashAlg64.h"
#include "NANDAPI.h"
#include "NandCommands.h"
#include "NandTables.h"

// The file text of StdNand's errors.
extern const char* const kStdNandFile;

class StdNand : public FlashAlg64 {
public:
    enum ALIGNED_BUF_E { ALIGNED_BUF };

    // The nine-word record only (obsolete: needs a listed adapter).
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* np, bool use8BitMarking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, UL span0, UL span1, UL span2,
            UL span3, UL span4, bool use8BitMarking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, NAND_OTP_Info* otp, UL span0,
            UL span1, UL span2, UL span3, UL span4, bool use8BitMarking);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, NAND_OTP_Info* otp,
            NandDieInfo* dies, UL span0, UL span1, UL span2, UL span3, UL span4, bool use8BitMarking);
    // The 64-bit form.
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* np, NAND_OTP_Info* otp,
            NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 span0, u64 span1, u64 span2,
            u64 span3, u64 span4, bool use8BitMarking);
    ~StdNand() override;  // paged slot 1
    StdNand(const StdNand&) = delete;
    StdNand& operator=(const StdNand&) = delete;

    // Factories: the object in the LM_Phapi fixed buffer (NULL when it cannot be had).
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* np,
                              bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, UL span0,
                              UL span1, UL span2, UL span3, UL span4, bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                              NAND_OTP_Info* otp, UL span0, UL span1, UL span2, UL span3, UL span4,
                              bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                              NAND_OTP_Info* otp, NandDieInfo* dies, UL span0, UL span1, UL span2, UL span3, UL span4,
                              bool use8BitMarking);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* np,
                              NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                              AlgorithmTypes::ALGO_TYPE_E type, u64 span0, u64 span1, u64 span2, u64 span3, u64 span4,
                              bool use8BitMarking);

    // Placement in the fixed buffer; NULL (no construction) when the buffer refuses.
    static void* operator new(std::size_t size, ALIGNED_BUF_E) noexcept;
    // Runs when a constructor raises: the slot goes back.
    static void operator delete(void* p, ALIGNED_BUF_E);
    // The object never lives on the heap: releasing it returns its buffer slot.
    static void operator delete(void* p);

    using FlashAlg64::EraseBlock;
    using FlashAlg64::Program;
    using FlashAlg64::Read;
    using FlashAlg64::Verify;

    // ---- paged view, slots 2-7 ----
    int Program(ImagePageInfo& info) override;
    int Verify(ImagePageInfo& info) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& info) override;
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) override;
    int ReadSecProt() override;

    // ---- StdNand's own slots, continuing the paged view ----
    virtual int IDCheckNoDieSwitch(const char* prefix);                                        // 8
    virtual int SetUpPrePowerUp();                                                             // 9
    virtual int SetUpPostPowerUp();                                                            // 10
    virtual int ProgStatusCheck();                                                             // 11
    virtual int GetProgResult(UL block, UL* dieBlocks, UL page);                               // 12
    virtual int EraseBlock(UL block, UL* dieBlocks, UL* shownBlocks);                          // 13
    virtual int ProgramBlock_Std(ImagePageInfo& info, UL block, UL* dieBlocks);                // 14
    virtual int ProgramBlock_SM(ImagePageInfo& info, UL block, UL* dieBlocks);                 // 15
    virtual int VerifyBlock_Std(ImagePageInfo& info, UL block, UL* dieBlocks);                 // 16
    virtual int VerifyBlock_SM(ImagePageInfo& info, UL block, UL* dieBlocks);                  // 17
    virtual int PreProgVeriBlocks();                                                           // 18
    virtual void PreProgVeriBlocksFlagRestore();                                               // 19
    virtual int BlankCheckOTP();                                                               // 20
    virtual int ProgramOTP(ImagePageInfo& info);                                               // 21
    virtual int VerifyOTP(ImagePageInfo& info);                                                // 22
    virtual int ReadOTP(ImagePageInfo& info);                                                  // 23
    virtual int BlockNumTranslate(UL block, UL* phys, UL* dieBlock, UL* dieIndex);             // 24
    virtual u8 MisCompare(AlgorithmTypes::DEV_OP_E op, u8 socketMask, UL address, u16 value);  // 25
    virtual int CheckDieExist(UL die, UL* dieIndex);                                           // 26
    virtual int SwitchToDie(UL die, UL* dieIndex);                                             // 27
    virtual int GetBBMarkPages(UL block);                                                      // 28
    virtual int GetRealBBMarkPage(UL block, int index);                                        // 29

    // ---- root view ----
    void Initialize() override;                          // 2
    AlgorithmTypes::ALGO_TYPE_E AlgoTypeGet() override;  // 5
    void PowerUp() override;                             // 7
    void PowerDown() override;                           // 8
    int IDCheck() override;                              // 9
    int BlankCheck() override;                           // 10
    int Erase() override;                                // 11
    int Protect() override;                              // 13

    // ---- helpers ----
    int SetDutsState(UL socketMask);
    // Raises 40 when a socket still in the job has no block for the page at hand.
    void RaiseIfUnmappedInJob(u16 line);
    // Switches the sockets without a block out for the block at hand; false
    // when none is left. `restricted` says a later SetDutsState(0xFF) is due.
    bool SitOutUnmapped(bool& restricted);
    void DisableAllDutsExcept(int keep, bool* switchedOff);
    void EnableDutsExcept(int keep, const bool* switchedOff);
    static UL GetSocketEnumFromWord(u16 n) { return n <= 4 ? n : 0; }
    void InitAPIParams(NAND_API_PARMS* p);
    // The state machine's defaults and page geometry (when it is installed),
    // then the control pins.
    void BusSetUp();
    // The scheme's on-die ECC state for the block, low four bits forced on with "Hardware ECC".
    int QueryExpOnChipECCState(int block);
    UL DieCount() const { return dev_opt::r4::DiesLessOne(m_DevParms_p->reserved4) + 1; }
    // Runs `work` on every die a translated block lives on (those CheckDieExist
    // and SwitchToDie accept); the first non-zero result of `work` ends the
    // walk and is returned.
    template <class Work>
    int OnEveryDie(UL* dieIndex, Work&& work) {
        for (UL d = 0; d < DieCount(); ++d) {
            if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
            if (const int r = work()) return r;
        }
        return 0;
    }

    // ---- erase, blank check, bad-block marking and fill (StdNand_Erase.cpp) ----
    int EraseFullDevice();
    int EraseUsingBBM();
    int BlankCheck_Std();
    int BlankCheck_SM();
    void SetBadBlockMarks();
    // ---- pre-program blocks, free pages (StdNand_PreProg.cpp) ----
    int CheckPageFree(const UC* data, UL block, UL page, UL words);

    // ---- program, verify and read (StdNand_Program.cpp, StdNand_Verify.cpp) ----
    int Program_Std(ImagePageInfo& info);
    int Program_SM(ImagePageInfo& info);
    int Verify_Std(ImagePageInfo& info);
    int Verify_SM(ImagePageInfo& info);
    // 0xFF when every socket gets data, else the mask of those that do (0 = none).
    UC CheckDutlife(BadBlockMgr::DATA_MODE_E mode, UC* const* data);
    void PageProgramSet(UC* const* data, UL words);
    void GenerateDevAddr(const UL* physBlocks, UL page, UL* record);
    // The page's address record into the given half of the state machine.
    void SetSMPageAddr(const UL* dieBlocks, UL page, bool half);
    // Whether a page fits in the second page-RAM half. When it does not (the
    // second half begins 4 KiB into the first below FPGA revision 4), the
    // state-machine road keeps every page in the first half and collects a
    // page's result before loading the next.
    bool SMTwoHalves() const;
    int PageVerifyGang(UL block, UL page, const UC* expected, UL words);
    int PageVerifySet(UL block, UL page, UC* const* expected, UL words);
    US ProcessVerifyBitFail(UL block, UL page, US failMask, const int* counts);
    // Later work: bad-block marking and fill, pre-program blocks, free-page
    // skipping, the image mark check and the accelerated road.
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();
    int CheckBlockFreePages(ImagePageInfo& info, UL block);
    bool SkipPageAsFree(UL block, UL page);
    void CheckImageBadBlkmark(UL words, UC* const* data, BadBlockMgr::DATA_MODE_E mode, UL block, UL page,
                              const US* descriptor);
    int PV_VL(ImagePageInfo& info, AlgorithmTypes::DEV_OP_E op);
    // Brings the mass-storage stream to the position and the page RAM's levels to their start (always 1).
    int VL_Seek(u64 position, int& fillLevel, int& requiredLevel, int& unused, UL& pageAddress);

    // ---- members, in order ----
    BadBlockMgr* m_bb_mgr_p;
    NANDHardwareAPI* m_nand_api_p;
    UL m_AleStyle;
    UL m_DevBlocks;
    UL m_ImgBlocks;
    UL m_BlkBadMax;
    u64 m_UserDataSpan[5];
    UL m_BlkOffset;
    NAND_OTP_Info* m_otp_info_p;
    UL m_PagesPerBlk;
    UL m_MainWords;
    UL m_SpareWords;
    UL m_PageWords;
    UL m_PageBytes;
    UL m_read_timeout;
    UL m_reset_timeout;
    UL m_WaitStates;
    UL m_ErrBitsPerPage, m_ErrBitsPerPageLimit;
    s32 m_pdwErrorBitsAllowLeftInBlock[MAX_SOCKET_NUM];
    UL m_ErrBitsPerChip;
    UL m_pErrorBitsAllowLeftPerChip[MAX_SOCKET_NUM];
    UL m_BitErrCount[MAX_SOCKET_NUM][4];
    PIN_NAME_E m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE;
    PIN_NAME_E m_pinSE;
    const char* m_BBMSettingName;
    u16 m_BBMarkCompMask;
    u16 m_ReadyBit;
    u8 m_DataWidth;
    UL m_BadBlkmarkOffset;
    // The part's own mark column, kept when the scheme's offset replaces it:
    // the factory-mark scan reads both, so no factory bad block is lost.
    UL m_PartMarkOffset = 0;
    u16 m_BBMarkMask;
    u8 m_VerifyStep;
    u8 m_bUse8BitBadBlockMarking;
    u8 m_bAdapterFlag;
    u8 m_bCheckBBMarkInFile;
    u8 m_bSchemeReady;
    u8 m_bVerifyAfterProg;
    u8 m_bResetBeforeProg, m_bResetBeforeRead;
    u8 m_bForceOTPBlankCheck;
    u8* m_PrimaryBadBlockInfo_p;
    u8* m_SecondaryBadBlockInfo_p;
    hw::Reg<u16> m_SktStatusReg[MAX_SOCKET_NUM];
    s32 m_MarkBadResult;
    std::unique_ptr<int[]> m_MarkBadCounts_p;  // per socket: blocks the scheme wants marked bad
    std::unique_ptr<UL*[]> m_MarkBadLists_p;   // per socket: those blocks
    u8* m_FFPage_p;
    UL m_MarkBadExtra;
    u8* m_BadBlockInfoCopy_p;
    u8 m_SwitchedOffMask;
    // Sockets of the in-job mask the last translation left without a physical
    // block (the scheme's all-ones answer): they take no page of that block.
    u8 m_UnmappedMask = 0;
    NandDieInfo* m_DieInfo_p;
    u8 m_PowerUpFlags;
    UL m_BBMSchemeId;
    u8 m_bFill00InitialBB;
    u8* m_pPageFreeStatus;
    u16* m_pBlockLastFreeSpaceBgnPage;
    u8 m_bSkipFreePages, m_bSkipLastFreeSpace;
    UL m_uSdelayBusyPoll;
    BBMARK_STYLE_E m_BBMarkStyle;
    UL m_BBDetection;
    u8* m_PreProgFlags_p;
    UL m_PreProgFlagsCount = 0;  // bytes of m_PreProgFlags_p
    u8 m_ChipECCState;
    u8 m_bHardwareECC;
    u8 m_bNoSafetyIDCheck;
    UL m_NumExtraIDs;
    u16 m_ExtraID[10];
    // Used by one operation each.
    u8 m_bProgramDone;
    u8 m_bReadDone;
    u64 m_VLLastPos;
    // The one-die table built when the device file gives none.
    std::unique_ptr<NandDieInfo[]> m_DefaultDieInfo;
    // The last page started by a program or state-machine compare, and whether
    // its result is still to be collected (never collected twice).
    UL m_FlightBlock = 0, m_FlightPage = 0;
    u8 m_bPageInFlight = 0, m_bPageStarted = 0;

    // ---- bus primitives, power-up scan, identify, image windows, on-die ECC ----
    // Command and address cycles for four sockets at once, each with its own
    // block; `column` is the column of the first data word (0 = page start).
    // 0 ok, 1 a status wait failed.
    int BlkAddSet(u8 cmd, bool wait, UL block, UL* blocks, UL page, UL timeout, bool rowOnly, UL column = 0);
    // The same with the one block translated for every socket.
    int BlkAddSet(u8 cmd, bool wait, UL block, UL page, UL timeout, bool rowOnly);
    // 1 only when the wait timed out, the busy sockets were failed and no socket is left.
    [[gnu::always_inline]] int BusyWait(int polls, AlgorithmTypes::DEV_OP_E op, UL address, bool report) {
        if (polls <= 0) return 0;
        CmpDataReg() = m_ReadyBit;
        CmpMaskReg() = u16(~m_ReadyBit);
        CmdWrite(nand_cmd::kReadStatus);
        const u16 busy = PollStatus(polls, 0xFFFF);
        return busy && report ? BusyReported(op, busy, address) : 0;
    }
    // The sockets still busy after a status wait failed at address; 1 when none is left.
    int BusyReported(AlgorithmTypes::DEV_OP_E op, u16 busy, UL address);
    // Up to polls reads of the gang port after a read status, idling between
    // them, until one shows no socket in mask (with dev_opt::r4::kResendStatus
    // each poll gives read status again): the sockets of mask still flagged, 0 when none.
    u16 PollStatus(int polls, u16 mask) {
        // Read status was given: each poll reads the flags, then idles.
        if (m_DevParms_p->reserved4 & dev_opt::r4::kResendStatus) return PollStatusResending(polls, mask);
        u16 last = 0;
        hw::pollRun(m_nand_api_p->m_pGangPort, mask, u32(polls), 10, last);
        return u16(last & mask);
    }
    // PollStatus giving read status again after each poll that finds a socket busy.
    u16 PollStatusResending(int polls, u16 mask);
    int ResetDevice();                // 0 ok
    int ResetDie();                   // 0 ok
    int IDCheckLoop(int repeats);     // 1 all passed
    int BadBlockMemUpdate(u8* info);  // the scan; 0 ok
    u16 SpecialBBmarkCompare(const u16* desc);
    void AddNewBadBlocksToTable(u8* info);
    int IsBlockBad(int socket, UL block);
    // One page on one socket only: 0 written, 1 stopped by the host, 2 address set-up failed.
    int PageProgramDut(int socket, UL block, UL* blocks, int page, u8* data, UL words);
    // One page's data cycles from one buffer.
    void PageProgramGang(const u8* data, UL words);
    static UL DeviceAddrCompute(UL block, UL page) { return (block << 12) | page; }
    int CreatePseudoImagePageInfo(ImagePageInfo& impi, int block, int page);
    void DestroyPseudoImagePageInfo(ImagePageInfo& impi);
    void SetChipECC(UC request);
    void GetDutsValue(US* out);

protected:
    // Bus cycles on the gang port.
    void CmdWrite(u8 cmd) { m_nand_api_p->CmdCycle(u16(cmd)); }
    void AddrWrite(u8 addr) { m_nand_api_p->AddrCycle(u16(addr)); }
    void PulseCE();
    // The PROGRAM PAGE confirm and the short wait after it.
    void ConfirmProgram();
    // The verdict address of the last page a pass started (0 when none), whose
    // status the last status check collects.
    UL LastPageAddress();
    // The compare registers (the mask's address as Initialize asked the host for it).
    hw::Ref<u16> CmpMaskReg() const { return hw::Ref<u16>(m_CmpMaskAddr); }
    hw::Ref<u16> CmpDataReg() const { return *m_nand_api_p->m_pCmpDataReg; }
    bool TwoByteRead() const { return (m_DevParms_p->reserved2 & dev_opt::r2::kTwoByteRead) != 0; }
    // The scheme's scan styles (BBMARK_TABLE, BBMARK_PAGECHECK).
    void ScanTableStyle();
    void ScanPageCheckStyle();
    // Reads a page for the scheme styles; false when a status wait failed.
    bool ScanReadPage(UL block, UL* dieBlocks, UL page);

    // ---- OTP area (StdNand_OTP.cpp) ----
    // A sector's start and size in bus words from the device map; false when it has none.
    bool SectorAddrGet(UL sector, u64& start, u64& words) const;
    // Whether the window covers the OTP sector.
    static bool OTPSectorInWindow(const ImagePageInfo& info, UL sectorId) {
        return sectorId >= info.beg_sector && sectorId - info.beg_sector < info.num_sectors;
    }
    // Where an OTP sector's words lie in the window; NULL when they do not fit in it.
    u8* OTPDataPlace(const ImagePageInfo& info, UL sectorId, UL words) const;
    // Error 40: an OTP page outside the host's window.
    void RaiseOTPOutsideWindow(u16 line);
    // The NAND_OTP_Info page loop: kind 0 read, 1 verify, 2 program, 3 blank check (no window).
    int GenericOTP(int kind, ImagePageInfo* info);
    // An OTP page's words from the single-socket port into dst (big-endian on a 16-bit bus).
    void OTPWordsRead(u8* dst, u64 words);
    // An OTP page's words read at the gang port against expected (big-endian on
    // a 16-bit bus; nullptr: erased, the compare data register holding 0xFFFF),
    // in runs up to each word that flags a socket; those sockets fail with op
    // at addr + the word's index. False when a failure leaves no socket.
    bool OTPWordsCompare(AlgorithmTypes::DEV_OP_E op, const u8* expected, u64 words, UL addr);

protected:
    void CtorInit();
    // Error through the host (or the debug channel before the host is known).
    void Raise(UL code, u16 line, const char* message, const char* file = kStdNandFile);

private:
    // Program, verify and read helpers.
    // One page of the image as the scheme gives it.
    struct PageImage {
        UL words = 0;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        UC* data[MAX_SOCKET_NUM] = {};
        bool switched = false;  // sockets without data are switched off for the page
        int flightResult = 0;   // the program page in flight, collected before they were
    };
    // The page's words and data; false when no socket gets data. Sockets
    // without data are switched off (switched back on by the caller); with
    // collectFirst the program page in flight is collected before that.
    bool PageImageGet(ImagePageInfo& info, UL block, UL page, PageImage& img, bool collectFirst);
    // The same for a page to program: free pages are skipped, and the image's
    // bad-block mark pages are checked.
    bool ProgramPageGet(ImagePageInfo& info, UL block, UL page, PageImage& img);
    bool StdRoad() const;
    void StartFlight(UL block, UL page);
    u16 PollProgStatus(bool preDelay);
    int CollectProgStatus(bool stateMachine);
    // The image mark check on the pages of the host's image window only.
    void CheckMarkPage(UL words, UC* const* data, BadBlockMgr::DATA_MODE_E mode, UL block, UL page,
                       const ImagePageInfo& window);
    void SetPageAllowance(UL block);
    // The page allowance and every socket's block budget from the scheme.
    void SetBlockAllowances(UL block);
    UL ExcludedSpareWords(UL block);
    UL VerifyEnd(const ImagePageInfo& info);
    int PageReadSetup(UL block, UL* dieBlocks, UL page, bool maskInterrupts);
    // BlockNumTranslate of the physical blocks phys (never null) with its check of answers outside
    // the part on the active sockets (read first) when guardActive, else on none. An all-ones
    // answer is no block: that socket is noted in m_UnmappedMask, not raised.
    int TranslateBlock(UL block, UL* phys, UL* dieBlock, UL* dieIndex, bool guardActive);
    // BlockNumTranslate with no physical blocks asked for: every socket takes the block itself, on
    // its die. The active sockets are read as on the translated road. Returns 1.
    int UntranslatedBlock(UL block, UL* dieBlock, UL* dieIndex);
    int CollectVerify(UL block, UL page);
    // A page with per-socket data compared by the processor (the excluded
    // spare words left out): 2 when the read set-up failed, 11 when no socket is left.
    int VerifySocketPage(UL block, UL* dieBlocks, UL page, UC* const* data, UL words);
    void CopyParams(const StdNandParams& np);
    void CopyPins(const StdNandParamsPins& np);
    void CheckAdapterSE();
    void* HostAlloc(UL size, const char* failMessage, u16 line);
    void HostFree(void*& p);
    // A setting as a number; false (value untouched) when absent.
    bool Setting(const char* name, UL& value);
    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

// StdNand as the host drives it: construction, initialisation from the job
// settings, the helpers every operation uses, and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "HostFixture.h"
#include "LM_Phapi.h"
#include "StdNand_MT29FOTP.h"
#include "lm_alg.h"

namespace {

using testkit::HostFixture;

// A scheme whose translation is given by the test.
class FixedScheme : public BadBlockMgr {
public:
    explicit FixedScheme(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {}
    void BlockNumTranslate(UL block, UL* phys) override {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = block + offset[s];
    }
    UL NumBlocksProgGet() override { return 10; }
    UL NumBlocksReadGet() override { return 12; }
    static inline UL offset[MAX_SOCKET_NUM] = {};
};

class StdNandTest : public HostFixture {
protected:
    StdNandTest() {
        registerHost();
        host.setValue("Bad block handling type", 1);
        LM_Phapi::SetGangSktMode(0xF);
    }
    ~StdNandTest() override { destroy(); }

    // The module's algorithm, handed the host as the hand-shake does.
    StdNand* create() {
        root = AlgoCreate();
        if (!root) return nullptr;
        root->ProgApiPtrSet(&host);
        return dynamic_cast<StdNand*>(root);
    }
    // An algorithm of the module's class over tables of the test's own.
    StdNand* createWith(DEVPARMS* parms, NandDieInfo* dies = nullptr) {
        auto* a = StdNand_MT29FOTP::CreateObj(parms, _pins, nullptr, &alg_params, &nandotp_info, dies, 0, 0, 0, 0, 0,
                                              false);
        root = a;
        if (root) root->ProgApiPtrSet(&host);
        return a;
    }
    bool init() {
        return host.callVoid([&] { root->Initialize(); });
    }
    void destroy() {
        ZLAlgorithm::AlgorithmDestruct(root);
        root = nullptr;
    }
    const sim::Host::Error& lastError() { return host.errors().back(); }

    ZLAlgorithm* root = nullptr;
};

TEST_F(StdNandTest, FactoryBuildsTheRootViewOfOneFixedBufferObjectAndDestructionFreesIt) {
    StdNand* nand = create();
    ASSERT_NE(nand, nullptr);
    EXPECT_NE(dynamic_cast<StdNand_MT29FOTP*>(root), nullptr);
    // The host holds the root view, which is not where the object begins.
    EXPECT_NE(static_cast<void*>(root), dynamic_cast<void*>(nand));
    EXPECT_EQ(static_cast<void*>(static_cast<AlgImagePaging*>(nand)), dynamic_cast<void*>(nand));
    EXPECT_EQ(LM_PhapiLiveElements(), 1);
    EXPECT_EQ(root->AlgoTypeGet(), AlgorithmTypes::ALGO_STDNAND_PAGED);
    EXPECT_EQ(root->m_AlgoType, 0x80000005u);
    EXPECT_EQ(root->APITypeGet(), PROG_API_FLASH);
    EXPECT_EQ(root->GetDevParms(), &_parms);
    EXPECT_EQ(nand->GetDevSectorGroups(), IntPellSectorGroups);
    EXPECT_EQ(nand->m_otp_info_p, &nandotp_info);
    EXPECT_EQ(nand->m_PageBytes, 4320u);
    EXPECT_EQ(nand->m_bAdapterFlag, 1);  // adapter 2359 is listed
    EXPECT_EQ(nand->m_BadBlkmarkOffset, 0u);
    EXPECT_EQ(nand->m_BBMarkCompMask, 0xFF00);
    EXPECT_TRUE(debugText().find("StdNand CtorInit\n") != std::string::npos);

    destroy();
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
    EXPECT_TRUE(debugText().find("ZLAlg Destruct: manual delete from LM_Phapi buffer\n") != std::string::npos);
    EXPECT_TRUE(debugText().find("StdNand dtor\n") != std::string::npos);
}

TEST_F(StdNandTest, MarkPositionAndCompareMaskFollowTheBusWidthAndTheOptionWord) {
    struct Case {
        u8 width;
        u32 reserved1;
        bool use8Bit;
        UL offset;
        u16 mask;
    };
    for (Case c : {Case{8, 0x8012, false, 0x12, 0xFF00}, Case{16, 0x8003, false, 3, 0}, Case{8, 0, false, 5, 0xFF00},
                   Case{16, 0, true, 2, 0}, Case{16, 0, false, 0, 0}}) {
        DEVPARMS parms = _parms;
        parms.data_width = c.width;
        parms.reserved1 = c.reserved1;
        auto* a = StdNand_MT29FOTP::CreateObj(&parms, _pins, IntPellSectorGroups, &alg_params, &nandotp_info, nullptr,
                                              nullptr, AlgorithmTypes::ALGO_STDNAND_PAGED, 0, 0, 0, 0, 0, c.use8Bit);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_BadBlkmarkOffset, c.offset) << c.reserved1;
        EXPECT_EQ(a->m_BBMarkCompMask, c.mask) << c.reserved1;
        EXPECT_EQ(a->m_PageBytes, 4320u * c.width / 8);
        ZLAlgorithm::AlgorithmDestruct(a);
    }
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
}

TEST_F(StdNandTest, ConstructorsRefuseTheObsoleteRecordAndAWrongSePinOnAdapter54) {
    DEVPARMS parms = _parms;
    parms.adapter_id = 1000;  // not a listed adapter
    StdNandParams old = alg_params;
    EXPECT_FALSE(host.callVoid([&] { StdNand::CreateObj(&parms, _pins, nullptr, &old, false); }));
    EXPECT_EQ(lastError().code, 552u);
    EXPECT_EQ(lastError().message, "Obsolete ctor used; please use Parameterset with Pins");
    EXPECT_EQ(LM_PhapiLiveElements(), 0);  // the slot went back

    parms.adapter_id = 2359;
    StdNand* a = StdNand::CreateObj(&parms, _pins, nullptr, &old, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_pinCE, PIN_NAME_E(8));
    EXPECT_EQ(a->m_pinWE, PIN_NAME_E(0xA6));
    EXPECT_EQ(a->m_pinSE, PIN_NAME_E(0xA9));
    ZLAlgorithm::AlgorithmDestruct(a);

    parms.adapter_id = 54;
    StdNandParamsPins pins = alg_params;
    pins.pin_se = 0xAA;
    EXPECT_FALSE(host.callVoid([&] { StdNand::CreateObj(&parms, _pins, nullptr, &pins, 0, 0, 0, 0, 0, false); }));
    EXPECT_EQ(lastError().message, "m_pinSE must be A9 on adapter K731");
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
}

TEST_F(StdNandTest, InitializeBuildsBusAndSchemeOnceAndReadsTheSettingsEveryTime) {
    StdNand* nand = create();
    ASSERT_NE(nand, nullptr);
    host.setValue("BB: max allowed", 4095);
    host.setValue("Verify Level", 25);
    ASSERT_TRUE(init());
    EXPECT_TRUE(host.logContains("Bad blocking scheme = Skip Bad Blocks"));
    ASSERT_NE(nand->m_nand_api_p, nullptr);
    ASSERT_NE(nand->m_bb_mgr_p, nullptr);
    EXPECT_EQ(LM_PhapiLiveElements(), 3);  // algorithm, bus object, scheme
    EXPECT_EQ(nand->m_bSchemeReady, 1);
    EXPECT_EQ(nand->m_BlkBadMax, 4095u);
    // The scheme was built from the device's geometry.
    EXPECT_EQ(nand->m_bb_mgr_p->m_dev_blocks, 4096u);
    EXPECT_EQ(nand->m_bb_mgr_p->m_pages_per_blk, 64u);
    EXPECT_EQ(nand->m_bb_mgr_p->m_BlkBadMax, 4095u);
    EXPECT_EQ(nand->m_bb_mgr_p->m_page_sz_bytes, 4320u);
    EXPECT_EQ(nand->m_VerifyStep, 4);
    EXPECT_EQ(nand->m_BBMSchemeId, 1u);
    EXPECT_EQ(nand->m_bCheckBBMarkInFile, 1);
    EXPECT_EQ(nand->m_ErrBitsPerChip, 0x0FFFFFFFu);
    EXPECT_EQ(nand->m_uSdelayBusyPoll, 0u);
    EXPECT_EQ(nand->m_ReadyBit, 0x40);
    ASSERT_NE(nand->m_DieInfo_p, nullptr);
    EXPECT_EQ(nand->m_DieInfo_p[0].last_block, 4095u);
    EXPECT_EQ(nand->m_DieInfo_p[0].pin_ce, 8u);
    ASSERT_NE(nand->m_FFPage_p, nullptr);
    EXPECT_EQ(nand->m_FFPage_p[0], 0xFF);
    EXPECT_EQ(nand->m_FFPage_p[4319], 0xFF);
    EXPECT_FALSE(nand->IsSupported(AlgorithmTypes::ALG_QUERY_VELOCITOR, nullptr));  // standard FPGA
    EXPECT_TRUE(host.logContains("FlashAlg:Initialize()\n"));

    BadBlockMgr* scheme = nand->m_bb_mgr_p;
    NANDHardwareAPI* bus = nand->m_nand_api_p;
    u8* ff = nand->m_FFPage_p;
    const size_t allocations = host.liveAllocations();
    nand->m_FFPage_p[7] = 0;
    host.setValue("BB: max allowed", 4096);  // not below the device's blocks: ignored
    host.setValue("Verify Level", 100);
    host.setValue("Check BB Marker In DataFile", 0);
    ASSERT_TRUE(init());
    EXPECT_EQ(nand->m_bb_mgr_p, scheme);
    EXPECT_EQ(nand->m_nand_api_p, bus);
    EXPECT_EQ(nand->m_FFPage_p, ff);  // one page buffer for the object's life, refilled
    EXPECT_EQ(nand->m_FFPage_p[7], 0xFF);
    EXPECT_EQ(host.liveAllocations(), allocations);
    EXPECT_EQ(LM_PhapiLiveElements(), 3);
    EXPECT_EQ(nand->m_BlkBadMax, 4095u);
    EXPECT_EQ(nand->m_VerifyStep, 1);
    EXPECT_EQ(nand->m_bCheckBBMarkInFile, 0);

    destroy();
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_TRUE(host.memoryErrors().empty());
}

TEST_F(StdNandTest, RefusedSettingsEndTheInitialisationWithTheirErrors) {
    struct Case {
        const char* name;
        u32 value;
        u32 code;
        const char* message;
    };
    const Case cases[] = {
        {"Verify Level", 75, 553, "Unexpected setting for Verify Level"},
        {"Verify After Programming", 2, 553, "Unexpected setting for Verify After Programming"},
        {"Error bits allowed in one page", 255, 553, "Error bits allowed per page exceeds maximum of 254"},
        {"Fill00 to Initial BB", 1, 553, "\"Fill00 to Initial BB\" can only be used in Program Job"},
        {"SFSPCFY: reserved4", 0x1C0, 553, "Error: No die info while die numbers > 1"},
        {"Bad block handling type", 0x7FFF, 553, "Unsupported Bad block handling type ID=0x7FFF"},
    };
    for (const Case& c : cases) {
        testreset::resetAll();  // the overrides change the device table itself
        registerHost();
        host.clearSettings();
        host.setValue("Bad block handling type", 1);
        host.setJobType(2);
        host.setValue(c.name, c.value);
        ASSERT_NE(create(), nullptr);
        EXPECT_FALSE(init()) << c.name;
        EXPECT_EQ(lastError().code, c.code) << c.name;
        EXPECT_EQ(lastError().message, c.message) << c.name;
        destroy();
        EXPECT_EQ(host.liveAllocations(), 0u) << c.name;
        EXPECT_EQ(LM_PhapiLiveElements(), 0) << c.name;
    }
    // A missing scheme setting names itself.
    host.clearSettings();
    ASSERT_NE(create(), nullptr);
    EXPECT_FALSE(init());
    EXPECT_EQ(lastError().message, "Missing parameter: Bad block handling type");
}

TEST_F(StdNandTest, AcceptedSettingsAndTheirLimits) {
    StdNand* nand = create();
    host.setValue("Error bits allowed in one page", 20);  // fine on a standard FPGA
    host.setValue("BB: mark position", 224);              // the spare area has 224 words: ignored
    host.setValue("BB: mark mask", 0x00FF);               // ignored on an 8-bit part
    host.setValue("extra ID: check extra IDs", 2);
    host.setValue("extra ID: 1th ID value", 0x90);
    host.setValue("Hardware ECC", 1);
    host.setValue("SFSPCFY: reserved3", 0x300);
    ASSERT_TRUE(init());
    EXPECT_EQ(nand->m_ErrBitsPerPage, 20u);
    EXPECT_EQ(nand->m_BadBlkmarkOffset, 0u);
    EXPECT_EQ(nand->m_BBMarkMask, 0xFF00);
    EXPECT_EQ(nand->m_NumExtraIDs, 2u);
    EXPECT_EQ(nand->m_ExtraID[0], 0x90);
    EXPECT_EQ(nand->m_ExtraID[1], 0xFFFF);
    EXPECT_TRUE(host.logContains("check #2 extra IDs: _0x90_0xFFFF"));
    EXPECT_EQ(nand->m_uSdelayBusyPoll, 350u);  // 50 x (2^3 - 1)
    // "Hardware ECC" asks for on-die ECC on every block: no accelerated mode.
    EXPECT_EQ(bDisable_VL, 1);
    EXPECT_TRUE(host.logContains("Disable VL as On-Chip ECC enabled.\n"));

    host.clearEventLog();
    host.setValue("BB: mark position", 223);
    host.setValue("extra ID: check extra IDs", 11);
    ASSERT_TRUE(init());
    EXPECT_EQ(nand->m_BadBlkmarkOffset, 223u);
    EXPECT_EQ(nand->m_NumExtraIDs, 0u);
    for (const std::string& line : host.eventLog()) EXPECT_EQ(line.find("extra IDs"), std::string::npos);
}

TEST_F(StdNandTest, EachReasonAgainstTheAcceleratedModeIsLogged) {
    struct Case {
        const char* setting;
        const char* line;
    };
    for (Case c : {Case{"Skip Last Free Space", "Disable VL as Skip Free Pages enabled.\n"},
                   Case{"Disable Velocitor", "Disable VL as special feature disabled it\n"}, Case{nullptr, nullptr}}) {
        testreset::resetAll();
        registerHost();
        host.clearSettings();
        host.clearEventLog();
        host.setValue("Bad block handling type", 1);
        if (c.setting) host.setValue(c.setting, 1);
        ASSERT_NE(create(), nullptr);
        ASSERT_TRUE(init());
        EXPECT_EQ(bDisable_VL, c.setting ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line)) << c.setting;
        }
        destroy();
    }
    for (const std::string& line : host.eventLog()) EXPECT_EQ(line.find("Disable VL"), std::string::npos);
}

TEST_F(StdNandTest, EveryFailedHostAllocationDuringInitialisationIsAnErrorAndLeaksNothing) {
    host.setValue("Skip Free Pages", 1);
    std::vector<std::string> messages;
    for (u64 n = 1; n < 40; ++n) {
        ASSERT_NE(create(), nullptr);
        host.failAllocAt(n);
        const bool ok = init();
        host.failAllocAt(0);
        if (!ok) messages.push_back(lastError().message);
        destroy();
        EXPECT_EQ(host.liveAllocations(), 0u) << n;
        EXPECT_EQ(LM_PhapiLiveElements(), 0) << n;
        if (ok) break;
    }
    auto has = [&](const char* m) { return std::find(messages.begin(), messages.end(), m) != messages.end(); };
    EXPECT_TRUE(has("No enough memory m_PrimaryBadBlockInfo_p"));
    EXPECT_TRUE(has("No enough memory m_SecondaryBadBlockInfo_p"));
    EXPECT_TRUE(has("No enough memory m_FFPage_p"));
    EXPECT_TRUE(has("No enough space for m_pPageFreeStatus"));
    EXPECT_TRUE(has("No enough space for m_pBlockLastFreeSpaceBgnPage"));
    EXPECT_TRUE(host.memoryErrors().empty());
}

TEST_F(StdNandTest, IsSupportedNeedsTheBusObjectForTheAcceleratedQuery) {
    StdNand* nand = create();
    void* out = &out;
    EXPECT_TRUE(nand->IsSupported(AlgorithmTypes::ALG_QUERY_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(host.callVoid([&] { nand->IsSupported(AlgorithmTypes::ALG_QUERY_VELOCITOR, nullptr); }));
    EXPECT_EQ(lastError().code, 552u);
    EXPECT_FALSE(nand->IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E(1), nullptr));
}

TEST_F(StdNandTest, RootOperationsWithoutAWindowRaise33) {
    create();
    EXPECT_EQ(host.call([&] { return root->Program(); }), std::nullopt);
    EXPECT_EQ(lastError().code, 33u);
    EXPECT_EQ(host.call([&] { return root->EraseBlock(3); }), std::nullopt);
    EXPECT_EQ(lastError().code, 33u);
}

TEST_F(StdNandTest, BlockTranslationGoesThroughTheSchemeInsideItsCounts) {
    StdNand* nand = create();
    ASSERT_TRUE(init());
    // Swap the registry's scheme (the newest buffer slot) for one with a known translation.
    BadBlockMgr::BB_SCHEME_PARAMS p{4096, 4096, 64, 80, 4096, 224, &host, 8, 0, 0, 0, 0, 0};
    nand->m_bb_mgr_p->DeleteObj();
    nand->m_bb_mgr_p = BBSchemeNew<FixedScheme>(&p);
    nand->m_bb_mgr_p->Initialize();
    FixedScheme::offset[0] = 0;
    FixedScheme::offset[1] = 1;
    FixedScheme::offset[2] = 2;
    FixedScheme::offset[3] = 0;

    UL phys[4] = {7, 7, 7, 7}, die[4], dieIdx[4];
    EXPECT_EQ(nand->BlockNumTranslate(11, phys, die, dieIdx), 1);  // below the read count
    EXPECT_EQ(std::vector<UL>(phys, phys + 4), (std::vector<UL>{11, 12, 13, 11}));
    EXPECT_EQ(std::vector<UL>(die, die + 4), (std::vector<UL>{11, 12, 13, 11}));

    UL caller[4] = {100, 200, 300, 400};
    nand->BlockNumTranslate(12, caller, die, dieIdx);  // beyond both counts: the caller's blocks stay
    EXPECT_EQ(std::vector<UL>(caller, caller + 4), (std::vector<UL>{100, 200, 300, 400}));
    EXPECT_EQ(die[3], 400u);

    UL none[4];
    nand->BlockNumTranslate(5, nullptr, none, nullptr);  // no blocks asked for: untranslated
    EXPECT_EQ(none[1], 5u);

    // An answer outside the part for a socket in the job is an error, never a row.
    FixedScheme::offset[2] = 4096;
    UL out[4];
    EXPECT_FALSE(host.callVoid([&] { nand->BlockNumTranslate(3, out, die, dieIdx); }));
    EXPECT_EQ(lastError().code, 40u);
    LM_Phapi::SetGangSktMode(0xB);  // socket bit 2 not in the job
    EXPECT_TRUE(host.callVoid([&] { nand->BlockNumTranslate(3, out, die, dieIdx); }));
    EXPECT_EQ(out[0], 3u);
}

TEST_F(StdNandTest, DieSplitFindsTheDieAndSubtractsItsFirstBlockWhenAsked) {
    NandDieInfo dies[2] = {{0xA3, 8, 0, 2047, {}}, {0xA4, 9, 2048, 4095, {}}};
    for (u32 subtract : {0u, 0x1000u}) {
        DEVPARMS parms = _parms;
        parms.reserved4 = 0xC0 | 0x100 | subtract;  // two dies
        StdNand* nand = createWith(&parms, dies);
        ASSERT_NE(nand, nullptr);
        EXPECT_EQ(nand->DieCount(), 2u);
        UL dieBlock[4], dieIdx[4];
        nand->BlockNumTranslate(3000, nullptr, dieBlock, dieIdx);
        EXPECT_EQ(dieIdx[0], 1u);
        EXPECT_EQ(dieBlock[0], subtract ? 952u : 3000u);
        nand->BlockNumTranslate(2047, nullptr, dieBlock, dieIdx);
        EXPECT_EQ(dieIdx[3], 0u);
        EXPECT_EQ(dieBlock[3], 2047u);
        const UL idx[4] = {0, 0, 0, 1};
        EXPECT_EQ(nand->CheckDieExist(1, const_cast<UL*>(idx)), 1);
        EXPECT_EQ(nand->CheckDieExist(2, const_cast<UL*>(idx)), 0);
        EXPECT_EQ(nand->CheckDieExist(2, nullptr), 1);
        destroy();
    }
}

TEST_F(StdNandTest, SocketSwitchingAndFailureReports) {
    StdNand* nand = create();
    ASSERT_TRUE(init());
    EXPECT_EQ(nand->MisCompare(AlgorithmTypes::PROGRAM, 0, 0, 0), 0);  // nothing to report
    EXPECT_TRUE(host.verdicts().empty());

    // Only socket bit 0 stays on: the others (shown as 3, 2, 1) are switched off.
    EXPECT_EQ(nand->SetDutsState(0x1), 1);
    EXPECT_EQ(nand->m_SwitchedOffMask, 0xE);
    EXPECT_EQ(host.dutState(1), 4u);
    EXPECT_EQ(host.dutState(3), 4u);
    EXPECT_EQ(nand->MisCompare(AlgorithmTypes::PROGRAM, 0, 0, 0), 1);  // sockets are switched off
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x1);
    EXPECT_EQ(nand->SetDutsState(0x8), 1);  // socket bit 3 comes back on, bit 0 goes off
    EXPECT_EQ(nand->m_SwitchedOffMask, 0x7);
    EXPECT_EQ(host.dutState(1), 1u);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x8);
    EXPECT_EQ(nand->SetDutsState(0x0), 0);  // no socket of the mask is on
    EXPECT_EQ(nand->SetDutsState(0xF), 1);
    EXPECT_EQ(nand->m_SwitchedOffMask, 0);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);
    EXPECT_EQ(nand->SetDutsState(0x1), 1);

    EXPECT_EQ(nand->MisCompare(AlgorithmTypes::ERASE, 0x1, (7u << 12) | 3, 0xFFFF), 1);
    ASSERT_EQ(host.verdicts().size(), 1u);
    EXPECT_EQ(host.verdicts()[0].op, AlgorithmTypes::ERASE);
    EXPECT_EQ(host.verdicts()[0].mask, 0x1u);
    EXPECT_EQ(host.verdicts()[0].address, (7u << 12) | 3);
    EXPECT_EQ(host.verdicts()[0].value, 0xFFFFu);
    AlgorithmTypes::DEV_OP_E op;
    u64 addr = 0;
    LM_Phapi::SocketFailStatusGet(0, op, addr);
    EXPECT_EQ(op, AlgorithmTypes::ERASE);
    EXPECT_EQ(addr, (7u << 12) | 3);

    bool off[4] = {};
    host.DutStateSet(1, 2);
    nand->DisableAllDutsExcept(1, off);  // socket bit 2 is shown as 2
    EXPECT_TRUE(off[2]);
    EXPECT_EQ(host.dutState(2), 4u);
    nand->EnableDutsExcept(1, off);
    EXPECT_EQ(host.dutState(2), 1u);
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(4), 4u);
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(5), 0u);
}

TEST_F(StdNandTest, StateMachineParametersFollowTheAddressStyle) {
    StdNand* nand = create();
    NAND_API_PARMS p;
    struct Case {
        UL style, bytes;
    };
    for (Case c : {Case{0, 3}, Case{1, 4}, Case{4, 4}, Case{3, 5}, Case{6, 5}, Case{7, 5}}) {
        nand->m_AleStyle = c.style;
        nand->InitAPIParams(&p);
        EXPECT_EQ(p.NumAddrBytes, c.bytes) << c.style;
    }
    EXPECT_EQ(p.PageSize, 4320u);
    EXPECT_EQ(p.DataWidth, 8u);
    EXPECT_EQ(p.TwoByteReadCmd, 1u);  // reserved2 bit 0
    nand->m_AleStyle = 8;
    EXPECT_FALSE(host.callVoid([&] { nand->InitAPIParams(&p); }));
    EXPECT_EQ(lastError().message, "m_AleStyle invalid");
}

}  // namespace

/*
 * Stands in for a real bad block scheme: it logs the calls it receives, takes its scan answers
 * from a shared configuration and passes several notifications on to BadBlockMgr. A test fills
 * config() before power-up and reads log() afterwards; both are single objects shared by the test
 * and the scheme. The two scan styles collect bad blocks in log().built, one bit per socket, and
 * BB_GetBadBlockInfo hands that array back.
 */
#include "ProbeScheme.h"

#include <cstring>

namespace probe {

Config& config() {
    static Config c;
    return c;
}
Log& log() {
    static Log l;
    return l;
}
// Must run before a scheme is constructed, since it empties log().built, which the constructor
// sizes and the scan steps index without a check.
void reset() {
    config() = Config{};
    log() = Log{};
}

namespace {

class ProbeScheme : public BadBlockMgr {
public:
    explicit ProbeScheme(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) { log().built.assign(m_dev_blocks, 0); }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<ProbeScheme>(p); }

    void BlockNumTranslate(UL block, UL* phys) override { BlockNumTranslate_Skip(block, phys, 0); }
    UL NumBlocksProgGet() override { return m_img_blocks - m_BlkBadMax; }
    UL NumBlocksReadGet() override { return m_img_blocks - m_BlkBadMax; }

    int ReportBadBlock(US mask, UL block) override {
        // Consecutive reports collapse into one call entry, so the call order stays comparable
        // however many blocks are bad; the arguments of each report are still kept.
        if (log().calls.empty() || log().calls.back() != "ReportBadBlock") note("ReportBadBlock");
        log().reported.emplace_back(mask, block);
        return BadBlockMgr::ReportBadBlock(mask, block);
    }
    int ReportBackBadBlock(UC* info) override {
        note("ReportBackBadBlock");
        return BadBlockMgr::ReportBackBadBlock(info);
    }
    void NewDevicesNotify() override {
        note("NewDevicesNotify");
        BadBlockMgr::NewDevicesNotify();
    }
    int BadBlocksReadNotify() override {
        note("BadBlocksReadNotify");
        return BadBlockMgr::BadBlocksReadNotify();
    }
    void PostBadBlockInfo() override {
        note("PostBadBlockInfo");
        BadBlockMgr::PostBadBlockInfo();
    }
    int GetBlocksToMarkBad(int* counts, UL** blocks, UC*, int*) override {
        note("GetBlocksToMarkBad");
        // With result 2 the outputs stay untouched. Otherwise the pointers lead straight into
        // config().toMark, so those vectors must not change while the caller holds them.
        if (config().markBadResult != 2)
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                counts[s] = int(config().toMark[s].size());
                blocks[s] = config().toMark[s].data();
            }
        return config().markBadResult;
    }
    void CleanUpGetBlocksToMarkBad(int* counts, UL** blocks) override {
        note("CleanUpGetBlocksToMarkBad");
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            counts[s] = 0;
            blocks[s] = nullptr;
        }
    }
    int HasSpecialBBmark() override { return config().special.empty() ? 0 : 1; }
    US* GetSpecialBBmark() override {
        step("GetSpecialBBmark", ++m_specialCalls);
        return config().special.data();
    }
    void ResetVariantBeforeBBScan() override { note("ResetVariantBeforeBBScan"); }
    int BB_QueryStyle() override { return config().style; }
    int BB_InitialHandleBBMark() override {
        note("BB_InitialHandleBBMark");
        return 1;
    }

    int BB_MarkGetNumPages(int block) override { return UL(block) < config().checkBlocks ? 1 : 0; }
    int BB_MarkQueryPage(int, int, int& page, US* data, US* mask) override {
        // The flag is only ever cleared here, so one query with a non-zero preset shows up at the
        // end of the test.
        if (page != 0) log().presetOk = false;
        page = config().checkPage;
        for (UL w = 0; w < m_page_sz_words; ++w) {
            data[w] = 0xFFFF;
            mask[w] = 0xFFFF;  // ignored
        }
        data[0] = config().checkWord;
        // Set mask bits are ignored, so only the low byte of word 0 is compared with checkWord.
        mask[0] = 0xFF00;
        return 1;
    }
    int BB_MarkAnalyzePageResult(int, int block, US* result) override {
        log().checkResults[block] = result[0];
        log().built[UL(block)] = u8(result[0] & 0xF);
        step("BB_MarkAnalyzePageResult", block);
        return result[0] & 0xF;
    }

    int BB_TableGetNumPages() override { return int(config().tablePages.size()); }
    int BB_TableQueryPage(int index, int& block, int& page) override {
        if (block != 0 || page != 0) log().presetOk = false;
        block = config().tablePages[size_t(index)].first;
        page = config().tablePages[size_t(index)].second;
        return 1;
    }
    int BB_TableAnalyzeResult(int index, US** data) override {
        std::array<u16, MAX_SOCKET_NUM> first{};
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            first[size_t(s)] = data[s][0];
            // Each word supplies its low byte, high part first: words 0x0001 and 0x0002 give block
            // 258. An erased pair gives 65535, which the range check drops on a 4096-block part.
            const UL b = (UL(data[s][0] & 0xFF) << 8) | (data[s][1] & 0xFF);
            // OR keeps the bits of other sockets and earlier pages that name the same block.
            if (b < m_dev_blocks) log().built[b] = u8(log().built[b] | (1u << s));
        }
        log().tableWords.push_back(first);
        step("BB_TableAnalyzeResult", index);
        return 1;
    }
    int BB_GetBadBlockInfo(UC* info) override {
        note("BB_GetBadBlockInfo");
        // An incomplete table returns 0 and leaves info unwritten.
        if (config().style == BBMARK_TABLE && !config().tableComplete) return 0;
        std::memcpy(info, log().built.data(), m_dev_blocks);
        return 1;
    }
    int QueryExpOnChipECCState(int block) override { return config().eccState ? config().eccState(block) : 0; }

private:
    static void note(const char* name) { log().calls.emplace_back(name); }
    static void step(const char* call, int n) {
        // Calling an empty std::function throws, so the hook is tested first. It runs after the
        // step's logging and may change the board in mid-scan.
        if (config().onScanStep) config().onScanStep(call, n);
    }
    int m_specialCalls = 0;
};

}  // namespace

}  // namespace probe

BBM_REGISTER_SCHEME("Power-up probe", probe::kProbeId, "..\\probe", &probe::ProbeScheme::Construct)

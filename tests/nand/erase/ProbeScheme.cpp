/*
 * Supplies a bad-block scheme that skips blocks through its base class and takes its other answers
 * from one shared Config. Tests fill the Config, and PageDataGet writes back what it saw of the
 * blank-check window. The Config outlives the scheme, so the fixture resets it for each test.
 */
#include "BBMgr_Skip.h"
#include "EraseFixture.h"

namespace erasetest {

Config& config() {
    static Config c;
    return c;
}

namespace {

class ProbeScheme : public BBMgr_Skip {
public:
    explicit ProbeScheme(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<ProbeScheme>(p); }

    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {
        // The base runs first, so the mode and buffers set below override its answer.
        BBMgr_Skip::PageDataGet(block, page, mode, buf, impi);
        Config& c = config();
        if (!c.disturbBlankCheck) return;
        ++c.windowCalls;
        // end_data_p points at the last byte, hence the + 1.
        const size_t size = size_t(impi.end_data_p - impi.beg_data_p) + 1;
        if (size != kBlockBytes) c.windowExact = false;
        for (size_t i = 0; i < size; ++i)
            if (impi.beg_data_p[i] != 0xFF) c.windowErased = false;
        auto it = c.noData.find(block);
        if (it == c.noData.end()) return;
        mode = DATA_MODE_PER_SOCKET;
        // With noData[2] = {1}, block 2 loses only buf[1].
        for (int s : it->second) buf[s] = nullptr;
    }
    int FillBadBlocksWithZeros() override { return config().fillZeros; }
    int EraseBadBlockBeforeFillWithZeros() override { return config().eraseBeforeFill; }
    int HasSpecialBBmark() override { return config().special.empty() ? 0 : 1; }
    // The pointer reaches into the Config's own vector, so resizing that would leave it dangling.
    US* GetSpecialBBmark() override { return config().special.data(); }
    UL GetNumBlocksPreProg() override { return UL(config().preProg.size()); }
    int GetPreProgBlock(UL index, UL* phys) override {
        const auto& e = config().preProg.at(index);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = e.second[size_t(s)];
        return e.first;
    }
    int BBMDisturbBlankCheck() override { return config().disturbBlankCheck ? 1 : 0; }
};

}  // namespace

}  // namespace erasetest

BBM_REGISTER_SCHEME("Erase probe", erasetest::kProbeId, "..\\eraseprobe", &erasetest::ProbeScheme::Construct)

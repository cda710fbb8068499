#include <algorithm>
#include <vector>

#include "TableProbe.h"

namespace tableprobe {

UL& stopAt() {
    static UL b = 0xFFFFFFFFu;
    return b;
}

namespace {
class PageCheckProbe : public BBMgr_Skip {
public:
    explicit PageCheckProbe(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS), m_info(m_dev_blocks, 0) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<PageCheckProbe>(p); }
    int BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override {
        m_info.assign(m_dev_blocks, 0);
        return 1;
    }
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_MarkQueryPage(int, int, int& page, US* data, US* mask) override {
        if (page != 0) presetOk() = false;
        page = 1;
        for (UL w = 0; w < m_page_sz_words; ++w) {
            data[w] = 0xFFFF;
            mask[w] = 0xFFFF;
        }
        data[0] = 0x00FF;
        mask[0] = 0xFF00;
        return 1;
    }
    int BB_MarkAnalyzePageResult(int, int block, US* result) override {
        m_info[UL(block)] = UC(result[0] & 0xF);
        return UL(block) == stopAt() ? 0xF00 : result[0] & 0xF;
    }
    int BB_GetBadBlockInfo(UC* info) override {
        std::copy(m_info.begin(), m_info.end(), info);
        return 1;
    }

private:
    std::vector<UC> m_info;
};
}  // namespace
}  // namespace tableprobe

BBM_REGISTER_SCHEME("Page-check probe", tableprobe::kPageCheckProbeId, "..\\PageCheckProbe",
                    &tableprobe::PageCheckProbe::Construct)

// "Samsung GBBM2_UPCB": "Samsung GBBM2" for images that carry their own
// control blocks. The three control blocks follow the user blocks in the image
// and are read back too; on 1024- and 2048-word pages each control block's
// first page is the image's page with the generated header laid over its
// first two sectors, and the LPCB block's image page can come from the last
// block of the device image.
#pragma once
#include "BadBlockMgr.h"
#include "XsrControlPages.h"

class BBMgr_GBBM2_UPCB : public BadBlockMgr, public XsrControlPages {
public:
    BBMgr_GBBM2_UPCB(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    UL NumWordsProgPerPageGet(UL block, UL page) override;                                           // 5
    UL NumWordsReadPerPageGet(UL block, UL page) override;                                           // 6
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override;                 // 8
    int BadBlocksReadNotify() override;                                                              // 12
    void NewImageDataNotify() override {}                                                            // 13
    ~BBMgr_GBBM2_UPCB() override;                                                                    // 44
    virtual int PCBBufferGenerate();                                                                 // 45
    virtual int CalculateReplacementBlks();                                                          // 46
    // The image page of any image block: in the window when it lies there,
    // else fetched from the host into the scheme's own page.
    virtual void PageDataGetExtra(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);  // 47

    static const XsrVariant kVariant;

    UL m_LPCB_Location;  // the LPCB block's first page: 0 after the second UPCB block, 1 or 2 the image's last block
    const char* m_UnlockedAreaName = "Unlocked area: Start block";

private:
    std::unique_ptr<UC[]> m_ExtraPage;  // a page fetched by PageDataGetExtra
};

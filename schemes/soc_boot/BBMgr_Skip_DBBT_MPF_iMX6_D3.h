// "Skip DBBT MPF iMX6 D3": the i.MX boot area with BCH-8 boot pages behind 12
// metadata bytes (every structure 2 bytes further into the page), coded by
// the shared i.MX BCH class; the DBBT page is the template with its table-page
// count, no CHIP-ID page is built, and the last partition holds an ETFS area
// whose erased blocks get their first page only.
#pragma once
#include "BBMgr_Skip_DBBT_MPF_BCH16_iMX6.h"
#include "ImxBch8Ecc13Coder.h"
#include "ImxBootArea.h"

class BBMgr_Skip_DBBT_MPF_iMX6_D3 : public ImxBootArea {
public:
    explicit BBMgr_Skip_DBBT_MPF_iMX6_D3(BBM_CTOR_PARAMS);
    ~BBMgr_Skip_DBBT_MPF_iMX6_D3() override;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const imxboot::Rule& BootRule();

    void Initialize() override;

    imxboot::Bch8Ecc13Coder& Coder() const { return static_cast<imxboot::Bch8Ecc13Coder&>(*m_coder); }

    // The marker an erased ETFS block's page 0 carries at bytes 8 .. 15.
    static constexpr char kEtfsMarker[9] = "iwlufmbp";

    UL m_ETFS_Erased_Block_Start = kAllOnes;  // "iMX ETFS Partition - Erased Block Start #", or found
    UL m_EtfsScan = kAllOnes;                 // "iMX ETFS Partition - Scan"
    UL m_LastPartStart = kAllOnes;            // Start of the last partition in use
    UC* m_EtfsMarkerPage = nullptr;

protected:
    static constexpr UL kAllOnes = 0xFFFFFFFFu;
    void ReadMoreSettings() override;
    void ImagePagePlan(UL block, UL page, const UC* image, DATA_MODE_E& mode, UC** buf) override;

private:
    // With debug on, the walk's bad blocks of socket s, skipped or kept in place.
    void TraceBadBlocks(int s);
    void AfterMaps(int s) override { TraceBadBlocks(s); }
};

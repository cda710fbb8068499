// "Ruskara Bad Block Management": three fixed areas (boot and DMSS code 0-383,
// data 1 384-1023, data 2 from 1024) whose image blocks skip the socket's bad
// blocks; every skipped block goes into its area's table of the 16 KB system
// block image, which block 0's pages 0-7 carry as four Reed-Solomon coded
// 528-byte pieces a page. For parts of 2048 + 64 byte pages.
#pragma once
#include <memory>

#include "BadBlockMgr.h"
#include "HostBuffer.h"

class BBMgr_RuskaraQ7_Skip : public BadBlockMgr {
public:
    static constexpr UL kImageBytes = 16384;
    static constexpr UL kPageBytes = 2112, kPieceBytes = 528, kSystemPages = 8;
    static constexpr UL kTableEntries = 507;  // a table's entries before its closing identifier
    static constexpr UL kNone = 0xFFFFFFFF;
    static constexpr const char* m_sBootDMSSSize = "Ruskara_Skip: Boot and DMSS Size (in blocks)";
    static constexpr const char* m_sData1Size = "Ruskara_Skip: Data 1 Size (in blocks)";
    static constexpr const char* m_sData2Size = "Ruskara_Skip: Data 2 Size (in blocks)";
    static constexpr const char* m_nand_nfs_id = "VEDLS1S0";
    static constexpr const char* m_VEDLS_SYS_VER = "VEDLS_SYS_FAT_100S";

    BBMgr_RuskaraQ7_Skip(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    ~BBMgr_RuskaraQ7_Skip() override;                                                                // 44

    void BMPBufferGenerate();
    void init_system_block(int s);
    void fill_q7_system_parameters(int s);
    void MapBlocks(int s);
    void gen_nand_system_block_image(int s);
    void add_bad_block(int table, UL block);
    static int getLogicalPartion(UL block) { return block >= 1024 ? 2 : block >= 384 ? 1 : 0; }
    // The piece code: 520 bytes in, 528 out.
    static void shm_gen_ecc520(const UC* in, UC* out);

    UC* SystemImage(int s) const { return m_Image[s] ? m_Image[s]->bytes() : nullptr; }
    UC* SystemPages(int s) const { return m_Pages[s] ? m_Pages[s]->bytes() : nullptr; }

    // Members, in order.
    UL m_AreaEnd[3];                                      // 384, 1024, 2047
    UL m_AreaSize[3];                                     // from the settings
    std::unique_ptr<HostBuffer> m_Map[MAX_SOCKET_NUM];    // m_dev_blocks u32: logical -> physical
    std::unique_ptr<HostBuffer> m_Image[MAX_SOCKET_NUM];  // the system block image
    std::unique_ptr<HostBuffer> m_Pages[MAX_SOCKET_NUM];  // its eight coded pages
    UC* m_pFilling;                                       // the image being filled
    UL m_TableCount[3];

private:
    void Alloc(std::unique_ptr<HostBuffer>& b, UL bytes, US line);
    UL* Map(int s) const { return m_Map[s] ? m_Map[s]->dwords() : nullptr; }
};

// "BBM Mixed ZT4471": a layout of typed partitions read from numbered
// settings. Blocks 1-3 carry the boot loaders behind a generated boot header
// page; a three-block RAW persistence partition slides past bad blocks; KRB
// partitions (25 blocks) and ARM DSP instances (80 blocks) skip bad blocks
// inside their areas; a bad block the areas do not pass by gets no data on
// its socket, and a socket where a slid or skipped block would land on a
// block another logical block of the job keeps is failed, naming the area;
// the top reserved blocks are never programmed. Every socket gets a
// partition information page from its own block map in the last page of
// block 0 and in page 0 of the RAW partition's first block.
#pragma once
#include <memory>

#include "BadBlockMgr.h"
#include "HostBuffer.h"

class BBMgr_Mixed_ZT4471 : public BadBlockMgr {
public:
    static constexpr int kPartitions = 256;
    static constexpr int kMaxBootLoaders = 3;
    static constexpr int kMaxArmDsp = 2;  // their entries fit below the RAW record
    static constexpr int kKrbCompanions = 50;
    static constexpr UL kHeaderWords = 128;
    static constexpr UL kKrbAreaBlocks = 25;
    static constexpr UL kArmDspAreaBlocks = 80;
    static constexpr UL kNone = 0xFFFFFFFF;

    // Type classes by the attribute's top byte.
    enum Class { CLS_BOOT, CLS_RAW, CLS_KRB, CLS_KRB_COMPANION, CLS_ARMDSP, CLS_ARMDSP_COMPANION, CLS_NONE };
    static Class ClassOf(UL attribute, UL* index = nullptr);

    BBMgr_Mixed_ZT4471(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override;                 // 8
    int BadBlocksReadNotify() override;                                                              // 12
    int BBMDisturbBlankCheck() override { return 1; }                                                // 27
    ~BBMgr_Mixed_ZT4471() override;                                                                  // 44

    // Builds every socket's block map, RAW window and selection; a listed bad
    // block the areas do not pass by maps to no block, and a socket where a
    // slid or skipped block would land on a block another logical block of
    // the job keeps is failed. 1 when no socket is left.
    int MapBlocks();

    // A u32 array in host memory.
    struct HostWords {
        std::unique_ptr<HostBuffer> buf;
        UL* w = nullptr;
        UL& operator[](UL i) const { return w[i]; }
        explicit operator bool() const { return w != nullptr; }
    };
    // One entry per partition of a class.
    struct PartArrays {
        HostWords startBlk, startPage, sizeByte, sizePage, endBlk, attr;
    };

    // Members, in order.
    UL m_ReservedBlks;
    HostWords m_BootHeader[kMaxBootLoaders];                  // kHeaderWords each
    std::unique_ptr<HostBuffer> m_BootPage[kMaxBootLoaders];  // page 0 of blocks 1, 2, 3
    HostWords m_dwBlockMap[MAX_SOCKET_NUM];                   // logical -> physical, kNone: no block
    UL m_BootHeaderVersion;
    UL m_StartBootAddr;
    UL m_NumHeaderWords;
    HostWords m_RawRecord[MAX_SOCKET_NUM];  // RAW start, RAW end, block after the ARM DSP areas, last block
    UL m_startRaw[MAX_SOCKET_NUM];
    UL m_endRaw[MAX_SOCKET_NUM];
    UL m_AfterArmDsp[MAX_SOCKET_NUM];
    UL m_LastBlock[MAX_SOCKET_NUM];
    UL m_dwTransResult[MAX_SOCKET_NUM];
    std::unique_ptr<UL[]> m_Attribute;  // kPartitions, module heap
    PartArrays m_Boot, m_Krb, m_ArmDsp, m_ArmDspC;
    HostWords m_KrbCompanion[kKrbCompanions];  // start block, start page, size in bytes, unused
    std::unique_ptr<HostBuffer> m_KrbRecords[MAX_SOCKET_NUM];
    std::unique_ptr<HostBuffer> m_ArmDspRecords[MAX_SOCKET_NUM];
    std::unique_ptr<HostBuffer> m_ArmDspCRecords[MAX_SOCKET_NUM];
    std::unique_ptr<HostBuffer> m_InfoPage[MAX_SOCKET_NUM];
    HostWords m_ArmDspChecksum;
    UL m_NumBoot, m_NumKrb, m_NumKrbC, m_NumArmDsp, m_NumArmDspC;
    UL m_KrbAreaBlocks;
    UL m_ArmDspAreaBlocks;
    UL m_RawStartSet;
    bool m_RawGiven;

    // Builds the boot header of boot loader i and its page.
    void BuildBootPage(int i);
    // Builds the partition information page of socket s.
    void BuildInfoPage(int s);
    // Map entry of a block on socket s; kNone for a block beyond the device.
    UL MapOf(int s, UL block) const;

    // What a page of a logical block holds: an image page of the same block,
    // the socket's information page, a boot page, or nothing.
    enum Source { SRC_IMAGE, SRC_INFO, SRC_BOOT, SRC_NONE };
    struct PagePlan {
        Source src;
        UL page;  // SRC_IMAGE: the image page of the block
    };
    PagePlan Plan(UL block, UL page) const;

private:
    void ReadPartitions();
    void CheckClasses();
    void Allocate();
    void AllocWords(HostWords& a, UL count, US line);
    void AllocBytes(std::unique_ptr<HostBuffer>& b, UL bytes, UL fill, US line);
    void SkipMapArea(int s, UL start, UL blocks);
    // The area a logical block lies in, for a socket's failure line.
    void AreaName(UL block, char* out, std::size_t size) const;
    // Fails socket s when two selected logical blocks share a block in its
    // map; false when the host has no socket left.
    bool CheckRoom(int s);
};

#include "ImxBch4BootArea.h"

#include <cstdio>
#include <cstring>

#include "byteorder.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"iMX DBBT Copies (if enabled)",
                                                  "iMX DBBT last partition included in DBBT", "iMX FCB Copies",
                                                  "iMX FW Starting Block #"};

namespace {
constexpr UC kDbbt[4] = {'D', 'B', 'B', 'T'};
}  // namespace

imxboot::Rule ImxBch4BootArea::Bch4Rule(const char* file) {
    imxboot::Rule r;
    r.file = file;
    r.buildLine = nullptr;
    r.dtorLine = "IMX6 dtor %x";
    r.fcbSumLine = "FCB\tBlk:%d P:%d\tS:%x ChkSum32: %X%X%X%X\trecalculated & "
                   "matched image.";
    r.fcbEccLine = "FCB\t Blk:%d\tP:%d S:%x ECC: %X <-> %X does not match\timage!";
    r.fcbVerifiedLine = "FCB\tBlk:%d P:%d\tS:%x ECC-SED: recalculated & Verified with image.";
    r.tableFoundLine = "DBBT-Table found in\tDut: %d\t indx: %d  BB Count: %x";
    r.mixedLine = "Fresh and Reprogram\tdevices\tare\tmixed  skt:%x badDUT:%x\t%x";
    r.texts.startAfterEndLine = "Partition Table Error:\tPartition Start\taddress\texceeds\tend\taddress\t%x\t%d %d %d";
    r.texts.startAfterEnd = "Partition Start\taddress\texceeds\tend\taddress.";
    r.texts.lengthLine = "Partition\tTable Error: Partition length exceeds partition\tsize %x\t %d\t%d %d";
    r.texts.overlap = "Partition\toverlap.";
    r.endFirst = true;
    // Metadata byte 0 of a packed page is the marker swap byte.
    r.format.tableByte0 = false;
    return r;
}

ImxBch4BootArea::ImxBch4BootArea(BBM_CTOR_PARAMS, const char* file, UL markerAt)
    : ImxBch4BootArea(BBM_CTOR_ARGS, file, markerAt, std::make_unique<imxboot::Bch4PackedCoder>(*this, file)) {}

ImxBch4BootArea::ImxBch4BootArea(BBM_CTOR_PARAMS, const char* file, UL markerAt,
                                 std::unique_ptr<imxboot::Bch4PackedCoder> coder)
    : ImxBootArea(BBM_CTOR_ARGS, Bch4Rule(file), nullptr), m_MarkerAt(markerAt), m_bch4(*coder) {
    m_coder = std::move(coder);
    mpf::FrameRule& f = m_frame.m_rule;
    f.names.fourth = nullptr;
    f.inPlaceBelow = 2;
    f.inPlaceFound = nullptr;
    f.inPlaceBudget = "Not\tenough good\tblocks in partition\t%d on DUT%d\t\n";
    f.budgetMessage = "Not\tenough blocks in partition %d on DUT%d \n";
    m_DbbtCreate = 1;
}

ImxBch4BootArea::~ImxBch4BootArea() {
    if (m_DBBT_ImagePage0 && m_flashapi_p) m_flashapi_p->MemFree(m_DBBT_ImagePage0);
    m_DBBT_ImagePage0 = nullptr;
}

void ImxBch4BootArea::Initialize() {
    FlashProgAPI* api = m_flashapi_p;
    m_DbbtCreate = 1;
    m_frame.m_DebugLevel = 0;
    api->SFValueGet("iMX FW Starting Block #", &m_FwStartBlock);
    api->SFValueGet("iMX FCB Copies", &m_FcbCopies);
    api->SFValueGet("iMX DBBT Copies (if enabled)", &m_DbbtCopies);
    api->SFValueGet("iMX DBBT last partition included in DBBT", &m_DbbtLastPartition);
    m_DbbtLimitBlock = 0;
    BadBlockMgr::Initialize();

    const UL P = m_page_sz_bytes;
    if (!m_coder->Fits(P)) {
        char msg[120];
        std::snprintf(msg, sizeof msg,
                      "A page of %u main and %u raw bytes cannot hold the BCH-4 "
                      "packed boot pages.",
                      unsigned(m_mainarea_sz_bytes), unsigned(P));
        Raise(553, __LINE__, m_boot.file, msg);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const char* msg = "m_page_data Malloc\tis not successful.";
        if (!m_pages.Get(s, P, __LINE__, msg) || !m_DbbtPages.Get(s, P, __LINE__, msg) ||
            !m_TablePages.Get(s, P, __LINE__, msg))
            return;
    }
    if (!m_DBBT_ImagePage0) {
        m_DBBT_ImagePage0 = static_cast<UC*>(api->MemAlloc(P));
        if (!m_DBBT_ImagePage0) {
            Raise(553, __LINE__, m_boot.file, "m_DBBT_ImagePage0 Malloc is not successful .");
            return;
        }
    }
    std::memset(m_DBBT_ImagePage0, 0, P);
    m_readback.Allocate(__LINE__, "Malloc\tis not successful.");
    u8* dst = m_DBBT_ImagePage0;
    if (api->ImageBufGet(0, &dst, P) != P) {
        Raise(553, __LINE__, m_boot.file, "ImageBufGet failed");
        return;
    }
    m_BBMarkerByteOffset = UL(m_DBBT_ImagePage0[m_MarkerAt + 1]) * 256 + m_DBBT_ImagePage0[m_MarkerAt];
    // Any other offset puts data on the first spare byte (read as 0xFF) and
    // codes the last chunk over nibbles the part does not hold.
    if (m_BBMarkerByteOffset != m_bch4.MarkerOffset()) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "Image: bad-block marker offset %u (FCB bytes %u..%u) is not %u, the one the packed "
                      "boot pages of %u main bytes are read back with.",
                      unsigned(m_BBMarkerByteOffset), unsigned(m_MarkerAt), unsigned(m_MarkerAt + 1),
                      unsigned(m_bch4.MarkerOffset()), unsigned(m_mainarea_sz_bytes));
        Raise(552, __LINE__, m_boot.file, msg);
        return;
    }
    m_bch4.SetMarker(m_BBMarkerByteOffset);
    ReadPartitionsEndFirst();
    if (m_DbbtLastPartition != 0) {
        if (m_DbbtLastPartition > 16 || !m_frame.IsPartitionUsed(m_DbbtLastPartition - 1)) {
            char msg[120];
            std::snprintf(msg, sizeof msg,
                          "iMX DBBT last partition included in DBBT is %u; it must "
                          "name a partition in use (1 to 16).",
                          unsigned(m_DbbtLastPartition));
            Raise(553, __LINE__, m_boot.file, msg);
            return;
        }
        m_DbbtLimitBlock = m_frame.m_PartEnd[m_DbbtLastPartition - 1];
    }
    api->BlockEnableCommit();
    m_frame.AllocMaps("Malloc\tis not successful.");
}

void ImxBch4BootArea::CreateBch4Pages() {
    const imxboot::Format& f = m_boot.format;
    const UL P = m_page_sz_bytes, M = m_mainarea_sz_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* dbbt = m_DbbtPages[s];
        if (!dbbt || !m_TablePages[s]) continue;
        const UL n = DbbtCount(s);
        if (n > MaxEntries()) {
            // The entries would pass the end of the data area.
            std::memset(dbbt, 0xFF, P);
            std::memset(m_TablePages[s], 0xFF, P);
            FailSocketf(s, "Too many bad blocks (%u) for the DBBT table page on DUT%d", unsigned(n),
                        int(SocketNumChange(UL(s) + 1)));
            continue;
        }
        std::memset(dbbt, 0xFF, P);
        std::memset(dbbt + 10, 0, M);
        std::memcpy(dbbt + f.signatureAt, kDbbt, 4);
        bo::store_le32(dbbt + f.versionAt, 0x01000000u);  // 00 00 00 01
        bo::store_le32(dbbt + f.pagesAt, u32((u64(4) * n + M - 1) / M));
        m_coder->EncodePage(dbbt, P);
        BuildDbbtTable(s, n);
    }
}

int ImxBch4BootArea::BadBlocksReadNotify() {
    const int result = m_frame.BadBlocksReadNotify();
    if (result != 0) return result;
    FcbVerified() = 0;
    ResetWithheld();
    CreateBch4Pages();
    return 0;
}

void ImxBch4BootArea::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    const UC* image = buf[0];
    if (block < m_FwStartBlock) {
        if (block < m_FcbCopies) {
            if (block == 0 && page == 0) CheckFcb(block, page, image);
        } else if (page == 0 || page == 4) {
            (page == 0 ? m_DbbtPages : m_TablePages)
                .HandOutTo(mode, buf, 0xF, __LINE__, "m_page_data Malloc\tis not successful.");
        }
    }
    // A block mapped onto a bad block, or onto none, goes nowhere there.
    Withhold(block, image, mode, buf);
}

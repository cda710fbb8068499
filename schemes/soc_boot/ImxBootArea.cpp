#include "ImxBootArea.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "BchCodes.h"
#include "Checksums.h"
#include "LM_Phapi.h"
#include "ParityCodes.h"
#include "byteorder.h"
#include "dbg.h"
#include "ose.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BBT Enabled",      "ChipID-Programming",
                                                  "ChipID-Sector",    "QMP Partition %d Attribute",
                                                  "SIGNATURE",        "iMX DBBT Copies (if enabled)",
                                                  "iMX DBBT Create?", "iMX DBBT last partition included in DBBT",
                                                  "iMX FCB Copies"};

namespace {
u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
constexpr UC kDbbt[4] = {'D', 'B', 'B', 'T'};
constexpr UL kAllOnes = 0xFFFFFFFFu;
}  // namespace

namespace imxboot {

mpf::FrameRule FrameRule(bool attribute) {
    mpf::FrameRule r = soc::FrameRule();
    r.names.fourth = attribute ? "QMP Partition %d Attribute" : nullptr;
    r.tablePartition = false;
    r.noPartition = nullptr;
    r.trace = false;  // printed at debug levels above 1 only
    r.inPlaceBelow = 2;
    r.inPlaceFound = "BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d";
    return r;
}

}  // namespace imxboot

// ---- the boot area ----

ImxBootArea::ImxBootArea(BBM_CTOR_PARAMS, const imxboot::Rule& rule, std::unique_ptr<imxboot::PageCoder> coder)
    : QmpTableFrame(BBM_CTOR_ARGS, soc::Rule{rule.file, rule.buildLine, imxboot::FrameRule(rule.attribute), {}, {}}),
      m_boot(rule),
      m_coder(std::move(coder)),
      m_DbbtPages(*this, rule.file),
      m_TablePages(*this, rule.file) {
    m_FwStartBlock = rule.fwStart;
    m_FcbCopies = rule.fcbCopies;
    m_DbbtCopies = rule.dbbtCopies;
    std::memset(m_Signature, 0xFF, sizeof m_Signature);
    m_frame.m_rule.afterPartitions = [this](int s, UL* map) {
        KeepPartitionsInside(map);
        AfterMaps(s);
    };
    if (m_boot.ctorLine) Postf("%s", m_boot.ctorLine);
}

ImxBootArea::~ImxBootArea() {
    const UL held = m_coder ? m_coder->ReleaseBuffers() : 0;
    m_DbbtPages.Release();
    m_TablePages.Release();
    m_pages.Release();
    if (m_pTemplate && m_flashapi_p) m_flashapi_p->MemFree(m_pTemplate);
    m_pTemplate = nullptr;
    Postf(m_boot.dtorLine, unsigned(held));
}

void ImxBootArea::ReadSettings() {
    FlashProgAPI* api = m_flashapi_p;
    m_frame.m_DebugLevel = 1;
    api->SFValueGet("BBT Enabled", &m_BbtEnabled);
    api->SFValueGet(m_boot.texts.debugSetting, &m_frame.m_DebugLevel);
    api->SFValueGet(m_boot.texts.fwStartSetting, &m_FwStartBlock);
    api->SFValueGet("iMX DBBT Create?", &m_DbbtCreate);
    api->SFValueGet("iMX FCB Copies", &m_FcbCopies);
    api->SFValueGet("iMX DBBT Copies (if enabled)", &m_DbbtCopies);
    m_DbbtStartPage = 256;
    if (m_boot.startPageSetting) api->SFValueGet(m_boot.startPageSetting, &m_DbbtStartPage);
    ReadMoreSettings();
    api->SFValueGet("iMX DBBT last partition included in DBBT", &m_DbbtLastPartition);
    api->SFValueGet("ChipID-Programming", &m_ChipIdProgramming);
    api->SFValueGet("ChipID-Sector", &m_ChipIdSector);

    std::memset(m_Signature, 0xFF, sizeof m_Signature);
    u8* sig = nullptr;
    const int got = api->SFDataGet("SIGNATURE", reinterpret_cast<void**>(&sig));
    if (got && sig) {
        // A shorter setting leaves the rest of the signature 0xFF.
        const UL n = UL(got) < sizeof m_Signature ? UL(got) : UL(sizeof m_Signature);
        if (sig[0] != 0xFF)
            Postf("BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x", int(m_ChipIdSector), sig[0],
                  n > 1 ? sig[1] : 0xFF, n > 2 ? sig[2] : 0xFF, n > 30 ? sig[30] : 0xFF);
        std::memcpy(m_Signature, sig, n);
        api->MemFree(sig);
        if (m_ChipIdProgramming != 0) m_ChipIdProgramming = 2;
    }
}

void ImxBootArea::Initialize() {
    ReadSettings();
    Postf(m_boot.buildLine, __DATE__, __TIME__, int(m_FwStartBlock), unsigned(m_FcbCopies), unsigned(m_DbbtCopies),
          unsigned(m_DbbtCreate), int(m_ChipIdProgramming), int(m_ChipIdSector), int(DebugLevel()));
    BadBlockMgr::Initialize();
    if (!m_coder->Fits(m_page_sz_bytes)) {
        char msg[100];
        std::snprintf(msg, sizeof msg, "A page of %u bytes cannot hold the boot pages' ECC fields.",
                      unsigned(m_page_sz_bytes));
        Raise(553, __LINE__, m_boot.file, msg);
        return;
    }
    m_coder->SetUp();
    // The encoder against its known answer, before any page relies on it.
    if (!m_coder->KnownAnswer()) {
        Raise(552, __LINE__, m_boot.file, m_boot.texts.dbbtGenerationError);
        return;
    }
    AllocateBuffers();
    m_DbbtPage = m_boot.startPageSetting && m_pages_per_blk ? m_DbbtStartPage % m_pages_per_blk : 0;
    if (m_DbbtCreate != 0 && m_DbbtPage + 4 >= m_pages_per_blk) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "%s %u puts the DBBT table page beyond the %u pages of a block.",
                      m_boot.startPageSetting ? m_boot.startPageSetting : "DBBT page", unsigned(m_DbbtStartPage),
                      unsigned(m_pages_per_blk));
        Raise(553, __LINE__, m_boot.file, msg);
        return;
    }
    if (m_DbbtCreate != 0) LoadTemplate();
    m_readback.Allocate(__LINE__, m_boot.texts.malloc);
    if (m_boot.endFirst) ReadPartitionsEndFirst();
    else ReadPartitions();
    // The boot partition stays in place, and the second one too when it holds the DBBT copies.
    m_frame.m_rule.inPlaceBelow = m_DbbtCreate != 0 ? 2 : 1;
    m_DbbtLimitBlock = 0;
    if (m_DbbtLastPartition != 0) {
        if (m_DbbtLastPartition > 16 || !m_frame.IsPartitionUsed(m_DbbtLastPartition - 1)) {
            char msg[120];
            std::snprintf(msg, sizeof msg,
                          "iMX DBBT last partition included in DBBT is %u; it must name a partition in use (1 to 16).",
                          unsigned(m_DbbtLastPartition));
            Raise(553, __LINE__, m_boot.file, msg);
            return;
        }
        m_DbbtLimitBlock = m_frame.m_PartEnd[m_DbbtLastPartition - 1];
    }
    if (m_ChipIdProgramming != 0) {
        if (m_ChipIdSector >= m_dev_blocks) {
            char msg[120];
            std::snprintf(msg, sizeof msg, "ChipID-Sector %u lies beyond the device's %u blocks.",
                          unsigned(m_ChipIdSector), unsigned(m_dev_blocks));
            Raise(553, __LINE__, m_boot.file, msg);
            return;
        }
        m_flashapi_p->BlockEnableSet(1, m_ChipIdSector, 1);
        Postf(m_boot.texts.chipIdEnabled, int(m_ChipIdSector));
    }
    m_flashapi_p->BlockEnableCommit();
    m_frame.AllocMaps(m_boot.texts.malloc);
    m_frame.BuildMarks();
}

void ImxBootArea::AllocateBuffers() {
    const UL P = m_page_sz_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pages.Get(s, P, __LINE__, m_boot.texts.malloc)) return;
        if (!m_DbbtPages.Get(s, P, __LINE__, m_boot.texts.malloc)) return;
        if (!m_TablePages.Get(s, P, __LINE__, m_boot.texts.malloc)) return;
    }
    if (!m_pTemplate) {
        m_pTemplate = static_cast<UC*>(m_flashapi_p->MemAlloc(P));
        if (!m_pTemplate) {
            Raise(553, __LINE__, m_boot.file, m_boot.texts.malloc);
            return;
        }
    }
    std::memset(m_pTemplate, 0, P);
}

void ImxBootArea::LoadTemplate() {
    const UL P = m_page_sz_bytes;
    const u64 offset = m_boot.startPageSetting ? u64(m_DbbtStartPage) * P : u64(m_FcbCopies) * m_pages_per_blk * P;
    dbgprintf(m_boot.loadLine, int(P), unsigned(offset));
    u8* dst = m_pTemplate;
    if (offset > 0xFFFFFFFFu || m_flashapi_p->ImageBufGet(u32(offset), &dst, P) != P) {
        Raise(553, __LINE__, m_boot.file, "ImageBufGet failed");
        return;
    }
    if (std::memcmp(m_pTemplate + m_boot.format.signatureAt, kDbbt, 4) != 0)
        Raise(553, __LINE__, m_boot.file, m_boot.texts.badTemplate);
}

bool ImxBootArea::CheckPartition(UL p) {
    const imxboot::Texts& t = m_boot.texts;
    const UL dev = m_dev_blocks;
    const UL start = m_frame.m_PartStart[p], end = m_frame.m_PartEnd[p], length = m_frame.m_PartLength[p];
    if (end == kAllOnes) return true;
    // Each check posts its line before it raises.
    if (end < start) {
        Postf(t.startAfterEndLine, unsigned(p), int(dev), int(start), int(end));
        Raise(553, __LINE__, m_boot.file, t.startAfterEnd);
    } else if (end - start + 1 < length) {
        Postf(t.lengthLine, unsigned(p), int(dev), int(start), int(end));
        Raise(553, __LINE__, m_boot.file, "Partition length exceeds partition size.");
    } else if (p > 0 && start <= m_frame.m_PartEnd[p - 1]) {
        Raise(553, __LINE__, m_boot.file, t.overlap);
    } else {
        return true;
    }
    return false;
}

void ImxBootArea::ReadPartitions() {
    const UL dev = m_dev_blocks;
    auto check = [this, dev](UL p) {
        const UL end = m_frame.m_PartEnd[p];
        if (end != kAllOnes && end >= dev) {
            Postf("Partition Table Error: Partition End Address exceeds device size %x  %d %d ", unsigned(p), int(dev),
                  int(end));
            Raise(553, __LINE__, m_boot.file, "Partition End Address exceeds device size.");
            return;
        }
        CheckPartition(p);
    };
    mpf::SettingChecks none;
    none.endAtDevice = true;
    m_frame.ReadPartitions(m_frame.m_rule.names, none, {}, check);
    const UL last = m_frame.PrevUsed(m_frame.Count());
    m_frame.m_UsedPartitions = last == kAllOnes ? 0 : last + 1;
}

void ImxBootArea::ReadPartitionsEndFirst() {
    // The engine refuses an End at or beyond the device as each partition is read.
    mpf::SettingChecks checks;
    checks.endAtDevice = true;
    m_frame.ReadPartitions(m_frame.m_rule.names, checks);
    for (UL p = 0; p < m_frame.Count(); ++p)
        if (!CheckPartition(p)) return;
    const UL last = m_frame.PrevUsed(m_frame.Count());
    m_frame.m_UsedPartitions = last == kAllOnes ? 0 : last + 1;
}

void ImxBootArea::SwapForBus(UC* page) const {
    if (m_bytes_per_word == 2) SwapEndianBuff(page, m_page_sz_bytes);
}

UL ImxBootArea::MaxEntries() const {
    const UL end = m_coder->EntriesEnd(), at = m_boot.format.entriesAt;
    return end > at ? (end - at) / 4 : 0;
}

UL ImxBootArea::DbbtCount(int s) const {
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL listed = list ? m_BadBlkListed[s] : 0;
    if (m_DbbtLastPartition == 0) return listed;
    UL n = 0;
    for (UL i = 0; i < listed; ++i)
        if (list[i].block <= m_DbbtLimitBlock) ++n;
    return n;
}

void ImxBootArea::ComputeCheckSum_IMX28(const UC* page, UC* output, UL first, UL count) {
    imx28::ComputeCheckSum_IMX28(page, output, first, count);
    if (DebugLevel() > 1)
        Postf(m_boot.texts.checkSumLine, unsigned(bo::load_le32(output)), output[0], output[1], output[2], output[3]);
    if (DebugLevel() <= 2) return;
    auto at = [&](UL i) { return i < m_page_sz_bytes ? unsigned(page[i]) : 0u; };
    for (UL k = first; k < first + count; k += 10)
        Postf(m_boot.texts.parityLine, 0u, at(k), at(k + 1), at(k + 2), at(k + 3), at(k + 4), at(k + 5), at(k + 6),
              at(k + 7), at(k + 8), at(k + 9), at(k + 10), at(k + 11), at(k + 12), at(k + 13), at(k + 14), at(k + 15));
}

void ImxBootArea::CheckFcb(UL block, UL page, const UC* fcb) {
    if (!fcb) return;
    UC sum[4];
    ComputeCheckSum_IMX28(fcb, sum, 16, 508);
    if (std::memcmp(sum, fcb + 12, 4) != 0) return;  // programmed as it is, not verified
    FcbVerified() = 1;
    Postf(m_boot.fcbSumLine, int(block), int(page), unsigned(m_page_sz_bytes), sum[0], sum[1], sum[2], sum[3]);
    for (UL i = 0; i < 512; ++i) {
        const UC want = imx::Hamming13_8Parity(fcb[12 + i]);
        if (fcb[524 + i] == want) continue;
        Postf(m_boot.fcbEccLine, int(block), int(page), unsigned(m_page_sz_bytes), fcb[524 + i], want);
        Raise(552, __LINE__, m_boot.file, "FCB ECC error in Image!");
        return;
    }
    Postf(m_boot.fcbVerifiedLine, int(block), int(page), unsigned(m_page_sz_bytes));
}

void ImxBootArea::CreateDBBTPage() {
    const u32 began = ose::clock_us();
    const imxboot::Format& f = m_boot.format;
    const UL P = m_page_sz_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* dbbt = m_DbbtPages[s];
        UC* table = m_TablePages[s];
        if (!dbbt || !table || !m_pTemplate) continue;
        const UL n = DbbtCount(s);
        std::memcpy(dbbt, m_pTemplate, P);
        if (std::memcmp(dbbt + f.signatureAt, kDbbt, 4) != 0) {
            Raise(552, __LINE__, m_boot.file, m_boot.texts.dbbtSignatureError);
            return;
        }
        if (n > MaxEntries()) {
            // The entries would run into the first ECC field.
            std::memset(table, 0xFF, P);
            FailSocketf(s, "Too many bad blocks (%u) for the DBBT table page on DUT%d", unsigned(n),
                        int(SocketNumChange(UL(s) + 1)));
            continue;
        }
        BuildDbbt(dbbt, n);
        BuildTable(s, table, n);
    }
    if (m_boot.timingLine) dbgprintf(m_boot.timingLine, int((ose::clock_us() - began) / 1000));
}

void ImxBootArea::BuildDbbt(UC* dbbt, UL n) {
    const imxboot::Format& f = m_boot.format;
    const UL P = m_page_sz_bytes, M = m_mainarea_sz_bytes;
    if (f.templateOnly) {
        bo::store_le32(dbbt + f.pagesAt, u32((u64(4) * n + M - 1) / M));
    } else if (f.checksummed) {
        bo::store_le32(dbbt + f.dbbtCountAt, n);
        bo::store_le32(dbbt + f.pagesAt, u32(4 * u64(n) / 2048 + 1));
        ComputeCheckSum_IMX28(dbbt, dbbt + 10, 14, 508);
    } else {
        std::memset(dbbt + 10, 0, 4);
        const UC version[4] = {0, 0, 0, 1};
        std::memcpy(dbbt + f.versionAt, version, 4);
        bo::store_le32(dbbt + f.pagesAt, u32((u64(4) * n + M - 1) / M));
    }
    m_coder->EncodePage(dbbt, P);
    if (PagesGenerated()++ == 0 && m_boot.texts.dbbtPageLine) {
        UL k = 0;
        const UC* e = m_coder->LastCode(dbbt, P, k);
        Postf(m_boot.texts.dbbtPageLine, 0, dbbt[10], dbbt[11], dbbt[12], dbbt[13], e[0], e[1], e[2], e[3], e[4], e[5],
              e[6], e[7], e[8], e[9], e[10], e[11], e[12]);
    }
    SwapForBus(dbbt);
}

void ImxBootArea::BuildTable(int s, UC* table, UL n) {
    const imxboot::Format& f = m_boot.format;
    const UL P = m_page_sz_bytes;
    if (f.checksummed) {
        std::memset(table, 0x00, P);
        std::memset(table + 1, 0xFF, 9);
    } else {
        std::memset(table, 0xFF, P);
        if (n == 0) {
            // Erased, and without ECC unless the format codes it.
            if (f.codeEmptyTable) m_coder->EncodePage(table, P), SwapForBus(table);
            return;
        }
        table[0] = 0x00;
    }
    if (m_mainarea_sz_words < P) table[m_mainarea_sz_words] = 0xFF;
    std::memset(table + f.reservedAt, 0, 4);
    bo::store_le32(table + f.countAt, n);
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    for (UL i = 0, k = 0; list && i < m_BadBlkListed[s] && k < n; ++i) {
        if (m_DbbtLastPartition != 0 && list[i].block > m_DbbtLimitBlock) continue;
        bo::store_le32(table + f.entriesAt + 4 * k++, list[i].block);
    }
    m_coder->EncodePage(table, P);
    SwapForBus(table);
}

void ImxBootArea::BuildDbbtTable(int s, UL n) {
    if (UC* table = m_TablePages[s]) BuildTable(s, table, n);
}

void ImxBootArea::BuildChipIdPages(UL block, UL page, const UC* image, u16 active) {
    Postf(m_boot.texts.chipIdBlk, int(block), int(m_ChipIdProgramming), m_Signature[0], m_Signature[1],
          unsigned(active));
    const UL P = m_page_sz_bytes;
    const bool given = !(m_Signature[0] == 0xFF && m_Signature[1] == 0xFF);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pages.CopyOf(s, image, P);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* b = m_pages[s];
        if (!(active & (1u << s)) || !b) continue;
        if (given) std::memcpy(b, m_Signature, 32);
        bool erased = true;
        for (UL i = 0; i < 32; ++i) erased = erased && b[i] == 0xFF;
        if (!erased) {
            Postf(m_boot.texts.chipIdRelocated, int(block), int(page), 10, b[0], b[1], b[2], b[3]);
            std::memmove(b + 10, b, 32);
            std::memset(b, 0xFF, 10);
            m_coder->EncodePage(b, P);
            ++PagesGenerated();
            UL k = 0;
            const UC* e = m_coder->LastCode(b, P, k);
            Postf(m_boot.texts.cidLine, int(block), int(page), b[10], b[11], b[12], b[13], b[14], b[15], b[16], b[17],
                  b[18], b[19], b[20], b[21], e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11],
                  e[12]);
        }
        SwapForBus(b);
    }
}

void ImxBootArea::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    const UC* image = buf[0];
    if (block < m_FwStartBlock) {
        if (block < m_FcbCopies) {
            if (block == 0 && page == 0) CheckFcb(block, page, image);
        } else if (m_DbbtCreate != 0 && (page == m_DbbtPage || page == m_DbbtPage + 4)) {
            (page == m_DbbtPage ? m_DbbtPages : m_TablePages).HandOutTo(mode, buf, 0xF, __LINE__, m_boot.texts.malloc);
        }
    } else if (m_boot.chipIdPage && block == m_ChipIdSector && page == 0 && FcbVerified() != 0 &&
               m_ChipIdProgramming != 0 && image) {
        const u16 active = ActiveSockets();
        BuildChipIdPages(block, page, image, active);
        m_pages.HandOutTo(mode, buf, active, __LINE__, m_boot.texts.malloc);
    } else {
        ImagePagePlan(block, page, image, mode, buf);
    }
    Withhold(block, image, mode, buf, [&](int s) {
        if (DebugLevel() != 0 && page == 0 && block < m_FwStartBlock && m_boot.texts.deviceBadIgnored)
            Postf(m_boot.texts.deviceBadIgnored, unsigned(4 - s), unsigned(block));
    });
}

void ImxBootArea::KeepPartitionsInside(UL* map) const {
    for (UL p = m_frame.m_rule.inPlaceBelow; p < m_frame.Count(); ++p) {
        if (!m_frame.IsPartitionUsed(p)) continue;
        const UL end = m_frame.m_PartEnd[p];
        for (UL l = m_frame.m_PartStart[p]; l <= end && l < m_dev_blocks; ++l)
            if (map[l] != kAllOnes && map[l] > end) map[l] = kAllOnes;
    }
}

void ImxBootArea::ResetWithheld() {
    for (auto& said : m_Withheld) said.assign(m_dev_blocks, false);
}

void ImxBootArea::Withhold(UL block, const UC* image, DATA_MODE_E& mode, UC** buf,
                           const std::function<void(int s)>& onBad) {
    bool had[MAX_SOCKET_NUM];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) had[s] = buf[s] == image && image;
    // A block without a physical block, or on a socket's bad block (the boot
    // partitions stay in place), goes nowhere there.
    m_frame.WithholdUnmapped(block, mode, buf);
    m_frame.WithholdOnBad(block, mode, buf, onBad);
    bool data = false;
    for (UL i = 0; image && i < m_page_sz_bytes && !data; ++i) data = image[i] != 0xFF;
    if (!data || block >= m_dev_blocks) return;
    const u16 active = ActiveSockets();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!had[s] || buf[s] || !(active & (1u << s))) continue;
        std::vector<bool>& said = m_Withheld[s];
        if (said.size() != m_dev_blocks) said.assign(m_dev_blocks, false);
        if (said[block]) continue;
        said[block] = true;
        UL phys[MAX_SOCKET_NUM];
        m_frame.Translate(block, phys);
        Postf("Image block %u holds data and is not programmed on DUT%d: %s", unsigned(block),
              int(SocketNumChange(UL(s) + 1)),
              phys[s] == kAllOnes ? "its partition has no block left for it" : "its block is bad");
    }
}

int ImxBootArea::BadBlocksReadNotify() {
    const int result = m_frame.BadBlocksReadNotify();
    if (result != 0) return result;
    ResetWithheld();
    FcbVerified() = 0;
    PagesGenerated() = 0;
    if (m_DbbtCreate != 0) CreateDBBTPage();
    if (DebugLevel() > 1) m_frame.Trace();
    return 0;
}

// ---- the DBBT read back ----

int ImxBootArea::BB_InitialHandleBBMark() {
    m_readback.Begin();
    for (auto& c : m_DbbtTableCount) c = 0;
    m_DbbtFound = m_TableRead = 0;
    return 1;
}

int ImxBootArea::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index >= kQueries) return 0;
    block = 4 + index / 4;
    // Pages 0 to 4 from the DBBT page, where the DBBT and its table page are written.
    page = int(m_DbbtPage + 4 < m_pages_per_blk ? m_DbbtPage : 0) + index % 5;
    if (DebugLevel() > m_boot.tableQueryAbove) Postf(m_boot.texts.tableQuery, index, block, page);
    return 1;
}

void ImxBootArea::ReadBack(int s, int index, const UC* p) {
    const imxboot::Format& f = m_boot.format;
    const UL page = UL(index % 5);
    const int dut = 4 - s;
    if (!(m_DbbtFound & (1u << s))) {
        if (page != 0 || std::memcmp(p + f.signatureAt, kDbbt, 4) != 0) return;
        m_DbbtFound = u16(m_DbbtFound | (1u << s));
        ++m_readback.m_TableFoundIndex;
        const UL at = f.checksummed ? f.dbbtCountAt : f.pagesAt;
        m_DbbtTableCount[s] = bo::load_le32(p + at);
        if (DebugLevel() != 0 && index < 5)
            Postf(m_boot.texts.signatureFound, dut, index, unsigned(at), unsigned(m_DbbtTableCount[s]));
        return;
    }
    if (m_DbbtTableCount[s] == 0 || (m_TableRead & (1u << s)) || page != 4) return;
    const UL n = bo::load_le32(p + f.countAt);
    if (DebugLevel() > 1)
        Postf(m_boot.texts.searchingTable, dut, index, unsigned(m_DbbtTableCount[s]), p[f.countAt], p[f.countAt + 1],
              p[f.countAt + 2], p[f.countAt + 3]);
    static constexpr UC kZero[4] = {};
    if ((f.tableByte0 && p[0] != 0) || std::memcmp(p + f.reservedAt, kZero, 4) != 0 || n > MaxEntries()) return;
    if (f.checksummed) {
        // Bytes 1..9 erased, and the count the DBBT page gave.
        for (UL i = 1; i < 10; ++i)
            if (p[i] != 0xFF) return;
        if (n != m_DbbtTableCount[s]) return;
    }
    m_TableRead = u16(m_TableRead | (1u << s));
    Postf(m_boot.tableFoundLine, dut, index, unsigned(n));
    for (UL k = 0; k < n; ++k) {
        const UL b = bo::load_le32(p + f.entriesAt + 4 * k);
        if (DebugLevel() > m_boot.tablesHereAbove)
            Postf(m_boot.texts.tablesHere, unsigned(dut), unsigned(s), int(n), int(k), int(b));
        m_readback.MarkBad(s, b);
    }
}

int ImxBootArea::AnalyzeTablePage(int index, US** data) {
    if (DebugLevel() != 0 && index == 0) Postf(m_boot.texts.searchingFirst, 0, kQueries, unsigned(m_mainarea_sz_words));
    if (DebugLevel() > 2 && index >= 0 && index < 10)
        Postf(m_boot.texts.searchingEach, index, unsigned(m_dev_blocks), unsigned(m_mainarea_sz_words));
    if (index < 0 || index >= kQueries) return 0;
    if (m_bytes_per_word != 1 && m_bytes_per_word != 2) {
        Raise(553, __LINE__, m_boot.file, m_boot.texts.flexmemcpy);
        return 0;
    }
    const u16 active = ActiveSockets();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !data || !data[s]) continue;
        const UC* p = m_readback.CopyOut(s, data[s]);
        if (!p) continue;
        p = m_coder->ReadView(p, UL(index % 5));
        if (DebugLevel() > 1) {
            const UL at = m_boot.format.signatureAt;
            Postf(m_boot.texts.dutLine, 4 - s, index, unsigned(m_mainarea_sz_words), unsigned(active), unsigned(s),
                  unsigned(at), p[at], p[at + 1], p[at + 2], p[at + 3]);
        }
        ReadBack(s, index, p);
    }
    return 1;
}

int ImxBootArea::BB_GetBadBlockInfo(UC* info) {
    if (!info || m_DbbtFound == 0 || !m_readback.m_BadBlockInfo_p) return 0;
    const u16 active = ActiveSockets();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || (m_DbbtFound & (1u << s))) continue;
        Postf(m_boot.mixedLine, unsigned(4 - s), 1u << s, unsigned(m_readback.m_TableFoundIndex));
        m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, UC(1u << s), 0x4242, 1);
    }
    std::memcpy(info, m_readback.m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

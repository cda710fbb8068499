#include "soc_boot/BBMgr_Skip_MX51.h"

#include <cstring>

#include "BchCodes.h"
#include "LM_Phapi.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad Block Marker Offset", "Special BB Mark Valid"};

static const char* const kFile = "..\\BBMgr_Skip_MX51";

namespace {
constexpr UC kBadt[4] = {0x42, 0x41, 0x44, 0x54};  // "BADT"
constexpr UL kSector = 538;                        // 512 data bytes and 26 spare bytes
constexpr UL kCovered = 524;                       // bytes of a sector under its code
constexpr UC kField40[4] = {0x02, 0x00, 0x00, 0xCB};
constexpr UL kSignature = 0x400DB1B1;  // B1 B1 0D 40 little-endian
}  // namespace

bool BBMgr_Skip_MX51::CompareWordOutOfWorkspace(UL word, UL offset) const {
    return bo::load_le32(m_ws.m_WorkSpace_p + offset) == word;
}

BBMgr_Skip_MX51::BBMgr_Skip_MX51(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_MainBytes(m_bytes_per_word * m_mainarea_sz_words),
      m_SpareBytes(m_bytes_per_word * m_spare_sz_words),
      m_PageBytes(m_MainBytes + m_SpareBytes),
      m_BlockBytes(m_pages_per_blk * m_PageBytes),
      m_ws(*this, kFile, {kWorkSpaceBytes, 26, 4}),
      m_mark(*this, kFile, 0),
      m_PageBuf_p{},
      m_BbtBlock(imxws::kNone) {
    dbgprintf("page pattern: %d + %d\n", int(m_MainBytes), int(m_SpareBytes));
    UL v = 0;
    if (!m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) || (v != 0 && v != 2 && v != 3)) return;
    if (m_mainarea_sz_words != 4096) {
        Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        return;
    }
    m_BadBlkmarkOffset = v == 0 ? 0 : v == 2 ? 96 : 183;
}

BadBlockMgr* BBMgr_Skip_MX51::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_MX51>(p); }

void BBMgr_Skip_MX51::Initialize() {
    BadBlockMgr::Initialize();
    if (m_MainBytes != 4096 || m_SpareBytes != 224) {
        dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
    m_ws.AllocMaps();
    // Blocks between the image body and the work space are left out; D - 4
    // and the body keep the host's selection.
    const UL d = m_dev_blocks, m = m_BlkBadMax;
    for (UL b = 0; b < d; ++b) {
        if (b + m + 4 > d && b + 4 < d) m_flashapi_p->BlockEnableSet(1, b, 0);
        else if (b + 4 > d) m_flashapi_p->BlockEnableSet(1, b, 1);
    }
    m_flashapi_p->BlockEnableCommit();
    m_ws.ReadTemplate();
    if (!m_ws.m_WorkSpace_p) return;
    if (!CompareWordOutOfWorkspace(kSignature, 0)) {
        m_flashapi_p->EvtLogPost("Wrong HKT Signature in data file");
        dbgprintf("Wrong HKT Signature.\n");
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
    m_ws.ReadEntries([this](UL j) {
        if (j >= 1 && m_ws.m_WsEntry[j].block == 0 && m_ws.m_WsEntry[j - 1].block != 0)
            m_BbtBlock = m_ws.m_WsEntry[j - 1].block;
    });
    BuildMarkDesc();
    for (auto& b : m_PageBuf_p) {
        if (b) continue;
        b = static_cast<UC*>(m_flashapi_p->MemAlloc(m_PageBytes));
        if (!b) {
            Raise(553, __LINE__, kFile, "No Enough memory allocated\n");
            return;
        }
    }
}

void BBMgr_Skip_MX51::BuildMarkDesc() {
    using namespace SpecialBBMarkDesc;
    if (m_mark.m_SpecialBBMark_p) return;
    UL valid = 0, offset = 0;
    if (!m_flashapi_p->SFValueGet("Special BB Mark Valid", &valid)) valid = 0;
    if (!m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset)) offset = 0;
    const US code = m_mark.ByWidth(BBMARK_POS_HIGH, BBMARK_POS_WORD, "device data width specified neither 16 nor 8!?");
    if (valid) m_mark.CheckMarkOffset(offset, kMarkEntries, __LINE__);
    if (!m_mark.NewMarkDesc(kMarkEntries, 0, true, "No Enough memory allocated\n")) return;
    m_mark.SetMark(0, code);
    if (m_mainarea_sz_words == (m_bytes_per_word == 1 ? 512u : 256u)) m_mark.SetMark(5, code);
    if (valid) m_mark.SetMark(offset, code);
}

void BBMgr_Skip_MX51::BlockNumTranslate(UL block, UL* phys) { m_ws.Translate(block, phys); }

UL BBMgr_Skip_MX51::NumBlocksProgGet() { return m_dev_blocks; }

UL BBMgr_Skip_MX51::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MX51::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (m_ws.IsCopyPage(block, page)) {
        m_ws.CopyPages(page, mode, buf);
        return;
    }
    if (!HasBadtPage() || block != m_BbtBlock || page != 0) return;
    const UC* image = buf[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = BadtPage(s, image);
}

UC* BBMgr_Skip_MX51::BadtPage(int s, const UC* image) {
    UC* page = m_PageBuf_p[s];
    const UL n = m_BadBlkListed[s];
    if (!page || n == 0) return const_cast<UC*>(image);
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    if (!(LM_Phapi::ActiveDUTMaskGet() & (1u << s))) return nullptr;  // out of the job
    std::memcpy(page, image, m_PageBytes);
    if (std::memcmp(page, kBadt, 4) != 0) {
        FailSocketf(s, "BBT Signature is not correct in SKT%d", int(SocketNumChange(UL(s) + 1)));
        return nullptr;
    }
    bo::store_le32(page + 4, n);
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    for (UL k = 0; list && k < n && k < kBadtEntries; ++k) bo::store_le32(page + 8 + 4 * k, list[k].block);
    Mx51Bch8Ecc14::ECC_Skip_MX51_14BYTE(page, page + kCovered);
    return page;
}

void BBMgr_Skip_MX51::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_ws.FreshCopies();
}

int BBMgr_Skip_MX51::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    if (m_ws.Build([](int, UC* copy) {
            std::memcpy(copy + 40, kField40, 4);
            bo::store_le32(copy + 56, 1);
            bo::store_le32(copy + 60, 1);
            Mx51Bch8Ecc14::ECC_Skip_MX51_14BYTE(copy, copy + kCovered);
            Mx51Bch8Ecc14::ECC_Skip_MX51_14BYTE(copy + kSector, copy + kSector + kCovered);
        }))
        return 1;
    // A list longer than the BADT page holds would reach the boot loader cut short.
    if (!HasBadtPage() || !m_flashapi_p->BlockEnableGet(1, m_BbtBlock)) return 0;
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_BadBlkListed[s] > kBadtEntries &&
            !FailSocketf(s, "Too many bad blocks for the BADT page on SKT%d (%d bad blks)",
                         int(SocketNumChange(UL(s) + 1)), int(m_BadBlkListed[s])))
            return 1;
    return 0;
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
    for (auto& b : m_PageBuf_p) {
        if (b) m_flashapi_p->MemFree(b);
        b = nullptr;
    }
}

BBM_REGISTER_SCHEME("Skip_MX51", 0xb1, "..\\BBMgr_Skip_MX51", &BBMgr_Skip_MX51::Construct)

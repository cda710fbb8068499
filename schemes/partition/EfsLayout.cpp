#include "EfsLayout.h"

#include <cstdio>
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"EFS: Boot/Code Partition Size", "EFS: Device Start block",
                                                  "EFS: Image Start block"};

namespace efs {

namespace {
constexpr const char* kDevStart = "EFS: Device Start block";
constexpr const char* kImgStart = "EFS: Image Start block";
constexpr const char* kCodeSize = "EFS: Boot/Code Partition Size";
}  // namespace

EfsLayout::EfsLayout(BadBlockMgr& owner, const char* file)
    : m_ImgFSStart(1023),
      m_DevFSStart(1023),
      m_PadBudget(0),
      m_CodeSize(900),
      m_SettingNames{kDevStart, kImgStart, kCodeSize},
      m_owner(owner),
      m_file(file),
      m_mpf(owner, file, 0) {}

void EfsLayout::Initialize() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    UL v = 0;
    if (api->SFValueGet(m_SettingNames[0], &v)) m_DevFSStart = v;
    if (api->SFValueGet(m_SettingNames[1], &v)) m_ImgFSStart = v;
    if (api->SFValueGet(m_SettingNames[2], &v)) m_CodeSize = v;
    if (m_DevFSStart < m_ImgFSStart) {
        m_owner.Raise(553, __LINE__, m_file, "Device FS start is less than the Image FS start.");
        return;
    }
    // A code partition beyond the image's FS start would run into the FS and
    // leave no padding budget.
    if (m_CodeSize > m_ImgFSStart) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "%s %u exceeds %s %u.", m_SettingNames[2], unsigned(m_CodeSize),
                      m_SettingNames[1], unsigned(m_ImgFSStart));
        m_owner.Raise(553, __LINE__, m_file, msg);
        return;
    }
    m_PadBudget = m_DevFSStart - m_CodeSize;
    m_mpf.AllocHostMaps(m_mpf.m_dwBlockMap, m_owner.m_dev_blocks);
    for (UL i = m_CodeSize; i < m_ImgFSStart; ++i) api->BlockEnableSet(1, i, 0);
    api->BlockEnableCommit();
}

int EfsLayout::BadBlocksReadNotify(Checks checks, bool mapGap) {
    int result = m_owner.BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
        const UL n = list ? m_owner.m_BadBlkListed[s] : 0;
        const auto badAt = [list](UL i) { return list[i].block; };
        const int shown = int(BadBlockMgr::SocketNumChange(UL(s) + 1));
        const UL beforeFs = PartitionEngine::CountInRange(badAt, n, 0, m_DevFSStart);
        const char* padding =
            "There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n";
        bool ok = true;
        if (checks == CHECKS_6280) {
            if (n > m_owner.m_BlkBadMax || n > m_PadBudget)
                ok = m_owner.FailSocketf(s, "Reserved block array too small, need:%d blocks on DUT%d \n", int(n),
                                         shown);
            else if (beforeFs > m_PadBudget) ok = m_owner.FailSocketf(s, padding, int(m_PadBudget), shown);
        } else if (n > m_owner.m_BlkBadMax) {
            ok = m_owner.FailSocketf(s, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(n), shown,
                                     int(m_owner.m_BlkBadMax));
        } else if (checks == CHECKS_EFS && PartitionEngine::CountInRange(badAt, n, m_DevFSStart, m_DevFSStart)) {
            ok = m_owner.FailSocketf(s, "Device FS Start block is bad on DUT %d.", shown);
        } else if (beforeFs > m_PadBudget) {
            ok = m_owner.FailSocketf(s, padding, int(m_PadBudget), shown);
        }
        if (!ok) result = 1;
    }
    if (result == 0) MapBlocks(mapGap);
    return result;
}

// The walks write only entries of the map (m_dev_blocks): logical blocks the
// settings put beyond the part have none.
void EfsLayout::MapBlocks(bool mapGap) {
    const UL dev = m_owner.m_dev_blocks;
    const UL prog = m_owner.NumBlocksProgGet();
    const UL fsEnd = prog < dev ? prog : dev;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_mpf.m_dwBlockMap[s];
        if (!map) continue;
        for (UL b = 0; b < dev; ++b) map[b] = kAllOnes;
        const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
        const UL n = list ? m_owner.m_BadBlkListed[s] : 0;
        const auto badAt = [list](UL i) { return list[i].block; };
        const auto same = [](UL q) { return q; };
        // The code partition, and with mapGap its walk on through the gap.
        const UL walked = mapGap ? m_ImgFSStart : m_CodeSize;
        const UL codeEnd = walked < dev ? walked : dev;
        if (codeEnd > 0) m_mpf.SkipWalkFrom(map, 0, codeEnd - 1, 0, 0, badAt, n, false, same);
        // A gap block that reaches the FS start is not used.
        for (UL k = m_CodeSize; mapGap && k < codeEnd; ++k) {
            if (map[k] != kAllOnes && map[k] < m_DevFSStart) continue;
            m_owner.m_flashapi_p->BlockEnableSet(0, k, 0);
            map[k] = kAllOnes;
        }
        if (m_ImgFSStart < fsEnd)
            m_mpf.SkipWalkFrom(map, m_ImgFSStart, fsEnd - 1, m_DevFSStart, m_DevFSStart, badAt, n, false, same);
    }
}

void EfsLayout::Translate(UL block, UL* phys) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL* map = m_mpf.m_dwBlockMap[s];
        const auto entry = [&](UL b) { return map && b < m_owner.m_dev_blocks ? map[b] : kAllOnes; };
        phys[s] = entry(block);
        if (phys[s] == kAllOnes && InGap(block)) phys[s] = entry(m_ImgFSStart - 1);
    }
}

}  // namespace efs

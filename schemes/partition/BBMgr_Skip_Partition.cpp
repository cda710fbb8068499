// "Skip with Partition style": the SMP partition skip scheme, and the steps
// its relatives share (the boot partition, the special range).
#include "BBMgr_Skip_Partition.h"

#include <cstdio>
#include <cstring>
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"SWP: Special Range End Block", "SWP: Special Range Start Block"};

namespace smp {

void SelectBootPartition(PartitionEngine& mpf, BadBlockMgr& owner, UL count) {
    if (count == 0) return;
    FlashProgAPI* api = owner.m_flashapi_p;
    const UL start = mpf.m_PartStart[0], end = mpf.m_PartEnd[0];
    for (u64 b = start; b < end; ++b) api->BlockEnableSet(1, UL(b), 1);
    api->BlockEnableSet(1, end, 0);
    mpf.m_PartLength[0] = mpf.m_PartSize[0] - 1;
}

UC* CopyFirstImageBlock(BadBlockMgr& owner, const char* file) {
    FlashProgAPI* api = owner.m_flashapi_p;
    const u64 bytes = u64(owner.m_pages_per_blk) * owner.m_page_sz_bytes;
    u8* space = nullptr;
    const UL room = api->WorkSpaceGet(&space);
    char msg[160];
    if (!space || room < bytes) {
        std::snprintf(msg, sizeof msg, "The work space (%u bytes) does not hold one image block (%llu bytes).",
                      unsigned(room), static_cast<unsigned long long>(bytes));
        owner.Raise(545, __LINE__, file, msg);
        return nullptr;
    }
    u8* data = space;
    const UL got = api->ImageBufGet(0, &data, UL(bytes));
    if (got < bytes || !data) {
        std::snprintf(msg, sizeof msg, "The image's first block could not be read (%u of %llu bytes).", unsigned(got),
                      static_cast<unsigned long long>(bytes));
        owner.Raise(552, __LINE__, file, msg);
        return nullptr;
    }
    if (data != space) std::memmove(space, data, size_t(bytes));
    return space;
}

void ReadSpecialRange(BadBlockMgr& owner, const char* file, US line, UL& start, UL& end) {
    FlashProgAPI* api = owner.m_flashapi_p;
    if (!api->SFValueGet("SWP: Special Range Start Block", &start)) start = 509;
    if (!api->SFValueGet("SWP: Special Range End Block", &end)) end = 3708;
    if ((end - start + 1) & 1) owner.Raise(553, line, file, "The special Range must have even number of blocks!");
}

void RefuseOddPairs(BadBlockMgr& owner, const PartitionEngine& mpf, const char* file, UL count, UL start, UL end) {
    for (UL p = 0; p < count; ++p) {
        if (!mpf.IsPartitionUsed(p) || !InRange(mpf, p, start, end) || !(mpf.m_PartSize[p] & 1)) continue;
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "Partition %d (blocks %u to %u) lies in the special range, laid out by pairs, with an odd "
                      "number of blocks.",
                      int(p), unsigned(mpf.m_PartStart[p]), unsigned(mpf.m_PartEnd[p]));
        owner.Raise(553, __LINE__, file, msg);
        return;
    }
}

}  // namespace smp

template class BBMgr_SmpSkip<BBMgr_SkipMPF_Rule>;

BBM_REGISTER_SCHEME("Skip with Partition style", 0x42, "..\\BBMgr_Skip_Partition", &BBMgr_SkipMPF::Construct)

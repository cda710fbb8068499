// StdNand: the scheme's pre-program blocks, free-page skipping and the check
// that the image carries no bad-block mark in a mark page.
#include <cstdio>
#include <cstring>

#include "HostBuffer.h"
#include "LM_Phapi.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "TestReset.h"
#include "byteorder.h"
#include "dbg.h"

namespace {

// The last block whose pages were scanned for free pages (module-wide: a later
// pass over lower blocks reuses the first pass's results).
UL s_LastScannedBlock = 0;
void resetLastScanned() { s_LastScannedBlock = 0; }
bool s_reset = testreset::add(&resetLastScanned);

}  // namespace

// ---------------------------------------------------------------- pre-program blocks

int StdNand::PreProgVeriBlocks() {
    if (int(m_bb_mgr_p->GetNumBlocksPreProg()) <= 0) return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);
    const UL imageSize = UserDataImageSizeGet(m_flashapi_p, __LINE__, kStdNandFile);

    const UL blockBytes = m_PageBytes * m_PagesPerBlk;
    HostBuffer buf(m_flashapi_p, blockBytes);
    if (!buf.get()) {
        Raise(553, __LINE__, "No Enough Memory!");
        return 6;
    }
    ImagePageInfo win;
    win.num_sectors = 1;
    win.ms_offset = ~u64(0);

    int result = 0;
    for (UL i = 0; result == 0 && int(i) < int(m_bb_mgr_p->GetNumBlocksPreProg()); ++i) {
        // The window is the module's own block buffer every round.
        win.beg_data_p = buf.get();
        win.end_data_p = buf.get() + blockBytes - 1;

        UL phys[MAX_SOCKET_NUM] = {};
        const int blk = m_bb_mgr_p->GetPreProgBlock(i, phys);
        Log("PreProgVeriBlocks() LogicBlock %d, ImageSize 0x%X", blk, unsigned(imageSize));

        // The block's range in the device's address map (bus words), read as
        // the OTP area reads it.
        u64 start = 0, size = 0;
        bool found = blk >= 0 && UL(blk) < m_DevBlocks && SectorAddrGet(UL(blk), start, size);
        const UL active = LM_Phapi::ActiveDUTMaskGet();
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if ((active & (1u << s)) && phys[s] >= m_DevBlocks) found = false;
        if (!found) {
            // Nothing of the part to write: never the data of another block.
            Raise(40, __LINE__, nullptr);
            return 6;
        }

        u64 offset, bytes;
        if (m_DataWidth % 8) {
            dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
            offset = (start / 8) * m_DataWidth;
            bytes = (size / 8) * m_DataWidth;
        } else {
            offset = start * (m_DataWidth / 8);
            bytes = size * (m_DataWidth / 8);
        }
        if (offset + bytes > imageSize) {
            // Past the end of the image: written and verified as erased.
            std::memset(buf.get(), 0xFF, blockBytes);
        } else {
            if (!m_flashapi_p->BlockEnableGet(1, UL(blk))) continue;
            u8* data = buf.get();
            if (m_flashapi_p->ImageBufGet(offset, &data, blockBytes) < blockBytes || !data) {
                Raise(552, __LINE__, "ImageBufGet Failed");
                return 6;
            }
            if (data != buf.get()) std::memcpy(buf.get(), data, blockBytes);
            m_flashapi_p->BlockEnableSet(1, UL(blk), 0);
            if (m_PreProgFlags_p && i < m_PreProgFlagsCount) m_PreProgFlags_p[i] = 1;
        }
        if (m_flashapi_p->SysEvtChk()) {
            result = 1;
            break;
        }
        win.beg_data_offset = UL(blk) * blockBytes;
        win.beg_sector = UL(blk);

        UL dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(~UL(0), phys, dieBlocks, dieIndex);
        SetChipECC(UC(QueryExpOnChipECCState(blk)));
        for (UL d = 0; d < DieCount(); ++d) {
            if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
            if (ProgramBlock_Std(win, UL(blk), dieBlocks) != 0) {
                result = 6;
                break;
            }
            if (VerifyBlock_Std(win, UL(blk), dieBlocks) != 0) {
                result = 11;
                break;
            }
        }
    }
    if (result) return result;
    if (const int r = ProgStatusCheck()) return r;
    SwitchToDie(0, nullptr);
    if (ResetDevice() != 0) return 6;
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    return 0;
}

void StdNand::PreProgVeriBlocksFlagRestore() {
    for (UL i = 0; int(i) < int(m_bb_mgr_p->GetNumBlocksPreProg()); ++i) {
        UL scratch[MAX_SOCKET_NUM] = {};
        const int blk = m_bb_mgr_p->GetPreProgBlock(i, scratch);
        if (!m_PreProgFlags_p || i >= m_PreProgFlagsCount) break;
        if (blk >= 0 && UL(blk) < m_ImgBlocks && m_PreProgFlags_p[i] == 1) {
            m_flashapi_p->BlockEnableSet(1, UL(blk), 1);
            m_PreProgFlags_p[i] = 0;
        }
    }
}

// ---------------------------------------------------------------- free pages

int StdNand::CheckBlockFreePages(ImagePageInfo& info, UL block) {
    if (s_LastScannedBlock > block) {
        ++s_LastScannedBlock;
        return 1;
    }
    s_LastScannedBlock = block;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    if (!m_pPageFreeStatus || block >= m_ImgBlocks) return 1;
    for (UL p = 0; p < m_PagesPerBlk; ++p) {
        const UL words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        UC* data[MAX_SOCKET_NUM] = {};
        m_bb_mgr_p->PageDataGet(block, p, mode, data, info);
        if (mode == BadBlockMgr::DATA_MODE_GANG && data[0]) CheckPageFree(data[0], block, p, words);
    }
    if (m_bSkipLastFreeSpace && m_pBlockLastFreeSpaceBgnPage) {
        for (UL p = m_PagesPerBlk; p-- > 0;) {
            const UL n = block * m_PagesPerBlk + p;
            if (!(m_pPageFreeStatus[n / 8] & (1u << (n % 8)))) break;
            m_pBlockLastFreeSpaceBgnPage[block] = u16(p);
        }
    }
    return 1;
}

int StdNand::CheckPageFree(const UC* data, UL block, UL page, UL words) {
    if ((!m_bSkipFreePages && !m_bSkipLastFreeSpace) || !m_pPageFreeStatus || block >= m_ImgBlocks ||
        page >= m_PagesPerBlk)
        return 1;
    const UL n = (words * (m_DataWidth / 8)) & 0xFFFF;
    for (UL i = 0; i < n; ++i)
        if (data[i] != 0xFF) return 1;
    const UL bit = block * m_PagesPerBlk + page;
    m_pPageFreeStatus[bit / 8] = u8(m_pPageFreeStatus[bit / 8] | (1u << (bit % 8)));
    return 1;
}

bool StdNand::SkipPageAsFree(UL block, UL page) {
    if (block >= m_ImgBlocks || page >= m_PagesPerBlk) return false;
    if (m_bSkipFreePages) {
        if (!m_pPageFreeStatus) return false;
        const UL bit = block * m_PagesPerBlk + page;
        return (m_pPageFreeStatus[bit / 8] & (1u << (bit % 8))) != 0;
    }
    if (m_bSkipLastFreeSpace) return m_pBlockLastFreeSpaceBgnPage && page >= m_pBlockLastFreeSpaceBgnPage[block];
    return false;
}

// ---------------------------------------------------------------- the image's mark pages

void StdNand::CheckImageBadBlkmark(UL words, UC* const* data, BadBlockMgr::DATA_MODE_E mode, UL block, UL page,
                                   const US* descriptor) {
    if (m_bProgramDone || words <= m_MainWords) return;
    const UL bpw = m_DataWidth / 8;
    const UL spare = m_MainWords * bpw;
    const UL pageBytes = words * bpw;
    const int buffers = mode == BadBlockMgr::DATA_MODE_PER_SOCKET ? MAX_SOCKET_NUM : 1;
    char line[256];

    for (int k = 0; k < buffers; ++k) {
        const UC* buf = data[k];
        if (!buf) continue;
        // Bytes beyond the page's data are not there to be checked.
        const auto byteIs = [&](UL pos, bool& ok) {
            if (pos >= pageBytes) return false;
            ok = buf[pos] == 0xFF;
            return true;
        };
        if (descriptor) {
            enum { UNDECIDED, GOOD, BAD } verdict = UNDECIDED;
            bool must = false;
            // Codes 1, 3 and 5 pass on an erased mark; 2, 4 and 6 fail on any other.
            const auto judge = [&](US code, bool ff) {
                if (code % 2) {
                    if (ff) verdict = GOOD;
                } else {
                    must = true;
                    if (!ff) verdict = BAD;
                }
            };
            // A descriptor holds one code per spare word: one without its end
            // code ends there.
            const int codes = int(m_SpareWords);
            int i = 0;
            if (descriptor[0] == 15) {
                verdict = BAD;
            } else {
                while (i < codes && descriptor[i] != 15 && verdict == UNDECIDED) {
                    const UL pos = spare + UL(i) * bpw;
                    const US code = descriptor[i++];
                    bool ff = false;
                    switch (code) {
                        case 1:
                        case 2:
                            if (pos + 2 > pageBytes) break;
                            ff = bo::load_be16(buf + pos) == 0xFFFF;
                            judge(code, ff);
                            break;
                        case 3:
                        case 4:
                            if (!byteIs(bpw == 2 ? pos + 1 : pos, ff)) break;
                            judge(code, ff);
                            break;
                        case 5:
                        case 6:
                            if (!byteIs(pos, ff)) break;
                            judge(code, ff);
                            break;
                        default: break;
                    }
                }
            }
            if (must && verdict != BAD) verdict = GOOD;
            if (verdict == GOOD) continue;
            if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET)
                std::snprintf(line, sizeof line,
                              "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                              int(block), int(page), k, i);
            else
                std::snprintf(line, sizeof line,
                              "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                              int(block), int(page), i);
            m_flashapi_p->EvtLogPost(line);
            Raise(553, __LINE__, line);
            return;
        }

        UL adjusted = 0;
        bool ok = true;
        if (m_DataWidth == 8) {
            byteIs(spare + m_BadBlkmarkOffset, ok);
        } else if (m_DataWidth == 16 && !m_bUse8BitBadBlockMarking) {
            const UL pos = spare + m_BadBlkmarkOffset;
            if (pos + 2 <= pageBytes) ok = (bo::load_be16(buf + pos) | m_BBMarkMask) == 0xFFFF;
        } else if (m_DataWidth == 16) {
            adjusted = 2 * m_BadBlkmarkOffset + (m_flashapi_p->JobOptionGet(8) ? 1 : 0);
            byteIs(spare + adjusted, ok);
        }
        if (ok) continue;
        std::snprintf(line, sizeof line, "Datafile has invalid bad block mark: blk=%d, page=%d\n", int(block),
                      int(page));
        m_flashapi_p->EvtLogPost(line);
        std::snprintf(line, sizeof line,
                      "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, "
                      "m_BadBlkmarkOffset = %d\n",
                      int(m_DataWidth), int(m_bUse8BitBadBlockMarking), int(adjusted), int(m_BadBlkmarkOffset));
        m_flashapi_p->EvtLogPost(line);
        Raise(553, __LINE__, line);
        return;
    }
}

// The i.MX NFC table schemes: the QMP table frame without "BBT Enabled", with
// the "Bbt0" table page in the NFC sector format (entries for 4 x S blocks,
// S = main words / 4, then signature, version, 0xFF and the NFC Hamming codes
// of bytes 0-511 and of the signature's first three bytes), the table
// block(s) programmed before the image, and tables read back at power-up.
// The debug level and the used-partition count are module state of each
// scheme's source, shared by its instances.
#pragma once
#include "QmpTableFrame.h"

namespace soc {
// The module state of an i.MX NFC table scheme's source.
struct ImxModuleState {
    UL debugLevel = 0;      // 0 until a lookup finds the setting
    UL usedPartitions = 0;  // set by an Initialize that finds a partition used
};
}  // namespace soc

class ImxNfcTableFrame : public QmpTableFrame {
public:
    // `imx27`: main and mirror built from scratch in two blocks reserved at the
    // device's top, every partition ordinary; else the main table alone from
    // the image's own page, in the last used partition.
    ImxNfcTableFrame(BBM_CTOR_PARAMS, const soc::Rule& rule, bool imx27, soc::ImxModuleState& module);

    void Initialize() override;                                                                      // 1
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    void NewDevicesNotify() override;                                                                // 11
    int BadBlocksReadNotify() override;                                                              // 12
    UL GetNumBlocksPreProg() override { return m_Imx27 ? 2 : 1; }                                    // 23
    int GetPreProgBlock(UL index, UL* phys) override;                                                // 24

    // S: bytes of entries, where the signature starts.
    UL EntryBytes() const { return m_mainarea_sz_words / 4; }
    // Socket s's layout-N page (`copy` main or mirror) over buf's other bytes.
    void BuildTablePageN(int s, int copy, UC* buf);

    const bool m_Imx27;

protected:
    int AnalyzeTablePage(int index, US** data) override;

private:
    // "Debug Messages in Eventlog" into the module's level (kept when missing).
    void ReadDebugLevel();
    void UseDebugLevel() { m_frame.m_DebugLevel = m_Module.debugLevel; }
    void MapTablePair(int s, UL* map);
    void OwnEntry(int s, UL block, int index);

    soc::ImxModuleState& m_Module;
};

namespace soc {
// The frame rule of the i.MX NFC table schemes.
mpf::FrameRule ImxFrameRule(bool imx27);
}  // namespace soc

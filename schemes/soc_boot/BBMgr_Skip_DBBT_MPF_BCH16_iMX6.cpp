#include "BBMgr_Skip_DBBT_MPF_BCH16_iMX6.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad Block\tMark Masks", "Bad Block\tMarker Offset",
                                                  "Debug Messages\tin Eventlog", "iMX FW\tStarting Block #"};

namespace {
const char* const kFile = "..\\BBMgr_Skip_DBBT_MPF_BCH16_iMX6";
}  // namespace

// Every text and setting name of this file that is not the BCH-8 scheme's.
const imxboot::Rule& BBMgr_Skip_DBBT_MPF_BCH16_iMX6::BootRule() {
    static const imxboot::Rule rule = [] {
        imxboot::Rule r;
        r.file = kFile;
        r.buildLine = "BBMgr_IMX28_BBT built\ton %s %s - FW Blk:%d FCB:%x\tDBBT:%x\t%x %d %d dbg:%d";
        r.loadLine = "BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Initialize: loading %d bytes from\toffset %08X\n";
        r.timingLine = "BBMgr_Skip_DBBT_MPF_BCH16_iMX6::CreateDBBTPage() took\t%04d ms\n";
        r.dtorLine = "IMX6 dtor %x";
        r.fcbSumLine = "FCB\tBlk:%d P:%d\tS:%x ChkSum32: %X%X%X%X\trecalculated & matched image.";
        r.fcbEccLine = "FCB\t Blk:%d\tP:%d S:%x ECC: %X <-> %X does not match\timage!";
        r.fcbVerifiedLine = "FCB\tBlk:%d P:%d\tS:%x ECC-SED: recalculated & Verified with image.";
        r.tableFoundLine = "DBBT-Table found in\tDut: %d\t indx: %d  BB Count: %x";
        r.mixedLine = "Fresh and Reprogram\tdevices\tare\tmixed  skt:%x badDUT:%x\t%x";
        r.attribute = false;
        r.endFirst = true;
        imxboot::Texts& t = r.texts;
        t.debugSetting = "Debug Messages\tin Eventlog";
        t.fwStartSetting = "iMX FW\tStarting Block #";
        t.malloc = "Malloc\tis not successful.";
        t.badTemplate = "Image:\tDBBT signature incorrect";
        t.startAfterEndLine = "Partition Table Error:\tPartition Start\taddress\texceeds\tend\taddress\t%x\t%d %d %d";
        t.startAfterEnd = "Partition Start\taddress\texceeds\tend\taddress.";
        t.lengthLine = "Partition\tTable Error: Partition length exceeds partition\tsize %x\t %d\t%d %d";
        t.overlap = "Partition\toverlap.";
        t.chipIdEnabled = "iMX28\t- Enabled CHIP_ID Block: %d";
        t.searchingFirst = "Searching\tDBBT pageindex:#%d MaxBlk#:%d Psize:%X";
        t.searchingEach = "Searching\tDBBT pageindex:#%d MaxBlk#:%x Psize:%X";
        t.dutLine = "Dut:%d Indx:%d, p_size:%x\tActive_dut:%x dut:%x, Adr:%x data: %x %x %x\t%x";
        t.signatureFound = "DBBT-Signature found-\t   Dut:%d  indx:%d\tAdr: %x\tBB Countt: %x";
        t.searchingTable = "Searching\tDBBT table-\t\t Dut %d\t indx: %d  count: %x adr:0x0 BB\tCount: %x %x %x\t%x ";
        t.tablesHere = "\tTables here: DUT:  %x %x BB-cnt\t%d\t BB-Blk#: %d %d";
        t.checkSumLine = "CheckSum32 :\t%4x\t%2x\t%2x\t%2x\t%2x\t";
        t.parityLine = "Partity :\t%4x\t%2x\t%2x\t%2x\t%2x\t %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x";
        t.tableQuery = "TableQuery\t pI, bchkI,\tpchkI  %d %d %d";
        t.flexmemcpy = "Flexmemcpy\tError\n";
        t.deviceBadIgnored = "PageDataGet-Device bad block igored DUT %x block:\t%x";
        t.chipIdBlk = "CHIP-ID - blk:\t%d %d %x %x\t%x";
        t.chipIdRelocated = "CHIP-ID\t- Blk:%d P:%d -\tRelocated to offset\t%d\t%2X\t%2X\t%2X\t%2X";
        t.cidLine = "CID B:%d P:%d\td: %2X%2X%2X%2X\t%2X%2X%2X%2X  %2X%2X%2X%2X\tcrc: %2X%2X%2X%2X %2X%2X%2X%2X\t"
                    "%2X%2X%2X%2X %2X ";
        t.dbbtSignatureError = "DBBT->ECC\tSignature error!";
        t.dbbtGenerationError = "DBBT->ECC\tGeneration error!";
        t.dbbtPageLine =
            "DBBT\tPage:%d\tAdded CRC: %2X %2X %2X %2X,\t ECC: %2X%2X%2X%2X\t%2X%2X%2X%2X  %2X%2X%2X%2X %2X ";
        return r;
    }();
    return rule;
}

void BBMgr_Skip_DBBT_MPF_BCH16_iMX6::FrameTexts(mpf::FrameRule& f) {
    f.budgetMessage = "Not\tenough blocks in partition %d on DUT%d \n";
    f.inPlaceBudget = "Not\tenough good\tblocks in partition\t%d on DUT%d\t\n";
    f.inPlaceFound = "BB\tfound &\tignored\tfor\tSkt: %d\tP: %d i:%d LogB:%5d\tMap2:%5d EndP:%5d";
    f.traceHeading = "Skt P\tStartB EndB\tSize BB";
    f.mappedLine = "SKT:%d, Blocks\tmapped %d --> %d";
    f.notUsedLine = "SKT:%d, Blocks mapped %d\t-->\tNot\tused";
    f.wrongBlock = "Wrong Block # Passed\tIn";
    f.marks.widthMessage = "device\tdata width specified nither\t16 nor 8!?";
    f.marks.offsetSetting = "Bad Block\tMarker Offset";
    f.marks.masksSetting = "Bad Block\tMark Masks";
}

BBMgr_Skip_DBBT_MPF_BCH16_iMX6::BBMgr_Skip_DBBT_MPF_BCH16_iMX6(BBM_CTOR_PARAMS)
    : BBMgr_Skip_DBBT_MPF_BCH16_iMX6(BBM_CTOR_ARGS,
                                     std::make_unique<imxboot::Bch16Coder>(*this, kFile, BootRule().texts.malloc)) {}

BBMgr_Skip_DBBT_MPF_BCH16_iMX6::BBMgr_Skip_DBBT_MPF_BCH16_iMX6(BBM_CTOR_PARAMS,
                                                               std::unique_ptr<imxboot::Bch16Coder> coder)
    : ImxBootArea(BBM_CTOR_ARGS, BootRule(), nullptr), m_bch16(*coder) {
    m_coder = std::move(coder);
    m_bch16.m_pBchEcc = std::make_unique<BCH_ECC_IMX>(m_flashapi_p);
    FrameTexts(m_frame.m_rule);
}

BadBlockMgr* BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Skip_DBBT_MPF_BCH16_iMX6>(p);
}

BBM_REGISTER_SCHEME("Skip DBBT MPF BCH16 iMX6", 0x14d, kFile, &BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Construct)

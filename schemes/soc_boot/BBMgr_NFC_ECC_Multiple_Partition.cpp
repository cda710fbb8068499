#include "BBMgr_NFC_ECC_Multiple_Partition.h"

static const char* const kFile = "..\\BBMgr_NFC_ECC_Multiple_Partition";

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(BBM_CTOR_PARAMS)
    : BBMgr_GenericMPF(BBM_CTOR_ARGS), m_pNfcSpecialMark(new US[kMarkEntries]()) {
    using namespace SpecialBBMarkDesc;
    US* m = m_pNfcSpecialMark.get();
    if (m_bytes_per_word == 1) {
        // Spare bytes 0 and 53.
        m[0] = BBMARK_POS_HIGH;
        m[53] = BBMARK_POS_HIGH;
        m[54] = BBMARK_POS_END;
    } else if (m_bytes_per_word == 2) {
        // Spare words 0 and 5.
        m[0] = BBMARK_POS_WORD;
        m[5] = BBMARK_POS_WORD;
        m[6] = BBMARK_POS_END;
    } else {
        Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
}

BadBlockMgr* BBMgr_NFC_ECC_Multiple_Parition::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_NFC_ECC_Multiple_Parition>(p);
}

BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() = default;

BBM_REGISTER_SCHEME("NFC MPF", 0x81, kFile, &BBMgr_NFC_ECC_Multiple_Parition::Construct)

// The whole registry as one table: every scheme's identifier, display name,
// file name text and class, in registry order (link order: bbm/sources.cmake,
// then schemes/sources.cmake).
#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "LayoutChecker.h"
#include "BBMgr_GenericMPF.h"
#include "BBMgr_None.h"
#include "BBMgr_Qualcomm.h"
#include "BBMgr_Skip.h"
#include "block0/BBMgr_MODE.h"
#include "block0/BBMgr_ReadBack.h"
#include "block0/BBMgr_Segger_StorageLayer.h"
#include "block0/BBMgr_Skip_BBList.h"
#include "block0/BBMgr_Skip_BBT.h"
#include "block0/BBMgr_Skip_Cedrix.h"
#include "block0/BBMgr_Skip_Kelmo.h"
#include "block0/BBMgr_Skip_MTK8636.h"
#include "block0/BBMgr_Skip_QLN.h"
#include "flash_software/BBMgr_ADI_XSR.h"
#include "flash_software/BBMgr_Datalight_FlashFX_Tera.h"
#include "flash_software/BBMgr_Datalight_v3.h"
#include "flash_software/BBMgr_Datalight_v33.h"
#include "flash_software/BBMgr_Datalight_v33_BCM5892.h"
#include "flash_software/BBMgr_Datalight_v3_MVECC.h"
#include "flash_software/BBMgr_Datalight_v41.h"
#include "flash_software/BBMgr_Datalight_v41_OMAP.h"
#include "flash_software/BBMgr_GBBM2.h"
#include "flash_software/BBMgr_GBBM22_KLTImageFormat.h"
#include "flash_software/BBMgr_GBBM22_VEXA.h"
#include "flash_software/BBMgr_GBBM2_UPCB.h"
#include "flash_software/BBMgr_GBBM2_VEM_RFS121.h"
#include "flash_software/BBMgr_Movro_ADI.h"
#include "flash_software/BBMgr_QOB_VRM3B9.h"
#include "flash_software/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"
#include "flash_software/BBMgr_SAM_PocketMory.h"
#include "flash_software/BBMgr_SamMS.h"
#include "flash_software/BBMgr_Samsung_GBBM2_XSR.h"
#include "flash_software/BBMgr_Ship_With_Segger_Emfile.h"
#include "flash_software/BBMgr_Skip_HCC_EFFS.h"
#include "flash_software/BBMgr_TI_XL_FFX3.h"
#include "flash_software/BBMgr_ZX_MOVRO.h"
#include "mtk/BBMgr_MTK.h"
#include "mtk/BBMgr_MTK_Android_NAND_6516.h"
#include "mtk/BBMgr_MTK_FDM45.h"
#include "mtk/BBMgr_MTK_MTD_MP.h"
#include "mtk/BBMgr_MTK_RLB.h"
#include "mtk/BBMgr_MTK_RLB_V306.h"
#include "mtk/BBMgr_MTK_RLB_V310.h"
#include "mtk/BBMgr_MTK_ZNQ.h"
#include "partition/BBMgr_Cedrix_MultiPartition.h"
#include "partition/BBMgr_Dunmark_UBI.h"
#include "partition/BBMgr_HV_K210_04.h"
#include "partition/BBMgr_KP310_Broadcom.h"
#include "partition/BBMgr_LarkspinSkipType.h"
#include "partition/BBMgr_MBBS_MPF.h"
#include "partition/BBMgr_MPF_IECC.h"
#include "partition/BBMgr_Mixed_MPF_Brivola.h"
#include "partition/BBMgr_Multiple_Partition_Style.h"
#include "partition/BBMgr_QMPBRCMECC.h"
#include "partition/BBMgr_QMP_v21_En_with_BB_Limitation.h"
#include "partition/BBMgr_QMPwithSpecialBBM.h"
#include "partition/BBMgr_QmpRecode.h"
#include "partition/BBMgr_Qualcomm6280EFS.h"
#include "partition/BBMgr_QualcommEFS.h"
#include "partition/BBMgr_QualcommMPF.h"
#include "partition/BBMgr_QualcommMPF_21.h"
#include "partition/BBMgr_QualcommMPF_21_MaxBB.h"
#include "partition/BBMgr_QualcommMultiFormat_21.h"
#include "partition/BBMgr_QualcommSkipEFS.h"
#include "partition/BBMgr_SKIP_MPF_OMAP_V3.h"
#include "partition/BBMgr_SkipMPF_MLC.h"
#include "partition/BBMgr_SkipMPF_XMM7160.h"
#include "partition/BBMgr_Skip_MixedECC.h"
#include "partition/BBMgr_Skip_Partition.h"
#include "partition/BBMgr_TovennaMPF_V2.h"
#include "partition/BBMgr_UbiImageHeader.h"
#include "partition/BBMgr_VX4410E_MICRON_UBI.h"
#include "partition_table/BBMgr_BBM_JQR.h"
#include "partition_table/BBMgr_BBM_YQLT.h"
#include "partition_table/BBMgr_GMPF_BCH24_45_ECC_BBT.h"
#include "partition_table/BBMgr_MBBS_MPF_BCH4.h"
#include "partition_table/BBMgr_MPF_DaVinci_BBT.h"
#include "partition_table/BBMgr_MPF_MECC.h"
#include "partition_table/BBMgr_MPF_Uboot.h"
#include "partition_table/BBMgr_MP_BBT_with_12BitECC.h"
#include "partition_table/BBMgr_NewPLV.h"
#include "partition_table/BBMgr_Skip_ECC_BL.h"
#include "partition_table/BBMgr_Skip_MPF_KWMZ.h"
#include "partition_table/BBMgr_T8100_MPF_BBT.h"
#include "partition_table/BBMgr_TAMSOR_MPF_BBT2.h"
#include "reserved_area/BBMgr_BootRom.h"
#include "reserved_area/BBMgr_FS.h"
#include "reserved_area/BBMgr_Mixed_ZT4471.h"
#include "reserved_area/BBMgr_Monahans.h"
#include "reserved_area/BBMgr_Monahans_AtmelECC.h"
#include "reserved_area/BBMgr_Monahans_FX41_MIX.h"
#include "reserved_area/BBMgr_Monahans_InternalECC.h"
#include "reserved_area/BBMgr_Monahans_InternalECC_V2.h"
#include "reserved_area/BBMgr_Monahans_with_BCH_ECC.h"
#include "reserved_area/BBMgr_Pristane_RBA.h"
#include "reserved_area/BBMgr_RBA_QTX25.h"
#include "reserved_area/BBMgr_Reserve_BBT.h"
#include "reserved_area/BBMgr_RuskaraQ7_Skip.h"
#include "reserved_area/BBMgr_VUL_No_Map.h"
#include "reserved_area/BBMgr_VUL_No_Map_Config.h"
#include "skip/BBMgr_1000_Logical_Block_Skip.h"
#include "skip/BBMgr_1000_Logical_Block_Skip_2.h"
#include "skip/BBMgr_Block0Only.h"
#include "skip/BBMgr_Brevisk_Nav_Skip.h"
#include "skip/BBMgr_None_IgnoreBB.h"
#include "skip/BBMgr_Ostrell_Nav_Skip.h"
#include "skip/BBMgr_SKIP_OMAP4QZ4300.h"
#include "skip/BBMgr_Skip_BBMark.h"
#include "skip/BBMgr_Skip_BCH24EC.h"
#include "skip/BBMgr_Skip_EndFreePages.h"
#include "skip/BBMgr_Skip_HKT.h"
#include "skip/BBMgr_Skip_MLC.h"
#include "skip/BBMgr_Skip_MLC3.h"
#include "skip/BBMgr_Skip_Monahans_ECC.h"
#include "skip/BBMgr_Skip_PrivateArea.h"
#include "skip/BBMgr_Skip_Quintaro.h"
#include "skip/BBMgr_Skip_RGB.h"
#include "skip/BBMgr_Skip_With_ReedSolomonECC.h"
#include "skip/BBMgr_Skip_with_Check_image_ECC.h"
#include "skip/BBMgr_XLoader_Skip.h"
#include "skip_table/BBMgr_Falcrest_NAND.h"
#include "skip_table/BBMgr_MixedStyleMPF.h"
#include "skip_table/BBMgr_Quillomar2.h"
#include "skip_table/BBMgr_Quillomar2_1_27.h"
#include "skip_table/BBMgr_ST_SKIP_BBT.h"
#include "skip_table/BBMgr_Skip_BBT_MPF_BCH18_STM.h"
#include "skip_table/BBMgr_Skip_BBT_MPF_RW48ECC_HCC.h"
#include "skip_table/BBMgr_Skip_BBT_with_7ByteECC.h"
#include "skip_table/BBMgr_Skip_KZ_BBT_MPF_V3.h"
#include "skip_table/BBMgr_Skip_Partition_Table.h"
#include "skip_table/BBMgr_Skip_With_Block0_BBT.h"
#include "skip_table/BBMgr_Three_Region_With_BBT_ECC.h"
#include "skip_table/IceraFamily.h"
#include "skip_table/KzBbtFamily.h"
#include "soc_boot/BBMgr_GMPF_MPC8313_ECC_BBT.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX25_BBT.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX27_BBT.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX28_BBT.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX6_BBT.h"
#include "soc_boot/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "soc_boot/BBMgr_GMPF_Xilinx_ECC_BBT.h"
#include "soc_boot/BBMgr_MPF_DaVinci.h"
#include "soc_boot/BBMgr_Mixed_DBBT_MPF_BCH4_iMX6.h"
#include "soc_boot/BBMgr_NFC_ECC_Multiple_Partition.h"
#include "soc_boot/BBMgr_NFC_GMPF_LinBBT.h"
#include "soc_boot/BBMgr_Skip_DBBT_MPF_BCH16_iMX6.h"
#include "soc_boot/BBMgr_Skip_DBBT_MPF_BCH4_iMX6.h"
#include "soc_boot/BBMgr_Skip_DBBT_MPF_BCH8_iMX6.h"
#include "soc_boot/BBMgr_Skip_DBBT_MPF_iMX6_D3.h"
#include "soc_boot/BBMgr_Skip_MX31.h"
#include "soc_boot/BBMgr_Skip_MX51.h"
#include "soc_boot/BBMgr_Skip_iMX51_2Kpage.h"

using namespace testkit;

namespace {

struct RegistryRow {
    UL id;
    const char* name;
    const char* file;
    const char* cls;
    // The class's factory; nullptr where the class is local to its source file
    // (or not linked in yet): the built object's type names the class then.
    BadBlockMgr::BBSchemeCtr ctor;
};

// clang-format off
const RegistryRow kRegistry[] = {
    {0x0, "None", "..\\BBMgr_None", "BBMgr_None", &BBMgr_None::Construct},
    {0x1, "Skip Bad Blocks", "..\\BBMgr_Skip", "BBMgr_Skip", &BBMgr_Skip::Construct},
    {0x6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm", "BBMgr_Qualcomm", &BBMgr_Qualcomm::Construct},
    {0x111, "None_IgnoreBB", "..\\BBMgr_None_IgnoreBB", "BBMgr_None_IgnoreBB", &BBMgr_None_IgnoreBB::Construct},
    {0xD1, "Block 0 Only", "..\\BBMgr_Block0Only", "BBMgr_Block0OnlyType", &BBMgr_Block0OnlyType::Construct},
    {0xB5, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_Largepage", "BBMgr_Skip", &BBMgr_Skip::Construct},
    {0x116, "Skip With 3 ByteECC", "..\\BBMgr_Skip_With_3ByteECC", "BBMgr_Skip", &BBMgr_Skip::Construct},
    {0x12B, "Skip Bad Blocks with ECC", "..\\BBMgr_SkipWithECC", "BBMgr_Skip", &BBMgr_Skip::Construct},
    {0x13B, "Skip BB With Hamming Ecc", "..\\BBMgr_Skip_BB_With_Hamming_Ecc", "BBMgr_Skip", &BBMgr_Skip::Construct},
    {0x142, "Skip BB With BBT With BCH4 Ecc", "..\\BBMgr_Skip_BB_With_BBT_With_BCH4_Ecc", "BBMgr_Skip", &BBMgr_Skip::Construct},
    {0x149, "Skip KZ BCH4 32B Spare", "..\\BBMgr_BBM_Skip_KZ_BCH4_32B_Spare", "BBMgr_Skip", &BBMgr_Skip::Construct},
    {0x74, "Generic Multiple Partition", "..\\BBMgr_GenericMPF", "BBMgr_GenericMPF", &BBMgr_GenericMPF::Construct},
    {0x72, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip", "BBMgr_XLoader_Skip", &BBMgr_XLoader_Skip::Construct},
    {0x15, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip", "BBMgr_1000_Logical_Block_Skip", &BBMgr_1000_Logical_Block_Skip::Construct},
    {0x36, "1000 Logical Block Skip 2.0", "..\\BBMgr_1000_Logical_Block_Skip_2", "BBMgr_2_1000_LogBlock_Skip", &BBMgr_2_1000_LogBlock_Skip::Construct},
    {0x3C, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark", "BBMgr_Skip_BBMark", &BBMgr_Skip_BBMark::Construct},
    {0x58, "Skip_Quintaro", "..\\BBMgr_Skip_Quintaro", "BBMgr_Skip_Quintaro", &BBMgr_Skip_Quintaro::Construct},
    {0x5E, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB", "BBMgr_Skip_RGB", &BBMgr_Skip_RGB::Construct},
    {0x96, "Brevisk Navigation large blocks", "..\\BBMgr_Brevisk_Nav_Skip", "BBMgr_Brevisk_Nav_Skip", &BBMgr_Brevisk_Nav_Skip::Construct},
    {0x17, "Ostrell Navigation Skip", "..\\BBMgr_Ostrell_Nav_Skip", "BBMgr_Ostrell_Nav_Skip", &BBMgr_Ostrell_Nav_Skip::Construct},
    {0x62, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC", "BBMgr_Skip_MLC", &BBMgr_Skip_MLC::Construct},
    {0x8A, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2", "BBMgr_Skip_MLC2", &BBMgr_Skip_MLC2::Construct},
    {0xB0, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4", "BBMgr_Skip_MLC4", &BBMgr_Skip_MLC4::Construct},
    {0xBA, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5", "BBMgr_Skip_MLC5", &BBMgr_Skip_MLC5::Construct},
    {0x8B, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3", "BBMgr_Skip_MLC3", &BBMgr_Skip_MLC3::Construct},
    {0x155, "Skip End Free Pages", "..\\BBMgr_Skip_EndFreePages", "BBMgr_SkipEndFreePages", &BBMgr_SkipEndFreePages::Construct},
    {0xFE, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC", "BBMgr_Skip_with_Check_image_ECC", &BBMgr_Skip_with_Check_image_ECC::Construct},
    {0xE4, "SKIP OMAP4QZ4300", "..\\BBMgr_SKIP_OMAP4QZ4300", "BBMgr_SKIP_OMAP4QZ4300", &BBMgr_SKIP_OMAP4QZ4300::Construct},
    {0x6B, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea", "BBMgr_Skip_PRA", &BBMgr_Skip_PRA::Construct},
    {0xF2, "Skip With ReedSolomonECC", "..\\BBMgr_Skip_With_ReedSolomonECC", "BBMgr_Skip_With_ReedSolomonECC", &BBMgr_Skip_With_ReedSolomonECC::Construct},
    {0xC0, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC", "BBMgr_Skip_Monahans_ECC", &BBMgr_Skip_Monahans_ECC::Construct},
    {0xFB, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC", "BBMgr_Skip_BCH24EC", &BBMgr_Skip_BCH24EC::Construct},
    {0x10B, "Skip Kelmo", "..\\BBMgr_Skip_Kelmo", "BBMgr_Skip_Kelmo", &BBMgr_Skip_Kelmo::Construct},
    {0x10D, "Skip QLN", "..\\BBMgr_Skip_QLN", "BBMgr_Skip_QLN", &BBMgr_Skip_QLN::Construct},
    {0x122, "Skip MTK8636", "..\\BBMgr_Skip_MTK8636", "BBMgr_Skip_MTK8636", &BBMgr_Skip_MTK8636::Construct},
    {0x136, "Skip with Segger StorageLayer", "..\\BBMgr_Segger_StorageLayer", "BBMgr_Segger_StorageLayer", &BBMgr_Segger_StorageLayer::Construct},
    {0x65, "Skip with BB list", "..\\BBMgr_Skip_BBList", "BBMgr_Skip_BBL", &BBMgr_Skip_BBL::Construct},
    {0x8C, "BBM_ReadBack", "..\\BBMgr_ReadBack", "BBMgr_ReadBack", &BBMgr_ReadBack::Construct},
    {0x1A, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0x100, "Tovenna Multiple Partition V3 Ulvane", "..\\BBMgr_TovennaMPF_V3", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0xA7, "Tovenna Multiple Partition V2.1", "..\\BBMgr_TovennaMPF_V21", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0x124, "Tovenna Multiple Partition v4", "..\\BBMgr_TovennaMPF_V4", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0x126, "Tovenna Multiple Partition v4.1", "..\\BBMgr_TovennaMPF_V41", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0x128, "MP with MX6 BCH ECC", "..\\BBMgr_MP_with_MX6BCH_ECC", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0x14B, "Qualcomm IPQ40XX BCH4", "..\\BBMgr_Qualcomm_IPQ40XX_BCH4", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0x14A, "MP AM3354 BCH8 UBI", "..\\BBMgr_MP_AM3554_BCH8_UBI", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0x14C, "MP KZ BCH4 32B Spare", "..\\BBMgr_BBM_MP_KZ_BCH4_32B_Spare", "BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct},
    {0xDB, "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM", "BBMgr_QMP_spBBM", &BBMgr_QMP_spBBM::Construct},
    {0xE7, "QMP with BRCM ECC", "..\\BBMgr_QMPBRCMECC", "BBMgr_QMP_BRCM_ECC", &BBMgr_QMP_BRCM_ECC::Construct},
    {0x5D, "Cedrix MultiPartition", "..\\BBMgr_Cedrix_MultiPartition", "BBMgr_CedrixMP", &BBMgr_CedrixMP::Construct},
    {0x151, "Multiple Partition Style", "..\\BBMgr_Multiple_Partition_Style", "BBMgr_MultiPartitionStyle", &BBMgr_MultiPartitionStyle::Construct},
    {0x56, "BroadCom XOR Remapping", "..\\BBMgr_KP310_Broadcom", "BBMgr_KP310_Broadcom", &BBMgr_KP310_Broadcom::Construct},
    {0x101, "MPF IECC", "..\\BBMgr_MPF_IECC", "BBMgr_MPF_IECC", &BBMgr_MPF_IECC::Construct},
    {0x103, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC", "BBMgr_Skip_MixedECC", &BBMgr_Skip_MixedECC::Construct},
    {0x99, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC", "BBMgr_SkipMPF_MLC", &BBMgr_SkipMPF_MLC::Construct},
    {0xDD, "Tovenna Multiple Partition V2 style", "..\\BBMgr_TovennaMPF_V2", "BBMgr_TovennaMPF_V2", &BBMgr_TovennaMPF_V2::Construct},
    {0x69, "Marvell File System", "..\\BBMgr_Marvell", "BBMgr_Marvell", &BBMgr_Marvell::Construct},
    {0x88, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF", "BBMgr_InfinionMPF", &BBMgr_InfinionMPF::Construct},
    {0x9A, "Gravlin Multiple Partition style", "..\\BBMgr_GravlinHDRMPF", "BBMgr_GravlinHDRMPF", &BBMgr_GravlinHDRMPF::Construct},
    {0xBE, "Tovenna Multiple Partition style", "..\\BBMgr_TovennaMPF", "BBMgr_TovennaMPF", &BBMgr_TovennaMPF::Construct},
    {0xD9, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP", "BBMgr_Skip_MPF_OMAP", &BBMgr_Skip_MPF_OMAP::Construct},
    {0x11B, "Marvell Multiple Partition style", "..\\BBMgr_MarvellMPF", "MarvellMPF", &MarvellMPF::Construct},
    {0x73, "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21", "BBMgr_QualcommMPF_21", &BBMgr_QualcommMPF_21::Construct},
    {0x10A, "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance", "BBMgr_QualcommMPF_21", &BBMgr_QualcommMPF_21::Construct},
    {0x125, "QMP with Partial OOB Region", "..\\BBMgr_QMP_with_Partial_OOB_Region", "BBMgr_QualcommMPF_21", &BBMgr_QualcommMPF_21::Construct},
    {0x13C, "QMP v2.1 with Max Bad Blocks", "..\\BBMgr_QualcommMPF_21_MaxBB", "BBMgr_QualcommMPF_21_MaxBB", &BBMgr_QualcommMPF_21_MaxBB::Construct},
    {0x12A, "QMP v21 En with BB Limitation", "..\\BBMgr_QMP_v21_En_with_BB_Limitation", "BBMgr_QMP_v21_En_with_BB_Limitation", &BBMgr_QMP_v21_En_with_BB_Limitation::Construct},
    {0xB6, "Helmvoy K210 0.4", "..\\BBMgr_HV_K210_04", "BBMgr_HV_K210_04", &BBMgr_HV_K210_04::Construct},
    {0x132, "Qualcomm Multi PartFormat 2.1", "..\\BBMgr_QualcommMultiFormat_21", "BBMgr_QualcommMultiFormat_21", &BBMgr_QualcommMultiFormat_21::Construct},
    {0x109, "BBM_Dunmark", "..\\BBMgr_Dunmark", "BBMgr_Dunmark", &BBMgr_Dunmark::Construct},
    {0x127, "Skip With 3ByteSAMECC", "..\\BBMgr_Skip_With_3ByteSAMECC", "BBMgr_Skip_With_3ByteSAMECC", &BBMgr_Skip_With_3ByteSAMECC::Construct},
    {0x137, "Skip BCH4", "..\\BBMgr_Skip_BCH4", "BBMgr_Skip_BCH4", &BBMgr_Skip_BCH4::Construct},
    {0x147, "Skip MPF unlimit BLK", "..\\BBMgr_SkipMPF_UnlimitBLK", "BBMgr_SkipMPFUnLimitBLK", &BBMgr_SkipMPFUnLimitBLK::Construct},
    {0x114, "BBM_Dunmark_UBI", "..\\BBMgr_Dunmark_UBI", "BBMgr_Dunmark_UBI", &BBMgr_Dunmark_UBI::Construct},
    {0x14E, "SKIP MPF OMAP V3", "..\\BBMgr_SKIP_MPF_OMAP_V3", "BBMgr_Skip_MPF_OMAP_V3", &BBMgr_Skip_MPF_OMAP_V3::Construct},
    {0x154, "SKip MPF XMM7160", "..\\BBMgr_SkipMPF_XMM7160", "BBMgr_SkipMPFXMM7160", &BBMgr_SkipMPFXMM7160::Construct},
    {0x42, "Skip with Partition style", "..\\BBMgr_Skip_Partition", "BBMgr_SkipMPF", &BBMgr_SkipMPF::Construct},
    {0x78, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot", "BBMgr_SkipMPF_OMAP", &BBMgr_SkipMPF_OMAP::Construct},
    {0x95, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot", "BBMgr_SkipMPF_No_OMAP", &BBMgr_SkipMPF_No_OMAP::Construct},
    {0xD7, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21", "BBMgr_SkipMPF_V21", &BBMgr_SkipMPF_V21::Construct},
    {0xFA, "GRAVLIN UBI Style", "..\\BBMgr_GRAVLIN_UBI", "BBMgr_GRAVLINUBI", &BBMgr_GRAVLINUBI::Construct},
    {0x104, "T7XX UBIFS Style", "..\\BBMgr_T7XX_UBIFS", "BBMgr_T7XX_UBIFS", &BBMgr_T7XX_UBIFS::Construct},
    {0x11A, "UBIFS Multiple Partition Style", "..\\BBMgr_UBIFS", "BBMgr_UBIFSMPF", &BBMgr_UBIFSMPF::Construct},
    {0xFD, "GRAVLIN VX4415E Ubi Style", "..\\BBMgr_VX4410E_MICRON_UBI", "BBMgr_VX4415E_MICRON_UBI", &BBMgr_VX4415E_MICRON_UBI::Construct},
    {0xCB, "Mixed style Multiple Partition", "..\\BBMgr_LarkspinSkipType", "BBMgr_LarkspinSkipType", &BBMgr_LarkspinSkipType::Construct},
    {0xF3, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF", "BBMgr_MBBS_MPF", &BBMgr_MBBS_MPF::Construct},
    {0x153, "BBM Mixed MPF Brivola", "..\\BBMgr_Mixed_MPF_Brivola", "BBMgr_Mixed_MPF_Brivola", &BBMgr_Mixed_MPF_Brivola::Construct},
    {0x9, "Qualcomm MSM6100 EFS style", "..\\BBMgr_QualcommEFS", "BBMgr_QualcommEFS", &BBMgr_QualcommEFS::Construct},
    {0x38, "Qualcomm MSM6280 EFS style", "..\\BBMgr_Qualcomm6280EFS", "BBMgr_Qualcomm6280EFS", &BBMgr_Qualcomm6280EFS::Construct},
    {0x2B, "Qualcomm MSM EFS Skip", "..\\BBMgr_QualcommSkipEFS", "BBMgr_QualcommSkipEFS", &BBMgr_QualcommSkipEFS::Construct},
    {0xB8, "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot", "BBMgr_MPF_Uboot", &BBMgr_MPF_Uboot::Construct},
    {0xEA, "MPF MECC", "..\\BBMgr_MPF_MECC", "BBMgr_MPF_MECC", &BBMgr_MPF_MECC::Construct},
    {0x130, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_BCH24_45_ECC_BBT", "BBMgr_GMPF_BCH24_45_ECC_BBT", &BBMgr_GMPF_BCH24_45_ECC_BBT::Construct},
    {0x13E, "MPF DavinCi with Bbt", "..\\BBMgr_MPF_DaVinci_BBT", "BBMgr_MPF_DaVinci_BBT", &BBMgr_MPF_DaVinci_BBT::Construct},
    {0xF9, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF_BCH4", "BBMgr_MBBS_MPF_BCH4", &BBMgr_MBBS_MPF_BCH4::Construct},
    {0x4B, "BBM YQLT", "..\\BBMgr_BBM_YQLT", "BBMgr_BBM_YQLT", &BBMgr_BBM_YQLT::Construct},
    {0x75, "T8100 Multiple Partition style", "..\\BBMgr_T8100_MPF_BBT", "BBMgr_T8100_MPF_BBT", &BBMgr_T8100_MPF_BBT::Construct},
    {0x12C, "BBM JQR", "..\\BBMgr_BBM_JQR", "BBMgr_BBM_JQR", &BBMgr_BBM_JQR::Construct},
    {0x105, "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL", "BBMgr_Skip_ECC_BL", &BBMgr_Skip_ECC_BL::Construct},
    {0xED, "Skip MPF KWMZ", "..\\BBMgr_Skip_MPF_KWMZ", "BBMgr_MPF_KWNZ", &BBMgr_MPF_KWNZ::Construct},
    {0x134, "TAMSOR Multiple Partition style", "..\\BBMgr_TAMSOR_MPF_BBT2", "BBMgr_TAMSOR_MPF_BBT2", &BBMgr_TAMSOR_MPF_BBT2::Construct},
    {0x139, "NewPLV MP With BBT", "..\\BBMgr_NewPLV", "BBMgr_NewPLV", &BBMgr_NewPLV::Construct},
    {0x12E, "MP BBT with 12BitECC", "..\\BBMgr_MP_BBT_with_12BitECC", "BBMgr_MP_BBT_with_12BitECC", &BBMgr_MP_BBT_with_12BitECC::Construct},
    {0xE3, "Skip_KZ_BBT", "..\\BBMgr_Skip_KZ_BBT", "BBMgr_KZ_BBT", &BBMgr_KZ_BBT::Construct},
    {0xF4, "Skip_KZ_BBT_MPF", "..\\BBMgr_Skip_KZ_BBT_MPF", "BBMgr_KZ_BBT_MPF", &BBMgr_KZ_BBT_MPF::Construct},
    {0x110, "Skip KZ BBT MPF V2", "..\\BBMgr_Skip_KZ_BBT_MPF_V2", "BBMgr_Skip_KZ_BBT_MPF_V2", &BBMgr_Skip_KZ_BBT_MPF_V2::Construct},
    {0x12F, "Skip KZ BBT MPF V2 2PBBT", "..\\BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT", "BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT", &BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT::Construct},
    {0x135, "Skip KZ BBT MPF BCH4", "..\\BBMgr_Skip_KZ_BBT_MPF_BCH4", "BBMgr_Skip_KZ_BBT_MPF_BCH4", &BBMgr_Skip_KZ_BBT_MPF_BCH4::Construct},
    {0x13A, "Skip KZ BBT MPF BCH8", "..\\BBMgr_Skip_KZ_BBT_MPF_BCH8", "BBMgr_Skip_KZ_BBT_MPF_BCH8", &BBMgr_Skip_KZ_BBT_MPF_BCH8::Construct},
    {0x11D, "ST Skip Bad Blocks", "..\\BBMgr_ST_SKIP_BBT", "BBMgr_ST_SKIP_BBT", &BBMgr_ST_SKIP_BBT::Construct},
    {0x13F, "Skip BBT MPF BCH18 STM", "..\\BBMgr_Skip_BBT_MPF_BCH18_STM", "BBMgr_Skip_BBT_MPF_BCH18_STM", &BBMgr_Skip_BBT_MPF_BCH18_STM::Construct},
    {0x143, "Skip BBT MPF RW48ECC HCC", "..\\BBMgr_Skip_BBT_MPF_RW48ECC_HCC", "BBMgr_Skip_BBT_MPF_RW48ECC_HCC", &BBMgr_Skip_BBT_MPF_RW48ECC_HCC::Construct},
    {0x14F, "Generic MPF256 BCH18 BBT", "..\\BBMgr_Skip_KZ_BBT_MPF_V3", "BBMgr_Skip_KZ_BBT_MPF_V3", &BBMgr_Skip_KZ_BBT_MPF_V3::Construct},
    {0x35, "Marlowen Mode4 style", "..\\BBMgr_MODE4", "BBMgr_MODE4", &BBMgr_MODE4::Construct},
    {0x48, "Marlowen Mode5 style", "..\\BBMgr_MODE5", "BBMgr_MODE5", &BBMgr_MODE5::Construct},
    {0x27, "Skip Cedrix", "..\\BBMgr_Skip_Cedrix", "BBMgr_Skip_Cedrix", &BBMgr_Skip_Cedrix::Construct},
    {0x33, "Quillomar2", "..\\BBMgr_Quillomar2", "BBMgr_Quillomar2", &BBMgr_Quillomar2::Construct},
    {0x41, "Quillomar2", "..\\BBMgr_Quillomar2_1_27", "BBMgr_Quillomar2_1", &BBMgr_Quillomar2_1::Construct},
    {0x54, "Skip with HKT", "..\\BBMgr_Skip_HKT", "BBMgr_Skip_HKT", &BBMgr_Skip_HKT::Construct},
    {0x98, "BBM ICERA", "..\\BBMgr_ICERA", "BBMgr_ICERA", &BBMgr_ICERA::Construct},
    {0xF0, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC", "BBMgr_ICERA_4bitECC", &BBMgr_ICERA_4bitECC::Construct},
    {0x9C, "Mixed style Multiple Partition", "..\\BBMgr_MixedStyleMPF", "BBMgr_MixedStyleMPF", &BBMgr_MixedStyleMPF::Construct},
    {0xB7, "Skip in Partitions with Table", "..\\BBMgr_Skip_Partition_Table", "BBMgr_Skip_Partition_Table", &BBMgr_Skip_Partition_Table::Construct},
    {0xF7, "Skip BBT", "..\\BBMgr_Skip_BBT", "BBMgr_Skip_BBT", &BBMgr_Skip_BBT::Construct},
    {0x150, "Three Region With BBT and ECC", "..\\BBMgr_Three_Region_With_BBT_ECC", "BBMgr_ThreeRegionWithBBTECC", &BBMgr_ThreeRegionWithBBTECC::Construct},
    {0xAE, "Falcrest NAND", "..\\BBMgr_Falcrest_NAND", "BBMgr_Falcrest_NAND", &BBMgr_Falcrest_NAND::Construct},
    {0x133, "Skip With Block0 BBT", "..\\BBMgr_Skip_With_Block0_BBT", "BBMgr_Skip_With_Block0_BBT", &BBMgr_Skip_With_Block0_BBT::Construct},
    {0x131, "Skip BBT With 7ByteECC", "..\\BBMgr_Skip_BBT_with_7ByteECC", "BBMgr_SkipWithBBT7ByteECC", &BBMgr_SkipWithBBT7ByteECC::Construct},
    {0x121, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_Xilinx_ECC_BBT", "BBMgr_GMPF_Xilinx_ECC_BBT", &BBMgr_GMPF_Xilinx_ECC_BBT::Construct},
    {0x123, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_MPC8313_ECC_BBT", "BBMgr_GMPF_MPC8313_ECC_BBT", &BBMgr_GMPF_MPC8313_ECC_BBT::Construct},
    {0xAD, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT", &BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct},
    {0x10E, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT", "BBMgr_GMPF_NFC_IMX27_BBT", &BBMgr_GMPF_NFC_IMX27_BBT::Construct},
    {0xDC, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT", "BBMgr_GMPF_NFC_IMX35_BBT", &BBMgr_GMPF_NFC_IMX35_BBT::Construct},
    {0xFC, "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT", "BBMgr_GMPF_NFC_IMX25_BBT", &BBMgr_GMPF_NFC_IMX25_BBT::Construct},
    {0x145, "Skip DBBT MPF BCH8 iMX6", "..\\BBMgr_Skip_DBBT_MPF_BCH8_iMX6", "BBMgr_Skip_DBBT_MPF_BCH8_iMX6", &BBMgr_Skip_DBBT_MPF_BCH8_iMX6::Construct},
    {0x119, "Generic MPF NFC IMX28 BBT", "..\\BBMgr_GMPF_NFC_IMX28_BBT", "BBMgr_GMPF_NFC_IMX28_BBT", &BBMgr_GMPF_NFC_IMX28_BBT::Construct},
    {0x146, "Generic MPF NFC IMX6 BBT", "..\\BBMgr_GMPF_NFC_IMX6_BBT", "BBMgr_GMPF_NFC_IMX6_BBT", &BBMgr_GMPF_NFC_IMX6_BBT::Construct},
    {0x14D, "Skip DBBT MPF BCH16 iMX6", "..\\BBMgr_Skip_DBBT_MPF_BCH16_iMX6", "BBMgr_Skip_DBBT_MPF_BCH16_iMX6", &BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Construct},
    {0x156, "Skip DBBT MPF iMX6 D3", "..\\BBMgr_Skip_DBBT_MPF_iMX6_D3", "BBMgr_Skip_DBBT_MPF_iMX6_D3", &BBMgr_Skip_DBBT_MPF_iMX6_D3::Construct},
    {0x152, "Skip DBBT MPF BCH4 iMX6", "..\\BBMgr_Skip_DBBT_MPF_BCH4_iMX6", "BBMgr_Skip_DBBT_MPF_BCH4_iMX6", &BBMgr_Skip_DBBT_MPF_BCH4_iMX6::Construct},
    {0x15A, "Mixed DBBT MPF BCH4 iMX6", "..\\BBMgr_Mixed_DBBT_MPF_BCH4_iMX6", "BBMgr_Mixed_DBBT_MPF_BCH4_iMX6", &BBMgr_Mixed_DBBT_MPF_BCH4_iMX6::Construct},
    {0x86, "Skip_MX31", "..\\BBMgr_Skip_MX31", "BBMgr_Skip_MX31", &BBMgr_Skip_MX31::Construct},
    {0xB1, "Skip_MX51", "..\\BBMgr_Skip_MX51", "BBMgr_Skip_MX51", &BBMgr_Skip_MX51::Construct},
    {0xA0, "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT", "BBMgr_NFC_GMPF_LinBBT", &BBMgr_NFC_GMPF_LinBBT::Construct},
    {0x81, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition", "BBMgr_NFC_ECC_Multiple_Parition", &BBMgr_NFC_ECC_Multiple_Parition::Construct},
    {0x11C, "MPF - Davinci", "..\\BBMgr_MPF_DaVinci", "BBMgr_MPF_DaVinci", &BBMgr_MPF_DaVinci::Construct},
    {0xC5, "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage", "BBMgr_Skip_iMX51_2Kpage", &BBMgr_Skip_iMX51_2Kpage::Construct},
    {0x63, "MTK File Trans format", "..\\BBMgr_MTK", "BBMgr_MTK", &BBMgr_MTK::Construct},
    {0x9D, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45", "BBMgr_MTK_FDM45", &BBMgr_MTK_FDM45::Construct},
    {0xD5, "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP", "BBMgr_MTK_MTD_MP", &BBMgr_MTK_MTD_MP::Construct},
    {0xEE, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516", "BBMgr_MTK6516", &BBMgr_MTK6516::Construct},
    {0xB2, "MTK RLB/TF4/JM8 Style", "..\\BBMgr_MTK_RLB", "BBMgr_MTK_RLB", &BBMgr_MTK_RLB::Construct},
    {0xB9, "MTK RLB/TF4/JM8 Style V306", "..\\BBMgr_MTK_RLB_V306", "BBMgr_MTK_RLB_V306", &BBMgr_MTK_RLB_V306::Construct},
    {0xE8, "MTK RLB/TF4/JM8 Style V310", "..\\BBMgr_MTK_RLB_V310", "BBMgr_MTK_RLB_V310", &BBMgr_MTK_RLB_V310::Construct},
    {0x94, "ZNQ NAND Training", "..\\BBMgr_MTK_ZNQ", "BBMgr_MTK_ZNQ", &BBMgr_MTK_ZNQ::Construct},
    {0x21, "Samsung GBBM2", "..\\BBMgr_GBBM2", "BBMgr_GBBM2", &BBMgr_GBBM2::Construct},
    {0x1C, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB", "BBMgr_GBBM2_UPCB", &BBMgr_GBBM2_UPCB::Construct},
    {0x5F, "GBBM v2.2 for KLT Image Format", "..\\BBMgr_GBBM22_KLTImageFormat", "BBMgr_GBBM22_KLTImageFormat", &BBMgr_GBBM22_KLTImageFormat::Construct},
    {0x70, "VEXA GBBM v2.2", "..\\BBMgr_GBBM22_VEXA", "BBMgr_GBBM22_VEXA", &BBMgr_GBBM22_VEXA::Construct},
    {0x4D, "Samsung GBBM2.2 For VEM File", "..\\BBMgr_GBBM2_VEM_RFS121", "BBMgr_GBBM2_VEM_RFS121", &BBMgr_GBBM2_VEM_RFS121::Construct},
    {0x106, "Samsung GBBM2 XSR", "..\\BBMgr_Samsung_GBBM2_XSR", "BBMgr_Samsung_GBBM2_XSR", &BBMgr_Samsung_GBBM2_XSR::Construct},
    {0xAC, "XSR with ADI solution", "..\\BBMgr_ADI_XSR", "BBMgr_ADI_XSR", &BBMgr_ADI_XSR::Construct},
    {0x4C, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3", "BBMgrDatalight_v3", &BBMgrDatalight_v3::Construct},
    {0x8E, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC", "BBMgrDatalight_v3MVECC", &BBMgrDatalight_v3MVECC::Construct},
    {0x8D, "TI X-Loader and FFX3.0", "..\\BBMgr_TI_XL_FFX3", "BBMgr_TI_XL_FFX3", &BBMgr_TI_XL_FFX3::Construct},
    {0xD2, "Datalight FlashFX Pro 4.1", "..\\BBMgr_Datalight_v41", "BBMgrDatalight_v41", &BBMgrDatalight_v41::Construct},
    {0xD4, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP", "BBMgrDatalight_v41_OMAP", &BBMgrDatalight_v41_OMAP::Construct},
    {0x117, "Qualcomm V2.1 FlashFXPro 4", "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4", "BBMgr_QualcommMPF_21_FX4", &BBMgr_QualcommMPF_21_FX4::Construct},
    {0xCE, "Datalight FlashFX Pro 3.3", "..\\BBMgr_Datalight_v33", "BBMgrDatalight_v33", &BBMgrDatalight_v33::Construct},
    {0xD0, "FlashFX Pro 3.3 with BCM5892", "..\\BBMgr_Datalight_v33_BCM5892", "BBMgrDatalight_v33_BCM5892", &BBMgrDatalight_v33_BCM5892::Construct},
    {0x107, "Datalight FlashFX Tera", "..\\BBMgr_Datalight_FlashFX_Tera", "BBMgr_Datalight_FlashFX_Tera", &BBMgr_Datalight_FlashFX_Tera::Construct},
    {0xA3, "ADI With Movro System", "..\\BBMgr_Movro_ADI", "BBMgr_ADI_Movro", &BBMgr_ADI_Movro::Construct},
    {0xD6, "MTK_MTD_MP", "..\\BBMgr_ZX_MOVRO", "BBMgr_ZX_MOVRO", &BBMgr_ZX_MOVRO::Construct},
    {0x92, "QOB File System for VRM3B9", "..\\BBMgr_QOB_VRM3B9", "BBMgr_QOB_VRM3B9", &BBMgr_QOB_VRM3B9::Construct},
    {0xA6, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS", "BBMgr_Skip_HCC_EFFS", &BBMgr_Skip_HCC_EFFS::Construct},
    {0x13D, "Skip with Segger Emfile", "..\\BBMgr_Ship_With_Segger_Emfile", "BBMgr_Ship_With_Segger_Emfile", &BBMgr_Ship_With_Segger_Emfile::Construct},
    {0x10, "Samsung Windows CE style", "..\\BBMgr_SamMS", "BBMgr_SamMS", &BBMgr_SamMS::Construct},
    {0x6F, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory", "BBMgr_SAMSUNG_Pocketmory", &BBMgr_SAMSUNG_Pocketmory::Construct},
    {0xB, "File System style", "..\\BBMgr_FS", "BBMgrFS", &BBMgrFS::Construct},
    {0x7F, "VUL No Map style", "..\\BBMgr_VUL_No_Map", "BBMgrVUL_No_Map", &BBMgrVUL_No_Map::Construct},
    {0xA9, "VUL No Map Config style", "..\\BBMgr_VUL_No_Map_Config", "BBMgrVUL_No_Map_Config", &BBMgrVUL_No_Map_Config::Construct},
    {0xDE, "Pristane RBA style", "..\\BBMgr_Pristane_RBA", "BBMgrPristaneRBA", &BBMgrPristaneRBA::Construct},
    {0x6C, "Monahans BBM", "..\\BBMgr_Monahans", "BBMgr_Monahans", &BBMgr_Monahans::Construct},
    {0xC9, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC", "BBMgr_Monahans_AtmelECC", &BBMgr_Monahans_AtmelECC::Construct},
    {0xF8, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC", "BBMgr_Monahans_with_BCH_ECC", &BBMgr_Monahans_with_BCH_ECC::Construct},
    {0xE1, "Boot Rom", "..\\BBMgr_BootRom", "BBMgr_BootRom", &BBMgr_BootRom::Construct},
    {0xE6, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC", "BBMgr_Monahans_InternalECC", &BBMgr_Monahans_InternalECC::Construct},
    {0xE9, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2", "BBMgr_Monahans_InternalECC_V2", &BBMgr_Monahans_InternalECC_V2::Construct},
    {0xEC, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX", "BBMgr_Monahans_FX41_MIX", &BBMgr_Monahans_FX41_MIX::Construct},
    {0x11E, "BBM_Reserve_BBT", "..\\BBMgr_Reserve_BBT", "BBMgr_Reserve_BBT", &BBMgr_Reserve_BBT::Construct},
    {0x11F, "BBM Mixed ZT4471", "..\\BBMgr_Mixed_ZT4471", "BBMgr_Mixed_ZT4471", &BBMgr_Mixed_ZT4471::Construct},
    {0x76, "Ruskara Bad Block Management", "..\\BBMgr_RuskaraQ7_Skip", "BBMgr_RuskaraQ7_Skip", &BBMgr_RuskaraQ7_Skip::Construct},
    {0x113, "RBAQTX25", "..\\BBMgr_RBA_QTX25", "BBMgrRBAQTX25", &BBMgrRBAQTX25::Construct},
    {0x118, "RBAQTX22", "..\\BBMgr_RBA_QTX22", "BBMgrRBAQTX22", nullptr},
    {0x115, "RBAQTX14", "..\\BBMgr_RBA_QTX14", "BBMgrRBAQTX14", nullptr},
    {0xC1, "BCM Rererved Style", "..\\BBMgr_RBA4BCM", "BBMgrRBA4BCM", nullptr},
    {0xDA, "SORVETH", "..\\BBMgr_SorvethTelecom", "BBMgrSORVETH", nullptr},
};
// clang-format on

std::string hexId(UL id) {
    char t[16];
    std::snprintf(t, sizeof t, "0x%X", unsigned(id));
    return t;
}

UL idOf(BadBlockMgr::BBQueryFunc q) {
    void* a = nullptr;
    EXPECT_TRUE(q(BadBlockMgr::BBQ_UNIQUE_ID, &a));
    return UL(std::uintptr_t(a));
}

std::string textOf(BadBlockMgr::BBQueryFunc q, BadBlockMgr::BB_SUPPORT_QUERY_E what) {
    void* a = nullptr;
    if (!q(what, &a) || !a) return "(none)";
    return static_cast<const char*>(a);
}

std::string demangled(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? d.get() : t.name();
}

std::vector<UL> registeredIds() {
    std::vector<UL> ids;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) ids.push_back(idOf(BadBlockMgr::BBQ_Ptrs[i]));
    return ids;
}

}  // namespace

TEST(RegistryTable, HoldsEverySchemeOnce) {
    EXPECT_EQ(std::size(kRegistry), 197u);
    std::set<UL> ids;
    for (const RegistryRow& r : kRegistry) EXPECT_TRUE(ids.insert(r.id).second) << hexId(r.id);
}

// Every row registered with its texts, byte for byte, in the table's order;
// every registered scheme has its row.
TEST(RegistryTable, RegistryIsTheTableInOrder) {
    const std::vector<UL> registered = registeredIds();
    const std::set<UL> have(registered.begin(), registered.end());
    std::vector<UL> expected;
    for (const RegistryRow& r : kRegistry) {
        SCOPED_TRACE(hexId(r.id));
        if (!have.count(r.id)) {
            ADD_FAILURE() << "not registered: \"" << r.name << "\"";
            continue;
        }
        expected.push_back(r.id);
        BadBlockMgr::BBQueryFunc q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(r.id), &q));
        EXPECT_EQ(textOf(q, BadBlockMgr::BBQ_NAME), r.name);
        EXPECT_EQ(textOf(q, BadBlockMgr::BBQ_FILE_NAME), r.file);
    }
    EXPECT_EQ(registered, expected) << "registry order is link order (bbm/sources.cmake, schemes/sources.cmake)";
    EXPECT_EQ(BadBlockMgr::iNumBBQEntries, int(expected.size()));
}

// Each registered identifier hands out its row's class's factory, or, where
// the class is local to its file, builds an object of that class.
class RegistryClasses : public SchemeFixture {};

TEST_F(RegistryClasses, EachIdentifierBuildsItsClass) {
    for (const RegistryRow& r : kRegistry) {
        BadBlockMgr::BBQueryFunc q = nullptr;
        if (!BadBlockMgr::GetBBSchemeCallBack(int(r.id), &q)) continue;
        SCOPED_TRACE(hexId(r.id) + " " + r.cls);
        if (r.ctor) {
            void* ctor = nullptr;
            ASSERT_TRUE(q(BadBlockMgr::BBQ_CONSTRUCTOR, &ctor));
            EXPECT_EQ(reinterpret_cast<BadBlockMgr::BBSchemeCtr>(ctor), r.ctor);
            continue;
        }
        const SchemeRow* row = findRow(r.id);
        ASSERT_NE(row, nullptr);
        SchemeHarness& hh = harness(row->geo);
        host.clearSettings();
        if (row->setup) row->setup(host, row->geo);
        useRowImage(hh, *row);
        ASSERT_TRUE(hh.build(r.id)) << (host.errors().empty() ? "" : host.errors().back().message);
        const BadBlockMgr& scheme = *hh.scheme();
        EXPECT_EQ(demangled(typeid(scheme)), r.cls);
        hh.destroy();
    }
}

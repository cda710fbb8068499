# Scheme family sources, after bbm/, family by family, in link order, which is
# the registry order; a shared body stands just before its first scheme.
# Multiple-partition schemes.
set(NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QualcommMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_TovennaMPF_V3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_TovennaMPF_V21.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_TovennaMPF_V4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_TovennaMPF_V41.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_MP_with_MX6BCH_ECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Qualcomm_IPQ40XX_BCH4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_MP_AM3554_BCH8_UBI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_BBM_MP_KZ_BCH4_32B_Spare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QMPwithSpecialBBM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QMPBRCMECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Cedrix_MultiPartition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Multiple_Partition_Style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_KP310_Broadcom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_MPF_IECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Skip_MixedECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_SkipMPF_MLC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_TovennaMPF_V2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QmpRecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Marvell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_InfinionMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_GravlinHDRMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_TovennaMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Skip_MPF_OMAP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_MarvellMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QualcommMPF_21.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QualcommMPF_21_Enhance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QMP_with_Partial_OOB_Region.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QualcommMPF_21_MaxBB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QMP_v21_En_with_BB_Limitation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_HV_K210_04.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QualcommMultiFormat_21.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Dunmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Skip_With_3ByteSAMECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Skip_BCH4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_SkipMPF_UnlimitBLK.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Dunmark_UBI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_SKIP_MPF_OMAP_V3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_SkipMPF_XMM7160.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Skip_Partition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Skip_Partition_OMAP_boot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Skip_Partition_NO_OMAP_boot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Skip_Partition_V21.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/UbiLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_GRAVLIN_UBI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_T7XX_UBIFS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_UBIFS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_VX4410E_MICRON_UBI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_LarkspinSkipType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_MBBS_MPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Mixed_MPF_Brivola.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/EfsLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QualcommEFS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Qualcomm6280EFS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_QualcommSkipEFS.cpp
)
# Multiple-partition schemes with on-chip tables and ECC.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_MPF_Uboot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_MPF_MECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_GMPF_BCH24_45_ECC_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_MPF_DaVinci_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_MBBS_MPF_BCH4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_BBM_YQLT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_T8100_MPF_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_BBM_JQR.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_Skip_ECC_BL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_Skip_MPF_KWMZ.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_TAMSOR_MPF_BBT2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_NewPLV.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition_table/BBMgr_MP_BBT_with_12BitECC.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/skip_table/KzBbtSources.cmake)
# Skip schemes with on-chip tables and ECC, continued.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_ST_SKIP_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/SkipBbtMpf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Skip_BBT_MPF_BCH18_STM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Skip_BBT_MPF_RW48ECC_HCC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Skip_KZ_BBT_MPF_V3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block0/BBMgr_MODE.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block0/BBMgr_MODE4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block0/BBMgr_MODE5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block0/BBMgr_Skip_Cedrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/QuillomarLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Quillomar2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Quillomar2_1_27.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip/BBMgr_Skip_HKT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/IceraPageEcc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/IceraFamily.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_ICERA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_ICERA_4bitECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_MixedStyleMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Skip_Partition_Table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block0/BBMgr_Skip_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Three_Region_With_BBT_ECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Falcrest_NAND.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Skip_With_Block0_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skip_table/BBMgr_Skip_BBT_with_7ByteECC.cpp
)
# SoC boot-layout schemes.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/QmpTableFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_GMPF_Xilinx_ECC_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_GMPF_MPC8313_ECC_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/ImxNfcTableFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_GMPF_NFC_IMX27_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/ImxBootArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_Skip_DBBT_MPF_BCH8_iMX6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_GMPF_NFC_IMX28_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_GMPF_NFC_IMX6_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/ImxBch4BootArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_Skip_DBBT_MPF_BCH4_iMX6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_Mixed_DBBT_MPF_BCH4_iMX6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/ImxWorkSpace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_Skip_MX31.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_Skip_MX51.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_NFC_GMPF_LinBBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_NFC_ECC_Multiple_Partition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_MPF_DaVinci.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_Skip_iMX51_2Kpage.cpp
)
# MTK schemes.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mtk/MtkSpare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/FsRegionMapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/MtkFileTrans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/BBMgr_MTK.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/BBMgr_MTK_FDM45.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/BBMgr_MTK_MTD_MP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/BBMgr_MTK_Android_NAND_6516.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/MtkImageReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/RlbBlockMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/BBMgr_MTK_RLB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mtk/BBMgr_MTK_ZNQ.cpp
)
# Flash-software vendor schemes.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/XsrControlPages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_GBBM2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_GBBM2_UPCB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/Gbbm22Layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_GBBM22_KLTImageFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_GBBM22_VEXA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_GBBM2_VEM_RFS121.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Samsung_GBBM2_XSR.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_ADI_XSR.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/Fx3BmpPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Datalight_v3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Datalight_v3_MVECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_TI_XL_FFX3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Datalight_v41.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Datalight_v41_OMAP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_QualcommMPF_21_FlashFX_Pro_4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/DlBlockMapPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Datalight_v33.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Datalight_v33_BCM5892.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Datalight_FlashFX_Tera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/MovroMapSector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Movro_ADI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_ZX_MOVRO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_QOB_VRM3B9.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Skip_HCC_EFFS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_Ship_With_Segger_Emfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_SamMS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flash_software/BBMgr_SAM_PocketMory.cpp
)
# Reserved-area and remap schemes.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/RbaTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_FS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/VulBootArea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_VUL_No_Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_VUL_No_Map_Config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Pristane_RBA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/NrRemapPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Monahans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Monahans_AtmelECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Monahans_with_BCH_ECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_BootRom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Monahans_InternalECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Monahans_InternalECC_V2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Monahans_FX41_MIX.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Reserve_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_Mixed_ZT4471.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_RuskaraQ7_Skip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_RBA_QTX25.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_RBA_QTX22.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_RBA_QTX14.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_RBA4BCM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reserved_area/BBMgr_SorvethTelecom.cpp
)
# The i.MX6 D3 boot area: BCH-8 pages behind 12 metadata bytes on the shared
# i.MX BCH class, with its ETFS partition.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/ImxBch8Ecc13Coder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_Skip_DBBT_MPF_iMX6_D3.cpp
)
# The i.MX6 boot area with BCH-16 boot pages: its page coder, then the scheme.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/ImxBch16Coder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_Skip_DBBT_MPF_BCH16_iMX6.cpp
)
# The i.MX35 NFC table scheme on the SoC table frame.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_GMPF_NFC_IMX35_BBT.cpp
)
# The i.MX25 NFC table scheme on the QMP table frame.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/soc_boot/BBMgr_GMPF_NFC_IMX25_BBT.cpp
)
# The MTK V310 scheme: its layout, pages and re-mark check from the image's "IM File" header.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mtk/BBMgr_MTK_RLB_V310.cpp
)
# The pages and checks of the MTK RLB schemes.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mtk/RlbScheme.cpp
)
# "MTK RLB/TF4/JM8 Style V306" on the RLB schemes' body.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mtk/BBMgr_MTK_RLB_V306.cpp
)

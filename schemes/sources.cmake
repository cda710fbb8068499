# Scheme family sources, in link order (registry order), after bbm/.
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
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Cedrix_MultiPartition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_Multiple_Partition_Style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_KP310_Broadcom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/partition/BBMgr_LarkspinSkipType.cpp
)

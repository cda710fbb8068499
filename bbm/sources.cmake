# Scheme framework sources, in link order (registry order).
set(NANDALG_BBM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BadBlockMgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_None.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Qualcomm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_None_IgnoreBB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Block0Only.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_Atmel_Largepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_With_3ByteECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_SkipWithECC.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_BB_With_Hamming_Ecc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_BB_With_BBT_With_BCH4_Ecc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_BBM_Skip_KZ_BCH4_32B_Spare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PartitionEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_GenericMPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_XLoader_Skip.cpp
)

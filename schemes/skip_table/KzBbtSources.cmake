# The two-copy table family, in link order (registry order): the shared class
# body first, then one file per registered scheme.
list(APPEND NANDALG_SCHEME_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/KzBbtFamily.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KZ_BBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KZ_BBT_MPF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KZ_BBT_MPF_V2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KZ_BBT_MPF_BCH4.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BBMgr_Skip_KZ_BBT_MPF_BCH8.cpp
)

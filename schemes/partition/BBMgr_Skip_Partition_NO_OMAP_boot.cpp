// "Skip with Partition style" (0x95): the SMP partition skip scheme, 16 partitions, the first keeping all its blocks.
#include "BBMgr_Skip_Partition.h"

template class BBMgr_SmpSkip<BBMgr_SkipMPF_No_OMAP_Rule>;

BBM_REGISTER_SCHEME("Skip with Partition style", 0x95, "..\\BBMgr_Skip_Partition_NO_OMAP_boot",
                    &BBMgr_SkipMPF_No_OMAP::Construct)

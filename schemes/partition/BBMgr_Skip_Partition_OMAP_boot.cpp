// "Skip with Partition style" (0x78): the SMP partition skip scheme, every block of the first partition (the boot partition) a copy of the image's first block.
#include "BBMgr_Skip_Partition.h"

template class BBMgr_SmpSkip<BBMgr_SkipMPF_OMAP_Rule>;

BBM_REGISTER_SCHEME("Skip with Partition style", 0x78, "..\\BBMgr_Skip_Partition_OMAP_boot",
                    &BBMgr_SkipMPF_OMAP::Construct)

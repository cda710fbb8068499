// "Skip with Partition V21 style" (0xd7): the SMP partition skip scheme, the special range laid out by pairs of blocks.
#include "BBMgr_Skip_Partition.h"

template class BBMgr_SmpSkip<BBMgr_SkipMPF_V21_Rule>;

BBM_REGISTER_SCHEME("Skip with Partition V21 style", 0xd7, "..\\BBMgr_Skip_Partition_V21",
                    &BBMgr_SkipMPF_V21::Construct)

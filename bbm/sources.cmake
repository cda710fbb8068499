# Scheme framework sources, in link order (registry order).
set(NANDALG_BBM_SOURCES
)

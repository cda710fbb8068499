# Scheme family sources, in link order (registry order), after bbm/.
set(NANDALG_SCHEME_SOURCES
)

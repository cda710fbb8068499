// The kernel's debug channel: formatted trace text the operator does not see.
#pragma once

int dbgprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

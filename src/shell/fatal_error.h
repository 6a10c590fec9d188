// The last-resort screen for a platform call the program cannot go on from.
#pragma once

#include <cstdint>

#include "screen/types.h"

[[noreturn]] void FatalError(const Text& ModuleName, const Text& ProcName, const Text& CommandName,
                             std::int32_t ErrorNumber);

// The PC's bytes and the texts made of them, shared by every layer above
// the system's.
#pragma once

#include <cstdint>
#include <string>

using Byte = std::uint8_t;

// Texts hold code page 437 bytes, one byte per screen cell.
using Text = std::string;

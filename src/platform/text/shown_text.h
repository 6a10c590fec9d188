// Text from outside (file names, keys of a document) on its way to a
// terminal, which would act on its control bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text with every control byte (C0 but TAB, DEL, C1) and every byte
// that is no part of valid UTF-8 written as $'\033' is, the form shells
// read back and GNU tools show; the rest, blanks and shell characters
// among it, as it is. The result holds no such byte, so a second pass
// leaves it alone.
std::string shownText(std::string_view text);

}  // namespace platform

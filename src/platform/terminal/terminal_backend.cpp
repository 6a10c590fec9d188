#include "terminal_backend.h"

// placeholder until the terminal backend lands
namespace platform {
std::unique_ptr<Backend> OpenTerminal(std::string& error) {
  error = "no terminal backend yet";
  return nullptr;
}
void CloseTerminal() {}
}  // namespace platform

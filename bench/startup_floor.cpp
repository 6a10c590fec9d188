// qvu_startup_floor: the least a C++ program on this system does to show a
// full screen in a terminal, for start-up figures beside qvu's.
//
//   qvu_startup_floor BYTES
//
// Linked as Debian links C++ (libstdc++ and libm as shared libraries, which
// the loader maps and relocates), it puts the terminal in raw mode, writes
// one frame of BYTES bytes in one write (the alternate screen, then 80 x 25
// cells in blue holding the texts the driver waits for: "Version 9/07/94"
// and "Quit"), waits for one key and restores the terminal.
// Built a second time as qvu_startup_floor_iostream with <iostream> in, whose
// static set-up of the standard streams and the C locale (std::ios_base::Init)
// every program that includes it pays at start, used or not.
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#ifdef QVU_FLOOR_IOSTREAM
#include <iostream>
#endif

int main(int argc, char** argv) {
  const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
  termios saved{};
  const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }

  std::string frame = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[H\x1b[0;97;44m";
  for (int row = 1; row <= 25; ++row) {
    std::string line(80, ' ');
    if (row == 12) line.replace(38, 4, "Quit");
    if (row == 23) line.replace(32, 15, "Version 9/07/94");
    frame += line;
    if (row < 25) frame += "\r\n";
  }
  // Up to the size asked for: SGR resets, then blanks over the top row.
  frame += "\x1b[H";
  while (frame.size() + 3 <= size) frame += "\x1b[m";
  while (frame.size() < size) frame += ' ';
  const ssize_t written = ::write(STDOUT_FILENO, frame.data(), frame.size());

  char key = 0;
  const ssize_t got = ::read(STDIN_FILENO, &key, 1);
  const std::string restore = "\x1b[?25h\x1b[?7h\x1b[?1049l";
  const ssize_t done = ::write(STDOUT_FILENO, restore.data(), restore.size());
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return written > 0 && got >= 0 && done > 0 ? 0 : 1;
}

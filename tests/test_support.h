// Shared test helpers: a fresh headless platform for every test, keys and
// screens printed readably in failure messages, scratch folders and files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pick_settings.h"
#include "platform/headless/headless_backend.h"
#include "screen/runtime.h"

// ---- keys by name -----------------------------------------------------------

// A PC key as a person names it: "Esc", "Ctrl-Q", "F2", 'a', or {char,scan}.
inline std::string KeyName(KeyPress key) {
  static const std::map<std::pair<int, int>, std::string> names = [] {
    std::map<std::pair<int, int>, std::string> out;
    auto add = [&out](KeyPress pc, std::string name) {
      out[{pc.charCode, pc.scanCode}] = std::move(name);
    };
    using namespace pckeys;
    add(Esc, "Esc");
    add(Enter, "Enter");
    add(Backspace, "Backspace");
    add(CtrlBackspace, "Ctrl-Backspace");
    add(Tab, "Tab");
    add(Space, "Space");
    add(Home, "Home");
    add(Up, "Up");
    add(PgUp, "PgUp");
    add(Left, "Left");
    add(Right, "Right");
    add(End, "End");
    add(Down, "Down");
    add(PgDn, "PgDn");
    add(Ins, "Ins");
    add(Del, "Del");
    add(CtrlLeft, "Ctrl-Left");
    add(CtrlRight, "Ctrl-Right");
    add(CtrlEnd, "Ctrl-End");
    add(CtrlPgDn, "Ctrl-PgDn");
    add(CtrlHome, "Ctrl-Home");
    add(CtrlPgUp, "Ctrl-PgUp");
    add({0, 141}, "Ctrl-Up");
    add({0, 145}, "Ctrl-Down");
    add({0, 146}, "Ctrl-Ins");
    add({0, 147}, "Ctrl-Del");
    add({0, 15}, "Shift-Tab");
    add({0, 133}, "F11");
    add({0, 134}, "F12");
    for (int n = 1; n <= 10; ++n) {
      add(F(n), "F" + std::to_string(n));
      add({0, static_cast<Byte>(93 + n)}, "Ctrl-F" + std::to_string(n));
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      add(Ctrl(letter), std::string("Ctrl-") + letter);
      add({0, Ctrl(letter).scanCode}, std::string("Alt-") + letter);
    }
    return out;
  }();
  const auto found = names.find({key.charCode, key.scanCode});
  if (found != names.end()) return found->second;
  if (key.scanCode == 0 && key.charCode > 32 && key.charCode < 127)
    return std::string("'") + static_cast<char>(key.charCode) + "'";
  return "{" + std::to_string(key.charCode) + "," + std::to_string(key.scanCode) + "}";
}

inline std::string KeyName(const platform::KeyEvent& event) {
  return event.ctrlBreak ? "Ctrl-Break" : KeyName(event.key);
}

// Keys in order, separated by blanks; "(nothing)" for none.
template <typename Key>
std::string KeyNamesOf(const std::vector<Key>& keys) {
  std::string out;
  for (const auto& key : keys) out += (out.empty() ? "" : " ") + KeyName(key);
  return out.empty() ? "(nothing)" : out;
}
inline std::string KeyNames(const std::vector<KeyPress>& keys) { return KeyNamesOf(keys); }
inline std::string KeyNames(const std::vector<platform::KeyEvent>& keys) {
  return KeyNamesOf(keys);
}

// How GoogleTest prints keys and screens in its failure messages.
inline void PrintTo(KeyPress key, std::ostream* out) { *out << KeyName(key); }

namespace platform {
inline void PrintTo(const KeyEvent& event, std::ostream* out) { *out << KeyName(event); }
inline void PrintTo(const CursorState& cursor, std::ostream* out) {
  static const char* const shapes[] = {"hidden", "underline", "half block"};
  *out << "column " << cursor.column << ", row " << cursor.row << ", "
       << shapes[static_cast<int>(cursor.shape)];
}
inline void PrintTo(const Screen& screen, std::ostream* out) {
  *out << screen.columns() << " x " << screen.rows() << " screen, cursor at ";
  PrintTo(screen.cursor(), out);
  *out << ", border " << int(screen.border()) << ":\n" << screenDump(screen);
}
}  // namespace platform

// ---- screens ----------------------------------------------------------------

// A run of cells all in one colour, to compare with rowColours.
inline std::vector<Byte> Repeat(Byte colour, int count) {
  return std::vector<Byte>(static_cast<std::size_t>(count), colour);
}

// The cells (row, column) in which two screens of one size differ, row by row.
inline std::vector<std::pair<int, int>> ChangedCells(const platform::Screen& before,
                                                     const platform::Screen& after) {
  std::vector<std::pair<int, int>> out;
  for (int row = 1; row <= after.rows(); ++row)
    for (int column = 1; column <= after.columns(); ++column)
      if (before.at(row, column) != after.at(row, column)) out.emplace_back(row, column);
  return out;
}

// The rectangle of cells from (top, left) to (bottom, right), row by row.
inline std::vector<std::pair<int, int>> CellsOf(int top, int left, int bottom, int right) {
  std::vector<std::pair<int, int>> out;
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) out.emplace_back(row, column);
  return out;
}

// ---- a fresh platform per test ------------------------------------------------

// The platform started on a headless backend of its own, 80 x 25.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::start(backend); }
  PickSettingsKept pickSettings;
  platform::HeadlessBackend backend;
};

// Runs the body and gives the exit code it ended the program with, or -1
// when it returned normally.
template <typename Body>
int ExitCodeOf(Body&& body) {
  try {
    body();
  } catch (const platform::ProgramExit& exit) {
    return exit.code;
  }
  return -1;
}

// ---- files ------------------------------------------------------------------

// A new folder of a name no other has, under the system's temporary folder
// (as mkdtemp makes one, where the system has none).
inline std::filesystem::path MakeScratchFolder(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  for (;;) {
    const auto path = std::filesystem::temp_directory_path() /
                      (prefix + std::to_string(random() % 1000000000000ull));
    if (std::filesystem::create_directory(path)) return path;
  }
}

// A fresh directory under the system's temporary folder, made the current
// directory for the test's life and removed afterwards.
class TempDir {
 public:
  TempDir() {
    path_ = MakeScratchFolder("qvu-test-");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// qvu and qvu-cli (which qvu execs from beside itself) copied together into
// a folder of their own that every user may enter, for a test that runs the
// program as another user: a build tree under a private folder (a checkout
// in root's home, mode 0700) is out of that user's reach. Copied once per
// test program, on the first call; removed when it ends.
inline const std::string& ProgramsForAnyUser(const std::filesystem::path& qvu) {
  namespace fs = std::filesystem;
  struct Copy {
    fs::path folder;
    std::string program;
    explicit Copy(const fs::path& qvu) {
      folder = MakeScratchFolder("qvu-programs-");
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
      // qvu-cli beside qvu, as in a build folder; installed, it is in the
      // helper folder, which qvu also looks in.
      fs::copy_file(qvu, folder / "qvu");
      const fs::path beside = qvu.parent_path() / "qvu-cli";
      fs::copy_file(fs::exists(beside) ? beside : qvu.parent_path() / "../libexec/qvu/qvu-cli",
                    folder / "qvu-cli");
      program = (folder / "qvu").string();
    }
    ~Copy() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  };
  static const Copy copy(qvu);
  return copy.program;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shared fixture: a fresh headless platform for every test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_backend.h"
#include "platform/runtime.h"

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = platform::HeadlessBackend{};
    platform::start(backend);
  }
  platform::HeadlessBackend backend;
};

// A run of cells all in one colour, to compare with RowColours.
inline std::vector<Byte> Repeat(Byte colour, int count) {
  return std::vector<Byte>(static_cast<std::size_t>(count), colour);
}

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

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// A fresh directory under the system's temporary folder, made the current
// directory for the test's life and removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "qvu-test-XXXXXX").string();
    path_ = mkdtemp(templ.data());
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

inline void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

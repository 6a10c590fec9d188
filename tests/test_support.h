// Shared fixture: a fresh headless platform for every test.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless_backend.h"
#include "platform/runtime.h"

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Start(backend); }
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

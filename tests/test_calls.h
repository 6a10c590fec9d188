// A table of system calls for the tests, swapped in for its life: every
// call that changes a file or a folder logged, with the name it was made
// on; a call failed or dropped (done as nothing) when told; the state
// folder a test's own. The power-cut checks build on its log.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "system/system_calls.h"

class TestCalls {
 public:
  TestCalls();
  ~TestCalls();
  TestCalls(const TestCalls&) = delete;
  TestCalls& operator=(const TestCalls&) = delete;

  struct Call {
    std::string what;  // the table's entry: "create", "writeAt", "flushFolder", ...
    std::string name;  // the name it was made on (a handle's: the name it was opened by)
    std::string to;    // a rename's or a link's new name
    int result = 0;
    bool dropped = false;
  };
  // The calls that change something, in the order they were made.
  const std::vector<Call>& log() const { return log_; }
  // The whats of the log, one a line, for a failure's message.
  std::string logText() const;

  // The nth call (from 1) of `what` gives the DOS number without being made.
  void failAt(const std::string& what, int nth, int number);
  // Every call of `what` gives 0 without being made: a flush the disk never did.
  void drop(const std::string& what);
  // Every call of `what` gives the DOS number without being made: a call
  // the file system does not have (DosInvalidFunction), say.
  void refuse(const std::string& what, int number);
  // The folder the program keeps its state in; "" for none.
  void setStateFolder(const std::string& folder);

 private:
  friend struct TestCallsAccess;
  const platform::SystemCalls& before_;
  TestCalls* outer_;  // the one in use before, back in use after
  std::vector<Call> log_;
  std::map<std::string, std::pair<int, int>> failures_;  // what: nth, number
  std::map<std::string, int> counts_;
  std::vector<std::string> dropped_;
  std::map<std::string, int> refused_;
  std::map<std::intptr_t, std::string> names_;
  bool ownState_ = false;
  std::string state_;
};

/*
 * Puts a wrapped copy of the native system calls in use while a TestCalls object lives. A wrapped
 * call that changes something is counted and logged first, then either answered from the object's
 * orders to fail, refuse or drop it, or passed to the native table, whose result is written back
 * into the log entry. The entries hold no object of their own: they find the current one through a
 * shared pointer, so objects must end in the reverse order of their making. Opening and creating
 * record each handle's name, which later calls on that handle log.
 */
#include "test_calls.h"

#include <algorithm>

#include "system/file_ops.h"

namespace {

using platform::Handle;
using platform::SystemCalls;

TestCalls* active = nullptr;
SystemCalls table;

const SystemCalls& native() { return platform::NativeSystemCalls; }

}  // namespace

// The table's entries reach the object that is in use through this.
struct TestCallsAccess {
  // Whether the call is made: false with `result` set when it fails or is
  // dropped. Logs it either way.
  static bool Begin(const char* what, const std::string& name, const std::string& to, int& result) {
    TestCalls& calls = *active;
    // Counted from the object's making, and also when the call is then refused or dropped.
    const int nth = ++calls.counts_[what];
    TestCalls::Call call{what, name, to, 0, false};
    result = 0;
    bool made = true;
    // A failure set for this very call goes before a refusal, and a refusal before a drop. After
    // failAt("flush", 2, 5) the first flush is made, the second gives 5, and the third is made
    // again.
    if (const auto failure = calls.failures_.find(what);
        failure != calls.failures_.end() && failure->second.first == nth) {
      result = failure->second.second;
      made = false;
    } else if (const auto refusal = calls.refused_.find(what); refusal != calls.refused_.end()) {
      result = refusal->second;
      made = false;
    } else if (std::find(calls.dropped_.begin(), calls.dropped_.end(), what) !=
               calls.dropped_.end()) {
      call.dropped = true;
      made = false;
    }
    call.result = result;
    calls.log_.push_back(call);
    return made;
  }
  // Fills in the newest entry, so nothing else may be logged between Begin and End. The makes keep
  // to this by calling the native table, not the swapped one.
  static void End(int result) { active->log_.back().result = result; }
  static std::string NameOf(Handle handle) {
    // A handle that was not opened or created through this object's table shows as "?".
    const auto found = active->names_.find(handle.raw());
    return found != active->names_.end() ? found->second : "?";
  }
  // Overwrites an older name, as a raw handle value can come back for another file once the first
  // is closed.
  static void Named(Handle handle, const std::string& name) { active->names_[handle.raw()] = name; }
  // A name taken in a folder handle, as the whole path the log shows.
  static std::string In(Handle folder, const std::string& name) {
    if (folder == platform::CurrentFolder) return name;
    return platform::joinPath(NameOf(folder), name);
  }
  // Without setStateFolder the native answer stands. With it, an empty folder gives 2 and leaves
  // `folder` as it was.
  static int State(std::string& folder) {
    if (!active->ownState_) return native().stateFolder(folder);
    if (active->state_.empty()) return 2;
    folder = active->state_;
    return 0;
  }
};

namespace {

using A = TestCallsAccess;

// A call on a name: logged, then made (or failed, or dropped).
template <typename Make>
int OnName(const char* what, const std::string& name, const std::string& to, Make make) {
  int result = 0;
  if (!A::Begin(what, name, to, result)) return result;
  result = make();
  A::End(result);
  return result;
}

SystemCalls MakeTable() {
  SystemCalls calls = native();
  // Not logged or counted, so failAt, refuse and drop do not touch it; it is wrapped just to learn
  // the handle's name.
  calls.open = [](Handle folder, const std::string& name, platform::Access access, Handle& file) {
    const int result = native().open(folder, name, access, file);
    if (result == 0) A::Named(file, A::In(folder, name));
    return result;
  };
  calls.create = [](Handle folder, const std::string& name, unsigned mode, Handle& file) {
    return OnName("create", A::In(folder, name), "", [&] {
      const int result = native().create(folder, name, mode, file);
      if (result == 0) A::Named(file, A::In(folder, name));
      return result;
    });
  };
  calls.writeAt = [](Handle file, const void* bytes, std::size_t size, std::uint64_t offset,
                     std::size_t& put) {
    // Zeroed first, since a failed or dropped call never reaches the native one that would set it.
    // A dropped write thus gives 0 with no bytes put.
    put = 0;
    return OnName("writeAt", A::NameOf(file), "",
                  [&] { return native().writeAt(file, bytes, size, offset, put); });
  };
  calls.setLength = [](Handle file, std::uint64_t length) {
    return OnName("setLength", A::NameOf(file), "",
                  [&] { return native().setLength(file, length); });
  };
  calls.flush = [](Handle file) {
    return OnName("flush", A::NameOf(file), "", [&] { return native().flush(file); });
  };
  calls.flushFolder = [](Handle folder) {
    return OnName("flushFolder", A::NameOf(folder), "",
                  [&] { return native().flushFolder(folder); });
  };
  calls.renameNoReplace = [](Handle fromFolder, const std::string& from, Handle toFolder,
                             const std::string& to) {
    return OnName("renameNoReplace", A::In(fromFolder, from), A::In(toFolder, to),
                  [&] { return native().renameNoReplace(fromFolder, from, toFolder, to); });
  };
  calls.renameReplacing = [](Handle fromFolder, const std::string& from, Handle toFolder,
                             const std::string& to) {
    return OnName("renameReplacing", A::In(fromFolder, from), A::In(toFolder, to),
                  [&] { return native().renameReplacing(fromFolder, from, toFolder, to); });
  };
  calls.link = [](Handle fromFolder, const std::string& from, Handle toFolder,
                  const std::string& to) {
    return OnName("link", A::In(fromFolder, from), A::In(toFolder, to),
                  [&] { return native().link(fromFolder, from, toFolder, to); });
  };
  calls.remove = [](Handle folder, const std::string& name) {
    return OnName("remove", A::In(folder, name), "", [&] { return native().remove(folder, name); });
  };
  calls.makeFolder = [](Handle folder, const std::string& name, unsigned mode) {
    return OnName("makeFolder", A::In(folder, name), "",
                  [&] { return native().makeFolder(folder, name, mode); });
  };
  calls.punchHole = [](Handle file, std::uint64_t from, std::uint64_t size) {
    return OnName("punchHole", A::NameOf(file), "",
                  [&] { return native().punchHole(file, from, size); });
  };
  calls.copyRange = [](Handle from, Handle to, std::uint64_t offset, std::size_t size,
                       std::size_t& copied) {
    copied = 0;
    // Logged under the file copied to, the one that changes.
    return OnName("copyRange", A::NameOf(to), "",
                  [&] { return native().copyRange(from, to, offset, size, copied); });
  };
  calls.stateFolder = [](std::string& folder) { return A::State(folder); };
  return calls;
}

}  // namespace

TestCalls::TestCalls() : before_(platform::systemCalls()), outer_(active) {
  // The table is filled before it is swapped in, and `active` set before any call can come through
  // it. An inner object's calls go to its own log, not to the outer one's.
  table = MakeTable();
  active = this;
  platform::swapSystemCalls(table);
}

TestCalls::~TestCalls() {
  platform::swapSystemCalls(before_);
  active = outer_;
}

std::string TestCalls::logText() const {
  std::string text;
  // A failed rename reads "renameReplacing a -> b = 5"; a result of 0 is left out.
  for (const Call& call : log_)
    text += call.what + " " + call.name + (call.to.empty() ? "" : " -> " + call.to) +
            (call.result != 0 ? " = " + std::to_string(call.result) : "") +
            (call.dropped ? " (dropped)" : "") + "\n";
  return text;
}

void TestCalls::failAt(const std::string& what, int nth, int number) {
  // One failure is kept for each `what`: a second order replaces the first. With two flushes
  // already made, nth must be 3 to fail the next one.
  failures_[what] = {nth, number};
}

void TestCalls::drop(const std::string& what) { dropped_.push_back(what); }

void TestCalls::refuse(const std::string& what, int number) { refused_[what] = number; }

void TestCalls::setStateFolder(const std::string& folder) {
  ownState_ = true;
  state_ = folder;
}

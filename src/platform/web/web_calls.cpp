// The browser's system calls: emscripten's POSIX calls on its in-memory
// files (posix/, built here as PosixSystemCalls), with the page's own where
// a file stands for one outside: a save opened from the user's disk is
// read again from there at each open and written there at each flush (the
// flush returns once the user's file holds the bytes), the backup store is
// written to the browser's storage at each flush, and a user's save is
// locked with the browser's locks (Web Locks), which keep two pages apart.
// Emscripten's own flock always succeeds; the store needs no more, as one
// page at a time runs the program (web/page.js).
#include <emscripten.h>

#include "system/file_ops.h"
#include "system/system_calls.h"

namespace platform {
extern const SystemCalls PosixSystemCalls;
}  // namespace platform

// The page's side (web/page.js): Module.qvuFiles, absent where no page
// runs the program (the tests in node), where the POSIX calls do it all.
// What a file stands for, asked at once: only the files that stand for
// something outside wait for the page, so that the page may call the
// program's listing while it waits for a key.
enum Stands : int { ForNothing = 0, ForUsersFile = 1, ForStoredState = 2 };
EM_JS(int, qvuStandsFor, (int fd), { return Module.qvuFiles ? Module.qvuFiles.standsFor(fd) : 0; });
// Each gives 0 or a DOS number.
EM_ASYNC_JS(int, qvuPull, (int fd), { return await Module.qvuFiles.pull(fd); });
EM_ASYNC_JS(int, qvuPush, (int fd), { return await Module.qvuFiles.push(fd); });
// 0 taken, 1 held by another page.
EM_ASYNC_JS(int, qvuLock, (int fd, int exclusive),
            { return await Module.qvuFiles.lock(fd, exclusive != 0); });
EM_JS(void, qvuUnlock, (int fd), { Module.qvuFiles.unlock(fd); });

namespace platform {
namespace {

const SystemCalls& posix() { return PosixSystemCalls; }
int fd(Handle file) { return static_cast<int>(file.raw()); }

int open(Handle folder, const std::string& name, Access access, Handle& file) {
  if (const int error = posix().open(folder, name, access, file); error != 0) return error;
  if (qvuStandsFor(fd(file)) != ForUsersFile) return 0;
  if (const int error = qvuPull(fd(file)); error != 0) {
    posix().close(file);
    return error;
  }
  return 0;
}

int close(Handle& file) {
  if (file.isOpen() && qvuStandsFor(fd(file)) == ForUsersFile) qvuUnlock(fd(file));
  return posix().close(file);
}

int flush(Handle file) {
  if (const int error = posix().flush(file); error != 0) return error;
  return qvuStandsFor(fd(file)) != ForNothing ? qvuPush(fd(file)) : 0;
}

// The store's own files need no lock of the browser's: one page at a time
// runs the program (web/page.js).
int lock(Handle file, LockKind kind, bool& held) {
  if (qvuStandsFor(fd(file)) != ForUsersFile) return posix().lock(file, kind, held);
  held = qvuLock(fd(file), kind == LockKind::Exclusive) != 0;
  return 0;
}

int unlock(Handle file) {
  if (qvuStandsFor(fd(file)) != ForUsersFile) return posix().unlock(file);
  qvuUnlock(fd(file));
  return 0;
}

// Emscripten has no renameat2, and its link always fails; one program runs
// on the page's one thread, so nothing comes between the look and the
// rename.
int renameNoReplace(Handle fromFolder, const std::string& from, Handle toFolder,
                    const std::string& to) {
  FileFacts facts;
  const int error = posix().nameFacts(toFolder, to, false, facts);
  if (error == 0) return DosFileExists;
  if (error != 2) return error;
  return posix().renameReplacing(fromFolder, from, toFolder, to);
}

int link(Handle, const std::string&, Handle, const std::string&) { return DosInvalidFunction; }

// A wait that lets the page run (emscripten's own sleep would spin).
void sleep(int milliseconds) {
  emscripten_sleep(static_cast<unsigned>(milliseconds > 0 ? milliseconds : 0));
}

// The page has no signals.
void onEndingSignals(void (*)()) {}

SystemCalls webCalls() {
  SystemCalls calls = PosixSystemCalls;
  calls.open = open;
  calls.close = close;
  calls.flush = flush;
  calls.flushFolder = flush;
  calls.lock = lock;
  calls.unlock = unlock;
  calls.renameNoReplace = renameNoReplace;
  calls.link = link;
  // Emscripten's fallocate ignores its mode: a hole punched there would
  // leave the bytes as they were.
  calls.punchHole = without::punchHole;
  // The browser's storage tells no free space of its own.
  calls.freeSpace = [](Handle, std::uint64_t&) { return DosInvalidFunction; };
  calls.sleep = sleep;
  calls.onEndingSignals = onEndingSignals;
  return calls;
}

}  // namespace

// PosixSystemCalls is constant-initialized, before this copy is made.
const SystemCalls NativeSystemCalls = webCalls();

}  // namespace platform

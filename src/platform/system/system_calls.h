// The seam between the program's file logic and the operating system: one
// table of small calls that each system folder (posix/, linux/, windows/)
// fills in, and nothing above it knows which. The record file, temporaries,
// copies, comparisons and the backup store are written once above the table.
//
// Every call gives 0 or the DOS number of its failure (2 file not found,
// 5 access denied...). DosInvalidFunction (1) is the answer of a call that
// the system or the file system does not have; the caller then takes the
// portable way. A name is always taken relative to a folder handle, as the
// *at() calls take it; CurrentFolder stands for the current folder, so that
// a whole path, absolute or relative, is a name too.
//
// The tests swap the table for one that records or injects faults
// (swapSystemCalls); the program never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/process.h"

namespace platform {

// An open file or folder of the system: a descriptor, or a Win32 HANDLE.
// What it holds means something only to the system folder that made it.
class Handle {
 public:
  constexpr Handle() = default;
  constexpr explicit Handle(std::intptr_t raw) : raw_(raw) {}
  constexpr bool isOpen() const { return raw_ >= 0; }
  constexpr std::intptr_t raw() const { return raw_; }
  friend bool operator==(const Handle&, const Handle&) = default;

 private:
  std::intptr_t raw_ = -1;
};

// The current folder, for names that are whole paths.
inline constexpr Handle CurrentFolder{-2};

// The DOS number "invalid function": the system has no such call here.
constexpr int DosInvalidFunction = 1;

// Which file a handle or a path leads to: two that give the same identity
// lead to the same file; a file renamed over another one gives a new one.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

enum class FileKind : std::uint8_t { Regular, Folder, Link, Other };

// What the system says of a file, by handle or by name.
struct FileFacts {
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;
  FileIdentity identity;
  std::int64_t modified = 0;  // seconds since 1970 UTC
  bool ours = false;          // owned by the user who runs the program
  bool othersWrite = false;   // writable by its group or by others
};

// One entry of a folder as listFolder meets it. Without `withFacts` only
// the name, the kind (a link not followed) and `hidden` are known.
struct FolderItem {
  const char* name = "";
  FileKind kind = FileKind::Other;
  bool hidden = false;  // hidden or a system file, where the system marks them
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970 UTC
};
// Called for each entry; false ends the listing.
using FolderVisit = bool (*)(void* context, const FolderItem& item);

enum class Access : std::uint8_t {
  Read,       // an existing file, for reading
  ReadWrite,  // an existing file, for reading and writing
  Folder,     // a folder, for its names and its flush (links followed)
  // A folder of the store, a last link not followed (on Windows a reparse
  // point opened as itself), which nobody may rename, remove or replace
  // while it is open: there, it is opened without FILE_SHARE_DELETE.
  HeldFolder,
  Stream,  // for reading, waiting as a pipe or a FIFO makes it wait
};

enum class LockKind : std::uint8_t { Shared, Exclusive };

struct SystemCalls {
  // ---- files
  // Opens an existing file (never creating, truncating or extending it),
  // without waiting for a FIFO or a device to open. A path whose folder is
  // missing gives 3.
  int (*open)(Handle folder, const std::string& name, Access access, Handle& file);
  // Makes a new file for reading and writing: an existing name gives
  // DosFileExists. `mode` (less the umask) where the system has modes.
  int (*create)(Handle folder, const std::string& name, unsigned mode, Handle& file);
  int (*close)(Handle& file);
  // One read or write at the offset; fewer bytes than asked are no error
  // (0 read: the end of the file). Interrupted calls are made again.
  int (*readAt)(Handle file, void* into, std::size_t size, std::uint64_t offset, std::size_t& got);
  int (*writeAt)(Handle file, const void* bytes, std::size_t size, std::uint64_t offset,
                 std::size_t& put);
  // One read at the file's own position: a pipe, a console.
  int (*readOn)(Handle file, void* into, std::size_t size, std::size_t& got);
  // Standard input (0), output (1) or error (2), not to be closed.
  Handle (*standardStream)(int which);
  // A terminal or a console, where keys are typed.
  bool (*isTerminal)(Handle file);
  int (*facts)(Handle file, FileFacts& facts);
  int (*setLength)(Handle file, std::uint64_t length);
  // Everything written so far, on the disk. Tried once: after a failed
  // flush the system may have dropped what it could not write.
  int (*flush)(Handle file);
  // A folder's names on the disk, so that a file just named survives a
  // crash; `folder` opened with Access::Folder.
  int (*flushFolder)(Handle folder);
  // Tries once, never waits: `held` when another program has the lock (the
  // wait for a save's lock is written once above, in waitForLock; a
  // temporary's lock is only ever tried). A file system without locks
  // gives 0 and no lock.
  int (*lock)(Handle file, LockKind kind, bool& held);
  int (*unlock)(Handle file);

  // ---- names
  // Gives `from` the name `to` only if no file has it (DosFileExists, both
  // names as they were). DosInvalidFunction where the file system cannot.
  int (*renameNoReplace)(Handle fromFolder, const std::string& from, Handle toFolder,
                         const std::string& to);
  int (*renameReplacing)(Handle fromFolder, const std::string& from, Handle toFolder,
                         const std::string& to);
  // A second name for the file, never replacing one (DosFileExists).
  int (*link)(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to);
  int (*remove)(Handle folder, const std::string& name);
  // An existing name gives DosFileExists, whatever has it.
  int (*makeFolder)(Handle folder, const std::string& name, unsigned mode);
  // The folder's entries but "." and "..", in no particular order. An
  // entry removed meanwhile may be left out.
  int (*listFolder)(Handle folder, const std::string& name, bool withFacts, FolderVisit visit,
                    void* context);
  // What has the name: `follow` follows a last link. A missing name gives 2,
  // or 3 when a folder of the path is missing too.
  int (*nameFacts)(Handle folder, const std::string& name, bool follow, FileFacts& facts);
  // The absolute path with every link, "." and ".." resolved.
  // DosInvalidFunction for a name below a folder handle where the system
  // cannot tell a handle's path (POSIX).
  int (*finalPath)(Handle folder, const std::string& name, std::string& path);
  // The path made absolute against the current folder (links left as
  // they are).
  int (*absolutePath)(const std::string& name, std::string& path);
  // How paths are spelled: the separators, the first one written ("/";
  // "\\/" on Windows), and whether a path may begin with a drive letter.
  const char* separators;
  bool driveLetters;
  // Whether a name means its file whatever the case of its letters (and,
  // on Windows, in its 8.3 short form too), as NTFS and FAT match names.
  bool caseBlindNames;

  // ---- holes and ranges
  // The next bytes of data from `offset`: [start, end), or start == `size`
  // when only a hole follows. Where holes are not reported: [offset, size).
  int (*nextData)(Handle file, std::uint64_t offset, std::uint64_t size, std::uint64_t& start,
                  std::uint64_t& end);
  // Bytes [from, from + size) made zero without being written: a hole.
  // DosInvalidFunction where the file system cannot.
  int (*punchHole)(Handle file, std::uint64_t from, std::uint64_t size);
  // Copies up to `size` bytes at the offset (the same in both files) in the
  // kernel; `copied` 0 at the source's end. DosInvalidFunction where it
  // cannot, or not between these two.
  int (*copyRange)(Handle from, Handle to, std::uint64_t offset, std::size_t size,
                   std::size_t& copied);
  // The blocks of [from, from + size) given to the file now, so that a
  // write there cannot meet a full disk. DosInvalidFunction where it cannot.
  int (*reserve)(Handle file, std::uint64_t from, std::uint64_t size);
  // The bytes that the file system holding the open file may still give
  // this user. DosInvalidFunction where the system cannot tell.
  int (*freeSpace)(Handle file, std::uint64_t& bytes);
  // The largest length a file of this process may reach (ulimit -f).
  std::uint64_t (*largestFile)();

  // ---- the program and its places
  int (*executablePath)(std::string& path);
  int (*currentFolder)(std::string& path);
  int (*changeFolder)(const std::string& path);
  // The folder the program keeps its state in ($XDG_STATE_HOME, else
  // ~/.local/state; %LOCALAPPDATA% on Windows): 2 when there is none.
  int (*stateFolder)(std::string& path);
  // Seconds since 1970 UTC.
  std::int64_t (*now)();
  // Waits for the time, going on after a signal that is handled.
  void (*sleep)(int milliseconds);
  // The program's arguments in UTF-8, its name first.
  std::vector<std::string> (*arguments)(int argc, char** argv);
  // Runs the program at `path` with the arguments in place of this process;
  // gives back only when it cannot, with the system's words in `why`. Null
  // on Windows, where qvu.exe runs the verbs itself.
  void (*replaceProcess)(const std::string& path, char** argv, std::string& why);
  // Writes the bytes whole to standard output or error: to a console the
  // UTF-8 text shown as it is, whatever the console's code page (in
  // UTF-16 on Windows); anywhere else the bytes as they are, LF alone.
  int (*writeStream)(Handle stream, const char* bytes, std::size_t size);
  // Whether the program's console goes away with it, so that a message on
  // it would vanish unread: alone on a console with a visible window, its
  // input and error there (a double-click, a save dropped on the
  // program). Never on a terminal.
  bool (*consoleClosesWithProgram)();
  // Waits for a key on that console (a modifier alone is none; keys typed
  // before do not count), the console's mode put back however it ends.
  void (*awaitKeyPress)();
  // Whose words the program speaks to its user.
  HostSystem host;
  // Removes the file at the path with only async-signal-safe calls: from a
  // signal handler, or the thread of a console's event.
  void (*removeNow)(const char* path);
  // On Ctrl-Break, SIGTERM and SIGHUP (on Windows also the console's close,
  // logoff and shutdown), where the program has not taken them itself:
  // `cleanup` first, then the program ends as it would have.
  void (*onEndingSignals)(void (*cleanup)());
};

// The table of the system the program was built for.
extern const SystemCalls NativeSystemCalls;

// The holes-and-ranges calls of a system that has none: data everywhere (a
// sparse file is read, and copied, as zeros), no hole punched, no copy in
// the kernel. Systems' tables take them as they are.
namespace without {
int nextData(Handle file, std::uint64_t offset, std::uint64_t size, std::uint64_t& start,
             std::uint64_t& end);
int punchHole(Handle file, std::uint64_t from, std::uint64_t size);
int copyRange(Handle from, Handle to, std::uint64_t offset, std::size_t size, std::size_t& copied);
}  // namespace without

// The table in use.
const SystemCalls& systemCalls();
// Puts a table in use (a test's recording or faulty one) and gives back
// the one it replaces.
const SystemCalls& swapSystemCalls(const SystemCalls& calls);

}  // namespace platform

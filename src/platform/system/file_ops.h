// File and folder steps beside the record file's: folders made, checked and
// synced, a folder listed, a file's identity, advisory locks, files copied
// and compared through a fixed buffer, new files named only once complete.
// Written once for every system on the table of system_calls.h. Every step
// gives 0 or a DOS error number, like the record file's steps; the lock's
// wait may also give LockGivenUp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "system/dos_errors.h"
#include "system/record_file.h"
#include "system/result.h"

namespace platform {

using ByteBuffer = std::vector<std::uint8_t>;

struct FolderEntry {
  std::string name;
  std::uint64_t size = 0;
  bool regular = false;  // a regular file (symlinks are not followed)
  std::int64_t age = 0;  // seconds since it was last modified
};

// Makes the folder and every missing folder above it, each new one with
// `mode` and synced into its parent; an existing folder is left as it is.
// A non-folder in the way gives 3.
int makeFolders(const std::string& path, unsigned mode);
// Flushes a folder's entries to disk, so that a file just made in it
// survives a crash.
int syncFolder(const std::string& path);
// The absolute path with every symlink, "." and ".." resolved; the path
// must exist.
int canonicalPath(const std::string& path, std::string& canonical);
// The entries of a folder, without "." and "..", in no particular order.
int listFolder(const std::string& path, std::vector<FolderEntry>& entries);
// The same of the folder `name` in `folder` ("." for the folder itself).
int listFolder(Handle folder, const std::string& name, std::vector<FolderEntry>& entries);
int removeFile(const std::string& path);
// The whole of a small regular file (at most `limit` bytes; more gives 8).
int readSmallFile(const std::string& path, ByteBuffer& bytes, std::size_t limit);
int readSmallFile(Handle folder, const std::string& name, ByteBuffer& bytes, std::size_t limit);
// Which file the path leads to now (symlinks followed).
int pathIdentity(const std::string& path, FileIdentity& identity);
// Whether the system takes a name for its file whatever its letters' case
// (and its 8.3 short form): Windows. Two spellings of one file there.
bool caseBlindNames();

// What is done while another program holds a lock the program waits for,
// and where a stop asked for meanwhile is honoured: the caller's, who knows
// how to show a wait and what a stop is.
struct LockWait {
  // Called each time the lock is found taken, with the seconds waited so
  // far: waits a short while and gives false to give up. Empty: give up at
  // once.
  std::function<bool(double waited)> waiting;
  // Called once the wait is over, when `waiting` was called.
  std::function<void()> over;
  // Called before each piece of a long copy and right before a save is
  // written: ends the program there when a stop was asked for.
  std::function<void()> stopPoint;
};

// The wait for a lock that each system takes in its own way: `tryOnce`
// tries without blocking, giving 0 (taken, or no locks on this file system)
// or a DOS number, and `held` when another program has it; while it is
// held, `wait` is asked, as waitForLock says.
Result retryLock(const LockWait& wait, const std::function<int(bool& held)>& tryOnce);

// Steps on an open record file (resetFile or makeTemporary).
// Takes an exclusive or shared flock, never blocking: while another program
// holds it, `wait` is asked (0, LockGivenUp or a DOS number). A file system
// that has no locks is not an error: the caller's own checks still stand.
Result waitForLock(const RecordFile& file, bool exclusive, const LockWait& wait);
int unlockFile(const RecordFile& file);
int fileIdentity(const RecordFile& file, FileIdentity& identity);
int fileSize(const RecordFile& file, std::uint64_t& size);
// Everything written so far on the disk. Tried once: after a failed fsync
// the kernel may have dropped the pages it could not write.
int syncFile(const RecordFile& file);
// Makes a new empty file in the folder under a name of its own that starts
// with "." and `stem` (never an existing file's), opened for reading and
// writing, with `mode` less the umask; file.path is its path. Made in the
// folder `in` is open on when given (`folder` then only its path, for
// messages), so that a path swapped meanwhile cannot take it elsewhere.
int makeTemporary(const std::string& folder, const std::string& stem, unsigned mode,
                  RecordFile& file, Handle in = CurrentFolder);
// Gives a file the name `to` in the same folder only if no file has it:
// an existing one gives DosFileExists and both names stay as they were.
int renameNoReplace(const std::string& from, const std::string& to);
// Gives a file the name `to`, replacing what has it.
int renameReplacing(const std::string& from, const std::string& to);
// Makes `to` hold exactly what `from` holds, from the start of each, through
// a buffer of fixed size whatever the length; holes stay holes where the
// file system reports them. `between` is called before each piece.
int copyContent(const RecordFile& from, const RecordFile& to, const std::function<void()>& between);
// Whether two open files hold the same bytes, read through a fixed buffer.
int sameContent(const RecordFile& a, const RecordFile& b, bool& same);

// The buffer every copy and comparison goes through, whatever the size.
constexpr std::size_t CopyPiece = 64 * 1024;
// Up to `size` bytes from the offset; `got` is fewer only at the file's end.
int readFileAt(const RecordFile& file, std::uint8_t* into, std::size_t size, std::uint64_t offset,
               std::size_t& got);
// Where the bytes after a hole begin, from `offset` (`end` when only a hole
// follows); `offset` itself where the file system reports no holes.
std::uint64_t nextDataAt(const RecordFile& file, std::uint64_t offset, std::uint64_t end);

// Paths as the system writes them, joined with its separator ('/'; the
// backslash on Windows, where '/' is taken as one too).
std::string joinPath(const std::string& folder, const std::string& name);
// The folder that holds the path's last part ("." for a bare name, the
// root itself for a name in the root) and that last part.
std::string parentFolder(const std::string& path);
std::string lastPart(const std::string& path);
// The path made absolute against the current folder, links left as they
// are; the path itself when that fails.
std::string absolutePath(const std::string& path);
// Whether anything (a broken link too) has the name.
bool pathExists(const std::string& path);
// The folder the program keeps its state in ($XDG_STATE_HOME, else
// ~/.local/state; %LOCALAPPDATA% on Windows): false when there is none.
bool stateFolder(std::string& folder);

// At most `limit` bytes from the start of the file, or of standard input
// for an empty path.
int readFileStart(const std::string& path, std::size_t limit, std::string& text);
// Makes the file with exactly these bytes, never replacing one: an
// existing file gives DosFileExists; a file left half written is removed.
int writeNewFile(const std::string& path, const ByteBuffer& bytes);

}  // namespace platform

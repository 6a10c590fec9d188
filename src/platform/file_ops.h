// File and folder steps beside the record file's: folders made and synced,
// a folder listed, a file's identity, advisory locks, whole files read and
// written durably. Every step gives 0 or a DOS error number, like the
// record file's steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record_file.h"

namespace platform {

using ByteBuffer = std::vector<std::uint8_t>;

// Which file a path leads to: two paths that give the same identity lead to
// the same file; a file renamed over another one, or a symlink pointed
// elsewhere, gives a new identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FolderEntry {
  std::string name;
  std::uint64_t size = 0;
  bool regular = false;  // a regular file (symlinks are not followed)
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
int removeFile(const std::string& path);
// The whole of a regular file.
int readWholeFile(const std::string& path, ByteBuffer& bytes);
// Makes a new file (never replacing one: an existing file gives 80) with
// `mode`, writes the bytes and fsyncs it. The caller syncs the folder.
int writeNewFile(const std::string& path, const ByteBuffer& bytes, unsigned mode);

// Steps on an open record file (resetFile or openCreating).
// Waits for an exclusive or shared flock. A file system that has no locks
// is not an error: the caller's own checks still stand.
int lockFile(const RecordFile& file, bool exclusive);
int unlockFile(const RecordFile& file);
int fileIdentity(const RecordFile& file, FileIdentity& identity);
// Every byte of the open file, from its start.
int readWholeOpenFile(const RecordFile& file, ByteBuffer& bytes);
// Opens the regular file for reading and writing, making it (with `mode`,
// less the umask) when it is missing; `created` tells which.
int openCreating(RecordFile& file, unsigned mode, bool& created);
// Makes the open file's whole content the bytes (written in place, then cut
// to their length) and fsyncs it.
int replaceWholeFile(const RecordFile& file, const ByteBuffer& bytes);

// Number of the program's own: a file that should be new already exists.
constexpr int DosFileExists = 80;

}  // namespace platform

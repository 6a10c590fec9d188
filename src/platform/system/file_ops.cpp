// The file and folder steps of every system, written once on the table of
// system calls: folders made and flushed, locks waited for, temporaries,
// renames that never replace, copies that keep holes.
#include "system/file_ops.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "system/directory_search.h"
#include "system/dos_errors.h"
#include "system/name_pattern.h"
#include "system/system_calls.h"

namespace platform {
namespace {

const SystemCalls& calls() { return systemCalls(); }

// A missing name, or a missing folder on its path.
bool missing(int result) { return result == 2 || result == 3; }

// strchr also finds the null that ends the list of separators, so a null character has to be ruled
// out apart.
bool isSeparator(char c) { return std::strchr(calls().separators, c) != nullptr && c != '\0'; }

std::size_t lastSeparator(const std::string& path) { return path.find_last_of(calls().separators); }

// Where the system has no drive letters, "C:save" is an ordinary name and is not split at the
// colon.
bool drivePrefix(const std::string& path) {
  return calls().driveLetters && path.size() >= 2 && path[1] == ':';
}

// Bytes [from, to) of the file made zero: a hole punched where the file
// system can, else written as zeros.
int zeroRange(const RecordFile& file, std::uint64_t from, std::uint64_t to) {
  // copyContent ends the range at the target's old length at the latest, which lies before `from`
  // once the copy has passed it. There is nothing to clear then.
  if (from >= to) return 0;
  // Only DosInvalidFunction leads on to writing zeros. Success and every other error end here.
  if (const int result = calls().punchHole(file.handle, from, to - from);
      result != DosInvalidFunction)
    return result;
  static const std::uint8_t zeros[CopyPiece] = {};
  for (std::uint64_t at = from; at < to;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(CopyPiece, to - at));
    if (const int result = writeAllAt(file, zeros, size, at); result != 0) return result;
    at += size;
  }
  return 0;
}

// Copies bytes [from, to) between the files: in the kernel while it takes
// it (it may share the blocks), else through the buffer.
int copyRange(const RecordFile& in, const RecordFile& out, std::uint64_t from, std::uint64_t to,
              bool& kernelCopies, std::uint8_t* buffer, const std::function<void()>& between) {
  // Both files use the same offset, so a piece lands where it came from. `kernelCopies` belongs to
  // the caller: once the kernel has refused, the later ranges of the same copy go straight to the
  // buffer.
  for (std::uint64_t at = from; at < to;) {
    if (between) between();
    // At most 1 MiB (16 pieces of 64 KiB) is asked of the kernel at a time, so that `between` gets
    // its turn during a long copy. The buffer takes one piece of it at most.
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(CopyPiece * 16, to - at));
    if (kernelCopies) {
      std::size_t copied = 0;
      const int result = calls().copyRange(in.handle, out.handle, at, size, copied);
      if (result == 0 && copied > 0) {
        at += copied;
        continue;
      }
      if (result != 0 && result != DosInvalidFunction) return result;
      kernelCopies = false;  // not here (or the source ended early): the buffer then
    }
    std::size_t got = 0;
    // The read also settles what a kernel copy of 0 bytes meant: it gives bytes if there are more,
    // or 0 at the source's end.
    if (const int result = readFileAt(in, buffer, std::min(size, CopyPiece), at, got); result != 0)
      return result;
    if (got == 0) return DosReadPastEnd;  // the source shrank meanwhile
    if (const int result = writeAllAt(out, buffer, got, at); result != 0) return result;
    at += got;
  }
  return 0;
}

}  // namespace

// ---- paths

std::string joinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && isSeparator(folder.back()) ? folder + name
                                                       : folder + calls().separators[0] + name;
}

std::string parentFolder(const std::string& path) {
  const auto slash = lastSeparator(path);
  // "C:save" with drive letters gives "C:", the current folder of that drive; "save" gives ".".
  if (slash == std::string::npos) return drivePrefix(path) ? path.substr(0, 2) : ".";
  // The root, or the root of a drive, keeps its separator.
  if (slash == 0 || (slash == 2 && drivePrefix(path))) return path.substr(0, slash + 1);
  // A separator at the end counts as the last one: "a/b/" gives "a/b" here and an empty name from
  // lastPart.
  return path.substr(0, slash);
}

std::string lastPart(const std::string& path) {
  const auto slash = lastSeparator(path);
  if (slash == std::string::npos) return drivePrefix(path) ? path.substr(2) : path;
  return path.substr(slash + 1);
}

std::string absolutePath(const std::string& path) {
  std::string whole;
  return calls().absolutePath(path, whole) == 0 ? whole : path;
}

bool pathExists(const std::string& path) {
  FileFacts facts;
  return calls().nameFacts(CurrentFolder, path, false, facts) == 0;
}

bool stateFolder(std::string& folder) { return calls().stateFolder(folder) == 0; }

int currentDirectory(std::string& path) { return calls().currentFolder(path); }

int changeDirectory(const std::string& path) { return calls().changeFolder(path); }

bool caseBlindNames() { return calls().caseBlindNames; }

bool isFolder(const std::string& path) {
  FileFacts facts;
  return calls().nameFacts(CurrentFolder, path, true, facts) == 0 && facts.kind == FileKind::Folder;
}

// ---- folders

int makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return 3;
  FileFacts facts;
  const int found = calls().nameFacts(CurrentFolder, path, true, facts);
  if (found == 0) return facts.kind == FileKind::Folder ? 0 : 3;
  if (!missing(found)) return found;
  // Climbs until a folder exists, then makes the missing ones on the way back. For a/b/c where
  // only a exists, b is made and a flushed, then c is made and b flushed.
  const std::string parent = parentFolder(path);
  // A root that is not there: a drive pulled out, a share gone. As DOS
  // said of a drive without its disk.
  if (parent == path) return 152;
  if (const int above = makeFolders(parent, mode); above != 0) return above;
  if (const int made = calls().makeFolder(CurrentFolder, path, mode); made != 0) {
    if (made != DosFileExists) return made;
    // Made by another program meanwhile.
    return calls().nameFacts(CurrentFolder, path, true, facts) == 0 &&
                   facts.kind == FileKind::Folder
               ? 0
               : 3;
  }
  // The new folder's entry in its parent must survive a crash too, or so
  // would not what is stored in it.
  return syncFolder(parent);
}

int syncFolder(const std::string& path) {
  Handle folder;
  if (const int result = calls().open(CurrentFolder, path, Access::Folder, folder); result != 0)
    return result;
  // The handle is closed whether or not the flush worked, and the flush's result is the one
  // reported.
  const int result = calls().flushFolder(folder);
  calls().close(folder);
  return result;
}

int canonicalPath(const std::string& path, std::string& canonical) {
  return calls().finalPath(CurrentFolder, path, canonical);
}

int listFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  return listFolder(CurrentFolder, path, entries);
}

int listFolder(Handle folder, const std::string& name, std::vector<FolderEntry>& entries) {
  entries.clear();
  struct Listing {
    std::vector<FolderEntry>& entries;
    // Read once before the listing, so that the ages of all entries count from the same moment.
    std::int64_t now;
  } listing{entries, calls().now()};
  // The callback captures nothing and reaches its state through the context pointer. `listing`
  // lives on this stack frame, so the pointer holds only during the call.
  const int result = calls().listFolder(
      folder, name, true,
      [](void* context, const FolderItem& item) {
        auto& into = *static_cast<Listing*>(context);
        // The age is negative for a file whose modification time lies after `now`, as when a clock
        // was set back.
        into.entries.push_back(
            {item.name, item.size, item.kind == FileKind::Regular, into.now - item.modified});
        return true;
      },
      &listing);
  return result;
}

int listMatchingFiles(const std::string& directory, const std::string& pattern, bool withHidden,
                      std::size_t limit, std::vector<std::string>& names) {
  names.clear();
  // What the callback needs for each name. The pattern is built once here and not again for every
  // name.
  struct Search {
    const std::string& directory;
    const NamePattern wanted;
    bool withHidden;
    std::size_t limit;
    std::vector<std::string>& names;
  } search{directory, NamePattern(pattern), withHidden, limit, names};
  // The callback compares the count with the limit only after adding a name, so a limit of 0 would
  // otherwise still give one.
  if (limit == 0) return 0;
  const int result = calls().listFolder(
      CurrentFolder, directory, false,
      [](void* context, const FolderItem& item) {
        auto& into = *static_cast<Search*>(context);
        // Most names of a large folder do not match: they cost no string.
        if (item.hidden && !into.withHidden) return true;
        if (!into.wanted.matches(item.name)) return true;
        bool regular = item.kind == FileKind::Regular;
        // A link is listed when it leads to a regular file.
        if (item.kind == FileKind::Link) {
          // The item has only its bare name, so the directory is put before it again to look it up
          // from the current folder.
          FileFacts facts;
          regular = calls().nameFacts(CurrentFolder, joinPath(into.directory, item.name), true,
                                      facts) == 0 &&
                    facts.kind == FileKind::Regular;
        }
        if (regular) into.names.emplace_back(item.name);
        // False ends the listing. Only names that were kept count towards the limit, not those
        // passed over.
        return into.names.size() < into.limit;
      },
      &search);
  // "No such file" about the directory itself means a missing folder, so 2 becomes 3. After a
  // failure `names` may hold a part of the matches, unsorted.
  if (result != 0) return result == 2 ? 3 : result;
  // Byte order, so that GAME.SAV comes before GAME1.SAV.
  std::sort(names.begin(), names.end());
  return 0;
}

int removeFile(const std::string& path) { return calls().remove(CurrentFolder, path); }

int readSmallFile(const std::string& path, ByteBuffer& bytes, std::size_t limit) {
  return readSmallFile(CurrentFolder, path, bytes, limit);
}

int readSmallFile(Handle folder, const std::string& name, ByteBuffer& bytes, std::size_t limit) {
  bytes.clear();
  RecordFile file;
  if (const int result = calls().open(folder, name, Access::Read, file.handle); result != 0)
    return result;
  FileFacts facts;
  // Asked of the open handle and not of the path, so the file that is checked is the one that is
  // read, even if the name is given to another meanwhile.
  int result = calls().facts(file.handle, facts);
  if (result == 0)
    result = facts.kind != FileKind::Regular ? DosNotRegularFile : facts.size > limit ? 8 : 0;
  if (result == 0) {
    // One byte more than allowed shows a file that grew after its size was taken. With a limit of
    // 100, a read of 101 bytes gives 8, and one of 100 is accepted.
    bytes.resize(limit + 1);
    std::size_t got = 0;
    result = readFileAt(file, bytes.data(), bytes.size(), 0, got);
    // Cut to what was read even when the result is an error, so callers must look at the result
    // before they use the bytes.
    bytes.resize(got);
    if (result == 0 && got > limit) result = 8;
  }
  calls().close(file.handle);
  return result;
}

int pathIdentity(const std::string& path, FileIdentity& identity) {
  FileFacts facts;
  if (const int result = calls().nameFacts(CurrentFolder, path, true, facts); result != 0)
    return result;
  identity = facts.identity;
  return 0;
}

// ---- open files

Result waitForLock(const RecordFile& file, bool exclusive, const LockWait& wait) {
  // The function given here makes one attempt and reports through `held` whether another program
  // has the lock; the waiting and giving up are retryLock's.
  return retryLock(wait, [&](bool& held) {
    return calls().lock(file.handle, exclusive ? LockKind::Exclusive : LockKind::Shared, held);
  });
}

int unlockFile(const RecordFile& file) { return calls().unlock(file.handle); }

int fileIdentity(const RecordFile& file, FileIdentity& identity) {
  FileFacts facts;
  if (const int result = calls().facts(file.handle, facts); result != 0) return result;
  identity = facts.identity;
  return 0;
}

int fileSize(const RecordFile& file, std::uint64_t& size) {
  FileFacts facts;
  if (const int result = calls().facts(file.handle, facts); result != 0) return result;
  size = facts.size;
  return 0;
}

int syncFile(const RecordFile& file) { return calls().flush(file.handle); }

std::uint64_t nextDataAt(const RecordFile& file, std::uint64_t offset, std::uint64_t end) {
  std::uint64_t start = offset, stop = end;
  // On an error the offset itself comes back, so the bytes there count as data: sameContent then
  // reads them and skips nothing.
  return calls().nextData(file.handle, offset, end, start, stop) == 0 ? start : offset;
}

int makeTemporary(const std::string& folder, const std::string& stem, unsigned mode,
                  RecordFile& file, Handle in) {
  // Seeded once, at the first call; later calls go on with the same sequence.
  static std::mt19937_64 random{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                std::random_device{}() ^ static_cast<std::uint64_t>(calls().now())};
  // Only a name already taken is worth another try. Any other error would meet the next name too
  // and is given back at once.
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[24];
    // 48 bits are kept, which is 12 hex digits: the value 1f gives ".00000000001f". With the dot
    // and the null that is 14 of the 24 characters.
    std::snprintf(suffix, sizeof suffix, ".%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    const std::string name = "." + stem + suffix;
    const std::string path = joinPath(folder, name);
    // With an open folder given, the bare name is resolved in it; the joined path then serves only
    // as file.path.
    const int result = calls().create(in, in == CurrentFolder ? path : name, mode, file.handle);
    if (result == DosFileExists) continue;
    if (result != 0) return result;
    file.path = path;
    file.position = 0;
    return 0;
  }
  return DosFileExists;
}

int renameNoReplace(const std::string& from, const std::string& to) {
  const int result = calls().renameNoReplace(CurrentFolder, from, CurrentFolder, to);
  if (result != DosInvalidFunction) return result;
  // A file system without it: a link never replaces either.
  if (const int linked = calls().link(CurrentFolder, from, CurrentFolder, to); linked != 0)
    return linked;
  // The link gave the file a second name, so taking the first away completes the rename. Between
  // the two steps both names lead to the file.
  calls().remove(CurrentFolder, from);
  return 0;
}

int renameReplacing(const std::string& from, const std::string& to) {
  return calls().renameReplacing(CurrentFolder, from, CurrentFolder, to);
}

int copyContent(const RecordFile& from, const RecordFile& to,
                const std::function<void()>& between) {
  std::uint64_t size = 0, oldSize = 0;
  if (int result = fileSize(from, size); result != 0 || (result = fileSize(to, oldSize)) != 0)
    return result;
  // Tested before the target is touched, so a copy too long for the limit leaves the old content
  // as it was.
  if (crossesFileSizeLimit(size)) return DosShortWrite;
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[CopyPiece]);
  bool kernelCopies = true;
  for (std::uint64_t at = 0; at < size;) {
    // Each round handles one hole, which may be empty, and the data after it: [at, data) is
    // cleared in the target and [data, hole) copied. With data from 128 KiB to 192 KiB, the first
    // 128 KiB are cleared as far as the old target reached.
    std::uint64_t data = at, hole = size;
    if (const int result = calls().nextData(from.handle, at, size, data, hole); result != 0)
      return result;
    // A hole: nothing to copy, and what the target held there goes.
    if (const int result = zeroRange(to, at, std::min(data, oldSize)); result != 0) return result;
    if (data >= size) break;
    // At least one byte is copied each round, so the loop moves on even if the data is reported to
    // end where it begins.
    hole = std::max(hole, data + 1);
    if (const int result = copyRange(from, to, data, hole, kernelCopies, buffer.get(), between);
        result != 0)
      return result;
    at = hole;
  }
  // Cuts off what a longer target still holds: 300 KiB before and 200 KiB now leaves 200 KiB. It
  // also gives the full length when the source ends in a hole, for which nothing was written.
  return calls().setLength(to.handle, size);
}

// ---- whole small files

int readFileStart(const std::string& path, std::size_t limit, std::string& text) {
  text.clear();
  // Standard input stands unless a path replaces it below. It is not this function's to close, so
  // the close at the end is for a named file alone.
  Handle file = calls().standardStream(0);
  if (!path.empty()) {
    if (const int result = calls().open(CurrentFolder, path, Access::Stream, file); result != 0)
      return result;
  }
  int result = 0;
  const std::unique_ptr<char[]> buffer(new char[CopyPiece]);
  while (text.size() < limit) {
    std::size_t got = 0;
    // Never asks beyond the limit: for 100000 bytes, at most 65536 and then the 34464 left. A pipe
    // may give fewer at a time, so only a read of 0 bytes counts as the end.
    result = calls().readOn(file, buffer.get(), std::min(CopyPiece, limit - text.size()), got);
    if (result != 0 || got == 0) break;
    text.append(buffer.get(), got);
  }
  if (!path.empty()) calls().close(file);
  return result;
}

int writeNewFile(const std::string& path, const ByteBuffer& bytes) {
  RecordFile file;
  // An exclusive create: the open itself fails on an existing file, with
  // no window between a test for it and the create.
  if (const int result = calls().create(CurrentFolder, path, 0666, file.handle); result != 0)
    return result;
  int result = writeAllAt(file, bytes.data(), bytes.size(), 0);
  // Closed in either case, but an error of the close counts only when the write went well, so that
  // the first failure is the one reported.
  if (const int closed = calls().close(file.handle); result == 0) result = closed;
  // Reached only after this call made the file itself, so a file that was there before is not
  // removed.
  if (result != 0) calls().remove(CurrentFolder, path);
  return result;
}

}  // namespace platform

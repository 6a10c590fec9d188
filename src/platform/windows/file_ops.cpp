// The file and folder steps on Win32: wide calls, LockFileEx far past the
// end of any save, FlushFileBuffers, MoveFileExW that never replaces.
#include "system/file_ops.h"

// windows.h first: aclapi.h and shlobj.h build on it.
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "system/directory_search.h"
#include "win32_files.h"

namespace platform {
namespace {

using win32::handleOf;
using win32::lastError;
using win32::nativePath;

// The lock is a byte far beyond the end of any save, so that it never makes
// the game's own reads or writes of the file fail, as a lock on the bytes
// it uses would.
constexpr std::uint64_t LockOffset = 0x7FFF'FFFF'0000'0000ull;

// Splits a 64-bit file offset into the two halves Win32 wants. LockOffset, for instance, becomes
// Offset 0 and OffsetHigh 0x7FFFFFFF.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The last separator, or npos.
std::size_t lastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

// Reads until `size` bytes are in or the file ends. Reaching the end is no error: the result is 0
// and `got` is smaller than `size`, so callers must look at `got`. After a failure `got` still
// counts the bytes that arrived before it.
int readAt(HANDLE handle, std::uint8_t* into, std::size_t size, std::uint64_t offset,
           std::size_t& got) {
  got = 0;
  while (got < size) {
    // A read may bring fewer bytes than asked for, so each round goes on at the offset just after
    // the bytes already read.
    OVERLAPPED place = at(offset + got);
    DWORD n = 0;
    if (!::ReadFile(handle, into + got, static_cast<DWORD>(size - got), &n, &place)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return lastError(IoStep::Read);
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

// The caller checks for INVALID_HANDLE_VALUE and closes the handle. Access 0 is enough to ask
// about a file without reading it, and a folder opens only with FILE_FLAG_BACKUP_SEMANTICS among
// the flags.
HANDLE openExisting(const std::string& path, DWORD access, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return ::CreateFileW(nativePath(path).c_str(), access, win32::ShareAll, nullptr, OPEN_EXISTING,
                       flags, nullptr);
}

// FILETIME counts steps of 100 nanoseconds, ten million to the second: a difference of 25,000,000
// gives 2. A time in the future gives a negative age.
std::int64_t secondsSince(const FILETIME& time) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                     t.dwLowDateTime);
  };
  return (ticks(now) - ticks(time)) / 10'000'000;
}

// The user that runs the program, for the store's check of its owner.
bool sameAsUser(PSID owner) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // The first call has no buffer and only fetches the size needed; the second fills the buffer. If
  // the first leaves the size at 0, the second fails and `same` stays false.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
  bool same = false;
  if (::GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
    same = ::EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid) != 0;
  }
  // A folder made by an elevated program of the user is owned by the
  // Administrators group.
  if (!same) {
    // Being the Administrators group is not enough: this program's own token must hold the group
    // too, or the folder would count as the user's for everybody.
    BOOL member = FALSE;
    same = ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) &&
           ::CheckTokenMembership(nullptr, owner, &member) && member;
  }
  ::CloseHandle(token);
  return same;
}

}  // namespace

const char PathSeparator = '\\';

std::string joinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && isSeparator(folder.back()) ? folder + name : folder + "\\" + name;
}

// C:\a\b gives C:\a, C:\a gives C:\, C:a gives C: and a bare name gives ".". A root is its own
// parent, and makeFolders relies on that to end its climb.
std::string parentFolder(const std::string& path) {
  const auto slash = lastSeparator(path);
  if (slash == std::string::npos)
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  // The root of a drive, or of the current drive, keeps its separator.
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// Drops a drive prefix even without a separator, so C:a gives a. A path that ends in a separator
// gives an empty string.
std::string lastPart(const std::string& path) {
  const auto slash = lastSeparator(path);
  if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
  return path.substr(slash + 1);
}

// Works on the text of the path alone, so the file need not exist. When Windows cannot resolve the
// path, it comes back unchanged.
std::string absolutePath(const std::string& path) {
  const std::wstring wide = nativePath(path);
  const DWORD units = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return path;
  std::wstring full(units, L'\0');
  // The first call counts the terminating null, the second does not: for C:\a they return 5 and 4.
  // Resizing to the second count drops the null from the string.
  full.resize(::GetFullPathNameW(wide.c_str(), units, full.data(), nullptr));
  if (full.starts_with(L"\\\\?\\")) full.erase(0, 4);
  return win32::narrow(full);
}

// Folders count as well as files, and a failure of any kind reads as "not there".
bool pathExists(const std::string& path) {
  return ::GetFileAttributesW(nativePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool stateFolder(std::string& folder) {
  // The environment first, so that each test (and a user) can choose.
  wchar_t given[32768];
  const DWORD units = ::GetEnvironmentVariableW(L"LOCALAPPDATA", given, 32768);
  // 0 means the variable is unset or empty; a count of 32768 or more means the value did not fit
  // and `given` cannot be used.
  if (units > 0 && units < 32768) {
    const std::string path = win32::narrow(std::wstring(given, units));
    // Only a full path on a drive is taken, such as C:\x. A relative value, C:x or a network path
    // falls through to the known folder, so the state folder never depends on the current
    // directory.
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2])) {
      folder = path;
      return true;
    }
  }
  PWSTR known = nullptr;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &known) != S_OK) {
    ::CoTaskMemFree(known);
    return false;
  }
  folder = win32::narrow(known);
  ::CoTaskMemFree(known);
  return true;
}

int makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return 3;
  const DWORD attributes = ::GetFileAttributesW(nativePath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : 3;
  const std::string parent = parentFolder(path);
  // A drive that is not there (a stick pulled out, a share gone): as DOS
  // said of a drive without its disk.
  if (parent == path) return 152;
  if (const int above = makeFolders(parent, mode); above != 0) return above;
  return makeFolder(path, mode);
}

// The mode is the POSIX one: a new folder takes its parent's access list.
int makeFolder(const std::string& path, unsigned) {
  if (::CreateDirectoryW(nativePath(path).c_str(), nullptr)) return 0;
  const DWORD error = ::GetLastError();
  // Another program may have made the folder since makeFolders looked, so finding it there counts
  // as success.
  if (error == ERROR_ALREADY_EXISTS) return 0;
  return error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND
             ? 3
             : win32::dosError(error, IoStep::Write);
}

// A folder that is missing is an answer, not an error: the result is 0 with `exists` false. Other
// codes mean that the attributes could not be read.
int inspectFolder(const std::string& path, FolderCheck& check) {
  check = {};
  const std::wstring wide = nativePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? 0
               : win32::dosError(error, IoStep::Other);
  }
  check.exists = true;
  // A junction or a symbolic link may lead anywhere.
  check.symlink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // Junctions and folder links carry the directory attribute too, so they have to be ruled out
  // explicitly.
  check.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !check.symlink;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
    // `owner` points into `descriptor`, so the comparison must come before the descriptor is
    // freed, and `owner` is not freed itself. If the query fails, `ours` keeps its default.
    check.ours = owner != nullptr && sameAsUser(owner);
    ::LocalFree(descriptor);
  }
  // The access list is not read: a new folder inherits that of
  // %LOCALAPPDATA%, which is the user's alone.
  check.othersWrite = false;
  return 0;
}

// Windows has no way to flush a folder's entries: MoveFileExW's
// MOVEFILE_WRITE_THROUGH makes the rename itself durable instead.
int syncFolder(const std::string&) { return 0; }

// Opens the file or folder and asks Windows for the final path of the handle, which resolves links
// and short names. The path must therefore exist, unlike for absolutePath.
int canonicalPath(const std::string& path, std::string& canonical) {
  const HANDLE handle = openExisting(path, 0, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return lastError(IoStep::Open);
  std::wstring full(MAX_PATH, L'\0');
  DWORD units = ::GetFinalPathNameByHandleW(handle, full.data(), static_cast<DWORD>(full.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // When the path fits, the count leaves out the null and is below the buffer's size; otherwise it
  // is the size needed, null included. A count that reaches the size thus asks for a second call.
  if (units >= full.size()) {
    full.resize(units);
    units = ::GetFinalPathNameByHandleW(handle, full.data(), static_cast<DWORD>(full.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  // Taken before CloseHandle, which may change the last error.
  const DWORD error = units == 0 ? ::GetLastError() : 0;
  ::CloseHandle(handle);
  // Wine cannot tell a final path longer than MAX_PATH (234, more data):
  // the full path then, with its links and short names as they are.
  if (error == ERROR_MORE_DATA) {
    canonical = absolutePath(path);
    return 0;
  }
  if (error != 0) return win32::dosError(error, IoStep::Other);
  full.resize(units);
  // The network form is tested first because it also begins with the shorter prefix. Cutting 8
  // characters and putting two backslashes back turns \\?\UNC\server\share into \\server\share.
  if (full.starts_with(L"\\\\?\\UNC\\"))
    full = L"\\\\" + full.substr(8);
  else if (full.starts_with(L"\\\\?\\"))
    full.erase(0, 4);
  canonical = win32::narrow(full);
  return 0;
}

// Gives files and subfolders of one level, in the order the system returns them. If the search
// breaks off, the entries found so far stay in the list beside the error.
int listFolder(const std::string& path, std::vector<FolderEntry>& entries) {
  entries.clear();
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      ::FindFirstFileExW(nativePath(joinPath(path, "*")).c_str(), FindExInfoBasic, &found,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // The root of an empty drive has not even the "." entry, so finding nothing there is an empty
    // list.
    return error == ERROR_FILE_NOT_FOUND ? 0 : win32::dosError(error, IoStep::Open);
  }
  int result = 0;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    // Links and devices are listed but not marked regular, so a caller can tell them from plain
    // files.
    const bool regular =
        (found.dwFileAttributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
    entries.push_back({win32::narrow(name),
                       (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow,
                       regular, secondsSince(found.ftLastWriteTime)});
  } while (::FindNextFileW(search, &found));
  // The loop ends whenever FindNextFileW fails; only this code tells the normal end from a real
  // error, and it must be read before FindClose.
  if (::GetLastError() != ERROR_NO_MORE_FILES) result = lastError(IoStep::Read);
  ::FindClose(search);
  return result;
}

int removeFile(const std::string& path) {
  return ::DeleteFileW(nativePath(path).c_str()) ? 0 : lastError(IoStep::Write);
}

int readSmallFile(const std::string& path, ByteBuffer& bytes, std::size_t limit) {
  bytes.clear();
  const HANDLE handle = openExisting(path, GENERIC_READ);
  if (handle == INVALID_HANDLE_VALUE) return lastError(IoStep::Open);
  LARGE_INTEGER size{};
  BY_HANDLE_FILE_INFORMATION info{};
  // The checks run in this order and the first that fails decides; a pipe or console is turned
  // away before its size is asked for. 8 stands for a file larger than `limit`.
  int result = ::GetFileType(handle) != FILE_TYPE_DISK ? DosNotRegularFile
               : !::GetFileInformationByHandle(handle, &info) || !::GetFileSizeEx(handle, &size)
                   ? lastError(IoStep::Open)
               : info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY  ? DosNotRegularFile
               : static_cast<std::uint64_t>(size.QuadPart) > limit ? 8
                                                                   : 0;
  if (result == 0) {
    // One byte more than allowed is asked for, to catch a file that grew after the size check:
    // with a limit of 100, getting 101 bytes gives 8.
    bytes.resize(limit + 1);
    std::size_t got = 0;
    result = readAt(handle, bytes.data(), bytes.size(), 0, got);
    bytes.resize(got);
    if (result == 0 && got > limit) result = 8;
  }
  ::CloseHandle(handle);
  return result;
}

namespace {

// The volume's serial number and the file's index on it play the part of POSIX device and inode:
// two handles with the same pair are the same file, whatever paths opened them.
int identityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return lastError(IoStep::Other);
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}

}  // namespace

// The open follows links, so the identity is that of the target, and folders work too.
int pathIdentity(const std::string& path, FileIdentity& identity) {
  const HANDLE handle = openExisting(path, 0, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return lastError(IoStep::Open);
  const int result = identityOf(handle, identity);
  ::CloseHandle(handle);
  return result;
}

// Each try ends in one of three ways: 0 with `held` set when another program has the lock, 0
// without it when the lock was taken or the file system has none, and an error code otherwise. The
// locked byte need not exist in the file.
int waitForLock(const RecordFile& file, bool exclusive, const LockWait& wait) {
  return retryLock(wait, [&](bool& held) {
    OVERLAPPED place = at(LockOffset);
    // LockFileEx must not block here, since the waiting between tries belongs to retryLock.
    const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    if (::LockFileEx(handleOf(file.fd), flags, 0, 1, 0, &place)) return 0;
    const DWORD error = ::GetLastError();
    // Here 32 and 33 are another program's lock, not access denied.
    held = error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_IO_PENDING;
    // A file system without locks (50) is no error: the caller's own checks still stand.
    if (held || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return 0;
    return win32::dosError(error, IoStep::Other);
  });
}

// Offset and length must be exactly those waitForLock locked, or Windows finds no such lock. Where
// the file system has no locks nothing was taken, so that failure is passed over as well.
int unlockFile(const RecordFile& file) {
  OVERLAPPED place = at(LockOffset);
  if (::UnlockFileEx(handleOf(file.fd), 0, 1, 0, &place)) return 0;
  const DWORD error = ::GetLastError();
  // Closing the handle drops the lock in any case.
  return error == ERROR_INVALID_HANDLE ? win32::dosError(error, IoStep::Other) : 0;
}

int fileIdentity(const RecordFile& file, FileIdentity& identity) {
  return identityOf(handleOf(file.fd), identity);
}

int fileSize(const RecordFile& file, std::uint64_t& size) {
  LARGE_INTEGER bytes{};
  if (!::GetFileSizeEx(handleOf(file.fd), &bytes)) return lastError(IoStep::Other);
  size = static_cast<std::uint64_t>(bytes.QuadPart);
  return 0;
}

// FlushFileBuffers needs a handle opened for writing.
int syncFile(const RecordFile& file) {
  return ::FlushFileBuffers(handleOf(file.fd)) ? 0 : lastError(IoStep::Write);
}

// On success the caller owns the open handle in `file` and has to close it and rename or remove
// the file.
int makeTemporary(const std::string& folder, const std::string& stem, unsigned, RecordFile& file) {
  // Seeded once per run; the process id in the upper half sets programs started together apart.
  static std::mt19937_64 random{std::random_device{}() ^
                                static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32};
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[24];
    // Twelve hex digits hold the 48 bits kept by the mask: stem SAVE and the number 42 give
    // .SAVE.00000000002a.
    std::snprintf(suffix, sizeof suffix, ".%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    const std::string path = joinPath(folder, "." + stem + suffix);
    const HANDLE handle =
        ::CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, win32::ShareAll,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      // CREATE_NEW checks and creates in one step, so a name already taken shows up here and
      // another is drawn. Other errors would repeat with a new name and end the search at once.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return win32::dosError(error, IoStep::Open);
    }
    file.path = path;
    file.fd = win32::fdOf(handle);
    file.position = 0;
    return 0;
  }
  return DosFileExists;
}

int renameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing `to` stays; the rename
  // is on the disk when the call returns.
  if (::MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return 0;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return DosFileExists;
  return win32::dosError(error, IoStep::Write);
}

// Both names must be on the same volume, as MOVEFILE_COPY_ALLOWED is not given.
int renameReplacing(const std::string& from, const std::string& to) {
  return ::MoveFileExW(nativePath(from).c_str(), nativePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastError(IoStep::Write);
}

// Copies the length the source had at the start; bytes added to it later are left out. `between`
// runs before each piece, so a source of two and a half pieces calls it three times. A failure
// leaves the target partly written.
int copyContent(const RecordFile& from, const RecordFile& to,
                const std::function<void()>& between) {
  std::uint64_t size = 0;
  if (const int result = fileSize(from, size); result != 0) return result;
  const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[CopyPiece]);
  for (std::uint64_t done = 0; done < size;) {
    if (between) between();
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(CopyPiece, size - done));
    std::size_t got = 0;
    if (const int result = readAt(handleOf(from.fd), buffer.get(), want, done, got); result != 0)
      return result;
    if (got == 0) return DosReadPastEnd;  // the source shrank meanwhile
    if (const int result = writeAllAt(to.fd, buffer.get(), got, done); result != 0) return result;
    // Moves on by what was read, not by what was wanted, so a short read leaves no gap.
    done += got;
  }
  // The target may have been longer than the source, so its end is set last. For an empty source
  // the loop does not run and this alone empties the target.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(handleOf(to.fd), FileEndOfFileInfo, &end, sizeof end))
    return lastError(IoStep::Write);
  return 0;
}

int readFileAt(const RecordFile& file, std::uint8_t* into, std::size_t size, std::uint64_t offset,
               std::size_t& got) {
  return readAt(handleOf(file.fd), into, size, offset, got);
}

// Holes are not asked for: a sparse save is read, and copied, as zeros.
std::uint64_t nextDataAt(const RecordFile&, std::uint64_t offset, std::uint64_t) { return offset; }

// An empty path means standard input. Text that arrived before an error is kept, and reading stops
// at `limit` without telling whether more would follow.
int readFileStart(const std::string& path, std::size_t limit, std::string& text) {
  text.clear();
  const HANDLE handle =
      path.empty() ? ::GetStdHandle(STD_INPUT_HANDLE) : openExisting(path, GENERIC_READ);
  // GetStdHandle gives null when the program has no standard input, while a failed open gives
  // INVALID_HANDLE_VALUE.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return lastError(IoStep::Open);
  int result = 0;
  std::unique_ptr<char[]> buffer(new char[CopyPiece]);
  while (text.size() < limit) {
    DWORD got = 0;
    // Read as a stream (a pipe, a console), not at an offset.
    if (!::ReadFile(handle, buffer.get(),
                    static_cast<DWORD>(std::min(CopyPiece, limit - text.size())), &got, nullptr)) {
      const DWORD error = ::GetLastError();
      // A pipe whose writer has closed it reports a broken pipe; that is the normal end of piped
      // input.
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF)
        result = win32::dosError(error, IoStep::Read);
      break;
    }
    if (got == 0) break;
    text.append(buffer.get(), got);
  }
  // The standard input handle belongs to the process and stays open.
  if (!path.empty()) ::CloseHandle(handle);
  return result;
}

int writeNewFile(const std::string& path, const ByteBuffer& bytes) {
  // CREATE_NEW: the open itself fails on an existing file.
  const std::wstring wide = nativePath(path);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int result = lastError(IoStep::Open);
    // 80 is the DOS code for a file that exists, turned into the constant the other functions here
    // return.
    return result == 80 ? DosFileExists : result;
  }
  int result = writeAllAt(win32::fdOf(handle), bytes.data(), bytes.size(), 0);
  // A failed close is reported only if the write went well, so the first error is the one the
  // caller sees.
  if (!::CloseHandle(handle) && result == 0) result = lastError(IoStep::Close);
  // CREATE_NEW succeeded, so the file removed is the one made here and not an earlier one. The
  // handle must be closed first: it was opened without delete sharing, and the deletion would
  // fail.
  if (result != 0) ::DeleteFileW(wide.c_str());
  return result;
}

}  // namespace platform

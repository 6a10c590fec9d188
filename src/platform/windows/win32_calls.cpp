// The system calls on Win32, one per entry of the table, and the table:
// wide calls, LockFileEx far past the end of any save, FlushFileBuffers,
// MoveFileExW that never replaces.
// windows.h first: aclapi.h, shellapi.h and shlobj.h build on it.
// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on
#include <algorithm>
#include <atomic>
#include <memory>

#include "system/system_calls.h"
#include "win32_files.h"

namespace platform::win32 {
namespace {

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle.raw()); }
Handle handleOf(HANDLE handle) { return Handle(reinterpret_cast<std::intptr_t>(handle)); }

int lastNumber() { return dosError(::GetLastError(), IoStep::Other); }

// The lock is a byte far beyond the end of any save, so that it never makes
// the game's own reads or writes of the file fail, as a lock on the bytes
// it uses would.
constexpr std::uint64_t LockOffset = 0x7FFF'FFFF'0000'0000ull;

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

std::int64_t unixTime(const FILETIME& time) {
  const auto ticks = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  // 100 ns ticks since 1601.
  return ticks / 10'000'000 - 11'644'473'600;
}

int finalPath(Handle folder, const std::string& name, std::string& path);

// The whole path of a name below a folder handle.
std::wstring pathOf(Handle folder, const std::string& name) {
  if (folder == CurrentFolder) return nativePath(name);
  std::string base;
  if (finalPath(folder, "", base) != 0) return nativePath(name);
  return nativePath(name.empty() ? base : base + "\\" + name);
}

HANDLE openPath(const std::wstring& path, DWORD access, DWORD flags) {
  return ::CreateFileW(path.c_str(), access, ShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The user that runs the program, for the store's check of its owner.
bool sameAsUser(PSID owner) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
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
    BOOL member = FALSE;
    same = ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) &&
           ::CheckTokenMembership(nullptr, owner, &member) && member;
  }
  ::CloseHandle(token);
  return same;
}

// Whether the access list lets anyone but the owner, the user, SYSTEM and
// the Administrators write, delete or change what it guards: the POSIX
// mode's group and others' write bits. No list at all lets everyone in.
bool othersMayWrite(PSID owner, PACL access) {
  if (access == nullptr) return true;
  constexpr ACCESS_MASK Writing = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                  FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                  WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  for (DWORD i = 0; i < access->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(access, i, &entry)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Entries only for what is made inside later guard nothing here.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
      continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & Writing) == 0) continue;
    const PSID who = &allowed->SidStart;
    if ((owner != nullptr && ::EqualSid(who, owner)) || sameAsUser(who) ||
        ::IsWellKnownSid(who, WinLocalSystemSid) ||
        ::IsWellKnownSid(who, WinBuiltinAdministratorsSid))
      continue;
    return true;
  }
  return false;
}

int describe(HANDLE handle, FileFacts& facts) {
  facts = {};
  if (::GetFileType(handle) != FILE_TYPE_DISK) return 0;  // a device, a pipe, a console
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return lastNumber();
  facts.kind = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? FileKind::Link
               : info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY   ? FileKind::Folder
                                                                    : FileKind::Regular;
  facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts.identity.device = info.dwVolumeSerialNumber;
  facts.identity.inode =
      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.modified = unixTime(info.ftLastWriteTime);
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &access, nullptr, &descriptor) == ERROR_SUCCESS) {
    facts.ours = owner != nullptr && sameAsUser(owner);
    facts.othersWrite = othersMayWrite(owner, access);
    ::LocalFree(descriptor);
  }
  return 0;
}

// A folder of the store, opened as itself even when it is a reparse point
// (a junction or a symlink put in its place is then told by its facts),
// and shared without FILE_SHARE_DELETE: while it is open, nobody can
// rename, remove or replace it. The sharing counts only for a handle that
// may read the folder's names.
int openHeldFolder(Handle folder, const std::string& name, Handle& file) {
  const HANDLE handle = ::CreateFileW(
      pathOf(folder, name).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastNumber();
  file = handleOf(handle);
  return 0;
}

int open(Handle folder, const std::string& name, Access access, Handle& file) {
  if (access == Access::HeldFolder) return openHeldFolder(folder, name, file);
  const DWORD rights = access == Access::ReadWrite ? GENERIC_READ | GENERIC_WRITE
                       : access == Access::Folder  ? 0
                                                   : GENERIC_READ;
  const DWORD flags = access == Access::Folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL;
  const HANDLE handle = openPath(pathOf(folder, name), rights, flags);
  if (handle == INVALID_HANDLE_VALUE) return dosError(::GetLastError(), IoStep::Open);
  file = handleOf(handle);
  return 0;
}

int create(Handle folder, const std::string& name, unsigned, Handle& file) {
  // The mode is the POSIX one: a new file takes its folder's access list.
  const HANDLE handle =
      ::CreateFileW(pathOf(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastNumber();
  file = handleOf(handle);
  return 0;
}

int close(Handle& file) {
  if (!file.isOpen()) return 6;
  const bool closed = ::CloseHandle(native(file)) != 0;
  file = Handle();
  return closed ? 0 : lastNumber();
}

int readAt(Handle file, void* into, std::size_t size, std::uint64_t offset, std::size_t& got) {
  got = 0;
  OVERLAPPED place = at(offset);
  DWORD n = 0;
  const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::ReadFile(native(file), into, piece, &n, &place)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    return lastNumber();
  }
  got = n;
  return 0;
}

int writeAt(Handle file, const void* bytes, std::size_t size, std::uint64_t offset,
            std::size_t& put) {
  put = 0;
  OVERLAPPED place = at(offset);
  DWORD n = 0;
  const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::WriteFile(native(file), bytes, piece, &n, &place)) return lastNumber();
  put = n;
  return 0;
}

int readOn(Handle file, void* into, std::size_t size, std::size_t& got) {
  got = 0;
  DWORD n = 0;
  const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  // Read as a stream (a pipe, a console), not at an offset.
  if (!::ReadFile(native(file), into, piece, &n, nullptr)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : lastNumber();
  }
  got = n;
  return 0;
}

Handle standardStream(int which) {
  const HANDLE handle = ::GetStdHandle(which == 0   ? STD_INPUT_HANDLE
                                       : which == 1 ? STD_OUTPUT_HANDLE
                                                    : STD_ERROR_HANDLE);
  return handle == nullptr ? Handle() : handleOf(handle);
}

// A console (not NUL, which is a character device too).
bool isTerminal(Handle file) {
  DWORD mode = 0;
  return ::GetConsoleMode(native(file), &mode) != 0;
}

int facts(Handle file, FileFacts& facts) { return describe(native(file), facts); }

int setLength(Handle file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFileInformationByHandle(native(file), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : lastNumber();
}

int flush(Handle file) {
  if (::FlushFileBuffers(native(file))) return 0;
  // FlushFileBuffers wants a handle that may write, where fsync takes any:
  // a file opened for reading (a backup found whole) is flushed through a
  // second handle to it that may.
  if (::GetLastError() != ERROR_ACCESS_DENIED) return lastNumber();
  const HANDLE writable = ::ReOpenFile(native(file), GENERIC_WRITE, ShareAll, 0);
  if (writable == INVALID_HANDLE_VALUE) return lastNumber();
  const int result = ::FlushFileBuffers(writable) ? 0 : lastNumber();
  ::CloseHandle(writable);
  return result;
}

// A folder's entries are flushed through a handle on it with write access
// (NTFS does so; MOVEFILE_WRITE_THROUGH speaks only of moves by copy). A
// file system that cannot flush a folder (FAT, some network shares) is no
// failure: the rename's write-through is all there is there.
int flushFolder(Handle folder) {
  const HANDLE writable =
      ::ReOpenFile(native(folder), GENERIC_WRITE, ShareAll, FILE_FLAG_BACKUP_SEMANTICS);
  if (writable == INVALID_HANDLE_VALUE) return 0;
  const bool flushed = ::FlushFileBuffers(writable) != 0;
  const DWORD error = flushed ? 0 : ::GetLastError();
  ::CloseHandle(writable);
  if (flushed || error == ERROR_INVALID_FUNCTION || error == ERROR_ACCESS_DENIED ||
      error == ERROR_NOT_SUPPORTED)
    return 0;
  return dosError(error, IoStep::Write);
}

int lock(Handle file, LockKind kind, bool& held) {
  OVERLAPPED place = at(LockOffset);
  const DWORD flags =
      (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
  held = false;
  if (::LockFileEx(native(file), flags, 0, 1, 0, &place)) return 0;
  const DWORD error = ::GetLastError();
  // Here 32 and 33 are another program's lock, not access denied.
  held = error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_IO_PENDING;
  // A file system without locks (50) is no error: the caller's own checks still stand.
  if (held || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return 0;
  return dosError(error, IoStep::Other);
}

int unlock(Handle file) {
  OVERLAPPED place = at(LockOffset);
  if (::UnlockFileEx(native(file), 0, 1, 0, &place)) return 0;
  const DWORD error = ::GetLastError();
  // Closing the handle drops the lock in any case.
  return error == ERROR_INVALID_HANDLE ? dosError(error, IoStep::Other) : 0;
}

int renameNoReplace(Handle fromFolder, const std::string& from, Handle toFolder,
                    const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing `to` stays; the rename
  // is on the disk when the call returns.
  return ::MoveFileExW(pathOf(fromFolder, from).c_str(), pathOf(toFolder, to).c_str(),
                       MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastNumber();
}

int renameReplacing(Handle fromFolder, const std::string& from, Handle toFolder,
                    const std::string& to) {
  return ::MoveFileExW(pathOf(fromFolder, from).c_str(), pathOf(toFolder, to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastNumber();
}

int link(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to) {
  return ::CreateHardLinkW(pathOf(toFolder, to).c_str(), pathOf(fromFolder, from).c_str(), nullptr)
             ? 0
             : lastNumber();
}

int remove(Handle folder, const std::string& name) {
  return ::DeleteFileW(pathOf(folder, name).c_str()) ? 0 : lastNumber();
}

int makeFolder(Handle folder, const std::string& name, unsigned) {
  // The mode is the POSIX one: a new folder takes its parent's access list.
  if (::CreateDirectoryW(pathOf(folder, name).c_str(), nullptr)) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND ? 3 : dosError(error, IoStep::Other);
}

int listFolder(Handle folder, const std::string& name, bool, FolderVisit visit, void* context) {
  WIN32_FIND_DATAW found{};
  const std::wstring whole = pathOf(folder, name);
  const HANDLE search = ::FindFirstFileExW(
      (whole.ends_with(L'\\') ? whole + L"*" : whole + L"\\*").c_str(), FindExInfoBasic, &found,
      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : lastNumber();
  }
  int result = 0;
  bool more = true;
  do {
    const std::wstring wide = found.cFileName;
    if (wide == L"." || wide == L"..") continue;
    const std::string entryName = narrow(wide);
    FolderItem item;
    item.name = entryName.c_str();
    const DWORD attributes = found.dwFileAttributes;
    item.kind = attributes & FILE_ATTRIBUTE_DEVICE          ? FileKind::Other
                : attributes & FILE_ATTRIBUTE_DIRECTORY     ? FileKind::Folder
                : attributes & FILE_ATTRIBUTE_REPARSE_POINT ? FileKind::Link
                                                            : FileKind::Regular;
    // Hidden and system files are left out, as DOS's search left them out.
    item.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    item.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    item.modified = unixTime(found.ftLastWriteTime);
    more = visit(context, item);
  } while (more && ::FindNextFileW(search, &found));
  if (more && ::GetLastError() != ERROR_NO_MORE_FILES) result = lastNumber();
  ::FindClose(search);
  return result;
}

int nameFacts(Handle folder, const std::string& name, bool follow, FileFacts& facts) {
  const std::wstring whole = pathOf(folder, name);
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = openPath(whole, READ_CONTROL | FILE_READ_ATTRIBUTES, flags);
  // No right to read its owner: the rest still tells.
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
    handle = openPath(whole, 0, flags);
  if (handle == INVALID_HANDLE_VALUE) return lastNumber();
  const int result = describe(handle, facts);
  ::CloseHandle(handle);
  return result;
}

int absolutePath(const std::string& name, std::string& path) {
  const std::wstring wide = nativePath(name);
  const DWORD units = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (units == 0) return lastNumber();
  std::wstring full(units, L'\0');
  full.resize(::GetFullPathNameW(wide.c_str(), units, full.data(), nullptr));
  if (full.starts_with(L"\\\\?\\")) full.erase(0, 4);
  path = narrow(full);
  return 0;
}

int finalPath(Handle folder, const std::string& name, std::string& path) {
  const bool own = !name.empty() || folder == CurrentFolder;
  const HANDLE handle =
      own ? openPath(pathOf(folder, name), 0, FILE_FLAG_BACKUP_SEMANTICS) : native(folder);
  if (handle == INVALID_HANDLE_VALUE) return lastNumber();
  std::wstring full(MAX_PATH, L'\0');
  DWORD units = ::GetFinalPathNameByHandleW(handle, full.data(), static_cast<DWORD>(full.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (units >= full.size()) {
    full.resize(units);
    units = ::GetFinalPathNameByHandleW(handle, full.data(), static_cast<DWORD>(full.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  const DWORD error = units == 0 ? ::GetLastError() : 0;
  if (own) ::CloseHandle(handle);
  // Wine cannot tell a final path longer than MAX_PATH (234, more data):
  // the full path then, with its links and short names as they are.
  if (error == ERROR_MORE_DATA && own) return absolutePath(name, path);
  if (error != 0) return dosError(error, IoStep::Other);
  full.resize(units);
  if (full.starts_with(L"\\\\?\\UNC\\"))
    full = L"\\\\" + full.substr(8);
  else if (full.starts_with(L"\\\\?\\"))
    full.erase(0, 4);
  path = narrow(full);
  return 0;
}

int reserve(Handle, std::uint64_t, std::uint64_t) { return DosInvalidFunction; }

int freeSpace(Handle file, std::uint64_t& bytes) {
  std::string path;
  if (const int result = finalPath(file, "", path); result != 0) return result;
  // Asked of the folder that holds the file: the call takes a folder.
  const std::size_t cut = path.find_last_of('\\');
  if (cut != std::string::npos) path.resize(cut + 1);
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(nativePath(path).c_str(), &available, nullptr, nullptr))
    return lastNumber();
  bytes = available.QuadPart;
  return 0;
}

// Windows has no limit of a process's file size.
std::uint64_t largestFile() { return UINT64_MAX; }

int executablePath(std::string& path) {
  std::wstring self(32768, L'\0');
  const DWORD units = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (units == 0 || units >= self.size()) return lastNumber();
  self.resize(units);
  path = narrow(self);
  return 0;
}

int changeFolder(const std::string& path) {
  return ::SetCurrentDirectoryW(nativePath(path).c_str()) ? 0 : lastNumber();
}

int currentFolder(std::string& path) {
  const DWORD units = ::GetCurrentDirectoryW(0, nullptr);
  if (units == 0) return lastNumber();
  std::wstring here(units, L'\0');
  here.resize(::GetCurrentDirectoryW(units, here.data()));
  if (here.starts_with(L"\\\\?\\")) here.erase(0, 4);
  path = narrow(here);
  return 0;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

int stateFolder(std::string& folder) {
  // The environment first, so that each test (and a user) can choose.
  wchar_t given[32768];
  const DWORD units = ::GetEnvironmentVariableW(L"LOCALAPPDATA", given, 32768);
  if (units > 0 && units < 32768) {
    const std::string path = narrow(std::wstring(given, units));
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2])) {
      folder = path;
      return 0;
    }
  }
  PWSTR known = nullptr;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &known) != S_OK) {
    ::CoTaskMemFree(known);
    return 2;
  }
  folder = narrow(known);
  ::CoTaskMemFree(known);
  return 0;
}

std::int64_t now() {
  FILETIME time{};
  ::GetSystemTimeAsFileTime(&time);
  return unixTime(time);
}

void sleep(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

std::vector<std::string> arguments(int argc, char** argv) {
  // The arguments as typed, in UTF-16: the ANSI ones lose what the code
  // page cannot spell.
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> all;
  for (int i = 0; i < count; ++i) all.push_back(narrow(wide[i]));
  ::LocalFree(wide);
  return all;
}

int writeStream(Handle stream, const char* bytes, std::size_t size) {
  const HANDLE handle = native(stream);
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = widen(std::string(bytes, size));
    for (std::size_t done = 0; done < wide.size();) {
      // The console's own buffer for one call is small on older systems.
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
      DWORD put = 0;
      if (!::WriteConsoleW(handle, wide.data() + done, piece, &put, nullptr) || put == 0)
        return lastNumber();
      done += put;
    }
    return 0;
  }
  for (std::size_t done = 0; done < size;) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(handle, bytes + done, piece, &put, nullptr) || put == 0)
      return dosError(::GetLastError(), IoStep::Write);
    done += put;
  }
  return 0;
}

bool consoleIs(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

bool consoleClosesWithProgram() {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) != 1) return false;
  const HWND window = ::GetConsoleWindow();
  return window != nullptr && ::IsWindowVisible(window) && consoleIs(STD_INPUT_HANDLE) &&
         consoleIs(STD_ERROR_HANDLE);
}

// The console's input while a key is awaited, and its mode before, put back
// on every way out.
HANDLE keyInput = nullptr;
std::atomic<DWORD> keyInputMode{0};
std::atomic<bool> keyAwaited{false};

void putBackKeyInput() {
  if (keyAwaited.exchange(false)) ::SetConsoleMode(keyInput, keyInputMode);
}

// Ctrl-C, Ctrl-Break or the window closed while a key is awaited: the
// console as it was, then the next handler's or the system's end.
BOOL WINAPI onEventWhileAwaited(DWORD) {
  putBackKeyInput();
  return FALSE;
}

bool modifierAlone(const KEY_EVENT_RECORD& key) {
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return true;
    default: return false;
  }
}

void awaitKeyPress() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(input, &mode)) return;
  keyInput = input;
  keyInputMode = mode;
  keyAwaited = true;
  ::SetConsoleCtrlHandler(onEventWhileAwaited, TRUE);
  // Raw: Ctrl-C is a key too. What was typed before is no answer.
  ::SetConsoleMode(input, 0);
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !modifierAlone(record.Event.KeyEvent))
      break;
  }
  putBackKeyInput();
  ::SetConsoleCtrlHandler(onEventWhileAwaited, FALSE);
}

void removeNow(const char* path) {
  // No allocation: from the thread of a console's event, while the main
  // thread may hold the heap's lock.
  wchar_t wide[32768];
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, 32768);
  if (units > 0) ::DeleteFileW(wide);
}

void (*endingCleanup)() = nullptr;

BOOL WINAPI onEndingEvent(DWORD) {
  endingCleanup();
  return FALSE;  // the next handler, or the system's: the program ends
}

void onEndingSignals(void (*cleanup)()) {
  endingCleanup = cleanup;
  ::SetConsoleCtrlHandler(onEndingEvent, TRUE);
}

}  // namespace
}  // namespace platform::win32

namespace platform {

// Windows has no exec: qvu.exe runs the verbs itself (replaceProcess null).
const SystemCalls NativeSystemCalls = {
    .open = win32::open,
    .create = win32::create,
    .close = win32::close,
    .readAt = win32::readAt,
    .writeAt = win32::writeAt,
    .readOn = win32::readOn,
    .standardStream = win32::standardStream,
    .isTerminal = win32::isTerminal,
    .facts = win32::facts,
    .setLength = win32::setLength,
    .flush = win32::flush,
    .flushFolder = win32::flushFolder,
    .lock = win32::lock,
    .unlock = win32::unlock,
    .renameNoReplace = win32::renameNoReplace,
    .renameReplacing = win32::renameReplacing,
    .link = win32::link,
    .remove = win32::remove,
    .makeFolder = win32::makeFolder,
    .listFolder = win32::listFolder,
    .nameFacts = win32::nameFacts,
    .finalPath = win32::finalPath,
    .absolutePath = win32::absolutePath,
    .separators = "\\/",
    .driveLetters = true,
    .caseBlindNames = true,
    .nextData = without::nextData,
    .punchHole = without::punchHole,
    .copyRange = without::copyRange,
    .reserve = win32::reserve,
    .freeSpace = win32::freeSpace,
    .largestFile = win32::largestFile,
    .executablePath = win32::executablePath,
    .currentFolder = win32::currentFolder,
    .changeFolder = win32::changeFolder,
    .stateFolder = win32::stateFolder,
    .now = win32::now,
    .sleep = win32::sleep,
    .arguments = win32::arguments,
    .replaceProcess = nullptr,
    .writeStream = win32::writeStream,
    .consoleClosesWithProgram = win32::consoleClosesWithProgram,
    .awaitKeyPress = win32::awaitKeyPress,
    .host = HostSystem::Windows,
    .removeNow = win32::removeNow,
    .onEndingSignals = win32::onEndingSignals,
};

}  // namespace platform

// The record file's steps on a Win32 handle, opened with sharing that lets
// the game read and write the save meanwhile.
#include "system/record_file.h"

#include <algorithm>
#include <limits>

#include "win32_files.h"

namespace platform {
namespace {

using win32::handleOf;
using win32::lastError;

int dropHandle(RecordFile& file, int result) {
  ::CloseHandle(handleOf(file.fd));
  file.fd = -1;
  return result;
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

std::uint64_t recordOffset(const RecordFile& file) {
  return static_cast<std::uint64_t>(file.position) * file.recordSize;
}

}  // namespace

// Windows has no limit of a process's file size.
bool crossesFileSizeLimit(std::uint64_t) { return false; }

int writeAllAt(int fd, const void* bytes, std::size_t size, std::uint64_t offset) {
  const auto* from = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED place = at(offset + done);
    DWORD put = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    if (!::WriteFile(handleOf(fd), from + done, piece, &put, &place))
      return lastError(IoStep::Write);
    if (put == 0) return DosShortWrite;
    done += put;
  }
  return 0;
}

void assignFile(RecordFile& file, const std::string& path, std::size_t recordSize) {
  file.path = path;
  file.recordSize = recordSize;
  file.position = 0;
}

int resetFile(RecordFile& file) {
  if (file.fd >= 0) dropHandle(file, 0);
  // OPEN_EXISTING: the file must exist, and it keeps its length.
  const HANDLE handle = ::CreateFileW(
      win32::nativePath(file.path).c_str(), GENERIC_READ | (file.readOnly ? 0 : GENERIC_WRITE),
      win32::ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastError(IoStep::Open);
  file.fd = win32::fdOf(handle);
  file.position = 0;
  // A device (CON, NUL, a pipe) is no saved game: access denied, as on Linux.
  if (::GetFileType(handle) != FILE_TYPE_DISK) return dropHandle(file, DosNotRegularFile);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info))
    return dropHandle(file, lastError(IoStep::Open));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return dropHandle(file, DosNotRegularFile);
  return 0;
}

int seekRecord(RecordFile& file, long record) {
  if (file.fd < 0) return 6;
  const auto maxRecord = static_cast<long long>(std::numeric_limits<std::int64_t>::max() /
                                                static_cast<std::int64_t>(file.recordSize));
  if (record < 0 || record >= maxRecord) return win32::dosError(ERROR_NEGATIVE_SEEK, IoStep::Other);
  file.position = record;
  return 0;
}

int readRecord(RecordFile& file, void* record) {
  auto* bytes = static_cast<char*>(record);
  const std::uint64_t start = recordOffset(file);
  std::size_t done = 0;
  while (done < file.recordSize) {
    OVERLAPPED place = at(start + done);
    DWORD got = 0;
    if (!::ReadFile(handleOf(file.fd), bytes + done, static_cast<DWORD>(file.recordSize - done),
                    &got, &place)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return DosReadPastEnd;
      return lastError(IoStep::Read);
    }
    if (got == 0) return DosReadPastEnd;
    done += got;
  }
  ++file.position;
  return 0;
}

int writeRecord(RecordFile& file, const void* record) {
  const std::uint64_t start = recordOffset(file);
  // The file may have shrunk since it was read; writing the record would
  // then make it longer, which a saved game must never become.
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handleOf(file.fd), &size)) return lastError(IoStep::Write);
  if (static_cast<std::uint64_t>(size.QuadPart) < start + file.recordSize) return DosShortWrite;
  if (const int result = writeAllAt(file.fd, record, file.recordSize, start); result != 0)
    return result;
  // Done means on the disk.
  if (!::FlushFileBuffers(handleOf(file.fd))) return lastError(IoStep::Write);
  ++file.position;
  return 0;
}

int closeFile(RecordFile& file) {
  if (file.fd < 0) return 6;
  const bool closed = ::CloseHandle(handleOf(file.fd)) != 0;
  file.fd = -1;
  return closed ? 0 : lastError(IoStep::Close);
}

}  // namespace platform

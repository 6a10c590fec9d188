// The Win32 file layer: paths, DOS numbers from GetLastError, the record
// file's sharing with the game, the lock far past the end, identities,
// renames that never replace, long and unspellable names, the picker's
// search, and the backup store and a write-back on them.
#include "platform/windows/win32_files.h"

#include <gtest/gtest.h>
// windows.h first: aclapi.h builds on it.
// clang-format off
#include <windows.h>
#include <aclapi.h>
// clang-format on

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "savegame/backup_store.h"
#include "savegame/store_names.h"
#include "savegame/write_back.h"
#include "system/directory_search.h"
#include "system/file_ops.h"
#include "system/record_file.h"
#include "system/system_calls.h"
#include "test_support.h"

namespace fs = std::filesystem;
using platform::win32::dosError;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<unsigned char>((i * 31 + seed) % 251);
  return bytes;
}

// Reads the whole file in binary mode, so no line ends are translated. A file that cannot be
// opened gives an empty result.
Bytes Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A handle as the game's own open would take one: reading and writing,
// sharing both.
HANDLE GameOpen(const fs::path& path) {
  // Windows checks sharing in both directions: this open succeeds only if its share flags permit
  // the access qvu already has and qvu's own open permits reading and writing.
  return CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

TEST(Win32Paths, SplitAndJoinWithDriveLettersAndBothSeparators) {
  struct Case {
    const char* path;
    const char* parent;
    const char* last;
  } cases[] = {
      {"C:\\GAMES\\X.SAV", "C:\\GAMES", "X.SAV"},
      {"C:\\X.SAV", "C:\\", "X.SAV"},
      {"C:/GAMES/X.SAV", "C:/GAMES", "X.SAV"},
      {"C:\\GAMES/SUB\\X.SAV", "C:\\GAMES/SUB", "X.SAV"},
      {"X.SAV", ".", "X.SAV"},
      {"\\X.SAV", "\\", "X.SAV"},
      {"\\\\server\\share\\X.SAV", "\\\\server\\share", "X.SAV"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::parentFolder(c.path), c.parent) << c.path;
    EXPECT_EQ(platform::lastPart(c.path), c.last) << c.path;
  }
  EXPECT_EQ(platform::joinPath("C:\\GAMES", "X.SAV"), "C:\\GAMES\\X.SAV");
  EXPECT_EQ(platform::joinPath("C:\\", "X.SAV"), "C:\\X.SAV");
  EXPECT_EQ(platform::joinPath("C:/GAMES/", "X.SAV"), "C:/GAMES/X.SAV");
}

TEST(Win32Errors, GetLastErrorGivesTheDosNumbers) {
  const std::pair<DWORD, int> table[] = {
      {2, 2},    {3, 3},    {4, 4},    {5, 5},   {6, 6},   {8, 8},    {19, 150},   {21, 152},
      {29, 160}, {30, 161}, {31, 162}, {32, 32}, {33, 5},  {39, 101}, {112, 101},  {80, 80},
      {183, 80}, {15, 3},   {123, 3},  {206, 3}, {267, 3}, {50, 162}, {1117, 162}, {87, 162},
  };
  for (const auto& [error, dos] : table)
    EXPECT_EQ(dosError(error, platform::IoStep::Write), dos) << "error " << error;
  // A device that will not open as a file is none to read or write.
  EXPECT_EQ(dosError(6, platform::IoStep::Open), 5);
}

TEST(Win32RecordFile, OpensOnlyAnExistingDiskFile) {
  TempDir dir;
  fs::create_directory("FOLDER.SAV");
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {"MISSING.SAV", 2}, {"NOFOLDER\\X.SAV", 3}, {"FOLDER.SAV", 5}, {"NUL", 5}, {"CON", 5}};
  for (const Case& c : cases) {
    platform::RecordFile file;
    platform::assignFile(file, c.path, 4);
    EXPECT_EQ(platform::resetFile(file), c.error) << c.path;
    EXPECT_FALSE(file.isOpen()) << c.path;
  }
  // Nothing was made.
  EXPECT_FALSE(fs::exists("MISSING.SAV"));
}

TEST(Win32RecordFile, TheGameReadsAndWritesTheSaveWhileQvuHoldsItLocked) {
  TempDir dir;
  WriteBytes("G.SAV", Pattern(1000, 1));
  platform::RecordFile file;
  platform::assignFile(file, (dir.path() / "G.SAV").string(), 100);
  ASSERT_EQ(platform::resetFile(file), 0);
  // Windows enforces byte-range locks against other handles. Were the lock on the save's own
  // bytes, the game's ReadFile and WriteFile below would fail; it has to lie outside the content.
  ASSERT_EQ(platform::waitForLock(file, true, {}), 0);

  const HANDLE game = GameOpen("G.SAV");
  ASSERT_NE(game, INVALID_HANDLE_VALUE) << GetLastError();
  char bytes[1000];
  DWORD done = 0;
  EXPECT_TRUE(ReadFile(game, bytes, sizeof bytes, &done, nullptr));
  EXPECT_EQ(done, 1000u);
  SetFilePointer(game, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(WriteFile(game, "GAME", 4, &done, nullptr)) << GetLastError();
  CloseHandle(game);

  // qvu's own record write goes on too, flushed.
  const Bytes record(100, 0xAB);
  // Records count from 0, so record 2 of 100 bytes covers bytes 200 to 299, clear of the four
  // bytes the game wrote at the start.
  ASSERT_EQ(platform::seekRecord(file, 2), 0);
  ASSERT_EQ(platform::writeRecord(file, record.data()), 0);
  ASSERT_EQ(platform::closeFile(file), 0);
  Bytes expected = Pattern(1000, 1);
  std::copy_n("GAME", 4, expected.begin());
  std::fill_n(expected.begin() + 200, 100, 0xAB);
  EXPECT_EQ(Read("G.SAV"), expected);
}

TEST(Win32RecordFile, AShortReadAndAWritePastAShrunkEndChangeNothing) {
  TempDir dir;
  WriteBytes("G.SAV", Pattern(250, 2));
  platform::RecordFile file;
  platform::assignFile(file, "G.SAV", 100);
  ASSERT_EQ(platform::resetFile(file), 0);
  Bytes record(100);
  // Of record 2 only bytes 200 to 249 exist. Reading it reports 100, and writing it reports 101
  // instead of making the file longer.
  ASSERT_EQ(platform::seekRecord(file, 2), 0);
  EXPECT_EQ(platform::readRecord(file, record.data()), 100);
  EXPECT_EQ(platform::writeRecord(file, record.data()), 101);
  platform::closeFile(file);
  EXPECT_EQ(Read("G.SAV"), Pattern(250, 2));
}

// Windows ties these locks to the handle, not the process, so two RecordFiles in one test stand in
// for two programs.
TEST(Win32Locks, ASecondHolderWaitsWithTheNoticeAndGivesUp) {
  TempDir dir;
  WriteBytes("G.SAV", Pattern(100, 3));
  platform::RecordFile first, second;
  platform::assignFile(first, "G.SAV", 1);
  platform::assignFile(second, "G.SAV", 1);
  ASSERT_EQ(platform::resetFile(first), 0);
  ASSERT_EQ(platform::resetFile(second), 0);
  ASSERT_EQ(platform::waitForLock(first, true, {}), 0);
  // Without leave to wait, a lock that is taken gives up at once and needs no callbacks.
  EXPECT_EQ(platform::waitForLock(second, false, {}), platform::LockGivenUp);

  std::vector<double> waits;
  int over = 0;
  platform::LockWait wait;
  // Called while the lock is still held elsewhere, with the time waited so far; returning false
  // ends the wait. The third call makes the size 3, so the answer is false and waitForLock gives
  // up.
  wait.waiting = [&](double waited) {
    waits.push_back(waited);
    Sleep(20);
    return waits.size() < 3;
  };
  wait.over = [&] { ++over; };
  EXPECT_EQ(platform::waitForLock(second, true, wait), platform::LockGivenUp);
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_LT(waits[0], waits[2]);
  // The end of the wait is announced once, also when the wait was given up, so a notice on the
  // screen can be removed.
  EXPECT_EQ(over, 1);

  // Let go by the first: the second takes it at once.
  ASSERT_EQ(platform::unlockFile(first), 0);
  EXPECT_EQ(platform::waitForLock(second, true, wait), 0);
  // Still three: a lock that is free is taken without any notice.
  EXPECT_EQ(waits.size(), 3u);
  platform::closeFile(first);
  platform::closeFile(second);
}

// A save held open can be renamed and its name given to another file. Comparing the handle's
// identity with the path's shows whether the name still leads to the file that is open.
TEST(Win32Identity, APathLeadsToItsHandleUntilAnotherFileTakesTheName) {
  TempDir dir;
  WriteBytes("G.SAV", Pattern(10, 4));
  WriteBytes("H.SAV", Pattern(10, 5));
  platform::RecordFile file;
  platform::assignFile(file, "G.SAV", 1);
  ASSERT_EQ(platform::resetFile(file), 0);
  platform::FileIdentity held, now, other;
  ASSERT_EQ(platform::fileIdentity(file, held), 0);
  ASSERT_EQ(platform::pathIdentity((dir.path() / "G.SAV").string(), now), 0);
  EXPECT_EQ(held, now);
  ASSERT_EQ(platform::pathIdentity("H.SAV", other), 0);
  EXPECT_NE(held, other);
  // Another program moves the save away while it is open (the open shares
  // deletion) and puts another file in its place.
  ASSERT_EQ(platform::renameNoReplace("G.SAV", "OLD.SAV"), 0);
  ASSERT_EQ(platform::renameNoReplace("H.SAV", "G.SAV"), 0);
  ASSERT_EQ(platform::pathIdentity("G.SAV", now), 0);
  EXPECT_NE(held, now);
  // Identity belongs to the file and not to its name: what was H.SAV keeps it under the name
  // G.SAV.
  EXPECT_EQ(now, other);
  platform::closeFile(file);
}

TEST(Win32Renames, ANewNameNeverReplacesAFile) {
  TempDir dir;
  WriteBytes("A", {1});
  WriteBytes("B", {2});
  // The refusal must leave both files as they were, which the two reads below confirm.
  EXPECT_EQ(platform::renameNoReplace("A", "B"), platform::DosFileExists);
  EXPECT_EQ(Read("A"), Bytes{1});
  EXPECT_EQ(Read("B"), Bytes{2});
  EXPECT_EQ(platform::renameNoReplace("A", "C"), 0);
  EXPECT_EQ(Read("C"), Bytes{1});
  // Creating a file obeys the same rule as renaming: a name in use is refused and its content
  // kept.
  EXPECT_EQ(platform::writeNewFile("C", {9}), platform::DosFileExists);
  EXPECT_EQ(Read("C"), Bytes{1});
}

// A folder of the store is held from its check to the end of its use:
// nobody renames or removes it meanwhile; a plain folder handle lets them.
TEST(Win32Folders, AHeldStoreFolderCannotBeRenamedOrRemoved) {
  TempDir dir;
  const struct {
    const char* what;
    platform::Access access;
    bool held;
  } cases[] = {
      {"a folder of the store", platform::Access::HeldFolder, true},
      {"any other folder", platform::Access::Folder, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directory("store");
    platform::Handle folder;
    ASSERT_EQ(platform::systemCalls().open(platform::CurrentFolder, "store", c.access, folder), 0);
    const bool renamed = MoveFileExW(L"store", L"moved", 0) != 0;
    EXPECT_EQ(renamed, !c.held);
    const wchar_t* now = renamed ? L"moved" : L"store";
    EXPECT_EQ(RemoveDirectoryW(now) != 0, !c.held);
    platform::systemCalls().close(folder);
    // Let go, it is anybody's again.
    if (c.held) {
      EXPECT_NE(MoveFileExW(L"store", L"moved", 0), 0);
      EXPECT_NE(RemoveDirectoryW(L"moved"), 0);
    }
    EXPECT_FALSE(fs::exists("store"));
    EXPECT_FALSE(fs::exists("moved"));
  }
}

TEST(Win32Copies, ACopyIsStreamedAndCutToTheSourcesLength) {
  TempDir dir;
  WriteBytes("FROM", Pattern(300000, 6));
  // Longer than the source on purpose: without cutting the target, 200000 old bytes would remain
  // at its end.
  WriteBytes("TO", Pattern(500000, 7));
  platform::RecordFile from, to;
  platform::assignFile(from, "FROM", 1);
  platform::assignFile(to, "TO", 1);
  ASSERT_EQ(platform::resetFile(from), 0);
  ASSERT_EQ(platform::resetFile(to), 0);
  int pieces = 0;
  ASSERT_EQ(platform::copyContent(from, to, [&] { ++pieces; }), 0);
  // 300000 / 65536 is about 4.6, so at least five pieces are needed.
  EXPECT_GE(pieces, 5);  // 64 KiB at a time
  bool same = false;
  ASSERT_EQ(platform::sameContent(from, to, same), 0);
  EXPECT_TRUE(same);
  platform::closeFile(from);
  platform::closeFile(to);
  EXPECT_EQ(Read("TO"), Pattern(300000, 6));
}

TEST(Win32Names, PathsPastMaxPathAndNamesBeyondTheCodePage) {
  TempDir dir;
  // Grows by 29 characters a step until it passes 400, well over the 260 of MAX_PATH. Each
  // intermediate path is kept in folders for the removal at the end.
  std::string deep = dir.path().string();
  std::vector<std::string> folders;
  while (deep.size() < 400) folders.push_back(deep += "\\a-folder-name-of-some-length");
  ASSERT_EQ(platform::makeFolders(deep, 0700), 0);
  const std::string save = platform::joinPath(deep, "\xC3\x84RGER.SAV");  // ÄRGER.SAV
  ASSERT_EQ(platform::writeNewFile(save, {1, 2, 3}), 0);
  platform::ByteBuffer back;
  ASSERT_EQ(platform::readSmallFile(save, back, 10), 0);
  EXPECT_EQ(back, (platform::ByteBuffer{1, 2, 3}));
  std::vector<std::string> names;
  // The name must come back in UTF-8 as it was given, with nothing lost to the system's code page.
  ASSERT_EQ(platform::listMatchingFiles(deep, "*.SAV", false, 500, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"\xC3\x84RGER.SAV"});
  std::string canonical;
  ASSERT_EQ(platform::canonicalPath(deep, canonical), 0);
  // The last 29 characters are the backslash and the 28 of the folder's name; what precedes them
  // depends on the machine.
  EXPECT_EQ(canonical.substr(canonical.size() - 29), "\\a-folder-name-of-some-length");
  // std::filesystem cannot remove what lies past MAX_PATH.
  EXPECT_EQ(platform::removeFile(save), 0);
  // Goes from the deepest folder up, because RemoveDirectoryW removes only empty folders.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    EXPECT_TRUE(RemoveDirectoryW(platform::win32::nativePath(*folder).c_str())) << *folder;
}

// Neither an unpaired surrogate such as D800 nor the byte FF can be converted, so each becomes
// U+FFFD, which is EF BF BD in UTF-8, and the rest of the name is kept.
TEST(Win32Names, ANameThatIsNoUtf16IsSpeltWithTheReplacementCharacter) {
  EXPECT_EQ(platform::win32::narrow(L"X\xD800.SAV"), "X\xEF\xBF\xBD.SAV");
  EXPECT_EQ(platform::win32::widen("X\xFF.SAV"), L"X\xFFFD.SAV");
  TempDir dir;
  const std::wstring odd = (dir.path() / L"X").wstring() + L"\xD800" + L".SAV";
  const HANDLE made = CreateFileW(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  // Wine keeps names in UTF-8 on the Linux file system, which cannot hold one.
  if (made == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the file system refuses an unpaired surrogate";
  CloseHandle(made);
  std::vector<std::string> names;
  ASSERT_EQ(platform::listMatchingFiles(dir.path().string(), "*.SAV", false, 500, names), 0);
  EXPECT_EQ(names, std::vector<std::string>{"X\xEF\xBF\xBD.SAV"});
  std::vector<platform::FolderEntry> entries;
  // One odd name must not make the listing of the whole folder fail.
  EXPECT_EQ(platform::listFolder(dir.path().string(), entries), 0);
}

TEST(Win32Search, ThePickerListsVisibleSavesMatchedByTheirLongNames) {
  TempDir dir;
  for (const char* name : {"A.SAV", "b.sav", "X.SAVE", "HIDDEN.SAV", "SYSTEM.SAV", "C.TXT"})
    WriteBytes(name, {1});
  fs::create_directory("FOLDER.SAV");
  SetFileAttributesW(L"HIDDEN.SAV", FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(L"SYSTEM.SAV", FILE_ATTRIBUTE_SYSTEM);
  std::vector<std::string> names;
  ASSERT_EQ(platform::listMatchingFiles(dir.path().string(), "*.SAV", false, 500, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A.SAV", "b.sav"}));
  ASSERT_EQ(platform::listMatchingFiles(dir.path().string(), "*.SAV", true, 500, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A.SAV", "HIDDEN.SAV", "SYSTEM.SAV", "b.sav"}));
  EXPECT_EQ(platform::listMatchingFiles((dir.path() / "NONE").string(), "*.SAV", false, 500, names),
            3);

  std::string here;
  ASSERT_EQ(platform::currentDirectory(here), 0);
  ASSERT_GE(here.size(), 3u);
  EXPECT_EQ(here[1], ':');
  EXPECT_EQ(here.find('/'), std::string::npos) << here;
}

// A store of the test's own in %LOCALAPPDATA%.
class Win32Store : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.path() / "appdata");
    // Set before any store function runs, so the backups go into the test's folder and not into
    // the user's own.
    SetEnvironmentVariableW(L"LOCALAPPDATA", (dir_.path() / "appdata").wstring().c_str());
    fs::create_directory(dir_.path() / "saves");
    const Bytes save = Pattern(43778, 8);
    WriteBytes(dir_.path() / "saves" / "G.SAV", save);
  }
  void TearDown() override { SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr); }
  TempDir dir_;
};

TEST_F(Win32Store, BackupsLiveInLocalAppDataKeyedOnTheFoldersFinalPath) {
  const std::string save = (dir_.path() / "saves" / "G.SAV").string();
  platform::RecordFile file;
  platform::assignFile(file, save, 1);
  ASSERT_EQ(platform::resetFile(file), 0);
  std::string name;
  ASSERT_EQ(StoreBackup(save, file, false, name), 0);
  platform::closeFile(file);

  std::string folder, again;
  ASSERT_EQ(BackupFolder(save, folder), 0);
  const std::string root = (dir_.path() / "appdata" / "qvu" / "backups").string();
  // rfind with position 0 looks only at the start, so this checks that the folder lies below root.
  EXPECT_EQ(folder.rfind(root + "\\", 0), 0u) << folder;
  // Another spelling of the same folder shares the series.
  std::string other = (dir_.path() / "saves" / "." / "G.SAV").string();
  // Together with the "." this changes the spelling throughout while leading to the same folder,
  // so a key made from the text as given would differ.
  for (char& c : other) c = c == '\\' ? '/' : c;
  ASSERT_EQ(BackupFolder(other, again), 0);
  EXPECT_EQ(again, folder);

  std::vector<BackupEntry> backups;
  ASSERT_EQ(ListBackups(save, backups), 0);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(Read(backups[0].path), Pattern(43778, 8));
  // No temporary is left beside it.
  std::vector<platform::FolderEntry> entries;
  ASSERT_EQ(platform::listFolder(folder, entries), 0);
  // The result is 0 only for a name that begins with .tmp.
  for (const auto& entry : entries) EXPECT_NE(entry.name.rfind(".tmp", 0), 0u) << entry.name;
}

// 4660 is 0x1234, stored low byte first as 0x34, 0x12. The count of two relies on the pattern
// holding other values at that place, which matters when its seed or size is changed.
TEST_F(Win32Store, ASetWritesExactlyTheTwoBytesOfTheValueAfterADurableBackup) {
  fs::current_path(dir_.path() / "saves");
  const Bytes before = Read("G.SAV");
  ASSERT_EQ(RunCommandLineProgram({"qvu", "set", "G.SAV", "1", "ore=4660"}), 0);
  const Bytes after = Read("G.SAV");
  // Equal sizes are required before the loop uses one index for both.
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) changed.push_back(i);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[1], changed[0] + 1);
  EXPECT_EQ(after[changed[0]], 0x34);
  EXPECT_EQ(after[changed[1]], 0x12);
  std::vector<BackupEntry> backups;
  ASSERT_EQ(ListBackups((dir_.path() / "saves" / "G.SAV").string(), backups), 0);
  ASSERT_EQ(backups.size(), 1u);
  // The backup must hold the bytes from before the change, so it has to be taken before the save
  // is written.
  EXPECT_EQ(Read(backups[0].path), before);
}

// A blank in a store name is +20, which a .bat file keeps (%20 would be
// its parameter %2 and a 0); series an earlier qvu named with %XX stay
// listed and restorable.
TEST_F(Win32Store, StoreNamesEscapeWithAPlusAndEarlierSeriesStayListed) {
  fs::create_directory(dir_.path() / "Sub dir");
  const std::string save = (dir_.path() / "Sub dir" / "My Save.SAV").string();
  WriteBytes(save, Pattern(43778, 9));
  std::string canonical;
  ASSERT_EQ(platform::canonicalPath((dir_.path() / "Sub dir").string(), canonical), 0);
  const fs::path earlier =
      dir_.path() / "appdata" / "qvu" / "backups" / store_names::FolderName(canonical, '%');
  EXPECT_NE(earlier.filename().string().find("Sub%20dir-"), std::string::npos);
  fs::create_directories(earlier);
  std::ofstream(earlier / "saves-folder", std::ios::binary) << canonical << "\n";
  const std::string old = "My%20Save.SAV.20200101T000000Z.bak";
  WriteBytes(earlier / old, Pattern(43778, 3));

  platform::RecordFile file;
  platform::assignFile(file, save, 1);
  ASSERT_EQ(platform::resetFile(file), 0);
  std::string name;
  ASSERT_EQ(StoreBackup(save, file, false, name), 0);
  platform::closeFile(file);
  EXPECT_EQ(name.rfind("My+20Save.SAV.", 0), 0u) << name;
  std::string folder;
  ASSERT_EQ(BackupFolder(save, folder), 0);
  EXPECT_NE(folder.find("\\Sub+20dir-"), std::string::npos) << folder;

  std::vector<BackupEntry> backups;
  ASSERT_EQ(ListBackups(save, backups), 0);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].name, name);
  EXPECT_EQ(backups[1].name, old);
  // Changed since, so that the restore's own backup is a new one.
  WriteBytes(save, Pattern(43778, 10));
  RestoreRequest request;
  request.savePath = save;
  request.which = old;
  ASSERT_EQ(RestoreBackup(request).error, 0);
  EXPECT_EQ(Read(save), Pattern(43778, 3));
}

// %LOCALAPPDATA% on a drive that is gone says so, not "a file in the way".
TEST_F(Win32Store, AStoreOnADriveThatIsGoneSaysSo) {
  SetEnvironmentVariableW(L"LOCALAPPDATA", L"Q:\\Users\\ann\\AppData\\Local");
  const std::string save = (dir_.path() / "saves" / "G.SAV").string();
  platform::RecordFile file;
  platform::assignFile(file, save, 1);
  ASSERT_EQ(platform::resetFile(file), 0);
  std::string name;
  const platform::Result result = StoreBackup(save, file, false, name);
  platform::closeFile(file);
  EXPECT_EQ(result.dos(), 152);
  EXPECT_EQ(result.shortWords(), "drive not ready");
}

// The game holds its save open without sharing while it writes it: a
// sharing violation, waited for as a lock is, and said as "in use" when
// given up on; the verbs give up after --wait with 75 and write nothing.
TEST_F(Win32Store, ASaveOpenWithoutSharingIsWaitedForAsALock) {
  fs::current_path(dir_.path() / "saves");
  const HANDLE game = CreateFileW(L"G.SAV", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(game, INVALID_HANDLE_VALUE);
  auto record = std::make_unique<SavedGame>();
  SaveSnapshot seen;

  EXPECT_EQ(ReadSave("G.SAV", *record, seen, nullptr, {}, true).dos(), 32);
  int waits = 0, over = 0;
  platform::LockWait wait;
  wait.over = [&] { ++over; };
  wait.waiting = [&](double) {
    Sleep(20);
    return ++waits < 3;
  };
  const platform::Result givenUp = ReadSave("G.SAV", *record, seen, nullptr, wait, true);
  EXPECT_EQ(givenUp.dos(), 32);
  EXPECT_EQ(std::string(givenUp.words()),
            "in use by another program, which has it open without sharing");
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(RunCommandLineProgram({"qvu", "set", "G.SAV", "1", "ore=4660", "--wait", "0.2"}), 75);

  // Let go of meanwhile: the wait ends with the save read.
  waits = 0;
  wait.waiting = [&](double) {
    if (++waits == 2) CloseHandle(game);
    Sleep(20);
    return true;
  };
  EXPECT_EQ(ReadSave("G.SAV", *record, seen, nullptr, wait, true), 0);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(Read("G.SAV"), Pattern(43778, 8));
}

// One file, three spellings (its own, another case with forward slashes,
// the 8.3 short form): one series, named after the file's long name, with
// the series earlier qvus made under the other spellings listed and
// restorable beside it.
TEST_F(Win32Store, TheSeriesFollowsTheFileNotItsSpelling) {
  fs::create_directories(dir_.path() / "My Games" / "Sub dir");
  const fs::path save = dir_.path() / "My Games" / "Sub dir" / "My Save.SAV";
  WriteBytes(save, Pattern(43778, 4));
  std::wstring shortPath(MAX_PATH, L'\0');
  shortPath.resize(GetShortPathNameW(save.wstring().c_str(), shortPath.data(), MAX_PATH));
  const std::string shortName = platform::win32::narrow(fs::path(shortPath).filename().wstring());
  if (shortName == "My Save.SAV") GTEST_SKIP() << "the file system gives no short names";
  std::string folder = save.parent_path().string();
  for (char& c : folder) c = c == '\\' ? '/' : c >= 'a' && c <= 'z' ? c - 32 : c;
  const std::string spellings[] = {save.string(), folder + "/my save.sav",
                                   (save.parent_path() / shortName).string()};

  // A backup made under a spelling lands in the series of the long name.
  const auto backUp = [](const std::string& spelling) {
    platform::RecordFile file;
    platform::assignFile(file, spelling, 1);
    ASSERT_EQ(platform::resetFile(file), 0);
    std::string made;
    ASSERT_EQ(StoreBackup(spelling, file, false, made), 0);
    platform::closeFile(file);
    EXPECT_EQ(made.rfind("My+20Save.SAV.", 0), 0u) << made;
  };
  // Two series an earlier qvu made: another case, and the short name.
  ASSERT_NO_FATAL_FAILURE(backUp(spellings[0]));
  std::string store;
  ASSERT_EQ(BackupFolder(spellings[0], store), 0);
  const std::string upper = "MY+20SAVE.SAV.20200101T000000Z.bak";
  const std::string brief = store_names::SafeName(shortName) + ".20200102T000000Z.bak";
  WriteBytes(fs::path(store) / upper, Pattern(43778, 1));
  WriteBytes(fs::path(store) / brief, Pattern(43778, 2));

  for (const std::string& spelling : spellings) {
    SCOPED_TRACE(spelling);
    std::string folderOf;
    ASSERT_EQ(BackupFolder(spelling, folderOf), 0);
    EXPECT_EQ(folderOf, store);
    std::vector<BackupEntry> backups;
    ASSERT_EQ(ListBackups(spelling, backups), 0);
    ASSERT_EQ(backups.size(), 3u);
    EXPECT_EQ(backups[0].name.rfind("My+20Save.SAV.", 0), 0u);
    EXPECT_EQ(backups[1].name, brief);
    EXPECT_EQ(backups[2].name, upper);
  }
  // A write under another spelling joins the one series.
  WriteBytes(save, Pattern(43778, 5));
  ASSERT_NO_FATAL_FAILURE(backUp(spellings[1]));
  std::vector<BackupEntry> backups;
  ASSERT_EQ(ListBackups(spellings[2], backups), 0);
  EXPECT_EQ(backups.size(), 4u);
  // Restored under the third spelling, from the series of the first.
  RestoreRequest request;
  request.savePath = spellings[2];
  request.which = upper;
  ASSERT_EQ(RestoreBackup(request).error, 0);
  EXPECT_EQ(Read(save), Pattern(43778, 1));
}

// The newest backup already holds what the save holds (after F9 at the
// changed-on-disk question, a failed write, a killed run): it is flushed
// again through a handle with write access and used, not refused as
// "access denied" for the read-only handle it was opened with.
TEST_F(Win32Store, ABackupThatHoldsTheSaveAlreadyIsFlushedAndUsed) {
  const std::string save = (dir_.path() / "saves" / "G.SAV").string();
  std::string first, again;
  for (std::string* name : {&first, &again}) {
    platform::RecordFile file;
    platform::assignFile(file, save, 1);
    ASSERT_EQ(platform::resetFile(file), 0);
    EXPECT_EQ(StoreBackup(save, file, false, *name), 0);
    platform::closeFile(file);
  }
  EXPECT_EQ(again, first);
  fs::current_path(dir_.path() / "saves");
  EXPECT_EQ(RunCommandLineProgram({"qvu", "set", "G.SAV", "1", "ore=4660"}), 0);
}

// The store is private by its access lists, not only by its owner: a
// folder of it that Everyone may write in stops every backup.
TEST_F(Win32Store, AStoreFolderOthersMayWriteInIsNotPrivate) {
  const std::string save = (dir_.path() / "saves" / "G.SAV").string();
  const auto backUp = [&] {
    platform::RecordFile file;
    platform::assignFile(file, save, 1);
    EXPECT_EQ(platform::resetFile(file), 0);
    std::string name;
    const platform::Result result = StoreBackup(save, file, false, name);
    platform::closeFile(file);
    return result;
  };
  ASSERT_EQ(backUp(), 0);
  const std::wstring qvu = (dir_.path() / "appdata" / "qvu").wstring();
  PSID everyone = nullptr;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  ASSERT_TRUE(
      AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  PACL before = nullptr, after = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(qvu.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &before, nullptr, &descriptor),
            ERROR_SUCCESS);
  EXPLICIT_ACCESSW grant{};
  grant.grfAccessPermissions = FILE_GENERIC_WRITE;
  grant.grfAccessMode = GRANT_ACCESS;
  grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  grant.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
  ASSERT_EQ(SetEntriesInAclW(1, &grant, before, &after), ERROR_SUCCESS);
  const DWORD set =
      SetNamedSecurityInfoW(const_cast<LPWSTR>(qvu.c_str()), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION, nullptr, nullptr, after, nullptr);
  LocalFree(after);
  LocalFree(descriptor);
  FreeSid(everyone);
  if (set != ERROR_SUCCESS) GTEST_SKIP() << "the folder keeps no access list here (" << set << ")";
  const platform::Result result = backUp();
  EXPECT_EQ(result.kind(), platform::Result::Kind::NotPrivate) << result.words();
}

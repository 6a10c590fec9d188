// qvu.exe introduces itself: its resources read back from the built file
// as Explorer and the program loader read them.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <winver.h>
// clang-format on

#include <string>
#include <vector>

namespace {

// Gives the path of the built program with backslashes only. QVU_EXE has to be a wide string, and
// one spelt C:/build/qvu.exe comes back as C:\build\qvu.exe.
std::wstring ExePath() {
  std::wstring exe = QVU_EXE;
  for (wchar_t& c : exe)
    if (c == L'/') c = L'\\';
  return exe;
}

// Each char becomes one wchar_t with no code page conversion, so the text has to be plain ASCII.
std::wstring Widen(const char* text) {
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

TEST(Resources, TheVersionExplorerShows) {
  const std::wstring exe = ExePath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource (error " << GetLastError() << ")";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));

  // VerQueryValueW hands out pointers into info rather than copies: nothing is freed, and info has
  // to outlive both this pointer and the strings read below.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each 32-bit half packs two parts, the earlier in its high word: 1.2.3 is 0x00010002 in MS and
  // 3 in the high word of LS. The fourth part, the low word of LS, is not compared.
  const std::wstring version = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                               std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                               std::to_wstring(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, Widen(QVU_VERSION));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  const struct {
    const wchar_t* name;
    std::wstring value;
  } strings[] = {
      {L"ProductName", L"qvu"},
      {L"ProductVersion", Widen(QVU_VERSION)},
      {L"FileVersion", Widen(QVU_VERSION)},
      {L"OriginalFilename", L"qvu.exe"},
      {L"FileDescription", L"qvu - views and edits the sites of saved games"},
  };
  for (const auto& s : strings) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(s.name)));
    wchar_t* value = nullptr;
    // The strings are filed under a language and code page in hex; a table built under another
    // pair would not be found here.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + s.name;
    ASSERT_TRUE(
        VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), s.value);
  }
}

class ExeResources : public testing::Test {
 protected:
  // Mapped as data, so none of the program's code runs. A failed load leaves null, which each test
  // asserts against before it looks for a resource.
  HMODULE module = LoadLibraryExW(ExePath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ~ExeResources() override {
    if (module != nullptr) FreeLibrary(module);
  }
  // Copies the bytes out, so the result does not depend on the module staying loaded. The explicit
  // size keeps zero bytes in binary resources; an empty string means the resource was not found or
  // could not be locked.
  std::string Resource(LPCWSTR name, LPCWSTR type) const {
    const HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(module, found));
  }
};

// What the loader reads before the program starts: the systems it is made
// for, no elevation, long paths.
TEST_F(ExeResources, TheManifestAsksForNoElevationAndLongPaths) {
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  const std::string manifest = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_FALSE(manifest.empty()) << "no manifest";
  // The parts are sought as exact text, so other spacing or another order of attributes in the
  // manifest fails too.
  for (const char* part :
       {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
        "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
        ">true</longPathAware>", "version=\"" QVU_VERSION ".0\""})
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

// The icon in Explorer's two sizes, 32 bits a pixel.
TEST_F(ExeResources, TheIconInTwoSizes) {
  ASSERT_NE(module, nullptr);
  const std::string group = Resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
  ASSERT_GE(group.size(), 6u) << "no icon";
  // Reads a little-endian 16-bit number: bytes 20 00 in hex give 32. The unsigned casts keep bytes
  // above 0x7F from turning negative. It checks no bounds, so the size assertions around it must
  // come before the reads they cover.
  const auto word = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(group[at]) |
                                 static_cast<unsigned char>(group[at + 1]) << 8);
  };
  ASSERT_EQ(word(2), 1u);  // an icon, not a cursor
  ASSERT_EQ(word(4), 2u);
  // A 6-byte header and two 14-byte entries make 34 bytes. The loop then starts entries at 6 and
  // 20, and its last read, word(32), ends exactly at the end.
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  std::vector<unsigned> sizes;
  for (std::size_t entry = 6; entry < group.size(); entry += 14) {
    sizes.push_back(static_cast<unsigned char>(group[entry]));
    EXPECT_EQ(word(entry + 6), 32u);  // bits a pixel
    // Each image stands in the file under the id its entry names.
    const std::string image = Resource(MAKEINTRESOURCEW(word(entry + 12)), MAKEINTRESOURCEW(3));
    EXPECT_FALSE(image.empty());
  }
  // The order counts as well: the 16-pixel entry has to come first.
  EXPECT_EQ(sizes, (std::vector<unsigned>{16, 32}));
}

}  // namespace

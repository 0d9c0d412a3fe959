#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "string_testing.h"
#include "util/path_utils.h"

namespace {

constexpr wchar_t kModuleName[] = L"util_test_module.dll";

// The test program's folder, asked of the platform directly.
std::wstring ProgramFolder() {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  std::wstring path(buffer.data(), n);
  return path.substr(0, path.rfind(L'\\'));
}

// Copies the test library into a fresh folder below the temporary folder,
// padded so that the library's full file name has `nameLength` code units (0:
// no padding), and loads it from there.
class LoadedCopy {
 public:
  explicit LoadedCopy(size_t nameLength = 0) {
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp, n) + L"TintwellUtil" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(++serial_);
    // Pad with nested folders, then lengthen the last folder's name.
    std::vector<std::wstring> parts = {folder_};
    const size_t plain = folder_.size() + 1 + std::wstring(kModuleName).size();
    size_t missing = nameLength > plain ? nameLength - plain : 0;
    for (; missing > 101; missing -= 101) parts.push_back(std::wstring(100, L'd'));
    parts.back() += std::wstring(missing, L'e');
    folder_ = parts[0];
    folders_.push_back(folder_);
    for (size_t i = 1; i < parts.size(); ++i) {
      folder_ += L"\\" + parts[i];
      folders_.push_back(folder_);
    }
    for (const std::wstring& f : folders_) CreateDirectoryW(Long(f).c_str(), nullptr);
    path_ = folder_ + L"\\" + kModuleName;
    const std::wstring source = ProgramFolder() + L"\\" + kModuleName;
    copied_ = CopyFileW(source.c_str(), Long(path_).c_str(), FALSE) != 0;
    // Short names load in their plain form, which the platform then reports.
    module_ = LoadLibraryW((path_.size() < MAX_PATH ? path_ : Long(path_)).c_str());
  }
  ~LoadedCopy() {
    if (module_ != nullptr) FreeLibrary(module_);
    DeleteFileW(Long(path_).c_str());
    for (auto f = folders_.rbegin(); f != folders_.rend(); ++f) RemoveDirectoryW(Long(*f).c_str());
  }
  HMODULE module() const { return module_; }
  bool copied() const { return copied_; }
  const std::wstring& folder() const { return folder_; }
  const std::wstring& path() const { return path_; }

 private:
  // Long names need the platform's extended-length form.
  static std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

  static inline int serial_ = 0;
  std::wstring folder_;
  std::vector<std::wstring> folders_;
  std::wstring path_;
  bool copied_ = false;
  HMODULE module_ = nullptr;
};

TEST(ModulePathsTest, LibraryLoadedFromAFolderOfItsOwn) {
  LoadedCopy copy;
  ASSERT_TRUE(copy.copied());
  ASSERT_NE(copy.module(), nullptr);
  // Equal but for letter case: the platform may report the temporary
  // folder's stored spelling.
  EXPECT_TRUE(GetModulePath(copy.module()).EqualsNoCase(U(copy.path())))
      << testing::PrintToString(Text(GetModulePath(copy.module())));
  EXPECT_TRUE(GetModuleDirectory(copy.module()).EqualsNoCase(U(copy.folder())));
  EXPECT_TRUE(GetPathBesideModule(copy.module(), L"y.dll")
                  .EqualsNoCase(U(copy.folder() + L"\\y.dll")));
  EXPECT_TRUE(GetPathBesideModule(copy.module(), L"").EqualsNoCase(U(copy.folder() + L"\\")));
  EXPECT_TRUE(GetPathBesideModule(copy.module(), LR"(avx\Sidewick.dll)")
                  .EqualsNoCase(U(copy.folder() + LR"(\avx\Sidewick.dll)")));
}

TEST(ModulePathsTest, NullModuleNamesTheProgram) {
  const VtUnicodeString program = GetModulePath(nullptr);
  EXPECT_TRUE(program.EqualsNoCase(U(ProgramFolder() + L"\\test_util.exe")))
      << testing::PrintToString(Text(program));
  EXPECT_TRUE(program.Equals(GetModulePath(GetModuleHandleW(nullptr))));
  EXPECT_TRUE(GetModuleDirectory(nullptr).EqualsNoCase(U(ProgramFolder())));
  EXPECT_TRUE(GetPathBesideModule(nullptr, L"x.dll").EqualsNoCase(U(ProgramFolder() + L"\\x.dll")));
}

TEST(ModulePathsTest, HandlesThatNameNoModuleGiveEmpty) {
  HMODULE unloaded;
  {
    LoadedCopy copy;
    ASSERT_NE(copy.module(), nullptr);
    unloaded = copy.module();
  }
  int local = 0;
  const HMODULE handles[] = {unloaded, reinterpret_cast<HMODULE>(&local)};
  for (HMODULE handle : handles) {
    EXPECT_TRUE(GetModulePath(handle).IsEmpty());
    EXPECT_TRUE(GetModuleDirectory(handle).IsEmpty());
    EXPECT_TRUE(WellFormed(GetPathBesideModule(handle, L"y.dll")));
    EXPECT_TRUE(GetPathBesideModule(handle, L"y.dll").IsEmpty());
  }
}

// Names of up to 259 code units are supported; a longer name does not fit the
// platform's answer and gives empty results rather than a cut-off path.
TEST(ModulePathsTest, NamesLongerThan259CodeUnitsGiveEmpty) {
  {
    LoadedCopy copy(259);
    ASSERT_EQ(copy.path().size(), 259u);
    ASSERT_NE(copy.module(), nullptr) << GetLastError();
    EXPECT_TRUE(GetModulePath(copy.module()).EqualsNoCase(U(copy.path())));
    EXPECT_TRUE(GetPathBesideModule(copy.module(), L"y").EqualsNoCase(U(copy.folder() + L"\\y")));
  }
  for (size_t length : {260u, 300u}) {
    LoadedCopy copy(length);
    ASSERT_EQ(copy.path().size(), length);
    ASSERT_NE(copy.module(), nullptr) << GetLastError();
    EXPECT_TRUE(GetModulePath(copy.module()).IsEmpty()) << length;
    EXPECT_TRUE(GetModuleDirectory(copy.module()).IsEmpty());
    EXPECT_TRUE(GetPathBesideModule(copy.module(), L"y").IsEmpty());
  }
}

}  // namespace

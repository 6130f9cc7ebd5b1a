#include "src/steps/payloads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "src/steps/run_folder.h"
#include "support/file_system.h"
#include "support/test_util.h"
#include "tests/scoped_temp_env.h"

namespace Zentu {
namespace {

using Vadu::String;
using Vadu::WString;
using Vadu::Testing::Bytes;
using Vadu::Testing::Std;

// The files the build embedded, as copied beside the test fixtures.
std::string Original(const std::string& name) {
  return Vadu::Testing::ReadFileBytes(std::string(ZENTU_FIXTURES_DIR) + "/payloads/" + name);
}

bool OnWindows() { return Vadu::NativePathStyle() == Vadu::PathStyle::Windows; }

TEST(Payloads, CarriesThePlatformsArchiveToolByteForByte) {
  std::vector<String> names = ToolPayloadNames(StoredKind::kArchiveTool);
  std::vector<String> expected =
      OnWindows() ? std::vector<String>{"7z.exe", "7z.dll"} : std::vector<String>{"7zz"};
  EXPECT_EQ(names, expected);
  for (const String& name : names) {
    String content = ToolPayloadContent(name);
    std::string original = Original(Std(name));
    ASSERT_FALSE(original.empty()) << Std(name);
    EXPECT_TRUE(Std(content) == original) << Std(name) << " differs from the pinned file";
  }
  EXPECT_TRUE(ToolPayloadContent("7z.exe.missing").IsEmpty());
  EXPECT_TRUE(ToolPayloadContent("minimal_version").IsEmpty()) << "a named file is no tool";
}

// The machine field of a PE file's COFF header; 0 when the bytes are no PE file.
unsigned PeMachine(const std::string& bytes) {
  auto at = [&](size_t offset, int size) {
    unsigned value = 0;
    for (int i = size - 1; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
  };
  if (bytes.size() < 0x40 || bytes.compare(0, 2, "MZ") != 0) return 0;
  const size_t pe = at(0x3c, 4);
  if (pe + 6 > bytes.size() || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
  return at(pe + 4, 2);
}

TEST(Payloads, CarriesThePlatformsIconToolsByteForByte) {
  std::vector<String> names = ToolPayloadNames(StoredKind::kIconTool);
  if (OnWindows()) {
    // Tried in this order: the x86-64 build, then the i686 one.
    ASSERT_EQ(names, (std::vector<String>{"iconchanger_win64.exe", "iconchanger_win32.exe"}));
    EXPECT_EQ(PeMachine(Std(ToolPayloadContent(names[0]))), 0x8664u);
    EXPECT_EQ(PeMachine(Std(ToolPayloadContent(names[1]))), 0x14cu);
  } else {
    ASSERT_EQ(names, std::vector<String>{"iconchanger"});
  }
  for (const String& name : names) {
    std::string original = Original(Std(name));
    ASSERT_FALSE(original.empty()) << Std(name);
    EXPECT_TRUE(Std(ToolPayloadContent(name)) == original) << Std(name) << " differs";
  }
}

TEST(Payloads, NamedFilesAreTheSixOwnFilesInByteOrder) {
  std::vector<String> expected = {"build_version_file_name",
                                  "connection_certificate_readme.txt",
                                  "connection_default_private_key.pem",
                                  "connection_default_public_certificate.pem",
                                  "connection_ostrak_cloud_public_certificate.pem",
                                  "minimal_version"};
  ASSERT_EQ(EmbeddedFileNames(), expected);
  for (const String& name : expected)
    EXPECT_EQ(Std(EmbeddedFileContent(name)), Original(Std(name))) << Std(name);
  EXPECT_TRUE(EmbeddedFileContent("no_such_file").IsEmpty());
  EXPECT_TRUE(EmbeddedFileContent("7zz").IsEmpty()) << "a tool is no named file";
  EXPECT_NE(Std(EmbeddedFileContent("connection_default_private_key.pem"))
                .find("-----BEGIN PRIVATE KEY-----"),
            std::string::npos);
}

TEST(Payloads, ToolFolderNameIsTheHexOfCompileDateAndTime) {
  EXPECT_EQ(ToolFolderName("Nov 24 2023", "13:29:07"),
            WString(u"4E6F76203234203230323331333A32393A3037"));
}

TEST(Payloads, VersionTextOfCompileDates) {
  EXPECT_EQ(VersionTextForDate("Nov 24 2023"), String("23.11.24"));
  EXPECT_EQ(VersionTextForDate("Dec 11 2023"), String("23.12.11"));
  EXPECT_EQ(VersionTextForDate("Jan  5 2024"), String("24.1.5"));
  EXPECT_EQ(VersionTextForDate("Oct 09 2005"), String("05.10.9"));
  EXPECT_TRUE(VersionTextForDate("Foo 11 2023").IsEmpty());
  EXPECT_TRUE(VersionTextForDate("Dec 11").IsEmpty());
  EXPECT_TRUE(VersionTextForDate("Dec 11 2023 x").IsEmpty());
  EXPECT_TRUE(VersionTextForDate("Dec 11 20").IsEmpty());
  EXPECT_TRUE(VersionTextForDate("").IsEmpty());

  // A version file name that names an embedded file takes that file's content.
  EXPECT_EQ(VersionTextFor("minimal_version", "Nov 24 2023"),
            EmbeddedFileContent("minimal_version"));
  EXPECT_EQ(VersionTextFor("no_such_file", "Nov 24 2023"), String("23.11.24"));
}

TEST(EnsureArchiveTool, WritesFreshToolsIntoTheRunFolderAndNeverRunsWhatItFinds) {
  Testing::ScopedTempEnvironment temp;
  std::vector<String> names = ToolPayloadNames(StoredKind::kArchiveTool);
  ASSERT_FALSE(names.empty());
  const WString folderName = ToolFolderName(BuildDateText(), BuildTimeText());
  // Where older versions kept the tool, anyone could plant a program of the same size.
  const std::string planted = temp.Folder() / (Std(Vadu::ToUtf8(folderName)) + "/" + Std(names[0]));
  const std::string standIn(Original(Std(names[0])).size(), 'x');
  std::filesystem::create_directories(std::filesystem::u8path(planted).parent_path());
  Vadu::Testing::WriteFileBytes(planted, standIn);

  const WString program = EnsureArchiveTool();
  const WString folder = Vadu::JoinPath(RunFolder(), folderName);
  EXPECT_EQ(Vadu::NormalizePath(program), Vadu::JoinPath(folder, Vadu::FromUtf8(names[0])));
  for (const String& name : names)
    EXPECT_TRUE(Vadu::ReadWholeFile(Vadu::JoinPath(folder, Vadu::FromUtf8(name))) ==
                Bytes(Original(Std(name))))
        << Std(name);
  EXPECT_TRUE(Vadu::Testing::ReadFileBytes(planted) == standIn);
  EXPECT_EQ(EnsureArchiveTool(), program) << "written once per run";

  // The next run folder gets its own copy.
  RemoveRunFolder();
  const WString next = EnsureArchiveTool();
  EXPECT_NE(next, program);
  EXPECT_TRUE(Vadu::ReadWholeFile(next) == Bytes(Original(Std(names[0]))));
  EXPECT_FALSE(Vadu::FileExists(program));
}

}  // namespace
}  // namespace Zentu

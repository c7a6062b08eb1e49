/*
 * Exercises file names, path mapping, sizes, logging, copying, moving, listing and temporary files
 * on the real file system. Most cases build a TTempDir, write small files with FileUtilsWrite,
 * call one routine and read the outcome back from disk with FileUtilsRead. The listing cases share
 * a fixture tree and compare names relative to its root. Cases that set WB_DATA_ROOT,
 * WB_PROGRAM_DIR or TMPDIR unset it again, because the environment belongs to the whole process
 * and later tests would see it.
 */
#include "foundation/util/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/StringList.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Replaces an existing file, which the roll-over and copy tests use to change content. The unnamed
// stream is closed at the end of the statement, so the bytes are on disk when this returns.
void FileUtilsWrite(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

// Binary mode keeps "\r\n" visible to the comparisons. A file that cannot be opened reads as an
// empty string.
std::string FileUtilsRead(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileUtils, NamesAndExtensions) {
  // A dot counts only behind the last separator, so the one in the folder name data.old gives no
  // extension.
  EXPECT_EQ(ExtractFileExtUpper("C:\\data.old\\scan"), "");
  EXPECT_EQ(ExtractFileExtUpper("/data.old/scan"), "");
  EXPECT_EQ(ExtractFileExtUpper("scan.stl"), "STL");
  // The colon separates too: behind the last one stands "stl", which has no dot.
  EXPECT_EQ(ExtractFileExtUpper("a:b.x:stl"), "");
  EXPECT_EQ(ExtractFileExtUpper("C:\\d\\scan.Z3"), "Z3");
  EXPECT_EQ(RemoveFileExt("C:\\data.old\\scan"), "C:\\data.old\\scan");
  EXPECT_EQ(RemoveFileExt("/data.old/scan"), "/data.old/scan");
  // A name that merely starts with a dot has no extension to remove.
  EXPECT_EQ(RemoveFileExt(".hidden"), ".hidden");
  EXPECT_EQ(RemoveFileExt("a.b.c"), "a.b");
  EXPECT_EQ(RemoveFileExt("dir/a.stl"), "dir/a");
  EXPECT_EQ(ExtractFileNameNoExt("C:\\orders\\ear.left.hps"), "ear.left");
  EXPECT_EQ(ExtractFileNameNoExt("D:scan.stl"), "scan");
  EXPECT_EQ(ExtractFileNameNoExt("/x/y/model"), "model");
  // An empty path stays empty; a slash added to it would name the root folder.
  EXPECT_EQ(IncludeTrailingSlashW(""), "");
  EXPECT_EQ(IncludeTrailingSlashW("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingSlashW("/tmp/"), "/tmp/");
  EXPECT_EQ(IncludeTrailingSlashW("c:\\tmp\\"), "c:\\tmp\\");
  EXPECT_EQ(ChangeFileExt("dir.x/part.stl", ".z3"), "dir.x/part.z3");
  EXPECT_EQ(ChangeFileExt("dir.x/part", ".z3"), "dir.x/part.z3");
  // The extension is compared without regard to case, and a name of another type has no companion,
  // which shows as an empty string.
  EXPECT_EQ(Z3CompanionName("a\\b.StL"), "a\\b.z3");
  EXPECT_EQ(Z3CompanionName("b.ply"), "");
}

TEST(FileUtils, StoredPathsMapOntoTheDataRootAndTheProgramFolder) {
  setenv("WB_DATA_ROOT", "/srv/wbdata", 1);
  EXPECT_EQ(GetDataRootDir(), "/srv/wbdata/");
  // The drive and its colon are dropped, the rest goes below the data root and backslashes become
  // slashes. The letter makes no difference: c: and D: land under the same root.
  EXPECT_EQ(NativePath("c:\\Quorin\\ModellingData\\order-01"), "/srv/wbdata/Quorin/ModellingData/order-01");
  EXPECT_EQ(NativePath("D:/app/program.exe.log"), "/srv/wbdata/app/program.exe.log");
  // Without a drive only the separators change and the name stays relative.
  EXPECT_EQ(NativePath("Trees\\Scanning.qvm"), "Trees/Scanning.qvm");
  EXPECT_EQ(NativePath("/already/native"), "/already/native");
  unsetenv("WB_DATA_ROOT");
  setenv("WB_PROGRAM_DIR", "/opt/wb", 1);
  EXPECT_EQ(GetApplicationDir(), "/opt/wb/");
  unsetenv("WB_PROGRAM_DIR");
  // Without the override the folder must be the one holding the test program, which has to be
  // named foundation_tests for the last check to pass.
  std::string exeDir = GetApplicationDir();
  EXPECT_EQ(exeDir.back(), '/');
  EXPECT_TRUE(fs::exists(exeDir + "foundation_tests"));
}

TEST(FileUtils, SizesAndExistence) {
  TTempDir dir;
  FileUtilsWrite(dir.File("five"), "12345");
  EXPECT_EQ(GetFileSize64(dir.File("five")), 5);
  // A folder has no file size and answers -1, as a missing name does.
  EXPECT_EQ(GetFileSize64(dir.Path().string()), -1);
  EXPECT_EQ(GetFileSize64(dir.File("missing")), -1);
  // Beyond 32 bits: a sparse file costs no disk space.
  {
    int fd = ::open(dir.File("big").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 5000000000LL), 0);
    ::close(fd);
  }
  // Cut to 32 bits, the size would read 705032704 (5000000000 - 4294967296).
  EXPECT_EQ(GetFileSize64(dir.File("big")), 5000000000LL);
  EXPECT_TRUE(FileExists(dir.File("five")));
  EXPECT_FALSE(FileExists(dir.Path().string()));
  EXPECT_TRUE(DirectoryExists(dir.Path().string()));

  FileUtilsWrite(dir.File("part.z3"), "z");
  // part.stl does not exist; the part.z3 beside it answers for it. A .ply name gets no such help.
  EXPECT_TRUE(FileOrZ3Exists(dir.File("part.stl")));
  EXPECT_TRUE(FileOrZ3Exists(dir.File("part.STL")));
  EXPECT_FALSE(FileOrZ3Exists(dir.File("part.ply")));
  EXPECT_FALSE(FileOrZ3Exists(dir.File("other.stl")));
}

TEST(FileUtils, NowStampForm) {
  std::string stamp = NowStamp();
  ASSERT_EQ(stamp.size(), 19u);
  // Only the separators are compared, since the digits depend on the clock: dashes at 4 and 7, a
  // blank at 10, dots at 13 and 16.
  EXPECT_EQ(stamp.substr(4, 1) + stamp.substr(7, 1) + stamp.substr(10, 1) + stamp.substr(13, 1) + stamp.substr(16, 1),
            "-- ..");
}

TEST(FileUtils, LogRollsOverOnceLargerThanTheLimit) {
  TTempDir dir;
  std::string log = dir.File("program.exe.log");
  FileUtilsWrite(log, std::string(100, 'a'));
  AppendLogLine(log, "next", 100);  // 100 bytes is not larger than 100
  // The size is tested before the line is added, so a log may end above its limit, here with 106
  // bytes.
  EXPECT_EQ(FileUtilsRead(log), std::string(100, 'a') + "next\r\n");
  EXPECT_FALSE(fs::exists(log + ".old"));

  // One byte above the limit is enough: the log takes the place of the older .old file, and the
  // new line starts a fresh log.
  FileUtilsWrite(log, std::string(101, 'b'));
  FileUtilsWrite(log + ".old", "older generation");
  AppendLogLine(log, "first", 100);
  EXPECT_EQ(FileUtilsRead(log), "first\r\n");
  EXPECT_EQ(FileUtilsRead(log + ".old"), std::string(101, 'b'));

  // The application's limit of 1 MiB: one roll-over generation at most.
  fs::remove(log);
  fs::remove(log + ".old");
  std::string line(1000, 'x');
  // Each line takes 1002 bytes with its line end. After 1046 lines the log has 1048092 bytes, not
  // above the limit, so one more is appended; only the call after that finds the log too large.
  for (int i = 0; i < 1047; ++i) AppendLogLine(log, line, kErrorLogMaxSize);
  EXPECT_EQ(GetFileSize64(log), 1047 * 1002);  // 1049094: the first size above 1048576
  EXPECT_FALSE(fs::exists(log + ".old"));
  AppendLogLine(log, "after", kErrorLogMaxSize);
  EXPECT_EQ(FileUtilsRead(log), "after\r\n");
  EXPECT_EQ(GetFileSize64(log + ".old"), 1047 * 1002);

  // A log that cannot be written is no error for the caller.
  AppendLogLine(dir.File("no/such/folder/x.log"), "lost", 100);
  AppendLogLine("", "lost", 0);
}

TEST(FileUtils, CopyAndMoveHonourOverwrite) {
  TTempDir dir;
  std::string a = dir.File("a.txt"), b = dir.File("b.txt"), c = dir.File("c.txt");
  FileUtilsWrite(a, "alpha");
  ::chmod(a.c_str(), 0640);
  EXPECT_TRUE(FileCopyEx(a, b, false));
  EXPECT_EQ(FileUtilsRead(b), "alpha");
  struct stat st;
  // The copy takes over the permission bits of its source. With the common umask of 022 a newly
  // created file would get 0644, so 0640 shows that the mode was carried over.
  ASSERT_EQ(::stat(b.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  FileUtilsWrite(a, "second");
  EXPECT_FALSE(FileCopyEx(a, b, false));
  EXPECT_EQ(FileUtilsRead(b), "alpha");
  EXPECT_TRUE(FileCopyEx(a, b, true));
  EXPECT_EQ(FileUtilsRead(b), "second");
  EXPECT_FALSE(FileCopyEx(dir.File("missing"), c, true));
  // A folder is no source for a file copy, and a failed copy must not leave a destination behind.
  EXPECT_FALSE(FileCopyEx(dir.Path().string(), c, true));
  EXPECT_FALSE(fs::exists(c));

  FileUtilsWrite(c, "gamma");
  // A refused move leaves both files as they were; losing the source here would lose its content.
  EXPECT_FALSE(FileMoveEx(a, c, false));
  EXPECT_EQ(FileUtilsRead(c), "gamma");
  EXPECT_TRUE(fs::exists(a));
  ::chmod(c.c_str(), 0444);  // read-only is cleared by an overwriting move
  EXPECT_TRUE(FileMoveEx(a, c, true));
  EXPECT_EQ(FileUtilsRead(c), "second");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(FileMoveEx(c, a, false));
  EXPECT_EQ(FileUtilsRead(a), "second");
  EXPECT_FALSE(FileMoveEx(dir.File("missing"), c, true));

  // Only the named files: no temporary files left beside them.
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.Path())) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST(FileUtils, MoveAcrossFileSystemsCopiesAndDeletes) {
  // /dev/shm is a separate file system from the temporary folder on most
  // machines; skip where it is not.
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP();
  TTempDir dir;
  std::string source = dir.File("m.bin");
  FileUtilsWrite(source, "moved");
  std::string dest = "/dev/shm/wb_move_test_" + std::to_string(::getpid());
  struct stat s1, s2;
  // Different device numbers mean that a plain rename would fail with EXDEV, so the move below has
  // to copy the content and then delete the source.
  ASSERT_EQ(::stat(dir.Path().c_str(), &s1), 0);
  ASSERT_EQ(::stat("/dev/shm", &s2), 0);
  if (s1.st_dev == s2.st_dev) GTEST_SKIP();
  EXPECT_TRUE(FileMoveEx(source, dest, false));
  EXPECT_EQ(FileUtilsRead(dest), "moved");
  EXPECT_FALSE(fs::exists(source));
  ::unlink(dest.c_str());
}

class ListFiles : public ::testing::Test {
 protected:
  // data/scan.stl, data/Other.STL, data/notes.txt, data/sub.stl/ (a folder
  // whose name matches), data/sub.stl/deep.stl, data/plain/scan.stl,
  // data/plain/inner/x.stl, data/loop -> data (must not be entered).
  void SetUp() override {
    // The closing slash belongs to root: masks are appended to it directly, and List cuts names by
    // its length.
    root = dir.Path().string() + "/data/";
    fs::create_directories(root + "sub.stl");
    fs::create_directories(root + "plain/inner");
    for (const char* f :
         {"scan.stl", "Other.STL", "notes.txt", "sub.stl/deep.stl", "plain/scan.stl", "plain/inner/x.stl"})
      FileUtilsWrite(root + f, "x");
    // The link leads back to the top of the tree, so a walk that followed it would list the same
    // files again under ever longer names.
    fs::create_directory_symlink(root, root + "loop");
  }
  // Lists into a TStringList that already holds an entry, so that "kept" shows names are added and
  // not replaced, and checks that no update is left open. Names below root lose that prefix and
  // others stay whole. The set makes the order of the directory irrelevant.
  std::set<std::string> List(const std::string& path, bool recurse, bool filesOnly) {
    TStringList strings;
    strings.Add("kept");
    ListFilesW(path, strings, recurse, filesOnly);
    EXPECT_EQ(strings.UpdateCount(), 0);
    std::set<std::string> out;
    for (const auto& e : strings) out.insert(e.String.rfind(root, 0) == 0 ? e.String.substr(root.size()) : e.String);
    return out;
  }
  TTempDir dir;
  std::string root;
};

TEST_F(ListFiles, MaskRecursesIntoEverySubFolder) {
  // The mask picks what is listed, not what is entered: "plain" does not match, yet its files are
  // found. The folder sub.stl does match and appears with a closing slash, unless only files are
  // wanted.
  EXPECT_EQ(List(root + "*.STL", true, false),
            (std::set<std::string>{"kept", "scan.stl", "Other.STL", "sub.stl/", "sub.stl/deep.stl", "plain/scan.stl",
                                   "plain/inner/x.stl"}));
  EXPECT_EQ(List(root + "*.STL", true, true),
            (std::set<std::string>{"kept", "scan.stl", "Other.STL", "sub.stl/deep.stl", "plain/scan.stl",
                                   "plain/inner/x.stl"}));
  EXPECT_EQ(List(root + "*.stl", false, false), (std::set<std::string>{"kept", "scan.stl", "Other.STL", "sub.stl/"}));
  EXPECT_EQ(List(root + "s?an.*", false, false), (std::set<std::string>{"kept", "scan.stl"}));
}

TEST_F(ListFiles, FolderFormsWithoutMask) {
  // The link counts as a folder here and is listed, although a recursive walk does not enter it.
  std::set<std::string> flat{"kept", "scan.stl", "Other.STL", "notes.txt", "sub.stl/", "plain/", "loop/"};
  EXPECT_EQ(List(root, false, false), flat);
  EXPECT_EQ(List(root.substr(0, root.size() - 1), false, false), flat);  // an existing folder
  EXPECT_EQ(List(root + "*.*", false, false), flat);
  EXPECT_EQ(List(root, true, true).size(), 7u);  // kept + 6 files; the link to the root is not entered
  EXPECT_EQ(List("", true, false), (std::set<std::string>{"kept"}));
  EXPECT_EQ(List("nofolder", true, false), (std::set<std::string>{"kept"}));
}

TEST_F(ListFiles, StoredBackslashFormKeepsItsSeparators) {
  std::string stored = root;
  for (char& ch : stored)
    if (ch == '/') ch = '\\';
  TStringList strings;
  // The results keep the form of the request: it uses backslashes, and so do the names, even in
  // the part found by recursion.
  ListFilesW(stored + "plain\\*.stl", strings, /*recurse=*/true, /*filesOnly=*/false);
  strings.Sort();
  ASSERT_EQ(strings.Count(), 2);
  EXPECT_EQ(strings[0], stored + "plain\\inner\\x.stl");
  EXPECT_EQ(strings[1], stored + "plain\\scan.stl");
}

TEST(FileUtils, TemporaryFilesAreCreatedExclusivelyAndKeepTheirDescriptor) {
  TTempFile file = TTempFile::Create(".zip");
  ASSERT_TRUE(file.IsValid());
  std::string name = file.FileName();
  std::string base = fs::path(name).filename().string();
  EXPECT_EQ(base.substr(0, 3), "QVM");
  EXPECT_EQ(base.substr(base.size() - 4), ".zip");
  EXPECT_EQ(fs::path(name).parent_path(), fs::temp_directory_path());
  struct stat st;
  ASSERT_EQ(::fstat(file.Descriptor(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  // The descriptor comes open for writing, so the file can be filled without opening it again by
  // name.
  ASSERT_EQ(::write(file.Descriptor(), "zip", 3), 3);
  file.Close();
  EXPECT_EQ(FileUtilsRead(name), "zip");  // the file stays for its user
  TTempFile other = TTempFile::Create(".zip");
  EXPECT_NE(other.FileName(), name);
  other.Remove();
  // The object still knows its name after Remove, which lets the test look for the file.
  EXPECT_FALSE(fs::exists(other.FileName()));
  ::unlink(name.c_str());

  std::string plain = CreateTempFileName();
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(GetFileSize64(plain), 0);
  ::unlink(plain.c_str());

  // No file can be made in a folder that does not exist; the failure shows as an empty name.
  setenv("TMPDIR", "/nonexistent/folder", 1);
  EXPECT_EQ(CreateTempFileName(), "");
  unsetenv("TMPDIR");
}

}  // namespace

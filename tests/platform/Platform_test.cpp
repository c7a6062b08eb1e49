/*
 * Exercises the small platform helpers that other code builds on: rounding, exception texts,
 * message prompts, streams and the object root. The stream tests share a fixture that gives each
 * test its own temporary folder, and follow a file from writing to reading back. For safe files
 * the point is that the target changes at Commit and not before. Message prompts are answered by a
 * recorder put in place of the real sink for the length of a scope.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/ObjectRoot.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

TEST(Rounding, BothRulesAndTruncation) {
  // The three columns differ mainly on halves: 2.5 gives 2 to even, 3 away from zero and 2
  // truncated, while -2.7 gives -3, -3 and -2.
  struct Case {
    double x;
    int64_t even, away, trunc;
  } cases[] = {
      {0.5, 0, 1, 0},     {1.5, 2, 2, 1},     {2.5, 2, 3, 2}, {-0.5, 0, -1, 0},
      {-1.5, -2, -2, -1}, {-2.5, -2, -3, -2}, {2.7, 3, 3, 2}, {-2.7, -3, -3, -2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.x), c.even) << c.x;
    EXPECT_EQ(RoundHalfAway(c.x), c.away) << c.x;
    EXPECT_EQ(Truncate(c.x), c.trunc) << c.x;
  }
  // NaN, infinity and values beyond int64_t (1e30 against a limit near 9.2e18) share one result,
  // INT64_MIN, where a plain cast would be undefined behaviour.
  EXPECT_EQ(RoundHalfEven(std::nan("")), INT64_MIN);
  EXPECT_EQ(Truncate(1e30), INT64_MIN);
  EXPECT_EQ(RoundHalfAway(-std::numeric_limits<double>::infinity()), INT64_MIN);
}

TEST(Exceptions, RunCatchingCarriesTheText) {
  std::string text;
  EXPECT_EQ(RunCatching([] {}, text), 0);
  EXPECT_EQ(RunCatching([] { throw EReadError("Stream read error"); }, text), -1);
  EXPECT_EQ(text, "Stream read error");
  // Exceptions from outside the platform's own classes are caught as well, giving the same -1 and
  // their what() text.
  EXPECT_EQ(RunCatching([] { throw std::runtime_error("outside"); }, text), -1);
  EXPECT_EQ(text, "outside");
  EReadError e("x");
  EXPECT_STREQ(e.ClassName(), "EReadError");
  EXPECT_EQ(ExceptionClassName(e), "EReadError");
}

TEST(Exceptions, TextExcerptBoundsAQuotedInput) {
  EXPECT_EQ(TextExcerpt("short"), "short");
  // Exactly 64 characters is the longest text kept whole by default; the dots appear only once
  // something has been dropped.
  EXPECT_EQ(TextExcerpt(std::string(64, 'a')), std::string(64, 'a'));
  // NOLINTNEXTLINE(bugprone-string-constructor): a long input is the point
  EXPECT_EQ(TextExcerpt(std::string(10'000'000, 'b')), std::string(64, 'b') + "...");
  // Not inside a character: "ä" is two bytes, and byte 4 is its second one.
  EXPECT_EQ(TextExcerpt("abc\xc3\xa4"
                        "def",
                        4),
            "abc...");
}

TEST(MessageSink, RecorderAnswersFromScriptThenCautiously) {
  TRecordingMessageSink recorder;
  TScopedMessageSink scope(recorder);
  // One scripted answer serves one question: the first prompt uses it up, and the later ones fall
  // back to the cautious default.
  recorder.ScriptAnswer(mrYes);
  EXPECT_TRUE(AskYesNo("Continue?"));
  EXPECT_FALSE(AskYesNo("Again?"));              // no script left: No
  EXPECT_EQ(AskYesNoCancel("Save?"), mrCancel);  // Cancel beats No
  ShowMessageWide("This PTA file version is not supported yet");
  // The plain notice is recorded along with the three questions.
  ASSERT_EQ(recorder.Count(), 4u);
  EXPECT_EQ(recorder.LastText(), "This PTA file version is not supported yet");
  EXPECT_EQ(recorder.Requests()[0].Type, TMsgDlgType::mtConfirmation);
}

class Streams : public ::testing::Test {
 protected:
  // Must stay declared before dir_, which is initialised from it; members are initialised in
  // declaration order.
  TTempDir temp_;
  const std::filesystem::path& dir_ = temp_.Path();
};

TEST_F(Streams, SafeFileKeepsTheOldFileUntilCommit) {
  std::string name = (dir_ / "model.stl").string();
  const uint8_t first[] = {1, 2, 3};
  WriteWholeFile(name, first);
  {
    TSafeFileStream file(name);
    file.WriteBuffer("partial", 7);
    // Destroyed without Commit: a failed save.
  }
  EXPECT_EQ(ReadWholeFile(name), std::vector<uint8_t>(first, first + 3));
  // A single entry left in the folder means the abandoned partial file was removed too, not just
  // kept away from the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
  {
    TSafeFileStream file(name);
    file.WriteBuffer("new", 3);
    file.Commit();
  }
  EXPECT_EQ(ReadWholeFile(name).size(), 3u);
  EXPECT_EQ(ReadWholeFile(name)[0], 'n');
}

// The partial file is its owner's alone while it is written; in place it
// has the permissions of the file it replaced, or those of a new file.
TEST_F(Streams, SafeFileIsPrivateUntilCommitAndKeepsTheReplacedMode) {
  const std::string name = (dir_ / "order.zip").string();
  const auto mode = [](const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::mask;
  };
  using std::filesystem::perms;
  // Fixes the umask so that the mode of a new file is predictable: 0666 without the 022 bits is
  // 0644. It is process-wide, hence the restore at the end.
  const mode_t mask = ::umask(022);
  // Here perms::none stands for no earlier file at all, not for a file with mode 000.
  for (perms before : {perms::owner_read | perms::owner_write, perms::owner_all | perms::group_read, perms::none}) {
    std::filesystem::remove(name);
    if (before != perms::none) {
      WriteWholeFile(name, std::vector<uint8_t>{1});
      std::filesystem::permissions(name, before);
    }
    TSafeFileStream file(name);
    file.WriteBuffer("patient", 7);
    // Until Commit, FileName() leads to the file being written, which is 0600 even when the file
    // to be replaced is 0740.
    EXPECT_EQ(mode(file.FileName()), perms::owner_read | perms::owner_write);
    file.Commit();
    const perms expected = before == perms::none
                               ? perms::owner_read | perms::owner_write | perms::group_read | perms::others_read
                               : before;
    EXPECT_EQ(mode(name), expected) << static_cast<int>(before);
  }
  ::umask(mask);
}

TEST_F(Streams, OpenErrorsNameTheFile) {
  std::string missing = (dir_ / "missing.pta").string();
  try {
    TFileStream f(missing, TFileMode::fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("missing.pta"), std::string::npos);
  }
  // A folder is refused when it is opened, not at the first read.
  EXPECT_THROW(TFileStream(dir_.string(), TFileMode::fmOpenRead), EFOpenError);
}

TEST_F(Streams, FileAndMemoryStreamsSeekReadWrite) {
  std::string name = (dir_ / "data.bin").string();
  {
    TFileStream f(name, TFileMode::fmCreate);
    f.WriteBuffer("abcdef", 6);
    // Positions count from zero, so reading at 2 in "abcdef" starts with 'c'.
    f.SetPosition(2);
    char c[2];
    f.ReadBuffer(c, 2);
    EXPECT_EQ(c[0], 'c');
    EXPECT_EQ(f.GetSize(), 6);
    f.SetSize(4);
    EXPECT_EQ(f.GetSize(), 4);
  }
  TMemoryStream m;
  m.LoadFromFile(name);
  EXPECT_EQ(m.GetSize(), 4);
  char buffer[8];
  // Five bytes asked of a four-byte stream throw instead of giving a short read.
  EXPECT_THROW(m.ReadBuffer(buffer, 5), EReadError);
  EXPECT_THROW(m.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

}  // namespace

namespace {
// Neither class overrides Assign or declares its name, so the test below reaches the inherited
// behaviour, and the names in the error come from the objects' actual types.
class TPlainThing : public TPersistent {};
class TOtherThing : public TPersistent {};
}  // namespace

TEST(ObjectRoot, ClassNameAndAssignError) {
  TPlainThing a;
  TOtherThing b;
  EXPECT_EQ(a.ClassName(), "TPlainThing");
  try {
    a.Assign(b);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TOtherThing to a TPlainThing");
  }
}

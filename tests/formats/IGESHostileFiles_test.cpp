// IGES files built to break the import: cut and short lines, counts and
// pointers out of range, Hollerith constants past their text, numbers that
// are no finite value, missing sections. Each must end in a clean result
// or a clear error, never in a crash, an over-read or a runaway allocation.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "formats/IGESFiles.h"
#include "formats/voIGESImportComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

using igesfixture::IGESLines;
using igesfixture::Numbered;
using igesfixture::TEntity;

std::string Text(const TStringList& Lines) {
  std::string out;
  for (int32_t i = 0; i < Lines.Count(); ++i) out += Lines[i] + "\n";
  return out;
}

class IGESHostile : public igesfixture::TImportTest {
 protected:
  int32_t ImportText(const std::string& Content) {
    const std::string file = dir_.File("hostile.igs");
    std::ofstream(file, std::ios::binary) << Content;
    return ImportFile(file);
  }
};

// A good point and a line around the hostile entity, so that an error has
// to stop the import in the middle.
std::vector<TEntity> Around(const TEntity& Bad) {
  return {TEntity{116, {"116,1.,2.,3.;"}}, Bad, TEntity{110, {"110,0.,0.,0.,1.,0.,0.;"}}};
}

TEST_F(IGESHostile, BadEntitiesEndInAnErrorOrAreSkipped) {
  struct Case {
    const char* Name;
    TEntity Bad;
    // Empty: the import may succeed; otherwise it fails with this text.
    const char* Error;
  };
  auto pointer = [](TEntity e, const char* field) {
    e.ParameterField = field;
    return e;
  };
  const Case cases[] = {
      {"huge member count", TEntity{102, {"102,2000000000,1;"}}, "end before its member references"},
      {"huge point count", TEntity{106, {"106,2,2147483647,0.,0.,0.;"}, 12}, "end before its points"},
      {"count past 32 bits", TEntity{106, {"106,2,99999999999,0.;"}, 12}, "not a valid integer"},
      {"negative point count", TEntity{106, {"106,2,-5;"}, 12}, "invalid point count (-5)"},
      {"huge upper index", TEntity{126, {"126,2147483646,3,0,0,1,0,0.;"}}, "end before its knots"},
      {"huge degree", TEntity{126, {"126,5,2000000000,0,0,1,0;"}}, "invalid degree"},
      {"member pointers out of range", TEntity{102, {"102,4,-7,0,2147483647,99999999;"}}, nullptr},
      {"negative parameter pointer", pointer(TEntity{110, {"110,0.,0.,0.,1.,0.,0.;"}}, "-3"),
       "run past the last parameter line"},
      {"parameter pointer past the end", pointer(TEntity{110, {"110,0.,0.,0.,1.,0.,0.;"}}, "99999999"),
       "run past the last parameter line"},
      {"matrix pointer to nothing", TEntity{116, {"116,0.,0.,0.;"}, 0, 0, 12345}, nullptr},
      {"negative matrix pointer", TEntity{116, {"116,0.,0.,0.;"}, 0, 0, -1}, nullptr},
      {"NaN", TEntity{116, {"116,nan,0.,0.;"}}, "'nan' is not a valid"},
      {"infinity", TEntity{110, {"110,inf,0.,0.,1.,0.,0.;"}}, "'inf' is not a valid"},
      {"overflowing exponent", TEntity{100, {"100,0.,0.,0.,1.0D999,0.,1.,0.;"}}, "not a valid IGES real"},
      {"extremes of a single", TEntity{100, {"100,0.,-3.4E38,0.,3.4E38,0.,3.4E38,1.;"}}, nullptr},
      {"no record delimiter", TEntity{110, {"110,0.,0.,0.,1.,0.,0.,"}}, nullptr},
      {"empty record", TEntity{110, {";"}}, "is wrong"},
      {"parameters all empty", TEntity{126, {std::string(63, ','), std::string(63, ','), ";"}}, "is wrong"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    model_.Clear();
    const int32_t r = ImportText(Text(IGESLines(Around(c.Bad))));
    if (c.Error == nullptr) {
      EXPECT_TRUE(r == 0 || !message_.empty()) << message_;
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_NE(message_.find(c.Error), std::string::npos) << message_;
      EXPECT_GE(model_.SysObjects->ObjectCount, 1);
    }
  }
}

TEST_F(IGESHostile, DamagedLayoutIsRefusedOrReadAsFarAsItGoes) {
  const std::string good = Text(IGESLines(Around(TEntity{102, {"102,1,5;"}})));
  std::string cutLines;  // every line ends at column 40
  std::string unterminated = good.substr(0, good.size() - 1);
  std::string shortDirectory;  // D lines end inside the sequence number
  std::string withControls = good;
  for (size_t at = 0, end; (end = good.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = good.substr(at, end - at);
    cutLines += line.substr(0, 40) + "\n";
    shortDirectory += (line.size() > 72 && line[72] == 'D' ? line.substr(0, 76) : line) + "\n";
  }
  withControls[200] = '\0';
  withControls[300] = '\r';
  struct Case {
    const char* Name;
    std::string Content;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"one newline", "\n"},
      {"lines cut at column 40", cutLines},
      {"last line without newline", unterminated},
      {"cut in the middle", good.substr(0, good.size() / 2)},
      {"directory lines cut short", shortDirectory},
      {"control characters", withControls},
      {"only start and global", Numbered("S", 'S', 1) + "\n" + Numbered(",,;", 'G', 1) + "\n"},
      {"empty global line", Numbered("", 'G', 1) + "\n"},
      {"one odd directory line", Numbered(",,;", 'G', 1) + "\n" + Numbered("     110", 'D', 1) + "\n"},
      {"long line", std::string(1 << 20, '7') + "G0000001\n"},
      {"binary junk", std::string("\x7f"
                                  "ELF\x02\x01\x01\0\0\0",
                                  10) +
                          std::string(4000, '\xff')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t r = ImportText(c.Content);
    EXPECT_TRUE(r == 0 || !message_.empty()) << message_;
  }
}

TEST_F(IGESHostile, HollerithConstantsPastTheirTextKeepTheDefaults) {
  struct Case {
    std::string Global;
    int32_t Result;
  };
  // A count past the line, past the file, or without its text leaves the
  // record delimiter at ";".
  for (const Case& c : {Case{"1H,,99999H;,", 0}, Case{"1H,,2147483648H;", 0}, Case{"1H,,1H", 0},
                        Case{"1H,," + std::string(58, '9') + "H;", 0}, Case{"1H", -1}, Case{"1H,", 0}}) {
    SCOPED_TRACE(c.Global);
    model_.Clear();
    EXPECT_EQ(ImportText(Text(IGESLines({TEntity{116, {"116,1.,2.,3.;"}}}, c.Global))), c.Result) << message_;
    if (c.Result == 0) {
      EXPECT_EQ(model_.SysObjects->ObjectCount, 1);
    }
  }
}

// One composite names a dependent line a thousand times, and the line's
// record is hundreds of lines of empty parameters: each reference reads them
// all again, a small file would keep the import busy for minutes.
TEST_F(IGESHostile, SharedRecordsReadAgainAndAgainAreBounded) {
  std::vector<std::string> composite{"102,1000,"};
  for (int i = 0; i < 1000; ++i) {
    if (composite.back().size() + 2 > 63) composite.emplace_back();
    composite.back() += i + 1 < 1000 ? "3," : "3;";
  }
  std::vector<std::string> line{"110,"};
  line.insert(line.end(), 600, std::string(63, ','));
  line.emplace_back("0.,0.,0.,1.,0.,0.;");
  EXPECT_EQ(ImportText(Text(IGESLines({TEntity{102, composite}, TEntity{110, line, 0, 1}}))), -1);
  EXPECT_NE(message_.find("read their parameter data too many times"), std::string::npos) << message_;
}

}  // namespace

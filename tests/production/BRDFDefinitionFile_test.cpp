// The reflectance definition text file: exact round trips, the reader's
// tolerance of short, long and ragged files, and its error on a non-number.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/util/StringUtils.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "platform/Exceptions.h"
#include "production/BRDFDefinitionFileUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tests/model/core/MeshFixtures.h"

namespace {

// A tetrahedron whose facets all carry a material; with Fill the colours
// are distinct awkward numbers, else zero.
void MakeBRDFDefinitionModel(TSysModel& m, bool fill) {
  meshfix::MakeTetrahedron(m);
  int i = 0;
  for (TSysFacet* f : m.Facets) {
    auto brdf = std::make_unique<TSysBRDF>();
    if (fill) {
      // The counter runs on across the facets, from 0 to 11, so no two corners share the same
      // numbers and a mix-up of corners or facets would show.
      for (int k = 0; k < 3; ++k, ++i) {
        brdf->CornerVectors1[k] = {0.1f * i + 1.0f / 3, -2.5e-7f * (i + 1), 0.6f + 1e-6f * i};
        brdf->CornerVectors2[k] = {1.0f / (i + 7), 123456.78f, 0.4f};
      }
    }
    // The model takes over ownership here, so later changes go through GetFacetBRDF.
    m.SetFacetBRDF(f, std::move(brdf));
  }
  if (fill) {
    // Only the first facet gets these three values, and they are the ones the file's header is
    // expected to hold.
    TSysBRDF* first = m.GetFacetBRDF(meshfix::FacetAt(m, 0));
    first->ParameterA = 20;
    first->ParameterB = 1.0f / 3;
    first->RefractiveIndex = 1.5472108f;
  }
}

// Splits at CR LF only. The end after the last line adds no empty line, and a last line without an
// end is still kept.
std::vector<std::string> BRDFDefinitionLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// Compares the bytes, since == would take 0 and -0 for the same number.
bool BRDFSameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(BRDFDefinitionFileTest, WrittenFileReadsBackEveryNumberExactly) {
  TSysModel source, target;
  MakeBRDFDefinitionModel(source, true);
  // The target starts with zero colours, so whatever matches later was read from the text.
  MakeBRDFDefinitionModel(target, false);
  const std::string text = BRDFDefinitionText(source);
  const std::vector<std::string> lines = BRDFDefinitionLines(text);
  // Three header lines, then two colour lines for each of the three corners of four facets: 3 + 6
  // * 4 = 27.
  ASSERT_EQ(lines.size(), 3u + 6u * 4u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(lines[0], FloatToStrDigits(-1, 20.0f)) << "the header holds one number a line";
  EXPECT_EQ(text.find(','), std::string::npos) << "'.' whatever the locale";

  TBRDFDefinitionHeader header;
  EXPECT_EQ(ReadBRDFDefinitionText(text, header, target), 27);
  EXPECT_EQ(header.Shine, 20.0f);
  EXPECT_TRUE(BRDFSameBits(header.PhongConst, 1.0f / 3));
  EXPECT_TRUE(BRDFSameBits(header.Mu, 1.5472108f));
  // The reader also puts the header's values into the facets, not just into the header it returns.
  const TSysBRDF* firstBack = target.GetFacetBRDF(meshfix::FacetAt(target, 0));
  EXPECT_TRUE(BRDFSameBits(firstBack->RefractiveIndex, 1.5472108f));
  for (int fi = 0; fi < 4; ++fi) {
    const TSysBRDF* a = source.GetFacetBRDF(meshfix::FacetAt(source, fi));
    const TSysBRDF* b = target.GetFacetBRDF(meshfix::FacetAt(target, fi));
    for (int k = 0; k < 3; ++k) {
      for (const auto& [x, y] : {std::pair{a->CornerVectors1[k], b->CornerVectors1[k]},
                                 std::pair{a->CornerVectors2[k], b->CornerVectors2[k]}}) {
        EXPECT_TRUE(BRDFSameBits(x.X, y.X) && BRDFSameBits(x.Y, y.Y) && BRDFSameBits(x.Z, y.Z))
            << "facet " << fi << " corner " << k << ": " << x.X << " " << x.Y << " " << x.Z;
      }
    }
  }
  // Writing what was read gives the same text again.
  EXPECT_EQ(BRDFDefinitionText(target), text);
}

TEST(BRDFDefinitionFileTest, ReaderTakesWhatTheLinesHold) {
  // One text with what the reader should make of it: the number of lines it used, the header's
  // first value, and the first and last colours of the model.
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t Lines;
    float Shine;
    TVector3f Diffuse0;   // facet 0, corner 0
    TVector3f Specular2;  // facet 3, corner 2 (the last line of a whole file)
  };
  // A value that none of the texts contains, so a colour the reader left alone can be told from
  // one it set.
  const TVector3f keep{9, 9, 9};
  std::string whole = "5\r\n6\r\n7\r\n";
  // 24 colour lines fill the four facets exactly; the two lines added to this text in a case below
  // are not read, and the count stays at 27.
  for (int i = 0; i < 24; ++i) whole += "0.25 0.5 0.75\r\n";
  const TCase cases[] = {
      {"three header lines only", "5\r\n6\r\n7\r\n", 3, 5, keep, keep},
      {"header cut short", "5\r\n", 1, 5, keep, keep},
      {"empty file", "", 0, 50, keep, keep},
      {"more than 3 + 6F lines", whole + "1 1 1\r\n2 2 2\r\n", 27, 5, {0.25f, 0.5f, 0.75f}, {0.25f, 0.5f, 0.75f}},
      {"a line with two words", "5\r\n6\r\n7\r\n0.5 0.25\r\n", 4, 5, {0.5f, 0.25f, 9}, keep},
      {"an empty colour line", "5\r\n6\r\n7\r\n\r\n", 4, 5, keep, keep},
      {"leading and several blanks, LF and tabs",
       "  5\n6\n7\n   0.5 \t  0.25    1E-0001\n",
       4,
       5,
       {0.5f, 0.25f, 0.1f},
       keep},
      {"CR line ends and no end on the last line", "5\r6\r7\r1 2 3", 4, 5, {1, 2, 3}, keep},
      {"an empty header line keeps its value", "\r\n6\r\n7\r\n", 3, 50, keep, keep},
  };
  for (const TCase& c : cases) {
    TSysModel m;
    MakeBRDFDefinitionModel(m, false);
    // Both vectors of every corner get the marker, so short files show exactly where reading
    // stopped.
    for (TSysFacet* f : m.Facets)
      for (int k = 0; k < 3; ++k) m.GetFacetBRDF(f)->CornerVectors1[k] = m.GetFacetBRDF(f)->CornerVectors2[k] = keep;
    // A new header for each case, since a missing or empty line leaves the default: the empty file
    // still gives 50.
    TBRDFDefinitionHeader header;
    EXPECT_EQ(ReadBRDFDefinitionText(c.Text, header, m), c.Lines) << c.Name;
    EXPECT_EQ(header.Shine, c.Shine) << c.Name;
    // The facet gets the header's value even when the text held none and the default stands.
    EXPECT_EQ(m.GetFacetBRDF(meshfix::FacetAt(m, 0))->ParameterA, c.Shine) << c.Name;
    const TVector3f d = m.GetFacetBRDF(meshfix::FacetAt(m, 0))->CornerVectors1[0];
    const TVector3f s = m.GetFacetBRDF(meshfix::FacetAt(m, 3))->CornerVectors2[2];
    EXPECT_TRUE(d.X == c.Diffuse0.X && d.Y == c.Diffuse0.Y && d.Z == c.Diffuse0.Z)
        << c.Name << ": " << d.X << " " << d.Y << " " << d.Z;
    EXPECT_TRUE(s.X == c.Specular2.X && s.Y == c.Specular2.Y && s.Z == c.Specular2.Z) << c.Name;
  }
}

TEST(BRDFDefinitionFileTest, NonNumberNamesItsLineAndKeepsWhatCameBefore) {
  // The four texts fail on a word in the middle of a line, a decimal comma, a nan, and 1e40, which
  // is beyond the largest float of about 3.4e38. Lines are counted from 1, header included.
  const struct {
    std::string Text;
    int32_t Line;
  } cases[] = {{"5\r\n6\r\n7\r\n0.5 0.25 0.125\r\n1 x 3\r\n", 5},
               {"5\r\n6,5\r\n7\r\n", 2},
               {"5\r\n6\r\n7\r\n1 nan 3\r\n", 4},
               {"5\r\n6\r\n7\r\n1 1e40 3\r\n", 4}};
  for (const auto& c : cases) {
    TSysModel m;
    MakeBRDFDefinitionModel(m, false);
    TBRDFDefinitionHeader header;
    try {
      ReadBRDFDefinitionText(c.Text, header, m);
      ADD_FAILURE() << "no error for " << c.Text;
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.Line) + " "), std::string::npos) << e.what();
    }
    // Each text has a good first line, so its value has been stored before the error is thrown.
    EXPECT_EQ(header.Shine, 5.0f);
  }
  // The first case: the corner before the bad line and the word before the
  // bad word stay read.
  TSysModel m;
  MakeBRDFDefinitionModel(m, false);
  TBRDFDefinitionHeader header;
  EXPECT_THROW(ReadBRDFDefinitionText(cases[0].Text, header, m), EConvertError);
  const TSysBRDF* b = m.GetFacetBRDF(meshfix::FacetAt(m, 0));
  EXPECT_EQ(b->CornerVectors1[0].Z, 0.125f);
  // On the bad line "1 x 3" the 1 is stored before the x throws, and Y keeps the zero it started
  // with.
  EXPECT_EQ(b->CornerVectors2[0].X, 1.0f);
  EXPECT_EQ(b->CornerVectors2[0].Y, 0.0f);
  EXPECT_EQ(header.Mu, 7.0f);
}

// Has a reader that shares no code with the writer check the file, so a mistake made alike in
// writing and reading would still show.
TEST(BRDFDefinitionFileTest, SystemPythonReadsTheWrittenFile) {
  if (!testsupport::HaveTool("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  TTempDir dir;
  TSysModel m;
  MakeBRDFDefinitionModel(m, true);
  const std::string file = dir.File("model.brdf");
  SaveBRDFDefinitionFile(m, file);
  const std::string script = dir.File("check.py");
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before it runs. It checks that every line ends in CR LF, that header lines hold one number and
  // that colour lines hold three.
  std::ofstream(script) << "import sys\n"
                           "raw = open(sys.argv[1], 'rb').read()\n"
                           "assert raw.endswith(b'\\r\\n') and raw.count(b'\\n') == raw.count(b'\\r\\n')\n"
                           "lines = raw.decode('ascii').split('\\r\\n')[:-1]\n"
                           "rows = [[float(w) for w in l.split(' ') if w] for l in lines]\n"
                           "assert all(len(r) == 1 for r in rows[:3]) and all(len(r) == 3 for r in rows[3:])\n"
                           "print(len(rows), (len(rows) - 3) // 6, rows[2][0], rows[3][0])\n";
  const std::string out = testsupport::RunCommand("/usr/bin/python3 " + script + " " + file);
  // 27 lines, 4 facets, and then the first digit of the header's third value, 1.5472108.
  EXPECT_EQ(out.substr(0, 6), "27 4 1") << out;
  EXPECT_NE(out.find("1.5472108"), std::string::npos) << out;
  TSysModel back;
  MakeBRDFDefinitionModel(back, false);
  TBRDFDefinitionHeader header;
  EXPECT_EQ(LoadBRDFDefinitionFile(file, header, back), 27);
  // Comparing the texts covers all the numbers at once, because the writer gives different text
  // for different values.
  EXPECT_EQ(BRDFDefinitionText(back), BRDFDefinitionText(m));
}

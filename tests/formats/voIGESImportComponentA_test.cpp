// The IGES import: the line routines, the global section's delimiters, the
// directory fields, the parameter reader, the entity dispatch with its
// warnings, references and matrices, and the errors that end an import.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "formats/IGESFiles.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "formats/voIGESFileUtilUnit.h"
#include "formats/voIGESImportComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

using igesfixture::IGESLines;
using igesfixture::Numbered;
using igesfixture::TEntity;

// Collects the objects of type T in model order, including those of classes derived from T. The
// pointers still refer to the model's objects and the vector owns none of them, so they must not
// be used after the model is cleared.
template <class T>
std::vector<T*> ObjectsOf(const TSysModel& M) {
  std::vector<T*> out;
  for (TSysObject* o : *M.SysObjects)
    if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
  return out;
}

// Each entity takes two directory lines, so the entities of a list get the sequence numbers 1, 3,
// 5 and so on. References inside the parameter strings use these numbers. The default global
// section leaves both delimiter fields empty, which selects the comma and the semicolon.
class IGESImport : public igesfixture::TImportTest {
 protected:
  // Runs the import of the entities; answers Execute's result.
  int32_t Import(const std::vector<TEntity>& Entities, const std::string& Global = ",,;") {
    igesfixture::WriteIGES(dir_.File("in.igs"), Entities, Global);
    return ImportFile(dir_.File("in.igs"));
  }
};

TEST(IGESLineRoutines, FindTokensHollerithAndFields) {
  TStringList lines;
  lines.Add(Numbered("start", 'S', 1));
  lines.Add(Numbered("global", 'G', 1));
  // This line is too short to carry a section letter and number. It lies between the start of the
  // search and the D line, so the search has to pass over it.
  lines.Add("short line");
  lines.Add(Numbered("d one", 'd', 1));
  EXPECT_EQ(IGESFindLine('D', 1, lines), lines[3]) << "the letter is compared upper-cased";
  EXPECT_EQ(IGESFindLine('G', 1, lines), lines[1]);
  EXPECT_EQ(IGESFindLine('S', 1, lines), "") << "the search starts at the list index of the number";
  EXPECT_EQ(IGESFindLine('P', 1, lines), "");
  EXPECT_EQ(IGESLineSequenceNumber(lines[1]), 1);
  EXPECT_EQ(IGESLineSequenceNumber("x"), -1);
  // The data part is the 72 columns in front of the section letter and the sequence number.
  EXPECT_EQ(IGESLineData(lines[1]).size(), 72u);

  // Each call removes the token and its delimiter from the text and drops leading blanks. The
  // remaining "ef" has no delimiter after it, so the result is empty and the text stays as it was.
  std::string text = "  ab,cd;ef";
  EXPECT_EQ(IGESNextToken(text, ",;"), "ab");
  EXPECT_EQ(IGESNextToken(text, ",;"), "cd");
  EXPECT_EQ(IGESNextToken(text, ",;"), "");
  EXPECT_EQ(text, "ef") << "no delimiter leaves the text";

  // The number before the H gives the length of the text, so the comma after the four characters
  // is ignored, and a semicolon can itself be the text.
  EXPECT_EQ(IGESHollerithText("4HIGES,"), "IGES");
  EXPECT_EQ(IGESHollerithText("1h;"), ";");
  // In order: no length, a length beyond the text, no H, nothing at all, and a length too large
  // for an integer. All give an empty string instead of an exception.
  for (const char* bad : {"H;", "5HABC", "12", "", "99999999999999999999999H"}) EXPECT_EQ(IGESHollerithText(bad), "");

  struct Field {
    const char* Text;
    bool Ok;
    int32_t Value;
  };
  // Blank fields and placeholders count as success with value 0. Text that is no integer, or one
  // beyond 32 bits, fails with -1. The start value 7 shows that the output is written in both
  // cases.
  for (const Field& f : {Field{"     12 ", true, 12}, Field{"", true, 0}, Field{"??", true, 0}, Field{"(**)", true, 0},
                         Field{"< n:a: >", true, 0}, Field{"-3", true, -3}, Field{"12A", false, -1},
                         Field{"99999999999", false, -1}, Field{"1.5", false, -1}}) {
    SCOPED_TRACE(f.Text);
    int32_t v = 7;
    EXPECT_EQ(IGESStrToIntField(f.Text, v), f.Ok);
    EXPECT_EQ(v, f.Value);
  }
}

TEST(IGESGlobalSection, DelimitersFromTheFirstFields) {
  struct Case {
    const char* Global;
    char Parameter, Record;
  };
  // The first field may contain the delimiter it defines: in "1H//1H;/" the first slash is the
  // text of 1H and the second one ends the field. A record field that is not Hollerith text, as in
  // ",X,", falls back to the semicolon.
  for (const Case& c : {Case{",,;", ',', ';'}, Case{"1H,,1H#,4HTEST#", ',', '#'}, Case{"1H//1H;/4HTE,T;", '/', ';'},
                        Case{",1H;,", ',', ';'}, Case{",X,", ',', ';'}}) {
    SCOPED_TRACE(c.Global);
    TvoIGESImportComponentA i;
    i.LoadLines(IGESLines({}, c.Global));
    i.ReadGlobalSection();
    EXPECT_EQ(i.ParameterDelimiter, c.Parameter);
    EXPECT_EQ(i.RecordDelimiter, c.Record);
  }
  // The parameter delimiter has no such fallback. A first field that is neither empty nor a single
  // Hollerith character ends the import, since nothing after it could be split reliably.
  for (const char* refused : {"X,,;", "2H,,,;"}) {
    TvoIGESImportComponentA i;
    i.LoadLines(IGESLines({}, refused));
    EXPECT_THROW(i.ReadGlobalSection(), EIGESError) << refused;
  }
}

TEST(IGESDirectory, PlaceholdersReadAsZeroAndBadFieldsDropTheEntry) {
  std::vector<TEntity> entities(3, TEntity{110, {"110,0,0,0,1,1,1;"}});
  entities[0].ParameterField = "??";
  entities[1].ParameterField = "(**)";
  entities[2].ParameterField = "12A";
  entities.push_back(TEntity{116, {"116,1,2,3;"}, 0, 1});
  TvoIGESImportComponentA i;
  i.LoadLines(IGESLines(entities));
  i.ReadDirectory();
  // Four entities were written, but the one with "12A" is dropped, so a position in Directory does
  // not follow from the sequence number: index 2 holds entry 7.
  ASSERT_EQ(i.Directory.size(), 3u);
  EXPECT_EQ(i.Directory[0]->ParameterData, 0);
  EXPECT_EQ(i.Directory[1]->ParameterData, 0);
  const TvoIGESDirectoryEntry& last = *i.Directory[2];
  EXPECT_EQ(last.SequenceNumber, 7);
  EXPECT_EQ(last.EntityType, 116);
  EXPECT_EQ(last.SubordinateSwitch, 1);
  EXPECT_EQ(last.ColorNumber, 7);
  EXPECT_EQ(last.EntityLabel, "LABEL");
}

TEST(IGESParameterReader, SkipsDefaultsIgnoresOwnerColumnsAndStopsAtTheRecord) {
  // The owner column holds digits that would read as a parameter.
  TvoIGESImportComponentA i;
  // Parameter data is found through the directory and split with the delimiters of the global
  // section, so both must be read before StartParameters. The first record spans two lines and has
  // an empty field in the middle and another before its end.
  i.LoadLines(IGESLines({TEntity{110, {"3,,4,", "  5 ,;"}}, TEntity{110, {"9,10,11"}}}));
  i.ReadGlobalSection();
  i.ReadDirectory();
  ASSERT_TRUE(i.StartParameters(1));
  std::vector<std::string> got;
  for (int k = 0; k < 5; ++k) {
    // The preset "x" shows that NextParameter clears its argument once the record has ended,
    // instead of leaving the previous value.
    std::string p = "x";
    i.NextParameter(p);
    got.push_back(p);
  }
  // Empty fields are skipped and leading blanks dropped, but the blank after the 5 stays. The last
  // two calls come after the semicolon and give empty strings.
  EXPECT_EQ(got, (std::vector<std::string>{"3", "4", "5 ", "", ""}));

  // No record delimiter before the last P line ends.
  ASSERT_TRUE(i.StartParameters(3));
  std::string p;
  i.NextParameter(p);
  i.NextParameter(p);
  EXPECT_EQ(p, "10");
  try {
    // The text ends after 11 with no delimiter. The test accepts the exception from either of
    // these two calls, as long as it names the entity and its directory entry.
    i.NextParameter(p);
    i.NextParameter(p);
    FAIL() << "read past the last P line";
  } catch (const EIGESError& e) {
    EXPECT_NE(std::string(e.what()).find("entity 110 (directory entry 3)"), std::string::npos) << e.what();
  }
}

TEST_F(IGESImport, CurveAndPointEntitiesBecomeTheirObjects) {
  ASSERT_EQ(Import({
                TEntity{110, {"110,1.,,2.,3.,4.0D0,5.,6.;"}},  // the empty one is skipped
                TEntity{116, {"116,1.5,-2.5D-1,3.;"}},
                TEntity{100, {"100,2.,1.,1.,3.,1.,1.,3.;"}},  // a quarter, at z = 2
                TEntity{100, {"100,0.,0.,0.,1.,0.,1.,0.;"}},  // a full circle
                TEntity{106, {"106,2,3,0.,0.,0.,1.,0.,0.,", "1.,1.,0.;"}, 12},
                TEntity{126,
                        {"126,3,3,0,0,1,0,0.,0.,0.,0.,1.,1.,1.,1.,",
                         "1.,1.,1.,1.,0.,0.,0.,1.,2.,0.,2.,2.,0.,3.,0.,0.,0.,1.,", "0.,0.,1.;"}},
            }),
            0)
      << message_;
  auto lines = ObjectsOf<TSysObjectLine>(model_);
  ASSERT_EQ(lines.size(), 1u);
  // With the empty field skipped, the six numbers are the start (1, 2, 3) and the end (4, 5, 6).
  // The 4.0D0 shows that an exponent written with D is read.
  EXPECT_EQ(lines[0]->StartPoint.Z, 3.0f);
  EXPECT_EQ(lines[0]->EndPoint.X, 4.0f);
  auto points = ObjectsOf<TSysObjectPoint>(model_);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_FLOAT_EQ(points[0]->Position.Y, -0.25f);
  auto arcs = ObjectsOf<TSysObjectCircularArc>(model_);
  ASSERT_EQ(arcs.size(), 2u);
  // The first arc has its centre at (1, 1), its start at (3, 1) and its end at (1, 3): radius 2,
  // from angle 0 to a quarter turn. Its z of 2 ends up in the translation column of the placement.
  EXPECT_FLOAT_EQ(arcs[0]->Radius, 2.0f);
  EXPECT_FLOAT_EQ(arcs[0]->StartAngle, 0.0f);
  EXPECT_FLOAT_EQ(arcs[0]->EndAngle, float(std::numbers::pi / 2));
  EXPECT_FLOAT_EQ(arcs[0]->Placement[2][3], 2.0f);
  // Equal start and end points mean a full circle and must not give an arc of zero length.
  EXPECT_FLOAT_EQ(arcs[1]->EndAngle - arcs[1]->StartAngle, float(2 * std::numbers::pi));
  auto pwl = ObjectsOf<TSysObjectPwlCurve>(model_);
  ASSERT_EQ(pwl.size(), 1u);
  EXPECT_EQ(pwl[0]->PointCount, 3);
  auto bs = ObjectsOf<TSysObjectBSplineCurve>(model_);
  ASSERT_EQ(bs.size(), 1u);
  EXPECT_EQ(bs[0]->ControlPointCount, 4);
  TVector3f mid{};
  bs[0]->Evaluate(mid, 0.5f);
  // The control points have x = 0, 1, 2, 3 with equal weights, so x = 3t on this single cubic
  // piece, which is 1.5 at the middle.
  EXPECT_FLOAT_EQ(mid.X, 1.5f);
  EXPECT_EQ(sink_.Count(), 0u);
  // Imported objects keep the object defaults, not the directory's colour.
  EXPECT_EQ(lines[0]->Color, TColor(0x8000));
  EXPECT_TRUE(lines[0]->Visible);
}

TEST_F(IGESImport, SurfaceOfRevolutionTakesItsAxisAndGeneratrix) {
  ASSERT_EQ(
      Import({TEntity{110, {"110,1.,0.,0.,1.,0.,4.;"}, 0, 1}, TEntity{106, {"106,2,2,2.,0.,0.,3.,0.,1.;"}, 12, 1},
              TEntity{120, {"120,1,3,0.,1.5;"}}, TEntity{120, {"120,1,1,0.,1.5;"}}, TEntity{120, {"120,3,1,0.,1.;"}}}),
      -1);
  EXPECT_EQ(message_, "IGES Import error: Invalid axis for surface of revolution entity") << "a polyline as axis";
  // The first two surfaces of revolution were added before the third failed on its axis, and they
  // stay in the model. The line and the polyline are marked as dependent, so they do not appear as
  // objects of their own.
  ASSERT_EQ(model_.SysObjects->ObjectCount, 2) << "a line is a parametric curve too";
  auto* s = dynamic_cast<TSysObjectSurfaceOfRevolution*>(model_.SysObjects->FirstObject);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->AxisPoint.X, 1.0f);
  // The axis line runs from (1, 0, 0) to (1, 0, 4). Its direction is stored with unit length, so z
  // is 1 and not 4.
  EXPECT_EQ(s->AxisDirection.Z, 1.0f);
  EXPECT_EQ(s->EndAngle, 1.5f);
  ASSERT_TRUE(dynamic_cast<TSysObjectPwlCurve*>(s->Generatrix.get()));
  TVector3f p{};
  s->Evaluate(p, 0.0f, 0.0f);
  // At the start of both parameters the surface passes through the first polyline point (2, 0, 0).
  EXPECT_FLOAT_EQ(p.X, 2.0f);
}

TEST_F(IGESImport, WarningsNameUnsupportedTypesOnce) {
  ASSERT_EQ(Import({TEntity{106, {"106,1,2,0.,0.,1.,1.;"}, 11}, TEntity{108, {"108,0,0,0,0,0;"}},
                    TEntity{314, {"314,1.,1.,1.;"}}, TEntity{108, {"108;"}}, TEntity{700, {"700;"}}}),
            -1);
  EXPECT_EQ(message_, "IGES import error: the file holds no entity that can be read") << "an empty model is no import";
  const auto requests = sink_.Requests();
  // The unsupported form of entity 106 is reported by itself. Entity 108 occurs twice but is named
  // once, and types 314 and 700 cause no message.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Text, "IGES import warning: Entity 106 type 11 not supported.");
  EXPECT_EQ(requests[1].Text, "IGES import warning:\n\rEntity 108 not supported.\n\r");
  EXPECT_EQ(model_.SysObjects->ObjectCount, 0);
}

TEST_F(IGESImport, DependentEntriesOnlyThroughReferencesAndMatricesApplied) {
  ASSERT_EQ(
      Import({
          TEntity{110, {"110,0.,0.,0.,1.,0.,0.;"}, 0, 1}, TEntity{106, {"106,2,2,1.,0.,0.,1.,1.,0.;"}, 12, 1},
          TEntity{102, {"102,3,1,3,99;"}},  // 99 names no entry
          TEntity{124, {"124,0.,-1.,0.,10.,1.,0.,0.,20.,0.,0.,1.,30.;"}}, TEntity{116, {"116,1.,0.,0.,0;"}, 0, 0, 7},
          TEntity{116, {"116,0.,0.,0.,5;"}, 0, 0, 1},  // a matrix pointer to a line
      }),
      0)
      << message_;
  // The composite curve and the two points. The line and the polyline are dependent and reach the
  // model only inside the composite.
  ASSERT_EQ(model_.SysObjects->ObjectCount, 3);
  auto composite = ObjectsOf<TSysObjectCompositeCurve>(model_);
  ASSERT_EQ(composite.size(), 1u);
  // The composite names three members, but 99 matches no entry and is left out without a warning.
  // Each of the two remaining curves adds one unit of parameter length, which gives the end
  // parameter 2.
  EXPECT_EQ(composite[0]->Curves->ObjectCount, 2);
  EXPECT_FLOAT_EQ(composite[0]->EndParameter(), 2.0f);
  auto points = ObjectsOf<TSysObjectPoint>(model_);
  ASSERT_EQ(points.size(), 2u);
  // The matrix maps (x, y, z) to (10 - y, 20 + x, 30 + z), so the point (1, 0, 0) moves to (10,
  // 21, 30).
  EXPECT_FLOAT_EQ(points[0]->Position.X, 10.0f);
  EXPECT_FLOAT_EQ(points[0]->Position.Y, 21.0f);
  EXPECT_FLOAT_EQ(points[0]->Position.Z, 30.0f);
  const auto requests = sink_.Requests();
  // Both messages come from the last point, which names a display symbol and a matrix entry that
  // is really a line. Neither stops the import, and the point is still added.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Text, "IGES import error: Point display symbol not supported");
  EXPECT_EQ(requests[1].Text, "IGES import error: Referenced Transformation Matrix entity does not exist");
}

// Elements a single holds that take the point beyond one: the point had
// infinite bounds and the import reported success.
TEST_F(IGESImport, AMatrixThatMovesAnObjectBeyondFiniteCoordinatesIsRefused) {
  // 1E38 fits in a single, but times 10 it gives 1E39, beyond the largest single of about 3.4E38.
  // The check therefore has to look at the transformed object and not only at the matrix elements.
  EXPECT_EQ(Import({TEntity{124, {"124,1.E38,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;"}},
                    TEntity{116, {"116,10.,0.,0.;"}, 0, 0, 1}}),
            -1);
  EXPECT_NE(message_.find("transformation matrix (directory entry 1) of entity 116"), std::string::npos) << message_;
  // The same matrix with x = 1E-30 gives 1E8, which is finite, so a large element alone is no
  // reason to refuse the file.
  EXPECT_EQ(Import({TEntity{124, {"124,1.E38,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;"}},
                    TEntity{116, {"116,1.E-30,0.,0.;"}, 0, 0, 1}}),
            0)
      << message_;
}

// A file without entries, or none this reader takes, read as an empty model.
TEST_F(IGESImport, AFileThatGivesNoObjectIsAnError) {
  EXPECT_EQ(Import({}), -1);
  EXPECT_EQ(message_, "IGES import error: the file has no directory entries, nothing was read");
}

TEST_F(IGESImport, ErrorsEndTheImportWithTheirTextAndKeepEarlierObjects) {
  struct Case {
    TEntity Bad;
    const char* Text;
  };
  // The bad entity always becomes directory entry 3, which is why "102,1,3;" refers to itself.
  // Several rows carry huge counts in very short records: 100000 as both upper indices of a
  // surface would mean about 10^10 control points.
  const Case cases[] = {
      {TEntity{110, {"116,0.,0.,0.,1.,0.,0.;"}}, "Error: IGES Parameter section number (110) is wrong."},
      {TEntity{106, {"106,1,1,0.,0.,0.;"}, 12}, "Error: Wrong IP value for IGES entity 106, form 12"},
      {TEntity{110, {"110,0.,0.,0.,1.,0.;"}}, "end before its end point"},
      {TEntity{110, {"110,0.,0.,abc,1.,0.,0.;"}}, "'abc' is not a valid floating point value"},
      {TEntity{110, {"110,0.,0.,1e60,1.,0.,0.;"}}, "is not a valid IGES real of a single"},
      {TEntity{102, {"102,1,3;"}}, "entity 102 (directory entry 3) refers to itself"},
      {TEntity{102, {"102,x;"}}, "'x' is not a valid integer value"},
      {TEntity{126, {"126,1,3,0,0,1,0,0.,0.,0.,0.,1.,1.,1.,1.;"}}, "degree above its upper index"},
      {TEntity{126, {"126,2000000000,3,0,0,1,0,0.,1.;"}}, "end before its knots"},
      {TEntity{126, {"126,1,1,0,0,1,0,0.,1.,0.5,1.,1.,1.,0.,0.,0.,1.,1.,1.,0.,1.;"}}, "non-decreasing"},
      {TEntity{126, {"126,1,-1,0,0,1,0;"}}, "invalid degree (-1)"},
      {TEntity{120, {"120,1,1,0.,1.;"}}, "IGES Import error: Invalid axis for surface of revolution entity"},
      {TEntity{144, {"144,0,1,0,1;"}}, "IGES import error: Trimming curve must be CurveOnParametricSurface"},
      {TEntity{128, {"128,1,1,2,1,0,0,1,0,0;"}}, "degree above its upper index"},
      {TEntity{128, {"128,100000,100000,1,1,0,0,1,0,0;"}}, "more control points than a surface may hold"},
      {TEntity{128,
               {"128,1,1,1,1,0,0,1,0,0,0.,1.,0.,1.,0.,0.,1.,1.,1.,1.,1.,1.,",
                "0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,1.,0.,1.,0.,1.;"}},
       "knots must be finite and non-decreasing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // The cases share one model, so it is emptied before each run to make the object count below
    // belong to this case alone.
    model_.SysObjects->Clear();
    EXPECT_EQ(Import({TEntity{116, {"116,1.,2.,3.;"}}, c.Bad, TEntity{116, {"116,4.,5.,6.;"}}}), -1);
    EXPECT_NE(message_.find(c.Text), std::string::npos) << message_;
    // The points before and after the bad entity are both valid. A count of one shows that the
    // import stops at the error and does not go on to the later point.
    EXPECT_EQ(model_.SysObjects->ObjectCount, 1) << "the point read before stays";
  }
}

TEST_F(IGESImport, CyclesNestingAndMultiplyingReferencesAreBounded) {
  // Two composites naming each other.
  EXPECT_EQ(Import({TEntity{102, {"102,1,3;"}}, TEntity{102, {"102,1,1;"}, 0, 1}}), -1);
  EXPECT_NE(message_.find("refers to itself"), std::string::npos) << message_;
  // A chain deeper than the nesting bound.
  std::vector<TEntity> chain;
  // Composite k is entry 2k + 1 and names entry 2k + 3, and the last one names the line at entry
  // 161. Only the first is independent, so reading it descends through all 80 levels and passes
  // the limit of 64.
  for (int k = 0; k < 80; ++k)
    chain.push_back(TEntity{102, {"102,1," + std::to_string(2 * k + 3) + ";"}, 0, k ? 1 : 0});
  chain.push_back(TEntity{110, {"110,0.,0.,0.,1.,0.,0.;"}, 0, 1});
  EXPECT_EQ(Import(chain), -1);
  EXPECT_NE(message_.find("nested more than 64 deep"), std::string::npos) << message_;
  // Each level names the next twice: 2^40 objects from a small file.
  std::vector<TEntity> doubling;
  // Forty levels stay below the nesting limit and contain no cycle, so only a limit on the number
  // of objects can stop this file.
  for (int k = 0; k < 40; ++k) {
    const std::string next = std::to_string(2 * k + 3);
    doubling.push_back(TEntity{102, {"102,2," + next + "," + next + ";"}, 0, k ? 1 : 0});
  }
  doubling.push_back(TEntity{110, {"110,0.,0.,0.,1.,0.,0.;"}, 0, 1});
  EXPECT_EQ(Import(doubling), -1);
  EXPECT_NE(message_.find("too many objects"), std::string::npos) << message_;
}

TEST_F(IGESImport, RefusedFilesLeaveTheModel) {
  // This object is in the model before any import runs. The count of one at the end shows that
  // none of the refused files removed it or added to it.
  model_.SysObjects->Add(new TSysObjectPoint());
  TvoIGESImportComponentA c;
  // The preconditions are met one at a time on the same component: model, file name, existing
  // file. Each call must therefore stop at the next one that is still missing.
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
  c.OModel = &model_;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "No file name given for the IGES import");
  c.FileName = dir_.File("absent.igs");
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "The IGES import file " + dir_.File("absent.igs") + ", does not exist");
  EXPECT_EQ(Import({TEntity{116, {"116,1.,2.,3.;"}}}, "X,,;"), -1);
  EXPECT_NE(message_.find("global section begins"), std::string::npos);
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before Execute opens it.
  std::ofstream(dir_.File("junk.igs")) << "no IGES file at all\n";
  c.FileName = dir_.File("junk.igs");
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "IGES import error: the file has no global section");
  EXPECT_EQ(model_.SysObjects->ObjectCount, 1);
}

}  // namespace

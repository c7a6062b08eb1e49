// The implant case's data: the report of all transforms, byte for byte,
// and the three facet selections the following registrations work on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "registration/ImplantPostFixtures.h"
#include "scanproc/ymImplantRegistrationUnit.h"
#include "support/TempDir.h"

namespace {

// Checks TymImplantManager on two sides: the text SaveReport writes, and the facet selections it
// makes in a mesh. The test owns the registrations and hands the manager a pointer to their list;
// base centres and report follow from the registrations' transforms. Matrices are written row by
// row with the shift in the last column. A selection lives in bit 0 of the facets' flags, so each
// selecting call meets what the one before it left there.
TMatrix4x4f Rows(std::initializer_list<std::initializer_list<float>> rows) {
  TMatrix4x4f m{};
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    // The indexes simply count up, so at most four rows of four numbers fit; numbers left out stay
    // zero.
    for (float v : row) m[i][j++] = v;
    ++i;
  }
  return m;
}

std::string ReadAll(const std::string& name) {
  // Binary mode keeps the carriage returns, which the byte-for-byte comparison needs. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two cylinders: one shifted, one turned a quarter about Z; the cast scans
// a shift apart.
struct TTwoCylinders {
  // List holds the addresses of First and Second, and the manager is given that of List, so they
  // are declared in this order. The struct must not be copied: the copy's list would still point
  // at the first one's cylinders.
  TymImplantCylinderRegistration First, Second;
  std::vector<TymImplantCylinderRegistration*> List{&First, &Second};
  TymImplantManager Manager;
  TTwoCylinders() {
    posttest::MakePostModel(*Manager.CylinderModel);
    First.Transform = Rows({{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 1}});
    Second.Transform = Rows({{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 5}, {0, 0, 0, 1}});
    Manager.SetRegistrations(&List);
    // The 10 in x enters the base centres and the cylinders' Cast_superstructure blocks. The 0.5
    // in y below shows up in the last block alone; the 0.5 in cylinder 0's base centre is 2 - 1.5
    // instead.
    Manager.CastCylindersToCastSuperstructure = Rows({{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    Manager.SuperstructureToCastSuperstructure = Rows({{1, 0, 0, 0}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  }
};

// The figures follow from a model axis along +y and a base centre at (0, -1.5, 0). For cylinder 1
// the quarter turn takes that centre to (1.5, 0, 0), its own shift adds 5 in z and the cast shift
// 10 in x, which gives 11.5, 0, 5; the axis turns to -x. A zero printed with a minus sign would
// already break the match.
const char kTwoCylinderReport[] =
    "Directon of cylinder 0: 0.000000 1.000000 0.000000\r\n"
    "Base centre of cylinder 0: 11.000000 0.500000 3.000000\r\n"
    "\r\n"
    "Directon of cylinder 1: -1.000000 0.000000 0.000000\r\n"
    "Base centre of cylinder 1: 11.500000 0.000000 5.000000\r\n"
    "\r\n"
    "Cylinder 0 -> Cast_cylinders\r\n"
    "1.000000 0.000000 0.000000 1.000000\r\n"
    "0.000000 1.000000 0.000000 2.000000\r\n"
    "0.000000 0.000000 1.000000 3.000000\r\n"
    "0.000000 0.000000 0.000000 1.000000\r\n"
    "\r\n"
    "\r\n"
    "Cylinder 1 -> Cast_cylinders\r\n"
    "0.000000 -1.000000 0.000000 0.000000\r\n"
    "1.000000 0.000000 0.000000 0.000000\r\n"
    "0.000000 0.000000 1.000000 5.000000\r\n"
    "0.000000 0.000000 0.000000 1.000000\r\n"
    "\r\n"
    "\r\n"
    "Cylinder 0 -> Cast_superstructure\r\n"
    "1.000000 0.000000 0.000000 11.000000\r\n"
    "0.000000 1.000000 0.000000 2.000000\r\n"
    "0.000000 0.000000 1.000000 3.000000\r\n"
    "0.000000 0.000000 0.000000 1.000000\r\n"
    "\r\n"
    "\r\n"
    "Cylinder 1 -> Cast_superstructure\r\n"
    "0.000000 -1.000000 0.000000 10.000000\r\n"
    "1.000000 0.000000 0.000000 0.000000\r\n"
    "0.000000 0.000000 1.000000 5.000000\r\n"
    "0.000000 0.000000 0.000000 1.000000\r\n"
    "\r\n"
    "\r\n"
    "Cast_cylinders -> Cast_superstructure\r\n"
    "1.000000 0.000000 0.000000 10.000000\r\n"
    "0.000000 1.000000 0.000000 0.000000\r\n"
    "0.000000 0.000000 1.000000 0.000000\r\n"
    "0.000000 0.000000 0.000000 1.000000\r\n"
    "\r\n"
    "\r\n"
    "Superstructure -> Cast_superstructure\r\n"
    "1.000000 0.000000 0.000000 0.000000\r\n"
    "0.000000 1.000000 0.000000 0.500000\r\n"
    "0.000000 0.000000 1.000000 0.000000\r\n"
    "0.000000 0.000000 0.000000 1.000000\r\n"
    "\r\n"
    "\r\n";

}  // namespace

TEST(ImplantReport, TwoCylindersGiveTheExactTextAndASecondSaveTheNewTransforms) {
  TTempDir dir;
  TTwoCylinders c;
  const std::string name = dir.File("transforms.txt");
  {
    // The stream closes at the end of this block, so the old text is in the file before the report
    // is saved over it.
    std::ofstream old(name);
    old << "an older, longer report that must not leave a tail behind ......................";
  }
  ASSERT_TRUE(c.Manager.SaveReport(name));
  EXPECT_EQ(ReadAll(name), kTwoCylinderReport);
  // Changes the y shift from 2 to 7 without telling the manager. The next save must read it
  // afresh: the base centre moves to 7 - 1.5 = 5.5.
  c.First.Transform[1][3] = 7;
  ASSERT_TRUE(c.Manager.SaveReport(name));
  const std::string second = ReadAll(name);
  EXPECT_NE(second.find("Base centre of cylinder 0: 11.000000 5.500000 3.000000\r\n"), std::string::npos);
  EXPECT_NE(second.find("Cylinder 0 -> Cast_superstructure\r\n1.000000 0.000000 0.000000 11.000000\r\n"
                        "0.000000 1.000000 0.000000 7.000000\r\n"),
            std::string::npos);
}

// A report that cannot be written says so, and leaves no file behind.
TEST(ImplantReport, UnwritableFileIsReportedNotPassedOver) {
  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  TTwoCylinders c;
  // The folder does not exist, so the file cannot be created.
  const std::string name = dir.File("missing folder/transforms.txt");
  EXPECT_FALSE(c.Manager.SaveReport(name));
  // Asserted, because the next lines read the first request.
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.Requests()[0].Type, TMsgDlgType::mtError);
  EXPECT_NE(sink.Requests()[0].Text.find("The transform report could not be saved"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(name));
  // An empty directory also shows that the save did not create the missing folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

namespace {

int32_t Selected(TSysModel& m) {
  int32_t n = 0;
  for (TSysFacet* f : m.Facets) n += (f->Flags & 1u) != 0;
  return n;
}

}  // namespace

// The base centre is the CAD model's vertex centre carried by the
// registration; the selections around it on the implant cast.
TEST(ImplantSelections, NearAwayAndAboveTheBases) {
  posttest::TImplantCast cast(IdentityMatrix4x4f);
  TymImplantManager m;
  posttest::MakePostModel(*m.CylinderModel);
  TymImplantCylinderRegistration r;
  r.Transform = Rows({{1, 0, 0, -10}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  std::vector<TymImplantCylinderRegistration*> list{&r};
  m.SetRegistrations(&list);
  const TVector3f centre = m.GetBaseCentre(0);
  EXPECT_NEAR(centre.X, -10, 1e-3);
  EXPECT_NEAR(centre.Z, 0, 1e-3);

  const int32_t total = cast.Cast.Facets.Count;
  m.SelectNearBases(cast.Cast, 3);
  const int32_t near = Selected(cast.Cast);
  EXPECT_GT(near, 0);
  for (TSysFacet* f : cast.Cast.Facets)
    if (f->Flags & 1u) {
      // Whole search-cube cells are taken: nothing far from the centre.
      ASSERT_LT(VectorDistance3f(f->Vertex[0]->Position(), centre), 3 + 6);
    }
  // The other post is untouched.
  for (TSysFacet* f : cast.Cast.Facets)
    if (VectorDistance3f(f->Vertex[0]->Position(), cast.PostCentre[1]) < 2) {
      // No registration belongs to this post, so a selected facet here would mean that more was
      // taken than the bases in the list.
      ASSERT_EQ(f->Flags & 1u, 0u);
    }
  m.SelectAwayFromBases(cast.Cast, 3);
  // The near facets are still selected when the call starts. Getting total - near, not total,
  // shows that it clears them as well as selecting the rest.
  EXPECT_EQ(Selected(cast.Cast), total - near);

  // Above: the facets wholly higher than the point join; the rest keep
  // their flags, and a point over the whole cast adds nothing.
  for (TSysFacet* f : cast.Cast.Facets) f->Flags &= ~1u;
  TymImplantManager::SelectAbove(cast.Cast, {0, 6.5f, 0});
  int32_t above = 0;
  for (TSysFacet* f : cast.Cast.Facets) {
    // All three vertices must be strictly higher than 6.5; a facet that crosses the height stays
    // out.
    const bool high = f->Vertex[0]->Y > 6.5f && f->Vertex[1]->Y > 6.5f && f->Vertex[2]->Y > 6.5f;
    ASSERT_EQ((f->Flags & 1u) != 0, high);
    above += high;
  }
  EXPECT_GT(above, 0);
  TymImplantManager::SelectAbove(cast.Cast, {0, 100, 0});
  // The count stays as it was, not zero: a call that finds nothing leaves the earlier selection
  // standing.
  EXPECT_EQ(Selected(cast.Cast), above);

  // Without registrations nothing is near a base, so everything is away.
  std::vector<TymImplantCylinderRegistration*> none;
  m.SetRegistrations(&none);
  // The facets selected from above are still flagged here, so a count of zero shows that this call
  // starts by clearing, unlike SelectAbove.
  m.SelectNearBases(cast.Cast, 3);
  EXPECT_EQ(Selected(cast.Cast), 0);
  m.SelectAwayFromBases(cast.Cast, 3);
  EXPECT_EQ(Selected(cast.Cast), total);
}

// The ID tag form on a box shell: two picks and the third click that only grabs
// a point, the tag built between them (nothing in the shell edition), the
// points placed from a template transformation with rotation and offset
// (with and without a locking device), the missing-font failure and a
// normal user's error slot, and its record: 1032 bytes with an empty selection,
// version 3 against a byte image built from the layout's offsets, versions
// 1 and 2 built by hand, and the picks back after reopening.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/shell/qt/OIDTagFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "tests/hearing/qt/ShellFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

constexpr size_t kIDTagH = 288;

int32_t IDTagI32At(const std::vector<uint8_t>& file, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, &file[at], 4);
  return v;
}

void PutIDTag(std::vector<uint8_t>& b, size_t at, const void* data, size_t n) {
  if (b.size() < at + n) b.resize(at + n, 0);
  std::memcpy(&b[at], data, n);
}
template <class T>
void PutIDTagValue(std::vector<uint8_t>& b, size_t at, T v) {
  PutIDTag(b, at, &v, sizeof v);
}
void PutIDTagString(std::vector<uint8_t>& b, size_t at, const std::string& s) {
  PutIDTagValue<uint8_t>(b, at, static_cast<uint8_t>(s.size()));
  PutIDTag(b, at + 1, s.data(), s.size());
  if (b.size() < at + 256) b.resize(at + 256, 0);
}

// The file with the data of the record at Record replaced by Block (from H)
// and the version patched.
std::vector<uint8_t> IDTagWithRecordData(std::vector<uint8_t> file, size_t record, uint16_t version,
                                         const std::vector<uint8_t>& block) {
  const auto length = static_cast<size_t>(IDTagI32At(file, record + 2));
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(record + kIDTagH),
             file.begin() + static_cast<std::ptrdiff_t>(record + length));
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(record + kIDTagH), block.begin(), block.end());
  const auto patched = static_cast<uint32_t>(kIDTagH + block.size());
  std::memcpy(&file[record + 2], &patched, 4);
  std::memcpy(&file[record + 10], &version, 2);
  return file;
}

class IDTagFormTest : public shellformfix::TBoxShellDocumentTest {
 protected:
  void RegisterForms() override { RegisterIDTagForm(); }
  void SetUp() override {
    TBoxShellDocumentTest::SetUp();
    form = Insert<TOIDTagFeatureForm>(afOIDTag, model);
    ASSERT_NE(form, nullptr);
  }
  // Two points on the cavity's end walls, 12 mm apart along x, picked from
  // inside with rays tilted down.
  void PickTwo() {
    form->Rebuild();
    ASSERT_TRUE(form->PickRay({-4, 0, 0}, VectorNormalize3f({-1, 0, -0.5f}), {0, 0, -1}));
    ASSERT_TRUE(form->PickRay({4, 0, 0}, VectorNormalize3f({1, 0, -0.5f}), {0, 0, -1}));
  }
  TOIDTagFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(IDTagFormTest, TwoPicksBuildATagAndAThirdClickOnlyGrabs) {
  PickTwo();
  ASSERT_EQ(form->PickCount(), 2);
  const std::vector<TVector3f> points = form->PickPoints();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].X, -6, 1e-4);
  EXPECT_NEAR(points[1].X, 6, 1e-4);
  EXPECT_NEAR(points[0].Z, -1, 1e-4);
  // A click along the view direction near the first point grabs it; one
  // farther than 0.5 from both grabs nothing; neither adds a point.
  EXPECT_TRUE(form->PickRay({points[0].X + 0.3f, points[0].Y, 2}, {0, 0, -1}, {0, 0, -1}));
  EXPECT_EQ(form->PickCount(), 2);
  EXPECT_TRUE(form->IsDragged(0));
  EXPECT_FALSE(form->IsDragged(1));
  // Dragged along the wall: the point follows the ray.
  EXPECT_TRUE(form->DragRay({-4, 0, 0}, VectorNormalize3f({-1, 0, 0.5f})));
  EXPECT_NEAR(form->PickPoints()[0].Z, 1, 1e-4);
  EXPECT_NEAR(form->PickPoints()[0].X, -6, 1e-4);
  form->EndDrag();
  EXPECT_FALSE(form->IsDragged(0));
  EXPECT_FALSE(form->PickRay({points[0].X + 0.6f, points[0].Y, 2}, {0, 0, -1}, {0, 0, -1}));
  EXPECT_EQ(form->PickCount(), 2);

  form->EditText->setText(QStringLiteral("A1"));
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(form->HasCachedText());
  const int32_t tagged = form->GetOutputModel()->Facets.Count;
  EXPECT_GT(tagged, shell.Facets.Count);

  // The shell edition builds nothing.
  GlobalMordanaProperty().Edition = 1;
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
  GlobalMordanaProperty().Edition = 0;

  // Points closer than twice the transition length: no tag, no failure.
  form->PBSSTransitionLength->SetValue(6.5L);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
}

namespace {

// Where a ray from inside the cavity (12 x 6 x 6 about the origin) meets its
// walls.
TVector3d IDTagCavityHit(const TVector3d& a, const TVector3d& d) {
  const double bound[3] = {6, 3, 3};
  double t = 1e30;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(d[k]) > 1e-12) t = std::min(t, ((d[k] > 0 ? bound[k] : -bound[k]) - a[k]) / d[k]);
  return {a.X + t * d.X, a.Y + t * d.Y, a.Z + t * d.Z};
}

void ExpectIDTagNear(const TVector3d& got, const TVector3d& want, double tolerance, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " " << k;
}

}  // namespace

// The template turns x into y and moves by (1, 0.5, 0.25): the points lie
// where the rotated x axis through (0, Offset, 0) of the template meets the
// walls, worked out by hand for each rotation and offset, and the tag's up
// is the template's -z turned with it. With a locking device its anchor
// moves the axis and the device's centre is the template's point one above
// it.
TEST_F(IDTagFormTest, TemplateTransformationPlacesThePoints) {
  RegisterTransformForm();
  TSysModel other;
  geomfix::MakeBox(other, {-1, 0, -0.3f}, {1, 0.5f, 0.3f});
  other.RecalcNormals(nullptr, true, true);
  other.SaveToSTLFile(dir.File("device.stl"), nullptr);
  TFeatureTreeItem* device = OpenFile(dir.File("device.stl"));
  auto* transform = Insert<TOTransformFeatureForm>(afOTransform, device);
  ASSERT_NE(transform, nullptr);
  transform->Rebuild();
  TMatrix4x4f& t = transform->Operation().CurrentMatrix;
  t = IdentityMatrix4x4f;
  t[0] = {0, -1, 0, 1};
  t[1] = {1, 0, 0, 0.5f};
  t[2] = {0, 0, 1, 0.25f};
  form->ChBoxTransformation->click();
  EXPECT_TRUE(form->PBSSRotation->isEnabled());
  form->AddFeatureLink(transform->GetTreeItem());
  ASSERT_EQ(form->TemplateItem(), transform->GetTreeItem());
  EXPECT_EQ(form->ListBoxTransformationReference->count(), 1);

  struct TCase {
    double Rotation, Offset;
    bool Device;
  };
  for (const TCase c : {TCase{0, 0, false}, TCase{30, 0.5, false}, TCase{-40, -1, false}, TCase{30, 0.5, true}}) {
    SCOPED_TRACE(testing::Message() << c.Rotation << " " << c.Offset << " " << c.Device);
    if (c.Device) {
      form->AddFeatureLink(device);
      ASSERT_EQ(form->LockingItem(), device);
    }
    form->PBSSRotation->SetValue(static_cast<long double>(c.Rotation));
    form->PBSSOffset->SetValue(static_cast<long double>(c.Offset));
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    ASSERT_TRUE(form->GetLastPlacement().has_value());
    const TIDTagPlacement& p = *form->GetLastPlacement();
    // The device's anchor: x midway, 0.2 above its lowest y.
    const double my = c.Device ? 0.2 : 0;
    const double r = c.Rotation * 3.14159265358979323846 / 180, cr = std::cos(r), sr = std::sin(r);
    const TVector3d a{1 - (c.Offset + my), 0.5, 0.25}, d{0, cr, -sr};
    ExpectIDTagNear(p.P1, IDTagCavityHit(a, d), 2e-4, "P1");
    ExpectIDTagNear(p.P2, IDTagCavityHit(a, {0, -cr, sr}), 2e-4, "P2");
    ExpectIDTagNear(p.Frame.X, {0, -cr, sr}, 1e-5, "X");
    ExpectIDTagNear(p.Frame.N, {0, -sr, -cr}, 1e-5, "N");
    EXPECT_EQ(p.DevicePlaced, c.Device);
    if (c.Device) ExpectIDTagNear(p.Pc, {1 - (c.Offset + my + 1), 0.5, 0.25}, 1e-5, "Pc");
    // The two placing picks are gone again; the tag is there.
    EXPECT_EQ(form->Selection().Count, 0);
    EXPECT_GT(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
  }
  // Automatic placement off: no picks, no tag.
  form->ChBoxTransformation->click();
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_FALSE(form->GetLastPlacement().has_value());
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
}

TEST_F(IDTagFormTest, AMissingFontFailsWithTheRebuildsText) {
  PickTwo();
  TIDTagFont font = form->GetTagFont();
  font.Name = "No Such Font Family";
  form->SetTagFont(font);
  form->EditText->setText(QStringLiteral("A1"));
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(),
            "Unable to perform ID Tag (true type file not found (possibly due to wrong font information in the "
            "registry))");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
}

// A normal user gets the form's first error slot in place of the text, the
// form shown or not.
TEST_F(IDTagFormTest, ANormalUserSeesTheFirstErrorSlot) {
  PickTwo();
  GlobalMordanaProperty().UserLevel = 0;
  form->SetErrorKey("NoFont", 0);
  form->SetErrorHeader("The tag cannot be marked", 0);
  form->SetErrorDescription("Choose another font.", 0);
  TIDTagFont font = form->GetTagFont();
  font.Name = "No Such Font Family";
  form->SetTagFont(font);
  form->EditText->setText(QStringLiteral("A1"));
  messages.Clear();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "The tag cannot be marked\nChoose another font.");
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, shell.Facets.Count);
}

TEST_F(IDTagFormTest, Version3RecordMatchesItsLayout) {
  {
    const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
    const size_t at = editfix::RecordAt(file, 3, 33);
    ASSERT_GT(at, 0u);
    EXPECT_EQ(IDTagI32At(file, at + 2), 1032) << "an empty selection";
    EXPECT_EQ(IDTagI32At(file, at + 1024), 4);
  }
  form->ChBoxShowGauge->setChecked(false);
  form->ChBoxOnlySelected->setChecked(true);
  form->RadioBtnNegativeStamp->setChecked(true);
  form->ChBoxSurfaceNormal->setChecked(true);
  form->PBSSExtraLength->SetValue(0.35L);
  form->PBSSThickness->SetValue(0.45L);
  form->PBSSStickHeight->SetValue(0.3L);
  form->PBSSPlateHeight->SetValue(2.5L);
  form->PBSSTransitionLength->SetValue(0.55L);
  form->SpinEditSubDivisionText->SetValue(3);
  form->SpinEditTextDepth->SetValue(0.6L);
  form->SpinEditFontLayers->SetValue(4);
  form->ChBoxTransformation->setChecked(true);
  form->PBSSRotation->SetValue(-45);
  form->PBSSOffset->SetValue(1.25L);
  form->EditText->setText(QStringLiteral("AB-12"));
  TIDTagFont font;
  font.Charset = 0;
  font.Color = 0x123456;
  font.Height = -13;
  font.Name = "DejaVu Sans";
  font.PixelsPerInch = 96;
  font.Bold = true;
  font.StrikeOut = true;
  font.Size = 10;
  form->SetTagFont(font);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 33);
  ASSERT_GT(at, 0u);
  std::vector<uint8_t> want(1032 - kIDTagH, 0);
  const size_t h = 0;
  want[h + 0] = 0;
  want[h + 1] = 0;
  want[h + 2] = 1;
  want[h + 5] = 1;
  want[h + 6] = 1;
  PutIDTagValue<float>(want, h + 7, 0.35f);
  PutIDTagValue<float>(want, h + 11, 0.45f);
  PutIDTagValue<float>(want, h + 15, 0.3f);
  PutIDTagValue<float>(want, h + 19, 2.5f);
  PutIDTagValue<float>(want, h + 23, 0.55f);
  PutIDTagValue<int32_t>(want, h + 27, 3);
  PutIDTagValue<float>(want, h + 31, 0.6f);
  PutIDTagValue<int32_t>(want, h + 35, 4);
  want[h + 39] = 1;
  PutIDTagValue<float>(want, h + 40, -45.0f);
  PutIDTagValue<float>(want, h + 44, 1.25f);
  PutIDTagString(want, h + 52, "AB-12");
  // The default view direction and surface normal, (0, 0, 1).
  PutIDTagValue<float>(want, h + 316, 1.0f);
  PutIDTagValue<float>(want, h + 328, 1.0f);
  PutIDTagValue<int16_t>(want, h + 332, 0);
  PutIDTagValue<int32_t>(want, h + 334, 0x123456);
  PutIDTagValue<int32_t>(want, h + 338, -13);
  PutIDTagString(want, h + 342, "DejaVu Sans");
  PutIDTagValue<int32_t>(want, h + 598, 96);
  want[h + 602] = 1;
  want[h + 605] = 1;
  PutIDTagValue<int32_t>(want, h + 606, 10);
  PutIDTagValue<int32_t>(want, 1024 - kIDTagH, 4);
  ASSERT_EQ(IDTagI32At(file, at + 2), 1032);
  const std::vector<uint8_t> got(file.begin() + static_cast<std::ptrdiff_t>(at + kIDTagH),
                                 file.begin() + static_cast<std::ptrdiff_t>(at + 1032));
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "byte H+" << i;

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOIDTagFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->RadioBtnNegativeStamp->isChecked());
  EXPECT_FLOAT_EQ(float(again->PBSSOffset->GetValue()), 1.25f);
  EXPECT_EQ(again->EditText->text().toStdString(), "AB-12");
  EXPECT_TRUE(again->GetTagFont().Bold);
  EXPECT_FALSE(again->GetTagFont().Italic);
  EXPECT_TRUE(again->GetTagFont().StrikeOut);
  EXPECT_EQ(again->GetTagFont().Color, 0x123456);
}

TEST_F(IDTagFormTest, PicksComeBackAfterReopening) {
  PickTwo();
  form->Rebuild();
  const std::vector<TVector3f> points = form->PickPoints();
  const int32_t facets = form->GetOutputModel()->Facets.Count;
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 33);
  ASSERT_GT(at, 0u);
  const int32_t s = IDTagI32At(file, at + 1024);
  EXPECT_GT(s, 4);
  EXPECT_EQ(IDTagI32At(file, at + 2), 1028 + s);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOIDTagFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->PickCount(), 2);
  again->Rebuild();
  ASSERT_TRUE(again->GetRebuildSucceeded()) << messages.LastText();
  const std::vector<TVector3f> read = again->PickPoints();
  ASSERT_EQ(read.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(read[i].X, points[i].X, 1e-5);
  EXPECT_EQ(again->GetOutputModel()->Facets.Count, facets);
  again->show();
  again->TC1->setCurrentIndex(2);
  editfix::SaveShot(*again, "id-tag-form-advanced.png");
  again->TC1->setCurrentIndex(0);
  editfix::SaveShot(*again, "id-tag-form.png");
  again->hide();
}

TEST_F(IDTagFormTest, OlderVersionsReadIntoTheControls) {
  PickTwo();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 33);
  ASSERT_GT(at, 0u);
  const auto s = static_cast<size_t>(IDTagI32At(file, at + 1024));
  const std::vector<uint8_t> selection(file.begin() + static_cast<std::ptrdiff_t>(at + 1024),
                                       file.begin() + static_cast<std::ptrdiff_t>(at + 1028 + s));
  for (const uint16_t version : {1, 2}) {
    SCOPED_TRACE(version);
    std::vector<uint8_t> block;
    block.resize(8, 0);
    block[2] = 1;  // only selected
    block[4] = 1;  // positive stamp
    PutIDTagValue<float>(block, 7, 0.3f);
    PutIDTagValue<float>(block, 19, 3.0f);
    PutIDTagValue<int32_t>(block, 27, 5);
    PutIDTagValue<int32_t>(block, 35, 6);
    PutIDTagString(block, 52, "OLD 7");
    if (version == 2) {
      PutIDTagString(block, 342, "DejaVu Serif");
      PutIDTagValue<uint8_t>(block, 603, 1);  // italic
      PutIDTagValue<int32_t>(block, 606, 12);
    }
    const size_t sizeAt = (version == 1 ? 768 : 1024) - kIDTagH;
    block.resize(sizeAt, 0);
    block.insert(block.end(), selection.begin(), selection.end());
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, IDTagWithRecordData(file, at, version, block), GlobalMordanaProperty(), "test")
                    .Complete);
    auto* f = editfix::FirstFormOf<TOIDTagFeatureForm>(back);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->RadioBtnPositiveStamp->isChecked());
    EXPECT_FALSE(f->RadioBtnTrough->isChecked());
    EXPECT_FLOAT_EQ(float(f->PBSSExtraLength->GetValue()), 0.3f);
    EXPECT_FLOAT_EQ(float(f->PBSSPlateHeight->GetValue()), 3.0f);
    EXPECT_EQ(f->SpinEditSubDivisionText->GetValue(), 5);
    EXPECT_EQ(f->SpinEditFontLayers->GetValue(), 6);
    EXPECT_EQ(f->EditText->text().toStdString(), "OLD 7");
    EXPECT_EQ(f->PickCount(), 2);
    EXPECT_EQ(f->GetTagFont().Name, version == 2 ? "DejaVu Serif" : "DejaVu Sans");
    EXPECT_EQ(f->GetTagFont().Italic, version == 2);
    EXPECT_FALSE(f->GetTagFont().Bold);
  }
  // A selection size beyond the record is refused, not read past.
  std::vector<uint8_t> bad(1024 - kIDTagH, 0);
  PutIDTagValue<int32_t>(bad, 1024 - kIDTagH, 1 << 20);
  TAssyForm back;
  back.InitFeatureTree();
  EXPECT_FALSE(
      ReadTreeFileBytes(back, IDTagWithRecordData(file, at, 3, bad), GlobalMordanaProperty(), "test").Complete);
}

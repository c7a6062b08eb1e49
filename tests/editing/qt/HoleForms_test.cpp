// The Hole Close, close-holes and extend-holes forms as features in a
// document: their labels on show and after a rebuild, the scan selection
// handler of mode 4, the enabling rules, their failures, their records (the
// five stored rays, the older blocks) and a picture of each form.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editing/OperationFixtures.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OCloseHolesFeatureFormUnit.h"
#include "editing/qt/OExtendHolesFeatureFormUnit.h"
#include "editing/qt/OSplineCloseFeatureFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/qt/qeScanSelectionHandlerComponentA.h"
#include "view/qt/ValueEdits.h"

namespace {

// HoleCentre and the small-holed sphere share this radius, so a computed centre lies on the
// surface being cut. The mode 4 test also projects its aiming point back to it.
constexpr float kHoleFormsRadius = 10.0f;

std::string Text(const QLabel* label) { return label->text().toStdString(); }

// i runs from 0 to 4, one for each of the five points asked for; the index is not checked here.
TVector3f HoleCentre(int i) { return VectorScale3f(holefix::SpherePoints(5)[i], kHoleFormsRadius); }

// The ray starts at three times p and points back through p to the coordinate origin: for p = (10,
// 0, 0) it starts at (30, 0, 0) and runs along (-1, 0, 0). On a sphere about the origin it
// therefore meets the near side first. p must not be the zero vector, which has no direction to
// normalize.
void HoleFormsRayAt(const TVector3f& p, TVector3f& origin, TVector3f& direction) {
  origin = VectorScale3f(p, 3.0f);
  direction = VectorNormalize3f(VectorScale3f(p, -1.0f));
}

// Fixture for the three forms. Each test opens a mesh through one of the Open functions, inserts a
// form on that item and drives its controls directly. The document, the temporary directory and
// the message recorder come from the base class.
class HoleForms : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The kinds are registered before the base set-up, so they are already known to whatever that
    // builds.
    RegisterSplineCloseForm();
    RegisterCloseHolesForm();
    RegisterExtendHolesForm();
    TDocumentFormTest::SetUp();
  }
  // The model goes through an STL file, so the document reads its own mesh and the caller's model
  // may be a local that ends with the call. A second Open with the same name in one test writes
  // over the first file.
  TFeatureTreeItem* Open(TSysModel& model, const std::string& name = "holed.stl") {
    model.SaveToSTLFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  }
  TFeatureTreeItem* OpenHoledSphere() {
    TSysModel m;
    holefix::MakeHoledSphere(m, 5, 0.6f);
    return Open(m);
  }
  // Holes of a few facets each, as the corner closer takes them.
  TFeatureTreeItem* OpenSmallHoledSphere() {
    TSysModel m;
    holefix::MakeRoundSphere(m, 4, kHoleFormsRadius);
    m.BuildVertexFacetLinks(true);
    // The five sizes differ, 0.6, 0.85, 1.1, 1.35 and 1.6, and grow with the index.
    for (int i = 0; i < 5; ++i) holefix::CutHole(m, HoleCentre(i), 0.6f + 0.25f * i);
    return Open(m);
  }
  // The document saved with Kind's records written as the older fixed block
  // of Version (Fields in a block of BlockSize bytes), read back into Back
  // with the form's own record handler registered again by Register: the
  // first form of the kind there, nil when the read failed.
  template <class T>
  T* ReadBackOlder(TAssyFeature kind, uint16_t version, int32_t blockSize, std::vector<TFixedField> fields,
                   void (*Register)(), TAssyForm& back) {
    TFixedRecordLayout layout;
    layout.Kind = kind;
    layout.WriteVersion = version;
    layout.BlockSize = blockSize;
    layout.Fields = std::move(fields);
    // From here until Register runs, the kind is written by this temporary layout. The document
    // must already hold a form of the kind, or the file has no such record to read back.
    RegisterTreeFileKind(kind, FixedRecord(layout));
    const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
    // This has to stand between the write and the read. Earlier, the file would carry the form's
    // current block; later, the temporary layout would do the reading and the form's own handling
    // of the older version would go untested.
    Register();
    back.InitFeatureTree();
    if (!ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete) return nullptr;
    return editfix::FirstFormOf<T>(back);
  }
  // Opens the form through the document's own editing path instead of calling show on the widget,
  // and hands it back so that the call can wrap Insert.
  template <class T>
  T* Show(T* form) {
    doc.EditItem(form->GetTreeItem());
    EXPECT_TRUE(form->isVisible());
    return form;
  }
};

// The record of the first item of Kind in a tree file: its start.
size_t RecordOf(const std::vector<uint8_t>& file, uint16_t group, uint16_t code) {
  // Records start at byte 512 and are chained by their length, which counts the header too. The
  // header is little-endian: the length at +2, the group at +6, the code at +8. The loop asks for
  // 12 bytes so that the version at +10 and +11, which callers read or patch, is inside the file
  // as well.
  size_t at = 512;
  while (at + 12 <= file.size()) {
    // The top byte is widened to unsigned before the shift, since a value of 128 or more moved up
    // by 24 bits does not fit a signed int.
    const uint32_t length = file[at + 2] | file[at + 3] << 8 | file[at + 4] << 16 | uint32_t{file[at + 5]} << 24;
    const uint16_t g = file[at + 6] | file[at + 7] << 8, k = file[at + 8] | file[at + 9] << 8;
    if (g == group && k == code) return at;
    // A zero length would leave the position where it is and the loop would never end.
    if (length == 0) break;
    at += length;
  }
  // Zero cannot be a real position, as the first record is at 512, so callers test for a result
  // above 0.
  return 0;
}

// Reads little-endian: the bytes 05 00 00 00 give 5, and FF FF FF FF give -1. The caller makes
// sure that four bytes follow the position.
int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24);
}

// A field of an older fixed block that writes one value, for records the
// program no longer writes.
TFixedField constant(int32_t offset, TFixedFieldType type, double value) {
  TFixedField f;
  f.Offset = offset;
  f.Type = type;
  // Both members are filled, so one helper serves integer, boolean and floating fields: 7.5 gives
  // Int 7 and Float 7.5. The value is captured by copy because the layout calls this long after
  // the helper has returned.
  f.Get = [value](TFeatureTreeItem&, const TTreeFileWriteContext&) {
    TFixedFieldValue v;
    v.Int = static_cast<int64_t>(value);
    v.Float = value;
    return v;
  };
  return f;
}

}  // namespace

// Compares the labels before and after Apply, then checks that a rebuild of the hidden form
// repeats the applied mesh. Four of the five boundaries are selected by default, which is why
// exactly one is left open afterwards.
TEST_F(HoleForms, HoleCloseShowsTheStatisticsAndTheShareItAdded) {
  auto* form = Show(Insert<TOSplineCloseFeatureForm>(afOSplineClose, OpenHoledSphere()));
  EXPECT_EQ(form->windowTitle().toStdString(), "Hole Close Feature");
  EXPECT_EQ(form->ComboBoxType->currentIndex(), 0);
  EXPECT_FALSE(form->LabelBoundaryCount->isHidden());
  EXPECT_EQ(Text(form->LabelBoundaryCount), "Boundary count: 5");
  EXPECT_EQ(Text(form->LabelBoundariesSelected), "Boundaries selected: 4");
  EXPECT_EQ(Text(form->LabelShortBoundaries1), "Short boundaries: 0");
  EXPECT_EQ(Text(form->LabelPercentageClosed), "Percentage Closed: 0");
  EXPECT_TRUE(form->GroupBoxSplineSettings->isVisibleTo(form));
  EXPECT_FALSE(form->GroupBoxRBFSettings->isVisibleTo(form));
  editfix::SaveShot(*form, "hole-close-form.png");

  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The share is a fraction, shown as a whole percentage: 0.123 reads as 12. The lower bound that
  // follows keeps a label stuck at 0 from passing.
  const int32_t shown = static_cast<int32_t>(std::nearbyint(form->PercentageClosed() * 100));
  EXPECT_GT(shown, 5);
  EXPECT_EQ(Text(form->LabelPercentageClosed), "Percentage Closed: " + std::to_string(shown));
  TSysModel& out = *form->GetOutputModel();
  // The links are built anew on the output before its boundaries are counted; the other tests here
  // do the same with each rebuilt mesh.
  out.BuildVertexFacetLinks(true);
  EXPECT_EQ(holefix::BoundaryCount(out), 1);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  // Apply runs with the form locked (every control disabled for a while):
  // the closure steps still count as on, so the tree's hidden rebuild gives
  // the same mesh.
  const int32_t applied = out.Facets.Count;
  form->hide();
  form->Rebuild();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, applied);
}

// Runs mode 4 twice on the same form: first with no handler, where the selection falls back to
// every vertex, then with a painted handler that narrows it to one hole.
TEST_F(HoleForms, HoleCloseModeFourTakesTheScanHandlersSelection) {
  auto* form = Insert<TOSplineCloseFeatureForm>(afOSplineClose, OpenHoledSphere());
  form->ComboBoxType->setCurrentIndex(4);
  Show(form);
  // Without a handler: every vertex, and the user is told.
  EXPECT_EQ(Text(form->LabelBoundariesSelected), "Boundaries selected: 4");
  EXPECT_EQ(messages.LastText(), "No selection is defined. All vertices are selected.");

  // The scan form's handler holds one paint stroke over the rim of hole 1.
  TSysModel& input = *form->GetInputModel();
  input.BuildVertexFacetLinks(true);
  // The returned count is not used. The call comes ahead of the search for the nearest boundary
  // and should stay there.
  holefix::BoundaryCount(input);
  TSysEdgeVertexPtrList* rim = nullptr;
  FindBoundaryNearestPoint(&input, rim, HoleCentre(1));
  ASSERT_NE(rim, nullptr);
  TSysModel scratch;
  // The handler gets a copy as its second model, so the form's own input is not the mesh handed
  // over as the output.
  scratch.Assign(input);
  TqeScanSelectionHandlerComponentA handler;
  handler.SetSelectionIModel(&input);
  handler.SetSelectionOModel(&scratch);
  TVector3f o, d;
  // Aimed just outside the rim, on the surface.
  const TVector3f first = rim->First->Vertex->Position();
  // The first rim vertex is pushed away from the hole's centre by 15 percent of its distance, then
  // projected back to the sphere's radius. With the vertex 4 units from the centre, that is 0.6
  // units outward. A ray aimed at the centre itself would pass through the opening and find no
  // surface on the near side.
  HoleFormsRayAt(
      VectorScale3f(VectorNormalize3f(VectorAdd3f(first, VectorScale3f(VectorSub3f(first, HoleCentre(1)), 0.15f))),
                    kHoleFormsRadius),
      o, d);
  handler.SelectionComponent().MarkPaint(false, o, d, 1.5f, ssaef_Facets);
  form->SetSelectionHandler(&handler);
  // Drops the notice of the run without a handler, so that the count checked below covers the
  // statistics made with it.
  messages.Clear();
  form->ShowBoundaryStatistics();
  EXPECT_EQ(Text(form->LabelBoundariesSelected), "Boundaries selected: 1");
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel& out = *form->GetOutputModel();
  out.BuildVertexFacetLinks(true);
  EXPECT_EQ(holefix::BoundaryCount(out), 4) << "only the hole under the stroke is closed";
  // The handler and the scratch model are locals of this test, while the form belongs to the
  // document and outlives them. The pointer is taken back before they are destroyed.
  form->SetSelectionHandler(nullptr);
}

// Walks through the boxes one click at a time, so each check depends on the state that the earlier
// clicks left. The settings count a step only when its box is both checked and enabled.
TEST_F(HoleForms, HoleCloseEnablingFollowsTheBoxes) {
  auto* form = Insert<TOSplineCloseFeatureForm>(afOSplineClose, OpenHoledSphere());
  EXPECT_TRUE(form->Settings().ExtendSelection);
  // Gap closing is on by default, so this click turns it off and disables the steps that depend on
  // it.
  form->ChBoxCloseGap->click();
  EXPECT_FALSE(form->ChBoxDecimate->isEnabled());
  EXPECT_FALSE(form->ChBoxRefine->isEnabled());
  EXPECT_FALSE(form->EditExtendSelection->isEnabled());
  EXPECT_FALSE(form->EditDecimatePercentage->isEnabled());
  TSplineCloseSettings s = form->Settings();
  EXPECT_FALSE(s.ConnectBoundaries);
  EXPECT_FALSE(s.ExtendSelection);
  EXPECT_FALSE(s.DecimateSelection) << "checked but disabled";
  EXPECT_FALSE(s.RefineSelection);
  // Turns gap closing on again, and the next two clicks turn decimation and refinement off. The
  // extension stays disabled although the gap box itself is checked.
  form->ChBoxCloseGap->click();
  form->ChBoxDecimate->click();
  form->ChBoxRefine->click();
  EXPECT_FALSE(form->EditExtendSelection->isEnabled()) << "no closure step left to extend";
  form->ChBoxSmooth->click();
  EXPECT_FALSE(form->EditSmoothWindow->isEnabled());
  form->ChBoxAutomaticEdgeLengthCalc->click();
  EXPECT_FALSE(form->EditEdgeLength->isEnabled());
  form->ComboBoxMethodSelect->setCurrentIndex(1);
  EXPECT_FALSE(form->GroupBoxSplineSettings->isVisibleTo(form));
  EXPECT_TRUE(form->GroupBoxRBFSettings->isVisibleTo(form));
  // The form must be on show from here on, because isVisible is true only when the parents are
  // visible too. The group boxes above are tested with isVisibleTo, which works on a hidden form.
  Show(form);
  form->TC1->setCurrentIndex(2);
  EXPECT_TRUE(form->PanelAdvanced->isVisible());
  editfix::SaveShot(*form, "hole-close-form-advanced.png");
  form->TC1->setCurrentIndex(0);
  EXPECT_FALSE(form->PanelAdvanced->isVisible());
}

// Gives the operation more rays than the record keeps, then checks the bytes written, the form
// read back, and a second save of that form.
TEST_F(HoleForms, HoleCloseRecordKeepsFiveRaysAndSaysSoOfTheRest) {
  auto* form = Insert<TOSplineCloseFeatureForm>(afOSplineClose, OpenHoledSphere());
  form->ComboBoxType->setCurrentIndex(2);
  form->ChBoxCloseGap->click();
  form->EditMinBoundaryLength->SetValue(3.5);
  TOSplineCloseOperation& op = form->Operation();
  // No Apply runs in this test, so the form's settings are copied into the operation by hand.
  op.Settings = form->Settings();
  for (int i = 0; i < 8; ++i) {
    // The X coordinate carries the ray's number, so the read-back can tell that the first five
    // were kept, and in order.
    TVector3f o{static_cast<float>(i), 1, 2}, d{0, 0, -1};
    ASSERT_TRUE(op.AddRay(o, d));
  }
  op.Mode = 2;
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_NE(messages.LastText().find("3 of the 8 clicked holes are not stored"), std::string::npos)
      << messages.LastText();
  const size_t record = RecordOf(file, 3, 27);
  ASSERT_GT(record, 0u);
  const size_t length = static_cast<size_t>(I32At(file, record + 2));
  EXPECT_EQ(file[record + 10], 5) << "version 5";
  // The block is located from the end of the record: it is the last 560 bytes, with the count at
  // byte 48 of it.
  EXPECT_EQ(I32At(file, record + length - 560 + 48), 5) << "the count in the block";

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* f = editfix::FirstFormOf<TOSplineCloseFeatureForm>(back);
  ASSERT_NE(f, nullptr);
  const TOSplineCloseOperation& r = f->Operation();
  EXPECT_EQ(r.PointCount, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.BoundaryPoints[i].X, static_cast<float>(i));
  EXPECT_TRUE(r.RaySet);
  EXPECT_FALSE(r.RectangleSet);
  EXPECT_EQ(r.Mode, 2);
  EXPECT_EQ(f->ComboBoxType->currentIndex(), 2);
  EXPECT_FALSE(f->ChBoxCloseGap->isChecked());
  EXPECT_FALSE(f->EditExtendSelection->isEnabled()) << "the enabled state follows the boxes read";
  EXPECT_FALSE(f->ChBoxDecimate->isEnabled());
  EXPECT_NEAR(f->EditMinBoundaryLength->GetValue(), 3.5, 1e-6);
  messages.Clear();
  // The operation is a reference into the form still in the document, so lowering its count to
  // five makes both documents hold the same rays. The two files must then match, and with nothing
  // left out neither save may give a message.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), [&] {
    // The reread form keeps five: written again, nothing more is lost.
    op.PointCount = 5;
    return BuildTreeFile(doc, GlobalMordanaProperty());
  }());
  EXPECT_EQ(messages.Count(), 0u);

  // Two rays: the count 2, the other slots zero.
  op.PointCount = 2;
  const std::vector<uint8_t> two = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = RecordOf(two, 3, 27);
  const size_t block = at + static_cast<size_t>(I32At(two, at + 2)) - 560;
  EXPECT_EQ(I32At(two, block + 48), 2);
  // The points start at byte 52 with 12 bytes each, so two of them end at 76. The list has room
  // for 21, 252 bytes, and ends at 304.
  for (size_t b = block + 52 + 24; b < block + 304; ++b) ASSERT_EQ(two[b], 0) << "slot byte " << b - block;
}

TEST_F(HoleForms, HoleCloseReadsAnOlderFixedBlock) {
  Insert<TOSplineCloseFeatureForm>(afOSplineClose, OpenHoledSphere());
  using T = TFixedFieldType;
  // Version 3: the boundary threshold at 40, one ray, the rectangle flag,
  // mode 1.
  TAssyForm back;
  // The first direction is at 352, which is 100 plus 21 point slots of 12 bytes. The stored count
  // of 9 is above the limit of five on purpose, to show that the reader cuts it down.
  auto* f = ReadBackOlder<TOSplineCloseFeatureForm>(
      afOSplineClose, 3, 612,
      {constant(3, T::Bool, 0), constant(4, T::Bool, 0), constant(24, T::Int32, 4), constant(40, T::Single, 7.5),
       constant(44, T::Bool, 0), constant(96, T::Int32, 9), constant(100, T::Single, 1.5), constant(352, T::Single, -1),
       constant(604, T::Byte, 1), constant(606, T::Byte, 1), constant(608, T::Int32, 1)},
      RegisterSplineCloseForm, back);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->ChBoxSmooth->isChecked());
  EXPECT_FALSE(f->EditSmoothWindow->isEnabled());
  EXPECT_FALSE(f->ChBoxCloseGap->isChecked());
  EXPECT_FALSE(f->ChBoxRefine->isEnabled());
  EXPECT_EQ(f->EditExtendSelection->GetValue(), 4);
  EXPECT_FALSE(f->EditExtendSelection->isEnabled()) << "stored as disabled";
  EXPECT_NEAR(f->EditMinBoundaryLength->GetValue(), 7.5, 1e-6);
  EXPECT_FALSE(f->ChBoxStrongWeighting->isChecked());
  EXPECT_EQ(f->ComboBoxType->currentIndex(), 1);
  const TOSplineCloseOperation& r = f->Operation();
  EXPECT_EQ(r.PointCount, 5) << "at most five, whatever the count says";
  EXPECT_EQ(r.BoundaryPoints[0].X, 1.5f);
  EXPECT_EQ(r.RayDirections[0].X, -1.0f);
  EXPECT_TRUE(r.RaySet);
  EXPECT_EQ(r.Mode, 1);
}

// A record block of an older version written byte by byte, as the older
// program laid it out.
struct TOlderBlock {
  std::vector<uint8_t> bytes;
  // The block starts as zeros, so a field that a test does not set reads as 0 or false.
  explicit TOlderBlock(size_t size) : bytes(size, 0) {}
  // The checked access throws when an offset lies beyond the block, so a wrong entry in a layout
  // table stops the test instead of writing over other memory.
  void U8(size_t at, uint8_t v) { bytes.at(at) = v; }
  void I32(size_t at, int32_t v) {
    // Writes the lowest byte first. The shift is done on the unsigned value, so a negative number
    // keeps its bit pattern.
    for (int k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
  }
  void F32(size_t at, float v) {
    uint32_t u;
    // Copies the bits without converting the number: 1.0 becomes 3F800000 in hexadecimal and is
    // stored as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    I32(at, static_cast<int32_t>(u));
  }
};

// File with the data of the record at Record replaced by Block, its length
// and version patched.
std::vector<uint8_t> WithRecordData(std::vector<uint8_t> file, size_t record, uint16_t version,
                                    const std::vector<uint8_t>& block) {
  // The stored length covers header and data, so the old block runs from the data offset to the
  // record's end. The file is taken by value, which leaves the caller's bytes untouched for the
  // next case.
  const size_t length = static_cast<size_t>(I32At(file, record + 2));
  const auto data = static_cast<size_t>(kTreeFileDataOffset);
  file.erase(file.begin() + static_cast<std::ptrdiff_t>(record + data),
             file.begin() + static_cast<std::ptrdiff_t>(record + length));
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(record + data), block.begin(), block.end());
  // The new length is the header plus the new block, for example the data offset plus 96. Records
  // after this one move with the change in size, and a walk by lengths still reaches them.
  const auto patched = static_cast<uint32_t>(data + block.size());
  for (int k = 0; k < 4; ++k) file[record + 2 + k] = static_cast<uint8_t>(patched >> (8 * k));
  file[record + 10] = static_cast<uint8_t>(version);
  file[record + 11] = static_cast<uint8_t>(version >> 8);
  return file;
}

// One saved file serves every case: its record is given a hand-made block of an older version and
// read into a new tree. Each field is then compared with the value written, or with the default
// where that version has no such field.
TEST_F(HoleForms, HoleCloseReadsVersionsOneTwoAndFourFieldByField) {
  struct TCase {
    uint16_t version;
    size_t size;
    // Where the layout puts the fields that move between versions; -1 for
    // none.
    int strong, minLength, view, count, lists, state, type, iterations;
    bool extendEnabled;
  };
  // The offsets follow from the sizes. In version 4 the view takes 48 bytes from 48 to 96, the
  // count follows, and two lists of 252 bytes from 100 end at 604, where the state bytes begin.
  // Version 1 goes straight from the view, 44 to 92, to the state. Offset 40 holds the strong
  // weighting in versions 1 and 2 but the minimum length in version 4.
  const TCase cases[] = {{1, 96, 40, -1, 44, -1, -1, 92, -1, -1, true},
                         {2, 608, 40, -1, 44, 92, 96, 600, 604, -1, false},
                         {4, 616, 44, 40, 48, 96, 100, 604, 608, 612, true}};
  auto* form = Insert<TOSplineCloseFeatureForm>(afOSplineClose, OpenHoledSphere());
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t record = RecordOf(file, 3, 27);
  ASSERT_GT(record, 0u);
  // The form's defaults, which every value below differs from.
  ASSERT_FALSE(form->ChBoxKeyFeature->isChecked());
  // These checks guard the test itself: if a default changed to equal the stored value, a field
  // that the reader ignored would pass unnoticed.
  ASSERT_TRUE(form->ChBoxShowGauge->isChecked() && form->ChBoxSmooth->isChecked() &&
              form->ChBoxStrongWeighting->isChecked() && form->CheckBoxSkipLargest->isChecked());
  ASSERT_FALSE(form->ChBoxSmoothGap->isChecked());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.version);
    TOlderBlock b(c.size);
    // Key feature, gauge off, only selected; smoothing off, gap closing and
    // its smoothing on, no decimation before refining, refine off,
    // decimate on.
    const std::pair<size_t, uint8_t> bools[] = {{0, 1}, {1, 0},  {2, 1},  {3, 0},  {4, 1},
                                                {5, 1}, {12, 0}, {13, 0}, {14, 1}, {28, 0}};
    for (const auto& [at, v] : bools) b.U8(at, v);
    // The five whole numbers, 17, 40, 6, 7 and 55, all differ, so a reader that mixed up two
    // offsets would fail a check.
    b.I32(8, 17);
    b.I32(16, 40);
    b.U8(20, c.extendEnabled ? 1 : 0);
    b.I32(24, 6);
    b.I32(32, 7);
    b.I32(36, 55);
    b.U8(static_cast<size_t>(c.strong), 0);
    if (c.minLength >= 0) b.F32(static_cast<size_t>(c.minLength), 7.25f);
    for (int i = 0; i < 12; ++i) b.F32(static_cast<size_t>(c.view + 4 * i), 0.5f + static_cast<float>(i));
    if (c.count >= 0) {
      // All 21 slots are filled but the count says 3, and the reader must follow the count.
      b.I32(static_cast<size_t>(c.count), 3);
      for (int i = 0; i < 21; ++i)
        for (int k = 0; k < 3; ++k) {
          // Each coordinate names its own place: the second point is (20, 21, 22). The matching
          // direction lies 252 bytes further on and is (0, 0, -1) throughout.
          b.F32(static_cast<size_t>(c.lists + 12 * i + 4 * k), static_cast<float>(10 * (i + 1) + k));
          b.F32(static_cast<size_t>(c.lists + 252 + 12 * i + 4 * k), k == 2 ? -1.0f : 0.0f);
        }
    }
    // Three bytes in a row: the ray flag, the rectangle flag and the mode.
    b.U8(static_cast<size_t>(c.state), 1);
    b.U8(static_cast<size_t>(c.state + 1), 1);
    b.U8(static_cast<size_t>(c.state + 2), 2);
    if (c.type >= 0) b.I32(static_cast<size_t>(c.type), 3);
    if (c.iterations >= 0) b.I32(static_cast<size_t>(c.iterations), 4);

    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(
        ReadTreeFileBytes(back, WithRecordData(file, record, c.version, b.bytes), GlobalMordanaProperty(), "test")
            .Complete);
    auto* f = editfix::FirstFormOf<TOSplineCloseFeatureForm>(back);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->ChBoxKeyFeature->isChecked());
    EXPECT_FALSE(f->ChBoxShowGauge->isChecked());
    EXPECT_TRUE(f->ChBoxOnlySelected->isChecked());
    EXPECT_FALSE(f->ChBoxSmooth->isChecked());
    EXPECT_TRUE(f->ChBoxCloseGap->isChecked());
    EXPECT_TRUE(f->ChBoxSmoothGap->isChecked());
    EXPECT_FALSE(f->ChBoxDecimateBeforeRefine->isChecked());
    EXPECT_FALSE(f->ChBoxRefine->isChecked());
    EXPECT_TRUE(f->ChBoxDecimate->isChecked());
    EXPECT_FALSE(f->CheckBoxSkipLargest->isChecked());
    EXPECT_FALSE(f->ChBoxStrongWeighting->isChecked());
    EXPECT_EQ(f->EditSmoothSelectionIterations->GetValue(), 17);
    EXPECT_EQ(f->EditDecimatePercentage->GetValue(), 40);
    EXPECT_EQ(f->EditExtendSelection->GetValue(), 6);
    EXPECT_EQ(f->EditSmoothWindow->GetValue(), 7);
    EXPECT_EQ(f->EditEdgeLength->GetValue(), 55);
    // The enabling the reader sets from what it read.
    EXPECT_EQ(f->EditExtendSelection->isEnabled(), c.extendEnabled);
    // Smoothing was stored as off, so its window is disabled. Gap closing and its smoothing were
    // stored as on, which keeps the boxes and the iterations checked below enabled.
    EXPECT_FALSE(f->EditSmoothWindow->isEnabled());
    EXPECT_TRUE(f->ChBoxSmoothGap->isEnabled() && f->ChBoxDecimate->isEnabled() && f->ChBoxRefine->isEnabled());
    EXPECT_TRUE(f->EditSmoothSelectionIterations->isEnabled());
    // What versions 1 and 2 do not hold keeps its default.
    EXPECT_NEAR(f->EditMinBoundaryLength->GetValue(), c.minLength >= 0 ? 7.25 : 5.0, 1e-6);
    EXPECT_EQ(f->ComboBoxType->currentIndex(), c.type >= 0 ? 3 : 0);
    EXPECT_EQ(f->EditDecimateRefineIterations->GetValue(), c.iterations >= 0 ? 4 : 1);
    const TOSplineCloseOperation& r = f->Operation();
    const TVector3f* view[] = {&r.P1, &r.P2, &r.P3, &r.ViewDirection};
    // The twelve values fill four vectors in order: value 7 is component 1 of the third vector and
    // must be 7.5.
    for (int i = 0; i < 12; ++i) EXPECT_EQ((*view[i / 3])[i % 3], 0.5f + static_cast<float>(i)) << "view value " << i;
    EXPECT_TRUE(r.RaySet);
    EXPECT_TRUE(r.RectangleSet);
    EXPECT_EQ(r.Mode, 2);
    // Version 1 stores no rays, so the count must stay 0 and there are no lists to compare.
    if (c.count < 0) {
      EXPECT_EQ(r.PointCount, 0);
      continue;
    }
    ASSERT_EQ(r.PointCount, 3);
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.BoundaryPoints[size_t(i)][k], static_cast<float>(10 * (i + 1) + k)) << "point " << i;
        EXPECT_EQ(r.RayDirections[size_t(i)][k], k == 2 ? -1.0f : 0.0f) << "direction " << i;
      }
  }
}

TEST_F(HoleForms, ExtendHolesReadsTheOlderBlock) {
  TSysModel grid;
  opfix::Grid(grid, 6);
  Insert<TOExtendHolesFeatureForm>(afOExtendHoles, Open(grid, "grid.stl"));
  using T = TFixedFieldType;
  // Version 1: facet thresholding, 7 facets, 2.5 mm, 3 extensions, no
  // contract-and-split.
  TAssyForm back;
  // A new form starts with threshold 1, so the stored 0 has to reach the form and switch the
  // enabling over. Had the block been ignored, the two enabled checks would fail.
  auto* f = ReadBackOlder<TOExtendHolesFeatureForm>(
      afOExtendHoles, 1, 24,
      {constant(4, T::Int32, 0), constant(8, T::Int32, 7), constant(12, T::Single, 2.5), constant(16, T::Int32, 3),
       constant(20, T::Bool, 0)},
      RegisterExtendHolesForm, back);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ComboBoxThreshold->currentIndex(), 0);
  EXPECT_TRUE(f->EditMinBoundaryFacets->isEnabled()) << "the enabling follows the stored threshold";
  EXPECT_FALSE(f->EditMinBoundaryLength->isEnabled());
  EXPECT_EQ(f->EditMinBoundaryFacets->GetValue(), 7);
  EXPECT_NEAR(f->EditMinBoundaryLength->GetValue(), 2.5, 1e-6);
  EXPECT_EQ(f->EditNumExtensions->GetValue(), 3);
  EXPECT_FALSE(f->ChBoxContractSplit->isChecked());
}

// Selects holes by clicks instead of by size, then checks that the list, the rebuilt mesh and the
// record all follow the clicks that remain.
TEST_F(HoleForms, CloseHolesCountsAndListsTheClickedItems) {
  auto* form = Insert<TOCloseHolesFeatureForm>(afOCloseHoles, OpenSmallHoledSphere());
  EXPECT_EQ(form->windowTitle().toStdString(), "Close hole feature");
  EXPECT_EQ(form->ComboBoxType->currentIndex(), 1);
  Show(form);
  EXPECT_FALSE(form->LabelBoundaryCount->isHidden());
  EXPECT_EQ(Text(form->LabelBoundaryCount), "Boundary count: 5");
  EXPECT_TRUE(form->GroupBoxAngles->isVisibleTo(form));
  EXPECT_FALSE(form->GroupBoxSelection->isVisibleTo(form));
  editfix::SaveShot(*form, "close-holes-form.png");

  form->ComboBoxType->setCurrentIndex(2);
  EXPECT_TRUE(form->GroupBoxSelection->isVisibleTo(form));
  TVector3f o, d;
  for (int i : {0, 2}) {
    HoleFormsRayAt(HoleCentre(i), o, d);
    form->Operation().Click(*form->GetOutputModel(), o, d, false);
  }
  // The ray still holds the values from hole 2, the last one in the loop, so this entry takes back
  // that hole. Removing the last entry below drops the unselect and leaves holes 0 and 2 selected;
  // with two of five closed, three boundaries remain.
  form->Operation().Click(*form->GetOutputModel(), o, d, /*unselect=*/true);
  // The clicks went to the operation directly, so the list box has to be filled from it.
  form->RefreshSelectionList();
  ASSERT_EQ(form->ListBoxSelectionItems->count(), 3);
  EXPECT_EQ(form->ListBoxSelectionItems->item(0)->text().toStdString(), "Item ( 1)");
  form->BtnRemoveLastClick();
  ASSERT_EQ(form->ListBoxSelectionItems->count(), 2);
  EXPECT_EQ(form->ListBoxSelectionItems->item(1)->text().toStdString(), "Item ( 2)");
  editfix::SaveShot(*form, "close-holes-form-selected.png");
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel& out = *form->GetOutputModel();
  out.BuildVertexFacetLinks(true);
  EXPECT_EQ(holefix::BoundaryCount(out), 3);

  // The kind has no file code: the tree keeps it in a record of the
  // program's own, with the mode, the angles and the two clicks, and its
  // rebuild from the reopened tree closes the same holes.
  form->EditAngle2->SetValue(125);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOCloseHolesFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetTreeItem()->GetText(), form->GetTreeItem()->GetText());
  EXPECT_EQ(read->ComboBoxType->currentIndex(), 2);
  EXPECT_NEAR(read->EditAngle2->GetValue(), 125, 1e-6);
  EXPECT_EQ(read->Operation().voSelectionComponentA1.Count, 2);
  read->Rebuild();
  ASSERT_TRUE(read->GetRebuildSucceeded()) << messages.LastText();
  TSysModel& again = *read->GetOutputModel();
  again.BuildVertexFacetLinks(true);
  EXPECT_EQ(holefix::BoundaryCount(again), 3);
  // The comparison comes after the rebuild, so it also shows that rebuilding the reopened form
  // changes nothing that is saved.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file) << "saved again byte for byte";
}

// Uses a flat grid with one facet missing, which has two boundaries of very different size: the
// triangle and the outer rim. Both thresholds have to select just the triangle.
TEST_F(HoleForms, ExtendHolesPreviewsTheLimitAndRefusesAPointCloud) {
  TSysModel grid;
  opfix::Grid(grid, 12);
  grid.BuildVertexFacetLinks(true);
  for (TSysFacet* f : grid.Facets)
    if (f->Vertex[0]->X == 3 && f->Vertex[0]->Y == 3) {
      // One deletion is enough for a hole of a single triangle, and the loop must end here because
      // deleting changes the list it is running over.
      grid.DeleteFacet(f, false);
      break;
    }
  auto* form = Insert<TOExtendHolesFeatureForm>(afOExtendHoles, Open(grid, "grid.stl"));
  EXPECT_EQ(form->windowTitle().toStdString(), "Extend Holes Feature");
  EXPECT_EQ(form->ComboBoxThreshold->currentIndex(), 1);
  Show(form);
  EXPECT_EQ(Text(form->LabelBoundaryCountT), "Boundary count: 2");
  EXPECT_EQ(Text(form->LabelBoundariesSelected), "Boundaries selected: 1") << "the triangle, not the grid's rim";
  EXPECT_FALSE(form->EditMinBoundaryFacets->isEnabled());
  form->ComboBoxThreshold->setCurrentIndex(0);
  EXPECT_TRUE(form->EditMinBoundaryFacets->isEnabled());
  EXPECT_FALSE(form->EditMinBoundaryLength->isEnabled());
  EXPECT_EQ(Text(form->LabelBoundariesSelected), "Boundaries selected: 1");
  editfix::SaveShot(*form, "extend-holes-form.png");
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();

  // The record keeps the settings.
  form->EditNumExtensions->SetValue(3);
  form->ChBoxDeleteLoops->setChecked(true);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* f = editfix::FirstFormOf<TOExtendHolesFeatureForm>(back);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ComboBoxThreshold->currentIndex(), 0);
  EXPECT_TRUE(f->EditMinBoundaryFacets->isEnabled());
  EXPECT_EQ(f->EditNumExtensions->GetValue(), 3);
  EXPECT_TRUE(f->ChBoxDeleteLoops->isChecked());

  // A point cloud fails, the text between the parentheses.
  form->hide();
  TSysModel& input = *form->GetInputModel();
  // The input is emptied in place and given a single vertex. With vertices but no facets it counts
  // as a point cloud, and the rebuild must fail and leave the reason as the last message.
  input.ClearMesh();
  input.AddVertex({0, 0, 0});
  messages.Clear();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to extend holes (model is a point cloud), try to replace objects");
}

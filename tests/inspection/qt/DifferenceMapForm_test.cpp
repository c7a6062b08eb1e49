// The difference map form on two spheres of radii 10 and 10.2 (40 000
// facets each): every input vertex -0.2, statistics as Open3D measures the
// same vertices, the selected area's statistics, the colour scheme table,
// the automatic range, the input's positions untouched by rebuilds; the
// slice mode's whiskers and the links, their tree record and Clear.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/ColorScaleUnit.h"
#include "inspection/ColorMapUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/I2DSliceExtractFeatureFormUnit.h"
#include "inspection/qt/IDifferenceMapFeatureFormUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// A latitude-longitude sphere: Rings rings of Segments vertices between the
// poles, 2 x Segments x Rings facets facing outwards.
void MakeLatLongSphere(TSysModel& m, float radius, int rings = 100, int segments = 200) {
  // The defaults give 100 x 200 + 2 = 20002 vertices. The two polar fans have 400 facets and the
  // 99 strips between the rings 39600, together 40000.
  std::vector<TSysVertex*> v;
  TSysVertex* north = m.AddVertex({0, 0, radius});
  for (int j = 1; j <= rings; ++j) {
    // Dividing by rings + 1 keeps every ring off the poles, which have their own single vertices.
    // The angles do not depend on the radius, so two spheres made with the same counts have their
    // vertices on the same rays, apart by the difference of the radii.
    const double theta = std::numbers::pi * j / (rings + 1);
    for (int i = 0; i < segments; ++i) {
      const double phi = 2 * std::numbers::pi * i / segments;
      v.push_back(m.AddVertex({float(radius * std::sin(theta) * std::cos(phi)),
                               float(radius * std::sin(theta) * std::sin(phi)), float(radius * std::cos(theta))}));
    }
  }
  TSysVertex* south = m.AddVertex({0, 0, -radius});
  // j counts from 0 here, so row 0 is the ring made with j = 1 above. The column wraps, which
  // closes each ring without a doubled seam.
  auto at = [&](int j, int i) { return v[size_t(j * segments + (i % segments))]; };
  for (int i = 0; i < segments; ++i) {
    m.AddFacet(north, at(0, i), at(0, i + 1));
    // The order of the two ring vertices is the reverse of the northern fan's; with the same order
    // the southern facets would face inwards.
    m.AddFacet(south, at(rings - 1, i + 1), at(rings - 1, i));
  }
  for (int j = 0; j + 1 < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      // Each quad is split along the diagonal from (j, i) to (j + 1, i + 1), and both halves run
      // southwards, then eastwards, so that they face outwards.
      m.AddFacet(at(j, i), at(j + 1, i), at(j + 1, i + 1));
      m.AddFacet(at(j, i), at(j + 1, i + 1), at(j, i + 1));
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

bool HaveSystemOpen3d() {
  // The word is echoed when the import succeeds, so empty output means that Open3D or the
  // interpreter cannot be used. The static keeps the answer, and Python is started for this once
  // per run.
  static const bool have =
      !testsupport::RunCommand(std::string(testsupport::kSystemPython) + " -c 'import open3d' && echo yes").empty();
  return have;
}

// The coordinates as raw bits, in list order. Comparing floats would take 0 and -0 for equal; the
// bits also catch that, as well as a changed order or number of vertices.
std::vector<uint32_t> PositionBits(const TSysModel& m) {
  std::vector<uint32_t> bits;
  for (const TSysVertex* v : m.Vertices)
    for (const float c : {v->X, v->Y, v->Z}) {
      uint32_t b;
      std::memcpy(&b, &c, 4);
      bits.push_back(b);
    }
  return bits;
}

class DifferenceMapForm : public ::testing::Test {
 protected:
  // Builds the scene for both fixtures: the larger sphere as reference, the smaller as input, and
  // a form linked to both. The input goes in through LinkModelNode and the reference through
  // AddFeatureLink. The distances come out negative because the input lies inside the reference.
  void SetUp() override {
    doc = std::make_unique<extfix::TExtractionDocument>();
    TSysModel reference, input;
    MakeLatLongSphere(reference, 10.2f);
    MakeLatLongSphere(input, 10.0f);
    ASSERT_EQ(input.Facets.Count, 40000);
    referenceNode = extfix::AddModel(*doc, reference, dir.Path().string(), "reference.stl");
    inputNode = extfix::AddModel(*doc, input, dir.Path().string(), "input.stl");
    doc->DeselectAll();
    inputNode->SetSelected(true);
    form = extfix::AddInspection<TIDifferenceMapFeatureForm>(*doc, afIDifferenceMap, "Difference map");
    ASSERT_NE(form, nullptr);
    form->LinkModelNode(inputNode);
    form->AddFeatureLink(referenceNode);
  }
  // The document is released ahead of the other members, so it is gone before its temporary
  // directory. The form and both nodes belong to it and must not be used after this.
  void TearDown() override { doc.reset(); }
  // The model the form is linked to, which is the one that receives the distances and the colours;
  // the sphere built in SetUp is a local that no longer exists.
  TSysModel& Input() { return *form->LinkedModel(); }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc;
  TFeatureTreeItem* referenceNode = nullptr;
  TFeatureTreeItem* inputNode = nullptr;
  TIDifferenceMapFeatureForm* form = nullptr;
};

TEST_F(DifferenceMapForm, EveryVertexIsTwoTenthsInsideAndTheStatisticsAgreeWithOpen3d) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Difference map");
  EXPECT_EQ(form->RefFacetModelFeatureForm_SAVELINK, referenceNode->GetData());
  EXPECT_EQ(form->ListBoxDifferenceMapRefForm->count(), 0) << "a model link is not listed";
  EXPECT_GE(GetItemFeatureInterface(referenceNode)->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  // A cap about the north pole is the selected area.
  for (TSysVertex* v : Input().Vertices)
    if (v->Z > 8) v->Flags |= vfSelected;
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  double selectedSum = 0, selectedMax = 0;
  // Summed here from the vertices themselves, as an independent check on the form's statistics for
  // the selected area.
  int selected = 0;
  for (TSysVertex* v : Input().Vertices) {
    ASSERT_NEAR(v->Value, -0.2f, 0.005f) << v->X << ' ' << v->Y << ' ' << v->Z;
    if (v->Flags & vfSelected) {
      ++selected;
      selectedSum += v->Value;
      selectedMax = std::max(selectedMax, double(std::fabs(v->Value)));
    }
  }
  // The rings lie 180/101 = 1.78° apart and Z > 8 means less than 36.9° from the pole, so 20 rings
  // and the pole itself are marked, 4001 vertices.
  ASSERT_GT(selected, 100);
  const TDifferenceStatistics all = form->Statistics(false), cap = form->Statistics(true);
  EXPECT_NEAR(cap.Mean, selectedSum / selected, 1e-5);
  // Every distance was found negative above, so the mean of the absolute values is the mean with
  // its sign turned.
  EXPECT_NEAR(cap.AbsMean, -selectedSum / selected, 1e-5);
  EXPECT_NEAR(cap.Max, selectedMax, 1e-6);
  EXPECT_NE(cap.Mean, all.Mean) << "the cap lies nearer than the rest";
  float max = 0, mean = 0, absMean = 0;
  form->GetSelectedDifferenceValues(max, mean, absMean);
  EXPECT_EQ(mean, cap.Mean);

  // The skip leaves the test here; the checks above need no Python and have already run.
  if (!HaveSystemOpen3d()) GTEST_SKIP() << "no python3-open3d";
  const TSysModel& reference = *doc->GetItemModel(referenceNode);
  // One flat list carries everything: three counts, then three coordinates per reference vertex,
  // three indices per facet and four numbers per input vertex. That makes 3 + 60006 + 120000 +
  // 80008 = 260017 numbers, and the offsets in the script follow this order.
  std::vector<double> numbers{double(reference.Vertices.Count), double(reference.Facets.Count),
                              double(Input().Vertices.Count)};
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : reference.Vertices) {
    // The right side of an assignment is evaluated first since C++17, so size() is read before
    // index[v] adds its entry and the numbering starts at 0, as the script's triangle indices
    // need.
    index[v] = int(index.size());
    numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
  }
  for (TSysFacet* f : reference.Facets)
    for (TSysVertex* c : f->Vertex) numbers.push_back(index[c]);
  // The script takes the size of each distance from Open3D and multiplies it by this fourth
  // number, the sign the form found. The sign itself is covered by the check against -0.2 above.
  for (TSysVertex* v : Input().Vertices) numbers.insert(numbers.end(), {v->X, v->Y, v->Z, v->Value < 0 ? -1.0 : 1.0});
  TTempDir python;
  const std::vector<double> theirs =
      testsupport::RunPythonNumbers(python, std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
nv, nf, nq = int(num()), int(num()), int(num())
data = np.array(data)
v = data[3:3 + 3 * nv].astype(np.float32).reshape(-1, 3)
t = data[3 + 3 * nv:3 + 3 * nv + 3 * nf].astype(np.uint32).reshape(-1, 3)
q = data[3 + 3 * nv + 3 * nf:].reshape(-1, 4)
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.core.Tensor(v), o3d.core.Tensor(t))
d = np.abs(scene.compute_signed_distance(o3d.core.Tensor(q[:, :3].astype(np.float32))).numpy().astype(np.float64))
d = d * q[:, 3]
print("%.9g %.9g %.9g" % (np.max(np.abs(d)), np.mean(d), np.mean(np.abs(d))))
)",
                                    numbers);
  // This has to stop the test, since the three entries are read by index below.
  ASSERT_EQ(theirs.size(), 3u);
  EXPECT_NEAR(all.Max, theirs[0], 1e-4);
  EXPECT_NEAR(all.Mean, theirs[1], 1e-4);
  EXPECT_NEAR(all.AbsMean, theirs[2], 1e-4);
}

TEST_F(DifferenceMapForm, TheInputsPositionsStayBitForBit) {
  // A turned node: the distances are measured in world coordinates.
  TSysModel& input = Input();
  if (!input.Transform) input.Transform = std::make_unique<TObjectTransform>();
  // A turn by 31° about z as a quaternion in the order x, y, z, w, which takes the sine and cosine
  // of half the angle. The columns of the sphere are 1.8° apart and 31 is no multiple of that, so
  // the turned vertices fall between those of the reference.
  const double half = 0.5 * 31 * std::numbers::pi / 180;
  input.Transform->Rotation = {0, 0, float(std::sin(half)), float(std::cos(half))};
  input.Transform->Translation = {0.01f, 0, 0};
  // Taken after the transform is set: the placement belongs to the node's transform and is not
  // part of the vertex coordinates compared here.
  const std::vector<uint32_t> before = PositionBits(input);
  form->SetVisible(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  EXPECT_EQ(PositionBits(input), before) << "after a rebuild";
  // The shift of 0.01 brings some vertices nearer to the reference and takes others away, hence a
  // tolerance of 0.015 where the unmoved sphere has 0.005.
  for (TSysVertex* v : input.Vertices) ASSERT_NEAR(v->Value, -0.2f, 0.015f);
  ASSERT_NE(form->GetResultModel(), nullptr);
  EXPECT_EQ(form->GetResultModel()->Vertices.Count, input.Vertices.Count);
  // The drawn copy holds the input's vertices in world coordinates, in
  // the input's order, with their distances.
  TMatrix4x4f placement;
  input.Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, placement);
  // The two vertex lists are walked in step, which is what proves that the order is kept. The null
  // check inside the loop stops the test if the drawn copy were longer, as the count above is
  // checked without stopping.
  const TSysVertex* own = input.Vertices.First;
  for (const TSysVertex* drawn : form->GetResultModel()->Vertices) {
    ASSERT_NE(own, nullptr);
    ASSERT_NEAR(VectorDistance3f(drawn->Position(), PointTransform4x4f(own->Position(), placement)), 0, 1e-4f);
    ASSERT_EQ(drawn->Value, own->Value);
    own = own->Next;
  }
  EXPECT_EQ(input.ColorFlags, 4);
  // Turning vertices to world coordinates and back in place would leave rounding that grows with
  // every pass; repeated rebuilds would bring it out.
  for (int i = 0; i < 10; ++i) form->Rebuild();
  EXPECT_EQ(PositionBits(input), before) << "after ten rebuilds";
  // The link is cleared directly, so the form meets a missing reference in the rebuild itself.
  // That must fail with its message and still leave the input alone.
  form->RefFacetModelFeatureForm_SAVELINK = nullptr;
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(), "Unable to rebuild difference map (reference model is nil)");
  EXPECT_EQ(PositionBits(input), before) << "after a failed rebuild";
}

TEST_F(DifferenceMapForm, TheSchemeFollowsDetailedTextureAndBands) {
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  TTextureHandler handler;
  // The handler is lent to the model if it has none. It lives on this test's stack while the model
  // belongs to the document, so it is taken away again at the end.
  if (!Input().TextureHandler) Input().TextureHandler = &handler;
  struct TCase {
    bool Detailed, Texture, Bands;
    int32_t Scheme;
  };
  // Bands count when the texture is on: without it they are ignored and the scheme is 0. Texture
  // with bands gives 3 whether or not Detailed is set; without bands, Detailed decides between the
  // schemes.
  const TCase cases[] = {{true, false, false, 1},
                         {false, false, true, 0},
                         {true, true, false, 2},
                         {false, true, true, 3},
                         {true, true, true, 3}};
  for (const TCase& c : cases) {
    form->ChBoxDetailed->setChecked(c.Detailed);
    form->CheckBoxUseTexture->setChecked(c.Texture);
    form->chboxBand->setChecked(c.Bands);
    // The colours are applied without a rebuild, as the distances on the vertices stay the same.
    form->ApplyColorMap();
    EXPECT_EQ(form->ColorMap().Scheme, c.Scheme) << c.Detailed << c.Texture << c.Bands;
  }
  // Bands: the 8-band texture whatever "Number of bands" says.
  std::vector<std::vector<uint8_t>> textures;
  for (const double bands : {2.0, 12.0}) {
    form->EditBands->SetValue(bands);
    form->ApplyColorMap();
    // Still one texture after repeated calls: applying the map replaces the scale's texture and
    // does not add another. The last case above left texture and bands switched on, so this runs
    // with scheme 3.
    ASSERT_EQ(Input().Textures.size(), 1u);
    TColorMapScale s;
    s.Scheme = 3;
    s.Range = form->ColorMap().Range;
    s.Tolerance = form->ColorMap().Tolerance;
    textures.push_back(ScaleTextureBytes(s));
  }
  EXPECT_EQ(textures[0], textures[1]);
  // One texel per row is enough to find the bands. The step is a full row of 4-byte texels, and
  // three of the bytes are packed into one number, leaving out the fourth.
  std::set<uint32_t> colours;
  for (size_t at = 0; at + 3 < textures[0].size(); at += 4 * kScaleTextureWidth)
    colours.insert(uint32_t(textures[0][at]) | uint32_t(textures[0][at + 1]) << 8 |
                   uint32_t(textures[0][at + 2]) << 16);
  EXPECT_EQ(colours.size(), 19u) << "8 bands each side, the grey band and the two beyond the range";
  // The textures go while the handler is still set, and the pointer is cleared after them, before
  // the local handler ends.
  Input().ClearTextures(false);
  Input().TextureHandler = nullptr;
}

TEST_F(DifferenceMapForm, TheAutomaticScaleTakesTheLargestAbsoluteDistance) {
  // The typed values are far from what the spheres give, about 0.2 and 0.02, so it is plain which
  // source the scale was taken from.
  form->EditMaxDist->SetValue(3.0);
  form->EditAcceptDist->SetValue(0.5);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  float largest = 0;
  for (TSysVertex* v : Input().Vertices) largest = std::max(largest, std::fabs(v->Value));
  EXPECT_FLOAT_EQ(form->ColorMap().Range, largest);
  EXPECT_FLOAT_EQ(form->ColorMap().Tolerance, largest / 10);
  // With the automatic scale off, the typed values take effect through ApplyColorMap, with no new
  // rebuild.
  form->ChBoxAutoScale->setChecked(false);
  form->ApplyColorMap();
  EXPECT_FLOAT_EQ(form->ColorMap().Range, 3.0f);
  EXPECT_FLOAT_EQ(form->ColorMap().Tolerance, 0.5f);
}

// ---- Slice mode

std::unique_ptr<TSysSplineList> DiffMapPolyline(float y) {
  // A straight section of two points, from x = 0 to x = 10 at height y.
  auto list = std::make_unique<TSysSplineList>();
  auto* s = new TSysSpline();
  for (const float x : {0.0f, 10.0f}) s->AddPoint({x, y, 0});
  list->Add(s);
  return list;
}

class DifferenceMapSlices : public DifferenceMapForm {
 protected:
  void SetUp() override {
    // The base's SetUp comes first, as the document and the form used below are made there.
    DifferenceMapForm::SetUp();
    slice = extfix::AddInspection<TI2DSliceExtractFeatureForm>(*doc, afI2DSliceExtract, "Slice");
    ASSERT_NE(slice, nullptr);
    // Index 1 of the method is the slice mode; the form starts out for these tests without a link
    // to the slice form, which each test adds when it needs it.
    form->ComboBoxDifferenceMapMethod->setCurrentIndex(1);
    ASSERT_EQ(form->GetDifferenceMode(), 1);
  }
  // Two parallel sections, so the distance is the same all along them and equals apart. They are
  // put into the slice form by hand in place of a real cut.
  void SetSections(float apart) {
    slice->InputSections = DiffMapPolyline(0);
    slice->ReferenceSections = DiffMapPolyline(apart);
  }
  // The polylines of the plot, or an empty list when there is no plot. The pointers belong to the
  // plot sketch, so the tests collect them again after a rebuild or a change of display.
  std::vector<const T2DPrimitivePolyLine*> PlotLines() {
    std::vector<const T2DPrimitivePolyLine*> lines;
    if (TSysSketch* plot = form->GetPlotSketch())
      for (T2DPrimitive* p : *plot->SketchPrimitives)
        if (const auto* line = dynamic_cast<const T2DPrimitivePolyLine*>(p)) lines.push_back(line);
    return lines;
  }
  TI2DSliceExtractFeatureForm* slice = nullptr;
};

TEST_F(DifferenceMapSlices, WhiskersOfSectionsApartAndNoneBeyondTwiceTheMaximum) {
  // A missing slice form is no failure: the rebuild succeeds with a null plot, while the slice
  // sketch exists and is empty.
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetPlotSketch(), nullptr) << "no slice form: no plot";
  ASSERT_NE(form->GetSliceSketch().SketchPrimitives, nullptr);
  EXPECT_EQ(form->GetSliceSketch().SketchPrimitives->Count, 0) << "an empty slice window";

  form->AddFeatureLink(slice->GetTreeItem());
  ASSERT_EQ(form->RefFeatureForm_SAVELINK, slice);
  // A slice form waiting for its own rebuild holds the map's back.
  form->Rebuild();
  EXPECT_EQ(form->GetSliceSketch().SketchPrimitives->Count, 0);
  // The state is set by hand in place of a rebuild of the slice form, which would also replace the
  // sections given below.
  slice->SetState(rsBuilt);
  // Item 1 draws whiskers and item 0 the difference band, to which the test switches at the end.
  form->RadioGroupDifferenceMapSlice->SetItemIndex(1);
  SetSections(0.05f);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  EXPECT_EQ(form->SliceWindow().ColorScale_Bands, 4);
  EXPECT_EQ(form->GetSliceSketch().SketchPrimitives->Count, 2) << "one line per section";
  const auto whiskers = PlotLines();
  ASSERT_FALSE(whiskers.empty());
  // The plot's maximum is 0.5 / 5, its tolerance 0.1 / 5.
  const uint32_t colour = ColorScaleStepped(4, 79, 6225983, 0, 8355711, 0.05f, 0.02f, 0.1f);
  for (const T2DPrimitivePolyLine* w : whiskers) {
    EXPECT_NEAR(VectorLength3f(VectorSub3f(w->GetPoint(1), w->GetPoint(0))), 0.1f, 1e-5f);
    EXPECT_EQ(w->Colour, colour);
  }
  SetSections(0.3f);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  // The limit is 2 x 0.1 = 0.2. Beyond it the plot still exists but holds no polyline, unlike the
  // null plot of a form without a slice link.
  ASSERT_NE(form->GetPlotSketch(), nullptr);
  EXPECT_TRUE(PlotLines().empty()) << "0.3 lies beyond twice the maximum";
  // The difference band: one line per step along the input section.
  form->RadioGroupDifferenceMapSlice->SetItemIndex(0);
  // The count changes with no rebuild in between, so the radio group redraws the plot itself. The
  // limit that removed the whiskers does not empty the band.
  EXPECT_EQ(PlotLines().size(), 11u);
}

TEST_F(DifferenceMapSlices, SwitchingTheModeWhileShownSwapsTheWindowsAtOnce) {
  // SetUp has already chosen the slice mode, so the form opens with the slice window and without
  // the colour scale.
  form->show();
  EXPECT_TRUE(form->SliceWindow().Visible);
  EXPECT_FALSE(form->ColorMap().isVisible());
  EXPECT_TRUE(form->GroupBoxReferences->isVisibleTo(form));
  EXPECT_FALSE(form->GroupBoxModelSettings->isVisibleTo(form));
  // Kept to show at the end that both switches changed what is displayed and left the rebuild
  // state as it was.
  const TRebuildState state = form->GetState();
  form->ComboBoxDifferenceMapMethod->setCurrentIndex(0);
  EXPECT_FALSE(form->SliceWindow().Visible);
  EXPECT_TRUE(form->ColorMap().isVisible());
  EXPECT_EQ(Input().ColorFlags, 4);
  EXPECT_TRUE(form->GroupBoxModelSettings->isVisibleTo(form));
  form->ComboBoxDifferenceMapMethod->setCurrentIndex(1);
  EXPECT_TRUE(form->SliceWindow().Visible);
  EXPECT_FALSE(form->ColorMap().isVisible());
  // The input's ColorFlags follow the mode as well: 4 while the map is shown on the model, 1 as
  // soon as the slices take over.
  EXPECT_EQ(Input().ColorFlags, 1);
  EXPECT_EQ(form->GetState(), state) << "no rebuild";
  QDir().mkpath(testsupport::TestOutputDir());
  form->grab().save(QString(testsupport::TestOutputDir()) + "/inspection-difference-map-form-slice.png");
  form->ComboBoxDifferenceMapMethod->setCurrentIndex(0);
  form->grab().save(QString(testsupport::TestOutputDir()) + "/inspection-difference-map-form-model.png");
  form->hide();
}

TEST_F(DifferenceMapSlices, OneSliceFormAtATimeAndClearFreesOnlyIt) {
  auto* second = extfix::AddInspection<TI2DSliceExtractFeatureForm>(*doc, afI2DSliceExtract, "Slice");
  ASSERT_NE(second, nullptr);
  // The first link holds the one place for a slice form. The second call changes nothing, neither
  // the link and the list nor the second form's dependants.
  form->AddFeatureLink(slice->GetTreeItem());
  form->AddFeatureLink(second->GetTreeItem());
  EXPECT_EQ(form->RefFeatureForm_SAVELINK, slice) << "refused while one is listed";
  EXPECT_EQ(form->ListBoxDifferenceMapRefForm->count(), 1);
  EXPECT_GE(slice->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  EXPECT_LT(second->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  form->BtnClearDifferenceRef->click();
  EXPECT_EQ(form->RefFeatureForm_SAVELINK, nullptr);
  EXPECT_EQ(form->ListBoxDifferenceMapRefForm->count(), 0);
  // Clear must also take the map out of the slice form's dependants, or the two would stay tied in
  // the tree after the link is gone.
  EXPECT_LT(slice->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  EXPECT_EQ(form->RefFacetModelFeatureForm_SAVELINK, referenceNode->GetData()) << "the model link stays";
  // The same form that was refused above is now taken, so the refusal came from the occupied place
  // and not from the form.
  form->AddFeatureLink(second->GetTreeItem());
  EXPECT_EQ(form->RefFeatureForm_SAVELINK, second);
}

TEST_F(DifferenceMapSlices, TheTreeFileGoesBackByteForByteWithBothLinks) {
  form->AddFeatureLink(slice->GetTreeItem());
  // 2.5 has an exact binary form, so the value read back can be compared for equality at the end.
  form->EditLimitDist->SetValue(2.5);
  form->RadioGroupDifferenceMapSlice->SetItemIndex(1);
  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  extfix::TExtractionDocument copy;
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  // Reading the bytes into a second document and writing that out again must give the same file;
  // the lookups below then check that the links lead to objects of the copy.
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);
  TIDifferenceMapFeatureForm* read = nullptr;
  TI2DSliceExtractFeatureForm* readSlice = nullptr;
  TFeatureTreeItem* readReference = nullptr;
  for (int32_t i = 0; i < copy.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = copy.FeatureTree.GetItem(i);
    if (auto* f = dynamic_cast<TIDifferenceMapFeatureForm*>(item->GetData())) read = f;
    if (auto* f = dynamic_cast<TI2DSliceExtractFeatureForm*>(item->GetData())) readSlice = f;
    // SetUp adds the reference before the input, so the first model item in the tree is the
    // reference. The test for null keeps that one and passes over the input, which is of the same
    // kind.
    if (!readReference && TAssyForm::KindOf(item) == afPModel) readReference = item;
  }
  ASSERT_NE(read, nullptr);
  ASSERT_NE(readSlice, nullptr);
  EXPECT_EQ(read->RefFeatureForm_SAVELINK, readSlice);
  EXPECT_EQ(read->ListBoxDifferenceMapRefForm->count(), 1);
  ASSERT_NE(readReference, nullptr);
  EXPECT_EQ(read->RefFacetModelFeatureForm_SAVELINK, readReference->GetData());
  EXPECT_NE(read->LinkedModelItem(), nullptr);
  // The input link must be set and differ from the reference, which would show if the two model
  // links were mixed up on the way through the file.
  EXPECT_NE(read->LinkedModelItem(), readReference);
  EXPECT_EQ(read->ComboBoxDifferenceMapMethod->currentIndex(), 1);
  EXPECT_EQ(read->GetDifferenceMode(), 1);
  EXPECT_EQ(read->RadioGroupDifferenceMapSlice->GetItemIndex(), 1);
  EXPECT_EQ(double(read->EditLimitDist->GetValue()), 2.5);
}

}  // namespace

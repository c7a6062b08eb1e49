// The reflectance measurement: the fit on observations made from known
// reflectances, the rounds' limits, and the gathering from pictures through
// a camera that looks straight down -Z.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "geometry/ImageHelpersUnit.h"
#include "meshops/ScannerCalibrationService.h"
#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "production/CalculateBRDFUnit.h"
#include "support/TempDir.h"

namespace {

// Filling the whole picture with one colour makes a light map lookup return the same value
// whatever direction it is asked for, so the expected light is known without knowing how
// directions map to pixels.
TPicture FlatBRDFMap(uint8_t b, uint8_t g, uint8_t r, int32_t w = 64, int32_t h = 128) {
  TPicture p(w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Three bytes a pixel matches the 24 bits asked for above; going through ScanLine for each
      // row leaves any row padding out of the sum.
      uint8_t* px = p.ScanLine(y) + 3 * x;
      px[0] = b;
      px[1] = g;
      px[2] = r;
    }
  return p;
}

// Light l's flat maps, bytes blue, green, red.
constexpr uint8_t kBRDFDiffuseBytes[3][3] = {{150, 120, 100}, {100, 150, 120}, {120, 100, 150}};
constexpr uint8_t kBRDFSpecularBytes[3][3] = {{100, 100, 100}, {80, 110, 90}, {90, 80, 110}};

void SetFlatBRDFMaps(TBRDFCalculation& calc) {
  for (size_t l = 0; l < 3; ++l) {
    calc.FDiffuseLightMaps[l] = FlatBRDFMap(kBRDFDiffuseBytes[l][0], kBRDFDiffuseBytes[l][1], kBRDFDiffuseBytes[l][2]);
    calc.FSpecularLightMaps[l] =
        FlatBRDFMap(kBRDFSpecularBytes[l][0], kBRDFSpecularBytes[l][1], kBRDFSpecularBytes[l][2]);
  }
}

// X holds blue and Z red, the byte order of the maps. Light 0's diffuse bytes 150, 120, 100 become
// about 0.588, 0.471, 0.392.
TVector3f BRDFBytes(const uint8_t (&b)[3]) { return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f}; }

// A camera at (0, 0, 100) looking down -Z; a point (x, y) lands at pixel
// (50 + 10 x, 50 - 10 y). Only camera 0 is valid; no linear axis.
class TBRDFTestCalibration : public IScannerCalibration {
 public:
  bool IsValid() const override { return true; }
  // Pictures taken with camera 1 have to be skipped by Gather, which the third picture of the
  // gathering test relies on.
  bool CameraIsValid(int32_t I) const override { return I == 0; }
  bool LaserIsValid(int32_t) const override { return false; }
  TVector3d LaserNormal(int32_t) const override { return {}; }
  TVector3d LaserPositionWorld(int32_t) const override { return {}; }
  bool GetLinearAxisOrientation(TVector3d&) const override { return false; }
  void GetCameraPosition(int32_t, TVector3d& P) override { P = {0, 0, 100}; }
  void GetCameraViewDirection(int32_t, TVector3f& D) const override { D = {0, 0, -1}; }
  // Y is flipped because picture rows count downward: (0, 1, 0) lands at (50, 40), and (9, 0, 0)
  // at (140, 50), beyond a picture 101 pixels wide.
  void ScannerPointToImage(const TVector3f& P, int32_t, TVector2f& Q) override { Q = {50 + 10 * P.X, 50 - 10 * P.Y}; }
  // Scanner and object space coincide here, so the axis position of a picture has no influence on
  // where a vertex lands.
  void ScannerToObject(const TVector3d& P, const TScanAxisPosition&, TVector3d& Q) override { Q = P; }
  void ObjectToScanner(const TVector3d& P, const TScanAxisPosition&, TVector3d& Q) override { Q = P; }
};

}  // namespace

TEST(CalculateBRDFTest, FitFindsTheReflectanceTheObservationsWereMadeFrom) {
  // The largest diffuse value below is 0.7, which together with a Ks of 0.3 makes exactly 1. The
  // truth therefore stays within the energy limit, and the fit is not pulled away from it.
  constexpr double kN = 1.6, kKs = 0.3;
  const std::vector<TVector3f> truth = {
      {0.7f, 0.35f, 0.1f}, {0.2f, 0.7f, 0.5f}, {0.45f, 0.3f, 0.7f}, {0.7f, 0.7f, 0.7f}};
  // Declared before the calculation and so destroyed after it: the calculation's destructor still
  // has to reach the vertices to clear their LinkTarget.
  TSysModel m;
  // One vertex more than there are truths; the last record gets no observations and exercises the
  // fallback.
  for (size_t i = 0; i < truth.size() + 1; ++i) m.AddVertex({static_cast<float>(i), 0, 0});
  TBRDFCalculation calc;
  SetFlatBRDFMaps(calc);
  calc.AttachRecords(m);
  ASSERT_EQ(calc.Records().size(), truth.size() + 1);
  for (size_t i = 0; i < truth.size(); ++i) {
    TCalcualteBRDFInfo& info = *calc.Records()[i];
    for (int l = 0; l < 3; ++l) {
      // Twelve angles from 0 to 1.1 radians under three lights give 36 observations a vertex. The
      // Fresnel factor varies with the angle while the diffuse part does not, which lets the fit
      // tell the two apart.
      for (int a = 0; a < 12; ++a) {
        TCalculateBRDFInfoItem o;
        o.Light = l;
        o.Angle = 0.1f * static_cast<float>(a);
        o.Reflected = {0, 0, 1};
        o.DiffuseLight = BRDFBytes(kBRDFDiffuseBytes[l]);
        o.SpecularLight = BRDFBytes(kBRDFSpecularBytes[l]);
        const float f = FresnelRatio(static_cast<float>(kN), o.Angle);
        // Each channel is diffuse reflectance times diffuse light plus Ks times Fresnel factor
        // times specular light. For vertex 0 under light 0, blue is 0.7 * 0.588 + 0.3 * f * 0.392,
        // or about 0.412 + 0.118 f.
        o.Color = {truth[i].X * o.DiffuseLight.X + static_cast<float>(kKs) * f * o.SpecularLight.X,
                   truth[i].Y * o.DiffuseLight.Y + static_cast<float>(kKs) * f * o.SpecularLight.Y,
                   truth[i].Z * o.DiffuseLight.Z + static_cast<float>(kKs) * f * o.SpecularLight.Z};
        ASSERT_LE(std::max({o.Color.X, o.Color.Y, o.Color.Z}), 1.0f) << "the fixture stays below the clamp";
        info.Observations.push_back(o);
      }
    }
  }
  calc.Fit();
  EXPECT_NEAR(calc.FRefractiveIndex, kN, 0.05);
  EXPECT_NEAR(calc.FKs, kKs, 0.05);
  for (size_t i = 0; i < truth.size(); ++i) {
    const TCalcualteBRDFInfo& info = *calc.Records()[i];
    EXPECT_NEAR(info.Diffuse.X, truth[i].X, 0.02) << i;
    EXPECT_NEAR(info.Diffuse.Y, truth[i].Y, 0.02) << i;
    EXPECT_NEAR(info.Diffuse.Z, truth[i].Z, 0.02) << i;
    // The observations used one Ks for all channels, so each channel of the vertex's own specular
    // must come back to it.
    for (float s : {info.Specular.X, info.Specular.Y, info.Specular.Z}) EXPECT_NEAR(s, kKs, 0.02) << i;
  }
  // The unobserved vertex keeps 1 - Ks of the fit, and its specular
  // fallback is what that leaves.
  const TCalcualteBRDFInfo& none = *calc.Records().back();
  // Narrowed to float because the records store floats. With a Ks of 0.3 the diffuse is 0.7 and
  // the specular 1 - 0.7 = 0.3.
  const float rest = static_cast<float>(1 - calc.FKs);
  EXPECT_FLOAT_EQ(none.Diffuse.X, rest);
  EXPECT_FLOAT_EQ(none.Diffuse.Z, rest);
  EXPECT_NEAR(none.Specular.Y, calc.FKs, 1e-6);
}

TEST(CalculateBRDFTest, RoundsEnergyLimitAndTheSimplexBounds) {
  TVector3f d{0.7f, 0.2f, 0.5f}, s{0.4f, 0.1f, 0.6f};
  // Channels are limited one by one, and the larger part is cut to what the smaller leaves of 1. X
  // sums to 1.1 with the diffuse larger, so it drops to 1 - 0.4 = 0.6; Z also sums to 1.1, but
  // there the specular drops to 0.5; Y sums to 0.3 and stays.
  TBRDFCalculation::EnergyLimit(d, s);
  EXPECT_FLOAT_EQ(d.X, 0.6f);
  EXPECT_FLOAT_EQ(d.Y, 0.2f);
  EXPECT_FLOAT_EQ(d.Z, 0.5f);
  EXPECT_FLOAT_EQ(s.X, 0.4f);
  EXPECT_FLOAT_EQ(s.Y, 0.1f);
  EXPECT_FLOAT_EQ(s.Z, 0.5f);
  TVector3f equalD{0.6f, 0, 0}, equalS{0.6f, 0, 0};
  TBRDFCalculation::EnergyLimit(equalD, equalS);
  EXPECT_FLOAT_EQ(equalD.X, 0.4f) << "equal: the diffuse gives way";
  EXPECT_FLOAT_EQ(equalS.X, 0.6f);

  TSysModel m;
  m.AddVertex({0, 0, 0});
  TBRDFCalculation calc;
  SetFlatBRDFMaps(calc);
  calc.AttachRecords(m);
  TCalcualteBRDFInfo& info = *calc.Records()[0];
  // Without observations every round takes both fallbacks and scores 100.
  info.Diffuse = {0.6f, 0.6f, 0.6f};
  // The diffuse falls back to the value already in the record, so 0.6 survives the rounds, and the
  // specular to the remainder, 1 - 0.6 = 0.4.
  EXPECT_EQ(calc.RefineVertex(info), 10);
  EXPECT_FLOAT_EQ(info.Diffuse.X, 0.6f);
  EXPECT_FLOAT_EQ(info.Specular.X, 0.4f);
  // Out of range, or without any weight, scores 100; the point is not taken.
  for (const auto& [n, ks] :
       {std::pair{0.99, 0.5}, std::pair{2.01, 0.5}, std::pair{1.5, -0.01}, std::pair{1.5, 1.01}}) {
    EXPECT_EQ(calc.Evaluate(n, ks), 100.0) << n << " " << ks;
  }
  EXPECT_EQ(calc.FRefractiveIndex, 1.5);
  // This point is in range, so it is taken although it scores 100: Ks becomes 0.2, and the
  // vertex's diffuse is replaced by 1 - 0.2 = 0.8.
  EXPECT_EQ(calc.Evaluate(1.7, 0.2), 100.0) << "no observation: no weight";
  EXPECT_FLOAT_EQ(info.Diffuse.Y, 0.8f);
  EXPECT_EQ(calc.FKs, 0.2);
}

TEST(CalculateBRDFTest, GatherTakesFacingVerticesInsideThePictureAndApplyWritesMaterials) {
  TTempDir dir;
  TBRDFTestCalibration calibration;
  TSysModel m;
  // Facet 0 faces the camera (+Z), facet 1 faces away; v[6] lies outside
  // the picture, v[7] belongs to no facet.
  std::vector<TSysVertex*> v = {m.AddVertex({0, 0, 0}),  m.AddVertex({1, 0, 0}),  m.AddVertex({0, 1, 0}),
                                m.AddVertex({2, 2, -1}), m.AddVertex({2, 3, -1}), m.AddVertex({3, 2, -1}),
                                m.AddVertex({9, 0, 0}),  m.AddVertex({-1, -1, 0})};
  TSysFacet* front = m.AddFacet(v[0], v[1], v[2]);
  // The corners run the same way round as those of the front facet; only the normal assigned below
  // turns this one away. Corner 1 is v[5], not v[4], which matters when the corner vectors are
  // checked.
  TSysFacet* back = m.AddFacet(v[3], v[5], v[4]);
  TSysFacet* outside = m.AddFacet(v[6], v[1], v[0]);
  // Normals are assigned by hand: the three corners of the last facet lie on one line, so none
  // could be computed from them.
  for (TSysFacet* f : {front, back, outside}) {
    const TVector3f n = f == back ? TVector3f{0, 0, -1} : TVector3f{0, 0, 1};
    f->Normal = n;
    for (auto& c : f->CornerNormals) c = n;
  }
  m.BuildVertexFacetLinks(true);
  TBRDFCalculation calc;
  SetFlatBRDFMaps(calc);
  calc.FCalibration = &calibration;
  calc.AttachRecords(m);
  const std::string picture = dir.File("_0_0_0_0_RGB.bmp");
  // At 101 by 101 pixels the origin lands on the centre pixel (50, 50). The bytes are multiples of
  // 51, giving 0.2, 0.4 and 0.8.
  FlatBRDFMap(51, 102, 204, 101, 101).SaveToFile(picture);
  TvoRegistratedTextureList list;
  // Light maps exist for lights 0 to 2 only, so 3 is the first number without one.
  for (int light : {0, 3}) {
    auto* image = new TvoRegistratedTextureImage;
    image->FileName = picture;
    image->Light = light;
    list.Add(image);
  }
  auto* otherCamera = new TvoRegistratedTextureImage;
  otherCamera->FileName = picture;
  otherCamera->Camera = 1;
  list.Add(otherCamera);
  int32_t steps = 0;
  calc.OnPictureDone = [&] { ++steps; };
  calc.Gather(m, list);
  EXPECT_EQ(steps, 1) << "light 3 and the invalid camera contribute nothing";
  // Vertices 3 to 5 face away and 6 falls outside. Vertex 7 would land inside, at (40, 60), but
  // has no facet to give it a normal.
  const std::vector<size_t> expected = {1, 1, 1, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < v.size(); ++i) {
    ASSERT_NE(TBRDFCalculation::RecordOf(v[i]), nullptr);
    EXPECT_EQ(TBRDFCalculation::RecordOf(v[i])->Observations.size(), expected[i]) << "vertex " << i;
  }
  const TCalculateBRDFInfoItem& o = TBRDFCalculation::RecordOf(v[0])->Observations[0];
  EXPECT_FLOAT_EQ(o.Color.X, 51 / 255.0f);
  EXPECT_FLOAT_EQ(o.Color.Z, 204 / 255.0f);
  // Vertex 0 lies on the camera's axis with its normal pointing at the camera, so the angle is 0
  // and the view direction is reflected straight back along +Z.
  EXPECT_NEAR(o.Angle, 0, 1e-6);
  EXPECT_NEAR(o.Reflected.Z, 1, 1e-6);
  EXPECT_FLOAT_EQ(o.DiffuseLight.Y, 120 / 255.0f);
  EXPECT_FLOAT_EQ(o.SpecularLight.Z, 100 / 255.0f);

  calc.Fit();
  // The colour bytes start at zero, so any grey found later was written by Apply, while 0xAB marks
  // the byte it must leave alone.
  v[7]->VertexColor = 0xAB000000u;
  calc.Apply(m);
  for (TSysFacet* f : m.Facets) {
    const TSysBRDF* b = m.GetFacetBRDF(f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ParameterA, 20.0f);
    EXPECT_EQ(b->ParameterB, 1.0f);
    EXPECT_FLOAT_EQ(b->RefractiveIndex, static_cast<float>(calc.FRefractiveIndex));
  }
  EXPECT_EQ(m.GetFacetBRDF(back)->CornerVectors1[1].X, TBRDFCalculation::RecordOf(v[5])->Diffuse.X);
  // With a Ks of 0.2 the grey would be 255 * 0.8 = 204, or 0xCC, and vertex 7 would end as
  // 0xABCCCCCC.
  const uint32_t grey = static_cast<uint32_t>(std::nearbyint(255 * (1 - calc.FKs)));
  EXPECT_EQ(v[3]->VertexColor & 0xFFFFFFu, grey | grey << 8 | grey << 16) << "seen by no camera: 1 - Ks";
  EXPECT_EQ(v[7]->VertexColor, 0xAB000000u | grey | grey << 8 | grey << 16) << "the fourth byte kept";
  calc.Release();
  for (TSysVertex* x : v) EXPECT_EQ(x->LinkTarget, nullptr);
}

TEST(CalculateBRDFTest, LightMapsMustBe24BitAndRecordsGoWithTheCalculation) {
  TBRDFCalculation calc;
  SetFlatBRDFMaps(calc);
  EXPECT_NO_THROW(calc.CheckLightMaps());
  // One 8-bit map among the six is enough for the check to throw.
  calc.FSpecularLightMaps[2] = TPicture(8, 8, 8);
  EXPECT_THROW(calc.CheckLightMaps(), Exception);
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  {
    // The model outlives this calculation; unless its destructor clears LinkTarget, the vertex
    // would keep a pointer to a freed record.
    TBRDFCalculation scoped;
    scoped.AttachRecords(m);
    EXPECT_NE(a->LinkTarget, nullptr);
  }
  EXPECT_EQ(a->LinkTarget, nullptr);
}

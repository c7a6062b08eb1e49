// The paint-texture form on a textured flat grid in a view with a renderer:
// a hit on a texel centre sets that texel alone, a half-texel hit blends a
// quarter into four; the painted texture reaches the graphics card only on
// mouse-up; a rebuild of the unchanged input keeps the paint and a changed
// input drops it; and saving the tree names the item that cannot be kept.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <cmath>
#include <string>
#include <vector>

#include "editing/gl/EditorDrawFixtures.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "meshops/voAppendTextureComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/OPaintTextureFeatureFormUnit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/qt/voInfoWrappedControls.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr TColor kPaintFormColour = 0x804020;  // red 0x20, green 0x40, blue 0x80

// Where a ray must hit facet F for its texel position to be (Tx, Ty), as
// the form computes it from the facet's frame and corner 0's coordinates.
TVector3f PaintHitFor(const TSysModel& m, const TSysFacet& f, float resolution, double tx, double ty) {
  const TTextureImage& image = *m.Textures[0];
  const TVector2f uv = f.GetTexCoords()->UV[0];
  const TVector3f c0 = f.Vertex[0]->Position();
  const TVector3f e1 = VectorNormalize3f(VectorSub3f(f.Vertex[1]->Position(), c0));
  const TVector3f e2 = VectorCross3f(f.Normal, e1);
  const double lx = (tx - static_cast<double>(image.Width) * uv.X) / resolution;
  const double ly = (ty - static_cast<double>(image.Height) * uv.Y) / resolution;
  return VectorAdd3f(c0,
                     VectorAdd3f(VectorScale3f(e1, static_cast<float>(lx)), VectorScale3f(e2, static_cast<float>(ly))));
}

const uint8_t* PaintFormTexel(const TSysModel& m, int x, int y) {
  const TTextureImage& image = *m.Textures[0];
  return image.Data + (static_cast<size_t>(y) * image.Width + x) * 4;
}

int PaintFormNames(const TTextureHandler& handler, const TTextureImage* image) {
  int n = 0;
  for (const TRCTextureName* name : handler.Names) n += name->Image == image;
  return n;
}

}  // namespace

TEST(PaintTextureFormDraw, PaintBlendsIntoTexelsShowsOnMouseUpAndLastsWhileTheInputDoes) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterPaintTextureForm();
  TTempDir dir;
  {
    drawfix::TEditorDrawView view(200, 12.0f);
    drawfix::LookDownZ(view.View().View());
    TDrawingDocument& doc = view.Document();
    doc.InitFeatureTree();
    // A flat 4 x 4 grid of 2-unit squares in the XY plane, facing +Z.
    TSysModel grid;
    TSysVertex* v[5][5];
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 5; ++i) v[j][i] = grid.AddVertex({2.0f * i - 4, 2.0f * j - 4, 0});
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        grid.AddFacet(v[j][i], v[j][i + 1], v[j + 1][i + 1]);
        grid.AddFacet(v[j][i], v[j + 1][i + 1], v[j + 1][i]);
      }
    grid.SaveToSTLFile(dir.File("grid.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File("grid.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* form =
        dynamic_cast<TOPaintTextureFeatureForm*>(doc.InsertFeature(afOPaintTexture, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    EXPECT_FLOAT_EQ(form->AppendTexture().GetResolution(), 25.0f);
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    TSysModel* out = form->GetOutputModel();
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Textures.size(), 1u);
    ASSERT_EQ(out->Textures[0]->Width, 2048);
    ASSERT_EQ(out->Textures[0]->Height, 2048);
    ASSERT_NE(out->TextureHandler, nullptr);
    TSysFacet* f = *out->Facets.begin();
    ASSERT_NE(f->GetTexCoords(), nullptr);
    ASSERT_GT(f->Normal.Z, 0.99f);

    // The texture uploaded by a first draw.
    const auto drawModel = [out] {
      DrawSysModel(out, {0, 0, -1}, 0, false, 1, nullptr, true, 1.0f);
      DrawSysModel(out, {0, 0, -1}, 1, false, 1, nullptr, true, 1.0f);
    };
    RenderOffscreen(view.View(), drawModel);
    const int uploaded = PaintFormNames(*out->TextureHandler, out->Textures[0]);

    // On a texel centre: that texel takes the colour, its neighbours stay.
    const TVector2f uv = f->GetTexCoords()->UV[0];
    const int ax = static_cast<int>(std::ceil(2048.0 * uv.X)) + 8, ay = static_cast<int>(std::ceil(2048.0 * uv.Y)) + 4;
    // The colour comes from the dialog the panel opens; a cancel keeps it.
    EXPECT_EQ(form->PanelColor->GetColor(), 0) << "black at first";
    TColor answer = kPaintFormColour;
    const TColorDialogRunner previousDialog = SetColorDialogRunner([&answer](TColor& color, std::vector<TColor>&) {
      if (answer < 0) return false;
      color = answer;
      return true;
    });
    form->PanelColorClick();
    answer = -1;
    form->PanelColorClick();
    SetColorDialogRunner(previousDialog);
    EXPECT_EQ(form->PanelColor->GetColor(), kPaintFormColour);
    const TVector3f hit = PaintHitFor(*out, *f, 25, ax, ay);
    ASSERT_TRUE(form->PaintAtRay(VectorAdd3f(hit, {0, 0, 10}), {0, 0, -1}));
    EXPECT_EQ(PaintFormTexel(*out, ax, ay)[0], 0x20);
    EXPECT_EQ(PaintFormTexel(*out, ax, ay)[1], 0x40);
    EXPECT_EQ(PaintFormTexel(*out, ax, ay)[2], 0x80);
    EXPECT_EQ(PaintFormTexel(*out, ax, ay)[3], 255);
    for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}, {-1, 0}, {0, -1}})
      EXPECT_EQ(PaintFormTexel(*out, ax + dx, ay + dy)[0], 255) << dx << " " << dy;
    // Half a texel further: a quarter of the colour in each of four.
    const TVector3f half = PaintHitFor(*out, *f, 25, ax + 4.5, ay + 0.5);
    ASSERT_TRUE(form->PaintAtRay(VectorAdd3f(half, {0, 0, 10}), {0, 0, -1}));
    for (const auto& [dx, dy] : {std::pair{4, 0}, {5, 0}, {4, 1}, {5, 1}}) {
      EXPECT_EQ(PaintFormTexel(*out, ax + dx, ay + dy)[0], 199) << "round(0.75 * 255 + 0.25 * 0x20)";
      EXPECT_EQ(PaintFormTexel(*out, ax + dx, ay + dy)[2], 223) << "round(0.75 * 255 + 0.25 * 0x80)";
    }
    EXPECT_FALSE(form->PaintAtRay({50, 50, 10}, {0, 0, -1})) << "a miss paints nothing";

    // The same read by numpy from the image's bytes: a 16 x 8 window whose
    // corner is one texel left of and above the centre hit.
    {
      QFile window(QString::fromStdString(dir.File("window.rgba")));
      ASSERT_TRUE(window.open(QIODevice::WriteOnly));
      for (int y = ay - 1; y < ay + 7; ++y)
        window.write(reinterpret_cast<const char*>(PaintFormTexel(*out, ax - 1, y)), 16 * 4);
      window.close();
      const char* check =
          "import sys, numpy as np\n"
          "w = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(8, 16, 4).astype(int)\n"
          "assert (w[1, 1] == [0x20, 0x40, 0x80, 255]).all(), w[1, 1]\n"
          "rest = np.ones((8, 16), bool); rest[1, 1] = False; rest[1:3, 5:7] = False\n"
          "assert (w[rest] == 255).all(), 'the neighbours keep white'\n"
          "q = np.rint(0.75 * 255 + 0.25 * np.array([0x20, 0x40, 0x80]))\n"
          "assert (w[1:3, 5:7, :3] == q).all() and (w[1:3, 5:7, 3] == 255).all(), w[1:3, 5:7]\n";
      QProcess python;
      python.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(check), QString::fromStdString(dir.File("window.rgba"))});
      ASSERT_TRUE(python.waitForFinished(60000));
      EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }

    // A blue block painted inside the first facet: the screen shows it
    // only once the button is released.
    form->PanelColor->SetColor(0xFF0000);
    for (int dy = 2; dy <= 14; ++dy)
      for (int dx = 20; dx <= 45; ++dx) {
        const TVector3f p = PaintHitFor(*out, *f, 25, ax - 8 + dx, ay - 4 + dy);
        ASSERT_TRUE(form->PaintAtRay(VectorAdd3f(p, {0, 0, 10}), {0, 0, -1}));
      }
    ASSERT_GT(uploaded, 0) << "the first draw uploaded the texture";
    const QImage held = RenderOffscreen(view.View(), drawModel, "paint-texture-held");
    EXPECT_EQ(PaintFormNames(*out->TextureHandler, out->Textures[0]), uploaded);
    EXPECT_EQ(drawfix::Dominant(held, 2), 0) << "nothing shows while the button is held";
    form->MouseUp(mbLeft, TShiftState(), 100, 100);
    EXPECT_EQ(PaintFormNames(*out->TextureHandler, out->Textures[0]), 0) << "uploaded again at the next draw";
    const QImage released = RenderOffscreen(view.View(), drawModel, "paint-texture-released");
    EXPECT_GT(drawfix::Dominant(released, 2), 50) << "the block shows after the release";

    // An unchanged input keeps the paint.
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    EXPECT_EQ(PaintFormTexel(*out, ax, ay)[0], 0x20);

    // The kind has no record of the file's own: saving warns that earlier
    // versions will not keep it, and names it.
    ASSERT_NE(form->GetTreeItem(), nullptr);
    scope.Sink.Clear();
    WriteTreeFile(doc, dir.File("paint.qvm"));
    EXPECT_NE(scope.Sink.LastText().find("earlier versions of this program cannot keep them"), std::string::npos)
        << scope.Sink.LastText();
    EXPECT_NE(scope.Sink.LastText().find("\"" + form->GetTreeItem()->GetText() + "\""), std::string::npos)
        << scope.Sink.LastText();

    // A changed input (another vertex count) drops it.
    TSysModel* input = form->GetInputModel();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(input, out);
    input->AddVertex({20, 20, 0});
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << scope.Sink.LastText();
    ASSERT_EQ(out->Textures.size(), 1u);
    EXPECT_EQ(out->Vertices.Count, input->Vertices.Count);
    bool painted = false;
    const TTextureImage& image = *out->Textures[0];
    for (size_t i = 0; i < static_cast<size_t>(image.Width) * image.Height * 4; i += 4) painted |= image.Data[i] != 255;
    EXPECT_FALSE(painted);
    // Showing the form starts again from the input, as every operation
    // form does; the picture is for the eye.
    QDir().mkpath(testsupport::TestOutputDir());
    form->resize(280, 300);
    form->show();
    form->grab().save(QString(testsupport::TestOutputDir()) + "/paint-texture-form.png");
    form->BtnCancelClick();
  }
}

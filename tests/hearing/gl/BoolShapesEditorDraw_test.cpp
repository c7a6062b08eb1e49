// The custom-shapes editor on an off-screen view looking down on a round
// shell: the combo offers the active sequence, Restart runs its first step,
// a click on the shell sets the pick (drawn as a blue ball), typed text
// replaces the caption, Clear mark takes the pick away, and OK runs the
// sequence to its end with the text embossed on the shell.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>
#include <filesystem>
#include <memory>

#include "features/gl/DrawingView.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "hearing/placement/BoolShapesFixtures.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/qt/OBoolShapesFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtInput.h"
#include "support/TestPaths.h"
#include "view/gl/OffscreenRender.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

using namespace boolshapes_test;

constexpr int kSize = 320;

// The drawing document with the pick rays of its off-screen view.
class TPickDocument : public TDrawingDocument {
 public:
  using TDrawingDocument::TDrawingDocument;
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* model, int32_t x, int32_t y) override {
    GetRenderer()->View->GetMouseRayInModel(origin, direction, x, y, model);
  }
};

bool IsBlue(const QColor& c) { return c.blue() > 120 && c.red() < 90 && c.green() < 90; }

void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  for (QChar ch : text) PressKey(edit, ch.unicode(), Qt::NoModifier, QString(ch));
}

}  // namespace

TEST(BoolShapesEditorDraw, StepsThroughASequenceWithAPickAndTypedText) {
  TProgramFolder folder;
  if (!folder.HasFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  drawfix::TFormTestScope scope;
  {
    QtTestApp();
    struct TRestore {
      TGlobalBaseProperty Saved = GlobalBaseProperty();
      ~TRestore() { GlobalBaseProperty() = Saved; }
    } restore;
    GlobalBaseProperty().UseAcceleration = false;
    std::unique_ptr<TRenderer> renderer;
    std::unique_ptr<TOffscreenGLView> off = OpenTestView(kSize, renderer);
    off->View().ObjectTransform->Scale = {4, 4, 4};
    TwyOpenGLWindowComponentA& view = off->View();
    drawfix::LookDownZ(view);
    auto document = std::make_unique<TPickDocument>(std::move(renderer));
    TPickDocument& doc = *document;

    THearingInstrumentMaterialsFile materials;
    materials.GetCustomShapes()->AddShape(PlacedShape("T", Text("AB", 14), "#SELECTION_0", 0.4f, true));
    materials.GetCustomShapes()->GetShape(0)->Name = "Text on shell";
    materials.GetCustomShapes()->AddSequence(Sequence("S", {"T"}));
    materials.GetCustomShapes()->AddSequence(Sequence("Off", {"T"}));
    materials.GetCustomShapes()->GetSequence(1)->Active = false;

    TSysModel input, output;
    MakeRoundShell(input, 4, 10);
    output.Assign(input);
    TOBoolShapesFeature feature;
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    feature.GetComponent().SetMaterialsFile(&materials);
    TOBoolShapesFeatureBaseForm form(&doc);
    form.SetFeature(&feature);
    form.Show();
    EXPECT_EQ(form.windowTitle().toStdString(), "Custom bool shapes");
    ASSERT_EQ(form.ComboBoxSeqSelection->count(), 1) << "the inactive sequence is not offered";
    EXPECT_EQ(feature.GetSequenceID(), "S");
    ASSERT_EQ(form.ListBoxBoolShapes->count(), 1);
    EXPECT_EQ(form.ListBoxBoolShapes->item(0)->text().toStdString(), "Text on shell");
    EXPECT_EQ(form.BtnContinue->text().toStdString(), "Restart");
    EXPECT_FALSE(form.EditUserInput->isVisible());

    form.BtnContinue->click();
    ASSERT_TRUE(form.CurrentSequence() != nullptr);
    EXPECT_TRUE(feature.Interactive);
    EXPECT_EQ(form.BtnContinue->text().toStdString(), "Continue");
    EXPECT_EQ(form.SelectionVariable(), "#SELECTION_0");
    ASSERT_TRUE(form.EditUserInput->isVisible());
    EXPECT_EQ(form.EditUserInput->text().toStdString(), "AB");
    EXPECT_EQ(output.Facets.Count, input.Facets.Count) << "nothing placed before the pick";

    Type(form.EditUserInput, "F4");
    auto& onShell = dynamic_cast<TstGeometryOnShellData&>(*materials.GetCustomShapes()->GetShape(0)->ShapeData);
    EXPECT_EQ(dynamic_cast<TgtTextData&>(*onShell.GeometryData).Caption, "F4") << "the caption takes the typed text";
    EXPECT_EQ(output.Facets.Count, input.Facets.Count) << "typing does not run the step";

    // The click on the top of the shell.
    int x, y;
    drawfix::ModelPointPixel(view, {0, 0, 10}, x, y);
    form.UserMouseUp(mbLeft, TShiftState{}, x, y);
    const TBoolShapeSelection& pick = feature.GetComponent().Selections[0];
    ASSERT_TRUE(pick.IsSet());
    EXPECT_NEAR(pick.PickedPoint.Z, 10, 0.05);
    EXPECT_NEAR(pick.RightDirection.X, 1, 1e-4);
    EXPECT_GT(output.Facets.Count, input.Facets.Count) << "the step ran with the pick";
    EXPECT_EQ(scope.Sink.Count(), 0u) << scope.Sink.LastText();

    const TVector3f down{0, 0, -1};
    const auto draw = [&] {
      glEnable(GL_LIGHTING);
      DrawSysModel(&output, down, 0, false, 1, nullptr, true, 1.0f);
      form.OpenGLDraw(0);
      DrawSysModel(&output, down, 1, false, 1, nullptr, true, 1.0f);
      form.OpenGLDraw(1);
    };
    const QImage picked = RenderOffscreen(*off, draw, "bool-shapes-editor-view").mirrored();
    std::filesystem::create_directories(testsupport::TestOutputDir());
    form.grab().save(
        QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/bool-shapes-editor-form.png"));
    EXPECT_TRUE(IsBlue(picked.pixelColor(x, y))) << "the blue ball at the pick";

    // Clear mark takes the pick and the shape away; a second click puts
    // them back.
    form.BtnClearMark->click();
    EXPECT_FALSE(feature.GetComponent().Selections[0].IsSet());
    EXPECT_EQ(output.Facets.Count, input.Facets.Count);
    const QImage cleared = RenderOffscreen(*off, draw).mirrored();
    EXPECT_FALSE(IsBlue(cleared.pixelColor(x, y)));
    form.UserMouseUp(mbLeft, TShiftState{}, x, y);
    const int32_t stepped = output.Facets.Count;
    EXPECT_GT(stepped, input.Facets.Count);

    // Hidden in the middle of the sequence: the step done stays in the
    // output until the next rebuild runs the whole sequence.
    form.Hide();
    EXPECT_FALSE(feature.Interactive);
    EXPECT_EQ(output.Facets.Count, stepped);
    feature.Rebuild();
    EXPECT_TRUE(feature.GetRebuildSucceeded());
    EXPECT_EQ(output.Facets.Count, stepped);
    form.Show();
    EXPECT_EQ(form.BtnContinue->text().toStdString(), "Restart");
    form.BtnContinue->click();
    EXPECT_EQ(output.Facets.Count, stepped) << "the kept pick places the shape at once";

    // OK runs Continue to the end; the accepted rebuild runs the sequence.
    form.BtnOK2->click();
    EXPECT_TRUE(form.CurrentSequence() == nullptr);
    EXPECT_FALSE(feature.Interactive);
    EXPECT_TRUE(feature.GetRebuildSucceeded());
    EXPECT_EQ(output.Facets.Count, stepped);
    float x0, x1, y0, y1, z0, z1;
    output.GetBounds(x0, x1, y0, y1, z0, z1);
    EXPECT_NEAR(z1, 10.4, 0.05) << "the letters stand 0.4 proud of the top";
    // Seen at a slant, so that the letters' sides catch the light.
    view.Camera->Eye = {0, -160, 190};
    view.ObjectTransform->Scale = {14, 14, 14};
    view.ObjectTransform->Translation = {0, 0, -140};
    RenderOffscreen(*off, draw, "bool-shapes-embossed");
    EXPECT_EQ(scope.Sink.Count(), 0u) << scope.Sink.LastText();
    form.BtnCancel->click();
  }
}

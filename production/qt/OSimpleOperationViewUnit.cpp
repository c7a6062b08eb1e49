// The view, texture and transform tools of the simple-operation form, and
// its merge of two impressions: the branches of the rebuild, the tree picks
// of the transforms and of the second impression, the overlays of the
// background picture and of the marker, and the page buttons.

#include <GL/gl.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <string>
#include <vector>

#include "editing/FeatureMatrixUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/qt/voBasicUtilDrawing.h"
#include "geometry/RGBAImageUnit.h"
#include "geometry/TextureCoordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "production/MergeImpressionsUnit.h"
#include "production/OSimpleOperationViewToolsUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "view/ViewTextureProjection.h"
#include "view/drawing/RGBAImageUnitDraw.h"
#include "view/ibRenderer.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voInfoWrappedControls.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Returns null for a missing document as well as for one of another type, because dynamic_cast
// passes null through. Callers then skip whatever needs the view.
TwyOpenGLWindowComponentA* SimpleOpViewOf(TAssemblyForm* document) {
  auto* assy = dynamic_cast<TAssyForm*>(document);
  return assy ? assy->GetView() : nullptr;
}

void SimpleOpViewShowColour(QLabel* label, TColor colour) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, ColorToQColor(colour));
  // Without this flag the label would not paint the palette's window colour as its background.
  label->setAutoFillBackground(true);
  label->setPalette(palette);
}

}  // namespace

// Null when there is no document or no renderer; the texture operations are handed the result as
// it is.
TTextureHandler* TOSimpleOperationFeatureForm::ViewTextureHandler() const {
  TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
  return renderer ? renderer->TextureHandler : nullptr;
}

TSysModel* TOSimpleOperationFeatureForm::SecondImpression() const { return LinkedModel(FSecondImpression); }

// Follows the same rule as RunScanOperation: true means that the index belongs here, not that the
// model was changed.
bool TOSimpleOperationFeatureForm::RunViewOperation(int32_t index, TSysModel& output) {
  switch (index) {
    case 33:
      BackgroundImage(output);
      return true;
    case 34:
      CombineTransformations(output);
      return true;
    case 46: {
      const TPicture picture = TPicture::LoadFromFile(NativePath(EditOsmarFilename->text().toStdString()));
      SimpleOpApplyFaceScannerTexture(output, picture, static_cast<float>(editOsmarScale->GetValue()),
                                      ViewTextureHandler());
      output.RenderRefresh = 1;
      return true;
    }
    case 48:
      CompensateTextureShading(output, {0, 0, -1}, static_cast<float>(editLightIntensity->GetValue()));
      output.RenderRefresh = 1;
      return true;
    case 50:
      SimpleOpTextToModel(output, EditTTFFontFile->text().toStdString(), EditTTFTextString->text().toStdString(),
                          static_cast<float>(PBSuperSpinTTFDepth->GetValue()),
                          static_cast<float>(PBSuperSpinTTFPointSize->GetValue()),
                          static_cast<float>(PBSuperSpinTTFSubDivisions->GetValue()));
      return true;
    case 61: {
      TSysModel* second = SecondImpression();
      // Without a second impression there is nothing to find the overlap
      // with.
      if (!second) throw Exception("no second impression picked");
      ::MergeImpressions(output, *second, NativePath(kMergeImpressionsPointFile));
      return true;
    }
    case 65:
      // The typed matrix is parsed only if the text has changed since the last reading. If that
      // reading failed, the model stays untransformed, and later rebuilds do not repeat the error
      // message.
      if (!FTypedMatrixRead) ButtonReadTransformMatrixClick();
      if (FTypedMatrixValid) output.TransformBy(FTypedMatrix, /*TransformCornerNormals=*/true);
      return true;
    // Nothing happens to the model here: the marker exists only in the overlay, which
    // DrawViewOverlay draws.
    case 66:
      return true;
    default:
      return false;
  }
}

// Loads the picture for two uses: its pixels are kept for the overlay, and if the box is checked
// it also becomes the output's texture, projected from the current view.
void TOSimpleOperationFeatureForm::BackgroundImage(TSysModel& output) {
  const TPicture picture = TPicture::LoadFromFile(NativePath(editImageFilename->text().toStdString()));
  TRGBAPixels pixels;
  BitmapToRGBAOpaque(picture, pixels, -1, -1);
  // Pixels, width and height describe one picture and must be replaced together, as the overlay
  // draws the pixels with these sizes.
  FBackground = std::move(pixels);
  FBackgroundWidth = picture.Width();
  FBackgroundHeight = picture.Height();
  if (!chboxBackgroundImageApplyTexture->isChecked()) return;
  int32_t wt = 0, ht = 0;
  SimpleOpSetPictureTexture(output, picture, ViewTextureHandler(), wt, ht);
  // The vertical offset is the view height less the picture height: 800 and 600 give 200, and a
  // picture taller than the view gives a negative offset. Without a view the texture is set but no
  // coordinates are projected.
  if (TwyOpenGLWindowComponentA* view = SimpleOpViewOf(FAssemblyForm))
    ProjectViewTextureCoordinates(output, 0, view->GetViewHeight() - FBackgroundHeight, *view);
  output.RenderRefresh = 1;
}

void TOSimpleOperationFeatureForm::CombineTransformations(TSysModel& output) {
  std::vector<TMatrix4x4f> picked;
  for (const TFormLink& link : FLinkedTransforms) {
    TFeatureTreeItem* item = LiveLinkItem(FAssemblyForm, link);
    // A link whose item is gone, or whose data is not a matrix feature, is passed over, and the
    // remaining matrices keep the order in which they were picked.
    auto* transform = item ? dynamic_cast<IFeatureMatrix*>(item->GetData()) : nullptr;
    if (!transform) continue;
    TMatrix4x4f m;
    transform->GetMatrix(m);
    picked.push_back(m);
  }
  // With no usable transform the output is not moved and the memo keeps its earlier text.
  if (!picked.empty()) {
    MemoAverageTransformation->clear();
    // The same matrix is applied and printed, with the invert option already taken into account,
    // so the memo shows what the model really received.
    const TMatrix4x4f m = SimpleOpCombineTransforms(picked, CheckBoxInvertTransformation->isChecked());
    output.TransformBy(m, /*TransformCornerNormals=*/true);
    for (const std::string& line : SimpleOpTransformMemoLines(m))
      MemoAverageTransformation->appendPlainText(QString::fromStdString(line));
  }
  output.RenderRefresh = 1;
}

// Runs the merge branch directly on the current output rather than through a rebuild. The
// exception for a missing second impression therefore reaches the caller of this method.
void TOSimpleOperationFeatureForm::MergeImpressions() {
  if (!FOutputModel) return;
  RunViewOperation(61, *FOutputModel);
}

bool TOSimpleOperationFeatureForm::AddViewFeatureLink(TFeatureTreeItem* item, int32_t index) {
  // Transforms accumulate, one link and one list row per pick. There is no test for duplicates, so
  // an item picked twice goes into the combination twice.
  if (index == 34 && TAssyForm::KindOf(item) == afOTransform) {
    FLinkedTransforms.emplace_back();
    SetFormLink(FLinkedTransforms.back(), item, FTreeItem);
    ListBoxTransformations->addItem(QString::fromStdString(item->GetText()));
    return true;
  }
  // The list doubles as the mark for a filled slot: while it has a row, further picks are refused
  // and the first one stays, unlike the scan picks, which replace.
  if (index == 61 && ListBoxOtherModel->count() == 0) {
    SetFormLink(FSecondImpression, item, FTreeItem);
    ListBoxOtherModel->addItem(QString::fromStdString(item->GetText()));
    return true;
  }
  return false;
}

void TOSimpleOperationFeatureForm::DrawViewOverlay(int32_t index, int32_t pass) {
  (void)pass;
  // FBackground is empty until the operation has loaded a picture, so nothing is drawn before
  // that.
  if (index == 33 && !FBackground.empty()) {
    if (TwyOpenGLWindowComponentA* view = SimpleOpViewOf(FAssemblyForm))
      GLDrawRGBAImage(FBackground, 0, 0, FBackgroundHeight, FBackgroundWidth, *view, 0.999f, 0, 0, -1, -1);
  }
  if (index != 66 || !FMarkerValid) return;
  if (CheckBoxDrawVector->isChecked()) {
    const float length = static_cast<float>(PBEditVectorLength->GetValue());
    // The direction is used as typed, without being normalised. Point (1,0,0), direction (0,0,2)
    // and length 5 put the tip at (1,0,10).
    const TVector3f to{FMarkerPoint.X + length * FMarkerDirection.X, FMarkerPoint.Y + length * FMarkerDirection.Y,
                       FMarkerPoint.Z + length * FMarkerDirection.Z};
    DrawArrow3D(FMarkerPoint, to, FVectorColour, FVectorColour, static_cast<float>(PBEditVectorHeadAngle->GetValue()),
                static_cast<float>(PBEditVectorHeadLength->GetValue()),
                static_cast<float>(PBEditVectorWidth->GetValue()));
  }
  // Ball and arrow have separate switches and share the same point and colour, so either can be
  // shown alone or both together.
  if (CheckBoxDrawBall->isChecked())
    DrawSphere3D(FMarkerPoint, FVectorColour, 10, static_cast<float>(PBEditBallRadius->GetValue()));
}

void TOSimpleOperationFeatureForm::btnBrowseBackgroundImageClick() {
  std::string chosen;
  // The field changes only when the dialog returns a choice; on cancel the old name stays. The
  // picture itself is read when the operation runs.
  if (RunOpenDialog(std::string(), editImageFilename->text().toStdString(),
                    "Pictures (*.bmp;*.png;*.jpg)|*.bmp;*.png;*.jpg", chosen))
    editImageFilename->setText(QString::fromStdString(chosen));
}

void TOSimpleOperationFeatureForm::ButtonOsmarBrowseClick() {
  std::string chosen;
  if (RunOpenDialog(std::string(), EditOsmarFilename->text().toStdString(),
                    "Pictures (*.bmp;*.png;*.jpg)|*.bmp;*.png;*.jpg", chosen))
    EditOsmarFilename->setText(QString::fromStdString(chosen));
}

void TOSimpleOperationFeatureForm::ScrollBarTransparencyChange() {
  // The scroll bar can report a change before any output exists. Otherwise the level is written
  // straight into the model, which needs a refresh and a redraw but no rebuild.
  if (!FOutputModel) return;
  FOutputModel->TransparencyLevel = SimpleOpTransparencyLevel(ScrollBarTransparency->value());
  FOutputModel->TransparencyMode = 0;
  FOutputModel->RenderRefresh = 1;
  RedrawScanView();
}

void TOSimpleOperationFeatureForm::ButtonClearTransformationsClick() {
  // Each link is dropped before the vector forgets it, and the list is emptied as well, so that
  // rows and links stay in step.
  for (TFormLink& link : FLinkedTransforms) DropFormLink(FAssemblyForm, link, FTreeItem);
  FLinkedTransforms.clear();
  ListBoxTransformations->clear();
}

// Parses the memo into FTypedMatrix. The row labels are rewritten only on success, so that the
// user can compare the values understood with the text typed.
void TOSimpleOperationFeatureForm::ButtonReadTransformMatrixClick() {
  std::vector<std::string> lines;
  // Empty lines are kept as entries, so the parser receives the text line for line.
  for (const QString& line : MemoTransformMatrix->toPlainText().split(QLatin1Char('\n')))
    lines.push_back(line.toStdString());
  FTypedMatrixValid = SimpleOpReadMatrixText(lines, FTypedMatrix);
  if (FTypedMatrixValid) {
    for (int32_t row = 0; row < 4; ++row)
      LabelTransformMatrixLine[row]->setText(QString::fromStdString(SimpleOpMatrixRowText(FTypedMatrix, row)));
  } else {
    ShowOperationMessage("Matrix input error.");
    MemoTransformMatrix->setFocus();
  }
  // Set after a failure too: it records that this text has been tried. Together with the disabled
  // button it holds until MemoTransformMatrixChange sees an edit.
  FTypedMatrixRead = true;
  ButtonReadTransformMatrix->setEnabled(false);
}

void TOSimpleOperationFeatureForm::MemoTransformMatrixChange() {
  // Only the reading flag is cleared. The old matrix stays stored, but operation 65 parses the
  // text again before it uses it.
  FTypedMatrixRead = false;
  ButtonReadTransformMatrix->setEnabled(true);
}

void TOSimpleOperationFeatureForm::ButtonDrawSimpleVectorColourClick() {
  // The dialog works on a copy, so cancelling leaves the current colour alone. DrawViewOverlay
  // uses a newly accepted colour the next time it draws.
  TColor colour = FVectorColour;
  if (!RunColorDialog(colour, FCustomColours)) return;
  FVectorColour = colour;
  SimpleOpViewShowColour(LabelVectorColour, colour);
}

void TOSimpleOperationFeatureForm::ButtonDrawSimpleVectorClick() {
  TVector3f p{}, d{};
  const bool pointValid = SimpleOpReadCoordinates(EditDrawSimpleVectorPoint->text().toStdString(), p);
  // The direction counts as valid unless it is needed and unreadable. It is read only with the
  // arrow switched on and the point already valid, so one faulty field is dealt with at a time.
  bool directionValid = true;
  if (CheckBoxDrawVector->isChecked() && pointValid)
    directionValid = SimpleOpReadCoordinates(EditDrawSimpleVectorDirection->text().toStdString(), d);
  if (pointValid && directionValid) {
    FMarkerPoint = p;
    // With the arrow off the earlier direction is kept rather than overwritten by the zero vector
    // in d.
    if (CheckBoxDrawVector->isChecked()) FMarkerDirection = d;
    FMarkerValid = true;
  } else {
    ShowOperationMessage("Coordinates input error.");
    // Bad input hides the marker instead of leaving the old one, and the focus moves to the field
    // at fault. The redraw at the end runs in both cases, so the view shows this at once.
    FMarkerValid = false;
    (pointValid ? EditDrawSimpleVectorDirection : EditDrawSimpleVectorPoint)->setFocus();
  }
  RedrawScanView();
}

void TOSimpleOperationFeatureForm::ConnectViewPages() {
  // Shows the starting colour before the user has picked one.
  SimpleOpViewShowColour(LabelVectorColour, FVectorColour);
  connect(btnBrowseBackgroundImage, &QPushButton::clicked, this, [this] { btnBrowseBackgroundImageClick(); });
  connect(ScrollBarTransparency, &QScrollBar::valueChanged, this, [this] { ScrollBarTransparencyChange(); });
  connect(ButtonClearTransformations, &QPushButton::clicked, this, [this] { ButtonClearTransformationsClick(); });
  connect(ButtonOsmarBrowse, &QPushButton::clicked, this, [this] { ButtonOsmarBrowseClick(); });
  connect(ButtonReadTransformMatrix, &QPushButton::clicked, this, [this] { ButtonReadTransformMatrixClick(); });
  // textChanged is also emitted when code sets the text, so a matrix filled in that way is marked
  // as unread too.
  connect(MemoTransformMatrix, &QPlainTextEdit::textChanged, this, [this] { MemoTransformMatrixChange(); });
  connect(ButtonDrawSimpleVectorColour, &QPushButton::clicked, this, [this] { ButtonDrawSimpleVectorColourClick(); });
  connect(ButtonDrawSimpleVector, &QPushButton::clicked, this, [this] { ButtonDrawSimpleVectorClick(); });
}

// The operations the simple-operation form runs itself, its page buttons,
// tree picks and overlay.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <charconv>
#include <cmath>
#include <system_error>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/CorvanePointCloudUnit.h"
#include "geometry/OrientNormalsUnit.h"
#include "geometry/voMotionProgramUnit.h"
#include "lasts/CorvaneSurfaceUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "meshops/SmallHoleClosingUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/ijEdgeSharpeningComponentA.h"
#include "meshops/ijFlatteningComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/voCreateSafety2DContourComponentA.h"
#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "meshops/wyRemoveSliversComponentA.h"
#include "meshops/wySwapEdgeComponentA.h"
#include "meshops/zePreparationlineExtraction.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "production/OSimpleOperationRepairBatchUnit.h"
#include "production/OSimpleOperationToolsUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "view/drawing/wyRemoveSliversComponentADraw.h"
#include "view/drawing/wySwapEdgeComponentADraw.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// A colour of the dot-plate list that was entered last.
constexpr uint32_t kSimpleOpRunEnteredColour = 10526975;

// Turns a negative result into an exception that carries the component's MessageText, or a general
// sentence when that is empty, so the cases in RunOperation need not check a return value.
void SimpleOpRunOrRaise(TOperationComponent& c, TSysModel* input, TSysModel& output, TGauge* gauge) {
  if (RunSimpleOperationComponent(c, input, output, gauge) < 0)
    throw Exception(c.MessageText.empty() ? std::string("The operation failed") : c.MessageText);
}

// strtof stops at the first character that does not fit and gives 0 for text without a number: "2
// mm" reads as 2 and "mm" as 0.
float SimpleOpRunText(const QLineEdit* edit) { return std::strtof(edit->text().toStdString().c_str(), nullptr); }

}  // namespace

// Lends the models and the gauge to c for one Execute call, with progress from 0 to 100, and hands
// back its result, where callers here treat a value below 0 as failure. The pointers are cleared
// afterwards because components such as FSafetyContour belong to the form and outlive the call.
int32_t RunSimpleOperationComponent(TOperationComponent& c, TSysModel* input, TSysModel& output, TGauge* gauge) {
  // An input that is the output itself is passed as null, so c is not given one model in both
  // roles.
  c.IModel = input && input != &output ? input : nullptr;
  c.OModel = &output;
  c.ProgressGauge = gauge;
  c.ProgressStart = 0;
  c.ProgressEnd = 100;
  const int32_t result = c.Execute();
  c.IModel = c.OModel = nullptr;
  c.ProgressGauge = nullptr;
  return result;
}

// Carries out the operation with this index and returns true when a case here or one of the two
// helpers took it. Some cases change output in place; others build it from input, which may be
// null or the same model as output. Failures are thrown. True does not prove that output changed:
// operation 5 without a linked file returns true as well.
bool TOSimpleOperationFeatureForm::RunOperation(int32_t index, TSysModel& output, TGauge* gauge) {
  TSysModel* input = GetInputModel();
  switch (index) {
    case 0: {
      TibSubModelSelectionComponentA c;
      c.Mode = 0;
      // Throws a text of its own instead of the component's message, so it does not go through
      // SimpleOpRunOrRaise.
      if (RunSimpleOperationComponent(c, input, output, gauge) < 0) throw Exception(LargestAreaText());
      return true;
    }
    case 1:
      SimpleOpSwapNormals(output);
      return true;
    case 2:
      SimpleOpMirrorXY(output);
      return true;
    case 3:
      SimpleOpAndFlags(output, 62);
      return true;
    case 4:
      SimpleOpSplitLongEdges(output, static_cast<float>(EditSplitLongEdgesMaxDist->GetValue()),
                             static_cast<float>(EditSplitLongEdgesMaxNormalChange->GetValue()), gauge);
      return true;
    case 5: {
      TFeatureTreeItem* item = FileLoadItem();
      auto* file = item ? dynamic_cast<TSFileFeatureForm*>(item->GetData()) : nullptr;
      if (file) SimpleOpConvertZ3Folder(ExtractFilePath(file->GetFileName()), output, gauge);
      return true;
    }
    case 6:
      FSafetyContour->SetMinRadius(static_cast<float>(EditCreateSafetyContourMinRadius->GetValue()));
      SimpleOpRunOrRaise(*FSafetyContour, input, output, nullptr);
      // Comes after the contour run because the box is added to the model that run has produced.
      if (ChBoxSafetyContourCenterBox->isChecked()) SimpleOpAddCenterBox(output);
      return true;
    case 8:
      SimpleOpRunOrRaise(*FPrinterSupports, input, output, gauge);
      output.ColorFlags = 2;
      return true;
    // Nothing is done, but returning true keeps index 9 from reaching the helpers in the default
    // branch.
    case 9:
      return true;
    case 10:
      InspectDMCFile();
      return true;
    case 11:
      SimpleOpPlaneCut(output, ComboBoxSimplePlaneCutAxis->currentIndex(),
                       static_cast<float>(EditSimplePlaneCutOffset->GetValue()), ChBoxSimplePlaneCutSwap->isChecked(),
                       *FPlaneCut, *FClosePlanarHole);
      return true;
    case 12:
      if (CorvaneFastTriangulate(output) != 0) throw Exception("The point cloud could not be triangulated");
      return true;
    case 13:
      if (input)
        ConvertToCorvanePointCloud(*input, output, static_cast<int32_t>(editPointsPerSlice->GetValue()),
                                   static_cast<float>(editSliceDistance->GetValue()),
                                   static_cast<float>(editHeelAreaSize->GetValue()),
                                   static_cast<float>(editSliceDistanceHeel->GetValue()), nullptr, 0, 100);
      return true;
    case 14: {
      TzePreparationlineExtraction extraction(output, SimpleOpRunText(EditAngle));
      // The border goes before the width, although the page shows them the other way round. Both
      // are floats, so a swap would still compile.
      extraction.Run(SimpleOpRunText(EditBorder), SimpleOpRunText(EditWidth));
      output.ColorFlags = 4;
      return true;
    }
    case 16:
      SimpleOpReadRawScanPoints(output, NativePath(kSimpleOpRawScanFile));
      return true;
    case 17:
      // Surfacing needs a separate input. With none, or with one model in both roles, nothing is
      // done and the operation still counts as handled.
      if (input && input != &output)
        CorvaneSurfacing(*input, output, static_cast<float>(editCorvaneMaxError->GetValue()));
      return true;
    case 19:
      CombineLastTopCurves(&output);
      CombineLastFeatherCurves(&output);
      return true;
    case 20:
      SimpleOpUnStitch(output);
      return true;
    case 25:
      SimpleOpInvertSplineSelection(output);
      return true;
    // A full run on output alone, using a component that lives just for this call. The page's
    // Reset and Step buttons work on FSliverStepper instead.
    case 26: {
      TwyRemoveSliversComponentA c;
      c.Iterations = static_cast<int32_t>(EditRemoveSliversIterations->GetValue());
      c.MaxNormalChange = static_cast<float>(EditRemoveSliversMaxNormalChange->GetValue());
      c.MaxOneFacetAngle = static_cast<float>(EditRemoveSliversMaxOneFacetAngle->GetValue());
      c.MaxTwoFacetAngle = static_cast<float>(EditRemoveSliversMaxTwoFacetAngle->GetValue());
      SimpleOpRunOrRaise(c, nullptr, output, nullptr);
      return true;
    }
    case 27: {
      TwySwapEdgeComponentA c;
      c.MaxNormalChange = static_cast<float>(EditSwapEdgesMaxNormalChange->GetValue());
      SimpleOpRunOrRaise(c, nullptr, output, nullptr);
      return true;
    }
    case 30:
      GradeLast(&output, static_cast<float>(editShoeSizeBefore->GetValue()),
                static_cast<float>(EditShoeSizeAfter->GetValue()));
      return true;
    case 31:
    case 45:
      SimpleOpExtractPoints(output);
      return true;
    case 35:
      ShowOperationMessage(SimpleOpVolumeText(output));
      ShowOperationMessage(SimpleOpAreaText(output));
      return true;
    case 36:
      OrientNormalsOutward(output);
      return true;
    case 40:
      output.ColorFlags = 4;
      return true;
    case 43: {
      TijFlatteningComponentA c;
      SimpleOpRunOrRaise(c, input, output, gauge);
      return true;
    }
    case 44:
      ShowOperationMessage(SimpleOpSplineLengthsText(output));
      return true;
    case 47:
      output.ClearTextures(false);
      return true;
    case 51:
      SimpleOpColourByCurvature(output, static_cast<float>(PBSuperSpinMinCurvature->GetValue()),
                                static_cast<float>(PBSuperSpinMaxCurvature->GetValue()));
      return true;
    case 52:
      CloseSmallHoles(output, 4, 172);
      return true;
    case 56: {
      TijEdgeSharpeningComponentA c;
      c.Radius = 0.5f;
      SimpleOpRunOrRaise(c, input, output, gauge);
      return true;
    }
    default:
      // RunViewOperation is asked only when RunScanOperation returns false; false from both tells
      // the caller that nothing took this index.
      return RunScanOperation(index, output, gauge) || RunViewOperation(index, output);
  }
}

void TOSimpleOperationFeatureForm::ShowOperationMessage(const std::string& text) {
  ShownMessages.push_back(text);
  ShowMessageWide(text);
}

// FDMCInspection is replaced last, after reading and analysis. A missing file or an exception on
// the way leaves the earlier inspection in place, and OpenGLDraw goes on drawing it.
void TOSimpleOperationFeatureForm::InspectDMCFile() {
  const std::string fileName = NativePath(EditInspectDMCFile->text().toStdString());
  if (!FileExists(fileName)) return;
  std::unique_ptr<TMotionProgramPath> path = ReadMotionProgram(fileName);
  AnalyseMotionProgram(fileName, *path);
  FDMCInspection = std::move(path);
}

TFeatureTreeItem* TOSimpleOperationFeatureForm::FileLoadItem() const { return LiveLinkItem(FAssemblyForm, FFileLoad); }

// Uses an item picked in the tree as input for the current operation; an item without data is
// ignored. Operation 5 takes file features itself. After that the scan handler is offered the item
// and, if it declines, the view handler.
void TOSimpleOperationFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const int32_t index = ComboBoxOperation->currentIndex();
  // A visible form takes picks just while the first tab of TC1 is current. A hidden form takes
  // them on any tab, and operation 61 skips the test.
  if (index != 61 && isVisible() && TC1->currentIndex() != 0) return;
  if (index == 5 && TAssyForm::KindOf(item) == afSFile) {
    // The old link goes first, since setting the new item would overwrite the pointer needed to
    // drop it.
    DropFormLink(FAssemblyForm, FFileLoad, FTreeItem);
    SetFormLink(FFileLoad, item, FTreeItem);
    ListBoxFileLoad->clear();
    ListBoxFileLoad->addItem(QString::fromStdString(item->GetText()));
  }
  if (!AddScanFeatureLink(item, index)) AddViewFeatureLink(item, index);
}

// Draws the base form, then the inspected program, the stepper and the overlays. The inspected
// program is drawn whatever operation is selected, while each stepper shows just for its own
// index, 26 or 27.
void TOSimpleOperationFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (FDMCInspection) {
    for (const auto& slice : FDMCInspection->Slices) {
      DrawSlice3D(*slice, 0xFF0000, 2);
      for (TvoSliceVertex* v : *slice) {
        // The cast gives null when Data is null or of another type, and such a vertex gets no
        // sphere.
        const auto* rating = dynamic_cast<const TvoDMCAnalyser*>(v->Data);
        if (rating && rating->CornerValue > 2e8f) DrawSphere3D(v->Position, 0x80808020, 10, 0.05f);
      }
    }
  }
  const int32_t index = ComboBoxOperation->currentIndex();
  if (index == 26 && FSliverStepper) DrawState(*FSliverStepper);
  if (index == 27 && FSwapStepper) DrawState(*FSwapStepper);
  DrawScanOverlay(index, mode);
  DrawViewOverlay(index, mode);
}

void TOSimpleOperationFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  // Dropping the inspected program means it is not drawn when the form is shown again, until
  // InspectDMCFile has read one anew.
  FDMCInspection.reset();
}

void TOSimpleOperationFeatureForm::EditPrinterSupportAngleChange() {
  FPrinterSupports->SetSupportAngle(static_cast<float>(EditPrinterSupportAngle->GetValue()));
}

void TOSimpleOperationFeatureForm::BtnInspectDMCFileBrowseClick() {
  std::string chosen;
  if (RunOpenDialog(std::string(), EditInspectDMCFile->text().toStdString(), "DMC files (*.dmc)|*.DMC", chosen))
    EditInspectDMCFile->setText(QString::fromStdString(chosen));
}

void TOSimpleOperationFeatureForm::BtnDMCVerifyBrowse1Click() {
  std::string chosen;
  if (RunOpenDialog(std::string(), EditSkinDMCVerifyFileName->text().toStdString(), "DMC files (*.dmc)|*.DMC", chosen))
    EditSkinDMCVerifyFileName->setText(QString::fromStdString(chosen));
}

void TOSimpleOperationFeatureForm::BtnDMCVerifyBrowse2Click() {
  std::string chosen;
  if (RunOpenDialog(std::string(), EditSkinDMCVerifyGeometryFileName->text().toStdString(), "STL files (*.stl)|*.STL",
                    chosen))
    EditSkinDMCVerifyGeometryFileName->setText(QString::fromStdString(chosen));
}

// Acts just in the verify edition. The order counts: the DMC name is copied and the file feature
// applied before the form's own Apply, which would otherwise run on the old geometry.
void TOSimpleOperationFeatureForm::BtnSkinDMCVerifyUpdateClick() {
  if (GlobalMordanaProperty().Edition != kDMCVerifyEdition) return;
  EditInspectDMCFile->setText(EditSkinDMCVerifyFileName->text());
  if (TSFileFeatureForm* file = SkinFileFeature ? SkinFileFeature() : nullptr) {
    const std::string geometry = NativePath(EditSkinDMCVerifyGeometryFileName->text().toStdString());
    file->SetFileName(FileExists(geometry) ? geometry : GetApplicationDir() + "default.stl");
    file->BtnApplyClick();
  }
  BtnApplyClick();
}

void TOSimpleOperationFeatureForm::PBSpinEditScanSplineIndexChange() {
  if (FAssemblyForm) Rebuild();
}

// The common end of every reset and step: recalculates the output's normals, writes the status and
// redraws the view if there is an assembly form.
void TOSimpleOperationFeatureForm::StepDone(QLabel* status, const char* text) {
  if (TSysModel* output = GetOutputModel()) output->RecalcNormals(nullptr, true, true);
  status->setText(QString::fromLatin1(text));
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Starts stepping afresh: output becomes a copy of input if they are different models, and a new
// component is prepared on it. The component holds a pointer to output and copies of the limits,
// so later edits on the page wait for the next reset. FSliverStepper is replaced after Prepare
// returns, so an exception there keeps the old one.
void TOSimpleOperationFeatureForm::BtnRemoveSliversResetClick() {
  TSysModel* output = GetOutputModel();
  if (!output) return;
  if (TSysModel* input = GetInputModel(); input && input != output) output->Assign(*input);
  auto c = std::make_unique<TwyRemoveSliversComponentA>();
  c->OModel = output;
  c->Iterations = 1;
  c->MaxNormalChange = static_cast<float>(EditRemoveSliversMaxNormalChange->GetValue());
  c->MaxOneFacetAngle = static_cast<float>(EditRemoveSliversMaxOneFacetAngle->GetValue());
  c->MaxTwoFacetAngle = static_cast<float>(EditRemoveSliversMaxTwoFacetAngle->GetValue());
  c->Prepare();
  FSliverStepper = std::move(c);
  StepDone(LabelRemoveSliversStatus, "Ready to step");
}

// Step works on the component that Reset prepared, so without one the handler asks for a reset and
// leaves the model alone.
void TOSimpleOperationFeatureForm::BtnRemveSliversStepClick() {
  if (!FSliverStepper) {
    LabelRemoveSliversStatus->setText(QStringLiteral("Press Reset before stepping"));
    return;
  }
  FSliverStepper->Step();
  StepDone(LabelRemoveSliversStatus, "Stepped");
}

// Follows the same scheme as BtnRemoveSliversResetClick. OModel and the limit are set before
// PrepareLinks and Restart run, and FSwapStepper is replaced last.
void TOSimpleOperationFeatureForm::BtnSwapEdgesResetClick() {
  TSysModel* output = GetOutputModel();
  if (!output) return;
  if (TSysModel* input = GetInputModel(); input && input != output) output->Assign(*input);
  auto c = std::make_unique<TwySwapEdgeComponentA>();
  c->OModel = output;
  c->MaxNormalChange = static_cast<float>(EditSwapEdgesMaxNormalChange->GetValue());
  c->PrepareLinks();
  c->Restart();
  FSwapStepper = std::move(c);
  StepDone(LabelSwapEdgesStatus, "Ready to step");
}

void TOSimpleOperationFeatureForm::BtnSwapEdgesStepClick() {
  if (!FSwapStepper) {
    LabelSwapEdgesStatus->setText(QStringLiteral("Press Reset before stepping"));
    return;
  }
  FSwapStepper->Step();
  StepDone(LabelSwapEdgesStatus, "Stepped");
}

// The chosen file serves to name its folder, which is what the batch gets. The memo is cleared
// before the dialog opens, so cancelling leaves it empty.
void TOSimpleOperationFeatureForm::BtnRepairModelsBrowseClick() {
  std::string chosen;
  MemoRepairModels->clear();
  if (!RunOpenDialog(std::string(), std::string(), "All files (*.*)|*.*", chosen)) return;
  RepairModels(ExtractFilePath(chosen));
}

void TOSimpleOperationFeatureForm::RepairModels(const std::string& folder) {
  MemoRepairModels->clear();
  TSimpleOpRepairBatch batch;
  batch.Overwrite = ChBoxRepairModelsOverwrite->isChecked();
  batch.Gauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
  // repaint() draws each line at once; an ordinary update would wait until the batch has finished
  // and control is back in the event loop. The callback uses this form, and batch is local, so it
  // ends with the function.
  batch.OnLine = [this](const std::string& line) {
    MemoRepairModels->appendPlainText(QString::fromStdString(line));
    MemoRepairModels->repaint();
  };
  try {
    batch.Run(folder);
  } catch (const Exception& e) {
    ShowMessageWide(e.what());
  }
}

void TOSimpleOperationFeatureForm::BtnCreateSafetyContourSaveDXFClick() {
  const QString chosen =
      QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("DXF file (*.dxf *.DXF)"));
  if (!chosen.isEmpty()) SaveSafetyContourDXF(chosen.toStdString());
}

// Rebuilds first so that the contour matches the settings on screen. Without an output model no
// file is written, and an Exception while saving is shown as a message.
void TOSimpleOperationFeatureForm::SaveSafetyContourDXF(const std::string& fileName) {
  Rebuild();
  TSysModel* output = GetOutputModel();
  if (!output) return;
  try {
    SimpleOpSaveSafetyContourDXF(*output, fileName);
  } catch (const Exception& e) {
    ShowMessageWide(e.what());
  }
}

// Remembers the camera and colours its list. A value other than 1 selects the list of camera 0.
void TOSimpleOperationFeatureForm::ListBoxDotPlateCamEnter(int camera) {
  FDotPlateCamera = camera;
  QListWidget* list = camera == 1 ? ListBoxDotPlateCam1 : ListBoxDotPlateCam0;
  QPalette palette = list->palette();
  const uint32_t c = kSimpleOpRunEnteredColour;
  // The constant has red in its lowest byte, the reverse of a QRgb. 10526975 is 0xA0A0FF, which
  // gives red 255, green 160 and blue 160, a light red.
  palette.setColor(QPalette::Base, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  list->setPalette(palette);
}

// Restores the grey but leaves FDotPlateCamera alone, so the camera entered last stays the current
// one after its list is left.
void TOSimpleOperationFeatureForm::ListBoxDotPlateCamExit(int camera) {
  QListWidget* list = camera == 1 ? ListBoxDotPlateCam1 : ListBoxDotPlateCam0;
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
  list->setPalette(palette);
}

// The point field is not in this list and stays usable with the vector off; the ball radius
// follows its own box in CheckBoxDrawBallClick.
void TOSimpleOperationFeatureForm::CheckBoxDrawVectorClick() {
  const bool on = CheckBoxDrawVector->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{PBEditVectorLength, PBEditVectorWidth, EditDrawSimpleVectorDirection,
                                       PBEditVectorHeadLength, PBEditVectorHeadAngle})
    w->setEnabled(on);
}

void TOSimpleOperationFeatureForm::CheckBoxDrawBallClick() {
  PBEditBallRadius->setEnabled(CheckBoxDrawBall->isChecked());
}

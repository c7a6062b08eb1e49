// The scanner service tools of the simple-operation form: their branches of
// the rebuild (calibration steps, swing positions, dot-plate comparison,
// scan-data inspection and clean-up), their tree picks, page handlers and
// overlay.
#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "foundation/util/FileUtils.h"
#include "geometry/PointsFarFromModelUnit.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "meshops/ocAverageSubscansComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "production/OSimpleOperationScanToolsUnit.h"
#include "production/OSimpleOperationTableUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"
#include "scanproc/ewSubscanAlignmentComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Clicks on the labels that show the scan-line display.
class TSimpleOpScanLabelClicks : public QObject {
 public:
  explicit TSimpleOpScanLabelClicks(std::function<void()> onClick) : onClick_(std::move(onClick)) {}

 protected:
  // The handler runs on the release of any mouse button, with no check for a matching press. The
  // event then goes on to the base filter, which returns false, so the label still receives it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) onClick_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onClick_;
};

// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4. The value edits deliver doubles, so whole-number settings pass through here.
int32_t SimpleOpScanRounded(double value) { return static_cast<int32_t>(std::nearbyint(value)); }
int32_t SimpleOpScanCeiling(double value) { return static_cast<int32_t>(std::ceil(value)); }

constexpr const char* kSimpleOpKeepCalibrationQuestion = "Use the new calibration anyway?";
constexpr const char* kSimpleOpNoSecondScan =
    "Failed to calibrate the lag from two scans. Make sure the second scan is selected.";

}  // namespace

// Creates the component on first use and then returns the same one, so the axis, lag and swing
// steps share its state. DrawScanOverlay tests FCalibration directly instead, so that drawing
// never creates one.
TkuCalibrationComponentA& TOSimpleOperationFeatureForm::Calibration() {
  if (!FCalibration) FCalibration = std::make_unique<TkuCalibrationComponentA>();
  return *FCalibration;
}

// The link is resolved again on each call and no model pointer is kept, so a link that has lost
// its item yields null. Callers must test the result.
TSysModel* TOSimpleOperationFeatureForm::LinkedModel(const TFormLink& link) const {
  TFeatureTreeItem* item = LiveLinkItem(FAssemblyForm, link);
  return item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
}

// Camera 1 takes slot 1 and every other number slot 0, the same mapping AddScanFeatureLink uses
// when it stores the pick.
TSysModel* TOSimpleOperationFeatureForm::DotPlateModel(int camera) const {
  return LinkedModel(FDotPlateCam[camera == 1 ? 1 : 0]);
}
TSysModel* TOSimpleOperationFeatureForm::PointCloudReference() const { return LinkedModel(FPointCloudReference); }
TSysModel* TOSimpleOperationFeatureForm::DotplateReference() const { return LinkedModel(FDotplateReference); }
TSysModel* TOSimpleOperationFeatureForm::LagSecondScan() const { return LinkedModel(FLagSecondScan); }

void TOSimpleOperationFeatureForm::RedrawScanView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Gathers the page's settings, runs one calibration method on the output and shows the report.
// With method 8 it also fills the direction fields, which operation 7 reads later, so a run of 22
// prepares the input for 7.
void TOSimpleOperationFeatureForm::CalibrateAxisOperation(TSysModel& output, int32_t method, int32_t passes) {
  TSimpleOpAxisCalibration settings;
  settings.Method = method;
  settings.MaxDistanceToPlane = EditMaxDist2Plane->GetValue();
  settings.OutputOptimisedPoints = CheckBoxOutputOptPts->isChecked();
  settings.OutputReferencePoints = CheckBoxOutputRefPts->isChecked();
  settings.Passes = passes;
  settings.Accuracy = 0.06;
  settings.ColourError = RadioErrorColour->isChecked();
  // The answer to this question decides whether a calibration that reported a failure is accepted.
  // The failure text comes first, the question on the line below.
  settings.Accept = [](const std::string& failure) {
    return AskYesNo(failure + "\n" + kSimpleOpKeepCalibrationQuestion);
  };
  output.ColorFlags = 4;
  // Called for its side effect: FCalibration must be filled before it is handed over below and
  // dereferenced in the branch for method 8.
  Calibration();
  const TSimpleOpAxisCalibrationResult result = SimpleOpCalibrateAxis(FCalibration, output, settings);
  // Set a second time so that the output ends with this value whatever the calibration did to it.
  output.ColorFlags = 4;
  if (method == 8) {
    const TVector3d d = FCalibration->LinearAxis->Orientation;
    EditDX->SetValue(d.X);
    EditDY->SetValue(d.Y);
    EditDZ->SetValue(d.Z);
    // The label shows the square of the deviation, to six decimals: a deviation of 0.05 appears as
    // 0.002500.
    LabelMeanError->setText(QString::fromStdString(Format("%.6f", {result.StdDev * result.StdDev})));
  }
  ShowOperationMessage(SimpleOpJoinLines(result.Report));
}

void TOSimpleOperationFeatureForm::LagFromTwoScansOperation(TSysModel& output, bool rotation) {
  TSysModel* second = LagSecondScan();
  // The lag is worked out from two different scans, so a missing pick and a pick of the output
  // itself are both refused with a message, before any calibration starts.
  if (!second || second == &output) {
    ShowOperationMessage(kSimpleOpNoSecondScan);
    return;
  }
  // Each velocity belongs to the vertices named just before it: the first to the output, the
  // second to the linked scan. Swapping one without the other would pair a scan with the wrong
  // speed.
  const TSimpleOpTwoScanLagResult result =
      SimpleOpCalibrateLagFromTwoScans(Calibration(), rotation, output.Vertices, EditLagVelocity1->GetValue(),
                                       second->Vertices, EditLagVelocity2->GetValue());
  ShowOperationMessage(SimpleOpJoinLines(result.Report));
}

// Returns true when the index belongs to this group, even if the operation stopped with a message
// and changed nothing. False means only that the index is not handled here. Some failures leave as
// exceptions instead.
bool TOSimpleOperationFeatureForm::RunScanOperation(int32_t index, TSysModel& output, TGauge* gauge) {
  TSysModel* input = GetInputModel();
  switch (index) {
    case 7:
      SimpleOpChangeCalibration(output,
                                {static_cast<float>(EditOX->GetValue()), static_cast<float>(EditOY->GetValue()),
                                 static_cast<float>(EditOZ->GetValue())},
                                {static_cast<float>(EditDX->GetValue()), static_cast<float>(EditDY->GetValue()),
                                 static_cast<float>(EditDZ->GetValue())});
      RedrawScanView();
      return true;
    case 22:
      // Method 0 is no calibration of the component: the swing-and-linear
      // fit is the one that yields the linear axis and its deviation.
      CalibrateAxisOperation(output, 8, 2);
      return true;
    case 23:
    case 24:
      // The index picks the variant in both branches: 23 means the rotation flag set, or method 4
      // from a single scan; 24 means the flag cleared, or method 5.
      if (CheckBoxLagTwoScans->isChecked())
        LagFromTwoScansOperation(output, index == 23);
      else
        CalibrateAxisOperation(output, index == 23 ? 4 : 5, 1);
      return true;
    case 37: {
      TSysModel* reference = PointCloudReference();
      if (!reference || output.Vertices.Count == 0) {
        ShowOperationMessage("Failed to edit point cloud. Make sure a reference model is selected.");
        return true;
      }
      const float distance = static_cast<float>(EditPointCloudDistance->GetValue());
      // The check box takes precedence: while it is set, the choice in the radio group is not
      // looked at.
      if (CheckBoxRemoveCloseVertices->isChecked()) {
        RemovePointsNearModel(output.Vertices, *reference, distance);
      } else {
        // Item 0 sets the first of the two flags passed below and item 1 the second, so exactly
        // one is true. Any other index leaves the points as they are.
        const int item = RadioGroupEditPointCloud->GetItemIndex();
        if (item == 0 || item == 1)
          MarkOrRemovePointsFarFromModel(*reference, output, item == 0, CheckBoxApplyPrevMarkedPoints->isChecked(),
                                         item == 1, distance);
      }
      output.RenderRefresh = 1;
      return true;
    }
    case 41:
      SimpleOpSelectNonStereoPoints(output);
      return true;
    case 42: {
      TkuCalibrationComponentA& c = Calibration();
      // The default calibration file is read on every run, into the same component the axis and
      // lag steps use.
      c.LoadFromFile(DefaultCalibrationFileSetting());
      ShowOperationMessage(SimpleOpEstimateSwingPositions(c, output, NativePath(kSimpleOpSwingLogFile), nullptr));
      return true;
    }
    case 49:
      RemoveLowQualityPoints(output, PointQualityIndexToValue(ComboBoxThreshRemovePtsWithLowQual->currentIndex()));
      return true;
    case 54:
      ShowSubscan(input, output);
      return true;
    case 55: {
      // An input that is missing, or is the output itself, ends the step here, before the
      // alignment component is given any pointers.
      if (!input || input == &output) throw Exception("output model is nil");
      TewSubscanAlignmentComponentA& c = SubscanAlignment();
      c.IModel = input && input != &output ? input : nullptr;
      c.OModel = &output;
      c.ProgressGauge = gauge;
      c.ProgressStart = 0;
      c.ProgressEnd = 100;
      // A fractional setting is rounded up, not to the nearest: 1.2 asks for 2.
      c.TriangulateSubscans(SimpleOpScanCeiling(PBSmoothIterations->GetValue()));
      // The component is only borrowed by reference and lives on after this block, so the models
      // and the gauge are taken out of it again; otherwise it would hold pointers it does not own.
      c.IModel = c.OModel = nullptr;
      c.ProgressGauge = nullptr;
      return true;
    }
    case 57:
      SimpleOpPointQualityColours(output);
      RedrawScanView();
      return true;
    case 58:
      // Rounded first, then limited to 0 or 1: 0.4 gives 0, 7 gives 1 and -3 gives 0.
      SimpleOpRemoveCameraPoints(output, std::clamp(SimpleOpScanRounded(PBRemoveCamPts->GetValue()), 0, 1));
      RedrawScanView();
      return true;
    case 60:
      SimpleOpUpgradeAllPoints(output);
      return true;
    case 62: {
      TocAverageSubscansComponentA c;
      c.SubscanAverMaxDistThresh = PBMaxDistThresh->GetValue();
      c.Selection = GetOnlySelected();
      // A negative result means failure, with the reason in MessageText; it is turned into an
      // exception so that the rebuild does not carry on as if the averaging had worked.
      if (RunSimpleOperationComponent(c, input, output, gauge) < 0) throw Exception(c.MessageText);
      RedrawScanView();
      return true;
    }
    case 63: {
      const int32_t count =
          SimpleOpExtractTriangulatedSubscan(output, SimpleOpScanRounded(PBEditSubscanToExtract->GetValue()));
      LabelSubscanCount->setText(QString::fromStdString(Format("%d subscans", {count})));
      return true;
    }
    case 64:
      CompareDotplates(output);
      return true;
    default:
      return false;
  }
}

// Shared by the rebuild and by the two spin edits. It fills the output from the input for the
// chosen subscan and scan line, and writes the counts found into the labels, so these follow the
// data shown.
void TOSimpleOperationFeatureForm::ShowSubscan(TSysModel* input, TSysModel& output) {
  // Input and output must be two separate models. The exception passes through RunScanOperation,
  // but is caught in ExtractSubscanScanLine.
  if (!input || input == &output) throw Exception("Failed to show points. No extended data pressent or no vertices.");
  const TSimpleOpSubscanView view =
      SimpleOpExtractSubscanScanLine(*input, output, SimpleOpScanRounded(PBSuperSpinSubScan->GetValue()),
                                     SimpleOpScanRounded(PBSuperSpinScanLine->GetValue()),
                                     chBoxColorPtsByCam->isChecked(), CheckBoxFastVisSubScan->isChecked());
  // Both labels are created in ConnectScanPages when it finds page "46", so that has to run before
  // the first display.
  TntLabelSubscan->setText(QString::fromStdString(Format("Show subscan of %d", {view.SubscanChanges})));
  TntLabelScanLine->setText(QString::fromStdString(Format("Show scanline of %d", {view.ScanLineChanges})));
  output.RenderRefresh = 1;
  RedrawScanView();
}

// Refreshes the display straight from a value edit, without a rebuild. As no rebuild is there to
// receive an exception, it is caught and passed to HandleUnhandledException.
void TOSimpleOperationFeatureForm::ExtractSubscanScanLine() {
  TSysModel* output = GetOutputModel();
  if (!output) return;
  try {
    ShowSubscan(GetInputModel(), *output);
  } catch (const std::exception& e) {
    HandleUnhandledException(e);
  }
}

// Unlike ShowSubscan, this returns silently when there are not two separate models, so a click on
// a label then does nothing.
void TOSimpleOperationFeatureForm::TntLabel11Click() {
  TSysModel* output = GetOutputModel();
  TSysModel* input = GetInputModel();
  if (!output || !input || input == output) return;
  SimpleOpShowScanLine42(*input, *output);
  output->RenderRefresh = 1;
  RedrawScanView();
}

// Fits the output against the reference for the chosen image. FArrowPairs goes along and is what
// DrawScanOverlay later draws as arrows. Without a reference nothing changes, the pairs included.
void TOSimpleOperationFeatureForm::CompareDotplates(TSysModel& output) {
  TSysModel* reference = DotplateReference();
  if (!reference) return;
  const TSimpleOpDotplateComparison c =
      SimpleOpCompareDotplates(output, *reference, SimpleOpScanRounded(PBImage->GetValue()), FArrowPairs);
  // The axis text is not set by every comparison; when it is not, the label keeps what it showed.
  if (c.AxisTextSet) TntLabelAxisPos->setText(QString::fromStdString(c.AxisText));
  RedrawScanView();
}

// Compares the current output without a rebuild, so it starts from where the last fit left the
// points, in contrast to PBImageChange.
void TOSimpleOperationFeatureForm::CompareDotplatePointSets() {
  if (TSysModel* output = GetOutputModel()) CompareDotplates(*output);
}

void TOSimpleOperationFeatureForm::PBImageChange() {
  // Every image starts from the input's points: the fit moves the output.
  if (FAssemblyForm && OperationCaption() == SimpleOperationCaptions()[64]) Rebuild();
}

// Stores a tree pick in the slot that the operation reads later, and returns true if the pick was
// taken. Each slot holds one item: a new pick replaces the old one, and the list shows just that
// name.
bool TOSimpleOperationFeatureForm::AddScanFeatureLink(TFeatureTreeItem* item, int32_t index) {
  // A file's model may sit in a model node or in a model feature: either
  // is taken as the model these picks ask for.
  if (!IsModelNodeKind(TAssyForm::KindOf(item))) return false;
  TFormLink* link = nullptr;
  QListWidget* list = nullptr;
  // For this operation FDotPlateCamera decides which of the two slots, and which list, receives
  // the pick.
  if (index == 29) {
    link = &FDotPlateCam[FDotPlateCamera == 1 ? 1 : 0];
    list = FDotPlateCamera == 1 ? ListBoxDotPlateCam1 : ListBoxDotPlateCam0;
  } else if (index == 37) {
    link = &FPointCloudReference;
    list = ListBoxPointCloudEdit;
  } else if (index == 64) {
    link = &FDotplateReference;
    list = TntListBoxReference;
  } else if (index == 23 || index == 24) {
    link = &FLagSecondScan;
    list = ListBoxLagSecondScan;
  }
  if (!link) return false;
  // The old link has to be dropped before the slot is overwritten, since afterwards nothing would
  // be left to drop it by.
  DropFormLink(FAssemblyForm, *link, FTreeItem);
  SetFormLink(*link, item, FTreeItem);
  list->clear();
  list->addItem(QString::fromStdString(item->GetText()));
  return true;
}

// The two overlays belong to different passes: the plane outlines are drawn when pass is not 0,
// the comparison arrows when it is 0.
void TOSimpleOperationFeatureForm::DrawScanOverlay(int32_t index, int32_t pass) {
  if ((index == 9 || index == 22 || index == 23 || index == 24 || index == 42) && pass != 0 && FCalibration &&
      FCalibration->PlaneExtraction) {
    // Saves the enable flags and the current colour; the matching pop restores them, so the rest
    // of the scene keeps its lighting, culling, blending and colour.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    // With lighting off the red appears unshaded, and with culling off an outline can be seen from
    // both sides.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColor3ub(255, 0, 0);
    for (const auto& outline : FCalibration->PlaneExtraction->Outlines) {
      // Fewer than three points span no polygon, so such outlines are skipped, as are empty slots.
      if (!outline || outline->Count < 3) continue;
      glBegin(GL_POLYGON);
      for (TSysVertex* v : *outline) glVertex3f(v->X, v->Y, v->Z);
      glEnd();
    }
    glPopAttrib();
  }
  if (pass == 0 && OperationCaption() == SimpleOperationCaptions()[64]) {
    const float scale = static_cast<float>(PBNumEditScale->GetValue());
    for (const TSimpleOpArrowPair& pair : FArrowPairs) {
      // The deviation is magnified from the measured point. Measured X 1.0, reference X 1.1 and
      // scale 10 put the tip at X 2.0; scale 1 ends exactly on the reference.
      const TVector3f to = VectorAdd3f(pair.Measured, VectorScale3f(VectorSub3f(pair.Reference, pair.Measured), scale));
      DrawArrow3D(pair.Measured, to, 0xFF0000, 0xFF0000, 15, 0.6f, 0.06f);
    }
  }
}

void TOSimpleOperationFeatureForm::ConnectScanPages() {
  PBSuperSpinSubScan->OnChangeValue = [this](TObject*) { ExtractSubscanScanLine(); };
  PBSuperSpinScanLine->OnChangeValue = [this](TObject*) { ExtractSubscanScanLine(); };
  PBImage->OnChangeValue = [this](TObject*) { PBImageChange(); };
  // The two counts of the subscan display, under page "46"'s settings.
  for (int i = 0; i < PageControl->count(); ++i) {
    // The page is found by its tab text, so a change of that text would leave both labels
    // uncreated.
    if (PageControl->tabText(i) != QStringLiteral("46")) continue;
    QWidget* page = PageControl->widget(i);
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    // The page is the parent of both labels and deletes them; the form only keeps pointers.
    TntLabelSubscan = new QLabel(QStringLiteral("Show subscan of"), page);
    TntLabelSubscan->setObjectName(QStringLiteral("TntLabelSubscan"));
    TntLabelScanLine = new QLabel(QStringLiteral("Show scanline of"), page);
    TntLabelScanLine->setObjectName(QStringLiteral("TntLabelScanLine"));
    if (grid) {
      // Under the settings rather than under the page's stretch.
      for (int r = 0; r < grid->rowCount(); ++r) grid->setRowStretch(r, 0);
      // rowCount grows with each label added. With five rows, 0 to 4, the labels land in rows 5
      // and 6, and row 7 takes the stretch that pushes everything up.
      grid->addWidget(TntLabelSubscan, grid->rowCount(), 0, 1, 2);
      grid->addWidget(TntLabelScanLine, grid->rowCount(), 0, 1, 2);
      grid->setRowStretch(grid->rowCount(), 1);
    }
  }
  // installEventFilter does not take ownership, so the form holds the filter itself. One filter
  // serves all three labels, and a name that is not found is skipped.
  FScanLabelClicks = std::make_unique<TSimpleOpScanLabelClicks>([this] { TntLabel11Click(); });
  for (const char* name : {"LabelRemoveCamPts", "LabelOcclusionDebug", "LabelMaxDistThresh"})
    if (auto* label = findChild<QLabel*>(QString::fromLatin1(name))) label->installEventFilter(FScanLabelClicks.get());
}

/*
 * Runs the spline extractor with the settings of the chosen type, or cuts the model with the XY
 * plane for the last type, and puts the curves into the output model. Rebuild takes its numbers
 * from the edits of the settings tab; the sliders of the compact panels write into those edits, so
 * both interfaces lead to the same run. A link to a plane cut or to a last top cut, never both,
 * limits the extractor to a half space. In the last-scan edition OK also checks that the expected
 * curves exist. The tree file keeps the links as positions, which are resolved after reading.
 */
#include "lasts/qt/OSplineExtractionFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <memory>

#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOSplineExtractionFeatureForm);

namespace {

constexpr TTextKey kSplineExtractionUnable = {"Mordana_OSplineExtraction_UnableToPerform",
                                              "Unable to perform spline extraction"};
constexpr TTextKey kSplineExtractionMinimumCurve = {"Brenmark_OSplineExtraction_MinimumCurve",
                                                    "Minimum Curvature at spline"};
constexpr TTextKey kSplineExtractionMm = {"Brenmark_OSplineExtraction_mm", "mm"};
constexpr TTextKey kSplineExtractionEdgeRadius = {"Brenmark_OSplineExtraction_EdgeRadius", "Edge radius"};
constexpr TTextKey kSplineExtractionUnaDetectBottom = {"Brenmark_OSplineExtraction_UnaDetectBottom",
                                                       "Unable to detect bottom spline, choose robust method"};
constexpr int kSplineExtractionSettingsTab = 0;

std::string SplineExtractionMm(double value) {
  char number[32];
  std::snprintf(number, sizeof number, "%2.1f ", value);
  return number;
}

QWidget* SplineExtractionPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

}  // namespace

TOSplineExtractionFeatureForm::TOSplineExtractionFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Spline extraction"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  // The position in this list is the type number used throughout: 0 front/back, 1 bottom, 2
  // contour, 3 plane section. The number is also what older tree-file records hold, so the entries
  // must keep their order.
  ComboBoxSplineType =
      NewComboBox(p, "ComboBoxSplineType",
                  {"Last front/back splines", "Last bottom spline", "Contour spline", "XY-plane intersection"}, 0);
  settings->addWidget(ComboBoxSplineType);
  CheckBoxKeepPointCloud = NewCheckBox(p, "CheckBoxKeepPointCloud", "Keep point cloud", true);
  settings->addWidget(CheckBoxKeepPointCloud);

  PanelFrontBackSpline = SplineExtractionPanel(p, "PanelFrontBackSpline");
  auto* frontBack = new QGridLayout(PanelFrontBackSpline);
  EditEdgeRadius = NewRangeEdit<TPBNumEdit>(PanelFrontBackSpline, "EditEdgeRadius", 0, 100, 0.2, 2);
  AddRow(frontBack, "LabelEdgeRadius", "EdgeRadius", EditEdgeRadius);
  EditTraceRadius = NewRangeEdit<TPBNumEdit>(PanelFrontBackSpline, "EditTraceRadius", 0, 100, 0.8, 2);
  AddRow(frontBack, "LabelTraceRadius", "TraceRadius", EditTraceRadius);
  auto* planeCut = new QGroupBox(QStringLiteral("Plane cut"), PanelFrontBackSpline);
  planeCut->setObjectName(QStringLiteral("GroupBoxPlaneCut"));
  ListBoxRefPlaneCut = NewLinkListBox(planeCut, "ListBoxRefPlaneCut", 24);
  (new QVBoxLayout(planeCut))->addWidget(ListBoxRefPlaneCut);
  frontBack->addWidget(planeCut, frontBack->rowCount(), 0, 1, 2);
  auto* topCut = new QGroupBox(QStringLiteral("Last top cut"), PanelFrontBackSpline);
  topCut->setObjectName(QStringLiteral("GroupBoxLastTopCut"));
  listboxRefLastTopCut = NewLinkListBox(topCut, "listboxRefLastTopCut", 24);
  (new QVBoxLayout(topCut))->addWidget(listboxRefLastTopCut);
  frontBack->addWidget(topCut, frontBack->rowCount(), 0, 1, 2);
  chBoxFindFrontBack = NewCheckBox(PanelFrontBackSpline, "chBoxFindFrontBack", "Find front/back splines", true);
  frontBack->addWidget(chBoxFindFrontBack, frontBack->rowCount(), 0, 1, 2);
  settings->addWidget(PanelFrontBackSpline);

  PanelBottomSpline = SplineExtractionPanel(p, "PanelBottomSpline");
  auto* bottom = new QGridLayout(PanelBottomSpline);
  EditCurvatureThreshold = NewRangeEdit<TPBNumEdit>(PanelBottomSpline, "EditCurvatureThreshold", 0, 100, 0.3, 2);
  AddRow(bottom, "LabelCurvatureThreshold", "CurvatureThreshold", EditCurvatureThreshold);
  EditFittingRadius = NewRangeEdit<TPBNumEdit>(PanelBottomSpline, "EditFittingRadius", 0, 100, 0.4, 2);
  AddRow(bottom, "LabelFittingRadius", "FittingRadius", EditFittingRadius);
  EditMarkRadius = NewRangeEdit<TPBNumEdit>(PanelBottomSpline, "EditMarkRadius", 0, 100, 0.2, 2);
  AddRow(bottom, "LabelMarkRadius", "MarkRadius", EditMarkRadius);
  EditTraceRadiusBottom = NewRangeEdit<TPBNumEdit>(PanelBottomSpline, "EditTraceRadiusBottom", 0, 100, 0.8, 2);
  AddRow(bottom, "LabelTraceRadiusBottom", "TraceRadius", EditTraceRadiusBottom);
  auto* method = new QGroupBox(QStringLiteral("Extraction method"), PanelBottomSpline);
  // Kept as a member because ShowEditionPanels moves the whole group between panels. Moving the
  // box rather than its buttons keeps the two radio buttons under one parent, which is what makes
  // them exclude each other.
  FMethodGroup = method;
  method->setObjectName(QStringLiteral("GroupBoxExtractionMethod"));
  auto* methods = new QVBoxLayout(method);
  RadioButtonHighQuality = new QRadioButton(QStringLiteral("High quality"), method);
  RadioButtonHighQuality->setObjectName(QStringLiteral("RadioButtonHighQuality"));
  RadioButtonHighQuality->setChecked(true);
  RadioButtonRobust = new QRadioButton(QStringLiteral("Robust"), method);
  RadioButtonRobust->setObjectName(QStringLiteral("RadioButtonRobust"));
  methods->addWidget(RadioButtonHighQuality);
  methods->addWidget(RadioButtonRobust);
  bottom->addWidget(method, bottom->rowCount(), 0, 1, 2);
  settings->addWidget(PanelBottomSpline);

  PanelContour = SplineExtractionPanel(p, "PanelContour");
  auto* contour = new QGridLayout(PanelContour);
  // The normal starts as (1,0,0). Its Y component also decides the name that Rebuild gives to the
  // profile curve.
  EditContourX = NewRangeEdit<TPBNumEdit>(PanelContour, "EditContourX", -1000, 1000, 1, 2);
  EditContourY = NewRangeEdit<TPBNumEdit>(PanelContour, "EditContourY", -1000, 1000, 0, 2);
  EditContourZ = NewRangeEdit<TPBNumEdit>(PanelContour, "EditContourZ", -1000, 1000, 0, 2);
  auto* normal = new QHBoxLayout;
  for (TPBNumEdit* e : {EditContourX, EditContourY, EditContourZ}) normal->addWidget(e);
  contour->addWidget(NewLabel(PanelContour, "LabelContourNormal", "Contour plane normal:"), 0, 0);
  contour->addLayout(normal, 0, 1);
  EditMaxDeviation = NewRangeEdit<TPBNumEdit>(PanelContour, "EditMaxDeviation", 0, 100, 0.02, 3);
  AddRow(contour, "LabelMaxDeviation", "Max deviation", EditMaxDeviation);
  CheckBoxSketch = NewCheckBox(PanelContour, "CheckBoxSketch", "Construct sketch", false);
  contour->addWidget(CheckBoxSketch, contour->rowCount(), 0, 1, 2);
  settings->addWidget(PanelContour);
  settings->addStretch(1);

  // The last-scan edition's compact panels.
  PanelSplineExtrBot = SplineExtractionPanel(this, "PanelSplineExtrBot");
  // The compact panels are children of the form and not of the settings tab, so they can still
  // show when the tabs are hidden.
  auto* bot = new QGridLayout(PanelSplineExtrBot);
  Label7 = NewLabel(PanelSplineExtrBot, "Label7", "Minimum Curvatuve at spline: 0.0 mm");
  bot->addWidget(Label7, 0, 0, 1, 2);
  ScrollBarLastBottomSplineCurvature = new QScrollBar(Qt::Horizontal, PanelSplineExtrBot);
  ScrollBarLastBottomSplineCurvature->setObjectName(QStringLiteral("ScrollBarLastBottomSplineCurvature"));
  // The handlers read the position as a percentage of their value range, so this range and the
  // formulas there belong together.
  ScrollBarLastBottomSplineCurvature->setRange(0, 100);
  bot->addWidget(ScrollBarLastBottomSplineCurvature, 1, 0, 1, 2);
  Label8 = NewLabel(PanelSplineExtrBot, "Label8", "Small", "!Brenmark_OSplineExtraction_Small");
  Label9 = NewLabel(PanelSplineExtrBot, "Label9", "Large", "!Brenmark_OSplineExtraction_Large");
  bot->addWidget(Label8, 2, 0);
  bot->addWidget(Label9, 2, 1, Qt::AlignRight);
  btnSorvikSkinBSApply =
      NewButton(PanelSplineExtrBot, "btnSorvikSkinBSApply", "Apply", "!Brenmark_OSplineExtraction_Apply");
  btnSorvikSkinBSDefault =
      NewButton(PanelSplineExtrBot, "btnSorvikSkinBSDefault", "Default", "!Brenmark_OSplineExtraction_Default");
  bot->addWidget(btnSorvikSkinBSDefault, 3, 0);
  bot->addWidget(btnSorvikSkinBSApply, 3, 1);
  PanelLastFrontBackSpline = SplineExtractionPanel(this, "PanelLastFrontBackSpline");
  auto* fb = new QGridLayout(PanelLastFrontBackSpline);
  Label12 = NewLabel(PanelLastFrontBackSpline, "Label12", "Edge radius: 0.0 mm");
  fb->addWidget(Label12, 0, 0, 1, 2);
  ScrollBarFrontBack = new QScrollBar(Qt::Horizontal, PanelLastFrontBackSpline);
  ScrollBarFrontBack->setObjectName(QStringLiteral("ScrollBarFrontBack"));
  ScrollBarFrontBack->setRange(0, 100);
  fb->addWidget(ScrollBarFrontBack, 1, 0, 1, 2);
  fb->addWidget(NewLabel(PanelLastFrontBackSpline, "Label10", "Small"), 2, 0);
  fb->addWidget(NewLabel(PanelLastFrontBackSpline, "Label11", "Large"), 2, 1, Qt::AlignRight);
  btnSorvikSkinFBSApply = NewButton(PanelLastFrontBackSpline, "btnSorvikSkinFBSApply", "Apply", nullptr);
  btnSorvikSkinFBSDefault = NewButton(PanelLastFrontBackSpline, "btnSorvikSkinFBSDefault", "Default", nullptr);
  fb->addWidget(btnSorvikSkinFBSDefault, 3, 0);
  fb->addWidget(btnSorvikSkinFBSApply, 3, 1);
  // Placed in the form's own layout beside the standard controls; both panels stay hidden until
  // ShowEditionPanels picks one.
  if (QLayout* frame = layout()) {
    frame->addWidget(PanelSplineExtrBot);
    frame->addWidget(PanelLastFrontBackSpline);
  }
  PanelSplineExtrBot->hide();
  PanelLastFrontBackSpline->hide();

  connect(ComboBoxSplineType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxSplineTypeChange(); });
  // Reacts to the user's click only. A setChecked from code does not emit clicked, so such code
  // has to enable the Apply buttons itself.
  connect(chBoxFindFrontBack, &QCheckBox::clicked, this, [this] { EnableApplyButtons(); });
  // Unlike clicked, toggled also fires when the Default button or a loaded record changes the
  // choice. The curvature slider and its labels are usable only while High quality is chosen.
  connect(RadioButtonHighQuality, &QRadioButton::toggled, this, [this] {
    EnableApplyButtons();
    const bool high = RadioButtonHighQuality->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label7, Label8, Label9, ScrollBarLastBottomSplineCurvature})
      w->setEnabled(high);
  });
  connect(ScrollBarLastBottomSplineCurvature, &QScrollBar::valueChanged, this,
          [this] { ScrollBarLastBottomSplineCurvatureChange(); });
  connect(ScrollBarFrontBack, &QScrollBar::valueChanged, this, [this] { ScrollBarFrontBackChange(); });
  connect(btnSorvikSkinBSApply, &QPushButton::clicked, this, [this] { btnSorvikSkinBSApplyClick(); });
  connect(btnSorvikSkinFBSApply, &QPushButton::clicked, this, [this] { btnSorvikSkinFBSApplyClick(); });
  connect(btnSorvikSkinBSDefault, &QPushButton::clicked, this, [this] { btnSorvikSkinBSDefaultClick(); });
  connect(btnSorvikSkinFBSDefault, &QPushButton::clicked, this, [this] { btnSorvikSkinFBSDefaultClick(); });
  // The combo box got its first entry before the signal was connected, so the matching panel is
  // chosen by hand here.
  ComboBoxSplineTypeChange();
}

TOSplineExtractionFeatureForm::~TOSplineExtractionFeatureForm() = default;

// Each of the first three types has its own panel; type 3 has no settings and hides them all.
void TOSplineExtractionFeatureForm::ComboBoxSplineTypeChange() {
  const int type = ComboBoxSplineType->currentIndex();
  PanelFrontBackSpline->setVisible(type == 0);
  PanelBottomSpline->setVisible(type == 1);
  PanelContour->setVisible(type == 2);
}

// The standard button and both compact ones are enabled together, so a change made on one panel
// also counts on the others.
void TOSplineExtractionFeatureForm::EnableApplyButtons() {
  for (QPushButton* b : {BtnApply, btnSorvikSkinBSApply, btnSorvikSkinFBSApply}) b->setEnabled(true);
}

void TOSplineExtractionFeatureForm::ScrollBarLastBottomSplineCurvatureChange() {
  EnableApplyButtons();
  // Maps 0..100 to a threshold of 0.05..0.35: position 50 gives 50 * 0.3 / 100 + 0.05 = 0.2. The
  // caption shows five times the threshold, here 1.0 mm. ShowEditionPanels holds the inverse
  // formula, so the two must change together.
  const double threshold = ScrollBarLastBottomSplineCurvature->value() * 0.3 / 100 + 0.05;
  EditCurvatureThreshold->SetValue(threshold);
  Label7->setText(QString::fromStdString(FormText(FAssemblyForm, kSplineExtractionMinimumCurve) + ": " +
                                         SplineExtractionMm(threshold * 5) +
                                         FormText(FAssemblyForm, kSplineExtractionMm)));
}

void TOSplineExtractionFeatureForm::ScrollBarFrontBackChange() {
  // Maps 0..100 to a radius of 0.1..0.3, so position 50 gives 0.2 and the caption reads 1.0 mm.
  // ShowEditionPanels holds the inverse of this formula too.
  const double radius = ScrollBarFrontBack->value() * 0.2 / 100 + 0.1;
  EditEdgeRadius->SetValue(radius);
  Label12->setText(QString::fromStdString(FormText(FAssemblyForm, kSplineExtractionEdgeRadius) + ": " +
                                          SplineExtractionMm(radius * 5) +
                                          FormText(FAssemblyForm, kSplineExtractionMm)));
  EnableApplyButtons();
}

void TOSplineExtractionFeatureForm::btnSorvikSkinBSApplyClick() {
  BtnApplyClick();
  // Disabled only after the Apply has run, since nothing is left to apply until a setting changes
  // and EnableApplyButtons is called.
  BtnApply->setEnabled(false);
  btnSorvikSkinBSApply->setEnabled(false);
}

void TOSplineExtractionFeatureForm::btnSorvikSkinFBSApplyClick() {
  BtnApplyClick();
  BtnApply->setEnabled(false);
  btnSorvikSkinFBSApply->setEnabled(false);
  // Set after the Apply, so that it lands on the model the rebuild has left; there may be none.
  if (FOutputModel) FOutputModel->TextureFlags = 1;
}

void TOSplineExtractionFeatureForm::btnSorvikSkinBSDefaultClick() {
  RadioButtonHighQuality->setChecked(true);
  ScrollBarLastBottomSplineCurvature->setValue(50);
  // Called directly because setValue emits no signal when the slider already stands at 50, and the
  // edit could then keep another threshold. Position 50 stands for a threshold of 0.2.
  ScrollBarLastBottomSplineCurvatureChange();
  BtnApply->setEnabled(true);
  btnSorvikSkinBSApply->setEnabled(true);
}

void TOSplineExtractionFeatureForm::btnSorvikSkinFBSDefaultClick() {
  chBoxFindFrontBack->setChecked(true);
  ScrollBarFrontBack->setValue(50);
  // Needed for the same reason as in the bottom panel's default: with the slider already at 50 no
  // signal comes. The edge radius returns to 0.2.
  ScrollBarFrontBackChange();
  BtnApply->setEnabled(true);
  btnSorvikSkinFBSApply->setEnabled(true);
}

// ---- Links

TFeatureTreeItem* TOSplineExtractionFeatureForm::PlaneCutItem() const { return LiveLinkItem(FAssemblyForm, FPlaneCut); }

// Like PlaneCutItem, looks the link up at each call instead of keeping the item; callers take null
// as no link.
TFeatureTreeItem* TOSplineExtractionFeatureForm::LastTopCutItem() const {
  return LiveLinkItem(FAssemblyForm, FLastTopCut);
}

// Drops both links together with their list entries and saved references, where 0 stands for no
// link.
void TOSplineExtractionFeatureForm::ClearLinks() {
  DropFormLink(FAssemblyForm, FPlaneCut, FTreeItem);
  DropFormLink(FAssemblyForm, FLastTopCut, FTreeItem);
  ListBoxRefPlaneCut->clear();
  listboxRefLastTopCut->clear();
  refPlaneCut_SAVEREF = refLastTopCut_SAVEREF = 0;
}

void TOSplineExtractionFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  // Only these two kinds define a plane that can limit the extraction; other items are ignored
  // without a message.
  if (kind != afOPlaneCut && kind != afOLastTopCut) return;
  // While the form is visible, a link is taken only when the settings tab shows the front/back
  // type, the panel that holds the two lists. A hidden form, as when a tree file is read, accepts
  // it regardless.
  if (isVisible() && !(TC1->currentIndex() == kSplineExtractionSettingsTab && ComboBoxSplineType->currentIndex() == 0))
    return;
  // Clearing both before setting one keeps the rule that at most one link exists: linking a top
  // cut replaces an earlier plane cut.
  ClearLinks();
  const bool plane = kind == afOPlaneCut;
  SetFormLink(plane ? FPlaneCut : FLastTopCut, item, FTreeItem);
  (plane ? refPlaneCut_SAVEREF : refLastTopCut_SAVEREF) = FeatureRefValue(item->GetData());
  (plane ? ListBoxRefPlaneCut : listboxRefLastTopCut)->addItem(QString::fromStdString(item->GetText()));
}

// ---- Rebuild

void TOSplineExtractionFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, kSplineExtractionUnable.Key, kSplineExtractionUnable.Text};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // Tested before the type, so with the box unchecked no type extracts anything. The output then
    // stays as it is, or is emptied when the point cloud is not to be kept.
    if (!chBoxFindFrontBack->isChecked()) {
      if (gauge) gauge->SetProgress(GetProgressMax());
      if (!CheckBoxKeepPointCloud->isChecked()) output.Clear();
      return;
    }
    // Null both when there is no input and when the input is the output model itself, so that one
    // model is never handed on in both roles.
    TSysModel* input = GetInputModel() && GetInputModel() != &output ? GetInputModel() : nullptr;
    const int type = ComboBoxSplineType->currentIndex();
    if (type >= 0 && type <= 2) {
      TecSplineExtractorComponentA& x = ecSplineExtractorComponentA1;
      x.IModel = input;
      x.OModel = &output;
      x.ProgressGauge = gauge;
      x.TraceRadius =
          static_cast<float>((PanelBottomSpline->isVisible() ? EditTraceRadiusBottom : EditTraceRadius)->GetValue());
      x.EdgeRadius = static_cast<float>(EditEdgeRadius->GetValue());
      x.FittingRadius = static_cast<float>(EditFittingRadius->GetValue());
      x.MarkRadius = static_cast<float>(EditMarkRadius->GetValue());
      x.CurvatureThreshold = static_cast<float>(EditCurvatureThreshold->GetValue());
      // The extractor is a member that lives on between rebuilds, so a half space from an earlier
      // run must be switched off before the links are looked at.
      x.RestrictToHalfSpace = false;
      // The plane is read from the linked form at each rebuild, so a cut that has moved since is
      // picked up. If the item's data is not the expected form, the extraction stays unrestricted.
      if (TFeatureTreeItem* item = PlaneCutItem()) {
        if (auto* cut = dynamic_cast<TOPlaneCutFeatureForm*>(item->GetData())) {
          x.RestrictToHalfSpace = true;
          x.RestrictPoint = cut->Operation().PlanePoint;
          x.RestrictDirection = cut->Operation().PlaneNormal;
        }
      } else if (TFeatureTreeItem* top = LastTopCutItem()) {
        if (auto* cut = dynamic_cast<TOLastTopCutFeatureForm*>(top->GetData())) {
          x.RestrictToHalfSpace = true;
          x.RestrictPoint = cut->PlaneCentre();
          x.RestrictDirection = cut->PlaneNormal();
        }
      }
      x.KeepPointCloud = CheckBoxKeepPointCloud->isChecked();
      x.ContourDirection = {static_cast<float>(EditContourX->GetValue()), static_cast<float>(EditContourY->GetValue()),
                            static_cast<float>(EditContourZ->GetValue())};
      // Type 1 splits by the radio buttons: High quality selects sptLastBottom, otherwise Robust
      // selects sptLastBottomRegionGrow. Index 3 does not get this far.
      x.SplineType = type == 0                             ? sptLastFrontBack
                     : type == 2                           ? sptContour
                     : RadioButtonHighQuality->isChecked() ? sptLastBottom
                                                           : sptLastBottomRegionGrow;
      x.CreateSketch = CheckBoxSketch->isChecked();
      x.PolylineMaxDeviation = static_cast<float>(EditMaxDeviation->GetValue());
      // Its result code is not examined: the OK checks catch missing curves.
      x.Execute();
      // The models and the gauge belong to this cycle while the extractor outlives it, so no
      // pointer to them may stay behind.
      x.IModel = x.OModel = nullptr;
      x.ProgressGauge = nullptr;
      // The name records the direction of the contour plane: the starting normal (1,0,0) gives
      // "profileCrv", while (0,1,0) gives "profileCrv_".
      if (TSysSpline* profile = output.Splines->FindByName("ProfileSpline"))
        profile->Name = EditContourY->GetValue() != 0 ? "profileCrv_" : "profileCrv";
      // The release passes ownership of the sketch to the output model's list; without it the
      // extractor would still own the same object.
      if (CheckBoxSketch->isChecked() && x.Sketch) output.Sketches->Add(x.Sketch.release());
    } else if (type == 3) {
      // Without a separate input the output model is cut itself, here by the plane through the
      // origin with normal Z.
      TSysModel& source = input ? *input : output;
      std::unique_ptr<TSysSplineList> sections(PlaneSectionSplines(source, {0, 0, 0}, {0, 0, 1}));
      // Has to follow the section step, because the source may be this very model and clearing it
      // earlier would leave nothing to cut.
      if (!CheckBoxKeepPointCloud->isChecked()) output.Clear();
      if (sections) AppendSplineList(*output.Splines, *sections, /*Move=*/true);
    }
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

void TOSplineExtractionFeatureForm::BtnOKClick() {
  TOFeatureForm::BtnOKClick();
  // The checks below run after the base OK and only in the last-scan edition, whose next steps are
  // given these curves by name.
  if (LastFormEdition() != kLastScanEdition) return;
  // No output model at all counts as a missing curve.
  const auto missing = [this](const char* name) { return !FOutputModel || !FOutputModel->Splines->FindByName(name); };
  const int type = ComboBoxSplineType->currentIndex();
  // A rebuild that has already failed is not reported a second time. Clearing the success mark is
  // what turns the missing curve into a failure.
  if (type == 1 && missing("feathCrv") && GetRebuildSucceeded()) {
    ShowMessageWide(FormText(FAssemblyForm, kSplineExtractionUnaDetectBottom));
    SetRebuildSucceeded(false);
  }
  if (type == 0 && chBoxFindFrontBack->isChecked()) {
    if (missing("centreCrv") && GetRebuildSucceeded()) {
      ShowMessageWide("Unable to detect front spline");
      SetRebuildSucceeded(false);
    }
    // If the front curve was missing as well, the mark is already cleared and this message is held
    // back, so the user sees one message at a time.
    if (missing("heelCrv") && GetRebuildSucceeded()) {
      ShowMessageWide("Unable to detect heel spline");
      SetRebuildSucceeded(false);
    }
  }
}

void TOSplineExtractionFeatureForm::OpenGLDraw(int32_t mode) {
  // The curves are drawn from here only in the last-scan edition and only in mode 0.
  if (mode != 0 || LastFormEdition() != kLastScanEdition || !FOutputModel) return;
  for (TSysSpline* s : *FOutputModel->Splines) s->DrawLine(2);
}

void TOSplineExtractionFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  // These texts are fetched by key through FormText or the rebuild report while the form runs, so
  // they are registered by hand. A text added to the constants above belongs in this list too.
  for (const TTextKey& text : {kSplineExtractionUnable, kSplineExtractionMinimumCurve, kSplineExtractionMm,
                               kSplineExtractionEdgeRadius, kSplineExtractionUnaDetectBottom})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// The compact panels: the bottom-curve step (type 1) or the front/back
// step (type 0) of the last-scan edition, for a normal user.
void TOSplineExtractionFeatureForm::ShowEditionPanels() {
  const bool compact = LastScanCompactMode(afOSplineExtract, this);
  const int type = ComboBoxSplineType->currentIndex();
  // The two flags depend on different types, so at most one compact panel shows; types 2 and 3
  // have none.
  const bool bottom = compact && type == 1, frontBack = compact && type == 0;
  PanelSplineExtrBot->setVisible(bottom);
  PanelLastFrontBackSpline->setVisible(frontBack);
  // The method buttons and the front/back box stand on the compact panel
  // that shows, else on their settings panels.
  const auto place = [](QWidget* w, QWidget* panel) {
    // Already in place on most showings. Otherwise the widget gets a new row at the foot of the
    // panel's grid, and as changing the parent hides a Qt widget, it has to be shown again.
    if (w->parentWidget() == panel) return;
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) grid->addWidget(w, grid->rowCount(), 0, 1, 2);
    w->show();
  };
  // Runs before the early return below, so that the controls go back to their settings panels when
  // no compact panel shows.
  place(FMethodGroup, bottom ? PanelSplineExtrBot : PanelBottomSpline);
  place(chBoxFindFrontBack, frontBack ? PanelLastFrontBackSpline : PanelFrontBackSpline);
  if (!bottom && !frontBack) return;
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  // Done on the first showing only: the slider takes over the value from the edit once, and later
  // showings keep the user's position.
  if (bottom && !FBottomSliderSet) {
    FBottomSliderSet = true;
    // Inverse of the slider formula. The starting threshold 0.3 gives 83.33, rounded to 83, and
    // the call below writes 0.299 back to the edit. Values outside 0.05..0.35 end at the slider's
    // limits: 0.5 would give 150, is held at 100 and becomes 0.35.
    ScrollBarLastBottomSplineCurvature->setValue(
        static_cast<int>(std::nearbyint((static_cast<double>(EditCurvatureThreshold->GetValue()) - 0.05) * 100 / 0.3)));
    ScrollBarLastBottomSplineCurvatureChange();
  }
  if (frontBack && !FFrontBackSliderSet) {
    FFrontBackSliderSet = true;
    // The starting radius 0.2 gives position 50. Rounding instead of truncating matters here,
    // since a floating-point result just under 50 would otherwise become 49.
    ScrollBarFrontBack->setValue(
        static_cast<int>(std::nearbyint((static_cast<double>(EditEdgeRadius->GetValue()) - 0.1) * 100 / 0.2)));
    ScrollBarFrontBackChange();
  }
  (bottom ? PanelSplineExtrBot : PanelLastFrontBackSpline)->raise();
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
}

void TOSplineExtractionFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  ShowEditionPanels();
}

void TOSplineExtractionFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  // The compact Apply buttons disable themselves after use; enabling them here lets the next
  // showing start with Apply available.
  EnableApplyButtons();
}

// ---- The tree-file record: the component-state stream with the two links;
// versions 1 and 2 kept a fixed block.

namespace {

TOSplineExtractionFeatureForm* SplineExtractionFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOSplineExtractionFeatureForm*>(item.GetData());
}

// Describes the fixed block by byte offsets. The flags take single bytes and the numbers start at
// multiples of four, so bytes 3 and 29 to 31 are not read, and the last number at 44 ends the
// block at 48. These offsets describe files already written and must not move.
TFixedRecordLayout SplineExtractionOlderLayout() {
  using F = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.Kind = afOSplineExtract;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  // The old block holds one trace radius where the form now has two edits. Both receive it, so
  // front/back and bottom extraction start from the same value.
  TFixedField trace;
  trace.Offset = 8;
  trace.Type = F::Single;
  trace.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOSplineExtractionFeatureForm* form = SplineExtractionFormOf(item)) {
      form->EditTraceRadius->SetValue(value.Float);
      form->EditTraceRadiusBottom->SetValue(value.Float);
    }
  };
  // Only the number is stored here; the link itself is made when the references are resolved. The
  // old block has no field for a last top cut.
  TFixedField planeCut;
  planeCut.Offset = 32;
  planeCut.Type = F::Int32;
  planeCut.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOSplineExtractionFeatureForm* form = SplineExtractionFormOf(item)) form->refPlaneCut_SAVEREF = value.Int;
  };
  layout.Fields = {ControlField(0, F::Bool, "ChBoxKeyFeature"),
                   ControlField(1, F::Bool, "ChBoxShowGauge"),
                   ControlField(2, F::Bool, "ChBoxOnlySelected"),
                   ControlField(4, F::Single, "EditEdgeRadius"),
                   trace,
                   ControlField(12, F::Int32, "ComboBoxSplineType"),
                   ControlField(16, F::Single, "EditCurvatureThreshold"),
                   ControlField(20, F::Single, "EditFittingRadius"),
                   ControlField(24, F::Single, "EditMarkRadius"),
                   ControlField(28, F::Bool, "CheckBoxKeepPointCloud"),
                   planeCut,
                   ControlField(36, F::Single, "EditContourX", 2),
                   ControlField(40, F::Single, "EditContourY", 2),
                   ControlField(44, F::Single, "EditContourZ", 2)};
  return layout;
}

TTreeFileKindHandler SplineExtractionRecord() {
  const TTreeFileKindHandler current = ComponentStateRecord(
      afOSplineExtract, 3, [](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
        TOSplineExtractionFeatureForm* form = SplineExtractionFormOf(item);
        if (!form) return;
        // Read back as tree positions; at most one of them is set.
        const int64_t planeCut = form->refPlaneCut_SAVEREF, topCut = form->refLastTopCut_SAVEREF;
        form->ClearLinks();
        for (const int64_t reference : {planeCut, topCut})
          if (reference > 0 && reference <= INT32_MAX)
            form->AddFeatureLink(context.ItemAt(static_cast<int32_t>(reference)));
      });
  TFixedRecordLayout older = SplineExtractionOlderLayout();
  // The fixed layout serves reading only, as the record below takes its writer from the
  // component-state handler.
  older.WriteVersion = 0;
  const TTreeFileKindHandler fixed = FixedRecord(std::move(older));
  TTreeFileKindHandler record;
  record.Write = current.Write;
  // Both handlers are captured by value because the record is used long after this function has
  // returned. The fixed one is set up for versions 1 and 2, and the component-state one was
  // created with version 3.
  record.Read = [current, fixed](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = SplineExtractionFormOf(item);
    ReadWithFormLoading(form, [&] { fixed.Read(stream, item, context); });
    current.Read(stream, item, context);
    // Brings the visible panel in line with the type just read, without relying on a change signal
    // during loading.
    if (form) form->ComboBoxSplineTypeChange();
  };
  record.ResolveReferences = current.ResolveReferences;
  return record;
}

}  // namespace

void RegisterSplineExtractionForm() {
  RegisterFeatureClass("TOSplineExtractionFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSplineExtractionFeatureForm>(document); });
  RegisterTreeFileKind(afOSplineExtract, SplineExtractionRecord());
}

namespace {
// Initialising this constant runs the registration at program start; the value itself is not
// needed.
const bool kOSplineExtractionFeatureFormRegistered = (RegisterSplineExtractionForm(), true);
}  // namespace

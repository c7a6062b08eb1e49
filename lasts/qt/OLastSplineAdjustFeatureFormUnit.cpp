/*
 * Edits the whole network of last curves at once. The first rebuild pre-processes the model's
 * curves into FWorking, sets the top curve aside in FExcluded and gathers vertices that must move
 * together in FGroups. Later rebuilds keep FWorking and only write it to the output again, while
 * the closing pass also post-processes the output's copies. A drag moves a vertex of FWorking,
 * then its group, then brings the matching output curves into step without a full rebuild. Curves
 * loaded from the tree file wait in FStored until the next rebuild adopts them.
 */
#include "lasts/qt/OLastSplineAdjustFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>
#include <string>

#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/SplineRecordUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveNetworkUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/LastFormRecordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOLastSplineAdjustFeatureForm);

namespace {

// Free points get this colour and grouped points the next one, which shows the user which points
// move together.
constexpr TColor kLastSplineAdjustPoint = 16711680;
constexpr TColor kLastSplineAdjustGrouped = 11558912;
// Shared by PreProcess and PostProcess, so that edges are judged alike before and after editing.
constexpr float kLastSplineAdjustSpikes = 0.7f;
constexpr int kLastSplineAdjustPanelHeight = 207;
// BtnOKClick demands exactly these names in the modelling edition.
const char* const kLastSplineAdjustSix[] = {"inTopCrv", "outTopCrv",  "centreCrv",
                                            "heelCrv",  "inFeathCrv", "outFeathCrv"};

// Appends copies without clearing the target first; callers that want a replacement clear it
// themselves. Since the curves are copied, edits in one list do not reach the other.
void LastSplineAdjustCopy(const TSysSplineList& from, TSysSplineList& to) {
  for (const TSysSpline* s : from) to.Add(TSysSpline::CreateCopy(*s, false));
}

void LastSplineAdjustConnect(TSysSplineList& list, TSysModel& model) {
  // Only the two cross curves are joined to the others.
  ConnectOpenCurveEnds(list, model);
}

}  // namespace

// No check box or number edit gets a handler here, so a change waits for a rebuild. The options
// read in PreProcess wait longer: until FWorking is empty again, as after Reset, or stored curves
// arrive.
TOLastSplineAdjustFeatureForm::TOLastSplineAdjustFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Last spline adjust"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  // Appends a row at the bottom of the grid; a box without a value field spans both columns.
  const auto row = [&](QWidget* box, QWidget* value = nullptr) {
    const int r = grid->rowCount();
    grid->addWidget(box, r, 0, 1, value ? 1 : 2);
    if (value) grid->addWidget(value, r, 1);
  };
  chboxSplineParameter = NewCheckBox(p, "chboxSplineParameter", "Set spline parameter to:", true);
  EditSplineParameter = NewRangeEdit<TPBNumEdit>(p, "EditSplineParameter", -100, 100, 0.4, 3);
  row(chboxSplineParameter, EditSplineParameter);
  chboxSplinePrecision = NewCheckBox(p, "chboxSplinePrecision", "Set spline precision to:", true);
  EditSplinePrecision = NewRangeEdit<TPBNumEdit>(p, "EditSplinePrecision", 0, 100, 0.02, 3);
  row(chboxSplinePrecision, EditSplinePrecision);
  chboxSplineRadius = NewCheckBox(p, "chboxSplineRadius", "Set spline radius to:", true);
  EditSplineRadius = NewRangeEdit<TPBNumEdit>(p, "EditSplineRadius", 0, 100, 0.1, 3);
  row(chboxSplineRadius, EditSplineRadius);
  chboxSimplify = NewCheckBox(p, "chboxSimplify", "Simplify splines with smoothness:", true);
  EditSimplitySmoothness = NewRangeEdit<TPBNumEdit>(p, "EditSimplitySmoothness", 0, 1000, 0.1, 3);
  row(chboxSimplify, EditSimplitySmoothness);
  EditMaxPointDistance = NewRangeEdit<TPBNumEdit>(p, "EditMaxPointDistance", 0, 1000, 5.0, 2);
  AddRow(grid, "LabelMaxPointDistance", "Max point distance", EditMaxPointDistance);
  chboxConnectPoints = NewCheckBox(p, "chboxConnectPoints", "Connect points with dist. less than", true);
  EditConnectPointDistance = NewRangeEdit<TPBNumEdit>(p, "EditConnectPointDistance", 0, 1000, 0.3, 3);
  row(chboxConnectPoints, EditConnectPointDistance);
  chboxCreateCentreHeel = NewCheckBox(p, "chboxCreateCentreHeel", "Create default centre/heel splines", true);
  row(chboxCreateCentreHeel);
  chboxConnectOpenEnds = NewCheckBox(p, "chboxConnectOpenEnds", "Connect open spline end points", true);
  row(chboxConnectOpenEnds);
  chboxExcludeLastTopSpline = NewCheckBox(p, "chboxExcludeLastTopSpline", "Exclude last top spline", true);
  row(chboxExcludeLastTopSpline);
  chboxCreateNewLastTopSpline = NewCheckBox(p, "chboxCreateNewLastTopSpline", "Create new last top spline", true);
  row(chboxCreateNewLastTopSpline);
  chboxSmoothSplines = NewCheckBox(p, "chboxSmoothSplines", "Smooth splines", true);
  row(chboxSmoothSplines);
  chboxRemoveEdges = NewCheckBox(p, "chboxRemoveEdges", "Remove edges", true);
  row(chboxRemoveEdges);
  chboxLastTopPartHasBeenCut = NewCheckBox(p, "chboxLastTopPartHasBeenCut", "Last top part has been cut", true);
  row(chboxLastTopPartHasBeenCut);
  btnClear = NewButton(p, "btnClear", "Reset", nullptr);
  row(btnClear);
  chBoxCreatePolylines = NewCheckBox(p, "chBoxCreatePolylines", "Create polylines", true);
  row(chBoxCreatePolylines);
  chboxSetLastSplineNames = NewCheckBox(p, "chboxSetLastSplineNames", "Set last spline names", true);
  row(chboxSetLastSplineNames);
  chboxRightLast = NewCheckBox(p, "chboxRightLast", "Right last", false);
  row(chboxRightLast);
  settings->addLayout(grid);
  settings->addStretch(1);

  PanelSorvikModellingSkin = new QWidget(this);
  PanelSorvikModellingSkin->setObjectName(QStringLiteral("PanelSorvikModellingSkin"));
  auto* panel = new QGridLayout(PanelSorvikModellingSkin);
  ImageSplineAdjust = new QLabel(PanelSorvikModellingSkin);
  ImageSplineAdjust->setObjectName(QStringLiteral("ImageSplineAdjust"));
  panel->addWidget(ImageSplineAdjust, 0, 0, 1, 3);
  panel->addWidget(NewLabel(PanelSorvikModellingSkin, "LabelDraggingEffect", "Dragging effect"), 1, 0, 1, 3);
  ScrollBarDrag = new QScrollBar(Qt::Horizontal, PanelSorvikModellingSkin);
  ScrollBarDrag->setObjectName(QStringLiteral("ScrollBarDrag"));
  ScrollBarDrag->setRange(0, 100);
  ScrollBarDrag->setPageStep(5);
  ScrollBarDrag->setSingleStep(3);
  panel->addWidget(ScrollBarDrag, 2, 0, 1, 3);
  panel->addWidget(NewLabel(PanelSorvikModellingSkin, "LabelNone", "None"), 3, 0);
  panel->addWidget(NewLabel(PanelSorvikModellingSkin, "LabelHigh", "High"), 3, 2, Qt::AlignRight);
  Button1 = NewButton(PanelSorvikModellingSkin, "Button1", "Reset", nullptr);
  panel->addWidget(Button1, 4, 0);
  if (QLayout* frame = layout()) frame->addWidget(PanelSorvikModellingSkin);
  PanelSorvikModellingSkin->hide();

  FRightClick = std::make_unique<TivRightClickTSysSplineComponentA>(this);
  FRightClick->SetOnEdited([this] {
    // The view shows the output's copies of the curves, so a menu edit on FWorking has to be
    // carried over before the redraw.
    SyncOutputCurves();
    RedrawView();
  });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(ScrollBarDrag, &QScrollBar::valueChanged, this, [this] { ScrollBarDragChange(); });
}

// The menu goes first: it may still point at FWorking.
TOLastSplineAdjustFeatureForm::~TOLastSplineAdjustFeatureForm() { FRightClick.reset(); }

void TOLastSplineAdjustFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Returns false, with the ray untouched, when there is no document view; the mouse handlers stop
// there.
bool TOLastSplineAdjustFeatureForm::MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  if (!FAssemblyForm) return false;
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  return true;
}

// Takes ownership. DragToRay keeps points clear of this part; null turns that guard off, and the
// next pre-processing replaces the part.
void TOLastSplineAdjustFeatureForm::SetTopPart(std::unique_ptr<TSysModel> topPart) { FTopPart = std::move(topPart); }

// A value whose box is unticked stays as the curve has it; the drag settings below are applied
// regardless of the boxes.
void TOLastSplineAdjustFeatureForm::ApplyCurveSettings(TSysSplineList& list) const {
  for (TSysSpline* s : list) {
    if (chboxSplineParameter->isChecked()) s->SetSplineParameter(static_cast<float>(EditSplineParameter->GetValue()));
    if (chboxSplinePrecision->isChecked()) s->SetPrecision(static_cast<float>(EditSplinePrecision->GetValue()));
    if (chboxSplineRadius->isChecked()) {
      s->SetRadius(static_cast<float>(EditSplineRadius->GetValue()));
      // The point size is twice the radius: a radius of 0.1 gives points of 0.2.
      s->PointSize = 2 * static_cast<float>(EditSplineRadius->GetValue());
    }
    s->DragScaleFactor = 0.1f;
    s->SetDragParameter(static_cast<float>(ScrollBarDrag->value()) / 100.0f);
    s->DragStartPointFixed = true;
    s->DragEndPointFixed = true;
    s->AllSet = true;
  }
}

// ---- Rebuild

void TOLastSplineAdjustFeatureForm::PreProcess(TSysModel& output, const std::function<void()>& advance) {
  // Runs when there is nothing to edit yet or when stored curves wait. The top part is dealt with
  // before the lists are cleared, so a failed extraction leaves the lists and the stored curves in
  // place.
  FTopPart.reset();
  if (chboxCreateNewLastTopSpline->isChecked()) {
    FTopPart.reset(ExtractLastTopPart(&output, chboxLastTopPartHasBeenCut->isChecked() ? 0 : 2));
    if (!FTopPart) throw Exception("Unable to detect last top part");
  }
  advance();
  FExcluded.Clear();
  FWorking.Clear();
  FGroups.clear();
  // Works on copies; the output's own curves stay until Rebuild clears them.
  LastSplineAdjustCopy(*output.Splines, FWorking);
  if (chboxCreateCentreHeel->isChecked()) {
    // Two or three curves get the default centre and heel curves, built from the first two in list
    // order, so that order matters. Four are taken as they are. Any other count only warns, and
    // the work goes on.
    const int32_t n = FWorking.SplineCount;
    if (n < 2 || n > 4) ShowMessageWide("Warning: Wrong number of input splines (" + std::to_string(n) + ")");
    if (n == 2 || n == 3)
      CreateDefaultCentreHeelCurves(FWorking, output, *FWorking.FirstSpline, *FWorking.FirstSpline->NextSpline);
  }
  if (chboxExcludeLastTopSpline->isChecked()) {
    // "topCrv" is preferred; a curve named "planecut" stands in for it when that is absent.
    TSysSpline* top = FWorking.FindByName("topCrv");
    if (!top) top = FWorking.FindByName("planecut");
    if (top) {
      // The curve itself moves from one list to the other, so it is not deleted here.
      FWorking.Remove(top);
      FExcluded.Add(top);
    }
  }
  // A curve of fewer than three points has no inner point to smooth and is skipped.
  if (chboxSmoothSplines->isChecked())
    for (TSysSpline* s : FWorking)
      if (s->PointCount >= 3) SmoothLastCurve(*s, 0.05f, 20);
  if (chboxConnectOpenEnds->isChecked()) {
    // The excluded curve is lent back as a copy, so that open ends can be joined to it as well.
    // The loop further down takes the copy out again.
    LastSplineAdjustCopy(FExcluded, FWorking);
    LastSplineAdjustConnect(FWorking, output);
    advance();
    // Second try for the centre and heel curves, this time with the bases found by name. If either
    // is missing the list stays short.
    if (FWorking.SplineCount < 6) {
      const TSysSpline* feather = FWorking.FindByName("feathCrv");
      const TSysSpline* top = FWorking.FindByName("topCrv");
      if (!top) top = FWorking.FindByName("planecut");
      if (feather && top) {
        CreateDefaultCentreHeelCurves(FWorking, output, *feather, *top);
        LastSplineAdjustConnect(FWorking, output);
      }
    }
    advance();
    // Removal goes by name, so any working curve that shares an excluded curve's name goes too.
    // The originals remain in FExcluded.
    for (const TSysSpline* e : FExcluded)
      while (TSysSpline* s = FWorking.FindByName(e->Name)) {
        FWorking.Remove(s);
        delete s;
      }
    advance();
  }
  if (chboxSimplify->isChecked())
    for (TSysSpline* s : FWorking)
      s->Simplify(static_cast<float>(EditMaxPointDistance->GetValue()),
                  static_cast<float>(EditSimplitySmoothness->GetValue()));
  if (chboxRemoveEdges->isChecked()) RemoveSpikes(FWorking, kLastSplineAdjustSpikes);
  // Stored curves replace the list only here, after smoothing, simplifying and edge removal, so
  // these are not applied to them a second time. The steps above are still needed for FExcluded
  // and FTopPart. An empty stored list keeps the freshly made curves.
  if (FStored) {
    if (FStored->SplineCount > 0) {
      FWorking.Clear();
      LastSplineAdjustCopy(*FStored, FWorking);
      // Two stand-ins keep a list of six from losing curves to the naming's
      // shortest-first removal.
      TSysSpline* marks[2];
      for (TSysSpline*& m : marks) {
        m = new TSysSpline;
        m->AddPoint({0, 100, 0});
        FWorking.Add(m);
      }
      NameLastCurves(FWorking, chboxRightLast->isChecked());
      for (TSysSpline* m : marks)
        for (TSysSpline* s : FWorking)
          if (s == m) {
            // The naming may already have dropped a mark, so it is looked up by address and
            // deleted only if still listed. The break is needed because the loop stands on the
            // curve just removed.
            FWorking.Remove(m);
            delete m;
            break;
          }
    }
    // Adopted once: left in place, it would make each later rebuild pre-process again and undo the
    // edits.
    FStored.reset();
  }
  // Trimming comes before the grouping because the groups hold pointers to vertices; a step that
  // adds or removes points later would leave them stale.
  if (chboxCreateNewLastTopSpline->isChecked() && FTopPart) TrimCurvesAtTopPart(FWorking, FTopPart.get(), 0.3f, 0.2f);
  if (chboxConnectPoints->isChecked())
    FGroups = BuildConnectionGroups(FWorking, static_cast<float>(EditConnectPointDistance->GetValue()));
  // Each point is projected by itself, which can pull the members of a group apart. The loop below
  // therefore puts them back on the group's first vertex.
  ProjectSplinesOntoModel(FWorking, output);
  // All points get the free colour first, then the group members are recoloured.
  for (TSysSpline* s : FWorking)
    for (TSysVertex* v : s->Points()) v->VertexColor = kLastSplineAdjustPoint;
  for (const TLastCurveGroup& g : FGroups)
    for (TSysVertex* v : g) {
      v->SetPosition(g.front()->Position());
      v->VertexColor = kLastSplineAdjustGrouped;
    }
}

// Works on the output's copies alone, so polylines and joined corners never flow back into
// FWorking, and editing can go on after an Apply.
void TOLastSplineAdjustFeatureForm::PostProcess(TSysModel& output, const std::function<void()>& advance) {
  TSysSplineList& curves = *output.Splines;
  if (chBoxCreatePolylines->isChecked())
    for (TSysSpline* s : curves) s->ConvertToPolyline();
  // Added after the polyline conversion, so the excluded top curve is not converted.
  LastSplineAdjustCopy(FExcluded, curves);
  if (chboxConnectOpenEnds->isChecked()) LastSplineAdjustConnect(curves, output);
  if (chboxRemoveEdges->isChecked()) RemoveSpikes(curves, kLastSplineAdjustSpikes);
  advance();
  ApplyCurveSettings(curves);
  // The closing pass overrides the editing radius that ApplyCurveSettings has just set. Radius and
  // point size come from the input's first curve, or are 0.5 each if the input has none.
  float radius = 0.5f, pointSize = 0.5f;
  if (FInputModel && FInputModel->Splines->FirstSpline) {
    radius = FInputModel->Splines->FirstSpline->GetRadius();
    pointSize = FInputModel->Splines->FirstSpline->PointSize;
  }
  for (TSysSpline* s : curves) {
    s->SetRadius(radius);
    s->PointSize = pointSize;
  }
  // Comes last, when the list is complete with the excluded curves.
  if (chboxSetLastSplineNames->isChecked()) {
    NameLastCurves(curves, chboxRightLast->isChecked());
    JoinLastCurveCorners(curves);
  }
}

void TOLastSplineAdjustFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to adjust spline (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // Pre-processing would discard the user's edits, so it runs only with an empty working list or
    // with stored curves waiting.
    const bool pre = FWorking.SplineCount == 0 || FStored;
    const bool final = !isVisible() || FOkPressed;
    const int32_t steps = StepCount(pre, final);
    // The division drops the remainder: a range of 0 to 100 in 3 steps advances by 33 and reaches
    // 99, and the last SetProgress below supplies the end value. StepCount is at least 3, so the
    // divisor is never zero.
    const int32_t increment = (ProgressEnd - ProgressStart) / steps;
    int32_t position = ProgressStart;
    const std::function<void()> advance = [&] {
      if (position >= ProgressEnd) return;
      position += increment;
      if (gauge) gauge->SetProgress(position);
    };
    if (gauge) gauge->SetProgress(ProgressStart);
    advance();
    if (pre) {
      PreProcess(output, advance);
      advance();
    }
    // Applied on each rebuild, so these settings take effect without pre-processing, and before
    // the lengths are measured.
    ApplyCurveSettings(FWorking);
    ApplyCurveSettings(FExcluded);
    for (TSysSpline* s : FWorking) s->UpdateLength(&output);
    // PreProcess has read the output's curves by now. They are written back in a fixed order,
    // working curves first and excluded ones after them, because SyncOutputCurves pairs the lists
    // by position.
    output.Splines->Clear();
    LastSplineAdjustCopy(FWorking, *output.Splines);
    advance();
    if (final) {
      PostProcess(output, advance);
      advance();
    } else {
      LastSplineAdjustCopy(FExcluded, *output.Splines);
    }
    advance();
    if (gauge) gauge->SetProgress(ProgressEnd);
  };
  RunRebuildCycle(cycle);
  RedrawView();
}

// Must match the number of advance() calls: 3 in Rebuild itself, 2 more for pre-processing, 3 for
// connecting open ends and 2 for the closing pass. With everything on that is 2 + 5 + 1 + 2 = 10.
int32_t TOLastSplineAdjustFeatureForm::StepCount(bool preProcessing, bool final) const {
  return 2 + (preProcessing ? 2 + (chboxConnectOpenEnds->isChecked() ? 3 : 0) : 0) + 1 + (final ? 2 : 0);
}

void TOLastSplineAdjustFeatureForm::BtnOKClick() {
  {
    // The inner block ends the guard before the checks, so FOkPressed is not held while a message
    // is open.
    const TLastFormOkPressed ok(FOkPressed);
    TOFeatureForm::BtnOKClick();
  }
  if (LastFormEdition() != kLastModellingEdition || !FOutputModel || !GetRebuildSucceeded()) return;
  for (const char* name : kLastSplineAdjustSix)
    if (!FOutputModel->Splines->FindByName(name)) {
      ShowMessageWide("Spline names not correct. Try to replace selection balls");
      SetRebuildSucceeded(false);
      return;
    }
  // The names alone are not enough: seven curves with "heelCrv" twice pass the loop above and fail
  // here.
  if (FOutputModel->Splines->SplineCount != 6) {
    ShowMessageWide("Number of splines not correct. Try to replace selection balls");
    SetRebuildSucceeded(false);
  }
}

void TOLastSplineAdjustFeatureForm::btnClearClick() {
  // The groups point at vertices of FWorking, so they go before the curves do. The empty list then
  // makes Rebuild pre-process from the input.
  FGroups.clear();
  FWorking.Clear();
  Rebuild();
  RedrawView();
}

void TOLastSplineAdjustFeatureForm::ScrollBarDragChange() {
  for (TSysSpline* s : FWorking) s->SetDragParameter(static_cast<float>(ScrollBarDrag->value()) / 100.0f);
}

// ---- Mouse

void TOLastSplineAdjustFeatureForm::GroupsFollow(const TSysVertex* moved) {
  // Puts the other members of the vertex's groups on its position. A vertex in no group moves
  // nothing else.
  for (const TLastCurveGroup& g : FGroups)
    if (std::find(g.begin(), g.end(), moved) != g.end())
      for (TSysVertex* v : g)
        if (v != moved) v->SetPosition(moved->Position());
  // The groups do not record which curve a vertex belongs to, so all working curves are
  // invalidated.
  for (TSysSpline* s : FWorking) s->Invalidate();
}

void TOLastSplineAdjustFeatureForm::SyncOutputCurves() {
  if (!FOutputModel) return;
  // Pairing by position holds only while the counts agree: 5 working and 1 excluded curve need 6
  // in the output. Otherwise a rebuild makes the lists afresh.
  if (FOutputModel->Splines->SplineCount != FWorking.SplineCount + FExcluded.SplineCount) {
    Rebuild();
    return;
  }
  TSysSpline* target = FOutputModel->Splines->FirstSpline;
  for (TSysSpline* s = FWorking.FirstSpline; s && target; s = s->NextSpline, target = target->NextSpline) {
    // Curves still valid have not changed since they were last measured, so their output copies
    // can stay.
    if (s->ModelValid) continue;
    const float parameter = s->GetSplineParameter();
    // Measures more coarsely during a drag to keep up with the mouse. The curve's own parameter is
    // put back before the copy is taken.
    if (FDragging) s->SetSplineParameter(1.2f);
    s->UpdateLength(FOutputModel);
    if (FDragging) s->SetSplineParameter(parameter);
    target->Assign(*s, false);
  }
}

bool TOLastSplineAdjustFeatureForm::PressAtRay(TMouseButton button, TShiftState shift, const TVector3f& origin,
                                               const TVector3f& direction) {
  // The ray carries the position, so the pixel coordinates are zero. The press selects the point
  // that DragToRay and Release then work on.
  return FWorking.MouseDown(button, shift, 0, 0, origin, direction, FOutputModel, nullptr, nullptr);
}

// Returns false without a selected point or an output model. The order matters: move, check
// against the top part, take the group along, then update the output.
bool TOLastSplineAdjustFeatureForm::DragToRay(const TVector3f& origin, const TVector3f& direction) {
  TSysVertex* point = FWorking.GetSelectedPoint();
  if (!point || !FOutputModel) return false;
  FDragging = true;
  const TVector3f was = point->Position();
  // The callback ignores the pixels and hands back the ray given by the caller.
  const bool moved = FWorking.MouseMove(
      TShiftState{ssLeft}, 0, 0, FOutputModel, nullptr,
      [&](int32_t, int32_t, TVector3f& o, TVector3f& d) {
        o = origin;
        d = direction;
      },
      true, false);
  if (FTopPart) {
    TVector3f near{};
    ClosestPointOnModel(point->Position(), *FTopPart, near);
    // A point that comes nearer to the top part than the guard distance returns to where it was
    // before this move; the step is refused whole, not shortened.
    if (VectorLength3f(VectorSub3f(point->Position(), near)) < kTopPartGuard) point->SetPosition(was);
  }
  GroupsFollow(point);
  SyncOutputCurves();
  return moved;
}

bool TOLastSplineAdjustFeatureForm::Release() {
  // Cleared first, so that the SyncOutputCurves call below measures at the normal parameter again.
  FDragging = false;
  // Fetched before MouseUp, which may drop the selection.
  TSysVertex* point = FWorking.GetSelectedPoint();
  if (point) GroupsFollow(point);
  const bool released = FWorking.MouseUp(mbLeft, TShiftState{}, 0, 0);
  if (point) SyncOutputCurves();
  return released;
}

void TOLastSplineAdjustFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin{}, direction{};
  if (!MouseRay(x, y, origin, direction)) return;
  if (button == mbRight) {
    const TPoint at = FAssemblyForm->ViewToScreen({x, y});
    FRightClick->PopupForSplineList(at.X, at.Y, origin, direction, &FWorking, FOutputModel, true);
  }
  // A right press reaches this too, after the menu call.
  PressAtRay(button, shift, origin, direction);
  RedrawView();
}

bool TOLastSplineAdjustFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TVector3f origin{}, direction{};
  // Without a held left button and a selected point the move is declined. Once a point is held the
  // result is true, even if it did not move.
  if (!shift.Contains(ssLeft) || !FWorking.GetSelectedPoint() || !MouseRay(x, y, origin, direction)) return false;
  if (DragToRay(origin, direction)) RedrawView();
  return true;
}

void TOLastSplineAdjustFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  if (Release()) RedrawView();
}

void TOLastSplineAdjustFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (mode != 0) return;
  // Draws the control points only; the curves themselves are in the output even while the form is
  // open.
  for (const TSysSpline* s : FWorking) s->DrawPoints();
}

void TOLastSplineAdjustFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  if (LastFormEdition() == kLastModellingEdition && FAssemblyForm) {
    PanelSorvikModellingSkin->show();
    ShowPictureFile(ImageSplineAdjust,
                    NativePath(GetApplicationDir() + "images\\BrenmarkModelling\\SplineAdjust2.bmp"));
    for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
    PanelSorvikModellingSkin->raise();
    // The form takes its layout's size: the panel grows by what the form
    // lacks of the compact height.
    if (QLayout* frame = layout()) {
      // Activating the layout makes height() current. A form 180 high lacks 27 of 207, so the
      // panel's minimum grows by 27; the second activation applies this before the form is placed.
      frame->activate();
      const int lacking = kLastSplineAdjustPanelHeight - height();
      if (lacking > 0) PanelSorvikModellingSkin->setMinimumHeight(PanelSorvikModellingSkin->height() + lacking);
      frame->activate();
    }
    PlaceLastFormPanel(*this, FAssemblyForm);
  } else {
    PanelSorvikModellingSkin->hide();
  }
  Rebuild();
  // The rebuild leaves the gauge at its end, so it is set back for the next run.
  if (TGauge* gauge = CycleGauge()) gauge->SetProgress(ProgressStart);
}

// ---- The tree-file record: the general boxes at the data offset; from 512
// the working curves as a list: its size, the count, 56 reserved bytes and
// the spline records.

namespace {

constexpr int64_t kLastSplineAdjustListAt = 512;
// 4 bytes of size, 4 of count and the 56 reserved ones.
constexpr int32_t kLastSplineAdjustListHead = 64;
// The records keep the curves' names.
constexpr int32_t kLastSplineAdjustSplineVersion = 2;

// Writes low byte first whatever the machine's own order: 300 becomes 44, 1, 0, 0. The four bytes
// must already exist in the vector.
void LastSplineAdjustPut(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TFixedRecordLayout LastSplineAdjustLayout() {
  TFixedRecordLayout layout;
  layout.Kind = afOLastSplineAdjust;
  layout.WriteVersion = 2;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  // The fixed block fills the space from the data offset up to the list.
  layout.BlockSize = static_cast<int32_t>(kLastSplineAdjustListAt - kTreeFileDataOffset);
  using T = TFixedFieldType;
  layout.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                   ControlField(2, T::Bool, "ChBoxOnlySelected")};
  layout.TailOffset = kLastSplineAdjustListAt;
  layout.WriteTail = [](TFeatureTreeItem& item) {
    // The head is laid down as zeros and filled in at the end, when size and count are known.
    // Without a form the tail is this head alone, with size 64 and count 0.
    std::vector<uint8_t> bytes(kLastSplineAdjustListHead, 0);
    auto* form = dynamic_cast<TOLastSplineAdjustFeatureForm*>(item.GetData());
    int32_t count = 0;
    if (form) {
      TMemoryStream records;
      for (const TSysSpline* s : form->WorkingCurves()) {
        WriteSplineToStream(*s, records, kLastSplineAdjustSplineVersion);
        ++count;
      }
      bytes.insert(bytes.end(), records.Bytes().begin(), records.Bytes().end());
    }
    // The stored size includes the head.
    LastSplineAdjustPut(bytes, 0, static_cast<int32_t>(bytes.size()));
    LastSplineAdjustPut(bytes, 4, count);
    return bytes;
  };
  layout.ReadTail = [](TStream& record, TFeatureTreeItem& item) {
    auto* form = dynamic_cast<TOLastSplineAdjustFeatureForm*>(item.GetData());
    // Noted before the version is looked up, since that may move the stream. Records older than
    // version 2 are left without a list.
    const int64_t at = record.GetPosition();
    if (!form || FixedRecordVersion(record) < 2) return;
    record.SetPosition(at);
    uint8_t head[kLastSplineAdjustListHead];
    record.ReadBuffer(head, sizeof head);
    const int32_t count =
        static_cast<int32_t>(static_cast<uint32_t>(head[4]) | static_cast<uint32_t>(head[5]) << 8 |
                             static_cast<uint32_t>(head[6]) << 16 | static_cast<uint32_t>(head[7]) << 24);
    // Each record is at least its head long: a count beyond that is damage.
    if (count < 0 || count > (record.GetSize() - record.GetPosition()) / kSplineRecordHeadSize)
      throw EReadError("The spline adjustment's record holds fewer curves than it counts");
    auto curves = std::make_unique<TSysSplineList>();
    for (int32_t i = 0; i < count; ++i) {
      auto* s = new TSysSpline;
      // Added to the list before it is read, so the list owns the curve if the read throws.
      curves->Add(s);
      ReadSplineFromStream(*s, record, kLastSplineAdjustSplineVersion);
    }
    // Handed over only when all curves have been read, so a damaged record leaves the form as it
    // was. The next rebuild adopts them.
    form->SetStoredCurves(std::move(curves));
  };
  return layout;
}

}  // namespace

void RegisterLastSplineAdjustForm() {
  RegisterFeatureClass("TOLastSplineAdjustFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastSplineAdjustFeatureForm>(document); });
  RegisterTreeFileKind(afOLastSplineAdjust, FixedRecord(LastSplineAdjustLayout()));
}

namespace {
// Evaluated during static initialisation, which is what registers the form.
const bool kOLastSplineAdjustFeatureFormRegistered = (RegisterLastSplineAdjustForm(), true);
}  // namespace

/*
 * Cuts a last by a set number of planes and adds each plane's section loops to the output model as
 * named splines. Each plane hangs on one selection ball, placed by click or by the automatic
 * placement, and the cutting waits until the number of balls equals FN. Mouse events become rays:
 * RayDown adds or picks a ball, RayMove drags it and recuts its plane alone, and RayUp rebuilds
 * everything. FPlanes keeps the point, normal and section that OpenGLDraw shows, so it must be
 * refreshed whenever a ball moves. The tree-file record at the end stores the plane count and the
 * balls, and the count has to be read first.
 */
#include "lasts/qt/OLastPlaneCutFeatureFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOLastPlaneCutFeatureForm);

namespace {

constexpr TTextKey kLastPlaneCutPlace4 = {"Brenmark_OLastPlaneCut_Place4",
                                          "Please place 4 selection balls defining the cut planes"};
constexpr TTextKey kLastPlaneCutUnaCrea = {"Brenmark_OLastPlaneCut_UnaCrea",
                                           "Unable to create plane cut splines. Try to replace selection balls"};
constexpr float kLastPlaneCutPickSqr = 0.25f;
constexpr TColor kLastPlaneCutBlue = 16711680;
constexpr TColor kLastPlaneCutYellow = 65535;
constexpr TColor kLastPlaneCutSectionColour = 32768;
constexpr auto kLastPlaneCutDiscColour = static_cast<TColor>(2155905056u);

// Turns the edit's value into a usable plane count by dropping the fraction and limiting it to
// 0..kMaxPlanes: 3.9 gives 3 and -2 gives 0. The negated test also sends NaN to 0, and the upper
// limit is applied before the cast so that a huge value cannot overflow int32_t.
int32_t LastPlaneCutCount(long double value) {
  const long double whole = std::trunc(value);
  if (!(whole > 0)) return 0;
  return static_cast<int32_t>(std::min<long double>(whole, TOLastPlaneCutFeatureForm::kMaxPlanes));
}

}  // namespace

TOLastPlaneCutFeatureForm::TOLastPlaneCutFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Last plane cut"));
  FBalls.GridSize = 0.25f;
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  EditNumberOfPlaneCuts = NewRangeEdit<TPBNumEdit>(p, "EditNumberOfPlaneCuts", -1000, 1000, 3, 2);
  AddRow(grid, "LabelNumberOfPlaneCuts", "Number of plane cuts", EditNumberOfPlaneCuts);
  settings->addLayout(grid);
  Button1 = NewButton(p, "Button1", "Auto place", nullptr);
  settings->addWidget(Button1, 0, Qt::AlignLeft);
  settings->addStretch(1);

  PanelSorvikModellingSkin = new QWidget(this);
  PanelSorvikModellingSkin->setObjectName(QStringLiteral("PanelSorvikModellingSkin"));
  auto* panel = new QGridLayout(PanelSorvikModellingSkin);
  ImageCrossSections = new QLabel(PanelSorvikModellingSkin);
  ImageCrossSections->setObjectName(QStringLiteral("ImageCrossSections"));
  panel->addWidget(ImageCrossSections, 0, 0, 1, 2);
  editShoeSize = NewRangeEdit<TPBNumEdit>(PanelSorvikModellingSkin, "editShoeSize", 0, 100, 41.0, 1);
  AddRow(panel, "LabelShoeSize", "Shoe size", editShoeSize);
  btnClear = NewButton(PanelSorvikModellingSkin, "btnClear", "Clear", "!Brenmark_Clear");
  btnAutoPlace = NewButton(PanelSorvikModellingSkin, "btnAutoPlace", "Auto place", "!Brenmark_AutoPlace");
  // Adding this button makes the grid one row longer, so the next line uses rowCount() - 1 to put
  // the second button on the same row, not below it.
  panel->addWidget(btnClear, panel->rowCount(), 0);
  panel->addWidget(btnAutoPlace, panel->rowCount() - 1, 1);
  if (QLayout* frame = layout()) frame->addWidget(PanelSorvikModellingSkin);
  PanelSorvikModellingSkin->hide();

  // FN is filled by hand here because the change handler is connected only on the next line;
  // without this it would not match the edit until the first change.
  FN = LastPlaneCutCount(EditNumberOfPlaneCuts->GetValue());
  EditNumberOfPlaneCuts->OnChangeValue = [this](TObject*) { EditNumberOfPlaneCutsChange(); };
  connect(Button1, &QPushButton::clicked, this, [this] { btnAutoPlaceClick(); });
  connect(btnAutoPlace, &QPushButton::clicked, this, [this] { btnAutoPlaceClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
}

TOLastPlaneCutFeatureForm::~TOLastPlaneCutFeatureForm() = default;

// Keeps FN in step with the edit. A change by the user also drops the balls, since a set placed
// for another count no longer fits, and FDragged with them, because it is an index into that set.
void TOLastPlaneCutFeatureForm::EditNumberOfPlaneCutsChange() {
  FN = LastPlaneCutCount(EditNumberOfPlaneCuts->GetValue());
  // A stored tree sets the edit before its balls are read.
  if (FLoading) return;
  FBalls.ClearSelections();
  FDragged = -1;
}

// Copies ball i into plane i. Planes 0 to 2 are cut square to the X axis; from index 3 on the
// normal runs from heel to toe between the ends given by GetInnerFeatherEnds, falling back to X if
// there are no ends or they coincide. If there is no ball i the plane keeps its former values.
void TOLastPlaneCutFeatureForm::StorePlane(int32_t i) {
  TPlane& plane = FPlanes[static_cast<size_t>(i)];
  const TssaClosestSelection* ball = LastBall(FBalls, i);
  if (!ball) return;
  plane.Point = ball->HitPoint;
  plane.Normal = {1, 0, 0};
  TVector3f toe{}, heel{};
  if (i >= 3 && GetInnerFeatherEnds(FOutputModel, toe, heel)) {
    const TVector3f along = VectorSub3f(toe, heel);
    if (VectorLength3f(along) > 0) plane.Normal = VectorNormalize3f(along);
  }
}

// The balls are renewed against the output model before the planes are stored, because StorePlane
// copies their hit points; in the other order the planes would keep the old positions.
void TOLastPlaneCutFeatureForm::RefreshPlanes() {
  RefreshLastBalls(FBalls, FOutputModel);
  for (int32_t i = 0; i < std::min(FBalls.Count, kMaxPlanes); ++i) StorePlane(i);
}

// Recuts a single plane from its ball's present position, which lets a drag update one section
// without a full rebuild.
void TOLastPlaneCutFeatureForm::SectionPlane(int32_t i) {
  StorePlane(i);
  TPlane& plane = FPlanes[static_cast<size_t>(i)];
  // Dropped before the model is checked, so that no outline of an earlier cut stays on screen when
  // there is no model.
  plane.Section.reset();
  if (!FOutputModel) return;
  // The mask clears bits 6 and 7 of the flags and leaves the rest: 0xC5 becomes 0x05.
  FOutputModel->Facets.AndFlags(~0xC0u);
  FOutputModel->Vertices.AndFlags(~0xC0u);
  FOutputModel->BuildVertexFacetLinks(true);
  plane.Section.reset(SliceModelByPlane(FOutputModel, plane.Point, plane.Normal));
}

void TOLastPlaneCutFeatureForm::FreeSections() {
  for (TPlane& plane : FPlanes) plane.Section.reset();
}

void TOLastPlaneCutFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to cut planes (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(ProgressStart);
    RefreshPlanes();
    // With too few or too many balls nothing is cut, so the output gets either the full set of
    // plane cuts or no plane cuts at all.
    if (FBalls.Count == FN) {
      for (int32_t i = 0; i < std::min(FN, kMaxPlanes); ++i) {
        SectionPlane(i);
        const TvoSliceLayer* section = FPlanes[static_cast<size_t>(i)].Section.get();
        if (!section) continue;
        std::unique_ptr<TSysSplineList> loops(SliceLayerToSplineList(*section));
        // Each loop is taken out of the temporary list before the output gets it. The removal also
        // ends the iteration, as FirstSpline then yields the next loop.
        while (TSysSpline* loop = loops->FirstSpline) {
          loops->Remove(loop);
          // Names count from 1 while planes count from 0. A plane that meets the model in several
          // loops gives them all the same name, so a name marks the plane, not one loop.
          loop->Name = "planecut" + std::to_string(i + 1);
          output.Splines->Add(loop);
        }
      }
    }
    if (gauge) gauge->SetProgress(ProgressEnd);
  };
  RunRebuildCycle(cycle);
}

// The modelling edition demands exactly four balls and the splines planecut1 to planecut4 after
// the general OK handling. Each failure marks the rebuild as not succeeded, and as both checks ask
// for success first, the user sees one message at most.
void TOLastPlaneCutFeatureForm::BtnOKClick() {
  TOFeatureForm::BtnOKClick();
  if (LastFormEdition() != kLastModellingEdition) return;
  if (FBalls.Count != 4 && GetRebuildSucceeded()) {
    ShowMessageWide(FormText(FAssemblyForm, kLastPlaneCutPlace4));
    SetRebuildSucceeded(false);
  }
  bool all = FOutputModel != nullptr;
  for (int32_t i = 1; i <= 4 && all; ++i)
    all = FOutputModel->Splines->FindByName("planecut" + std::to_string(i)) != nullptr;
  if (!all && GetRebuildSucceeded()) {
    ShowMessageWide(FormText(FAssemblyForm, kLastPlaneCutUnaCrea));
    SetRebuildSucceeded(false);
  }
}

// Places four balls from the shoe size and the feather ends. It does nothing below four planes;
// above four, the user has to click the remaining balls before anything is cut.
void TOLastPlaneCutFeatureForm::btnAutoPlaceClick() {
  if (EditNumberOfPlaneCuts->GetValue() < 4) return;
  FBalls.ClearSelections();
  FDragged = -1;
  FreeSections();
  // Run with no balls, this rebuild cuts nothing; the feather ends are read from the output model
  // only afterwards.
  Rebuild();
  TVector3f toe{}, heel{};
  if (!GetInnerFeatherEnds(FOutputModel, toe, heel)) return;
  const auto s = static_cast<float>(editShoeSize->GetValue());
  // For size 41 the balls lie at heel + 7.8, heel + 18.86, toe - 16.4 and again heel + 7.8. The
  // fourth shares its X with the first but lies at Z 2, and its plane is tilted to the heel-toe
  // direction by StorePlane.
  const float xs[4] = {heel.X + (s - 2) / 5, heel.X + 2.3f * s / 5, toe.X - 2 * s / 5, heel.X + (s - 2) / 5};
  const float zs[4] = {0, 0, 0, 2};
  FBalls.IModel = nullptr;
  FBalls.OModel = FOutputModel;
  // The rays start far out at Y -1000 and run along +Y, so each ball lands on the model at the
  // chosen X and Z.
  for (int i = 0; i < 4; ++i) FBalls.MarkClosest(false, {xs[i], -1000, zs[i]}, {0, 1, 0}, ssaef_Facets);
  RefreshPlanes();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastPlaneCutFeatureForm::btnClearClick() {
  FBalls.ClearSelections();
  FDragged = -1;
  FreeSections();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// While balls are missing a press adds one, and the press that completes the set starts the
// cutting. Once the set is complete a press picks a ball for dragging instead; one already held is
// kept.
void TOLastPlaneCutFeatureForm::RayDown(const TVector3f& origin, const TVector3f& direction) {
  if (FBalls.Count < FN) {
    FBalls.IModel = nullptr;
    FBalls.OModel = FOutputModel;
    if (FOutputModel) FBalls.MarkClosest(false, origin, direction, ssaef_Facets);
    RefreshPlanes();
    if (FBalls.Count == FN) Rebuild();
  } else if (FDragged < 0) {
    FDragged = NearestLastBall(FBalls, origin, direction, kLastPlaneCutPickSqr);
    // The offset from the hit point to the ball's centre is kept during the drag, so a ball
    // gripped off centre does not jump to the cursor. It stays zero if the ray misses the model.
    FPickOffset = {};
    TVector3f hit{};
    if (FDragged >= 0 && LastRayHit(FOutputModel, origin, direction, hit))
      FPickOffset = VectorSub3f(LastBall(FBalls, FDragged)->HitPoint, hit);
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastPlaneCutFeatureForm::RayMove(const TVector3f& origin, const TVector3f& direction) {
  if (FDragged < 0) return;
  // Only the dragged plane's section is renewed here; the splines in the output model follow when
  // RayUp rebuilds.
  if (DragLastBall(FBalls, FDragged, FOutputModel, origin, direction, FPickOffset)) SectionPlane(FDragged);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastPlaneCutFeatureForm::RayUp() {
  // A release without a held ball, such as after a press that merely added one, must not cause
  // another rebuild.
  if (FDragged < 0) return;
  Rebuild();
  FDragged = -1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastPlaneCutFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (button != mbLeft || !document) return;
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  // A ray of zero length has no direction to shoot along and is ignored.
  if (VectorLength3f(direction) > 0) RayDown(origin, direction);
}

// Returns true only while a ball is being dragged with the left button down.
bool TOLastPlaneCutFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::FreeMouseMove(shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (FDragged < 0 || !document || !shift.Contains(ssLeft)) return false;
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  if (VectorLength3f(direction) > 0) RayMove(origin, direction);
  return true;
}

void TOLastPlaneCutFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  if (button == mbLeft) RayUp();
}

// Mode 0 draws the balls and the section outlines; other modes draw a disc at the centroid of each
// section that is not empty, and only when the set of balls is complete.
void TOLastPlaneCutFeatureForm::OpenGLDraw(int32_t mode) {
  if (mode == 0) {
    for (int32_t i = 0; i < FBalls.Count; ++i)
      if (const TssaClosestSelection* ball = LastBall(FBalls, i))
        DrawSphere3D(ball->HitPoint, i == FDragged ? kLastPlaneCutYellow : kLastPlaneCutBlue, 10, 0.5f);
    for (const TPlane& plane : FPlanes) {
      if (!plane.Section) continue;
      for (const TvoSlice* slice : *plane.Section) {
        const TvoSliceVertex* previous = nullptr;
        for (const TvoSliceVertex* v : *slice) {
          if (previous) DrawLine3D(previous->Position, v->Position, kLastPlaneCutSectionColour, 2);
          previous = v;
        }
        // The loop above joins only successive vertices, so a closed slice still needs the line
        // from its last vertex back to its first.
        if (slice->Closed && slice->First && previous)
          DrawLine3D(previous->Position, slice->First->Position, kLastPlaneCutSectionColour, 2);
      }
    }
    return;
  }
  if (FBalls.Count != FN) return;
  for (const TPlane& plane : FPlanes)
    if (plane.Section && plane.Section->Count > 0)
      DrawDisc3D(SliceLayerCentroid(*plane.Section), plane.Normal, kLastPlaneCutDiscColour, 15);
}

void TOLastPlaneCutFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kLastPlaneCutPlace4, kLastPlaneCutUnaCrea})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// Normal users of the modelling edition with a document get the small picture panel in place of
// the tabs and the OK, Cancel and Apply buttons. The default button moves to btnAutoPlace there,
// as BtnOK is hidden.
void TOLastPlaneCutFeatureForm::ShowEditionPanel() {
  const bool compact = LastFormEdition() == kLastModellingEdition && LastFormNormalUser() && FAssemblyForm;
  PanelSorvikModellingSkin->setVisible(compact);
  if (!compact) {
    BtnOK->setDefault(true);
    return;
  }
  ShowPictureFile(ImageCrossSections, NativePath(GetApplicationDir() + "images\\BrenmarkModelling\\CrossSections.bmp"));
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  BtnOK->setDefault(false);
  btnAutoPlace->setDefault(true);
  PanelSorvikModellingSkin->raise();
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
}

void TOLastPlaneCutFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ShowEditionPanel();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- The tree-file record: the general boxes and the number of planes in
// an 8-byte block, the balls at 512 from the second version on.

namespace {

constexpr int64_t kLastPlaneCutSelectionAt = 512;

TOLastPlaneCutFeatureForm* LastPlaneCutFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOLastPlaneCutFeatureForm*>(item.GetData());
}

// Describes the record: three flags at bytes 0 to 2 and the plane count as a 32-bit integer at
// bytes 4 to 7, which fills the 8-byte block. Versions 1 and 2 can be read, and version 2 is
// written.
TTreeFileKindHandler LastPlaneCutRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOLastPlaneCut;
  layout.WriteVersion = 2;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  layout.BlockSize = 8;
  TFixedField count;
  count.Offset = 4;
  count.Type = TFixedFieldType::Int32;
  count.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (TOLastPlaneCutFeatureForm* form = LastPlaneCutFormOf(item))
      value.Int = static_cast<int64_t>(std::nearbyint(form->EditNumberOfPlaneCuts->GetValue()));
    return value;
  };
  count.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOLastPlaneCutFeatureForm* form = LastPlaneCutFormOf(item)) {
      form->EditNumberOfPlaneCuts->SetValue(static_cast<long double>(value.Int));
      // Called directly so that FN follows the stored count whether or not SetValue reports a
      // change.
      form->EditNumberOfPlaneCutsChange();
    }
  };
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxOnlySelected"), count};
  layout.TailOffset = kLastPlaneCutSelectionAt;
  layout.WriteTail = [](TFeatureTreeItem& item) {
    TMemoryStream stream;
    if (TOLastPlaneCutFeatureForm* form = LastPlaneCutFormOf(item)) form->Balls().SaveToStream(stream);
    return stream.Bytes();
  };
  layout.ReadTail = [](TStream& record, TFeatureTreeItem& item) {
    TOLastPlaneCutFeatureForm* form = LastPlaneCutFormOf(item);
    // The position is noted before the version is asked for and put back afterwards, so the balls
    // are read from the start of the tail wherever that call leaves the stream. A version 1
    // record, or one that ends here, leaves the balls as they are.
    const int64_t at = record.GetPosition();
    if (!form || FixedRecordVersion(record) < 2 || at >= record.GetSize()) return;
    record.SetPosition(at);
    TvoSelectionComponentA& balls = form->Balls();
    balls.ClearSelections();
    // Kept as rays: the next rebuild shoots them at the model.
    balls.IModel = nullptr;
    balls.OModel = nullptr;
    balls.LoadFromStream(record);
  };
  return LoadingFixedRecord(std::move(layout));
}

}  // namespace

void RegisterLastPlaneCutForm() {
  RegisterFeatureClass("TOLastPlaneCutFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastPlaneCutFeatureForm>(document); });
  RegisterTreeFileKind(afOLastPlaneCut, LastPlaneCutRecord());
}

namespace {
// The comma expression runs the registration during static initialisation and yields true for the
// constant.
const bool kOLastPlaneCutFeatureFormRegistered = (RegisterLastPlaneCutForm(), true);
}  // namespace

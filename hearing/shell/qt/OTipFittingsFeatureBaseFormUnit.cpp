/*
 * Edits a transducer exit on a shell from two sides: the settings panel and handles dragged in the
 * 3D view. Panel values reach the feature only through CopySettingsToFeature, which ApplyFitting
 * runs before the rebuild, while drags write direction, offset, rotation and the pick ray to the
 * feature at once and rebuild on release. A press sets FDragged, moves act on it and the release
 * clears it, so the three must come in that order. Picks are searched on FWorkModel, a private
 * copy of the mesh filled when the settings are loaded, and FHasPoint decides whether there is a
 * point and thus any handle.
 */
#include "hearing/shell/qt/OTipFittingsFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "view/ibRenderer.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Multiplying by this gives radians; MoveRay divides by it to turn an acos result into degrees.
constexpr double kTipFormDegToRad = 3.14159265358979323846 / 180.0;
// Squared distances from the ray's line within which a press takes a handle.
constexpr float kTipFormPointReach = 0.25f;
// As these are squares, 0.25 reaches 0.5 from the ray, 0.15 about 0.39 and 0.1 about 0.32.
constexpr float kTipFormDirectionReach = 0.15f;
constexpr float kTipFormOffsetReach = 0.1f;
// A plain length, not a square: the offset is clamped to -1.5 to 1.5.
constexpr float kTipFormOffsetLimit = 1.5f;
// Colours as $BBGGRR with the alpha byte on top.
constexpr TColor kTipFormYellow = static_cast<TColor>(0xFF00FFFFu);
// Blue sits in the high colour byte, so FF0000 is blue here and 0000FF is red, the reverse of the
// usual RGB notation.
constexpr TColor kTipFormBlue = static_cast<TColor>(0xFFFF0000u);
constexpr TColor kTipFormPurple = static_cast<TColor>(0xFF800080u);
constexpr TColor kTipFormRed = static_cast<TColor>(0xFF0000FFu);
constexpr TColor kTipFormGrey = static_cast<TColor>(0xFF808080u);
constexpr TColor kTipFormBlack = static_cast<TColor>(0xFF000000u);
constexpr TColor kTipFormGreen = static_cast<TColor>(0xFF00C000u);

// The four size fields share the range 0 to 25 and the step 0.1; only decimals and the starting
// value differ.
TPBNumEdit* TipFormNumEdit(QWidget* parent, const char* name, int decimals, double value) {
  auto* edit = new TPBNumEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetMinValue(0);
  edit->SetMaxValue(25);
  edit->SetDecimals(decimals);
  edit->SetIncrement(0.1);
  edit->SetValue(value);
  return edit;
}

// The point of the ray nearest to P.
TVector3f TipFormNearestOnRay(const TVector3f& origin, const TVector3f& direction, const TVector3f& p) {
  // Holds only for a unit direction: one of length 2 would put the point four times as far along.
  // The factor is not limited to positive values, so the result may lie behind the origin.
  return VectorAdd3f(origin, VectorScale3f(direction, VectorDot3f(VectorSub3f(p, origin), direction)));
}

// Raises a flag for one scope and puts the earlier value back on every way out, so a nested guard
// does not lower the flag of the outer one.
struct TTipFormLoadingGuard {
  explicit TTipFormLoadingGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TTipFormLoadingGuard() { Flag = Saved; }
  bool& Flag;
  bool Saved;
};

}  // namespace

// One folder serves all instances of the form. Callers get a reference, and SetTransducerExitFile
// assigns through it.
std::string& TOTipFittingsFeatureBaseForm::LastFolder() {
  // Kept while the program runs.
  static std::string folder;
  return folder;
}

// Builds the panel from top to bottom and connects the handlers last, so filling in the starting
// values does not run them. Those values stand until GetSettingsFromFeature replaces them.
TOTipFittingsFeatureBaseForm::TOTipFittingsFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window), FWorkModel(std::make_unique<TSysModel>()) {
  setWindowTitle(QStringLiteral("Transducer Exit"));
  SetHelpKeyword(this, QStringLiteral("!OTipFittings_Caption"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(5);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!OTipFittings_Settings");
  auto* grid = new QGridLayout(GroupSettings);
  ChBoxFillTip = NewCheckBox(GroupSettings, "ChBoxFillTip", "Fill tip", false, "!OTipFittings_FillTip");
  grid->addWidget(ChBoxFillTip, 0, 0, 1, 3);
  // Row 0 holds the check box. Both helpers below capture this counter by reference and advance
  // it, so the order of the calls is the order on the panel.
  int row = 1;
  // The last two parameters are references to member pointers, so the call itself fills in the
  // button and label members.
  const auto fileRow = [&](const char* caption, const char* key, const char* button, const char* label,
                           QPushButton*& browse, QLabel*& name) {
    grid->addWidget(NewLabel(GroupSettings, "", caption, key), row, 0);
    name = NewLabel(GroupSettings, label, "");
    grid->addWidget(name, row, 1);
    browse = NewButton(GroupSettings, button, "Browse", "!OTipFittings_Browse");
    grid->addWidget(browse, row, 2);
    ++row;
  };
  fileRow("Inner transducer exit", "!OTipFittings_InnerTransducerExit", "BtnBrowseInnerTransducerExit",
          "LabelInnerTransducerExit", BtnBrowseInnerTransducerExit, LabelInnerTransducerExit);
  fileRow("Outer transducer exit", "!OTipFittings_OuterTransducerExit", "BtnBrowseOuterTransducerExit",
          "LabelOuterTransducerExit", BtnBrowseOuterTransducerExit, LabelOuterTransducerExit);
  const auto editRow = [&](const char* caption, const char* key, TPBNumEdit* edit) {
    grid->addWidget(NewLabel(GroupSettings, "", caption, key), row, 0);
    grid->addWidget(edit, row, 1, 1, 2);
    ++row;
  };
  EditDepth = TipFormNumEdit(GroupSettings, "EditDepth", 2, 2.0);
  editRow("Depth", "!OTipFittings_Depth", EditDepth);
  EditInnerDiameter = TipFormNumEdit(GroupSettings, "EditInnerDiameter", 2, 2.2);
  editRow("Inner diameter", "!OTipFittings_InnerDiameter", EditInnerDiameter);
  EditOuterDiameter = TipFormNumEdit(GroupSettings, "EditOuterDiameter", 2, 3.2);
  editRow("Outer diameter", "!OTipFittings_OuterDiameter", EditOuterDiameter);
  EditFilletRadius = TipFormNumEdit(GroupSettings, "EditFilletRadius", 2, 0.3);
  editRow("Fillet radius", "!OTipFittings_FilletRadius", EditFilletRadius);
  grid->addWidget(NewLabel(GroupSettings, "LabelFeatureLinks", "Outer Surface", "!OTipFittings_OuterSurface"), row++, 0,
                  1, 3);
  ListBoxFeatureLinks = new QListWidget(GroupSettings);
  ListBoxFeatureLinks->setObjectName(QStringLiteral("ListBoxFeatureLinks"));
  ListBoxFeatureLinks->setFixedHeight(40);
  grid->addWidget(ListBoxFeatureLinks, row++, 0, 1, 3);
  BtnClear = NewButton(GroupSettings, "BtnClear", "Clear", "!OTipFittings_Clear");
  grid->addWidget(BtnClear, row++, 0, 1, 3);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { adjustSize(); });

  for (TPBNumEdit* e : {EditDepth, EditInnerDiameter, EditOuterDiameter, EditFilletRadius})
    e->OnChangeValue = [this](TObject*) { EditFieldsChange(); };
  // Qt sends clicked for a user's click but not for setChecked, so loading the settings does not
  // trigger a rebuild here.
  connect(ChBoxFillTip, &QCheckBox::clicked, this, [this] { ChBoxFillTipClick(); });
  connect(BtnBrowseInnerTransducerExit, &QPushButton::clicked, this, [this] { BtnBrowseInnerTransducerExitClick(); });
  connect(BtnBrowseOuterTransducerExit, &QPushButton::clicked, this, [this] { BtnBrowseOuterTransducerExitClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
}

// Defined where TSysModel is a complete type, which the unique_ptr needs to delete the work model.
TOTipFittingsFeatureBaseForm::~TOTipFittingsFeatureBaseForm() = default;

// Null when the form has no feature or one of another class; the methods here test the result
// before using it.
TOTipFittingsFeature* TOTipFittingsFeatureBaseForm::Feature() const {
  return dynamic_cast<TOTipFittingsFeature*>(GetFeature());
}

void TOTipFittingsFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// ---- Settings

void TOTipFittingsFeatureBaseForm::GetSettingsFromFeature() {
  // The reverse of CopySettingsToFeature, and also the place where the mesh copy and the picked
  // point are renewed. Without a feature the panel keeps what it shows.
  TOTipFittingsFeature* f = Feature();
  if (!f) return;
  // Change events raised by the SetValue calls below end in EditFieldsChange, which ignores them
  // while this flag is up; otherwise mere loading would count as an edit.
  TTipFormLoadingGuard loading(FLoadingSettings);
  ChBoxFillTip->setChecked(f->FillTip);
  SetTransducerExitFiles(f->InnerTransducerExit, f->OuterTransducerExit);
  EditDepth->SetValue(f->Depth);
  EditInnerDiameter->SetValue(f->InnerDiameter);
  EditOuterDiameter->SetValue(f->OuterDiameter);
  EditFilletRadius->SetValue(f->FilletRadius);
  // The picked point again from the stored ray, on a copy of the input.
  FWorkModel->ClearMesh();
  // The input mesh comes first and the output stands in when there is no input. With neither, the
  // copy stays empty and no ray can hit it.
  if (TSysModel* input = f->GetInputModel())
    FWorkModel->Assign(*input);
  else if (auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel()))
    FWorkModel->Assign(*output);
  // Cleared before the search, so a stored ray that misses the present mesh leaves no point and no
  // handles. The next apply then stores a zero ray.
  FHasPoint = false;
  if (f->HasFittingRay()) {
    TVector3f normal{};
    FRayOrigin = f->FittingRayOrigin;
    FRayDirection = VectorNormalize3f(f->FittingRayDirection);
    FHasPoint = HitWorkModel(FRayOrigin, FRayDirection, FPoint, normal);
  }
  // Last, because the enabled states depend on the check box and the two file names set above.
  UpdateGUIState();
}

// The full paths are kept in the members and only the file name is shown: "parts/exit.stl" appears
// as "exit.stl". Unlike SetTransducerExitFile this does not ask whether the files exist, so a
// stored path survives even if its file is gone.
void TOTipFittingsFeatureBaseForm::SetTransducerExitFiles(const std::string& inner, const std::string& outer) {
  FInnerFile = inner;
  FOuterFile = outer;
  LabelInnerTransducerExit->setText(QString::fromStdString(std::filesystem::path(FInnerFile).filename().string()));
  LabelOuterTransducerExit->setText(QString::fromStdString(std::filesystem::path(FOuterFile).filename().string()));
}

void TOTipFittingsFeatureBaseForm::CopySettingsToFeature() {
  TOTipFittingsFeature* f = Feature();
  // Copying during a load would write half-loaded fields back over the feature.
  if (!f || FLoadingSettings) return;
  f->FillTip = ChBoxFillTip->isChecked();
  f->InnerTransducerExit = FInnerFile;
  f->OuterTransducerExit = FOuterFile;
  f->Depth = static_cast<float>(EditDepth->GetValue());
  f->InnerDiameter = static_cast<float>(EditInnerDiameter->GetValue());
  f->OuterDiameter = static_cast<float>(EditOuterDiameter->GetValue());
  f->FilletRadius = static_cast<float>(EditFilletRadius->GetValue());
  // Direction, offset and rotation are not copied here, since PressRay and MoveRay have already
  // written them to the feature.
  StoreRay();
}

// Writes the ray rather than the point, because the point is found again by shooting that ray at
// the mesh. A zero origin and direction stand for no point.
void TOTipFittingsFeatureBaseForm::StoreRay() {
  if (TOTipFittingsFeature* f = Feature()) {
    f->FittingRayOrigin = FHasPoint ? FRayOrigin : TVector3f{0, 0, 0};
    f->FittingRayDirection = FHasPoint ? FRayDirection : TVector3f{0, 0, 0};
  }
}

// A chosen file replaces the sizes it makes needless. With only an inner file, the inner diameter
// is locked and the other three stay open; with both files all four are locked, except that Fill
// tip keeps the depth open.
void TOTipFittingsFeatureBaseForm::UpdateGUIState() {
  const bool fill = ChBoxFillTip->isChecked();
  const bool inner = !FInnerFile.empty();
  const bool outer = !FOuterFile.empty();
  EditDepth->setEnabled(fill || !inner || !outer);
  EditInnerDiameter->setEnabled(!inner);
  EditOuterDiameter->setEnabled(!(inner && outer));
  EditFilletRadius->setEnabled(!(inner && outer));
}

// An edit only enables Apply; the feature is neither written nor rebuilt until ApplyFitting runs.
void TOTipFittingsFeatureBaseForm::EditFieldsChange() {
  if (FLoadingSettings) return;
  SetApplyEnabled(true);
}

void TOTipFittingsFeatureBaseForm::ChBoxFillTipClick() {
  UpdateGUIState();
  EditFieldsChange();
  // On a visible form the click takes effect at once, and ApplyFitting disables Apply again. On a
  // hidden one the change just waits for Apply.
  if (isVisible()) ApplyFitting();
}

void TOTipFittingsFeatureBaseForm::Browse(bool inner) {
  const std::string current = inner ? FInnerFile : FOuterFile;
  std::string fileName;
  // Without a current file the dialog gets the wildcard pattern as its initial name. With one it
  // gets the bare file name, while the folder is still the last one used, not necessarily that
  // file's own.
  const std::string initialFile =
      current.empty() ? std::string("*.stl;*.z3") : std::filesystem::path(current).filename().string();
  if (!RunOpenDialog(LastFolder(), initialFile, kTransducerExitFilter, fileName)) return;
  SetTransducerExitFile(inner, fileName);
}

void TOTipFittingsFeatureBaseForm::BtnBrowseInnerTransducerExitClick() { Browse(true); }

void TOTipFittingsFeatureBaseForm::BtnBrowseOuterTransducerExitClick() { Browse(false); }

void TOTipFittingsFeatureBaseForm::SetTransducerExitFile(bool inner, const std::string& fileName) {
  // An empty or missing file is ignored and the earlier choice stays in force.
  if (fileName.empty() || !FileExists(fileName)) return;
  (inner ? FInnerFile : FOuterFile) = fileName;
  const QString shown = QString::fromStdString(std::filesystem::path(fileName).filename().string());
  (inner ? LabelInnerTransducerExit : LabelOuterTransducerExit)->setText(shown);
  LastFolder() = std::filesystem::path(fileName).parent_path().string();
  UpdateGUIState();
  // Choosing a file does not rebuild; the user still has to apply it.
  SetApplyEnabled(true);
}

// Drops the picked point only: files and sizes stay. The apply that follows stores the zero ray
// and rebuilds. Any drag is ended first, so later mouse moves do nothing.
void TOTipFittingsFeatureBaseForm::BtnClearClick() {
  FHasPoint = false;
  FDragged = thNone;
  ApplyFitting();
}

// The copy must precede the rebuild, which would otherwise work from the old settings. Apply is
// disabled afterwards because panel and feature now agree.
void TOTipFittingsFeatureBaseForm::ApplyFitting() {
  CopySettingsToFeature();
  RebuildFeature();
  SetApplyEnabled(false);
  Redraw();
}

// A finished drag or Apply leaves the button disabled, so it is enabled again here to make OK
// apply in that state too.
void TOTipFittingsFeatureBaseForm::AcceptForm() {
  // The base OK applies only an enabled Apply.
  SetApplyEnabled(true);
  TOFeatureBaseForm::AcceptForm();
}

void TOTipFittingsFeatureBaseForm::FeatureFormShown() {
  // Emptied first, so that showing the form repeatedly does not list the outer model twice.
  ListBoxFeatureLinks->clear();
  if (TOTipFittingsFeature* f = Feature(); f && f->GetOuterModelFeature())
    ListBoxFeatureLinks->addItem(QString::fromStdString(f->GetOuterModelName()));
  SetApplyEnabled(true);
}

void TOTipFittingsFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  // A drag cut off by hiding the form must not go on when it is shown again.
  FDragged = thNone;
  FeatureFormShown();
}

void TOTipFittingsFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  // Ends a drag without the rebuild that Release would do; what MoveRay has already written to the
  // feature stays there.
  FDragged = thNone;
  SetApplyEnabled(true);
}

// ---- Handles

TVector3f TOTipFittingsFeatureBaseForm::Axis() const {
  // Gives a unit vector, or the zero vector without a feature or point. A direction of zero length
  // is returned as it is, since it cannot be normalised.
  TOTipFittingsFeature* f = Feature();
  if (!f || !FHasPoint) return {0, 0, 0};
  TVector3f d{};
  f->GetFittingDirection(d);
  return VectorSqrLength3f(d) > 0 ? VectorNormalize3f(d) : d;
}

// With a tilt limit of practically zero only the point itself can be dragged, and the direction,
// offset and arrows are not drawn.
bool TOTipFittingsFeatureBaseForm::HandlesShown() const {
  TOTipFittingsFeature* f = Feature();
  return f && FHasPoint && f->MaxTilt > 1e-5f;
}

// Stands 4 units from the point along the axis, beyond the reach of the offset handle, which ends
// at 3.5 for the largest offset a drag can set.
TVector3f TOTipFittingsFeatureBaseForm::DirectionHandle() const {
  return VectorAdd3f(FPoint, VectorScale3f(Axis(), 4.0f));
}

// The 2 units keep the handle clear of the point: offsets of -1.5, 0 and 1.5 place it at 0.5, 2
// and 3.5. MoveRay takes the same 2 off again, so both must change together.
TVector3f TOTipFittingsFeatureBaseForm::OffsetHandle() const {
  TOTipFittingsFeature* f = Feature();
  const float offset = f ? f->OffsetHeight : 0.0f;
  return VectorAdd3f(FPoint, VectorScale3f(Axis(), offset + 2.0f));
}

bool TOTipFittingsFeatureBaseForm::HitWorkModel(const TVector3f& origin, const TVector3f& direction, TVector3f& point,
                                                TVector3f& normal) const {
  // An empty mesh is turned away before its search cube is asked for.
  if (FWorkModel->Facets.Count == 0) return false;
  TSysFacet* facet = nullptr;
  FWorkModel->Facets.GetSearchCube()->IntersectSegment(origin, direction, facet, point);
  // The facet still being null is the sign of a miss; the normal is then left unset, so callers
  // must test the result first.
  if (!facet) return false;
  normal = VectorNormalize3f(facet->Normal);
  return true;
}

// Finds the handle a press takes, or thNone. If the point lies 10 from the eye and the direction
// handle 6, and both are within reach, the direction handle wins with 36 against 100.
TOTipFittingsFeatureBaseForm::THandle TOTipFittingsFeatureBaseForm::HandleOnRay(const TVector3f& origin,
                                                                                const TVector3f& direction) const {
  if (!FHasPoint) return thNone;
  struct TCandidate {
    THandle Handle;
    TVector3f Position;
    float Reach;
  };
  TCandidate candidates[3] = {{thPoint, FPoint, kTipFormPointReach}};
  int count = 1;
  // Handles that are not drawn must not be taken either.
  if (HandlesShown()) {
    candidates[count++] = {thDirection, DirectionHandle(), kTipFormDirectionReach};
    candidates[count++] = {thOffset, OffsetHandle(), kTipFormOffsetReach};
  }
  THandle best = thNone;
  float nearest = 0;
  for (int i = 0; i < count; ++i) {
    const TCandidate& c = candidates[i];
    if (PointLineSqrDistance3f(c.Position, origin, direction) >= c.Reach) continue;
    // The one nearest to the eye; the earlier one on equal distance.
    const float d = VectorSqrLength3f(VectorSub3f(c.Position, origin));
    if (best == thNone || d < nearest) {
      best = c.Handle;
      nearest = d;
    }
  }
  return best;
}

// Starts a drag. The first press on the mesh also creates the point, later ones take a handle, and
// a press on the inner model beside the handles starts a rotation.
void TOTipFittingsFeatureBaseForm::PressRay(const TVector3f& origin, const TVector3f& direction,
                                            const TVector3f& viewDirection) {
  TOTipFittingsFeature* f = Feature();
  if (!f) return;
  // Kept for the test of a confined drag below and for OpenGLDraw, which picks its arrows by the
  // view direction of the last press.
  FViewDirection = VectorNormalize3f(viewDirection);
  FDragged = HandleOnRay(origin, direction);
  if (!FHasPoint) {
    TVector3f point{}, normal{};
    if (!HitWorkModel(origin, direction, point, normal)) return;
    // The flag and the ray must be set before StoreRay, which writes zeros while there is no
    // point.
    FHasPoint = true;
    FPoint = point;
    FRayOrigin = origin;
    FRayDirection = direction;
    StoreRay();
    // A new fitting starts along the normal of the facet that was hit, with no offset, and the
    // same press goes on dragging its point.
    f->SetFittingDirection(normal);
    f->OffsetHeight = 0;
    FDragged = thPoint;
  } else if (FDragged == thDirection) {
    const TVector3f d = Axis();
    // True when the axis is seen from the side, more than 45 degrees away from the line of sight.
    // Seen end-on the product is 1 and the drag is free; seen square from the side it is 0 and the
    // drag is confined.
    FConfined = std::fabs(VectorDot3f(FViewDirection, d)) < std::cos(45 * kTipFormDegToRad);
    // The double cross product leaves the part of the view direction square to the axis, reversed.
    // Looking along (0,0,-1) at an axis (0,1,0) gives (0,0,1), so the axis then swings in the
    // plane of the screen.
    if (FConfined) FGuideAxis = VectorNormalize3f(VectorCross3f(VectorCross3f(FViewDirection, d), d));
  } else if (FDragged == thNone && f->HitsInnerModel(origin, direction)) {
    // The ray is cut with the plane through the point square to the axis; the direction from the
    // point to that cut is the start for measuring the turn.
    const TVector3f a = Axis();
    const float along = VectorDot3f(direction, a);
    // A ray parallel to that plane has no usable cut, and the division would overflow.
    if (std::fabs(along) > 1e-6f) {
      const float t = VectorDot3f(VectorSub3f(FPoint, origin), a) / along;
      const TVector3f x = VectorSub3f(VectorAdd3f(origin, VectorScale3f(direction, t)), FPoint);
      const TVector3f radial = VectorSub3f(x, VectorScale3f(a, VectorDot3f(x, a)));
      // A cut on the axis itself has no angle, so no rotation starts.
      if (VectorSqrLength3f(radial) > 1e-12f) {
        FLastRadial = VectorNormalize3f(radial);
        FDragged = thRotation;
      }
    }
  }
  Redraw();
}

// Carries on the drag begun by PressRay and writes straight to the feature, without rebuilding;
// the mesh follows in Release.
void TOTipFittingsFeatureBaseForm::MoveRay(const TVector3f& origin, const TVector3f& direction) {
  TOTipFittingsFeature* f = Feature();
  if (!f || FDragged == thNone) return;
  switch (FDragged) {
    case thPoint: {
      TVector3f point{}, normal{};
      // Off the mesh the point stays at its last hit.
      if (!HitWorkModel(origin, direction, point, normal)) return;
      FPoint = point;
      FRayOrigin = origin;
      FRayDirection = direction;
      StoreRay();
      break;
    }
    case thDirection: {
      // The handle follows the cursor at its present depth: the wished axis runs from the point to
      // the spot on the ray nearest the handle.
      const TVector3f q = TipFormNearestOnRay(origin, direction, DirectionHandle());
      TVector3f wish = VectorSub3f(q, FPoint);
      if (FConfined) {
        // Takes out the part along the guide axis, so the new direction stays in the plane fixed
        // at the press.
        wish = VectorSub3f(wish, VectorScale3f(FGuideAxis, VectorDot3f(wish, FGuideAxis)));
        // A vector this short gives no direction, so the move is skipped.
        if (VectorSqrLength3f(wish) < 1e-12f) return;
        f->SetFittingDirectionLimited(wish, FGuideAxis);
      } else {
        if (VectorSqrLength3f(wish) < 1e-12f) return;
        f->SetFittingDirection(wish);
      }
      break;
    }
    case thOffset: {
      const TVector3f a = Axis();
      const TVector3f g = OffsetHandle();
      const TVector3f q = TipFormNearestOnRay(origin, direction, g);
      // Only the movement along the axis counts; sideways movement of the cursor is dropped.
      const TVector3f p = VectorAdd3f(g, VectorScale3f(a, VectorDot3f(VectorSub3f(q, g), a)));
      const TVector3f v = VectorSub3f(p, FPoint);
      // A handle pulled to 3.2 from the point gives an offset of 1.2, and one pulled to 5 is held
      // at 1.5. Behind the point the length alone would mislead, as 1 unit behind would read as
      // -1, so that side takes the lower limit.
      f->OffsetHeight = VectorDot3f(v, a) > 0
                            ? std::clamp(VectorLength3f(v) - 2.0f, -kTipFormOffsetLimit, kTipFormOffsetLimit)
                            : -kTipFormOffsetLimit;
      break;
    }
    case thRotation: {
      const TVector3f a = Axis();
      const float along = VectorDot3f(direction, a);
      // Skipped without touching FLastRadial, so the next usable move measures from the last good
      // direction.
      if (std::fabs(along) < 1e-6f) return;
      const float t = VectorDot3f(VectorSub3f(FPoint, origin), a) / along;
      const TVector3f x = VectorSub3f(VectorAdd3f(origin, VectorScale3f(direction, t)), FPoint);
      TVector3f radial = VectorSub3f(x, VectorScale3f(a, VectorDot3f(x, a)));
      if (VectorSqrLength3f(radial) < 1e-12f) return;
      radial = VectorNormalize3f(radial);
      // Rounding can push the product of two unit vectors just past 1, where acos returns NaN. The
      // angle comes out between 0 and 180 without a sign.
      const double angle =
          std::acos(std::clamp(double(VectorDot3f(FLastRadial, radial)), -1.0, 1.0)) / kTipFormDegToRad;
      // The cross product supplies the sign: from (1,0,0) to (0,1,0) about the axis (0,0,1) it
      // points along the axis, so the turn is +90 degrees.
      const bool along_ = VectorDot3f(VectorCross3f(FLastRadial, radial), a) > 0;
      f->SetRotation(f->Rotation + float(along_ ? angle : -angle));
      // Each move adds only the step since the last one, which lets a drag go on past 180 degrees.
      FLastRadial = radial;
      break;
    }
    default:
      break;
  }
  Redraw();
}

// The one rebuild of a drag happens here. A press and release on a handle without a move rebuilds
// as well; a release without a drag does nothing.
void TOTipFittingsFeatureBaseForm::Release() {
  if (FDragged == thNone) return;
  FDragged = thNone;
  ApplyFitting();
}

// Turns a window position into a unit ray and a unit view direction. Returns false without a
// renderer or view, and the results are then not to be used.
bool TOTipFittingsFeatureBaseForm::PickRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction,
                                           TVector3f& viewDirection) const {
  TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
  TwyOpenGLWindowComponentA* view = renderer ? renderer->View : nullptr;
  if (!view) return false;
  // With an input model the rays are asked for in that model's coordinates, the ones the mesh
  // copy, point and handles are in.
  TOTipFittingsFeature* f = Feature();
  if (f && f->GetInputModel())
    view->GetMouseRayInModel(origin, direction, x, y, f->GetInputModel());
  else
    view->GetMouseRay(origin, direction, x, y);
  // TipFormNearestOnRay and the offset and rotation sums rely on unit length.
  direction = VectorNormalize3f(direction);
  // The ray through the view's centre stands for the view direction.
  TVector3f centreOrigin{};
  const int32_t cx = view->GetWidth() / 2, cy = view->GetHeight() / 2;
  if (f && f->GetInputModel())
    view->GetMouseRayInModel(centreOrigin, viewDirection, cx, cy, f->GetInputModel());
  else
    view->GetMouseRay(centreOrigin, viewDirection, cx, cy);
  viewDirection = VectorNormalize3f(viewDirection);
  return true;
}

void TOTipFittingsFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TVector3f origin{}, direction{}, view{};
  if (button == mbLeft && PickRay(x, y, origin, direction, view)) PressRay(origin, direction, view);
}

bool TOTipFittingsFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseMove(shift, x, y);
  // True is returned throughout a drag, even when no ray could be made, and false otherwise.
  if (FDragged == thNone) return false;
  TVector3f origin{}, direction{}, view{};
  if (PickRay(x, y, origin, direction, view)) MoveRay(origin, direction);
  return true;
}

void TOTipFittingsFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  if (button == mbLeft) Release();
}

// ---- Drawing

void TOTipFittingsFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOTipFittingsFeature* f = Feature();
  // These returns come before the attributes are pushed; one added further down would have to pop
  // them first.
  if (mode != 0 || !f || !FHasPoint) return;
  glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
  DrawSphere3D(FPoint, FDragged == thPoint ? kTipFormYellow : kTipFormBlue, 16, 0.5f);
  if (HandlesShown()) {
    const TVector3f d = Axis();
    const TVector3f h = DirectionHandle();
    DrawSphere3D(h, FDragged == thDirection ? kTipFormYellow : kTipFormPurple, 16, 0.3f);
    TVector3f reference{};
    f->GetRotationReference(reference);
    // Reference and axis may be parallel, which leaves nothing to cross; the y axis then takes the
    // reference's place.
    TVector3f across = VectorCross3f(reference, d);
    if (VectorSqrLength3f(across) < 1e-10f) across = VectorCross3f({0, 1, 0}, d);
    across = VectorNormalize3f(across);
    // The marks turn with the fitting.
    const double turn = double(f->Rotation) * kTipFormDegToRad;
    // Across and side are unit vectors square to the axis and to each other, so cosine and sine
    // turn the marks about it. At 90 degrees the first mark lies on side.
    const TVector3f side = VectorCross3f(d, across);
    const TVector3f first =
        VectorAdd3f(VectorScale3f(across, float(std::cos(turn))), VectorScale3f(side, float(std::sin(turn))));
    const TVector3f second = VectorCross3f(d, first);
    // Uses the same 45 degree bound as PressRay, so the arrows show which kind of drag a press
    // would start. During a free drag they stay in this form, however far the axis tilts.
    const bool facing = std::fabs(VectorDot3f(FViewDirection, d)) >= std::cos(45 * kTipFormDegToRad) ||
                        (FDragged == thDirection && !FConfined);
    if (facing) {
      for (const TVector3f& a : {first, second, VectorNegate3f(first), VectorNegate3f(second)})
        DrawArcArrow3D(VectorAdd3f(h, VectorScale3f(a, 0.8f)), h, d, kTipFormGrey, kTipFormGrey, 4, 40, 0.4f, 0.08f,
                       0.8f);
    } else {
      // Two arrows about the view direction, facing the viewer.
      const TVector3f eye = VectorNegate3f(FViewDirection);
      TVector3f up = VectorCross3f(eye, d);
      // Looking straight along the axis leaves no cross product, so a mark direction is used
      // instead.
      if (VectorSqrLength3f(up) < 1e-10f) up = first;
      up = VectorNormalize3f(up);
      for (const TVector3f& a : {up, VectorNegate3f(up)})
        DrawArcArrow3D(VectorAdd3f(h, VectorScale3f(a, 0.8f)), h, eye, kTipFormGrey, kTipFormGrey, 4, 40, 0.4f, 0.08f,
                       0.8f);
    }
    DrawArrow3D(h, FPoint, kTipFormBlack, kTipFormBlack, 30, 0.3f, 0.03f);
    const TVector3f g = OffsetHandle();
    DrawSphere3D(g, FDragged == thOffset ? kTipFormYellow : kTipFormRed, 12, 0.2f);
    // The pair points both ways along the axis, the two directions in which the offset can be
    // dragged.
    DrawArrow3D(g, VectorAdd3f(g, VectorScale3f(d, 1.2f)), kTipFormGreen, kTipFormGreen, 30, 0.3f, 0.05f);
    DrawArrow3D(g, VectorSub3f(g, VectorScale3f(d, 1.2f)), kTipFormGreen, kTipFormGreen, 30, 0.3f, 0.05f);
  }
  // Gives back the state pushed at the start, so colours and lighting do not leak into what is
  // drawn next.
  glPopAttrib();
}

// Files a factory under the class name. Each call makes a new form with the document as its owner
// argument and hands it over in a unique_ptr.
void RegisterTipFittingsEditor() {
  RegisterFeatureEditorClass("TOTipFittingsFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOTipFittingsFeatureBaseForm>(document);
                             });
}

namespace {
// The comma expression runs the registration during static initialisation; the constant exists
// only to have it run.
const bool kOTipFittingsFeatureBaseFormRegistered = (RegisterTipFittingsEditor(), true);
}  // namespace

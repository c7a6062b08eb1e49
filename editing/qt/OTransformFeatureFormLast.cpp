// The transform form's last-alignment and landmark types: the settings
// panel's values, picking the toe and heel points and the six landmarks,
// and the check on OK in the last editions.

#include <GL/gl.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voSelectionListBoxQt.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The prompt by the number of landmarks stored so far.
constexpr const char* kOTransformLandmarkPrompts[6] = {
    "Mark point at bubble!",      "Mark point at opposite side of bubble",
    "Mark point at tragus!",      "Mark point left of tragus",
    "Mark point right of tragus", "Mark point at antitragus"};

// MissingLastPointsText checks the points in these two editions; the first also refreshes the
// prompt when a drag begins.
constexpr int32_t kOTransformLastScanEdition = 7;
constexpr int32_t kOTransformLastModellingEdition = 8;

constexpr TColor kLastAlignmentPointColour = 0xFF0000;
constexpr TColor kLastAlignmentSelectedColour = 0x00FFFF;
constexpr TColor kLastAlignmentHandleColour = 0x008000;
constexpr TColor kLastAlignmentArrowColour = 0x808080;
constexpr TColor kLastAlignmentFloorColour = static_cast<TColor>(0x80808020u);
constexpr TColor kLastAlignmentDiscColour = static_cast<TColor>(0x60606018u);
// The transparency of the model below the form after a landmark moved.
constexpr uint8_t kLandmarkModelTransparency = 100;

// The alignment points' lines in the settings panel's list and in the last
// editions' panel, written to both; a line counts as selected in either.
class TLastPointsListBox : public ISelectionListBox {
 public:
  TLastPointsListBox(QListWidget* settings, QListWidget* panel) : Settings_(settings), Panel_(panel) {}
  void AppendLine(const std::string& text) override {
    Settings_.AppendLine(text);
    Panel_.AppendLine(text);
  }
  void DeleteLine(int32_t index) override {
    Settings_.DeleteLine(index);
    Panel_.DeleteLine(index);
  }
  void ClearLines() override {
    Settings_.ClearLines();
    Panel_.ClearLines();
  }
  // Both lists receive the same writes, so the settings list can answer for the two; only the
  // selection may differ between them.
  int32_t LineCount() const override { return Settings_.LineCount(); }
  std::string LineText(int32_t index) const override { return Settings_.LineText(index); }
  bool IsLineSelected(int32_t index) const override {
    return Settings_.IsLineSelected(index) || Panel_.IsLineSelected(index);
  }

 private:
  TSelectionListBoxQt Settings_, Panel_;
};

// One decimal is kept: 12.34 gives "12.3 mm". The size passed to snprintf keeps a longer text
// inside the buffer, cut short.
std::string LastAlignmentMillimetres(float mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mm", mm);
  return text;
}

}  // namespace

// Creates the panel hidden and ties its controls to those of the settings panel. The settings
// edits, the toe-spring check box and FAlignmentSelection must exist before this runs, since they
// are used here directly. AttachAlignmentLists needs the list made here, so it has to come later.
void TOTransformFeatureForm::BuildLastPanel() {
  PanelLast = new QWidget(this);
  PanelLast->setObjectName(QStringLiteral("PanelLast"));
  PanelLast->hide();
  auto* rows = new QVBoxLayout(PanelLast);
  // The picture brings its own layout, so it sits in a holder of its own.
  auto* pictureHolder = new QWidget(PanelLast);
  ImageLastAlignment = NewPicture(pictureHolder, 200, 120);
  ImageLastAlignment->setObjectName(QStringLiteral("ImageLastAlignment"));
  // Without its picture file the panel closes up rather than show a gap.
  pictureHolder->setVisible(ShowPictureFile(ImageLastAlignment, "images\\BrenmarkModelling\\Alignment.bmp"));
  rows->addWidget(pictureHolder);
  auto* group = new QGroupBox(QStringLiteral("Last alignment"), PanelLast);
  group->setObjectName(QStringLiteral("GroupLastAlignment"));
  SetHelpKeyword(group, QStringLiteral("!Brenmark_OTransform_GroupLastAlignment"));
  auto* grid = new QGridLayout(group);
  // Appends one line below the rows already in the grid. A null unit leaves the third column
  // empty, as for the shoe size.
  const auto row = [grid, group](const char* name, const char* caption, const char* keyword, QWidget* edit,
                                 const char* unit) {
    const int r = grid->rowCount();
    grid->addWidget(NewLabel(group, name, caption, keyword), r, 0);
    grid->addWidget(edit, r, 1);
    if (unit) grid->addWidget(new QLabel(QString::fromLatin1(unit), group), r, 2);
  };
  PBNumEdit1 = NewRangeEdit<TPBNumEdit>(group, "PBNumEdit1", 0, 1000, 38, 1);
  row("LabelLastShoeSize", "Shoe size", "!Brenmark_OTransform_ShoeSize", PBNumEdit1, nullptr);
  PBNumEdit2 = NewRangeEdit<TPBNumEdit>(group, "PBNumEdit2", -1000, 1000, 35, 1);
  row("LabelLastHeelSpring", "Heel spring", "!Brenmark_OTransform_HeelSpring", PBNumEdit2, "mm");
  PBNumEdit3 = NewRangeEdit<TPBNumEdit>(group, "PBNumEdit3", -1000, 1000, 15, 1);
  row("LabelLastToeSpring", "Toe spring", "!Brenmark_OTransform_ToeSpring", PBNumEdit3, "mm");
  CheckBox2 = NewCheckBox(group, "CheckBox2", "Toe spring unknown", false, "!Brenmark_OTransform_ToeSpringUnknown");
  grid->addWidget(CheckBox2, grid->rowCount(), 1);
  ComboBoxDefaultHeelPoint = new QComboBox(group);
  ComboBoxDefaultHeelPoint->setObjectName(QStringLiteral("ComboBoxDefaultHeelPoint"));
  ComboBoxDefaultHeelPoint->addItems({QStringLiteral("Heel ball"), QStringLiteral("Heel back")});
  row("LabelLastDefaultHeelPoint", "Default heel point", "!Brenmark_OTransform_DefaultHeelPoint",
      ComboBoxDefaultHeelPoint, nullptr);
  ListBoxLastPoints = new QListWidget(group);
  ListBoxLastPoints->setObjectName(QStringLiteral("ListBoxLastPoints"));
  ListBoxLastPoints->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBoxLastPoints->setFixedHeight(48);
  grid->addWidget(ListBoxLastPoints, grid->rowCount(), 0, 1, 3);
  rows->addWidget(group);
  PanelLastAlignment1 = new QLabel(PanelLast);
  PanelLastAlignment1->setObjectName(QStringLiteral("PanelLastAlignment1"));
  PanelLastAlignment1->setFrameShape(QFrame::Panel);
  rows->addWidget(PanelLastAlignment1);
  auto* buttons = new QHBoxLayout();
  ButtonLastApply = NewButton(PanelLast, "ButtonLastApply", "Apply", "!Brenmark_OTransform_Apply");
  ButtonLastReset = NewButton(PanelLast, "ButtonLastReset", "Reset", "!Brenmark_OTransform_Reset");
  btnLastAlignmentDefault2 =
      NewButton(PanelLast, "btnLastAlignmentDefault2", "Default", "!Brenmark_OTransform_Default");
  for (QPushButton* b : {ButtonLastApply, ButtonLastReset, btnLastAlignmentDefault2}) buttons->addWidget(b);
  rows->addLayout(buttons);
  // The panel is appended when the form's own layout is a box layout; with another kind it stays a
  // child of the form without a place in the layout.
  if (auto* frame = qobject_cast<QBoxLayout*>(layout())) frame->addWidget(PanelLast);

  // The panel's twins copy into the settings the rebuild reads.
  const auto twin = [this](TPBNumEdit* from, TPBNumEdit* to) {
    from->OnChangeValue = [this, from, to](TObject*) {
      to->SetValue(from->GetValue());
      FOperation.LastAlignment.RecomputeToe = true;
    };
  };
  twin(PBNumEdit1, EditShoeSize);
  twin(PBNumEdit2, EditHeelHeight);
  twin(PBNumEdit3, EditToeHeight);
  connect(CheckBox2, &QCheckBox::clicked, this, [this] {
    chboxToeSpringUnknown->setChecked(CheckBox2->isChecked());
    // setChecked does not emit clicked, so the handler connected to the settings box would not run
    // by itself and is called here.
    chboxToeSpringUnknownClick();
  });
  // Connected after the items were added: filling an empty combo box already selects its first
  // entry, and that change should not overwrite DefaultHeelPoint. Index 0 is "Heel ball", index 1
  // "Heel back".
  connect(ComboBoxDefaultHeelPoint, &QComboBox::currentIndexChanged, this,
          [this](int index) { DefaultHeelPoint = index; });
  connect(ButtonLastApply, &QPushButton::clicked, this, [this] { ButtonLastApplyClick(); });
  connect(ButtonLastReset, &QPushButton::clicked, this, [this] { ButtonLastResetClick(); });
  connect(btnLastAlignmentDefault2, &QPushButton::clicked, this, [this] {
    btnLastAlignmentDefaultClick();
    // The default handler changes the number of stored points but leaves the prompt alone, so the
    // prompt is brought up to date here.
    UpdateAlignmentPrompt();
  });
  // Enter in any of the six value edits applies.
  for (TPBNumEdit* edit : {EditShoeSize, EditHeelHeight, EditToeHeight, PBNumEdit1, PBNumEdit2, PBNumEdit3})
    connect(edit, &QLineEdit::returnPressed, this, [this] { ButtonLastApplyClick(); });
  UpdateAlignmentPrompt();
}

void TOTransformFeatureForm::AttachAlignmentLists() {
  // The form owns the double list, while the selection component gets a plain pointer to it. The
  // list therefore has to live as long as the component may write to it, and replacing it means
  // setting ListBox again.
  FAlignmentList = std::make_unique<TLastPointsListBox>(ListBoxAlignmentSelections, ListBoxLastPoints);
  FAlignmentSelection->ListBox = FAlignmentList.get();
  // Choosing a point in either list shows it picked in the view.
  for (QListWidget* list : {ListBoxAlignmentSelections, ListBoxLastPoints})
    connect(list, &QListWidget::itemSelectionChanged, this, [this] {
      if (FAssemblyForm) FAssemblyForm->Redraw();
    });
}

bool TOTransformFeatureForm::AlignmentLineSelected(int32_t i) const {
  // False as long as AttachAlignmentLists has not run.
  return FAlignmentList && FAlignmentList->IsLineSelected(i);
}

// Selects line i in both lists and clears the others; an index that matches no line, such as -1,
// clears the whole selection. The signals are blocked because each changed line would otherwise
// ask for a redraw; the callers redraw once themselves.
void TOTransformFeatureForm::SelectAlignmentLine(int32_t i) {
  for (QListWidget* list : {ListBoxAlignmentSelections, ListBoxLastPoints}) {
    const QSignalBlocker block(list);
    for (int k = 0; k < list->count(); ++k) list->item(k)->setSelected(k == i);
  }
}

void TOTransformFeatureForm::UpdateAlignmentPrompt() {
  static const char* const prompts[3] = {"Select toe point", "Select heel point", "Adjust toe/heel points"};
  // The number of stored points is the index of the prompt: 0 asks for the toe, 1 for the heel,
  // and 2 or more for adjusting.
  PanelLastAlignment1->setText(QString::fromLatin1(prompts[std::clamp(FAlignmentSelection->Count, 0, 2)]));
}

void TOTransformFeatureForm::ButtonLastApplyClick() {
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::ButtonLastResetClick() {
  // The points are dropped before the rebuild so that it has none left to replay, and the list and
  // the prompt are refreshed to match.
  FAlignmentSelection->ClearSelections();
  FAlignmentSelection->RefreshListBox();
  UpdateAlignmentPrompt();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::ConnectLastAlignmentControls() {
  for (TPBNumEdit* edit : {EditShoeSize, EditHeelHeight, EditToeHeight})
    edit->OnChangeValue = [this](TObject*) {
      // FShowingToeSpring marks values the form shows by itself. Without the test, displaying a
      // computed toe spring would count as an entry by the user and ask for the computation again.
      if (!FShowingToeSpring) FOperation.LastAlignment.RecomputeToe = true;
    };
  connect(chboxToeSpringUnknown, &QCheckBox::clicked, this, [this] { chboxToeSpringUnknownClick(); });
  connect(btnLastAlignmentDefault, &QPushButton::clicked, this, [this] { btnLastAlignmentDefaultClick(); });
}

// Gathers the settings controls and the heel angle into the operation's state. LastAngle and
// RecomputeToe are left alone, since they record what still has to be computed and are set where a
// change happens.
void TOTransformFeatureForm::TakeLastAlignmentState() {
  TLastAlignmentState& s = FOperation.LastAlignment;
  s.ShoeSize = static_cast<float>(EditShoeSize->GetValue());
  s.HeelSpringMM = static_cast<float>(EditHeelHeight->GetValue());
  s.ToeSpringMM = static_cast<float>(EditToeHeight->GetValue());
  s.ToeSpringUnknown = chboxToeSpringUnknown->isChecked();
  s.HeelAngle = HeelAngle;
}

void TOTransformFeatureForm::chboxToeSpringUnknownClick() {
  EditToeHeight->setEnabled(!chboxToeSpringUnknown->isChecked());
  // The twin edit is null until BuildLastPanel has run, and this handler also serves the settings
  // panel's own check box.
  if (PBNumEdit3) PBNumEdit3->setEnabled(EditToeHeight->isEnabled());
  FOperation.LastAlignment.RecomputeToe = true;
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::btnLastAlignmentDefaultClick() {
  // The old points go first, whatever follows: without services, an input model or reference
  // points, the alignment ends up with no points at all.
  FAlignmentSelection->ClearSelections();
  ILastSystemServices* services = LastSystemServices();
  TLastDefaultPoints reference;
  if (services && FInputModel && services->DefaultAlignmentPoints(*FInputModel, reference)) {
    TLastProbe toe, heel;
    // The reference points and the shoe size give two probe rays, which are stored as if the user
    // had picked them. The last but one distinction, heel back or heel ball, comes from
    // DefaultHeelPoint.
    DefaultAlignmentProbes(reference, static_cast<float>(EditShoeSize->GetValue()), DefaultHeelPoint == 1, toe, heel);
    // The toe must be stored before the heel. The prompts ask in that order, and the rest of the
    // form takes point 0 as the toe and point 1 as the heel.
    FAlignmentSelection->StoreClosest(toe.Point, toe.Direction);
    FAlignmentSelection->StoreClosest(heel.Point, heel.Direction);
    HeelAngle = 0;
    // An angle from earlier points does not fit the new ones, so it is marked unset before the
    // rebuild.
    FOperation.LastAlignment.LastAngle = kLastAngleUnset;
    FOperation.LastAlignment.RecomputeToe = true;
  }
  Rebuild();
  // Refreshed after the rebuild, which replays the picks and may drop one that misses the model.
  FAlignmentSelection->RefreshListBox();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::UpdateLandmarkPrompt() {
  // The number stored picks the next prompt: with 2 stored, "Mark point at tragus!" is shown. The
  // limit of 5 keeps the last prompt, and the index inside the array, once all six are there.
  const int32_t stored = std::clamp(FAlignmentSelection->Count, 0, 5);
  LabelCorrelationInfo->setText(QString::fromUtf8(kOTransformLandmarkPrompts[stored]));
}

// Stores a further point for the two types that use picks and rebuilds. False means that the type
// takes no picks or already has its full number, so the press was not used.
bool TOTransformFeatureForm::AlignmentPick(const TVector3f& origin, const TVector3f& direction) {
  const uint8_t type = FOperation.TypeIndex;
  if (type != ttLastAlignment && type != ttLandmarkCorrelation) return false;
  // The picks are replayed on the input, before the form moves it: the ray
  // goes back into the input's frame.
  TMatrix4x4f back = FOperation.CurrentMatrix;
  // A matrix that cannot be inverted leaves the ray as it came.
  if (!MatrixInvert4x4f(back)) back = IdentityMatrix4x4f;
  const TVector3f o = PointTransform4x4f(origin, back);
  // The direction is found from two transformed points, so that the shift in the matrix cancels
  // out. With a shift of -10 in X, the origin (0, 0, 5) goes to (-10, 0, 5) and the point one step
  // along (0, 0, -1) goes to (-10, 0, 4); their difference is again (0, 0, -1). Normalising
  // removes any scale.
  const TVector3f d = VectorNormalize3f(VectorSub3f(PointTransform4x4f(VectorAdd3f(origin, direction), back), o));
  if (type == ttLastAlignment) {
    if (FAlignmentSelection->Count >= 2) return false;
    FAlignmentSelection->StoreClosest(o, d);
    UpdateAlignmentPrompt();
    // The rebuild replays the picks; one that missed the last is gone again.
    const int32_t before = FAlignmentSelection->Count;
    // The second point completes the pair, so an earlier turn and angle no longer apply. This has
    // to be done before the rebuild, which works with these values.
    if (before == 2) {
      HeelAngle = 0;
      FOperation.LastAlignment.LastAngle = kLastAngleUnset;
      FOperation.LastAlignment.RecomputeToe = true;
    }
    Rebuild();
    UpdateAlignmentPrompt();
  } else {
    // Six landmarks are the limit; from then on AlignmentMouseDown drags them instead of adding
    // more.
    if (FAlignmentSelection->Count > 5) return false;
    FAlignmentSelection->StoreClosest(o, d);
    Rebuild();
    UpdateLandmarkPrompt();
  }
  FAlignmentSelection->RefreshListBox();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

// Decides between adding a point and dragging one. Landmarks are dragged once all six are stored,
// last-alignment points once both are stored and the operation holds both positions. In other
// cases the press goes to AlignmentPick, which refuses types without picks.
bool TOTransformFeatureForm::AlignmentMouseDown(const TVector3f& origin, const TVector3f& direction) {
  if (FOperation.TypeIndex == ttLandmarkCorrelation && FAlignmentSelection->Count > 5)
    return LandmarkMouseDown(origin, direction);
  if (FOperation.TypeIndex != ttLastAlignment || FAlignmentSelection->Count < 2 || FOperation.AlignPoints.size() != 2)
    return AlignmentPick(origin, direction);
  // The projection onto the ray below holds for a direction of length 1.
  const TVector3f d = VectorNormalize3f(direction);
  const int index = NearestPointToRay(FOperation.AlignPoints, origin, d);
  TVector3f spot{};
  if (index >= 0) {
    // Kept as the point's offset from the ray, so that the point does not
    // jump to the cursor when the drag starts.
    const TVector3f p = FOperation.AlignPoints[size_t(index)];
    // The foot of the perpendicular from the point to the ray. For a ray from (0, 0, 0) along (0,
    // 0, -1) and a point at (0.2, 0, -10) the dot product is 10, the foot (0, 0, -10) and the
    // offset (0.2, 0, 0). Adding that offset to the origin later makes the ray pass exactly
    // through the point.
    const TVector3f onRay = VectorAdd3f(origin, VectorScale3f(d, VectorDot3f(VectorSub3f(p, origin), d)));
    FPickOffset = VectorSub3f(p, onRay);
    FDragIndex = index;
    FAlignmentDrag = 1;
    SelectAlignmentLine(index);
  } else if (HitsHeelHandle(FOperation.HeelFrame, origin, d, spot)) {
    FPickOffset = VectorSub3f(FOperation.HeelFrame.G, spot);
    // The turn is measured from the angle at the start of the drag, not from the last move.
    FTurnStartAngle = HeelAngle;
    FAlignmentDrag = 2;
  } else {
    return false;
  }
  if (GlobalMordanaProperty().Edition == kOTransformLastScanEdition) UpdateAlignmentPrompt();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

bool TOTransformFeatureForm::LandmarkMouseDown(const TVector3f& origin, const TVector3f& direction) {
  // The landmarks where they show, on the moved model.
  std::vector<TVector3f> shown;
  for (int32_t i = 0; i < FAlignmentSelection->Count; ++i) {
    const auto* c = FAlignmentSelection->GetSelection(i)->DataAs<TssaClosestSelection>();
    // A landmark without a hit gets a position far away instead of being left out, so that an
    // index into shown is also the index of the selection.
    shown.push_back(c && c->Found ? PointTransform4x4f(c->HitPoint, FOperation.CurrentMatrix)
                                  : TVector3f{1e30f, 1e30f, 1e30f});
  }
  const TVector3f d = VectorNormalize3f(direction);
  const int index = NearestPointToRay(shown, origin, d);
  if (index < 0) return false;
  const TVector3f p = shown[size_t(index)];
  const TVector3f onRay = VectorAdd3f(origin, VectorScale3f(d, VectorDot3f(VectorSub3f(p, origin), d)));
  FPickOffset = VectorSub3f(p, onRay);
  FDragIndex = index;
  FAlignmentDrag = 3;
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

// Carries on the drag that FAlignmentDrag names: 1 moves a toe or heel point, 2 turns the heel, 3
// moves a landmark. The stored offset is added to the ray's origin first. A turn rebuilds at each
// new angle, whereas a moved point changes just the stored pick and what is drawn, leaving the
// rebuild to the release.
bool TOTransformFeatureForm::AlignmentMouseMove(const TVector3f& origin, const TVector3f& direction) {
  if (FAlignmentDrag == 0) return false;
  const TVector3f d = VectorNormalize3f(direction);
  const TVector3f shifted = VectorAdd3f(origin, FPickOffset);
  if (FAlignmentDrag == 2) {
    float angle = HeelAngle;
    if (HeelTurnAngle(FOperation.HeelFrame, shifted, d, FTurnStartAngle, angle)) {
      HeelAngle = angle;
      Rebuild();
    }
  } else if (TssaSelectionPtr* op = FAlignmentSelection->GetSelection(FDragIndex); op && FInputModel) {
    // The pick's ray in the input's frame, where the picks are replayed. A
    // ray off the model leaves the point where it was, rather than losing
    // it on the next replay.
    auto* closest = op->DataAs<TssaClosestSelection>();
    // Landmarks are shown through the current matrix and alignment points through AlignFrame, so
    // each kind is taken back by the matrix it was shown with.
    TMatrix4x4f back = FAlignmentDrag == 3 ? FOperation.CurrentMatrix : FOperation.AlignFrame;
    if (!MatrixInvert4x4f(back)) back = IdentityMatrix4x4f;
    const TVector3f p = PointTransform4x4f(shifted, back);
    const TVector3f dir = VectorNormalize3f(VectorSub3f(PointTransform4x4f(VectorAdd3f(shifted, d), back), p));
    TVector3f hit{};
    if (closest && IntersectRayWithModel(*FInputModel, p, dir, hit)) {
      // The ray is stored along with the hit, because a replay starts from the ray; with the hit
      // alone updated, the point would return to its old place at the next rebuild.
      closest->Point = p;
      closest->Direction = dir;
      closest->HitPoint = hit;
      closest->Found = true;
      if (FAlignmentDrag == 1) {
        // The drawn point and the heel frame are updated directly, so the handle and the circle
        // follow the cursor before any rebuild. The index fits, as this kind of drag starts only
        // with two points present.
        FOperation.AlignPoints[size_t(FDragIndex)] = PointTransform4x4f(hit, FOperation.AlignFrame);
        FOperation.HeelFrame = ComputeHeelFrame(FOperation.AlignPoints[0], FOperation.AlignPoints[1],
                                                FOperation.LastAlignment.ShoeSize, HeelAngle);
      }
    }
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

// Ends the running drag and does the rebuild that moving a point had put off. Without a drag it
// returns false and changes nothing, so it can be called for any release of the left button.
bool TOTransformFeatureForm::AlignmentMouseUp() {
  if (FAlignmentDrag == 0) return false;
  if (FAlignmentDrag == 3) {
    LandmarkMouseUp();
    return true;
  }
  // A moved point or a turned heel asks for the toe spring again; a moved
  // point also for the angle, and its line is no longer picked.
  if (FAlignmentDrag == 1) {
    FOperation.LastAlignment.LastAngle = kLastAngleUnset;
    SelectAlignmentLine(-1);
  }
  FOperation.LastAlignment.RecomputeToe = true;
  // The drag is cleared before the rebuild, so that the rebuild and the redraw see the form at
  // rest.
  FAlignmentDrag = 0;
  FDragIndex = -1;
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return true;
}

// The end of a landmark drag, reached from AlignmentMouseUp. The pose follows the moved landmark
// only now, since the moves themselves did not rebuild.
void TOTransformFeatureForm::LandmarkMouseUp() {
  FAlignmentDrag = 0;
  FDragIndex = -1;
  Rebuild();
  // The input shows again, and the model below the form lets it be seen
  // through.
  if (TFeatureTreeItem* item = GetTreeItem()) {
    if (IFeatureInterface* above = GetItemFeatureInterface(item->GetPrev())) above->SetVisible(true);
    if (FAssemblyForm && item->GetNext())
      if (TSysModel* below = FAssemblyForm->GetItemModel(item->GetNext())) {
        below->TransparencyLevel = kLandmarkModelTransparency;
        below->RenderInvalid = 1;
      }
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Returns the message for points still to be placed, or an empty text when nothing is missing or
// the check does not apply. With one point stored it must be the heel that is missing, because the
// toe is picked first.
std::string TOTransformFeatureForm::MissingLastPointsText() const {
  const int32_t edition = GlobalMordanaProperty().Edition;
  if (edition != kOTransformLastScanEdition && edition != kOTransformLastModellingEdition) return {};
  if (FOperation.TypeIndex != ttLastAlignment) return {};
  if (FAlignmentSelection->Count == 0) return "Please place toe and heel points";
  if (FAlignmentSelection->Count == 1) return "Please place heel point";
  return {};
}

// Mode 0 draws the points, handles and dimensions; any other mode draws just the floor and the
// disc, and nothing at all for landmarks.
void TOTransformFeatureForm::DrawLastAlignment(int32_t mode) {
  const uint8_t type = FOperation.TypeIndex;
  if (type == ttLandmarkCorrelation) {
    if (mode != 0) return;
    for (int32_t i = 0; i < FAlignmentSelection->Count; ++i)
      if (const auto* c = FAlignmentSelection->GetSelection(i)->DataAs<TssaClosestSelection>(); c && c->Found)
        DrawSphere3D(PointTransform4x4f(c->HitPoint, FOperation.CurrentMatrix),
                     i == DraggedLandmark() ? kLastAlignmentSelectedColour : kLastAlignmentPointColour, 10, 0.5f);
    return;
  }
  if (type != ttLastAlignment) return;
  const std::vector<TVector3f>& points = FOperation.AlignPoints;
  const float halfX = FLastBoxHalfX, halfZ = FLastBoxHalfZ;
  if (mode != 0) {
    // The floor the last stands on and the disc round the origin.
    DrawParallelogram3D({-halfX, 0, 0}, {halfX, 0, 0}, {-halfX, halfZ, 0}, kLastAlignmentFloorColour);
    DrawDisc3D({0, 0, 0}, {0, 1, 0}, kLastAlignmentDiscColour, halfX);
    return;
  }
  for (size_t i = 0; i < points.size(); ++i)
    DrawSphere3D(points[i],
                 AlignmentLineSelected(int32_t(i)) || (int32_t(i) == FDragIndex && FAlignmentDrag == 1)
                     ? kLastAlignmentSelectedColour
                     : kLastAlignmentPointColour,
                 20, 0.5f);
  // What follows uses the heel point and the heel frame, which need both points.
  if (points.size() != 2) return;
  const THeelFrame& f = FOperation.HeelFrame;
  DrawSphere3D(f.G, FAlignmentDrag == 2 ? kLastAlignmentSelectedColour : kLastAlignmentHandleColour, 20, 0.5f);
  // Perpendicular both to the line from the heel point to the handle and to f.A. The two arrows
  // start 1 unit from the handle's centre and end 4 units from it, one to each side.
  const TVector3f along = VectorNormalize3f(VectorCross3f(VectorSub3f(f.G, points[1]), f.A));
  for (const float side : {1.0f, -1.0f}) {
    const TVector3f u = VectorScale3f(along, side);
    DrawArrow3D(VectorAdd3f(f.G, u), VectorAdd3f(f.G, VectorScale3f(u, 4)), kLastAlignmentArrowColour,
                kLastAlignmentArrowColour, 45, 1, 0.3f);
  }
  DrawLine3D({-halfX, 0, 0}, {halfX, 0, 0}, 0, 3);
  TwyOpenGLWindowComponentA* view = nullptr;
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) view = document->GetView();
  for (const TVector3f& p : points) {
    // The point dropped straight down to height 0, so the dimension between the two shows the
    // point's height.
    const TVector3f floor{p.X, 0, p.Z};
    // One model unit counts as 5 mm here: a point at height 7 is labelled "35.0 mm".
    if (view) DrawDimension3D(*view, p, floor, LastAlignmentMillimetres(p.Y * 5), 30, 0.3f, 0.02f, 50, 0);
    DrawLine3D(floor, {p.X, 0, 0}, 0, 2);
  }
  const float shoeSize = FOperation.LastAlignment.ShoeSize;
  // The same scale the other way round: shoe size 38 gives 36 / 5 = 7.2 units, and the dimension
  // below labels that radius "36.0 mm".
  const float radius = (shoeSize - 2) / 5;
  DrawCircle3D(points[1], f.B, 0, radius, 1, 32);
  if (view)
    DrawDimension3D(*view, points[1], VectorAdd3f(points[1], VectorScale3f(f.A, radius)),
                    LastAlignmentMillimetres(shoeSize - 2), 30, 0.3f, 0.02f, 50, 0);
}

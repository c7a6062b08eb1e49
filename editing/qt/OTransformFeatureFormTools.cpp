// The transform form's placement tools: the collision test at the end of a
// rebuild with its colouring and Move clear, the three section views drawn
// in the 3-D view with their drag, the drawing of segments, cells and the
// special-draw model, and the registration settings with the alignment
// panels of the QA and last-compare editions.

#include <GL/gl.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "view/drawing/puCollisionBaseComponentADraw.h"
#include "view/drawing/puSearchCubeUnitDraw.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// These five numbers are compared with the global Edition property. The shell edition switches the
// skin helpers on, QA and compare each have a manual and an automatic alignment panel, and the two
// last editions share PanelLast.
constexpr int32_t kHearingShellEdition = 1;
constexpr int32_t kQAEdition = 6;
constexpr int32_t kCompareEdition = 12;
constexpr int32_t kLastScanEdition = 7;
constexpr int32_t kLastModellingEdition = 8;
constexpr TColor kSegmentColour = 0x00FFFF;
constexpr float kSegmentRadius = 0.1f;
constexpr float kSegmentLineWidth = 4.5f;
constexpr TColor kCellColour = 0xFF0000;
// The cut copy of the shell is drawn at 120, an uncut reference at 95; OpenGLDraw picks between
// them by checking which model FSpecialDrawModel points to.
constexpr uint8_t kSpecialDrawTransparency = 120;
constexpr uint8_t kFixedModelTransparency = 95;
constexpr uint8_t kFaceplateModelTransparency = 95;
constexpr float kSectionWidth = 2;
// Consecutive segments of one chain meet within this (squared).
constexpr double kChainGap2 = 1e-8;
constexpr int32_t kRedrawEvery = 5;
constexpr float kSavedModelScale = 5;
// Indexed by the same number that Build2DViews casts to T2DView, so the order of the captions has
// to follow that enumeration.
const char* const kViewCaptions[k2DViewCount] = {"Front", "Side", "Top"};

// User level 0 is the condition for the QA and compare panels in SetupForEdition; PanelLast does
// not depend on it.
bool OTransformFeatureFormToolsIsNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }

// Restores the cursor on every exit, a throw included.
struct TWaitCursor {
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. Copying is
  // deleted because a copy would restore a second time.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The panel starts hidden and is owned by its Qt parent. ShowAlignmentPanel later decides whether
// it appears.
QWidget* OTransformFeatureFormToolsNewEditionPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->hide();
  return panel;
}

QRadioButton* NewRadio(QWidget* parent, const char* name, const char* caption) {
  auto* radio = new QRadioButton(QString::fromLatin1(caption), parent);
  radio->setObjectName(QString::fromLatin1(name));
  return radio;
}

// The picture of an alignment panel, when the program has it.
QLabel* NewPicture(QWidget* parent, const char* name, const char* file) {
  // A file that can't be loaded gives a null pixmap; the label is still returned, only empty, so
  // callers can add it to a layout without a check.
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  QPixmap picture(QCoreApplication::applicationDirPath() + QStringLiteral("/") + QString::fromLatin1(file));
  if (!picture.isNull()) label->setPixmap(picture);
  return label;
}

void AddTwoLines(QVBoxLayout* rows, QWidget* parent, const char* first, const char* second) {
  rows->addWidget(NewLabel(parent, "", first));
  rows->addWidget(NewLabel(parent, "", second));
}

// Projects a 3-D point into a section view: the offset from the frame's origin is measured along U
// and V, and the part perpendicular to both is dropped. With origin (1,2,3), U (1,0,0) and V
// (0,0,1), the point (4,2,5) has offset (3,0,2) and becomes (3,2,0).
TVector3f InFrame(const TVector3d& p, const T2DViewFrame& f) {
  const TVector3f d = VectorSub3f(Vector3dTo3f(p), f.Origin);
  return {VectorDot3f(d, f.U), VectorDot3f(d, f.V), 0};
}

}  // namespace

namespace {
// A function-local static is built on first use, so code that registers forms during static
// initialisation can call this too.
std::map<const TAssemblyForm*, TTransformAlignmentForms>& TransformAlignmentFormsByDocument() {
  static std::map<const TAssemblyForm*, TTransformAlignmentForms> forms;
  return forms;
}
}  // namespace

// Creates an empty entry when the document has none. References into a std::map survive later
// insertions, so the result holds until that entry is erased.
TTransformAlignmentForms& TransformAlignmentForms(const TAssemblyForm* document) {
  return TransformAlignmentFormsByDocument()[document];
}

// A document's own entry is used whole, without merging single fields from the shared one. The
// entry under nullptr serves documents that registered nothing, and is created empty if it is
// first needed here.
const TTransformAlignmentForms& TransformAlignmentFormsFor(const TAssemblyForm* document) {
  auto& all = TransformAlignmentFormsByDocument();
  const auto own = all.find(document);
  return own != all.end() ? own->second : all[nullptr];
}

// Null is refused because its entry is the shared fallback. The keys are plain addresses, so an
// entry left behind by a destroyed document could be picked up by a new one allocated at the same
// place. References taken from TransformAlignmentForms for this document end here.
void ForgetTransformAlignmentForms(const TAssemblyForm* document) {
  if (document) TransformAlignmentFormsByDocument().erase(document);
}

// Returned by reference so that the dialog can be installed from outside. Until then the function
// is empty and BtnAdvancedClick does nothing.
std::function<void(TOTransformFeatureForm& form)>& TransformAdvancedDialog() {
  static std::function<void(TOTransformFeatureForm&)> dialog;
  return dialog;
}

void TOTransformFeatureForm::BtnAdvancedClick() {
  if (const auto& dialog = TransformAdvancedDialog()) dialog(*this);
}

// ---- Registration settings

TTransformRegistration TOTransformFeatureForm::RegistrationInput() const {
  // Gathers what one registration run needs from the edits and flags as they stand now. Reference
  // stays null without a chosen item or a document, so the receiver has to allow for that.
  TTransformRegistration r;
  if (TFeatureTreeItem* item = RegisterModelItem())
    r.Reference = FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
  r.MaxIterations = static_cast<int32_t>(EditRegisterMaxIterations->GetValue());
  r.StopStepDist = static_cast<double>(EditRegisterStopStepDist->GetValue());
  r.OffsetDist = static_cast<double>(EditRegisterOffsetDist->GetValue());
  r.HighPrecision = ChBoxHighPrecision->isChecked();
  r.ReduceStart = static_cast<double>(EditReducePointsStart->GetValue());
  r.ReduceEnd = static_cast<double>(EditReducePointsEnd->GetValue());
  // The QA panel's skip counts only in its own edition.
  r.Skip = checkboxSorvikSkinCompareSkip->isChecked() ||
           (GlobalMordanaProperty().Edition == kQAEdition && CheckBoxEKSkinSkip->isChecked());
  r.ShowProgress = ShowProgress;
  r.ShowProgressChart = ShowProgressChart;
  // Holds a pose only while the compare panel's Apply is running; otherwise the optional is empty
  // and no start pose is passed on.
  r.Start = FRegisterStart;
  // The callback captures the document pointer by value and not the form. It may therefore be
  // called only while the document lives.
  TAssemblyForm* document = FAssemblyForm;
  r.UpdateGraphics = [document] {
    if (document) document->Redraw();
  };
  return r;
}

void TOTransformFeatureForm::ShowRegistrationResult() {
  // Any other transform type, or a registration without statistics, leaves both labels as they
  // were. The format gives four decimals, so a mean of 0.12 reads 0.1200.
  if (FOperation.TypeIndex != ttewRegistration || !FOperation.RegistrationResult.HasStatistics) return;
  const TTransformRegistrationResult& r = FOperation.RegistrationResult;
  Label12->setText(QString::fromStdString(Format("Mean error : %2.4f", {r.Mean})));
  Label41->setText(QString::fromStdString(Format("Std        : %2.4f", {r.Std})));
  Label12->show();
  Label41->show();
}

// ---- Collision

std::vector<TSysModel*> TOTransformFeatureForm::FixedModels() const {
  std::vector<TSysModel*> models;
  // Empty slots are kept as null entries, so the position in the list equals the slot number.
  // RefreshSpecialDraw relies on this when it takes the front entry as the first reference, and
  // Union's flip flag speaks of the first one too.
  for (int32_t slot = 0; slot < kFixedModelSlots; ++slot) {
    TFeatureTreeItem* item = FixedModelItem(slot);
    models.push_back(item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr);
  }
  return models;
}

TSysModel* TOTransformFeatureForm::SpecialDrawModel() const { return FSpecialDrawModel; }

void TOTransformFeatureForm::CollisionTest() {
  // Without an output model, with the form hidden or with detection off, CollidedFlag and the
  // model's colour keep their last values.
  if (!FOutputModel || !isVisible() || !ChBoxEnableCollisionDetect->isChecked()) return;
  // Special draw asks for the first reference flipped, the same side that RefreshSpecialDraw
  // shows. The vent is null outside the shell edition and in simplified mode.
  FCollision.Union(FixedModels(), ChBoxSpecialDraw->isChecked(), InitialVentModel());
  TSysModel* probe = FOutputModel;
  // The output model already stands in its final place, but the simplified one is stored unplaced.
  // A copy is therefore moved by CurrentMatrix, since TransformBy works in place and would
  // otherwise shift the stored model again at every test.
  if (ChBoxSimplifiedCollision->isChecked() && FSimplifiedCutModel) {
    FSimplifiedProbe = std::make_unique<TSysModel>();
    FSimplifiedProbe->Assign(*FSimplifiedCutModel);
    FSimplifiedProbe->TransformBy(FOperation.CurrentMatrix, true);
    probe = FSimplifiedProbe.get();
  }
  const bool stop = ChBoxStopOnCollision->isChecked();
  // The push of "Stop on collision" reads the clusters too.
  CollidedFlag = FCollision.Test(*probe, static_cast<float>(EditSmallCollisions->GetValue()),
                                 CheckBoxSmallCollisions->isChecked() || stop, ChBoxFastExit->isChecked());
  // The probe is needed for the test alone; the colour below goes to the output model whichever of
  // the two was tested.
  FSimplifiedProbe.reset();
  if (CollidedFlag) {
    // While the right-button flag is set, as it is during a drag in a section window or with "Move
    // view" chosen, the collision shows in a colour of its own.
    FOutputModel->Color =
        FRightMouseBtnDown ? TTransformCollision::kCollidedViewColour : TTransformCollision::kCollidedColour;
    if (stop)
      FCollision.MoveClearStep(FOperation.CurrentMatrix, FInputModel ? FInputModel->Facets.Center : TVector3f{},
                               ChBoxMoveClearBackface->isChecked());
  } else {
    // An earlier collision has overwritten the colour, so a clear result has to put the saved one
    // back.
    FOutputModel->Color = SavedColour;
  }
  // Set on both branches, because either one may have changed the colour and the renderer must
  // pick it up.
  FOutputModel->RenderInvalid = 1;
}

void TOTransformFeatureForm::ChBoxFastExitClick() { FCollision.Component.CollisionSpeed = ChBoxFastExit->isChecked(); }

void TOTransformFeatureForm::CheckBoxSmallCollisionsClick() {
  const bool on = !EditSmallCollisions->isEnabled();
  EditSmallCollisions->setEnabled(on);
  LabelSmallCollisions->setEnabled(on);
  FCollision.Component.SmallCollisionsLength = static_cast<float>(EditSmallCollisions->GetValue());
}

void TOTransformFeatureForm::EditSmallCollisionsClick() {
  // Repeats the test against the union that already exists, without a rebuild. With no union yet
  // there is nothing to test against and only the redraw remains.
  if (FOutputModel && FCollision.UnionModel())
    FCollision.Test(*FOutputModel, static_cast<float>(EditSmallCollisions->GetValue()),
                    CheckBoxSmallCollisions->isChecked(), ChBoxFastExit->isChecked());
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::ChBoxSimplifiedCollisionClick() {
  if (!isVisible()) return;
  // The choice of probe is read by CollisionTest, so the rebuild is what brings the new setting
  // into effect.
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Pushes the model out of the references step by step. FCollision.MoveClear works on CurrentMatrix
// and calls the first callback to get the model placed by it, and the second to report progress.
// The union is made anew before the run and dropped after it, because CollisionTest may want the
// first reference flipped.
void TOTransformFeatureForm::BtnMoveClearClick() {
  if (!FOutputModel) return;
  const TWaitCursor wait;
  // The test of Move clear sees the references as they are, unflipped.
  FCollision.Invalidate();
  FCollision.Union(FixedModels(), /*flipFirst=*/false, InitialVentModel());
  const TVector3f centre = FInputModel ? FInputModel->Facets.GetCenter() : TVector3f{};
  // Each step rebuilds with the pushed matrix itself, also in type "Fixed".
  FApplyingUndo = true;
  // The guard clears the flag when the handler is left in any way, a throw from a rebuild
  // included. If it stayed set, later rebuilds would still be treated as part of an undo.
  struct TRestore {
    bool& Flag;
    ~TRestore() { Flag = false; }
  } restore{FApplyingUndo};
  FCollision.MoveClear(
      FOperation.CurrentMatrix, centre, ChBoxMoveClearBackface->isChecked(),
      static_cast<float>(EditSmallCollisions->GetValue()),
      [this](const TMatrix4x4f&) -> TSysModel& {
        // The rebuild comes first because it ends in CollisionTest, which resets FSimplifiedProbe.
        // A probe made before it would be gone by the time it is returned.
        Rebuild();
        if (ChBoxSimplifiedCollision->isChecked() && FSimplifiedCutModel) {
          // Kept in a member because a reference to it is returned and has to outlive the
          // callback; the next step replaces it.
          FSimplifiedProbe = std::make_unique<TSysModel>();
          FSimplifiedProbe->Assign(*FSimplifiedCutModel);
          FSimplifiedProbe->TransformBy(FOperation.CurrentMatrix, true);
          return *FSimplifiedProbe;
        }
        return *FOutputModel;
      },
      [this](int32_t step) {
        // Only steps whose number divides by five redraw the document, such as 5, 10 and 15, so
        // that drawing doesn't dominate a long run.
        if (step % kRedrawEvery == 0 && FAssemblyForm) FAssemblyForm->Redraw();
      });
  // Drops the unflipped union, so that the next CollisionTest builds one to suit the special-draw
  // setting.
  FCollision.Invalidate();
  // The matrix has its final value only now, so the skin, the pose edits and the end-of-transform
  // work are all brought up to date here and not in the step callback.
  NotifySkinElectronicsMoved();
  ShowPoseInEdits();
  TimerEndTransformTimer();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  if (IHearingShellPlacement* skin = HearingShellSkin(); skin && skin->GetSimplifiedMode() && IsSkinElectronicsForm())
    skin->SetPlacementChanged(true);
}

// ---- The hearing-shell skin

IHearingShellPlacement* TOTransformFeatureForm::HearingShellSkin() const {
  // Null stands for every reason there is no shell to care for: another edition, no document, a
  // document of another class or a skin of another kind. The callers need just this one check.
  if (GlobalMordanaProperty().Edition != kHearingShellEdition) return nullptr;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  return document ? dynamic_cast<IHearingShellPlacement*>(document->GetSkin()) : nullptr;
}

bool TOTransformFeatureForm::IsSkinElectronicsForm() const {
  const IHearingShellPlacement* skin = HearingShellSkin();
  TFeatureTreeItem* own = GetTreeItem();
  // The form is recognised by its tree item, compared by address. The check of own matters:
  // without it, a form with no item and a skin with no such entry would compare null with null and
  // match.
  return skin && own && skin->NamedItem("Transform Electronics") == own;
}

TSysModel* TOTransformFeatureForm::InitialVentModel() const {
  const IHearingShellPlacement* skin = HearingShellSkin();
  // Simplified mode leaves the vent out, and with it the vent's part in the collision union and in
  // the section views.
  if (!skin || skin->GetSimplifiedMode() || !FAssemblyForm) return nullptr;
  TFeatureTreeItem* vent = skin->NamedItem("Initial Vent");
  return vent ? FAssemblyForm->GetItemModel(vent) : nullptr;
}

void TOTransformFeatureForm::NotifySkinElectronicsMoved() {
  IHearingShellPlacement* skin = HearingShellSkin();
  // Runs only for the visible form that places the electronics; other transform forms in the same
  // document leave the skin alone.
  if (!skin || !isVisible() || !IsSkinElectronicsForm()) return;
  if (TFeatureTreeItem* view = skin->NamedItem("Transform View Faceplate"); view && FAssemblyForm)
    FAssemblyForm->RebuildItem(view);
  // Cleared after the rebuild of the faceplate view, so that a mark set during that rebuild is
  // cleared as well.
  skin->SetGlobalChanged(false);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Chooses what OpenGLDraw shows as the special model. Without the shell's electronics form it is
// the first reference itself; with it, a flipped copy cut at the current placement. With special
// draw off, the skin's own faceplate items are refreshed instead.
void TOTransformFeatureForm::RefreshSpecialDraw() {
  // The pointer may refer to the cut copy, so it is cleared before that copy is destroyed. Every
  // early return below then leaves it null or pointing to a living model.
  FSpecialDrawModel = nullptr;
  FSpecialDrawCut.reset();
  IHearingShellPlacement* skin = IsSkinElectronicsForm() ? HearingShellSkin() : nullptr;
  if (FOutputModel && ChBoxSpecialDraw->isChecked()) {
    TSysModel* first = FixedModels().front();
    if (!skin || !first) {
      // An empty first slot ends here too, which leaves the pointer null and nothing to draw.
      FSpecialDrawModel = first;
      return;
    }
    // The shell seen from inside, opened where the electronics stand: the
    // flipped copy is kept, the cut follows every placement.
    if (!FSpecialDrawFlipped) {
      FSpecialDrawFlipped = std::make_unique<TSysModel>();
      FSpecialDrawFlipped->Assign(*first);
      FSpecialDrawFlipped->FlipNormals();
    }
    // The cut alters the model it is given, so each placement starts from a new copy of the
    // flipped shell. Cutting the kept one would add up the cuts of all earlier poses.
    FSpecialDrawCut = std::make_unique<TSysModel>();
    FSpecialDrawCut->Assign(*FSpecialDrawFlipped);
    // The plane goes through the placed local origin, with the placed local Y axis as its normal.
    // Subtracting the origin's image removes the translation: for a pure shift by (5,0,0) the
    // images are (5,0,0) and (5,1,0), which gives the normal (0,1,0).
    const TMatrix4x4f& m = FOperation.CurrentMatrix;
    const TVector3f origin = PointTransform4x4f({0, 0, 0}, m);
    TwyPlaneCutComponentA cut;
    cut.OModel = FSpecialDrawCut.get();
    cut.PlanePoint = origin;
    cut.PlaneNormal = VectorNormalize3f(VectorSub3f(PointTransform4x4f({0, 1, 0}, m), origin));
    cut.Execute();
    FSpecialDrawModel = FSpecialDrawCut.get();
    return;
  }
  // Reached when special draw is off or there is no output model. The faceplate cut is rebuilt
  // before the transparency is set, so a model renewed by that rebuild gets the level too.
  if (!skin || !FAssemblyForm) return;
  if (TFeatureTreeItem* faceplateCut = skin->NamedItem("Plane Cut Faceplate")) FAssemblyForm->RebuildItem(faceplateCut);
  if (TFeatureTreeItem* faceplate = skin->NamedItem("Model 15"))
    if (TSysModel* model = FAssemblyForm->GetItemModel(faceplate)) {
      model->TransparencyLevel = kFaceplateModelTransparency;
      model->RenderInvalid = 1;
    }
}

// ---- 2-D views

void TOTransformFeatureForm::Build2DViews() {
  for (int32_t v = 0; v < k2DViewCount; ++v) {
    // The window keeps a raw pointer to this model. Refresh2DViews therefore clears and refills
    // the model and doesn't replace it, and the model has to live as long as its window.
    F2DModels[v] = std::make_unique<TSysModel>();
    auto window = std::make_unique<Tni2DWindow>();
    window->SetCaption(kViewCaptions[v]);
    window->Model = F2DModels[v].get();
    // The windows stay hidden until Lay2DViewsOut has given them a view, a size and a place.
    window->Visible = false;
    window->Anchors = TAnchors{akRight, akTop};
    const auto view = static_cast<T2DView>(v);
    // The view number is captured by value, so each window reports its own. One release handler is
    // enough for all three, since F2DDragView already tells which drag is running.
    window->OnMouseDown = [this, view](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
      return Form2DMouseDown(view, b, s, x, y);
    };
    window->OnMouseMove = [this, view](TShiftState s, int32_t x, int32_t y) { return Form2DMouseMove(view, s, x, y); };
    window->OnMouseUp = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) {
      return Form2DMouseUpFront(b, s, x, y);
    };
    F2DWindows[v] = std::move(window);
  }
  connect(ChBox2DViewsEnabled, &QCheckBox::clicked, this, [this] { ChBox2DViewsEnabledClick(); });
}

// Cuts the moved model in its own coordinates, where the sections don't depend on the pose. A drag
// can then reuse them, and they need cutting again only when the model itself or the enabled state
// changes.
void TOTransformFeatureForm::RebuildCachedSketches() {
  for (auto& sketch : FCachedSketches) sketch.reset();
  if (!ChBox2DViewsEnabled->isChecked() || !FInputModel) return;
  TSysModel* source = nullptr;
  // Declared outside the condition because source may point to it until the loop below is done.
  // The simplified model is preferred; the input is copied only when no such item is chosen or it
  // has no model.
  TSysModel copy;
  if (TFeatureTreeItem* item = SimplifiedModelItem(); item && FAssemblyForm) source = FAssemblyForm->GetItemModel(item);
  if (!source) {
    copy.Assign(*FInputModel);
    source = &copy;
  }
  for (int32_t v = 0; v < k2DViewCount; ++v) {
    FCachedSketches[v] = NewViewSketch();
    AddSectionPolylines(*FCachedSketches[v], *source, ModelViewFrame(static_cast<T2DView>(v)), source->Color,
                        kSectionWidth);
  }
}

// Places the three windows inside the document's 3-D view. Without a view the size is taken as 0
// by 0 and View stays null, which makes OpenGLDraw skip them. In a view 1000 wide, a window of
// size 200 with its left edge at 780 gets a right margin of 20.
void TOTransformFeatureForm::Lay2DViewsOut() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  const int32_t width = view ? view->GetViewWidth() : 0, height = view ? view->GetViewHeight() : 0;
  const auto rects = Layout2DViews(width, height, ChBoxLockXZPlane->isChecked());
  for (int32_t v = 0; v < k2DViewCount; ++v) {
    Tni2DWindow& w = *F2DWindows[v];
    w.View = view;
    // Anchored at the top right: the margin first, so that the left edge
    // leaves the width as laid out.
    w.RightMargin = width - rects[v].Left - rects[v].Size;
    w.SetWidth(rects[v].Size);
    w.SetHeight(rects[v].Size);
    w.SetLeft(rects[v].Left);
    w.SetTop(rects[v].Top);
    w.Visible = rects[v].Visible;
  }
}

void TOTransformFeatureForm::ChBox2DViewsEnabledClick() {
  // The cached sections are made before the rebuild, because Refresh2DViews copies them into the
  // windows. With the box cleared, the same call just empties the cache.
  if (isVisible()) RebuildCachedSketches();
  if (ChBox2DViewsEnabled->isChecked()) {
    Lay2DViewsOut();
    Rebuild();
  } else {
    for (auto& w : F2DWindows) w->Visible = false;
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Refills the three window models for the current pose. The frame moves with CurrentMatrix, so the
// references are cut anew each time and appear to shift, while the cached sections of the moved
// model stand still.
void TOTransformFeatureForm::Refresh2DViews() {
  if (!isVisible() || !ChBox2DViewsEnabled->isChecked()) return;
  const bool lines = ChBoxShowLines->isChecked() && FCollision.Component.GetIntersections().Count() > 0;
  // Sorting puts segments that meet next to each other in the list. The loop below compares a
  // segment only with the one before it, so an unsorted list would fall apart into many short
  // lines. One sort serves all three views.
  if (lines) FCollision.Component.SortIntersectionsIntoChains();
  for (int32_t v = 0; v < k2DViewCount; ++v) {
    TSysModel& model = *F2DModels[v];
    model.Clear();
    std::unique_ptr<TSysSketch> sketch = NewViewSketch();
    const T2DViewFrame frame = PoseViewFrame(static_cast<T2DView>(v), FOperation.CurrentMatrix);
    for (int32_t slot = 0; slot < kViewModelSlots; ++slot)
      if (TFeatureTreeItem* item = ViewModelItem(slot); item && FAssemblyForm)
        if (TSysModel* reference = FAssemblyForm->GetItemModel(item))
          AddSectionPolylines(*sketch, *reference, frame, reference->Color, kSectionWidth);
    if (TSysModel* vent = InitialVentModel()) AddSectionPolylines(*sketch, *vent, frame, vent->Color, kSectionWidth);
    // The moved model's own sections stay where they are in the window.
    if (const TSysSketch* cached = FCachedSketches[v].get())
      for (const T2DPrimitive* p : *cached->SketchPrimitives) {
        // The cached primitives are needed again at the next refresh, so the sketch gets clones.
        // These take the output model's present colour, which makes a collision visible in the
        // sections too.
        std::unique_ptr<T2DPrimitive> copy = p->Clone();
        if (FOutputModel) copy->Colour = FOutputModel->Color;
        sketch->SketchPrimitives->Add(std::move(copy));
      }
    if (lines) {
      std::unique_ptr<T2DPrimitivePolyLine> chain;
      TVector3d last{};
      // Closes the current polyline and hands it to the sketch. The move leaves chain null, so a
      // repeated call, or one before the first segment, does nothing.
      const auto flush = [&] {
        if (!chain) return;
        chain->Colour = kSegmentColour;
        chain->SetDrawLineWidth(kSegmentLineWidth);
        chain->UpdateCompleteness(true);
        sketch->SketchPrimitives->Add(std::move(chain));
      };
      TpuFacetIntersectList& segments = FCollision.Component.GetIntersections();
      // Joins segments that meet into one polyline. Segments A-B, B-C and D-E, with C and D apart,
      // give two lines: A, B, C and D, E.
      for (int32_t i = 0; i < segments.Count(); ++i) {
        const TpuFacetIntersect* s = segments.Get(i);
        // The squared limit of 1e-8 is a distance of 1e-4. For the first segment the missing chain
        // decides, so the zero start value of last is never compared.
        if (!chain || VectorSqrLength3d(VectorSub3d(s->StartPoint, last)) > kChainGap2) {
          flush();
          chain = std::make_unique<T2DPrimitivePolyLine>();
          chain->AddPoint(InFrame(s->StartPoint, frame));
        }
        chain->AddPoint(InFrame(s->EndPoint, frame));
        last = s->EndPoint;
      }
      // The loop flushes only when a new chain starts, so the last one has to be closed here.
      flush();
    }
    // The model's sketch list takes over ownership, hence the release. The next Clear removes the
    // sketch again.
    model.Sketches->Add(sketch.release());
    model.RenderInvalid = 1;
  }
}

// Records the pose and the point at which the drag begins. The right-button flag makes
// CollisionTest use its view colour while the model is being moved.
void TOTransformFeatureForm::Start2DDrag(T2DView view, const TVector3f& point, bool rotate) {
  SetRightMouseBtnDown(true);
  if (IHearingShellPlacement* skin = HearingShellSkin()) skin->PressViewButton();
  F2DDragView = view;
  F2DRotate = rotate;
  F2DStart = point;
  F2DStartMatrix = FOperation.CurrentMatrix;
}

void TOTransformFeatureForm::Move2DDrag(const TVector3f& point) {
  if (F2DDragView < 0) return;
  // Each move is computed from the matrix and point of the drag's start, not from the previous
  // move. Rounding errors can't add up, and returning to the start point brings the starting pose
  // back.
  FOperation.CurrentMatrix =
      DragIn2DView(static_cast<T2DView>(F2DDragView), F2DStartMatrix, F2DStart, point, F2DRotate);
  Rebuild();
  // Starting a running QTimer begins its interval anew, so it runs out only once the moves have
  // paused.
  TimerEndTransform->start();
}

bool TOTransformFeatureForm::Form2DMouseDown(T2DView view, TMouseButton button, TShiftState shift, int32_t x,
                                             int32_t y) {
  // A second press is refused while a drag is active in any of the windows; it would overwrite the
  // start pose. The result tells the window whether the event was used.
  if (button != mbLeft || F2DDragView >= 0) return false;
  TVector3f p{};
  // A press that can't be mapped into the section starts nothing. Shift or Ctrl held at this
  // moment selects rotation for the whole drag; later changes of the keys are not looked at.
  if (!F2DWindows[view]->ScreenToModel(x, y, p)) return false;
  Start2DDrag(view, p, shift.Contains(ssShift) || shift.Contains(ssCtrl));
  return true;
}

bool TOTransformFeatureForm::Form2DMouseMove(T2DView view, TShiftState /*shift*/, int32_t x, int32_t y) {
  // Only the window that started the drag may continue it, since the start point is given in that
  // window's coordinates.
  if (F2DDragView != view) return false;
  TVector3f p{};
  // A position that can't be mapped is skipped without ending the drag, and the next usable one
  // continues from the same start.
  if (!F2DWindows[view]->ScreenToModel(x, y, p)) return false;
  Move2DDrag(p);
  return true;
}

bool TOTransformFeatureForm::Form2DMouseUpFront(TMouseButton button, TShiftState /*shift*/, int32_t /*x*/,
                                                int32_t /*y*/) {
  // Any window may receive the release. The value -1 means that no drag is running; the pose stays
  // where the last move put it.
  if (button != mbLeft || F2DDragView < 0) return false;
  F2DDragView = -1;
  return true;
}

// ---- Drawing

void TOTransformFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (!isVisible()) return;
  const bool transparent = mode != 0;
  DrawFilletCheck(transparent);
  if (!transparent) {
    DrawShellHandles();
    if (ChBoxShowLines->isChecked()) {
      DrawCollisions(FCollision.Component, kSegmentColour, /*AsLines=*/false, kSegmentRadius);
      DrawSmallCollisionArrow(FCollision.Component, kSegmentColour);
    }
    if (ChBoxShowCubes->isChecked())
      if (TSysModel* u = FCollision.UnionModel())
        if (TFacetSearchCubeAbstract* cube = u->Facets.GetSearchCube()) DrawCells(*cube, kCellColour, 1.0f);
    if (ChBoxSpecialDraw->isChecked())
      if (TSysModel* special = FSpecialDrawModel) {
        // The view direction serves both the depth sort and the drawing; looking along negative Z
        // is assumed when there is no document to ask.
        TVector3f direction{0, 0, -1};
        if (FAssemblyForm) FAssemblyForm->GetViewDirection(direction);
        // The special model may be a reference from the feature tree, so its own transparency is
        // put back after drawing. Otherwise the reference would stay see-through in every other
        // view of it.
        const uint8_t saved = special->TransparencyLevel;
        special->TransparencyLevel =
            special == FSpecialDrawCut.get() ? kSpecialDrawTransparency : kFixedModelTransparency;
        // Blended facets need to be drawn in depth order, and that order changes with the view
        // direction, so the sort is repeated at each draw.
        special->SortFacetsByDepth(direction);
        // Culling leaves only the facets that face the viewer, which keeps the far walls from
        // blending in. It is switched off again at once, as GL state would carry over into the
        // drawing that follows.
        glEnable(GL_CULL_FACE);
        DrawSysModel(special, direction, 1, false, 1, nullptr, true, 1.0f);
        glDisable(GL_CULL_FACE);
        special->TransparencyLevel = saved;
      }
  }
  DrawLastAlignment(mode);
  // The section windows come last so that they lie over the model, and take part in both passes.
  if (ChBox2DViewsEnabled->isChecked())
    for (auto& w : F2DWindows)
      if (w->Visible && w->View) w->Draw(transparent);
}

// ---- Edition panels

void TOTransformFeatureForm::BuildAlignmentPanels() {
  // The cast is unchecked: the form must already have a vertical box layout when this runs. The
  // panels are appended to it, all hidden, and share the space one at a time.
  auto* frame = static_cast<QVBoxLayout*>(layout());
  // Builds the choice between moving the model and moving the view. The two buttons are returned
  // through the reference parameters, and "Move model" is preset. They are children of their group
  // box, so the two editions' pairs exclude each other only within a panel.
  const auto spaceball = [](QWidget* parent, const char* model, const char* view, QRadioButton*& moveModel,
                            QRadioButton*& moveView) {
    auto* group = new QGroupBox(QStringLiteral("Spaceball action"), parent);
    group->setObjectName(QStringLiteral("RadioGroupSpaceballAction"));
    auto* rows = new QVBoxLayout(group);
    moveModel = NewRadio(group, model, "Move model");
    moveView = NewRadio(group, view, "Move view");
    moveModel->setChecked(true);
    rows->addWidget(moveModel);
    rows->addWidget(moveView);
    return group;
  };

  // QA edition: manual alignment.
  PanelEKSkinVerifyMRegister = OTransformFeatureFormToolsNewEditionPanel(this, "PanelEKSkinVerifyMRegister");
  auto* qaManual = new QVBoxLayout(PanelEKSkinVerifyMRegister);
  AddTwoLines(qaManual, PanelEKSkinVerifyMRegister, "Try to make the best possible match",
              "between the model and the reference.");
  qaManual->addWidget(
      NewPicture(PanelEKSkinVerifyMRegister, "ImageEKSkinManual", "images/EKSkinVerify/ManualAlign.bmp"));
  qaManual->addWidget(spaceball(PanelEKSkinVerifyMRegister, "RadioEKSkinMoveModel", "RadioEKSkinMoveView",
                                RadioEKSkinMoveModel, RadioEKSkinMoveView));
  auto* qaButtons = new QHBoxLayout;
  BtnEKSkinFastAlign = NewButton(PanelEKSkinVerifyMRegister, "BtnEKSkinFastAlign", "Fast align", "");
  BtnEKSkinReset = NewButton(PanelEKSkinVerifyMRegister, "BtnEKSkinReset", "Reset", "");
  qaButtons->addWidget(BtnEKSkinFastAlign);
  qaButtons->addWidget(BtnEKSkinReset);
  qaManual->addLayout(qaButtons);
  frame->addWidget(PanelEKSkinVerifyMRegister);
  connect(BtnEKSkinFastAlign, &QPushButton::clicked, this, [this] { BtnEKSkinFastAlignClick(); });
  connect(BtnEKSkinReset, &QPushButton::clicked, this, [this] { BtnEKSkinResetClick(); });
  for (QRadioButton* r : {RadioEKSkinMoveModel, RadioEKSkinMoveView})
    connect(r, &QRadioButton::clicked, this, [this] { RadioGroupSpaceballActionClick(); });

  // QA edition: automatic alignment.
  PanelEKSkinVerifyARegister = OTransformFeatureFormToolsNewEditionPanel(this, "PanelEKSkinVerifyARegister");
  auto* qaAuto = new QGridLayout(PanelEKSkinVerifyARegister);
  QWidget* a = PanelEKSkinVerifyARegister;
  qaAuto->addWidget(NewLabel(a, "", "Automatic alignment based on the"), 0, 0, 1, 3);
  qaAuto->addWidget(NewLabel(a, "", "selected areas."), 1, 0, 1, 3);
  qaAuto->addWidget(NewPicture(a, "ImageEKSkinAuto", "images/EKSkinVerify/AutoAlign.bmp"), 2, 0, 1, 3);
  CheckBoxEKSkinVerifyICP = NewCheckBox(a, "CheckBoxEKSkinVerifyICP", "ICP", true);
  qaAuto->addWidget(CheckBoxEKSkinVerifyICP, 3, 0);
  qaAuto->addWidget(NewLabel(a, "", "Iterations:"), 4, 0);
  TrackBarEKSkinIterations = NewTrackBar(a, "TrackBarEKSkinIterations", 10, 100, 10, 50);
  TrackBarEKSkinIterations->setToolTip(QStringLiteral("50"));
  qaAuto->addWidget(TrackBarEKSkinIterations, 4, 1, 1, 2);
  LabelOffsetReference = NewLabel(a, "LabelOffsetReference", "Offset reference:");
  PBEditOffsetReference = NewRangeEdit<TPBNumEdit>(a, "PBEditOffsetReference", 0, 5, 0, 2, 0.05);
  qaAuto->addWidget(LabelOffsetReference, 5, 0);
  qaAuto->addWidget(PBEditOffsetReference, 5, 1);
  BtnEKSkinApply = NewButton(a, "BtnEKSkinApply", "Apply", "");
  CheckBoxEKSkinSkip = NewCheckBox(a, "CheckBoxEKSkinSkip", "Skip", false);
  qaAuto->addWidget(BtnEKSkinApply, 6, 0);
  qaAuto->addWidget(CheckBoxEKSkinSkip, 6, 1);
  frame->addWidget(PanelEKSkinVerifyARegister);
  // The clicked signal comes from the user and not from setChecked, so SetupForEdition can preset
  // this box without running the handler.
  connect(CheckBoxEKSkinVerifyICP, &QCheckBox::clicked, this, [this] { CheckBoxEKSkinVerifyICPClick(); });
  // Unlike clicked, valueChanged is also emitted when the code moves the slider. Setting the
  // slider therefore writes its position back into the iterations edit. The connection is made
  // after the preset value, so building the panel doesn't touch that edit.
  connect(TrackBarEKSkinIterations, &QSlider::valueChanged, this, [this] { TrackBarEKSkinIterationsChange(); });
  connect(CheckBoxEKSkinSkip, &QCheckBox::clicked, this, [this] { CheckBoxEKSkinSkipClick(); });
  connect(BtnEKSkinApply, &QPushButton::clicked, this, [this] { BtnAlignApplyClick(); });
  PBEditOffsetReference->OnChangeValue = [this](TObject*) { PBEditOffsetReferenceChange(); };

  // Last-compare edition: manual alignment.
  panelSorvikSkinCompareMRegister = OTransformFeatureFormToolsNewEditionPanel(this, "panelSorvikSkinCompareMRegister");
  auto* cmpManual = new QVBoxLayout(panelSorvikSkinCompareMRegister);
  AddTwoLines(cmpManual, panelSorvikSkinCompareMRegister, "Try to make the best possible match",
              "between the model and the reference.");
  cmpManual->addWidget(
      NewPicture(panelSorvikSkinCompareMRegister, "ImageCompareManual", "images/BrenmarkCompare/ManualAlign.bmp"));
  BtnSorvikSkinCompareReset = NewButton(panelSorvikSkinCompareMRegister, "BtnSorvikSkinCompareReset", "Reset", "");
  cmpManual->addWidget(BtnSorvikSkinCompareReset);
  cmpManual->addWidget(spaceball(panelSorvikSkinCompareMRegister, "RadioSorvikSkinMoveModel", "RadioSorvikSkinMoveView",
                                 RadioSorvikSkinMoveModel, RadioSorvikSkinMoveView));
  frame->addWidget(panelSorvikSkinCompareMRegister);
  connect(BtnSorvikSkinCompareReset, &QPushButton::clicked, this, [this] { BtnSorvikSkinCompareResetClick(); });
  connect(RadioSorvikSkinMoveModel, &QRadioButton::clicked, this, [this] { SetRightMouseBtnDown(false); });
  connect(RadioSorvikSkinMoveView, &QRadioButton::clicked, this, [this] { SetRightMouseBtnDown(true); });

  // Last-compare edition: automatic alignment.
  PanelSorvikSkinCompareARegister = OTransformFeatureFormToolsNewEditionPanel(this, "PanelSorvikSkinCompareARegister");
  auto* cmpAuto = new QGridLayout(PanelSorvikSkinCompareARegister);
  QWidget* c = PanelSorvikSkinCompareARegister;
  cmpAuto->addWidget(NewLabel(c, "", "Automatic alignment based on the"), 0, 0, 1, 3);
  cmpAuto->addWidget(NewLabel(c, "", "selected areas."), 1, 0, 1, 3);
  cmpAuto->addWidget(NewPicture(c, "ImageCompareAuto", "images/BrenmarkCompare/AutoAlign.bmp"), 2, 0, 1, 3);
  CheckBoxSorvikSkinCompareICP = NewCheckBox(c, "CheckBoxSorvikSkinCompareICP", "ICP", true);
  // Hidden but still needed: SetupForEdition sets it from the transform type, and its handler
  // reads it.
  CheckBoxSorvikSkinCompareICP->hide();
  cmpAuto->addWidget(NewLabel(c, "", "Iterations:"), 3, 0);
  TrackBarSorvikSkinCompareIterations = NewTrackBar(c, "TrackBarSorvikSkinCompareIterations", 10, 100, 10, 50);
  cmpAuto->addWidget(TrackBarSorvikSkinCompareIterations, 3, 1, 1, 2);
  BtnSorvikSkinCompareApply = NewButton(c, "BtnSorvikSkinCompareApply", "Apply", "");
  checkboxSorvikSkinCompareSkip = NewCheckBox(c, "checkboxSorvikSkinCompareSkip", "Skip", false);
  BtnSorvikSkinCompareSave = NewButton(c, "BtnSorvikSkinCompareSave", "Save model", "");
  cmpAuto->addWidget(BtnSorvikSkinCompareApply, 4, 0);
  cmpAuto->addWidget(checkboxSorvikSkinCompareSkip, 4, 1);
  cmpAuto->addWidget(BtnSorvikSkinCompareSave, 4, 2);
  frame->addWidget(PanelSorvikSkinCompareARegister);
  connect(CheckBoxSorvikSkinCompareICP, &QCheckBox::clicked, this, [this] { CheckBoxSorvikSkinCompareICPClick(); });
  connect(TrackBarSorvikSkinCompareIterations, &QSlider::valueChanged, this,
          [this] { TrackBarSorvikSkinCompareIterationsChange(); });
  connect(BtnSorvikSkinCompareApply, &QPushButton::clicked, this, [this] { BtnSorvikSkinCompareApplyClick(); });
  connect(BtnSorvikSkinCompareSave, &QPushButton::clicked, this, [this] { BtnSorvikSkinCompareSaveClick(); });
}

QWidget* TOTransformFeatureForm::ShownAlignmentPanel() const { return FAlignmentPanel; }

// Shows one alignment panel and hides the others; null hides them all and brings the normal tabs
// and buttons back.
void TOTransformFeatureForm::ShowAlignmentPanel(QWidget* panel) {
  for (QWidget* p : {PanelEKSkinVerifyMRegister, PanelEKSkinVerifyARegister, panelSorvikSkinCompareMRegister,
                     PanelSorvikSkinCompareARegister, PanelLast})
    p->setVisible(p == panel);
  FAlignmentPanel = panel;
  // A panel is the whole client: the tabs and the buttons give way to it.
  TC1->setVisible(!panel);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(!panel);
  // The layout is brought up to date before the form is resized. SetupForEdition uses the
  // resulting height to place the form.
  if (layout()) layout()->activate();
  adjustSize();
}

// Picks the panel by edition and by which registered form is the active one, then copies the
// operation's settings into the panel's controls. The normal tabs remain when nothing matches. It
// has to run again when the active form changes, since the choice is made only here.
void TOTransformFeatureForm::SetupForEdition() {
  const int32_t edition = GlobalMordanaProperty().Edition;
  const TTransformAlignmentForms& forms = TransformAlignmentFormsFor(FAssemblyForm);
  const IFeatureEditor* active = FAssemblyForm ? FAssemblyForm->GetActiveFeatureForm() : nullptr;
  QWidget* panel = nullptr;
  // The registered forms may still be null, so a missing active form has to be ruled out first;
  // null would otherwise match an unregistered entry.
  if (OTransformFeatureFormToolsIsNormalUser() && active) {
    if (edition == kQAEdition && active == forms.QAManual) panel = PanelEKSkinVerifyMRegister;
    if (edition == kQAEdition && active == forms.QAAutomatic) panel = PanelEKSkinVerifyARegister;
    if (edition == kCompareEdition && active == forms.CompareManual) panel = panelSorvikSkinCompareMRegister;
    if (edition == kCompareEdition && active == forms.CompareAutomatic) panel = PanelSorvikSkinCompareARegister;
  }
  // Tested last and without regard to the user level, so the last alignment gets its panel for
  // other users as well.
  if (active && active == forms.LastAlignment && (edition == kLastScanEdition || edition == kLastModellingEdition))
    panel = PanelLast;
  ShowAlignmentPanel(panel);
  SetupShellRole(edition == kHearingShellEdition ? ShellRole() : TShellRole::srNone);
  const uint8_t type = FOperation.TypeIndex;
  if (panel == PanelEKSkinVerifyARegister) {
    BtnEKSkinApply->setEnabled(true);
    if (type == ttRegisterICP) CheckBoxEKSkinVerifyICP->setChecked(true);
    if (type == ttRegister) CheckBoxEKSkinVerifyICP->setChecked(false);
    // In this panel "Skip" is the fixed transform type. ICP is then cleared and disabled, as there
    // is no registration for it to refine.
    CheckBoxEKSkinSkip->setChecked(type == ttFixed);
    if (type == ttFixed) CheckBoxEKSkinVerifyICP->setChecked(false);
    CheckBoxEKSkinVerifyICP->setEnabled(type != ttFixed);
    {
      const QSignalBlocker block(PBEditOffsetReference);
      PBEditOffsetReference->SetValue(EditRegisterOffsetDist->GetValue());
    }
    PBEditOffsetReference->setEnabled(true);
    LabelOffsetReference->setEnabled(true);
    // Called by hand because setChecked doesn't trigger it. It sets the slider's upper limit,
    // which must happen before the value is set.
    if (type != ttFixed) CheckBoxEKSkinVerifyICPClick();
    // With ICP and 200 iterations the limit is already 250 and the value fits. Under the limit of
    // 100 the slider would stop at 100, and its change handler would write that back into the
    // edit.
    TrackBarEKSkinIterations->setValue(static_cast<int>(std::nearbyint(EditRegisterMaxIterations->GetValue())));
  } else if (panel == PanelSorvikSkinCompareARegister) {
    ShowProgressChart = false;
    ShowProgress = false;
    if (type == ttRegisterICP) CheckBoxSorvikSkinCompareICP->setChecked(true);
    if (type == ttRegister) CheckBoxSorvikSkinCompareICP->setChecked(false);
    BtnSorvikSkinCompareApply->setEnabled(true);
  }
  if (panel == PanelLast) {
    // The panel's height edits are filled from the general ones before the prompt is renewed.
    EditHeelHeight->SetValue(PBNumEdit2->GetValue());
    EditToeHeight->SetValue(PBNumEdit3->GetValue());
    UpdateAlignmentPrompt();
  }
  if ((edition == kCompareEdition || panel == PanelLast) && panel) {
    // Low in the document, just right of its feature tree.
    if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) {
      const TPoint origin = document->ClientToScreen({0, 0});
      TPoint viewport{0, 0};
      document->GetViewportSize(viewport);
      // The form's height is already the fitted one here. With the document's origin at (100,50),
      // a viewport 800 high and a form 200 high, the form goes to x 160 and y 50 + 800 - 200 + 30
      // = 680.
      move(origin.X + 60, origin.Y + viewport.Y - height() + 30);
    }
  }
}

void TOTransformFeatureForm::RadioGroupSpaceballActionClick() {
  SetRightMouseBtnDown(RadioEKSkinMoveView->isChecked());
}

void TOTransformFeatureForm::BtnEKSkinFastAlignClick() {
  // The hook is optional and runs first. The form's own pose then returns to identity, and the
  // rebuild starts from whatever the hook has set up.
  if (const auto& fast = TransformAlignmentFormsFor(FAssemblyForm).QAFastAlign) fast();
  FOperation.CurrentMatrix = IdentityMatrix4x4f;
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::BtnEKSkinResetClick() {
  if (const auto& reset = TransformAlignmentFormsFor(FAssemblyForm).QAResetPreAlignment) reset();
  FOperation.CurrentMatrix = IdentityMatrix4x4f;
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::CheckBoxEKSkinVerifyICPClick() {
  const bool icp = CheckBoxEKSkinVerifyICP->isChecked();
  SelectTransformType(icp ? ttRegisterICP : ttRegister);
  // ICP allows up to 250 iterations, plain registration 100. The ticks divide the range into ten:
  // (250 - 10) / 10 = 24 and (100 - 10) / 10 = 9. Going back to 100 cuts a higher slider value
  // down, and that reaches the iterations edit through the change handler.
  TrackBarEKSkinIterations->setMaximum(icp ? 250 : 100);
  TrackBarEKSkinIterations->setTickInterval(static_cast<int>(
      std::nearbyint((TrackBarEKSkinIterations->maximum() - TrackBarEKSkinIterations->minimum()) / 10.0)));
  BtnEKSkinApply->setEnabled(true);
  BtnApply->setEnabled(true);
}

void TOTransformFeatureForm::TrackBarEKSkinIterationsChange() {
  const int position = TrackBarEKSkinIterations->value();
  // RegistrationInput reads only the edit, so the slider has to pass its position on to it.
  EditRegisterMaxIterations->SetValue(position);
  TrackBarEKSkinIterations->setToolTip(QStringLiteral("Applied iterations: %1").arg(position));
  BtnEKSkinApply->setEnabled(true);
  BtnApply->setEnabled(true);
}

// Skipping makes the transform fixed with an identity pose, which leaves the model where the input
// has it. Clearing the box returns to ICP, also when plain registration was selected before.
void TOTransformFeatureForm::CheckBoxEKSkinSkipClick() {
  if (CheckBoxEKSkinSkip->isChecked()) {
    SelectTransformType(ttFixed);
    FOperation.CurrentMatrix = IdentityMatrix4x4f;
    CheckBoxEKSkinVerifyICP->setChecked(false);
    CheckBoxEKSkinVerifyICP->setEnabled(false);
  } else {
    SelectTransformType(ttRegisterICP);
    CheckBoxEKSkinVerifyICP->setChecked(true);
    CheckBoxEKSkinVerifyICP->setEnabled(true);
  }
  BtnEKSkinApply->setEnabled(true);
  BtnApply->setEnabled(true);
}

void TOTransformFeatureForm::PBEditOffsetReferenceChange() {
  // The panel's edit mirrors the one on the tabs, which is hidden here but is the one
  // RegistrationInput reads.
  EditRegisterOffsetDist->SetValue(PBEditOffsetReference->GetValue());
  BtnEKSkinApply->setEnabled(true);
  BtnApply->setEnabled(true);
}

void TOTransformFeatureForm::BtnAlignApplyClick() {
  // Apply runs first, then the buttons go grey until a control of the panel changes and enables
  // them again. The compare panel's button is included because its Apply comes through here.
  BtnApplyClick();
  for (QPushButton* b : {BtnEKSkinApply, BtnApply, BtnSorvikSkinCompareApply}) b->setEnabled(false);
}

void TOTransformFeatureForm::BtnSorvikSkinCompareApplyClick() {
  // This Apply alone goes on from the last result; every other rebuild
  // registers from the input as it stands. The pose is taken before
  // Apply's edits overwrite the matrix.
  FRegisterStart = FOperation.CurrentMatrix;
  // Clears the start pose when Apply is done, also after a throw. RegistrationInput copies this
  // optional, so a pose left in it would become the start of the next ordinary rebuild.
  struct TReset {
    std::optional<TMatrix4x4f>& Start;
    ~TReset() { Start.reset(); }
  } reset{FRegisterStart};
  BtnAlignApplyClick();
}

void TOTransformFeatureForm::CheckBoxSorvikSkinCompareICPClick() {
  // The rebuild reads the combo: the registration changes while the type
  // and the panels stay.
  const QSignalBlocker block(ComboBoxType);
  ComboBoxType->setCurrentIndex(CheckBoxSorvikSkinCompareICP->isChecked() ? ttRegisterICP : ttRegister);
  BtnSorvikSkinCompareApply->setEnabled(true);
}

void TOTransformFeatureForm::TrackBarSorvikSkinCompareIterationsChange() {
  // The position goes into the edit that RegistrationInput reads. The registration itself waits
  // for Apply, which is enabled for it.
  const int position = TrackBarSorvikSkinCompareIterations->value();
  EditRegisterMaxIterations->SetValue(position);
  TrackBarSorvikSkinCompareIterations->setToolTip(QString::number(position));
  BtnSorvikSkinCompareApply->setEnabled(true);
}

void TOTransformFeatureForm::BtnSorvikSkinCompareResetClick() {
  // Returns only this form's pose to identity; there is no pre-alignment hook here, unlike in the
  // QA panel's reset.
  FOperation.CurrentMatrix = IdentityMatrix4x4f;
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Writes a scaled copy of the output model as STL. Without a model or a name it returns silently;
// a wrong extension is reported to the user.
void TOTransformFeatureForm::SaveAlignedModel(const std::string& fileName) {
  if (!FOutputModel || fileName.empty()) return;
  const size_t dot = fileName.find_last_of('.');
  // Takes what follows the last dot, compared without regard to case: "part.stl" gives "STL" and
  // passes, while "part" gives an empty extension and is refused.
  std::string extension = dot == std::string::npos ? "" : fileName.substr(dot + 1);
  // The cast to unsigned char is required, since toupper is undefined for negative values and char
  // may be signed.
  for (char& ch : extension) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (extension != "STL") {
    ShowMessageWide("Error: File extension is not STL");
    return;
  }
  // The last system's lengths are fifths of a millimetre.
  TSysModel copy;
  copy.Assign(*FOutputModel);
  // The scale goes into the first three diagonal entries and the fourth stays 1, so a coordinate
  // of 2 is written as 10. Equal scaling on all axes doesn't turn the normals, which is why the
  // corner normals can be left alone.
  TMatrix4x4f scale = IdentityMatrix4x4f;
  for (int i = 0; i < 3; ++i) scale[i][i] = kSavedModelScale;
  copy.TransformBy(scale, /*TransformCornerNormals=*/false);
  TGauge* gauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
  copy.SaveToSTLFile(fileName, gauge);
  // The document's gauge is shared, so it is set back to zero once the file is written.
  if (gauge) gauge->SetProgress(0);
  ShowMessageWide("Aligned model saved to file");
}

void TOTransformFeatureForm::BtnSorvikSkinCompareSaveClick() {
  if (!FOutputModel) return;
  const QString name =
      QFileDialog::getSaveFileName(this, QString(), QStringLiteral("*.stl"), QStringLiteral("STL file (*.stl)"));
  // A cancelled dialog returns an empty name. The extension is checked in SaveAlignedModel, since
  // the user may type a name without one.
  if (name.isEmpty()) return;
  SaveAlignedModel(name.toStdString());
}

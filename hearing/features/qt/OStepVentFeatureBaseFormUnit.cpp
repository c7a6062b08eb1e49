/*
 * Lets the user choose a step vent, place it on a shell and drag it by handles, and draws shell
 * and vent in the view. The chosen type goes to the feature and to FHandles, which then turns
 * mouse rays into a placement: a press defines it or picks a handle, moves drag that handle and
 * the release lets go. Drawing and picking share FDisplayModel, a copy made on first need and
 * dropped when the form hides. A feature with a non-empty EditionKey switches to a reduced form
 * whose check box is remembered in the registry.
 */
#include "hearing/features/qt/OStepVentFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "features/LinkCandidate.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr uint32_t kStepVentShellColour = 0x808000;
constexpr uint8_t kStepVentShellTransparency = 200;
constexpr uint32_t kStepVentModelColour = 0x800000;
constexpr uint8_t kStepVentModelTransparency = 150;

// Read from the steady clock, which a change of the system time does not disturb. The value has no
// meaning as a date and serves for differences alone.
int64_t StepVentFormNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The type list, which tells when it opens and closes.
class TStepVentTypeCombo : public QComboBox {
 public:
  TStepVentTypeCombo(QWidget* parent, TOStepVentFeatureBaseForm& form) : QComboBox(parent), Form(form) {}
  // The form is told before the list opens and, in hidePopup, after it has closed, so the time it
  // stays suspended covers the whole time the list is up.
  void showPopup() override {
    Form.ComboBoxStepVentTypeDropDown();
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    Form.ComboBoxStepVentTypeCloseUp();
  }

 private:
  TOStepVentFeatureBaseForm& Form;
};

// A checkable button stays down and works as a mode, as Define does; Clear is a plain one-time
// button.
QToolButton* StepVentToolButton(QWidget* parent, const char* name, const char* text, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QString::fromLatin1(text));
  b->setCheckable(checkable);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// Shared by the reading in FormShow and the writing in ChBoxShowStepModelClick, so both meet at
// the same key.
std::string StepVentRegistryKey(const std::string& editionKey) { return "SOFTWARE\\Quorin\\" + editionKey; }

}  // namespace

TOStepVentFeatureBaseForm::TOStepVentFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Step vent"));
  SetHelpKeyword(this, QStringLiteral("!OStepVentFeature_FormCaption"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);

  GroupStepVent = NewGroup(ClientPanel, "GroupStepVent", "Step vent", "!OStepVentFeature_GroupStepVent");
  auto* grid = new QGridLayout(GroupStepVent);
  Label10 = NewLabel(GroupStepVent, "Label10", "Type:", "!Ostrava_SplineCut_LabelStepVentType");
  grid->addWidget(Label10, 0, 0);
  BtnOstravaStepVentDefine = StepVentToolButton(GroupStepVent, "BtnOstravaStepVentDefine", "Define", true);
  SetHelpKeyword(BtnOstravaStepVentDefine, QStringLiteral("!Ostrava_SplineCut_BtnDefine"));
  grid->addWidget(BtnOstravaStepVentDefine, 0, 1);
  BtnOstravaStepVentClear = StepVentToolButton(GroupStepVent, "BtnOstravaStepVentClear", "Clear", false);
  SetHelpKeyword(BtnOstravaStepVentClear, QStringLiteral("!Ostrava_SplineCut_BtnClearStepVent"));
  grid->addWidget(BtnOstravaStepVentClear, 0, 2);
  ComboBoxStepVentType = new TStepVentTypeCombo(GroupStepVent, *this);
  ComboBoxStepVentType->setObjectName(QStringLiteral("ComboBoxStepVentType"));
  // Qt shows this text while the current index is -1, which is how FormShow leaves a list with no
  // entries.
  ComboBoxStepVentType->setPlaceholderText(QStringLiteral("- None -"));
  ComboBoxStepVentType->setMinimumWidth(160);
  grid->addWidget(ComboBoxStepVentType, 1, 0, 1, 3);
  ChBoxShowStepModel = NewCheckBox(GroupStepVent, "ChBoxShowStepModel", "Show step model", true,
                                   "!Ostrava_SplineCut_ChBoxShowStepModel");
  grid->addWidget(ChBoxShowStepModel, 2, 0, 1, 3);
  client->addWidget(GroupStepVent);

  GroupLinks = NewGroup(ClientPanel, "GroupLinks", "Links", "!Mordana_Common_GroupLinks");
  auto* links = new QGridLayout(GroupLinks);
  LabelLink = NewLabel(GroupLinks, "LabelLink", "");
  links->addWidget(LabelLink, 0, 0);
  BtnAddBasisModelLink = NewButton(GroupLinks, "BtnAddBasisModelLink", "Add", nullptr);
  links->addWidget(BtnAddBasisModelLink, 0, 1);
  client->addWidget(GroupLinks);
  client->addStretch(1);
  FitGroups({GroupStepVent, GroupLinks}, [this] { GroupCollapse(); });

  TimerSortTriangles = new QTimer(this);
  TimerSortTriangles->setObjectName(QStringLiteral("TimerSortTriangles"));
  // Fires once for each start, with the same interval that OpenGLDraw uses to space out its
  // sorting.
  TimerSortTriangles->setSingleShot(true);
  TimerSortTriangles->setInterval(kSortIntervalMs);
  connect(TimerSortTriangles, &QTimer::timeout, this, [this] { TimerSortTrianglesTimer(); });

  FHandles.HandleSize = 0.1f;
  FHandles.ArmLength = 2.0f;
  // Define gets no click handler, as its checked state is simply read at the next mouse press in
  // the view.
  connect(BtnOstravaStepVentClear, &QToolButton::clicked, this, [this] { BtnOstravaStepVentClearClick(); });
  connect(ChBoxShowStepModel, &QCheckBox::clicked, this, [this] { ChBoxShowStepModelClick(); });
  connect(ComboBoxStepVentType, QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { ComboBoxStepVentTypeChange(); });
  connect(BtnAddBasisModelLink, &QPushButton::clicked, this, [this] { BtnAddBasisModelLinkClick(); });
}

TOStepVentFeatureBaseForm::~TOStepVentFeatureBaseForm() = default;

TOStepVentFeature* TOStepVentFeatureBaseForm::Feature() const { return dynamic_cast<TOStepVentFeature*>(GetFeature()); }

// False without a feature too, so the full form is the fallback.
bool TOStepVentFeatureBaseForm::InShellEdition() const {
  TOStepVentFeature* f = Feature();
  return f && !f->EditionKey.empty();
}

void TOStepVentFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Copies the input model or, lacking one, the output, so that colouring and sorting do not touch
// the feature's own mesh. The copy is made once and does not follow later rebuilds. The result is
// null without a feature or a source model.
TSysModel* TOStepVentFeatureBaseForm::EnsureDisplayModel() {
  if (FDisplayModel) return FDisplayModel.get();
  TOStepVentFeature* f = Feature();
  if (!f) return nullptr;
  TSysModel* source = f->GetInputModel() ? f->GetInputModel() : f->OutputMesh();
  if (!source) return nullptr;
  FDisplayModel = std::make_unique<TSysModel>();
  FDisplayModel->Assign(*source);
  FDisplayModel->Color = kStepVentShellColour;
  FDisplayModel->TransparencyLevel = kStepVentShellTransparency;
  FDisplayModel->RenderInvalid = 1;
  return FDisplayModel.get();
}

// The caption starts empty, so a link that is missing clears the name shown before.
void TOStepVentFeatureBaseForm::ShowLinkCaption() {
  TOStepVentFeature* f = Feature();
  std::string name;
  if (f && f->GetFilletLink() && FAssemblyForm) FAssemblyForm->GetFeatureName(f->GetFilletLink(), name);
  LabelLink->setText(QString::fromStdString(name));
}

void TOStepVentFeatureBaseForm::FeatureFormShown() {
  TOFeatureBaseForm::FeatureFormShown();
  if (!InShellEdition()) ShowLinkCaption();
}

void TOStepVentFeatureBaseForm::FormShow() {
  // The theme is applied once in the life of the form, at the first showing that has an assembly
  // form.
  if (!FThemeApplied && FAssemblyForm) {
    FAssemblyForm->ApplyTheme(AsObject());
    FThemeApplied = true;
  }
  TOFeatureBaseForm::FormShow();
  TOStepVentFeature* f = Feature();
  if (!f) return;
  if (InShellEdition()) {
    BtnOK->setVisible(false);
    BtnCancel->setVisible(false);
    GroupLinks->setVisible(false);
    TRegistry registry;
    // Opened read-only, so showing the form creates no key. A missing key or value leaves the box
    // as it was.
    if (registry.OpenKeyReadOnly(StepVentRegistryKey(f->EditionKey)) && registry.ValueExists(kShowStepVentModelValue)) {
      // Setting the state fires no click.
      try {
        ChBoxShowStepModel->setChecked(registry.ReadBool(kShowStepVentModelValue));
      } catch (const ERegistryException&) {
        // A value that is no flag keeps the box as it is.
      }
    }
  } else {
    ShowLinkCaption();
  }
  // The opening rebuild shows the shell without the cut.
  f->Editing = true;
  f->Rebuild();
  f->Editing = false;
  if (f->GetFilletLink()) f->ComputeFilletFrame();
  // Comes after the rebuild because, without an input model, the copy is taken from the output.
  EnsureDisplayModel();
  f->ForgetOfferedStepVents();
  const auto& offered = f->GetOfferedStepVents();
  {
    // Clearing and filling the list changes its current index, and the blocker keeps those changes
    // from being signalled.
    const QSignalBlocker block(ComboBoxStepVentType);
    ComboBoxStepVentType->clear();
    for (const auto& entry : offered) ComboBoxStepVentType->addItem(QString::fromStdString(entry.first));
    const int32_t index = f->IndexOfOffered(f->GetStepVentID());
    // An empty list gives -1, a known ID its own row, and an ID that is not found the first row.
    // With three entries, a match at 2 selects 2 and a result of -1 selects 0.
    ComboBoxStepVentType->setCurrentIndex(offered.empty() ? -1 : (index >= 0 ? index : 0));
  }
  // The combo box signals only choices made by the user, so the type set above has to be passed on
  // by hand.
  ComboBoxStepVentTypeChange();
  if (!f->IsPlaced()) {
    // Without a placement the form starts in define mode, and the next left press on the shell can
    // place the vent.
    BtnOstravaStepVentDefine->setChecked(true);
  } else if (ComboBoxStepVentType->currentIndex() >= 0 && f->GetPlacedModel()) {
    // Only handles just placed from the chosen step vent give the surface
    // point: without one (no materials file yet) they are stale, and the
    // placement stays as stored.
    FHandles.Reseat(*f, FDisplayModel.get());
  }
  FHandles.ActiveHandle = 0;
  GroupCollapse();
}

void TOStepVentFeatureBaseForm::FormHide() {
  TimerSortTriangles->stop();
  // Dropped so that the next showing copies the model as it is then.
  FDisplayModel.reset();
  TOFeatureBaseForm::FormHide();
}

void TOStepVentFeatureBaseForm::GroupCollapse() {
  if (!InShellEdition()) return;
  // The lower edge of the group is converted to form coordinates first, since its own position is
  // relative to a parent panel. An edge at 210 gives a form height of 247.
  const int bottom = GroupStepVent->mapTo(this, QPoint(0, GroupStepVent->height())).y();
  // The window system's caption is outside the form here: only the margin.
  resize(width(), bottom + 37);
}

void TOStepVentFeatureBaseForm::ComboBoxStepVentTypeChange() {
  TOStepVentFeature* f = Feature();
  const int index = ComboBoxStepVentType->currentIndex();
  if (!f || index < 0) return;
  const auto& offered = f->GetOfferedStepVents();
  // An index past the offered entries or an entry without a step vent ends here, before the
  // feature's ID is changed.
  if (index >= static_cast<int>(offered.size()) || !offered[static_cast<size_t>(index)].second) return;
  const TStepVent& vent = *offered[static_cast<size_t>(index)].second;
  // The ID and the vent's data are set before the handles are computed, so the choice stands even
  // if that step throws.
  f->SetStepVentID(vent.ID);
  FHandles.TakeStepVent(vent);
  try {
    FHandles.UpdateHandles(*f, EnsureDisplayModel());
  } catch (const std::exception& e) {
    // A step vent without a model (its CAD file missing) shows no handles;
    // the rebuild reports it.
    f->ShowErrorText(e.what());
  }
  Redraw();
}

// Must stay paired with the resume in ComboBoxStepVentTypeCloseUp.
void TOStepVentFeatureBaseForm::ComboBoxStepVentTypeDropDown() { SuspendStayOnTop(); }

void TOStepVentFeatureBaseForm::ComboBoxStepVentTypeCloseUp() { ResumeStayOnTop(); }

void TOStepVentFeatureBaseForm::TimerSortTrianglesTimer() {
  TimerSortTriangles->stop();
  // By now the interval has passed, so the draw that follows takes the sorting branch in
  // OpenGLDraw.
  Redraw();
}

void TOStepVentFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TOStepVentFeature* f = Feature();
  if (button != mbLeft || !f || !FAssemblyForm || f->GetStepVentID().empty()) return;
  TSysModel* display = EnsureDisplayModel();
  FHandles.ActiveHandle = 0;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, display, x, y);
  // A squared length under 0.01 means a vector shorter than 0.1, taken as no direction set yet: a
  // zero vector passes, a unit vector with 1 does not. An existing placement is therefore not
  // defined anew, even with the button down.
  if (BtnOstravaStepVentDefine->isChecked() && VectorSqrLength3f(f->vnStepVentSel) < 0.01f) {
    try {
      // On a failed attempt the method returns with Define still down, so the user can simply
      // press at another point.
      if (!FHandles.Define(*f, display, origin, direction)) return;
    } catch (const std::exception& e) {
      f->ShowErrorText(e.what());
      return;
    }
  } else if (f->GetPlacedModel() && f->GetPlacedModel()->Facets.Count > 0) {
    // Sets no placement; it decides which handle the following moves will drag.
    FHandles.PickHandle(origin, direction);
  }
  BtnOstravaStepVentDefine->setChecked(false);
  FAssemblyForm->InvalidateView();
}

bool TOStepVentFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOStepVentFeature* f = Feature();
  // Without the left button or a picked handle the move belongs to the base class, which keeps its
  // usual handling.
  if (!shift.Contains(ssLeft) || FHandles.ActiveHandle == 0 || !f || !FAssemblyForm)
    return TOFeatureBaseForm::UserMouseMove(shift, x, y);
  TSysModel* display = EnsureDisplayModel();
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, display, x, y);
  // A drag that changes nothing reports false and saves the redraw. The move still counts as
  // handled.
  if (FHandles.Drag(*f, display, origin, direction)) Redraw();
  return true;
}

void TOStepVentFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  // Later moves go to the base class again, as no handle is active.
  if (button == mbLeft) FHandles.ActiveHandle = 0;
}

void TOStepVentFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOStepVentFeature* f = Feature();
  if (!f) return;
  // Mode 0 draws the handles alone; other modes go on to the see-through bodies below.
  if (mode == 0) {
    glEnable(GL_LIGHTING);
    FHandles.DrawHandles(*f);
    return;
  }
  TVector3f viewDirection{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
  TSysModel* placed = f->GetPlacedModel();
  const int64_t now = StepVentFormNowMs();
  // See-through facets have to be drawn in depth order for the view direction, but sorting at each
  // draw would be slow. A draw that comes too soon uses the old order and starts the timer, whose
  // redraw sorts once the view has come to rest.
  if (now - FLastSortMs >= kSortIntervalMs) {
    if (FDisplayModel) FDisplayModel->SortFacetsByDepth(viewDirection);
    if (placed) placed->SortFacetsByDepth(viewDirection);
    // The running timer is left alone in the other branch, because starting it again would push
    // the sorting back with each new draw.
    FLastSortMs = now;
  } else if (!TimerSortTriangles->isActive()) {
    TimerSortTriangles->start();
  }
  if (!f->IsPlaced()) return;
  // With culling off the far walls also show through the transparent near ones.
  glDisable(GL_CULL_FACE);
  // The shell shows after Apply has set FShowShell and until Clear resets it.
  if (FShowShell && FDisplayModel)
    DrawSysModel(FDisplayModel.get(), viewDirection, 1, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  if (ChBoxShowStepModel->isChecked() && placed && placed->Facets.Count > 0) {
    // Set at each draw, so a newly placed model needs no colouring anywhere else.
    placed->Color = kStepVentModelColour;
    placed->TransparencyLevel = kStepVentModelTransparency;
    DrawSysModel(placed, viewDirection, 1, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  }
  // Lit lines would take their shade from normals, so they are drawn in plain colour and lighting
  // is switched on again for what follows.
  glDisable(GL_LIGHTING);
  FHandles.DrawCollisionLines();
  glEnable(GL_LIGHTING);
}

void TOStepVentFeatureBaseForm::ChBoxShowStepModelClick() {
  Redraw();
  TOStepVentFeature* f = Feature();
  // The redraw above serves both forms, but the state is stored only where an edition key names
  // the place for it.
  if (!f || f->EditionKey.empty()) return;
  TRegistry registry;
  try {
    if (registry.OpenKey(StepVentRegistryKey(f->EditionKey), /*canCreate=*/true))
      registry.WriteBool(kShowStepVentModelValue, ChBoxShowStepModel->isChecked());
  } catch (const ERegistryException& e) {
    f->ShowErrorText(e.what());
  }
}

void TOStepVentFeatureBaseForm::BtnOstravaStepVentClearClick() {
  if (TOStepVentFeature* f = Feature()) f->ClearStepVent();
  // Hides the shell copy until the next Apply.
  FShowShell = false;
  Redraw();
}

void TOStepVentFeatureBaseForm::BtnApplyClick() {
  // Made before the base class applies, so a copy that has to come from the output is taken before
  // that step can change it.
  EnsureDisplayModel();
  TOFeatureBaseForm::BtnApplyClick();
  FShowShell = true;
  Redraw();
}

void TOStepVentFeatureBaseForm::BtnAddBasisModelLinkClick() {
  TOStepVentFeature* f = Feature();
  if (!f) return;
  // A candidate that is missing or no fillet feature leaves the present link in place, and the
  // caption then shows that link again.
  if (auto* fillet = dynamic_cast<TOFilletFeature*>(GetFeatureLinkCandidate(FAssemblyForm))) f->SetFilletLink(fillet);
  ShowLinkCaption();
}

// The factory is found by this text, so it has to match the name under which the editor is asked
// for.
void RegisterStepVentEditor() {
  RegisterFeatureEditorClass("TOStepVentFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOStepVentFeatureBaseForm>(document);
                             });
}

namespace {
// Runs the registration while the program loads, before any editor can be requested from main.
const bool kStepVentEditorRegistered = (RegisterStepVentEditor(), true);
}  // namespace

/*
 * Puts a short panel in front of the hidden base editor: a choice in ComboBoxName is written into
 * the base's edits, the fitting feature, the order and the skin's wax-trap items, and then
 * everything is applied in one go. ApplyFitting is the common end of that path: the base rebuilds
 * the fitting, the wax trap is moved to it and the shell copy is made anew. Skin items are looked
 * up by name at each use and may be absent, so their users test for null. From FormShow to
 * FormHide the form keeps a shell copy and remembers the node it hid; FormHide gives both up.
 */
#include "hearing/shell/qt/OTipFittingsOstravaFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "editing/OTransformationFeatureUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kTipOstravaGap = 5;
constexpr int kTipOstravaBottom = 35;
// Slider positions 0 to 10 times this step give transparency levels 0 to 100, which fit the
// uint8_t they are cast to.
constexpr int kTipOstravaTransparencyStep = 10;
constexpr int kTipOstravaWidth = 200;

// Sets a flag for the length of a scope and puts back the value found, not false, so a guard
// inside another one leaves the outer one in force.
struct TTipOstravaFlagGuard {
  explicit TTipOstravaFlagGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TTipOstravaFlagGuard() { Flag = Saved; }
  bool& Flag;
  bool Saved;
};

}  // namespace

TOTipFittingsOstravaForm::TOTipFittingsOstravaForm(TComponent* owner, QWidget* window)
    : TOTipFittingsFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("OTipFittingsOstravaForm"));
  SetHelpKeyword(this, QStringLiteral("!Ostrava_TransducerExit_Caption"));
  // The base's controls stay, hidden: the panel drives them.
  TvoGroup* baseSettings = TOTipFittingsFeatureBaseForm::GroupSettings;
  // The panel's own group is created under the name GroupSettings further down, so the base's
  // group gets another object name and the two stay distinct.
  baseSettings->setObjectName(QStringLiteral("GroupTipFittingsSettings"));
  for (QWidget* w : {static_cast<QWidget*>(baseSettings), static_cast<QWidget*>(BtnOK),
                     static_cast<QWidget*>(BtnCancel), static_cast<QWidget*>(BtnApply)})
    if (w) w->hide();

  PanelEKSkin = new TOTipFittingsOstravaPanel(ClientPanel);
  PanelEKSkin->setObjectName(QStringLiteral("PanelEKSkin"));
  PanelEKSkin->setMinimumWidth(kTipOstravaWidth);
  auto* panel = new QVBoxLayout(PanelEKSkin);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(kTipOstravaGap);
  BtnEKSkinClear = NewButton(PanelEKSkin, "BtnEKSkinClear", "&Clear", "!Ostrava_TransducerExit_BtnClear");
  GroupMain = NewGroup(PanelEKSkin, "GroupMain", "Settings", "!Ostrava_TransducerExit_GroupSettings");
  auto* main = new QVBoxLayout(GroupMain);
  main->addWidget(NewLabel(GroupMain, "LabelName", "Name", "!Mordana_OTransducerExitSkinForm_Name"));
  ComboBoxName = new QComboBox(GroupMain);
  ComboBoxName->setObjectName(QStringLiteral("ComboBoxName"));
  main->addWidget(ComboBoxName);
  panel->addWidget(GroupMain);
  GroupSettings = NewGroup(PanelEKSkin, "GroupSettings", "Advanced", "!Ostrava_TransducerExit_GroupAdvanced");
  auto* advanced = new QVBoxLayout(GroupSettings);
  advanced->addWidget(
      NewLabel(GroupSettings, "LabelTransparency", "Transparency", "!Ostrava_TransducerExit_LabelTransparency"));
  TBEKSkinTransparency = NewTrackBar(GroupSettings, "TBEKSkinTransparency", 0, 10, 1, 5);
  advanced->addWidget(TBEKSkinTransparency);
  panel->addWidget(GroupSettings);
  panel->addWidget(BtnEKSkinClear);
  panel->addStretch(1);
  // Index 0 puts the panel ahead of whatever the client panel already holds. With another kind of
  // layout the cast gives null and the panel is not inserted.
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, PanelEKSkin);
  FitGroups({GroupMain, GroupSettings}, [this] { GroupMainCollapse(); });

  // Qt emits activated for a choice by the user and not for setCurrentIndex, so filling the list
  // does not apply a guard.
  connect(ComboBoxName, &QComboBox::activated, this, [this] { ComboBoxNameChange(); });
  // valueChanged also fires for setValue, so the flag keeps GetSettingsFromFeature from writing
  // the rounded slider position back to the models.
  connect(TBEKSkinTransparency, &QSlider::valueChanged, this, [this] {
    if (!FLoadingSettings) TBEKSkinTransparencyChange();
  });
  connect(BtnEKSkinClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  GroupMainCollapse();
}

TOTipFittingsOstravaForm::~TOTipFittingsOstravaForm() = default;

// ---- The skin

TFeatureTreeItem* TOTipFittingsOstravaForm::SkinItem(const char* nodeName) const {
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  return skin ? skin->NamedItem(nodeName) : nullptr;
}

template <class T>
T* TOTipFittingsOstravaForm::SkinFeature(const char* nodeName) const {
  // The cast gives null both for a node without data and for one of another class, so a caller
  // needs a single test.
  TFeatureTreeItem* item = SkinItem(nodeName);
  return item ? dynamic_cast<T*>(item->GetData()) : nullptr;
}

TOTipFittingsFeature* TOTipFittingsOstravaForm::TipFeature() const {
  if (auto* tip = SkinFeature<TOTipFittingsFeature>(kTransducerExitNode)) return tip;
  return Feature();
}

TPModelFeature* TOTipFittingsOstravaForm::NextModelNode() const {
  TOTipFittingsFeature* f = Feature();
  if (!f || !FAssemblyForm) return nullptr;
  // A feature that is not in the tree has a negative index; without the test the walk would start
  // at the top of the tree and could return an unrelated model.
  const int32_t own = FAssemblyForm->GetFeatureIndex(f);
  if (own < 0) return nullptr;
  for (int32_t i = own + 1;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    // The first index without an item counts as the end of the tree and is what ends the loop when
    // no model node follows.
    if (!item) return nullptr;
    if (auto* node = dynamic_cast<TPModelFeature*>(item->GetData())) return node;
  }
}

// ---- The wax guards

TWaxGuard* TOTipFittingsOstravaForm::WaxGuardAt(int32_t index) const {
  // Entries carry the guard's address as a number; the list does not own the guards and has to be
  // filled again when they are replaced. An empty list has current index -1, which gives null
  // here.
  if (index < 0 || index >= ComboBoxName->count()) return nullptr;
  return reinterpret_cast<TWaxGuard*>(ComboBoxName->itemData(index).value<quintptr>());
}

void TOTipFittingsOstravaForm::FillWaxGuardList() {
  TTipOstravaFlagGuard filling(FFillingList);
  const QSignalBlocker quiet(ComboBoxName);
  ComboBoxName->clear();
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  THearingInstrumentMaterialsFile* materials = skin ? skin->GetMaterialsFile() : nullptr;
  THNItem_Ear* ear = skin ? skin->GetOrderEar() : nullptr;
  // Without skin, materials or order the list stays empty, and ComboBoxNameChange then takes its
  // branch for no guard.
  if (!materials || !ear) return;
  int32_t selected = -1;
  TWaxGuards& guards = *materials->GetWaxGuards();
  for (int32_t i = 0; i < guards.Count(); ++i) {
    TWaxGuard* w = guards.Items(i);
    if (!w || !w->GetRestriction()->IsSatisfied(*ear, *materials)) continue;
    // An inactive guard stays on offer when the order already names it, so opening the editor does
    // not hide the order's present choice.
    if (!w->Active && w->ID != ear->WaxID) continue;
    ComboBoxName->addItem(QString::fromStdString(w->Name), QVariant::fromValue(reinterpret_cast<quintptr>(w)));
    // The entry's position is taken from the combo box, not from i, because skipped guards leave
    // no entry: with guard 1 rejected, guard 2 sits at entry 1. An order without a wax ID matches
    // no guard.
    if (!ear->WaxID.empty() && w->ID == ear->WaxID) selected = ComboBoxName->count() - 1;
  }
  // This sets what the box shows; sizes, files and the order's wax ID change in
  // ComboBoxNameChange.
  if (ComboBoxName->count() > 0) ComboBoxName->setCurrentIndex(selected >= 0 ? selected : 0);
}

void TOTipFittingsOstravaForm::ApplyDefaults() {
  // The four values go in as one change under the loading flag; the caller applies them at its
  // end.
  TTipOstravaFlagGuard loading(FLoadingSettings);
  EditInnerDiameter->SetValue(2.2);
  EditOuterDiameter->SetValue(3.2);
  EditDepth->SetValue(2.0);
  ChBoxFillTip->setChecked(false);
}

void TOTipFittingsOstravaForm::ComboBoxNameChange() {
  TWaxGuard* guard = WaxGuardAt(ComboBoxName->currentIndex());
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  THNItem_Ear* ear = skin ? skin->GetOrderEar() : nullptr;
  TOTipFittingsFeature* tip = TipFeature();
  if (guard) {
    {
      // The flag is held for the edits alone and released before the files are set and the fitting
      // is applied.
      TTipOstravaFlagGuard loading(FLoadingSettings);
      EditInnerDiameter->SetValue(guard->GetInnerDiameter());
      EditOuterDiameter->SetValue(guard->GetOuterDiameter());
      EditDepth->SetValue(guard->GetHeight());
      ChBoxFillTip->setChecked(guard->FillTip);
    }
    SetTransducerExitFiles(guard->InnerModel, guard->OuterModel);
    if (tip) tip->SetMaxTilt(static_cast<float>(guard->MaxTilt));
    // The order keeps the choice, and FillWaxGuardList selects it again the next time the form
    // shows.
    if (ear) ear->WaxID = guard->ID;
  } else {
    ApplyDefaults();
    SetTransducerExitFiles(std::string(), std::string());
    if (tip) tip->SetMaxTilt(0);
    if (ear) ear->WaxID.clear();
  }
  UpdateGUIState();

  auto* file = SkinFeature<TSFileFeatureForm>(kFileWaxTrapNode);
  TFeatureTreeItem* transformItem = SkinItem(kWaxTrapTransformationNode);
  const std::string waxFile = guard ? guard->FileName : std::string();
  if (!waxFile.empty()) {
    // The file is loaded again if its name differs or the node is not built, so choosing the same
    // guard twice does not reload a model that is already there.
    if (file && (file->GetFileName() != waxFile || file->GetState() != rsBuilt)) {
      file->SetFileName(waxFile);
      file->BtnOKClick();
    }
    // The transformation still holds the result for the previous model, so it is rebuilt after the
    // load. Its matrix follows in PlaceWaxTrap.
    if (transformItem && FAssemblyForm) FAssemblyForm->RebuildItem(transformItem);
  } else {
    // No wax trap: its file is named none (without loading) and the
    // placed model is emptied.
    if (file) file->SetFileName(std::string());
    if (auto* transform = transformItem ? dynamic_cast<TOFeature*>(transformItem->GetData()) : nullptr) {
      // Input and output are both emptied: ApplyFitting below rebuilds this item through
      // PlaceWaxTrap, and a model left in the input could be placed again.
      if (TSysModel* input = transform->GetInputModel()) input->Clear();
      if (auto* output = dynamic_cast<TSysModel*>(transform->GetOutputModel())) output->Clear();
    }
  }
  // The cast also takes a null skin and then gives null, so the block is skipped outside the
  // hearing-shell skin.
  if (auto* host = dynamic_cast<IHearingShellMaterialHost*>(skin)) {
    if (IHearingShellMaterialSelection* selection = host->GetMaterialSelection()) selection->ShowSelectionInView();
    host->SetButtonVisible(materialhost::kBtnViewWaxTrap, file && !file->GetFileName().empty());
  }
  // Comes last because it reads the edits and files set above and places the wax trap just loaded.
  ApplyFitting();
}

// ---- The wax trap and the shell copy

void TOTipFittingsOstravaForm::SetWaxTrapTransparency(int32_t level) {
  auto* node = SkinFeature<TPModelFeature>(kWaxTrapModelNode);
  if (TSysModel* model = node ? node->GetModel() : nullptr) {
    model->TransparencyLevel = static_cast<uint8_t>(level);
    model->RenderInvalid = 1;
  }
}

void TOTipFittingsOstravaForm::PlaceWaxTrap() {
  TOTipFittingsFeature* tip = TipFeature();
  auto* node = SkinFeature<TPModelFeature>(kWaxTrapModelNode);
  TFeatureTreeItem* transformItem = SkinItem(kWaxTrapTransformationNode);
  auto* transform = transformItem ? dynamic_cast<TOTransformationFeature*>(transformItem->GetData()) : nullptr;
  TMatrix4x4f placement{};
  // Without a placement the transformation keeps its old matrix; emptying the placed model is what
  // takes the wax trap out of the view.
  if (!tip || !tip->GetPlacementMatrix(placement)) {
    if (TSysModel* model = node ? node->GetModel() : nullptr) model->Clear();
    return;
  }
  if (transform) {
    // The matrix has to be set before the rebuild, which applies it. The transparency is set at
    // the end, on the model that the rebuild leaves.
    transform->SetMatrix(placement);
    if (FAssemblyForm) FAssemblyForm->RebuildItem(transformItem);
  }
  if (node) node->SetVisible(true);
  SetWaxTrapTransparency(kWaxTrapTransparency);
}

void TOTipFittingsOstravaForm::RebuildPreview() {
  TOTipFittingsFeature* f = Feature();
  // The list holds a plain pointer to the copy, so it is emptied before the copy can be freed.
  FPreviewList.Clear();
  if (!f) {
    FPreview.reset();
    return;
  }
  TSysModel* input = f->GetInputModel();
  auto* output = dynamic_cast<TSysModel*>(f->GetOutputModel());
  // An unbuilt feature shows its input, a built one its output, and a built one without an output
  // falls back to the input. With neither model the copy stays empty.
  TSysModel* source = input && f->GetState() != rsBuilt ? input : (output ? output : input);
  if (!FPreview) FPreview = std::make_unique<TSysModel>();
  FPreview->ClearMesh();
  if (source) FPreview->Assign(*source);
  auto* lock = SkinFeature<TSFileFeatureForm>(kFileLockNode);
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  if (skin && lock && lock->GetFileName().empty() && FPreview->Facets.Count > 0) {
    const TMatrix4x4f plane = skin->GetTopPlaneMatrix();
    // The matrix's second column is the plane's normal and its fourth a point on the plane. With
    // no rotation and a shift of (0, 0, 7) that gives normal (0, 1, 0) and point (0, 0, 7).
    // Normalizing takes out any scale.
    const TVector3f normal = VectorNormalize3f({plane[0][1], plane[1][1], plane[2][1]});
    const TVector3f point{plane[0][3], plane[1][3], plane[2][3]};
    TwyPlaneCutComponentA cut;
    cut.OModel = FPreview.get();
    cut.PlanePoint = point;
    cut.PlaneNormal = normal;
    // A failed cut leaves the copy whole, which is still worth showing.
    if (cut.Execute() >= 0) {
      // The cut leaves an open edge in the plane, so the hole is closed with the same point and
      // normal; other values would look for it elsewhere.
      TkuClosePlanarHoleComponentA close;
      close.OModel = FPreview.get();
      close.PlanePoint = point;
      close.PlaneNormal = normal;
      close.EdgeLengthStatistics = elsCalculatedValues;
      close.Execute();
    }
  }
  FPreview->TransparencyLevel = static_cast<uint8_t>(TBEKSkinTransparency->value() * kTipOstravaTransparencyStep);
  FPreview->RenderInvalid = 1;
  FPreviewList.Add(FPreview.get());
  // The copy stands in for the shell node while the editor shows.
  if (TPModelFeature* next = NextModelNode(); next && next->GetVisible()) {
    next->SetVisible(false);
    FHiddenNode = next;
  }
}

TFeatureModelList* TOTipFittingsOstravaForm::GetModelList() { return FPreview ? &FPreviewList : nullptr; }

void TOTipFittingsOstravaForm::OpenGLDraw(int32_t mode) {
  // Each model belongs to one drawing pass: a copy at level 50 is drawn in mode 1, one at level 0
  // in the other modes.
  if (FPreview && FPreview->Facets.Count > 0 && (FPreview->TransparencyLevel != 0) == (mode == 1)) {
    TVector3f viewDirection{0, 0, -1};
    if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
    if (mode == 1 && GlobalMordanaProperty().SortFacets) FPreview->SortFacetsByDepth(viewDirection);
    DrawSysModel(FPreview.get(), viewDirection, static_cast<uint8_t>(mode), /*Wireframe=*/false, 1, nullptr,
                 /*Lighting=*/true, 1.0f);
  }
  TOTipFittingsFeatureBaseForm::OpenGLDraw(mode);
}

void TOTipFittingsOstravaForm::TBEKSkinTransparencyChange() {
  TOTipFittingsFeature* f = Feature();
  const auto level = static_cast<uint8_t>(TBEKSkinTransparency->value() * kTipOstravaTransparencyStep);
  if (f) {
    // The input gets the level too, because GetSettingsFromFeature reads the slider position back
    // from it first.
    for (TSysModel* model : {dynamic_cast<TSysModel*>(f->GetOutputModel()), f->GetInputModel()}) {
      if (!model) continue;
      model->TransparencyLevel = level;
      model->RenderInvalid = 1;
    }
  }
  // The copy takes the new level directly, without a new cut. On the first show it does not exist
  // yet.
  if (FPreview) {
    FPreview->TransparencyLevel = level;
    FPreview->RenderInvalid = 1;
  }
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// ---- The editor

void TOTipFittingsOstravaForm::GetSettingsFromFeature() {
  TOTipFittingsFeatureBaseForm::GetSettingsFromFeature();
  TOTipFittingsFeature* f = Feature();
  if (!f) return;
  TTipOstravaFlagGuard loading(FLoadingSettings);
  TSysModel* model = f->GetInputModel();
  if (!model) model = dynamic_cast<TSysModel*>(f->GetOutputModel());
  // Integer division drops the remainder: level 47 gives position 4. The loading flag keeps the
  // slider from turning the 47 into 40 at this point.
  if (model) TBEKSkinTransparency->setValue(model->TransparencyLevel / kTipOstravaTransparencyStep);
}

void TOTipFittingsOstravaForm::ApplyFitting() {
  TOTipFittingsFeatureBaseForm::ApplyFitting();
  PlaceWaxTrap();
  RebuildPreview();
}

void TOTipFittingsOstravaForm::BtnApplyClick() {
  TOTipFittingsFeatureBaseForm::BtnApplyClick();
  PlaceWaxTrap();
  RebuildPreview();
}

void TOTipFittingsOstravaForm::MoveRay(const TVector3f& origin, const TVector3f& direction) {
  // Read before the base call, which may change the drag. During a drag the wax trap follows each
  // move, while the shell copy waits until the fitting is applied.
  const THandle dragged = Dragged();
  TOTipFittingsFeatureBaseForm::MoveRay(origin, direction);
  if (dragged != thNone) PlaceWaxTrap();
}

void TOTipFittingsOstravaForm::FormShow() {
  if (!FOstravaShownOnce) {
    FOstravaShownOnce = true;
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(PanelEKSkin);
    IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
    TjaOstravaCustomizationStepList* steps = skin ? skin->GetCustomizationStepList() : nullptr;
    TjaOstravaCustomizationStepTransducerExit* step = steps ? steps->GetTransducerExitStep() : nullptr;
    // Without a skin, a step list or the step, the advanced group starts folded.
    GroupSettings->SetCollapsed(!(step && step->ShowAdvanced));
  }
  TOTipFittingsFeatureBaseForm::FormShow();
  TOTipFittingsFeatureBaseForm::GroupSettings->hide();
  FillWaxGuardList();
  // The rebuild precedes the calls below, which read the fitting's placement and its output model.
  if (Feature()) RebuildFeature();
  TBEKSkinTransparencyChange();
  PlaceWaxTrap();
  RebuildPreview();
  GroupMainCollapse();
}

void TOTipFittingsOstravaForm::FormHide() {
  TOTipFittingsFeatureBaseForm::FormHide();
  // Undoes the level PlaceWaxTrap gave, so the wax trap is opaque outside the editor.
  SetWaxTrapTransparency(0);
  // The shell node shows again once its stand-in goes.
  if (FHiddenNode) FHiddenNode->SetVisible(true);
  FHiddenNode = nullptr;
  FPreviewList.Clear();
  FPreview.reset();
}

void TOTipFittingsOstravaForm::GroupMainCollapse() {
  // The layout settles the groups anew once the height changes: until the
  // height holds.
  for (int round = 0; round < 3; ++round) {
    if (layout()) layout()->activate();
    PanelEKSkin->layout()->activate();
    const int bottom = GroupSettings->y() + GroupSettings->height();
    const int top = PanelEKSkin->mapTo(this, QPoint(0, 0)).y();
    const int frame = frameGeometry().height() - geometry().height();
    const int wanted = top + bottom + frame + kTipOstravaBottom;
    // setFixedHeight sets the minimum as well, so a form that merely happens to have the right
    // height is still fixed once.
    if (height() == wanted && minimumHeight() == wanted) break;
    setFixedHeight(wanted);
  }
}

void RegisterTipFittingsOstravaEditor() {
  RegisterFeatureEditorClass("TOTipFittingsOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOTipFittingsOstravaForm>(document);
                             });
}

namespace {
// Initializing this constant at program start performs the registration; the comma expression just
// supplies a value to store.
const bool kOTipFittingsOstravaFormRegistered = (RegisterTipFittingsOstravaEditor(), true);
}  // namespace

/*
 * Runs the vent editor panel of the hearing-shell skin on top of a base form whose own controls
 * stay hidden. A change on the panel is copied to the matching base control and the base handler
 * is then called, so the feature is still written through the base class; values read from the
 * feature come back the other way under a flag or blocked signals. Apply, Clear and hiding the
 * form also rebuild the skin's vent nodes. A mesh of the feature's output, cut at the skin's top
 * plane, is drawn in place of the next model node while the form shows. A finished rebuild marks
 * that mesh stale, and the next matching draw pass cuts it again.
 */
#include "hearing/shell/qt/OVentFeatureOstravaFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/OVentOperationUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/shell/qt/OstravaCICVentWarningFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "view/ibRenderer.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kOstravaVentGap = 5;
constexpr int kOstravaVentBottom = 20;
constexpr int kOstravaVentTrackMax = 10;
// The least width in pixels; a group with a wider size hint widens the whole panel.
constexpr int kOstravaVentWidth = 220;

// Sets a flag for the length of a scope and puts back the value it had, not plain false. A guard
// nested in another therefore leaves the flag set until the outer one ends, and an early return or
// an exception still restores it. The flag is held by reference and must outlive the guard.
struct TOstravaVentFlagGuard {
  explicit TOstravaVentFlagGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TOstravaVentFlagGuard() { Flag = Saved; }
  bool& Flag;
  bool Saved;
};

// A box set without firing its click handler.
void OstravaVentSetChecked(QCheckBox* box, bool checked) {
  const QSignalBlocker quiet(box);
  box->setChecked(checked);
}

// The model a tree item shows: a model node's, an older model form's, or
// an operation's output.
TSysModel* ItemModel(TFeatureTreeItem* item) {
  // A null item gives null data, and a dynamic_cast of null is null, so both cases fall through to
  // the final return. An operation whose output is not a TSysModel also gives null, so callers
  // must test the result.
  TObject* data = item ? item->GetData() : nullptr;
  if (auto* node = dynamic_cast<TPModelFeature*>(data)) return node->GetModel();
  if (auto* form = dynamic_cast<IModelNodeForm*>(data)) return form->GetNodeModel();
  if (auto* operation = dynamic_cast<TOFeature*>(data)) return dynamic_cast<TSysModel*>(operation->GetOutputModel());
  return nullptr;
}

}  // namespace

TOVentFeatureOstravaForm::TOVentFeatureOstravaForm(TComponent* owner, QWidget* window)
    : TOVentFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("OVentFeatureOstravaForm"));
  setWindowTitle(QStringLiteral("Vent"));
  SetHelpKeyword(this, QStringLiteral("!Ostrava_Vent_Caption"));
  // The base's controls stay, hidden: the panel drives them.
  for (QWidget* w :
       {static_cast<QWidget*>(GroupVisualization), static_cast<QWidget*>(BtnOK), static_cast<QWidget*>(BtnCancel),
        static_cast<QWidget*>(GroupSettings), static_cast<QWidget*>(GroupLinks)})
    w->hide();
  BtnApply->setText(QStringLiteral("&Apply"));
  SetHelpKeyword(BtnApply, QStringLiteral("!Ostrava_Vent_BtnApply"));

  // The panel is placed by hand in GroupOstravaSettingsCollapse, not by a layout, so a control
  // added directly to it needs its own geometry there.
  FPanel = new QWidget(ClientPanel);
  FPanel->setObjectName(QStringLiteral("PanelEKSkin"));

  GroupOstravaSettings = NewGroup(FPanel, "GroupOstravaSettings", "Settings", "!Ostrava_Vent_GroupSettings");
  auto* settings = new QGridLayout(GroupOstravaSettings);
  LabelOstravaVentName = NewLabel(GroupOstravaSettings, "LabelOstravaVentName", "Name", "!Ostrava_Vent_LabelName");
  settings->addWidget(LabelOstravaVentName, 0, 0);
  ComboBoxOstravaVentName = new QComboBox(GroupOstravaSettings);
  ComboBoxOstravaVentName->setObjectName(QStringLiteral("ComboBoxOstravaVentName"));
  SetHelpKeyword(ComboBoxOstravaVentName, QStringLiteral("!Ostrava_Vent_ComboBoxVentName"));
  settings->addWidget(ComboBoxOstravaVentName, 0, 1);
  ChBoxEKFilletStart =
      NewCheckBox(GroupOstravaSettings, "ChBoxEKFilletStart", "Fillet Start", false, "!Ostrava_Vent_ChBoxFilletStart");
  ChBoxEKFilletEnd =
      NewCheckBox(GroupOstravaSettings, "ChBoxEKFilletEnd", "Fillet End", false, "!Ostrava_Vent_ChBoxFilletEnd");
  ChBoxEK3DStart = NewCheckBox(GroupOstravaSettings, "ChBoxEK3DStart", "3D Start", false, "!Ostrava_Vent_ChBox3DStart");
  ChBoxEK3DEnd = NewCheckBox(GroupOstravaSettings, "ChBoxEK3DEnd", "3D End", false, "!Ostrava_Vent_ChBox3DEnd");
  settings->addWidget(ChBoxEKFilletStart, 1, 0);
  settings->addWidget(ChBoxEKFilletEnd, 1, 1);
  settings->addWidget(ChBoxEK3DStart, 2, 0);
  settings->addWidget(ChBoxEK3DEnd, 2, 1);

  GroupOstravaAdvanced = NewGroup(FPanel, "GroupOstravaAdvanced", "Advanced", "!Ostrava_Vent_GroupAdvanced");
  auto* advanced = new QGridLayout(GroupOstravaAdvanced);
  advanced->addWidget(
      NewLabel(GroupOstravaAdvanced, "LabelEKSkinDragParameter", "Point Dragging", "!Ostrava_Vent_LabelPointDragging"),
      0, 0, 1, 3);
  TBEKSkinDragParameter = NewTrackBar(GroupOstravaAdvanced, "TBEKSkinDragParameter", 0, kOstravaVentTrackMax, 1, 5);
  advanced->addWidget(NewLabel(GroupOstravaAdvanced, "LabelDragMin", "Min", "!Ostrava_Vent_LabelMin"), 1, 0);
  advanced->addWidget(TBEKSkinDragParameter, 1, 1);
  advanced->addWidget(NewLabel(GroupOstravaAdvanced, "LabelDragMax", "Max", "!Ostrava_Vent_LabelMax"), 1, 2);
  advanced->addWidget(
      NewLabel(GroupOstravaAdvanced, "LabelEKSkinTransparency", "Transparency", "!Ostrava_Vent_LabelTransparency"), 2,
      0, 1, 3);
  TBEKSkinTransparency = NewTrackBar(GroupOstravaAdvanced, "TBEKSkinTransparency", 0, kOstravaVentTrackMax, 1, 5);
  advanced->addWidget(NewLabel(GroupOstravaAdvanced, "LabelTransparencyMin", "Min", "!Ostrava_Vent_LabelMin"), 3, 0);
  advanced->addWidget(TBEKSkinTransparency, 3, 1);
  advanced->addWidget(NewLabel(GroupOstravaAdvanced, "LabelTransparencyMax", "Max", "!Ostrava_Vent_LabelMax"), 3, 2);
  ChBoxOstravaAutoPreview = NewCheckBox(GroupOstravaAdvanced, "ChBoxOstravaAutoPreview", "Auto preview", false,
                                        "!Ostrava_Vent_ChBoxAutoPreview");
  advanced->addWidget(ChBoxOstravaAutoPreview, 4, 0, 1, 3);
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(
      NewLabel(GroupOstravaAdvanced, "LabelVentLength", "Vent length", "!Ostrava_Vent_LabelVentLength"));
  lblVentlengthData = NewLabel(GroupOstravaAdvanced, "lblVentlengthData", "0.0");
  lengthRow->addWidget(lblVentlengthData);
  lengthRow->addWidget(NewLabel(GroupOstravaAdvanced, "LabelVentLengthUnit", "mm", "!Ostrava_Vent_LabelMM"));
  lengthRow->addStretch(1);
  advanced->addLayout(lengthRow, 5, 0, 1, 3);

  BtnEKSkinAddExtraControlPoints = NewButton(FPanel, "BtnEKSkinAddExtraControlPoints", "Auto Generate Extra Points",
                                             "!Ostrava_Vent_BtnAddExtraControlPoints");
  Button1 = NewButton(FPanel, "Button1", "&Clear", "!Ostrava_Vent_BtnClear");
  BtnInitialize2 = NewButton(FPanel, "BtnInitialize2", "&Initialize", "!Ostrava_Vent_BtnInitialize");
  BtnPreview2 = NewButton(FPanel, "BtnPreview2", "&Preview", "!Ostrava_Vent_BtnPreview");

  // The callback places both groups and the four buttons, so all of them must exist before this
  // point. The direct call that follows gives the panel its first layout.
  FitGroups({GroupOstravaSettings, GroupOstravaAdvanced}, [this] { GroupOstravaSettingsCollapse(); });
  GroupOstravaSettingsCollapse();

  // The activated signal comes from a choice by the user, not from setCurrentIndex, and it also
  // comes when the current entry is picked again.
  connect(ComboBoxOstravaVentName, QOverload<int>::of(&QComboBox::activated), this,
          [this](int) { ComboBoxOstravaVentNameChange(); });
  connect(ChBoxEKFilletStart, &QCheckBox::clicked, this, [this] { ChBoxEKFilletStartClick(); });
  connect(ChBoxEKFilletEnd, &QCheckBox::clicked, this, [this] { ChBoxEKFilletEndClick(); });
  connect(ChBoxEK3DStart, &QCheckBox::clicked, this, [this] { ChBoxEK3DStartClick(); });
  connect(ChBoxEK3DEnd, &QCheckBox::clicked, this, [this] { ChBoxEK3DEndClick(); });
  connect(ChBoxOstravaAutoPreview, &QCheckBox::clicked, this, [this] { ChBoxAutoPreviewClick(); });
  // A slider's valueChanged also fires when code sets the value. FMirroring keeps
  // GetSettingsFromFeature, which moves the sliders to the feature's values, from writing them
  // straight back through the handlers.
  connect(TBEKSkinDragParameter, &QSlider::valueChanged, this, [this] {
    if (!FMirroring) TBEKSkinDragParameterChange();
  });
  connect(TBEKSkinTransparency, &QSlider::valueChanged, this, [this] {
    if (!FMirroring) TBEKSkinTransparencyChange();
  });
  connect(BtnEKSkinAddExtraControlPoints, &QPushButton::clicked, this, [this] { BtnAutoGenerateClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnInitialize2, &QPushButton::clicked, this, [this] { BtnInitializeClick(true); });
  connect(BtnPreview2, &QPushButton::clicked, this, [this] { BtnPreviewClick(); });
  // The base's Clear button is hidden; the panel's runs the edition's clear.
  BtnClear->disconnect(this);
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
}

TOVentFeatureOstravaForm::~TOVentFeatureOstravaForm() = default;

// ---- The skin

TFeatureTreeItem* TOVentFeatureOstravaForm::SkinItem(const char* nodeName) const {
  // Null stands both for a document without the skin and for a skin without that node, so callers
  // need a single test.
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  return skin ? skin->NamedItem(nodeName) : nullptr;
}

void TOVentFeatureOstravaForm::RebuildSkinVent() {
  if (!FAssemblyForm || !FindHearingShellSkin(FAssemblyForm)) return;
  // The nodes are rebuilt one after the other in the order listed; a node the skin does not have
  // is skipped.
  for (const char* node : {kNoOperationTemp2Node, kSubstractVentNode})
    if (TFeatureTreeItem* item = SkinItem(node)) FAssemblyForm->RebuildItem(item);
}

void TOVentFeatureOstravaForm::WarnWhenTooShort() {
  TOVentFeature* f = Feature();
  // The flag is read as it stands at the call, so callers run the base handler first and ask here
  // afterwards.
  if (f && f->HalfVentTooShort) ShowCICVentWarning(FAssemblyForm);
}

// Finds the first model node after this feature in tree order, the one the top-cut preview stands
// in for. With the feature at index 4, an operation at 5 and a model node at 6, the node at 6 is
// returned.
TPModelFeature* TOVentFeatureOstravaForm::NextModelNode() const {
  TOVentFeature* f = Feature();
  if (!f || !FAssemblyForm) return nullptr;
  const int32_t own = FAssemblyForm->GetFeatureIndex(f);
  // A feature that is not in the tree has no following node; without this test the search would
  // begin at the top of the tree for an index of -1.
  if (own < 0) return nullptr;
  // The loop has no bound of its own: it ends at the first model node or at the first index for
  // which GetItemByIndex gives null.
  for (int32_t i = own + 1;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (auto* node = dynamic_cast<TPModelFeature*>(item->GetData())) return node;
  }
}

// ---- The vent list

bool TOVentFeatureOstravaForm::Offered(const TVent& vent) const {
  // The tests run from the cheapest to the one that needs an order. A sound bore is refused first,
  // even when it is the selected vent.
  TOVentFeature* f = Feature();
  if (!f || vent.SoundBore) return false;
  // An inactive vent stays listed while it is the feature's current choice, so opening the form
  // does not lose that choice. It must still pass the restriction below.
  if (!vent.Active && vent.ID != f->GetSelectedVentID()) return false;
  const THearingInstrumentRestriction* r = vent.GetRestriction();
  if (r->GetCategory() == hircNone) return true;
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  // An ear set on the feature itself goes before the one from the skin's order.
  const THNItem_Ear* ear = f->Ear ? f->Ear : (skin ? skin->GetOrderEar() : nullptr);
  // Without an order a restricted vent cannot be shown to fit it.
  return ear && f->MaterialsFile && r->Matches(*ear, *f->MaterialsFile);
}

// Fills the list and FOstravaIDs in step: row n of the box belongs to entry n of the IDs, and row
// 0 is the "none" entry with an empty ID. Vents that are not offered take no row, so with the
// second of three vents refused, rows 1 and 2 hold the first and third. Any new row needs an ID
// pushed with it.
void TOVentFeatureOstravaForm::FillOstravaVentList() {
  TOVentFeature* f = Feature();
  const QSignalBlocker quiet(ComboBoxOstravaVentName);
  ComboBoxOstravaVentName->clear();
  FOstravaIDs.clear();
  const std::string none = FAssemblyForm ? FAssemblyForm->Text(kNoneKey, kNoneText) : std::string(kNoneText);
  ComboBoxOstravaVentName->addItem(QString::fromStdString(none));
  FOstravaIDs.emplace_back();
  int selected = 0;
  if (f && f->MaterialsFile) {
    const TVentList* vents = f->MaterialsFile->GetVents();
    for (int32_t i = 0; vents && i < vents->Count(); ++i) {
      const TVent* v = vents->Items(i);
      if (!v || !Offered(*v)) continue;
      ComboBoxOstravaVentName->addItem(QString::fromStdString(v->Name));
      FOstravaIDs.push_back(v->ID);
      // Without this match the selection stays on row 0, so a stored ID that is not in the list
      // shows as "none" while the feature keeps it.
      if (!f->GetSelectedVentID().empty() && v->ID == f->GetSelectedVentID())
        selected = static_cast<int>(FOstravaIDs.size()) - 1;
    }
  }
  ComboBoxOstravaVentName->setCurrentIndex(selected);
}

void TOVentFeatureOstravaForm::ComboBoxOstravaVentNameChange() {
  TOVentFeature* f = Feature();
  const int index = ComboBoxOstravaVentName->currentIndex();
  // Row 0, no selection (-1) and an index past the list all give the empty ID, which means no vent
  // in the rest of this method.
  const std::string id =
      index > 0 && static_cast<size_t>(index) < FOstravaIDs.size() ? FOstravaIDs[static_cast<size_t>(index)] : "";
  // The base list may offer a different set (it leaves out half vents of
  // solid features): its entry is found by the ID, not by the position.
  int baseIndex = 0;
  for (size_t i = 1; i < ListedIDs().size(); ++i)
    if (!id.empty() && ListedIDs()[i] == id) baseIndex = static_cast<int>(i);
  {
    // Signals are blocked so that moving the hidden box does not run handlers by itself; the base
    // handler is called once, further down, when the feature already holds the new choice.
    const QSignalBlocker quiet(ComboBoxVentName);
    ComboBoxVentName->setCurrentIndex(baseIndex);
  }
  if (f) {
    f->SetSelectedVentID(id);
    if (f->MaterialsFile) {
      const TVentList* vents = f->MaterialsFile->GetVents();
      // The vent pointer is set together with the ID, since the two must name the same vent. An
      // empty ID or an ID not found leaves no vent.
      f->Vent = vents && !id.empty() ? vents->Find(id) : nullptr;
    }
  }
  ComboBoxVentNameChange(true);
  // The base handler set the ID from its own list; the choice here holds.
  if (f) {
    // Needed when the base list lacks the chosen vent: its index is then 0, and the ID taken from
    // that list would not be the one picked here.
    f->SetSelectedVentID(id);
    if (f->MaterialsFile) {
      const TVentList* vents = f->MaterialsFile->GetVents();
      f->Vent = vents && !id.empty() ? vents->Find(id) : nullptr;
    }
  }
  SetApplyEnabled(true);
  // Comes after the base handler, so the panel's boxes show the fillet state the handler left in
  // the hidden ones.
  RefreshEKFilletBoxes();
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  if (!skin) return;
  // The choice is written into the order as well; "none" stores an empty ID there.
  if (THNItem_Ear* ear = skin->GetOrderEar()) ear->VentID = id;
  // The material host is a second interface that a skin may or may not implement, hence the cast
  // and the test for a selection.
  if (auto* host = dynamic_cast<IHearingShellMaterialHost*>(skin))
    if (IHearingShellMaterialSelection* selection = host->GetMaterialSelection()) selection->ShowSelectionInView();
}

void TOVentFeatureOstravaForm::RefreshEKFilletBoxes() {
  OstravaVentSetChecked(ChBoxEKFilletStart, ChBoxFilletStart->isChecked());
  OstravaVentSetChecked(ChBoxEKFilletEnd, ChBoxFilletEnd->isChecked());
}

// ---- Mirrors

void TOVentFeatureOstravaForm::ChBoxEKFilletStartClick() {
  // The hidden box is set first and its handler called by hand, because setChecked emits toggled
  // but not clicked. The other box handlers below follow the same pattern.
  ChBoxFilletStart->setChecked(ChBoxEKFilletStart->isChecked());
  ChBoxFilletStartClick();
}

void TOVentFeatureOstravaForm::ChBoxEKFilletEndClick() {
  ChBoxFilletEnd->setChecked(ChBoxEKFilletEnd->isChecked());
  ChBoxFilletEndClick();
}

void TOVentFeatureOstravaForm::ChBoxEK3DStartClick() {
  ChBox3DStart->setChecked(ChBoxEK3DStart->isChecked());
  ChBox3DStartClick();
}

void TOVentFeatureOstravaForm::ChBoxEK3DEndClick() {
  ChBox3DEnd->setChecked(ChBoxEK3DEnd->isChecked());
  // The base's 3D end box runs the same handler as its start box.
  ChBox3DStartClick();
}

// Scales the panel's slider position to the range of the hidden one. If the panel's slider ends at
// 10 and the base's at 100, position 3 becomes 3 * 100 / 10 = 30. The maxima are raised to at
// least 1, so an empty range cannot divide by zero, and the product is a double, so nothing is cut
// off before rounding.
void TOVentFeatureOstravaForm::TBEKSkinDragParameterChange() {
  const int max = std::max(TBDragParameter->maximum(), 1);
  const int position = static_cast<int>(std::nearbyint(static_cast<double>(TBEKSkinDragParameter->value()) * max /
                                                       std::max(TBEKSkinDragParameter->maximum(), 1)));
  // With signals blocked, the base handler runs exactly once from here, also when the scaled
  // position equals the old one and the slider would have sent no signal.
  const QSignalBlocker quiet(TBDragParameter);
  TBDragParameter->setValue(position);
  TBDragParameterChange();
}

void TOVentFeatureOstravaForm::TBEKSkinTransparencyChange() {
  {
    const QSignalBlocker quiet(TBTransparency);
    // The position is copied without scaling, unlike the drag slider's, and GetSettingsFromFeature
    // copies it back the same way. A change to either slider's range has to keep this in mind.
    TBTransparency->setValue(TBEKSkinTransparency->value());
  }
  TBTransparencyChange();
  if (TOVentFeature* f = Feature(); f && FTopCutPreview) {
    // The level is read after the base handler has run with the new position. It is limited before
    // the cast because the field is a byte: 300 becomes 255, where a bare cast would give 44.
    FTopCutPreview->TransparencyLevel = static_cast<uint8_t>(std::clamp(f->GetTransparencyLevel(), 0, 255));
    FTopCutPreview->RenderInvalid = 1;
  }
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

void TOVentFeatureOstravaForm::ChBoxAutoPreviewClick() {
  TOVentFeatureBaseForm::ChBoxAutoPreviewClick();
  ChBoxAutoPreview->setChecked(ChBoxOstravaAutoPreview->isChecked());
  TOVentFeatureBaseForm::ChBoxAutoPreviewClick();
  try {
    // The choice is kept in the registry, where FormShow reads it on the first show of a later
    // form.
    TRegistry registry;
    if (registry.OpenKey(kRegistryKey, /*canCreate=*/true))
      registry.WriteBool(kAutoPreviewValue, ChBoxOstravaAutoPreview->isChecked());
  } catch (const ERegistryException&) {
    // The choice then holds for this session only.
  }
}

// ---- Apply, clear, rebuild, hide

void TOVentFeatureOstravaForm::BtnApplyClick() {
  // The base applies first, since the warning, the skin's nodes and the preview all read what the
  // feature holds afterwards.
  TOVentFeatureBaseForm::BtnApplyClick();
  WarnWhenTooShort();
  RebuildSkinVent();
  RefreshTopCutPreview();
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

void TOVentFeatureOstravaForm::BtnClearClick() {
  TOVentFeatureBaseForm::BtnClearClick();
  RebuildSkinVent();
  RefreshTopCutPreview();
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// A rebuild may be over when the base returns or may still be running. In the first case the
// follow-up work runs here; in the second it is left to RebuildDone, so that no half-made output
// is read.
void TOVentFeatureOstravaForm::RebuildFeature() {
  TOVentFeatureBaseForm::RebuildFeature();
  if (!RebuildRunning()) AfterFeatureRebuild();
}

// The follow-up runs with or without an error, so the preview and the length shown match whatever
// state the feature was left in.
void TOVentFeatureOstravaForm::RebuildDone(const std::exception* error, int32_t mode) {
  TOVentFeatureBaseForm::RebuildDone(error, mode);
  AfterFeatureRebuild();
}

void TOVentFeatureOstravaForm::AfterFeatureRebuild() {
  // The calls below can rebuild nodes and refresh the form, which may lead back here; a nested
  // call returns at once instead of recursing.
  if (FInAfterRebuild) return;
  TOstravaVentFlagGuard busy(FInAfterRebuild);
  TOVentFeature* f = Feature();
  if (!f) return;
  TSysModel* input = f->GetInputModel();
  TSysModel* output = f->OutputMesh();
  if (input && output &&
      (output->Facets.Count != input->Facets.Count || output->Vertices.Count != input->Vertices.Count)) {
    output->Assign(*input);
    output->RenderInvalid = 1;
    if (FAssemblyForm) FAssemblyForm->InvalidateView();
    if (FindHearingShellSkin(FAssemblyForm)) {
      if (TSysModel* model = ItemModel(SkinItem(kInnerVentFeature1Node))) model->Clear();
      RebuildSkinVent();
    }
  }
  // The cut is not made here but marked as due. OpenGLDraw makes it when the view is next drawn,
  // so several rebuilds between two draws cost one cut.
  FPreviewStale = true;
  FeatureFormShown();
  RefreshVentLength();
}

void TOVentFeatureOstravaForm::RefreshVentLength() {
  TOVentFeature* f = Feature();
  char text[32];
  // Shows two decimals, so 18.257 reads 18.26, and 0.00 without a feature. The QLabel text is
  // plain ASCII digits, and snprintf keeps within the buffer.
  std::snprintf(text, sizeof text, "%.2f", f ? static_cast<double>(f->VentLength()) : 0.0);
  lblVentlengthData->setText(QString::fromLatin1(text));
}

// ---- The top-cut preview

void TOVentFeatureOstravaForm::RefreshTopCutPreview() {
  TOVentFeature* f = Feature();
  IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  TPModelFeature* node = NextModelNode();
  auto* lockItem = SkinItem(kFileLockNode);
  // A missing lock node, or one holding something else, counts as not locked.
  auto* lock = lockItem ? dynamic_cast<TSFileFeatureForm*>(lockItem->GetData()) : nullptr;
  if (!skin || (lock && !lock->GetFileName().empty())) {
    if (node) node->SetVisible(true);
    return;
  }
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  // Returns before the stale mark is cleared, so a feature without an output yet gets its cut on a
  // later pass.
  if (!output) return;
  FPreviewStale = false;
  if (!FTopCutPreview) FTopCutPreview = std::make_unique<TSysModel>();
  // With nothing cut off the preview holds the whole shell, as the cut left it.
  MakeVentTopCutPreview(*output, skin->GetTopPlaneMatrix(), *FTopCutPreview);
  FTopCutPreview->TransparencyLevel = static_cast<uint8_t>(std::clamp(f->GetTransparencyLevel(), 0, 255));
  FTopCutPreview->RenderInvalid = 1;
  // The list is emptied first so that repeated refreshes leave one entry. The entry is a raw
  // pointer to a mesh owned by FTopCutPreview, so the list must be cleared before that mesh is
  // released, as FormHide does.
  FModelList.Clear();
  FModelList.Add(FTopCutPreview.get());
  if (node) node->SetVisible(false);
}

// Null while there is no preview mesh, which is the state after the form is hidden.
TFeatureModelList* TOVentFeatureOstravaForm::GetModelList() { return FTopCutPreview ? &FModelList : nullptr; }

// Draws the preview after the base's own drawing, in one of the passes the view makes.
void TOVentFeatureOstravaForm::OpenGLDraw(int32_t mode) {
  TOVentFeatureBaseForm::OpenGLDraw(mode);
  TOVentFeature* f = Feature();
  if (!f || !FTopCutPreview || !FindHearingShellSkin(FAssemblyForm)) return;
  // Mode 1 takes a preview with a transparency above 0, and the other modes take an opaque one.
  // Without this test the mesh would be drawn in both kinds of pass.
  if ((FTopCutPreview->TransparencyLevel != 0) != (mode == 1)) return;
  // A rebuild since the last pass changed the output: the cut follows.
  if (FPreviewStale) RefreshTopCutPreview();
  FTopCutPreview->TransparencyLevel = static_cast<uint8_t>(std::clamp(f->GetTransparencyLevel(), 0, 255));
  if (FTopCutPreview->Facets.Count == 0) return;
  // The default direction serves when there is no document to ask.
  TVector3f view{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(view);
  // Blended facets must be drawn in depth order to look right, and that order changes with the
  // view, so the sort is repeated at each transparent pass. An opaque mesh leaves the order to the
  // depth buffer.
  if (mode == 1 && GlobalMordanaProperty().SortFacets) FTopCutPreview->SortFacetsByDepth(view);
  DrawSysModel(FTopCutPreview.get(), view, static_cast<uint8_t>(mode), /*Wireframe=*/false, 1,
               FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr, /*Lighting=*/true, 1.0f);
}

// ---- The editor

void TOVentFeatureOstravaForm::GetSettingsFromFeature() {
  // The base reads the feature into its hidden controls first; the transparency below is copied
  // from one of them and would be out of date otherwise.
  TOVentFeatureBaseForm::GetSettingsFromFeature();
  TOVentFeature* f = Feature();
  if (!f) return;
  {
    // While this flag is set, the sliders' change handlers do nothing, so loading the settings
    // does not write to the feature.
    TOstravaVentFlagGuard mirroring(FMirroring);
    TBEKSkinTransparency->setValue(TBTransparency->value());
    // The feature holds the drag as a fraction of the slider's range. With a maximum of 10, a drag
    // of 0.3 gives position 3, and 0.25 gives 2.5, which the default rounding mode takes to the
    // even 2.
    TBEKSkinDragParameter->setValue(
        static_cast<int>(std::nearbyint(TBEKSkinDragParameter->maximum() * f->GetPointDrag())));
    const TVent* v = nullptr;
    if (f->MaterialsFile && f->MaterialsFile->GetVents())
      v = f->MaterialsFile->GetVents()->Find(f->GetSelectedVentID());
    // The materials file's entry for the selected ID is preferred; the vent the feature already
    // holds serves when the file or the entry is absent.
    if (!v) v = f->Vent;
    // Turns the stored fillet setting into a box state: 0 is checked, 2 follows the vent's own
    // default and is unchecked without a vent, and any other value is unchecked. With 2 and a vent
    // whose CreateStartFillet is true, the start box is checked.
    const auto state = [v](int32_t apply, bool TVentItem::*own) { return apply == 0 || (apply == 2 && v && v->*own); };
    OstravaVentSetChecked(ChBoxEKFilletStart, state(f->GetApplyFilletStart(), &TVentItem::CreateStartFillet));
    OstravaVentSetChecked(ChBoxEKFilletEnd, state(f->GetApplyFilletEnd(), &TVentItem::CreateEndFillet));
    OstravaVentSetChecked(ChBoxEK3DStart, f->GetApplyStartSplines());
    OstravaVentSetChecked(ChBoxEK3DEnd, f->GetApplyEndSplines());
  }
  FillOstravaVentList();
  RefreshVentLength();
}

void TOVentFeatureOstravaForm::FormShow() {
  // The theme, the fold state and the stored auto preview are taken at the first show, so what the
  // user changes later survives hiding and showing the form again.
  if (!FOstravaShownOnce) {
    FOstravaShownOnce = true;
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
    TjaOstravaCustomizationStepList* steps = skin ? skin->GetCustomizationStepList() : nullptr;
    TjaOstravaCustomizationStepVent* step = steps ? steps->GetVentStep() : nullptr;
    // The advanced group opens unfolded when the skin's vent step asks for it; without a skin, a
    // step list or a vent step it starts folded.
    GroupOstravaAdvanced->SetCollapsed(!(step && step->ShowAdvanced));
    try {
      TRegistry registry;
      // The key is opened for reading and the value tested first, so a user who has never set the
      // box keeps its default.
      if (registry.OpenKeyReadOnly(kRegistryKey) && registry.ValueExists(kAutoPreviewValue)) {
        const bool on = registry.ReadBool(kAutoPreviewValue);
        OstravaVentSetChecked(ChBoxOstravaAutoPreview, on);
        OstravaVentSetChecked(ChBoxAutoPreview, on);
      }
    } catch (const ERegistryException&) {
      // An unreadable value leaves the boxes as they are.
    }
  }
  TOVentFeatureBaseForm::FormShow();
  // Hidden once more after the base's FormShow, so that nothing it may have shown there stays
  // beside the panel.
  for (QWidget* w : {static_cast<QWidget*>(GroupVisualization), static_cast<QWidget*>(GroupSettings),
                     static_cast<QWidget*>(GroupLinks), static_cast<QWidget*>(BtnOK), static_cast<QWidget*>(BtnCancel)})
    w->hide();
  FillOstravaVentList();
  RefreshEKFilletBoxes();
  GroupOstravaSettingsCollapse();
  // The mesh must exist before the first draw, even when no cut can be made yet: OpenGLDraw gives
  // up without one and would not reach its check for a stale cut. It also has to be there for the
  // next call to set its transparency. An empty mesh is not drawn.
  if (!FTopCutPreview) FTopCutPreview = std::make_unique<TSysModel>();
  TBEKSkinTransparencyChange();
  RefreshTopCutPreview();
  RefreshVentLength();
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

void TOVentFeatureOstravaForm::FormHide() {
  TOVentFeatureBaseForm::FormHide();
  WarnWhenTooShort();
  RebuildSkinVent();
  // Undoes the hiding done by RefreshTopCutPreview; otherwise the shell would stay invisible once
  // the preview is gone.
  if (TPModelFeature* node = NextModelNode()) node->SetVisible(true);
  // The list goes first, as it points to the mesh that the next line frees.
  FModelList.Clear();
  FTopCutPreview.reset();
}

// Stacks the groups and buttons from the top down and fits the form to them. Each position uses
// the height of what lies above, so the order of the steps matters. It runs at construction, at
// each show and when a group is folded or unfolded.
void TOVentFeatureOstravaForm::GroupOstravaSettingsCollapse() {
  int width = kOstravaVentWidth;
  for (TvoGroup* g : {GroupOstravaSettings, GroupOstravaAdvanced}) width = std::max(width, g->sizeHint().width());
  GroupOstravaSettings->setGeometry(0, 0, width, GroupOstravaSettings->height());
  const int advancedTop = GroupOstravaSettings->y() + GroupOstravaSettings->height() + kOstravaVentGap;
  GroupOstravaAdvanced->setGeometry(0, advancedTop, width, GroupOstravaAdvanced->height());
  const int advancedBottom = GroupOstravaAdvanced->y() + GroupOstravaAdvanced->height();
  const int extraHeight = BtnEKSkinAddExtraControlPoints->sizeHint().height();
  const int previewHeight = BtnPreview2->sizeHint().height();
  BtnEKSkinAddExtraControlPoints->setGeometry(0, advancedBottom + kOstravaVentGap, width, extraHeight);
  // Two gaps, one above and one below the extra-points button. With the advanced group ending at
  // 200 and a button height of 25, that button covers 205 to 230 and the row starts at 235.
  const int rowTop = advancedBottom + 2 * kOstravaVentGap + extraHeight;
  // Three equal buttons with two gaps between them: a width of 220 gives (220 - 10) / 3 = 70, with
  // the buttons at 0, 75 and 150. A remainder of the division stays free at the right edge.
  const int third = (width - 2 * kOstravaVentGap) / 3;
  Button1->setGeometry(0, rowTop, third, previewHeight);
  BtnInitialize2->setGeometry(third + kOstravaVentGap, rowTop, third, previewHeight);
  BtnPreview2->setGeometry(2 * (third + kOstravaVentGap), rowTop, third, previewHeight);
  const int panelHeight = rowTop + previewHeight + kOstravaVentGap;
  FPanel->setGeometry(0, 0, width, panelHeight);
  // The panel is placed by hand, so the layout cannot work out its size; the fixed size tells it
  // how much room to keep, and totalMinimumSize below depends on it.
  ClientPanel->setFixedSize(width, panelHeight);
  // A Qt height leaves out the window frame, which the window system adds.
  const int top = layout() ? layout()->contentsMargins().top() : 0;
  const int wanted =
      top + advancedBottom + extraHeight + previewHeight + BtnApply->sizeHint().height() + kOstravaVentBottom;
  // The panel's gaps and the layout's own spacing may ask a little more:
  // Apply never overlaps the panel's buttons.
  const int needed = layout() ? layout()->totalMinimumSize().height() : 0;
  setFixedHeight(std::max(wanted, needed));
}

void TOVentFeatureOstravaForm::RegisterLanguageKeys(const std::string& filter) {
  TOVentFeatureBaseForm::RegisterLanguageKeys(filter);
  // The spline editor has texts of its own outside the form's controls, so they are registered in
  // the same store. Nothing is done without a store or an editor.
  if (TvoMultiLanguageSupport* store = GlobalLanguageSupport(); store && SplineEditor())
    SplineEditor()->RegisterLanguageKeys(*store, filter);
}

void TOVentFeatureOstravaForm::UpdateLanguage() {
  TOVentFeatureBaseForm::UpdateLanguage();
  // The translation gives the length label its default text back.
  RefreshVentLength();
  if (const TvoMultiLanguageSupport* store = GlobalLanguageSupport(); store && SplineEditor())
    SplineEditor()->UpdateLanguage(*store);
}

// Ties the class name to a factory in the editor registry. The document passed in becomes the
// form's owner argument, and the caller receives the form through a unique_ptr.
void RegisterVentOstravaEditor() {
  RegisterFeatureEditorClass("TOVentFeatureOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOVentFeatureOstravaForm>(document);
                             });
}

namespace {
// Registers the editor during static initialization; the comma expression exists to give the call
// a value that can initialize a constant. In a static library the linker may leave out an object
// file that nothing refers to, and this registration would go with it.
const bool kOVentFeatureOstravaFormRegistered = (RegisterVentOstravaEditor(), true);
}  // namespace

/*
 * Edits the display settings of a model node live: a change to a control reaches the node's model
 * and redraws the document without an Apply step. Control signals lead to HCIUpdate, which first
 * sets what is enabled and then has CopySettingsToFeature write the values. GetSettingsFromFeature
 * fills the controls from the model, and while it runs FLoadingSettings stops the signals it
 * causes from writing half-loaded values back. An angle of 0 in the model stands for smoothing
 * switched off, so the last angle in use is kept in FRememberedAngle.
 */
#include "features/qt/PModelFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/qt/ValueEdits.h"

namespace {

using namespace modeldisplay;
// Per-vertex data of a scan.
constexpr uint8_t kScanDataKind = 1;

using TTabText = TTextKey;
// The order is that of the tabs: the constructor adds the panels by these indexes, and
// UpdateLanguage uses the same index as the tab number. A tab that is moved or added must be
// changed in all three places.
constexpr TTabText kTabs[4] = {{"Mordana_PModelFBF_Settings", "Settings"},
                               {"Mordana_PModelFBF_Advanced", "Advanced"},
                               {"Mordana_PModelFBF_Accelerated", "Accelerated"},
                               {"Mordana_PModelFBF_Objects", "Objects"}};

// Changes Flags in place and leaves the other bits alone: flags 6 with bit 2 off becomes 4, and
// with bit 1 on becomes 7.
void SetBit(uint8_t& flags, uint8_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// The tab starts with the English text, and the panel's help keyword is the language key after a
// "!", such as "!Mordana_PModelFBF_Settings".
QWidget* NewPanel(QTabWidget* tabs, const char* name, const TTabText& tab) {
  auto* panel = new QWidget(tabs);
  panel->setObjectName(QString::fromLatin1(name));
  tabs->addTab(panel, QString::fromUtf8(tab.Text));
  SetHelpKeyword(panel, QStringLiteral("!") + QString::fromLatin1(tab.Key));
  return panel;
}

}  // namespace

TPModelFeatureBaseForm::TPModelFeatureBaseForm(TComponent* owner, QWidget* window) : TPFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Model"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_PModelFBF_Caption"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(ClientPanel);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  client->addWidget(PageControl);
  PanelSettings = NewPanel(PageControl, "PanelSettings", kTabs[0]);
  PanelAdvanced = NewPanel(PageControl, "PanelAdvanced", kTabs[1]);
  PanelAccelerated = NewPanel(PageControl, "PanelAccelerated", kTabs[2]);
  PanelObjects = NewPanel(PageControl, "PanelObjects", kTabs[3]);
  // All four tabs are seen at once.
  PageControl->setMinimumWidth(PageControl->tabBar()->sizeHint().width() + 8);

  auto* settings = new QGridLayout(PanelSettings);
  ChBoxShowBackFace = NewCheckBox(PanelSettings, "ChBoxShowBackFace", "Show back face", /*checked=*/true);
  ChBoxShowTrianglePoints =
      NewCheckBox(PanelSettings, "ChBoxShowTrianglePoints", "Show triangle points", /*checked=*/false);
  EditSizeTrianglePoints = NewSpinEdit(PanelSettings, "EditSizeTrianglePoints", 1, 9, 2);
  ChBoxShowTriangleEdges =
      NewCheckBox(PanelSettings, "ChBoxShowTriangleEdges", "Show triangle edges", /*checked=*/false);
  EditSizeTriangleEdges = NewSpinEdit(PanelSettings, "EditSizeTriangleEdges", 1, 9, 2);
  ChBoxShowAsWireframe = NewCheckBox(PanelSettings, "ChBoxShowAsWireframe", "Show as wireframe", /*checked=*/false);
  ChBoxShowSplines = NewCheckBox(PanelSettings, "ChBoxShowSplines", "Show splines", /*checked=*/true);
  ChBoxShowPointNormals =
      NewCheckBox(PanelSettings, "ChBoxShowPointNormals", "Show point scan normals", /*checked=*/false);
  ChBoxEnableSmoothShading =
      NewCheckBox(PanelSettings, "ChBoxEnableSmoothShading", "Enable smooth shading", /*checked=*/true);
  TrackBarSmoothAngle = NewTrackBar(PanelSettings, "TrackBarSmoothAngle", 0, 90, 10, 70);
  LabelSmoothAngle = NewLabel(PanelSettings, "LabelSmoothAngle", "70");
  LabelDegree = NewLabel(PanelSettings, "LabelDegree", "\xC2\xB0");
  settings->addWidget(ChBoxShowBackFace, 0, 0, 1, 3);
  settings->addWidget(ChBoxShowTrianglePoints, 1, 0);
  settings->addWidget(EditSizeTrianglePoints, 1, 1, 1, 2);
  settings->addWidget(ChBoxShowTriangleEdges, 2, 0);
  settings->addWidget(EditSizeTriangleEdges, 2, 1, 1, 2);
  settings->addWidget(ChBoxShowAsWireframe, 3, 0, 1, 3);
  settings->addWidget(ChBoxShowSplines, 4, 0, 1, 3);
  settings->addWidget(ChBoxShowPointNormals, 5, 0, 1, 3);
  settings->addWidget(ChBoxEnableSmoothShading, 6, 0, 1, 3);
  settings->addWidget(TrackBarSmoothAngle, 7, 0);
  settings->addWidget(LabelSmoothAngle, 7, 1, Qt::AlignRight);
  settings->addWidget(LabelDegree, 7, 2);

  auto* advanced = new QVBoxLayout(PanelAdvanced);
  LabelTransparency = NewLabel(PanelAdvanced, "LabelTransparency", "Transparency");
  TrackBarTransparencyLevel = NewTrackBar(PanelAdvanced, "TrackBarTransparencyLevel", 0, 100, 10, 0);
  RadioGroupColors = NewRadioGroup(PanelAdvanced, "RadioGroupColors", "Colors", {"Default", "Facet", "Vertex"});
  advanced->addWidget(LabelTransparency);
  advanced->addWidget(TrackBarTransparencyLevel);
  advanced->addWidget(RadioGroupColors);
  advanced->addStretch(1);

  RadioGroupTransparencyMode = AddTransparencyModes(PanelAccelerated);

  AddObjectDisplayBoxes(PanelObjects, chboxUseGLNurbsRenderer, chboxTrimmedSurfaces, chboxPatchwireframe);

  // Connected only after the controls have their starting values, so the defaults of the window
  // are not written to a model while it is being built.
  for (QCheckBox* box :
       {ChBoxShowBackFace, ChBoxShowTrianglePoints, ChBoxShowTriangleEdges, ChBoxShowAsWireframe, ChBoxShowSplines,
        ChBoxShowPointNormals, chboxUseGLNurbsRenderer, chboxTrimmedSurfaces, chboxPatchwireframe})
    connect(box, &QCheckBox::toggled, this, [this] { HCIUpdate(); });
  // The toggled signal also comes from setChecked, so loading the settings reaches this handler
  // too; it tests FLoadingSettings for that reason.
  connect(ChBoxEnableSmoothShading, &QCheckBox::toggled, this, [this] { ChBoxEnableSmoothShadingClick(); });
  for (TPBSpinEdit* spin : {EditSizeTrianglePoints, EditSizeTriangleEdges})
    spin->OnChangeValue = [this](TObject*) { HCIUpdate(); };
  connect(TrackBarSmoothAngle, &QSlider::valueChanged, this, [this] { TrackBarSmoothAngleChange(); });
  connect(TrackBarTransparencyLevel, &QSlider::valueChanged, this, [this] { HCIUpdate(); });
  for (TRadioGroup* group : {RadioGroupColors, RadioGroupTransparencyMode})
    connect(group, &TRadioGroup::ItemIndexChanged, this, [this](int index) {
      // A negative index means that no item is selected, which is no choice to store.
      if (index >= 0) HCIUpdate();
    });
}

// Nil when there is no feature or it is of another class, so each caller tests the answer before
// using it.
TPModelFeature* TPModelFeatureBaseForm::Node() const { return dynamic_cast<TPModelFeature*>(GetFeature()); }

void TPModelFeatureBaseForm::HCIUpdate() {
  UpdateControlStates();
  CopySettingsToFeature();
}

// Reads the node but writes only to the controls, so it may also run while settings are being
// loaded.
void TPModelFeatureBaseForm::UpdateControlStates() {
  const bool smooth = ChBoxEnableSmoothShading->isChecked();
  TrackBarSmoothAngle->setEnabled(smooth);
  LabelSmoothAngle->setEnabled(smooth);
  LabelDegree->setEnabled(smooth);
  bool scanNormals = false;
  if (TPModelFeature* node = Node()) {
    const TSysVertexList& vertices = node->GetModel()->Vertices;
    const TSysVertex* first = vertices.First;
    // Point normals can be switched only for scan data. The first vertex stands for the whole
    // list, and the tests run from left to right so that an empty list, or a vertex without data,
    // ends them before the kind is read.
    scanNormals = first && vertices.Circular && first->Data && first->Data->Kind() == kScanDataKind;
  }
  ChBoxShowPointNormals->setEnabled(scanNormals);
}

void TPModelFeatureBaseForm::ChBoxEnableSmoothShadingClick() {
  // While loading, GetSettingsFromFeature sets the slider and the remembered angle itself; going
  // on here would replace the remembered angle with whatever the slider held before.
  if (FLoadingSettings) return;
  if (ChBoxEnableSmoothShading->isChecked()) {
    TrackBarSmoothAngle->setValue(FRememberedAngle);
  } else {
    // Remembered before the slider goes to 0: from 55, off stores 55 and on again restores it.
    // Moving the slider calls TrackBarSmoothAngleChange, which leaves the remembered angle alone.
    FRememberedAngle = TrackBarSmoothAngle->value();
    TrackBarSmoothAngle->setValue(0);
  }
  LabelSmoothAngle->setText(QString::number(TrackBarSmoothAngle->value()));
  // Needed even though moving the slider already updates: a slider that keeps its value sends no
  // signal, and the box has still changed.
  HCIUpdate();
}

void TPModelFeatureBaseForm::TrackBarSmoothAngleChange() {
  LabelSmoothAngle->setText(QString::number(TrackBarSmoothAngle->value()));
  HCIUpdate();
}

void TPModelFeatureBaseForm::CopySettingsToFeature() {
  TPModelFeature* node = Node();
  // Loading and a missing node both end here, before anything is written.
  if (FLoadingSettings || !node) return;
  TSysModel& model = *node->GetModel();
  // Starts from the model's present flags, so bits without a box on this form keep their value.
  uint8_t flags = model.DisplayFlags;
  SetBit(flags, kBackFaces, ChBoxShowBackFace->isChecked());
  SetBit(flags, kTrianglePoints, ChBoxShowTrianglePoints->isChecked());
  SetBit(flags, kTriangleEdges, ChBoxShowTriangleEdges->isChecked());
  SetBit(flags, kPointNormals, ChBoxShowPointNormals->isChecked());
  model.DisplayFlags = flags;
  model.PointSize = static_cast<uint8_t>(EditSizeTrianglePoints->GetValue());
  model.EdgeLineWidth = static_cast<uint8_t>(EditSizeTriangleEdges->GetValue());
  node->ShowAsWireframe = ChBoxShowAsWireframe->isChecked();
  model.Splines->Visible = ChBoxShowSplines->isChecked();
  // The box decides over the slider: unchecked stores 0 whatever the slider shows.
  model.SmoothAngle =
      ChBoxEnableSmoothShading->isChecked() ? static_cast<uint8_t>(TrackBarSmoothAngle->value()) : uint8_t{0};
  model.TransparencyLevel = static_cast<uint8_t>(TrackBarTransparencyLevel->value());
  const int colors = RadioGroupColors->GetItemIndex();
  // Without a valid choice the model keeps its colour source; the transparency mode below is
  // treated alike.
  if (colors >= 0 && colors < 3) model.ColorFlags = kColorSources[colors];
  const int mode = RadioGroupTransparencyMode->GetItemIndex();
  if (mode >= 0) model.TransparencyMode = static_cast<uint8_t>(mode);
  uint8_t objectFlags = model.ObjectDisplayFlags;
  SetBit(objectFlags, kNurbsRenderer, chboxUseGLNurbsRenderer->isChecked());
  SetBit(objectFlags, kTrimmedSurfaces, chboxTrimmedSurfaces->isChecked());
  SetBit(objectFlags, kPatchWireframe, chboxPatchwireframe->isChecked());
  model.ObjectDisplayFlags = objectFlags;
  // Comes after the smooth angle is stored, so the normals are worked out with the new angle in
  // place.
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  model.SysObjects->CallHookNoArgs();
  // Set before the redraw, so that the drawing it asks for does not use the old render data.
  model.RenderInvalid = 1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TPModelFeatureBaseForm::GetSettingsFromFeature() {
  TPModelFeature* node = Node();
  if (!node) return;
  // Must be set before the first control changes, since each setter may send a signal that ends in
  // CopySettingsToFeature.
  FLoadingSettings = true;
  const TSysModel& model = *node->GetModel();
  ChBoxShowBackFace->setChecked(model.DisplayFlags & kBackFaces);
  ChBoxShowTrianglePoints->setChecked(model.DisplayFlags & kTrianglePoints);
  EditSizeTrianglePoints->SetValue(model.PointSize);
  ChBoxShowTriangleEdges->setChecked(model.DisplayFlags & kTriangleEdges);
  EditSizeTriangleEdges->SetValue(model.EdgeLineWidth);
  ChBoxShowAsWireframe->setChecked(node->ShowAsWireframe);
  ChBoxShowSplines->setChecked(model.Splines->Visible);
  ChBoxShowPointNormals->setChecked(model.DisplayFlags & kPointNormals);
  ChBoxEnableSmoothShading->setChecked(model.SmoothAngle != 0);
  // Only a real angle is remembered. A model with 30 makes 30 the angle to return to; a model with
  // 0 leaves the earlier one, so that ticking the box does not bring back 0.
  if (model.SmoothAngle != 0) FRememberedAngle = model.SmoothAngle;
  TrackBarSmoothAngle->setValue(model.SmoothAngle);
  LabelSmoothAngle->setText(QString::number(TrackBarSmoothAngle->value()));
  TrackBarTransparencyLevel->setValue(model.TransparencyLevel);
  // Finds the item by comparing the whole flag value; one that equals none of the three sources
  // leaves the selection as it is.
  for (int i = 0; i < 3; ++i)
    if (model.ColorFlags == kColorSources[i]) RadioGroupColors->SetItemIndex(i);
  RadioGroupTransparencyMode->SetItemIndex(model.TransparencyMode);
  chboxUseGLNurbsRenderer->setChecked(model.ObjectDisplayFlags & kNurbsRenderer);
  chboxTrimmedSurfaces->setChecked(model.ObjectDisplayFlags & kTrimmedSurfaces);
  chboxPatchwireframe->setChecked(model.ObjectDisplayFlags & kPatchWireframe);
  // Called directly, because controls that already had the right values send no signal, while the
  // loaded node may differ in its scan data.
  UpdateControlStates();
  // Cleared last, when the signals of the setters above have already been handled.
  FLoadingSettings = false;
}

void TPModelFeatureBaseForm::UpdateLanguage() {
  TPFeatureBaseForm::UpdateLanguage();
  // Without a document there is no language to ask, and the tabs keep their English texts.
  if (!FAssemblyForm) return;
  for (int i = 0; i < 4; ++i)
    PageControl->setTabText(i, QString::fromStdString(FAssemblyForm->Text(kTabs[i].Key, kTabs[i].Text)));
}

void TPModelFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TPFeatureBaseForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  // Registers the same keys and defaults that UpdateLanguage looks up.
  for (const TTabText& tab : kTabs) FAssemblyForm->RegisterText(tab.Key, tab.Text, filter);
}

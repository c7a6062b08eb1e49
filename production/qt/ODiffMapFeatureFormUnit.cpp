/*
 * Builds and runs a feature form that colours its output model by distance to linked reference
 * models, or by wall thickness. Rebuild fills a value into the output's vertices, and ApplyColors
 * then passes the form's settings to the colour map, which turns those values into colours. The
 * plain controls hold the working settings. The edition panels laid over them copy their own
 * values into those controls, so calculation and colouring read one place. After a linear rebuild
 * an optional pass splits edges where the colour band changes. The last part describes the
 * tree-file record, where links are first parked as numbers and turned into items later.
 */
#include "production/qt/ODiffMapFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/ColorScaleUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/WallThicknessUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "view/qt/ViewRenderingQt.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TODiffMapFeatureForm);

namespace {

// The tab that must be in front for AddFeatureLink to accept a model; ResolveParkedReferences
// switches to it for the same reason.
constexpr int32_t kODiffMapSettingsTab = 0;
constexpr uint8_t kODiffMapVertexColours = 4;
constexpr uint32_t kODiffMapAbove = 79, kODiffMapBelow = 6225983, kODiffMapTolerance = 8355711;
constexpr uint32_t kODiffMapGrey = 0x808080;
constexpr float kODiffMapThicknessAngle = 120.0f;
// Compared with the program's edition in ShowEditionPanels; a match has an effect there only while
// UserLevel is 0.
constexpr int32_t kODiffMapQAEdition = 6, kODiffMapLastCompareEdition = 12, kODiffMapLastDemoEdition = 27;
// Height of the upper part of PanelSorvikSkinCompare. The picture takes 176 of it, leaving 24 for
// the line with the measured difference; one edition shifts the panel up by this amount to put
// both out of sight.
constexpr int kODiffMapPanelTop = 200;
// A bound on the refinement's passes: each pass splits only edges that
// change band and are longer than the refine size, so real inputs end long
// before; a damaged mesh must not keep the rebuild going for ever.
constexpr int32_t kODiffMapMaxPasses = 1000;
// The record: a 72-byte block at the data offset in a record of H + 224.
constexpr int32_t kODiffMapBlockSize = 224;
constexpr const char* kODiffMapUseBandsHint = "Use color bands for the difference map";
// These two captions are joined with a number while the program runs, so they are kept as key and
// text for FormText and registered in RegisterLanguageKeys.
const TTextKey kODiffMapMaxText{"Brenmark_ODiffMap_Max difference", "Max difference"};
const TTextKey kODiffMapAcceptText{"Brenmark_ODiffMap_Acceptable difference", "Acceptable difference"};

float ODiffMapLength(const TVector3f& a, const TVector3f& b) { return VectorDistance3f(a, b); }

// The point at fraction t from a to b: 0 gives a, 1 gives b. RefineEdge also uses it with the far
// end first, to measure a fraction back from b.
TVector3f ODiffMapLerp(const TVector3f& a, const TVector3f& b, float t) {
  return {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y), a.Z + t * (b.Z - a.Z)};
}

// Compares by pointer, not by position. A facet whose corners are all a or b gives null, which
// RefineEdge takes as an edge not to split.
TSysVertex* ODiffMapThirdCorner(const TSysFacet* f, const TSysVertex* a, const TSysVertex* b) {
  for (TSysVertex* c : f->Vertex)
    if (c != a && c != b) return c;
  return nullptr;
}

QScrollBar* ODiffMapScrollBar(QWidget* parent, const char* name) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  // Positions are percentages of a full value that the bar itself does not know: 16 for the
  // maximum and 4 for the acceptable difference. The handlers and ODiffMapScrollPosition must
  // agree on these.
  bar->setRange(0, 100);
  return bar;
}

QLabel* ODiffMapPicture(QWidget* parent, const char* name, int width, int height) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(QString::fromLatin1(name));
  picture->setAlignment(Qt::AlignCenter);
  picture->setMinimumSize(width, height);
  return picture;
}

// The form's client area sized to a panel (the window's caption comes on
// top of it); the form's own layout may not hold it at the full form's
// size meanwhile.
void ODiffMapFitTo(QWidget& form, int width, int height) {
  if (form.layout()) form.layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // A minimum left over from the full layout would keep the form larger than the panel.
  form.setMinimumSize(0, 0);
  form.resize(width, height);
}

// Turns a value into a whole percentage of full, held within the bar's 0 to 100. With a full value
// of 16, 4.0 gives 25, 5.0 gives 31 (from 31.25) and 20 gives 100, so reading a position back need
// not return the same value.
int ODiffMapScrollPosition(double value, double full) {
  return static_cast<int>(std::clamp(std::nearbyint(value / full * 100), 0.0, 100.0));
}

}  // namespace

TODiffMapFeatureForm::TODiffMapFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FDifferenceMap(std::make_unique<TwyDifferenceMapComponentA>()),
      FColorMap(std::make_unique<TColorMapForm>(window)) {
  setWindowTitle(QStringLiteral("Difference map feature"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));

  // ---- Settings
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* top = new QGridLayout();
  // The order of the entries matters: Rebuild takes index 1 as thickness and any other index as
  // the linear scale.
  ComboBoxType =
      NewComboBox(PanelSettings, "ComboBoxType", {QStringLiteral("Linear scale"), QStringLiteral("Thickness")}, 0);
  AddRow(top, "LabelType", "Type:", ComboBoxType);
  settings->addLayout(top);
  auto* group = new QGroupBox(PanelSettings);
  group->setObjectName(QStringLiteral("GroupBoxDifference"));
  auto* grid = new QGridLayout(group);
  EditAcceptDist = NewRangeEdit<TPBNumEdit>(group, "EditAcceptDist", 0, 1000, 0.02, 2);
  AddRow(grid, "LabelAcceptDist", "Acceptable difference", EditAcceptDist);
  EditMaxDist = NewRangeEdit<TPBNumEdit>(group, "EditMaxDist", 0, 1000, 0.1, 2);
  AddRow(grid, "LabelMaxDist", "Max difference", EditMaxDist);
  ChBoxDetailed = NewCheckBox(group, "ChBoxDetailed", "Detailed", true);
  // On a grid that already has rows, rowCount is the first row below them, so boxes added this way
  // follow the edits in order and span both columns.
  grid->addWidget(ChBoxDetailed, grid->rowCount(), 0, 1, 2);
  chboxBand = NewCheckBox(group, "chboxBand", "Bands", false);
  chboxBand->setToolTip(QString::fromLatin1(kODiffMapUseBandsHint));
  grid->addWidget(chboxBand, grid->rowCount(), 0, 1, 2);
  EditBands = NewSpinEdit(group, "EditBands", 1, 100, 3);
  AddRow(grid, "LabelBands", "Number of bands", EditBands);
  chboxRefine = NewCheckBox(group, "chboxRefine", "Refine", false);
  chboxRefine->setToolTip(QStringLiteral("Refine model at color band edges"));
  grid->addWidget(chboxRefine, grid->rowCount(), 0, 1, 2);
  // A refine size of 0 would halve edges without end.
  EditRefineSize = NewRangeEdit<TPBNumEdit>(group, "EditRefineSize", 0.001, 1000, 0.3, 2);
  AddRow(grid, "LabelRefineSize", "Refine edge size", EditRefineSize);
  ChBoxAutoScale = NewCheckBox(group, "ChBoxAutoScale", "Automatic difference scale", false);
  grid->addWidget(ChBoxAutoScale, grid->rowCount(), 0, 1, 2);
  cbUseGrayColor = NewCheckBox(group, "cbUseGrayColor", "Use gray color above max", false);
  grid->addWidget(cbUseGrayColor, grid->rowCount(), 0, 1, 2);
  settings->addWidget(group);
  auto* references = new QGroupBox(QStringLiteral(" Reference model(s) "), PanelSettings);
  references->setObjectName(QStringLiteral("GroupBoxReferences"));
  auto* refs = new QVBoxLayout(references);
  ListBoxReferenceModels = NewLinkListBox(references, "ListBoxReferenceModels", 60);
  refs->addWidget(ListBoxReferenceModels);
  settings->addWidget(references);
  auto* stats = new QGridLayout();
  LabelMeasuredDifference = NewLabel(PanelSettings, "LabelMeasuredDifference", "0.00");
  AddRow(stats, "LabelMeasured", "Measured difference:", LabelMeasuredDifference);
  EditMean = NewRangeEdit<TPBNumEdit>(PanelSettings, "EditMean", -1e9, 1e9, 0, 4);
  AddRow(stats, "LabelMean", "Mean difference", EditMean);
  EditStd = NewRangeEdit<TPBNumEdit>(PanelSettings, "EditStd", -1e9, 1e9, 0, 4);
  AddRow(stats, "LabelStd", "Std", EditStd);
  EditRMS = NewRangeEdit<TPBNumEdit>(PanelSettings, "EditRMS", -1e9, 1e9, 0, 4);
  AddRow(stats, "LabelRMS", "RMS", EditRMS);
  // Results rather than settings: they stay disabled until OperateLinear has written figures into
  // them.
  for (TPBNumEdit* e : {EditMean, EditStd, EditRMS}) EnableEdit(e, false);
  settings->addLayout(stats);
  settings->addStretch(1);

  // ---- Advanced
  PanelAdvanced = new QWidget;
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  auto* search = new QGridLayout();
  EditSearchCubeGridSize = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "EditSearchCubeGridSize", 0.01, 1000, 1.0, 2);
  AddRow(search, "LabelGridSize", "Search cube grid size", EditSearchCubeGridSize,
         NewLabel(PanelAdvanced, "LabelGridMm", "mm"));
  EditLimitDist = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "EditLimitDist", 0, 100000, 4.0, 2);
  AddRow(search, "LabelLimitDist", "Distance limit", EditLimitDist, NewLabel(PanelAdvanced, "LabelLimitMm", "mm"));
  advanced->addLayout(search);
  ChBoxShowCube = NewCheckBox(PanelAdvanced, "ChBoxShowCube", "Show search cube", false);
  // In no layout and hidden, but it has to exist: the tree-file record names this control for the
  // field at offset 40.
  ChBoxShowCube->hide();
  auto* capture = new QGroupBox(QStringLiteral("Image capture"), PanelAdvanced);
  capture->setObjectName(QStringLiteral("GroupBoxImageCapture"));
  auto* cap = new QGridLayout(capture);
  EditImageCapture = new QLineEdit(QStringLiteral("DiffMap.png"), capture);
  EditImageCapture->setObjectName(QStringLiteral("EditImageCapture"));
  AddRow(cap, "LabelImageCapture", "Filename", EditImageCapture);
  ImageCaptureButton = NewButton(capture, "ImageCaptureButton", "Capture", nullptr);
  cap->addWidget(ImageCaptureButton, cap->rowCount(), 1);
  advanced->addWidget(capture);
  CheckBoxUseTexture = NewCheckBox(PanelAdvanced, "CheckBoxUseTexture", "Use texture", false);
  advanced->addWidget(CheckBoxUseTexture);
  auto* scale = new QGridLayout();
  chboxScaleModels = NewCheckBox(PanelAdvanced, "chboxScaleModels", "Scale models", false);
  editScaleFactor = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "editScaleFactor", 1e-6, 1e6, 1.0, 2);
  scale->addWidget(chboxScaleModels, 0, 0);
  scale->addWidget(editScaleFactor, 0, 1);
  advanced->addLayout(scale);
  chboxUse2DWindow = NewCheckBox(PanelAdvanced, "chboxUse2DWindow", "Use OpenGL 2D window", false);
  advanced->addWidget(chboxUse2DWindow);
  advanced->addStretch(1);
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));

  // ---- The QA edition's panel
  PanelEKSkinVerify = new QWidget(this);
  PanelEKSkinVerify->setObjectName(QStringLiteral("PanelEKSkinVerify"));
  // Without its own background the controls underneath would show through.
  PanelEKSkinVerify->setAutoFillBackground(true);
  auto* ek = new QGridLayout(PanelEKSkinVerify);
  EditEKSkinVerifyAcceptableDiff =
      NewRangeEdit<TPBSuperSpin>(PanelEKSkinVerify, "EditEKSkinVerifyAcceptableDiff", 0, 100, 0.1, 2, 0.05);
  AddRow(ek, "LabelEKSkinVerifyAcceptableDiff", "Acceptable difference:", EditEKSkinVerifyAcceptableDiff);
  EditEKSkinVerifyMaxDiff =
      NewRangeEdit<TPBSuperSpin>(PanelEKSkinVerify, "EditEKSkinVerifyMaxDiff", 0, 100, 0.5, 2, 0.05);
  AddRow(ek, "LabelEKSkinVerifyMaxDiff", "Max difference:", EditEKSkinVerifyMaxDiff);
  btnEKSkinVerifyApply = NewButton(PanelEKSkinVerify, "btnEKSkinVerifyApply", "Apply", "!Brenmark_ODiffMap_Apply");
  CheckBoxEKSkinVerifyAutoScale =
      NewCheckBox(PanelEKSkinVerify, "CheckBoxEKSkinVerifyAutoScale", "Automatic difference scale", true);
  CheckBoxEKSkinVerifyAutoScale->setToolTip(QString::fromLatin1(kODiffMapUseBandsHint));
  CheckBoxEKVerifyUseBands = NewCheckBox(PanelEKSkinVerify, "CheckBoxEKVerifyUseBands", "Use bands", true);
  CheckBoxEKVerifyUseBands->setToolTip(QString::fromLatin1(kODiffMapUseBandsHint));
  int row = ek->rowCount();
  ek->addWidget(CheckBoxEKSkinVerifyAutoScale, row, 0, 1, 2);
  ek->addWidget(CheckBoxEKVerifyUseBands, row + 1, 0, 1, 2);
  ImageEKSkinVerify = ODiffMapPicture(PanelEKSkinVerify, "ImageEKSkinVerify", 200, 120);
  ek->addWidget(ImageEKSkinVerify, row + 2, 0, 1, 2);
  LabelEKSkinCompareMeasuredDifference = NewLabel(PanelEKSkinVerify, "LabelEKSkinCompareMeasuredDifference", "0.00");
  // A fixed-width font keeps the digits in place while the reading changes under the moving mouse.
  LabelEKSkinCompareMeasuredDifference->setFont(QFont(QStringLiteral("Courier New")));
  AddRow(ek, "LabelEKSkinVerifyMeasured", "Measured difference:", LabelEKSkinCompareMeasuredDifference);
  btnEKSkinVerifySetAsDefaults =
      NewButton(PanelEKSkinVerify, "btnEKSkinVerifySetAsDefaults", "Set as defaults", nullptr);
  // Asked for again because AddRow has added the measured difference below the picture since the
  // first reading.
  row = ek->rowCount();
  ek->addWidget(btnEKSkinVerifyApply, row, 0);
  ek->addWidget(btnEKSkinVerifySetAsDefaults, row, 1);
  PanelEKSkinVerify->hide();

  // ---- The last-compare and last-demo editions' panel
  PanelSorvikSkinCompare = new QWidget(this);
  PanelSorvikSkinCompare->setObjectName(QStringLiteral("PanelSorvikSkinCompare"));
  PanelSorvikSkinCompare->setAutoFillBackground(true);
  auto* sv = new QVBoxLayout(PanelSorvikSkinCompare);
  sv->setContentsMargins(4, 0, 4, 4);
  Image1 = ODiffMapPicture(PanelSorvikSkinCompare, "Image1", 240, kODiffMapPanelTop - 24);
  sv->addWidget(Image1);
  auto* measured = new QHBoxLayout();
  measured->addWidget(NewLabel(PanelSorvikSkinCompare, "LabelSorvikMeasured",
                               "Measured difference:", "!Brenmark_ODiffMap_MeasuredDifference"));
  LabelSorvikSkinCompareMeasuredDifference =
      NewLabel(PanelSorvikSkinCompare, "LabelSorvikSkinCompareMeasuredDifference", "0.00");
  measured->addWidget(LabelSorvikSkinCompareMeasuredDifference);
  sv->addLayout(measured);
  lblAcceptDist = NewLabel(PanelSorvikSkinCompare, "lblAcceptDist", "Acceptable difference");
  ScrollBarLastAcceptableDiff = ODiffMapScrollBar(PanelSorvikSkinCompare, "ScrollBarLastAcceptableDiff");
  lblMaxDist = NewLabel(PanelSorvikSkinCompare, "lblMaxDist", "Max difference");
  ScrollBarLastMaxDifference = ODiffMapScrollBar(PanelSorvikSkinCompare, "ScrollBarLastMaxDifference");
  checkboxSorvikSkinCompareAutoScale =
      NewCheckBox(PanelSorvikSkinCompare, "checkboxSorvikSkinCompareAutoScale", "Automatic difference scale", true,
                  "!Brenmark_ODiffMap_AutoDiffScale");
  checkboxSorvikSkinCompareAutoScale->setToolTip(QString::fromLatin1(kODiffMapUseBandsHint));
  checkboxLastUseBands =
      NewCheckBox(PanelSorvikSkinCompare, "checkboxLastUseBands", "Use bands", false, "!Brenmark_ODiffMap_UseBands");
  checkboxLastUseBands->setToolTip(QString::fromLatin1(kODiffMapUseBandsHint));
  Button1 = NewButton(PanelSorvikSkinCompare, "Button1", "Apply", "!Brenmark_ODiffMap_Apply");
  for (QWidget* w : std::initializer_list<QWidget*>{lblAcceptDist, ScrollBarLastAcceptableDiff, lblMaxDist,
                                                    ScrollBarLastMaxDifference, checkboxSorvikSkinCompareAutoScale,
                                                    checkboxLastUseBands, Button1})
    sv->addWidget(w);
  PanelSorvikSkinCompare->hide();

  // Called when the colour map's range changes, so that a range set there reaches the maximum edit
  // and the scroll bar. The callback holds this form and must be cleared before the form goes.
  FColorMap->OnChange = [this] { ColorMapRangeChanged(); };

  // Connected after the controls have their starting values, so building the form runs no handler.
  // The check boxes use clicked, which setChecked does not send, so one box can be set from
  // another without a loop. The scroll bars use valueChanged, which setValue does send; code that
  // moves them without wanting the handler has to block their signals.
  connect(ImageCaptureButton, &QPushButton::clicked, this, [this] { ImageCaptureButtonClick(); });
  connect(chboxUse2DWindow, &QCheckBox::clicked, this, [this] { chboxUse2DWindowClick(); });
  connect(cbUseGrayColor, &QCheckBox::clicked, this, [this] { cbUseGrayColorClick(); });
  connect(btnEKSkinVerifyApply, &QPushButton::clicked, this, [this] { btnEKSkinVerifyApplyClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { btnEKSkinVerifyApplyClick(); });
  connect(CheckBoxEKSkinVerifyAutoScale, &QCheckBox::clicked, this, [this] { CheckBoxEKSkinVerifyAutoScaleClick(); });
  EditEKSkinVerifyAcceptableDiff->OnChangeValue = [this](TObject*) { EditEKSkinVerifyAcceptableDiffChange(); };
  EditEKSkinVerifyMaxDiff->OnChangeValue = [this](TObject*) { EditEKSkinVerifyMaxDiffChange(); };
  connect(CheckBoxEKVerifyUseBands, &QCheckBox::clicked, this, [this] { CheckBoxEKVerifyUseBandsClick(); });
  connect(btnEKSkinVerifySetAsDefaults, &QPushButton::clicked, this, [this] { btnEKSkinVerifySetAsDefaultsClick(); });
  connect(checkboxSorvikSkinCompareAutoScale, &QCheckBox::clicked, this,
          [this] { checkboxSorvikSkinCompareAutoScaleClick(); });
  connect(checkboxLastUseBands, &QCheckBox::clicked, this, [this] { checkboxLastUseBandsClick(); });
  connect(ScrollBarLastMaxDifference, &QScrollBar::valueChanged, this, [this] { ScrollBarLastMaxDifferenceChange(); });
  connect(ScrollBarLastAcceptableDiff, &QScrollBar::valueChanged, this,
          [this] { ScrollBarLastAcceptableDiffChange(); });
}

TODiffMapFeatureForm::~TODiffMapFeatureForm() {
  // The colour map keeps no pointer into a model that goes with the form.
  if (FColorMap) {
    // The members are destroyed after this body has run, so a late report from the colour map
    // would otherwise reach a form that is partly gone.
    FColorMap->OnChange = nullptr;
    FColorMap->Model = nullptr;
  }
}

// ---- References

TFeatureTreeItem* TODiffMapFeatureForm::ReferenceItem(int32_t slot) const {
  // Null stands both for a slot out of range and for a link that is no longer live. A lost link
  // leaves a gap, and the slots behind it do not move up.
  if (slot < 0 || slot >= kReferenceSlots) return nullptr;
  return LiveLinkItem(FAssemblyForm, FReferences[static_cast<size_t>(slot)]);
}

// Counts live links across gaps, so the result is not the index of the last used slot: with slots
// 0 and 2 live it is 2.
int32_t TODiffMapFeatureForm::ReferenceCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < kReferenceSlots; ++i)
    if (ReferenceItem(i)) ++n;
  return n;
}

// Takes a model or model feature into the first slot without a live link. A null item, another
// kind, another tab in front, a model already linked or a full set of slots leaves the form
// unchanged, without a message.
void TODiffMapFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  if (kind != afPModel && kind != afPModelFeature) return;
  if (TC1->currentIndex() != kODiffMapSettingsTab) return;
  // The whole range is searched for a duplicate before a slot is filled. With slot 0 free and the
  // model already in slot 1, a single combined loop would link it a second time in slot 0.
  for (int32_t i = 0; i < kReferenceSlots; ++i)
    if (ReferenceItem(i) && FReferences[static_cast<size_t>(i)].Feature == item->GetData()) return;
  for (int32_t i = 0; i < kReferenceSlots; ++i) {
    if (ReferenceItem(i)) continue;
    SetFormLink(FReferences[static_cast<size_t>(i)], item, FTreeItem);
    ListBoxReferenceModels->addItem(QString::fromStdString(item->GetText()));
    return;
  }
}

void TODiffMapFeatureForm::ResolveParkedReferences(const TTreeFileReadContext& context) {
  // Taken out and cleared first, so a second call finds nothing to add again.
  const std::array<int32_t, kReferenceSlots> parked = ParkedReferences;
  ParkedReferences = {};
  const int tab = TC1->currentIndex();
  // AddFeatureLink refuses links unless this tab is in front; the user's tab is put back
  // afterwards.
  TC1->setCurrentIndex(kODiffMapSettingsTab);
  // Zero and negative numbers mean no link. The others go through AddFeatureLink and so close up:
  // parked numbers 5, 0, 7 fill slots 0 and 1 of a form without links.
  for (int32_t reference : parked)
    if (reference > 0) AddFeatureLink(context.ItemAt(reference));
  TC1->setCurrentIndex(tab);
}

// ---- Colours, statistics and the view

float TODiffMapFeatureForm::ScaleFactor() const {
  // With the box off the factor is 1, whatever the edit holds, so callers multiply and divide by
  // it without asking whether scaling is on.
  return chboxScaleModels->isChecked() ? static_cast<float>(editScaleFactor->GetValue()) : 1.0f;
}

void TODiffMapFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// The one way from the form's settings to colours. The range, tolerance, model and scheme must all
// be in the colour map before UpdateModelColors runs. Without an output model the settings are
// still handed over, but nothing is coloured.
void TODiffMapFeatureForm::ApplyColors() {
  if (!FColorMap) return;
  TColorMapForm& map = *FColorMap;
  map.AutoRange = ChBoxAutoScale->isChecked();
  map.Tolerance = static_cast<float>(EditAcceptDist->GetValue());
  map.Range = static_cast<float>(EditMaxDist->GetValue());
  map.Model = FOutputModel;
  if (FOutputModel) FOutputModel->RenderRefresh = 1;
  // Texture decides first: 3 with bands, 2 without. With texture off the choice is 1 for detailed
  // and 0 otherwise, and the band box has no say: bands and detailed on with texture off gives 1.
  // That is why the edition panels switch texture together with bands.
  map.Scheme =
      CheckBoxUseTexture->isChecked() ? (chboxBand->isChecked() ? 3 : 2) : (ChBoxDetailed->isChecked() ? 1 : 0);
  if (FUseGrey) {
    map.ColorAbove = kODiffMapGrey;
    map.ColorBelow = kODiffMapGrey;
  }
  if (map.Model) {
    map.UpdateModelColors();
    // The document's cached drawing of the model is stale now.
    map.Model->RenderInvalid = 1;
  }
}

void TODiffMapFeatureForm::ShowColorScale() {
  // Null when the document is of another type; the cast does not throw.
  FColorMap->Document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (chboxUse2DWindow->isChecked())
    FColorMap->ShowInView();
  else
    FColorMap->show();
}

void TODiffMapFeatureForm::HideColorScale() {
  // Closes the scale in both places, since the check box may have changed since it was opened.
  FColorMap->hide();
  FColorMap->HideInView();
}

void TODiffMapFeatureForm::FormShow() {
  // The theme is applied on the first show alone; FShownBefore is set right after, also in the
  // other editions.
  if (!FShownBefore && GlobalMordanaProperty().Edition == kODiffMapQAEdition && FAssemblyForm)
    FAssemblyForm->ApplyTheme(AsObject());
  FShownBefore = true;
  if (!FCapturing) {
    // Coming back from a capture the scale in the view stays: it would
    // vanish for good, since only a show that is no capture puts it back.
    FColorMap->HideInView();
    TOFeatureForm::FormShow();
    if (FOutputModel) FOutputModel->ColorFlags = 1;
    Rebuild();
  }
  // The order counts here. The panels may switch the scale to the view, which ShowColorScale reads
  // next, and may change bands, texture and limits, which ApplyColors reads after that.
  ShowEditionPanels();
  if (!FCapturing) ShowColorScale();
  ApplyColors();
  RedrawView();
}

void TODiffMapFeatureForm::FormHide() {
  // ImageCaptureButtonClick hides the form just to keep it out of the picture; the feature must
  // not be shut down for that.
  if (FCapturing) return;
  TOFeatureForm::FormHide();
  // A scale drawn in the view outlives the form's hiding; the separate window does not.
  if (!chboxUse2DWindow->isChecked()) FColorMap->hide();
}

void TODiffMapFeatureForm::BtnApplyClick() {
  TOFeatureForm::BtnApplyClick();
  ApplyColors();
}

void TODiffMapFeatureForm::chboxUse2DWindowClick() {
  // The box has already changed when this runs, so both places are cleared before the scale opens
  // in the new one.
  FColorMap->hide();
  FColorMap->HideInView();
  ShowColorScale();
}

// Notes the choice without recolouring; it is read by the next ApplyColors.
void TODiffMapFeatureForm::cbUseGrayColorClick() { FUseGrey = cbUseGrayColor->isChecked() ? 1 : 0; }

void TODiffMapFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  FColorMap->DrawInView(mode);
}

void TODiffMapFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The scale drawn in the view gets the mouse first. When it takes the press, the base form must
  // not act on the same press as well.
  if (FColorMap->ViewMouseDown(button, shift, x, y)) {
    RedrawView();
    return;
  }
  TOFeatureForm::MouseDown(button, shift, x, y);
}

void TODiffMapFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (FColorMap->ViewMouseUp(button, shift, x, y)) {
    RedrawView();
    return;
  }
  TOFeatureForm::MouseUp(button, shift, x, y);
}

// Two decimals, so 0.1234 reads 0.12; a miss gives dashes, which keeps it apart from a true
// distance of zero.
std::string TODiffMapFeatureForm::MeasuredDifferenceText(bool hit, float distance) const {
  if (!hit) return "-.--";
  return Format("%2.2f", {static_cast<double>(distance)});
}

// Picks the facet under the ray, finds the exact point on it and asks the difference map for the
// distance there. On a miss it returns false and the distance is 0.
bool TODiffMapFeatureForm::DistanceUnderRay(const TVector3f& origin, const TVector3f& direction, float& distance) {
  distance = 0;
  if (!FOutputModel) return false;
  const TSysFacet* f = FOutputModel->Facets.PickFacet(origin, direction, 0, /*ForwardOnly=*/true);
  TVector3f hit;
  if (!f || !LineTriangleIntersect3f(origin, direction, f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                     f->Vertex[2]->Position(), hit))
    return false;
  // Measured at the point itself, not blended from the corner values, so a reading inside a large
  // facet does not depend on how finely the model is divided. The factor brings it to the same
  // scale as the vertex values.
  distance = FDifferenceMap->DistanceAt(hit) * ScaleFactor();
  return true;
}

void TODiffMapFeatureForm::ShowMeasuredDifference(const std::string& text) {
  const QString t = QString::fromStdString(text);
  // All three labels are set, whichever panel is in front, so no caller has to know the edition.
  for (QLabel* label :
       {LabelMeasuredDifference, LabelEKSkinCompareMeasuredDifference, LabelSorvikSkinCompareMeasuredDifference}) {
    label->setText(t);
    // Painted at once instead of waiting for the event loop, so the reading keeps up with the
    // mouse.
    label->repaint();
  }
}

// Returns true just when the colour scale used the move. Measuring under the cursor happens with
// no key or button held, and it returns false even though the labels have changed.
bool TODiffMapFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (FColorMap->ViewMouseMove(shift, x, y)) {
    RedrawView();
    return true;
  }
  if (!shift.Empty() || !FAssemblyForm) return false;
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, FOutputModel, x, y);
  float distance = 0;
  const bool hit = DistanceUnderRay(origin, direction, distance);
  ShowMeasuredDifference(MeasuredDifferenceText(hit, distance));
  return false;
}

void TODiffMapFeatureForm::ColorMapRangeChanged() {
  // ApplyColors below writes the range back into the colour map; the flag ends the round if that
  // is reported as another change.
  if (FRangeBusy) return;
  FRangeBusy = true;
  {
    // Detached, so that moving the scroll bar does not recolour meanwhile.
    TSysModel* model = FColorMap->Model;
    FColorMap->Model = nullptr;
    EditMaxDist->SetValue(FColorMap->Range);
    // The bar holds whole percentages. Its handler would write the rounded value over the exact
    // one: a range of 5.0 puts the bar at 31, which reads back as 4.96.
    const QSignalBlocker block(ScrollBarLastMaxDifference);
    ScrollBarLastMaxDifference->setValue(ODiffMapScrollPosition(EditMaxDist->GetValue(), 16));
    FColorMap->Model = model;
  }
  if (FOutputModel) {
    ApplyColors();
    FOutputModel->RenderRefresh = 1;
    RedrawView();
  }
  FRangeBusy = false;
}

bool TODiffMapFeatureForm::ImageCaptureButtonClick() {
  LastCaptureError.clear();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  const bool wasVisible = isVisible();
  // Must be set before hide and cleared after show: FormHide and FormShow look at it to leave the
  // colour scale alone and to skip a rebuild.
  FCapturing = 1;
  hide();
  RedrawView();
  bool saved = false;
  try {
    if (!view || !document->GetRenderer()) throw Exception("no view to capture");
    TPicture bitmap(view->GetViewWidth(), view->GetViewHeight(), 24);
    RenderViewToBitmap(bitmap, *document->GetRenderer(), /*SuspendDisplaySwitch=*/false,
                       [document] { document->Redraw(); });
    const std::string name = EditImageCapture->text().toStdString();
    std::string lower = name;
    // Taking the character as unsigned matters: tolower is undefined for the negative values a
    // plain char can have in a non-English file name.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The ending is matched without regard to case, and a name that is nothing but ".png" does not
    // count. Other names go to the bitmap's own SaveToFile.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".png") == 0) {
      const std::vector<uint8_t> png = bitmap.SaveToPNGMemory();
      std::ofstream out(name, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
      // Closed before the test, because buffered data may not reach the disk until then and a full
      // disk would otherwise go unnoticed.
      out.close();
      if (!out) throw Exception("cannot write " + name);
    } else {
      bitmap.SaveToFile(name);
    }
    saved = true;
  } catch (const std::exception& e) {
    LastCaptureError = e.what();
    ShowMessageWide("Unable to save image ");
  }
  // Reached after a failure too, so the form comes back. A form that was hidden to begin with
  // stays hidden.
  if (wasVisible) show();
  FCapturing = 0;
  return saved;
}

// ---- Edition panels

void TODiffMapFeatureForm::btnEKSkinVerifyApplyClick() {
  // Applied first and copied afterwards: applying may move the maximum through
  // ColorMapRangeChanged, and the panel should show the values now in force.
  BtnApplyClick();
  CheckBoxEKSkinVerifyAutoScale->setChecked(ChBoxAutoScale->isChecked());
  EditEKSkinVerifyAcceptableDiff->SetValue(EditAcceptDist->GetValue());
  EditEKSkinVerifyMaxDiff->SetValue(EditMaxDist->GetValue());
  RedrawView();
}

void TODiffMapFeatureForm::CheckBoxEKSkinVerifyAutoScaleClick() {
  // The pattern of the panel handlers: copy the panel's value into the plain control, recolour
  // from there, redraw. Colouring never reads the panel's own control.
  ChBoxAutoScale->setChecked(CheckBoxEKSkinVerifyAutoScale->isChecked());
  ApplyColors();
  RedrawView();
}

void TODiffMapFeatureForm::EditEKSkinVerifyAcceptableDiffChange() {
  EditAcceptDist->SetValue(EditEKSkinVerifyAcceptableDiff->GetValue());
  ApplyColors();
  RedrawView();
}

void TODiffMapFeatureForm::EditEKSkinVerifyMaxDiffChange() {
  EditMaxDist->SetValue(EditEKSkinVerifyMaxDiff->GetValue());
  ApplyColors();
  RedrawView();
}

void TODiffMapFeatureForm::CheckBoxEKVerifyUseBandsClick() {
  chboxBand->setChecked(CheckBoxEKVerifyUseBands->isChecked());
  // Bands count only in the textured schemes, so texture goes on as well. It stays on when bands
  // are cleared, which gives the smooth textured scheme 2 instead of 3.
  CheckBoxUseTexture->setChecked(true);
  if (FOutputModel) {
    ApplyColors();
    FOutputModel->RenderRefresh = 1;
  }
  RedrawView();
}

void TODiffMapFeatureForm::btnEKSkinVerifySetAsDefaultsClick() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TDocumentSkin* skin = document ? document->GetSkin() : nullptr;
  if (!skin) return;
  // The controls go by the object names given in the constructor, so a renamed control has to be
  // renamed here as well. Without a document skin nothing is stored.
  for (const char* control : {"CheckBoxEKSkinVerifyAutoScale", "CheckBoxEKVerifyUseBands",
                              "EditEKSkinVerifyAcceptableDiff", "EditEKSkinVerifyMaxDiff"})
    skin->StoreControlDefault(this, control);
  skin->SaveControlDefaults();
}

void TODiffMapFeatureForm::checkboxSorvikSkinCompareAutoScaleClick() {
  ChBoxAutoScale->setChecked(checkboxSorvikSkinCompareAutoScale->isChecked());
  if (FOutputModel) {
    ApplyColors();
    FOutputModel->RenderRefresh = 1;
  }
  RedrawView();
}

void TODiffMapFeatureForm::checkboxLastUseBandsClick() {
  chboxBand->setChecked(checkboxLastUseBands->isChecked());
  // Texture follows the box both ways here: checked gives the banded scheme 3, cleared falls back
  // to scheme 1 or 0 according to ChBoxDetailed.
  CheckBoxUseTexture->setChecked(checkboxLastUseBands->isChecked());
  if (FOutputModel) {
    ApplyColors();
    FOutputModel->RenderRefresh = 1;
  }
  RedrawView();
}

void TODiffMapFeatureForm::ScrollBarLastMaxDifferenceChange() {
  if (FOutputModel) {
    // The full width of the bar is 16, so one step is 0.16 and position 25 gives 4.00.
    EditMaxDist->SetValue(ScrollBarLastMaxDifference->value() / 100.0 * 16);
    // With the automatic scale on, moving the bar changes the edit and the caption but does not
    // recolour the model.
    if (!ChBoxAutoScale->isChecked()) {
      ApplyColors();
      FOutputModel->RenderRefresh = 1;
    }
  }
  lblMaxDist->setText(QString::fromStdString(Format(FormText(FAssemblyForm, kODiffMapMaxText) + ": %2.1f mm",
                                                    {static_cast<double>(EditMaxDist->GetValue())})));
  RedrawView();
}

void TODiffMapFeatureForm::ScrollBarLastAcceptableDiffChange() {
  // The full width is 4 here, so one step is 0.04 and position 50 gives 2.00. This edit is written
  // whether or not there is an output model.
  EditAcceptDist->SetValue(ScrollBarLastAcceptableDiff->value() / 100.0 * 4);
  lblAcceptDist->setText(QString::fromStdString(Format(FormText(FAssemblyForm, kODiffMapAcceptText) + ": %2.1f mm",
                                                       {static_cast<double>(EditAcceptDist->GetValue())})));
  if (FOutputModel && !ChBoxAutoScale->isChecked()) {
    ApplyColors();
    FOutputModel->RenderRefresh = 1;
  }
  RedrawView();
}

// Chooses the face of the form from the edition and the user level. It runs on each show, so every
// branch must also undo the others: it hides the panel that does not belong, and the last branch
// restores the layout.
void TODiffMapFeatureForm::ShowEditionPanels() {
  const TGlobalMordanaProperty& app = GlobalMordanaProperty();
  const bool normal = app.UserLevel == 0;
  if (app.Edition == kODiffMapQAEdition && normal) {
    PanelSorvikSkinCompare->hide();
    ShowPictureFile(ImageEKSkinVerify, "images\\EKSkinVerify\\DiffMap.bmp");
    CheckBoxEKSkinVerifyAutoScale->setChecked(ChBoxAutoScale->isChecked());
    EditEKSkinVerifyAcceptableDiff->SetValue(EditAcceptDist->GetValue());
    EditEKSkinVerifyMaxDiff->SetValue(EditMaxDist->GetValue());
    // The opposite direction to the three lines above: those refresh the panel from the plain
    // controls, while for bands the panel's box decides.
    chboxBand->setChecked(CheckBoxEKVerifyUseBands->isChecked());
    CheckBoxUseTexture->setChecked(true);
    const QSize size = PanelEKSkinVerify->sizeHint();
    PanelEKSkinVerify->setGeometry(0, 0, size.width(), size.height());
    PanelEKSkinVerify->show();
    PanelEKSkinVerify->raise();
    ODiffMapFitTo(*this, size.width(), size.height());
    return;
  }
  if ((app.Edition == kODiffMapLastCompareEdition || app.Edition == kODiffMapLastDemoEdition) && normal) {
    PanelEKSkinVerify->hide();
    ShowPictureFile(Image1, "images\\BrenmarkCompare\\DiffMap.bmp");
    // Puts the colour scale into the view instead of a window of its own; FormShow opens the scale
    // after this.
    chboxUse2DWindow->setChecked(true);
    checkboxSorvikSkinCompareAutoScale->setChecked(ChBoxAutoScale->isChecked());
    checkboxLastUseBands->setChecked(CheckBoxUseTexture->isChecked());
    {
      // Both bars are set silently. Otherwise the first handler would run while the second bar
      // still had its old position.
      const QSignalBlocker blockMax(ScrollBarLastMaxDifference);
      const QSignalBlocker blockAccept(ScrollBarLastAcceptableDiff);
      ScrollBarLastMaxDifference->setValue(ODiffMapScrollPosition(EditMaxDist->GetValue(), 16));
      ScrollBarLastAcceptableDiff->setValue(ODiffMapScrollPosition(EditAcceptDist->GetValue(), 4));
    }
    // With the signals blocked the handlers have to be called by hand to write the captions. They
    // also set the edits to the bars' whole steps.
    ScrollBarLastMaxDifferenceChange();
    ScrollBarLastAcceptableDiffChange();
    chboxBand->setChecked(checkboxLastUseBands->isChecked());
    // Fixed for these editions: detailed colours on and refinement off on each show, whatever a
    // loaded file had set.
    ChBoxDetailed->setChecked(true);
    chboxRefine->setChecked(false);
    const QSize size = PanelSorvikSkinCompare->sizeHint();
    PanelSorvikSkinCompare->show();
    PanelSorvikSkinCompare->raise();
    if (app.Edition == kODiffMapLastCompareEdition) {
      PanelSorvikSkinCompare->setGeometry(0, 0, size.width(), size.height());
      ODiffMapFitTo(*this, size.width(), size.height());
      // Placed after the form has its new size, because the position is worked out from its
      // height.
      PlaceFormAtViewBottomLeft(*this, FAssemblyForm);
    } else {
      // The picture and the measured difference lie above the client area.
      PanelSorvikSkinCompare->setGeometry(0, -kODiffMapPanelTop, size.width(), size.height());
      ODiffMapFitTo(*this, size.width(), std::max(size.height() - kODiffMapPanelTop, 1));
    }
    return;
  }
  PanelEKSkinVerify->hide();
  PanelSorvikSkinCompare->hide();
  // Undoes what ODiffMapFitTo did to the layout. The test keeps an ordinary show from resizing a
  // form that never had a panel over it.
  if (layout() && layout()->sizeConstraint() != QLayout::SetDefaultConstraint) {
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    adjustSize();
  }
}

void TODiffMapFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  FAssemblyForm->RegisterText(kODiffMapMaxText.Key, kODiffMapMaxText.Text, filter);
  FAssemblyForm->RegisterText(kODiffMapAcceptText.Key, kODiffMapAcceptText.Text, filter);
}

// ---- Rebuild

void TODiffMapFeatureForm::OperateLinear(TSysModel& output, TGauge* gauge) {
  // The references are merged into one model that outlives this call, because the component gets
  // its bare address and is asked for distances later, by the mouse reading and by the refinement.
  FReferenceModel = std::make_unique<TSysModel>();
  for (int32_t i = 0; i < kReferenceSlots; ++i) {
    TFeatureTreeItem* item = ReferenceItem(i);
    TSysModel* model = item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
    if (model) FReferenceModel->AppendModel(*model, /*SelectedOnly=*/false);
  }
  // With no reference facets there is nothing to measure against: the output keeps its geometry
  // and the statistics edits are left alone.
  if (FReferenceModel->Facets.Count == 0) return;
  TwyDifferenceMapComponentA& c = *FDifferenceMap;
  c.IModel = nullptr;
  c.OModel = &output;
  c.ProgressGauge = gauge;
  c.GridSize = static_cast<float>(EditSearchCubeGridSize->GetValue());
  // Preparing the reference takes the first half of the gauge, measuring the second half.
  c.ProgressStart = 0;
  c.ProgressEnd = 50;
  if (c.SetReferenceModel(FReferenceModel.get(), nullptr, 0, 0) != 0) throw Exception(c.MessageText);
  const float scale = ScaleFactor();
  const float maxDistance = static_cast<float>(EditMaxDist->GetValue());
  // The component measures unscaled models, so limits given in scaled units are divided by the
  // factor and its results multiplied later. With a factor of 2 and a maximum of 0.1 it works with
  // 0.05, and a distance of 0.04 is shown as 0.08. The edit's lower bound keeps the factor above
  // zero.
  c.MaxDistance = maxDistance / scale;
  c.SetLimitDistance(static_cast<float>(EditLimitDist->GetValue()) / scale);
  output.ColorFlags = kODiffMapVertexColours;
  c.ProgressStart = 50;
  c.ProgressEnd = 100;
  c.Execute();
  if (chboxScaleModels->isChecked()) {
    for (float* f : {&c.MaxAbsDistance, &c.MeanDistance, &c.MeanAbsDistance, &c.SelectedMaxAbsDistance,
                     &c.SelectedMeanDistance, &c.SelectedMeanAbsDistance})
      *f *= scale;
    // From here on the vertex values are in scaled units, as the limits in the edits are. This has
    // to come before ComputeSpread and before the bands are compared.
    for (TSysVertex* v : output.Vertices) v->Value *= scale;
    // The spread over the vertices the means were taken over: the scaled
    // values against the scaled maximum.
    c.MaxDistance = maxDistance;
    c.ComputeSpread(c.Deviation, c.RMS, false, c.MeanDistance);
    c.ComputeSpread(c.SelectedDeviation, c.SelectedRMS, true, c.SelectedMeanDistance);
  }
  EditMean->SetValue(c.MeanDistance);
  EditStd->SetValue(c.Deviation);
  EditRMS->SetValue(c.RMS);
  for (TPBNumEdit* e : {EditMean, EditStd, EditRMS}) EnableEdit(e, true);
  // Colouring comes before the refinement, not just after it: it may change the maximum through
  // ColorMapRangeChanged, and RefineBandEdges reads that edit.
  ApplyColors();
  if (chboxRefine->isChecked()) {
    RefineBandEdges(output, gauge);
    // The new vertices take their colours too.
    ApplyColors();
  }
}

void TODiffMapFeatureForm::OperateThickness(TSysModel& output) {
  // This mode uses neither the references nor the band-edge refinement; the vertex values come
  // from the model's own walls.
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  ComputeWallThickness(output, kODiffMapThicknessAngle);
  ApplyColors();
  output.ColorFlags = kODiffMapVertexColours;
}

// Supplies just the step that differs between the two types; RunRebuildCycle does the work around
// it and calls Operate with the output model.
void TODiffMapFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to create difference map (%s)", ""};
  cycle.InputCopyWhenHidden = true;
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (ComboBoxType->currentIndex() == 1)
      OperateThickness(output);
    else
      OperateLinear(output, gauge);
  };
  RunRebuildCycle(cycle);
  // The component keeps no pointer into the output between rebuilds.
  FDifferenceMap->OModel = nullptr;
  FDifferenceMap->ProgressGauge = nullptr;
}

// ---- Band-edge refinement

uint32_t TODiffMapFeatureForm::BandOf(float value) const {
  // Returns a colour, but the callers use it as the name of a band and compare it for equality
  // alone. The value must be scaled, and RefineBandEdges must have filled the limits and the band
  // count first.
  return ColorScaleStepped(FBands, kODiffMapAbove, kODiffMapBelow, 0, kODiffMapTolerance, value, FAcceptable,
                           FMaxDifference);
}

// The new vertex gets a distance measured at its own place rather than an average of the ends, so
// later passes find the true band there. Normals wait for one recalculation at the end of
// RefineBandEdges.
void TODiffMapFeatureForm::SplitAt(TSysModel& model, TSysVertex* a, TSysVertex* b, const TVector3f& p) {
  TSysVertex* v = model.SplitEdge(a, b, p, /*UpdateNormals=*/false);
  if (v) v->Value = FDifferenceMap->DistanceAt(p) * ScaleFactor();
}

// Splits the edge between a and b near a change of band and tells whether it did. The edge needs a
// facet on both sides, so open borders are not split here, and its ends must lie in different
// bands.
bool TODiffMapFeatureForm::RefineEdge(TSysModel& model, TSysVertex* a, TSysVertex* b) {
  TSysFacet *f1 = nullptr, *f2 = nullptr;
  if (!model.Facets.GetEdgeFacets(a, b, f1, f2) || !f1 || !f2) return false;
  TSysVertex* o1 = ODiffMapThirdCorner(f2, a, b);
  TSysVertex* o2 = ODiffMapThirdCorner(f1, a, b);
  if (!o1 || !o2) return false;
  uint32_t bandA = BandOf(a->Value), bandB = BandOf(b->Value);
  if (bandA == bandB) return false;
  const TVector3f pa = a->Position(), pb = b->Position();
  const float length = ODiffMapLength(pa, pb);
  // Counted together with the splits; their ratio drives the gauge.
  ++FEdgeChecks;
  const TVector3f q1 = o1->Position(), q2 = o2->Position();
  // Refuses edges beside a nearly flat triangle whose far corner lies almost in line beyond one
  // end. With an edge of 1 and the corner 1 from b, a distance of 1.99 from a is refused (2.0099
  // is over 2), while 1.9 passes (1.919).
  if (1.01f * ODiffMapLength(pa, q1) > ODiffMapLength(pb, q1) + length ||
      1.01f * ODiffMapLength(pb, q1) > ODiffMapLength(pa, q1) + length ||
      1.01f * ODiffMapLength(pa, q2) > ODiffMapLength(pb, q2) + length ||
      1.01f * ODiffMapLength(pb, q2) > ODiffMapLength(pa, q2) + length)
    return false;
  // After this the corner o2 is not in a's band, which settles the direction of the search and the
  // end from which the split is placed.
  if (BandOf(o2->Value) == bandA) {
    std::swap(a, b);
    std::swap(bandA, bandB);
  }
  const TVector3f from = a->Position(), to = b->Position();
  const float half = FRefineSize / 2;
  TVector3f lo = from, hi = to;
  // Halving with lo kept in a's band and hi outside it. An edge of 1 with a refine size of 0.3
  // goes 1, 0.5, 0.25, 0.125 and stops below 0.15. With several bands between the ends it finds
  // one change, and later passes look for the rest.
  while (ODiffMapLength(lo, hi) >= half) {
    const TVector3f m = ODiffMapLerp(lo, hi, 0.5f);
    if (BandOf(FDifferenceMap->DistanceAt(m) * ScaleFactor()) == bandA)
      lo = m;
    else
      hi = m;
  }
  const TVector3f boundary = ODiffMapLerp(lo, hi, 0.5f);
  TVector3f point;
  // The split goes 0.7 of the way from one end towards the change, not onto it. With half at 0.15
  // on an edge of 1, a change at 0.9375 splits at about 0.66, measured from a; a change at 0.4375
  // splits at about 0.61, measured from b. A change close to both ends means the edge is short
  // enough to leave.
  if (ODiffMapLength(boundary, to) < half) {
    if (ODiffMapLength(boundary, from) < half) return false;
    point = ODiffMapLerp(from, boundary, 0.7f);
  } else {
    point = ODiffMapLerp(to, boundary, 0.7f);
  }
  FSplits += 1;
  SplitAt(model, a, b, point);
  return true;
}

// Makes at most one split and returns at once, because the corners copied at the start no longer
// describe the facet after it. The remaining edges get their turn in the next pass.
bool TODiffMapFeatureForm::RefineFacet(TSysModel& model, TSysFacet* facet) {
  TSysVertex* p[3] = {facet->Vertex[0], facet->Vertex[1], facet->Vertex[2]};
  for (int j = 0; j < 3; ++j) {
    TSysVertex* a = p[j];
    TSysVertex* b = p[(j + 1) % 3];
    TSysVertex* c = p[(j + 2) % 3];
    const float lj = ODiffMapLength(a->Position(), b->Position());
    const float lj1 = ODiffMapLength(b->Position(), c->Position());
    const float lj2 = ODiffMapLength(c->Position(), a->Position());
    // A nearly flat facet is halved at its long side whatever the bands: sides of 1, 0.5 and 0.505
    // qualify, as 1.005 is below 1.01. The size test stops the halving once the side is down to
    // the refine size.
    if (lj1 + lj2 < 1.01f * lj && lj > FRefineSize) {
      SplitAt(model, a, b, ODiffMapLerp(a->Position(), b->Position(), 0.5f));
      return true;
    }
    if (RefineEdge(model, a, b)) return true;
  }
  return false;
}

// Goes over the facets until a pass splits nothing, and returns the number of passes. The settings
// are read once here into members that BandOf and RefineEdge use, so they stay the same
// throughout.
int32_t TODiffMapFeatureForm::RefineBandEdges(TSysModel& model, TGauge* gauge) {
  // Needed before the passes, which look up the two facets at an edge.
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  FAcceptable = static_cast<float>(EditAcceptDist->GetValue());
  FMaxDifference = static_cast<float>(EditMaxDist->GetValue());
  FBands = EditBands->GetValue();
  FRefineSize = static_cast<float>(EditRefineSize->GetValue());
  // Both counts are set now, so leaving early reports a model that has not grown.
  FacetsBeforeRefine = FacetsAfterRefine = model.Facets.Count;
  if (gauge) {
    gauge->SetMinValue(0);
    gauge->SetMaxValue(100);
    gauge->SetProgress(0);
  }
  int32_t passes = 0;
  // Written as a negation so that a value that is not a number also stops here; with a size of 0
  // the halving in RefineEdge would have no end.
  if (!(FRefineSize > 0)) return passes;
  bool split = true;
  while (split && passes < kODiffMapMaxPasses) {
    split = false;
    FEdgeChecks = 0;
    FSplits = 0;
    // Facets the splits append are visited in the same pass.
    for (TSysFacet* f = model.Facets.First; f; f = f->Next)
      if (RefineFacet(model, f)) split = true;
    ++passes;
    if (gauge && FEdgeChecks > 0) {
      // c is the share of checked edges that needed no split, so the gauge nears its end as the
      // splits die out: 1 split in 100 checks gives 68, none gives 100. The test above avoids a
      // division by zero.
      const double c = 1.0 - double(FSplits) / FEdgeChecks;
      gauge->SetProgress(static_cast<int32_t>(
          std::nearbyint(100 * (std::pow(c, 30) + 0.66 * std::pow(c, 20) - 0.66 * std::pow(c, 10)))));
    }
  }
  // The splits left the normals alone, so they are recalculated once for the whole refined model.
  model.RecalcNormals(nullptr, true, true);
  FacetsAfterRefine = model.Facets.Count;
  return passes;
}

// Sets the form 60 in from the view's left edge with its lower end 30 below the view's: a view 800
// high and a form 300 high give 530 below the top. Without a view the form stays where it is. The
// form must have its final size before the call.
void PlaceFormAtViewBottomLeft(QWidget& form, TAssemblyForm* document) {
  auto* assy = dynamic_cast<TAssyForm*>(document);
  TwyOpenGLWindowComponentA* view = assy ? assy->GetView() : nullptr;
  if (!view) return;
  const TPoint origin = assy->ClientToScreen({0, 0});
  form.move(origin.X + 60, origin.Y + view->GetViewHeight() - form.height() + 30);
}

// ---- The feature-tree record

namespace {

TODiffMapFeatureForm* ODiffMapFormOf(TFeatureTreeItem& item) {
  // Null for an item whose data is not this form; the field functions below then do nothing with
  // it.
  return dynamic_cast<TODiffMapFeatureForm*>(item.GetData());
}

TFixedField ODiffMapLinkField(int32_t slot) {
  TFixedField link;
  // One 4-byte number per slot behind the type at offset 0. The next field starts at 24, which
  // leaves room for five slots.
  link.Offset = 4 + 4 * slot;
  link.Type = TFixedFieldType::Int32;
  link.Get = [slot](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TODiffMapFeatureForm* form = ODiffMapFormOf(item)) value.Int = context.ReferenceOf(form->ReferenceItem(slot));
    return value;
  };
  // Reading just parks the number, as the item it refers to may not have been read yet.
  // ResolveParkedReferences makes the link later.
  link.Set = [slot](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TODiffMapFeatureForm* form = ODiffMapFormOf(item))
      form->ParkedReferences[static_cast<size_t>(slot)] = static_cast<int32_t>(value.Int);
  };
  return link;
}

// Describes the record by control names and byte offsets. It writes version 4 and reads versions 1
// to 4. The offsets are the file format: moving one would make existing files load values into the
// wrong controls.
TTreeFileKindHandler ODiffMapRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afODiffMap;
  layout.WriteVersion = 4;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 4;
  layout.BlockSize = kODiffMapBlockSize;
  using F = TFixedFieldType;
  layout.Fields = {ControlField(0, F::Int32, "ComboBoxType")};
  for (int32_t slot = 0; slot < TODiffMapFeatureForm::kReferenceSlots; ++slot)
    layout.Fields.push_back(ODiffMapLinkField(slot));
  // Bool fields take one byte and sit side by side, as at 32 to 35, while the 4-byte fields start
  // on multiples of four. The grey choice and the capture file name have no field here, so this
  // record does not keep them.
  for (TFixedField f :
       {ControlField(24, F::Single, "EditAcceptDist"), ControlField(28, F::Single, "EditMaxDist"),
        ControlField(32, F::Bool, "ChBoxDetailed"), ControlField(33, F::Bool, "ChBoxKeyFeature"),
        ControlField(34, F::Bool, "ChBoxShowGauge"), ControlField(35, F::Bool, "ChBoxOnlySelected"),
        ControlField(36, F::Single, "EditSearchCubeGridSize"), ControlField(40, F::Bool, "ChBoxShowCube"),
        ControlField(44, F::Single, "EditLimitDist"), ControlField(48, F::Bool, "ChBoxAutoScale", 2),
        ControlField(52, F::Int32, "EditBands", 2), ControlField(56, F::Single, "EditRefineSize", 2),
        ControlField(60, F::Bool, "chboxBand", 2), ControlField(61, F::Bool, "chboxRefine", 2),
        ControlField(62, F::Bool, "chboxScaleModels", 3), ControlField(64, F::Single, "editScaleFactor", 3),
        ControlField(68, F::Bool, "CheckBoxUseTexture", 4), ControlField(69, F::Bool, "chboxUse2DWindow", 4)})
    layout.Fields.push_back(std::move(f));
  // The second half of loading the links, when the context can turn the parked numbers into items.
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TODiffMapFeatureForm* form = ODiffMapFormOf(item)) form->ResolveParkedReferences(context);
  };
  return LoadingFixedRecord(std::move(layout));
}

}  // namespace

// Both entries are needed: the class name lets the document create the form, and the kind lets the
// tree file read and write its record.
void RegisterDiffMapOperationForm() {
  RegisterFeatureClass("TODiffMapFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TODiffMapFeatureForm>(document); });
  RegisterTreeFileKind(afODiffMap, ODiffMapRecord());
}

namespace {
// The registration runs as this constant is initialised at program start. The comma expression
// exists just to give a call without a result a value to store.
const bool kODiffMapFeatureFormRegistered = (RegisterDiffMapOperationForm(), true);
}  // namespace

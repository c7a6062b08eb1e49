/*
 * Builds the settings form for turning a last into NURBS patches and runs the extraction. The main
 * parameter edits are the single source for Rebuild. The compact panel of the IGES export edition
 * writes into those edits through its change handlers, which return early while a tree file is
 * loading. A change puts the input model back into the output and enables Apply; a successful
 * rebuild disables it again. Rebuild hands a work step to the base class's rebuild cycle, and that
 * step fills an extraction item from the edits and executes it. Static registration makes the form
 * known to the document factory and the tree file.
 */
#include "lasts/qt/ONurbsExtractionFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "lasts/NurbsExportSkinUnit.h"
#include "lasts/qeSysObjectLastItemUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/niPictureComponents.h"

WB_REGISTER_CLASS(TONurbsExtractionFeatureForm);

namespace {

// Image1 shows the first picture for "Trimmed surface (1)" and the second for "Trimmed surface
// (2)". The backslashes are path separators, escaped for the string literal.
constexpr const char* kNurbsLayoutPicture1 = "images\\BrenmarkIGESExport\\IGESExport_Trimmed1.bmp";
constexpr const char* kNurbsLayoutPicture2 = "images\\BrenmarkIGESExport\\IGESExport_Trimmed2.bmp";

// A spin edit of the design without limits.
TPBSpinEdit* NurbsSpinEdit(QWidget* parent, const char* name, int32_t value, bool enabled = true) {
  auto* edit = new TPBSpinEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetMinValue(INT32_MIN);
  edit->SetMaxValue(INT32_MAX);
  edit->SetIncrement(1);
  edit->SetValue(value);
  edit->setEnabled(enabled);
  return edit;
}

// Creates the box unchecked and disabled, so it holds its place in the grid but the user cannot
// toggle it.
QCheckBox* NurbsUnusedCheckBox(QWidget* parent, const char* name, const char* text) {
  QCheckBox* box = NewCheckBox(parent, name, text, false);
  box->setEnabled(false);
  return box;
}

QScrollBar* NurbsPanelScrollBar(QWidget* parent, const char* name, int min, int max, int value) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  // QScrollBar limits its value to the range, so the range has to be in place before setValue.
  bar->setRange(min, max);
  // The Qt default page step of 10 would jump from one end to the other on ranges as short as 2 to
  // 5; with 1, a click beside the slider moves one position.
  bar->setPageStep(1);
  bar->setValue(value);
  return bar;
}

// The format must contain exactly one %d, because one int is passed. Text beyond 95 characters is
// cut off by snprintf, not written past the buffer.
std::string NurbsHint(const char* format, int32_t value) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

// Halves to even, as the design rounds.
int32_t NurbsRound(long double value) {
  // nearbyint follows the current rounding mode. With the default mode 2.5 becomes 2 and 3.5
  // becomes 4.
  const long double r = std::nearbyint(value);
  // NaN is the only value unequal to itself and becomes 0. This test and the two limits must come
  // before the cast, since converting NaN or an out-of-range value to int32_t is undefined.
  if (!(r == r)) return 0;
  if (r >= static_cast<long double>(INT32_MAX)) return INT32_MAX;
  if (r <= static_cast<long double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace

// Creates the controls first, then connects the signals, and clears FCreating last. Values set
// during construction therefore run none of the handlers below, and MarkChanged does not touch the
// models of a half-built form.
TONurbsExtractionFeatureForm::TONurbsExtractionFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Nurbs extraction"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* general = new QGroupBox(QStringLiteral("General settings"), p);
  general->setObjectName(QStringLiteral("GroupBoxGeneralSettings"));
  auto* grid = new QGridLayout(general);
  grid->addWidget(NewLabel(general, "LabelU", "U"), 0, 1);
  grid->addWidget(NewLabel(general, "LabelV", "V"), 0, 2);
  EditDegreeU = NurbsSpinEdit(general, "EditDegreeU", 3);
  EditDegreeV = NurbsSpinEdit(general, "EditDegreeV", 3);
  EditControlPointsU = NurbsSpinEdit(general, "EditControlPointsU", 40, false);
  EditControlPointsV = NurbsSpinEdit(general, "EditControlPointsV", 20, false);
  EditDataPointsU = NurbsSpinEdit(general, "EditDataPointsU", 50);
  EditDataPointsV = NurbsSpinEdit(general, "EditDataPointsV", 50);
  EditPatchesU = NurbsSpinEdit(general, "EditPatchesU", 10);
  EditPatchesV = NurbsSpinEdit(general, "EditPatchesV", 10);
  const struct {
    const char* Label;
    const char* Text;
    TPBSpinEdit* U;
    TPBSpinEdit* V;
  } rows[] = {{"LabelDegree", "Degree", EditDegreeU, EditDegreeV},
              {"LabelControlPoints", "# control points-1", EditControlPointsU, EditControlPointsV},
              {"LabelDataPoints", "# data points", EditDataPointsU, EditDataPointsV},
              {"LabelPatches", "# patches", EditPatchesU, EditPatchesV}};
  // rowCount is read before the row is filled, so the label and both edits share one new row. With
  // the U and V headings in row 0, the four entries land in rows 1 to 4 and the check boxes start
  // at row 5.
  for (const auto& row : rows) {
    const int r = grid->rowCount();
    QLabel* label = NewLabel(general, row.Label, row.Text);
    // The label follows its U edit, so "# control points-1" is greyed out together with its two
    // disabled edits.
    label->setEnabled(row.U->isEnabled());
    grid->addWidget(label, r, 0);
    grid->addWidget(row.U, r, 1);
    grid->addWidget(row.V, r, 2);
  }
  ChBoxUKnotVectorPostProcess = NurbsUnusedCheckBox(general, "ChBoxUKnotVectorPostProcess", "Edit U-vector");
  ChBoxVKnotVectorPostProcess = NurbsUnusedCheckBox(general, "ChBoxVKnotVectorPostProcess", "Edit V-vector");
  ChBoxUDiscontinuous = NurbsUnusedCheckBox(general, "ChBoxUDiscontinuous", "Discontinuous");
  const int boxes = grid->rowCount();
  grid->addWidget(ChBoxUKnotVectorPostProcess, boxes, 1);
  grid->addWidget(ChBoxVKnotVectorPostProcess, boxes, 2);
  grid->addWidget(ChBoxUDiscontinuous, boxes + 1, 1);
  settings->addWidget(general);

  auto* method = new QGroupBox(QStringLiteral("Extraction method"), p);
  method->setObjectName(QStringLiteral("GroupBoxExtractionMethod"));
  // These texts must match the table in MethodCodeOf exactly, since the code is found by text and
  // not by index. A caption changed only here would give code 0, and Rebuild would then extract
  // nothing.
  ComboBoxNurbsExtractionMethod =
      NewComboBox(method, "ComboBoxNurbsExtractionMethod",
                  {"Zozur", "Test", "Trimmed Last", "Trimmed Last (1)", "Trimmed Last (2)"}, 3);
  (new QVBoxLayout(method))->addWidget(ComboBoxNurbsExtractionMethod);
  settings->addWidget(method);

  auto* zozur = new QGroupBox(QStringLiteral("Zozur"), p);
  zozur->setObjectName(QStringLiteral("GroupBoxZozur"));
  auto* zozurGrid = new QGridLayout(zozur);
  EditMiddleStartPct = NewRangeEdit<TPBNumEdit>(zozur, "EditMiddleStartPct", -1e9, 1e9, 10.0, 1, 1);
  EditMiddleEndPct = NewRangeEdit<TPBNumEdit>(zozur, "EditMiddleEndPct", -1e9, 1e9, 90.0, 1, 1);
  zozurGrid->addWidget(NewLabel(zozur, "LabelMiddlePct", "Middle pct."), 0, 0);
  zozurGrid->addWidget(EditMiddleStartPct, 0, 1);
  zozurGrid->addWidget(EditMiddleEndPct, 0, 2);
  settings->addWidget(zozur);
  settings->addStretch(1);

  // The IGES export edition's compact panel, beside the page control.
  panelSorvikIGESExportSkin = new QWidget(this);
  panelSorvikIGESExportSkin->setObjectName(QStringLiteral("panelSorvikIGESExportSkin"));
  // LayoutEditionPanel later gives the whole form this size when the panel is shown on its own.
  panelSorvikIGESExportSkin->setFixedSize(234, 195);
  auto* panel = new QVBoxLayout(panelSorvikIGESExportSkin);
  panel->setContentsMargins(4, 4, 4, 4);
  Image1 = new TniImageComponentA(panelSorvikIGESExportSkin);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignCenter);
  Image1->SetFilename(kNurbsLayoutPicture1);
  panel->addWidget(Image1, 1);
  GroupBoxSorvikSkinPatchLayout = new QGroupBox(QStringLiteral("Patch layout"), panelSorvikIGESExportSkin);
  GroupBoxSorvikSkinPatchLayout->setObjectName(QStringLiteral("GroupBoxSorvikSkinPatchLayout"));
  ComboBoxSorvikSkinNurbsExtractionMethod =
      NewComboBox(GroupBoxSorvikSkinPatchLayout, "ComboBoxSorvikSkinNurbsExtractionMethod",
                  {"Trimmed surface (1)", "Trimmed surface (2)"}, 0);
  ComboBoxSorvikSkinNurbsExtractionMethod->setToolTip(QStringLiteral("Layout: 4 entities"));
  (new QVBoxLayout(GroupBoxSorvikSkinPatchLayout))->addWidget(ComboBoxSorvikSkinNurbsExtractionMethod);
  panel->addWidget(GroupBoxSorvikSkinPatchLayout);
  GroupBoxSorvikSkinGeneralSettings = new QGroupBox(QStringLiteral("General settings"), panelSorvikIGESExportSkin);
  GroupBoxSorvikSkinGeneralSettings->setObjectName(QStringLiteral("GroupBoxSorvikSkinGeneralSettings"));
  auto* g = new QGridLayout(GroupBoxSorvikSkinGeneralSettings);
  ScrollBarSorvikSkinDegree =
      NurbsPanelScrollBar(GroupBoxSorvikSkinGeneralSettings, "ScrollBarSorvikSkinDegree", 3, 7, 5);
  ScrollBarSorvikSkinSampleRate =
      NurbsPanelScrollBar(GroupBoxSorvikSkinGeneralSettings, "ScrollBarSorvikSkinSampleRate", 2, 5, 3);
  ScrollBarSorvikSkinSampleRate->setToolTip(QStringLiteral("Data sampling rate: 3"));
  EditSorvikSkinPatchesU =
      NewRangeEdit<TPBNumEdit>(GroupBoxSorvikSkinGeneralSettings, "EditSorvikSkinPatchesU", -1e9, 1e9, 15, 0);
  EditSorvikSkinPatchesV =
      NewRangeEdit<TPBNumEdit>(GroupBoxSorvikSkinGeneralSettings, "EditSorvikSkinPatchesV", -1e9, 1e9, 30, 0);
  for (TPBNumEdit* e : {EditSorvikSkinPatchesU, EditSorvikSkinPatchesV}) e->SetAlignment(taCenter);
  EditSorvikSkinPatchesU->setToolTip(QStringLiteral("Number of patches (U): 15"));
  EditSorvikSkinPatchesV->setToolTip(QStringLiteral("Number of patches (V): 30"));
  AddRow(g, "LabelSorvikSkinDegree", "Degree", ScrollBarSorvikSkinDegree);
  AddRow(g, "LabelSorvikSkinSampleRate", "Sample rate", ScrollBarSorvikSkinSampleRate);
  auto* patches = new QHBoxLayout;
  patches->addWidget(EditSorvikSkinPatchesU);
  patches->addWidget(EditSorvikSkinPatchesV);
  const int patchRow = g->rowCount();
  g->addWidget(NewLabel(GroupBoxSorvikSkinGeneralSettings, "LabelSorvikSkinPatches", "Patches"), patchRow, 0);
  g->addLayout(patches, patchRow, 1);
  // Hiding the group leaves the picture, the patch layout and the two buttons visible. The hidden
  // controls still work: Button1Click sets them, and their handlers pass the values on to the main
  // edits.
  GroupBoxSorvikSkinGeneralSettings->hide();
  panel->addWidget(GroupBoxSorvikSkinGeneralSettings);
  auto* buttons = new QHBoxLayout;
  Button1 = NewButton(panelSorvikIGESExportSkin, "Button1", "Reset", nullptr);
  btnLastApply = NewButton(panelSorvikIGESExportSkin, "btnLastApply", "Apply", nullptr);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(btnLastApply);
  panel->addLayout(buttons);
  // Without a frame layout the panel stays a plain child widget of the form.
  if (auto* frame = layout()) frame->addWidget(panelSorvikIGESExportSkin);
  panelSorvikIGESExportSkin->hide();

  connect(ComboBoxNurbsExtractionMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxNurbsExtractionMethodChange(); });
  connect(ComboBoxSorvikSkinNurbsExtractionMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxSorvikSkinNurbsExtractionMethodChange(); });
  connect(ScrollBarSorvikSkinDegree, &QScrollBar::valueChanged, this, [this] { ScrollBarSorvikSkinDegreeChange(); });
  connect(ScrollBarSorvikSkinSampleRate, &QScrollBar::valueChanged, this,
          [this] { ScrollBarSorvikSkinSampleRateChange(); });
  EditSorvikSkinPatchesU->OnChangeValue = [this](TObject*) { EditSorvikSkinPatchesUChange(); };
  EditSorvikSkinPatchesV->OnChangeValue = [this](TObject*) { EditSorvikSkinPatchesVChange(); };
  // These edits are read directly by Rebuild, so a change needs no copying, only marking. The
  // control point edits are not in the list; they are disabled.
  for (TValueEdit* e : std::initializer_list<TValueEdit*>{EditDegreeU, EditDegreeV, EditDataPointsU, EditDataPointsV,
                                                          EditPatchesU, EditPatchesV})
    e->OnChangeValue = [this](TObject*) { MarkChanged(); };
  connect(btnLastApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  FMethodCode = 5;
  // MarkChanged does nothing while this flag is set, so it is cleared only once all the controls
  // exist.
  FCreating = false;
}

TONurbsExtractionFeatureForm::~TONurbsExtractionFeatureForm() = default;

// Returns the position in the table plus one, so "Trimmed Last (1)" at index 3 gives 4 and
// "Trimmed Last (2)" gives 5. The comparison is exact, and unknown text gives 0.
uint8_t TONurbsExtractionFeatureForm::MethodCodeOf(const std::string& text) {
  static constexpr const char* kMethods[] = {"Zozur", "Test", "Trimmed Last", "Trimmed Last (1)", "Trimmed Last (2)"};
  for (uint8_t i = 0; i < 5; ++i)
    if (text == kMethods[i]) return static_cast<uint8_t>(i + 1);
  return 0;
}

void TONurbsExtractionFeatureForm::ComboBoxNurbsExtractionMethodChange() {
  FMethodCode = MethodCodeOf(ComboBoxNurbsExtractionMethod->currentText().toStdString());
}

// Translates the panel's choice into the main method. "Trimmed surface (1)" gives code 4 and index
// 3, "Trimmed surface (2)" gives code 5 and index 4.
void TONurbsExtractionFeatureForm::ComboBoxSorvikSkinNurbsExtractionMethodChange() {
  if (FLoading) return;
  const std::string text = ComboBoxSorvikSkinNurbsExtractionMethod->currentText().toStdString();
  const bool first = text == "Trimmed surface (1)", second = text == "Trimmed surface (2)";
  if (first || second) {
    FMethodCode = first ? 4 : 5;
    // Rebuild takes the method from this combo box, so setting FMethodCode alone would not last.
    // If the index changes, the signal runs ComboBoxNurbsExtractionMethodChange, which arrives at
    // the same code from the text.
    ComboBoxNurbsExtractionMethod->setCurrentIndex(first ? 3 : 4);
    ComboBoxSorvikSkinNurbsExtractionMethod->setToolTip(first ? QStringLiteral("Layout: 4 entities")
                                                              : QStringLiteral("Layout: 9 entities"));
    Image1->SetFilename(first ? kNurbsLayoutPicture1 : kNurbsLayoutPicture2);
  } else {
    FMethodCode = 0;
  }
  MarkChanged();
}

// One bar sets the degree of both directions, so the panel cannot give U and V different degrees.
void TONurbsExtractionFeatureForm::ScrollBarSorvikSkinDegreeChange() {
  if (FLoading) return;
  const int32_t degree = ScrollBarSorvikSkinDegree->value();
  EditDegreeU->SetValue(degree);
  EditDegreeV->SetValue(degree);
  ScrollBarSorvikSkinDegree->setToolTip(QString::fromStdString(NurbsHint("Degree (both directions): %d", degree)));
  MarkChanged();
}

// Data points are patches times sample rate, rounded after the multiplication. With 15 and 30
// patches at rate 3 this gives 45 and 90. Numbers typed into the data point edits by hand are
// overwritten.
void TONurbsExtractionFeatureForm::SetDataPointsFromPanel() {
  const long double rate = ScrollBarSorvikSkinSampleRate->value();
  EditDataPointsU->SetValue(NurbsRound(EditSorvikSkinPatchesU->GetValue() * rate));
  EditDataPointsV->SetValue(NurbsRound(EditSorvikSkinPatchesV->GetValue() * rate));
}

void TONurbsExtractionFeatureForm::ScrollBarSorvikSkinSampleRateChange() {
  if (FLoading) return;
  SetDataPointsFromPanel();
  ScrollBarSorvikSkinSampleRate->setToolTip(
      QString::fromStdString(NurbsHint("Data sampling rate: %d", ScrollBarSorvikSkinSampleRate->value())));
  MarkChanged();
}

// Shared by the U and V patch edits. The direction argument is the tooltip format passed to
// NurbsHint, so it needs its one %d.
void TONurbsExtractionFeatureForm::PatchEditChange(TPBNumEdit* edit, TPBSpinEdit* target, const char* direction) {
  // A tree file sets the panel and the parameter edits each as stored.
  if (FLoading) return;
  const int32_t patches = NurbsRound(edit->GetValue());
  target->SetValue(patches);
  // Recomputes both directions, although only one patch count changed; the other product comes
  // from its own panel edit. The target must not be used as the source here, as the panel edits
  // are what SetDataPointsFromPanel reads.
  SetDataPointsFromPanel();
  edit->setToolTip(QString::fromStdString(NurbsHint(direction, patches)));
  MarkChanged();
}

void TONurbsExtractionFeatureForm::EditSorvikSkinPatchesUChange() {
  PatchEditChange(EditSorvikSkinPatchesU, EditPatchesU, "Number of patches (U): %d");
}

void TONurbsExtractionFeatureForm::EditSorvikSkinPatchesVChange() {
  PatchEditChange(EditSorvikSkinPatchesV, EditPatchesV, "Number of patches (V): %d");
}

// Puts the panel's numbers back to 15 and 30 patches, rate 3 and degree 5, in the IGES export
// edition only. The chosen patch layout is kept.
void TONurbsExtractionFeatureForm::Button1Click() {
  if (LastFormEdition() != kIGESExportEdition) return;
  // The handler is called directly, so the main edits follow even if SetValue does not report the
  // change. Running it twice is harmless, because it writes the same values again.
  if (EditSorvikSkinPatchesU->GetValue() != 15) {
    EditSorvikSkinPatchesU->SetValue(15);
    EditSorvikSkinPatchesUChange();
  }
  if (EditSorvikSkinPatchesV->GetValue() != 30) {
    EditSorvikSkinPatchesV->SetValue(30);
    EditSorvikSkinPatchesVChange();
  }
  // The bars run their handlers themselves when the position changes.
  ScrollBarSorvikSkinSampleRate->setValue(3);
  ScrollBarSorvikSkinDegree->setValue(5);
}

// Notes that the shown result no longer fits the settings. The enabled state of BtnApply serves as
// the memory for this, so only the first change after a rebuild resets the output and redraws;
// later ones skip the model copy.
void TONurbsExtractionFeatureForm::MarkChanged() {
  if (FCreating || FLoading) return;
  if (!BtnApply->isEnabled()) {
    // The output goes back to the unprocessed input. When both pointers name the same model there
    // is nothing to copy, and assigning a model to itself is avoided.
    if (FInputModel && FOutputModel && FInputModel != FOutputModel) FOutputModel->Assign(*FInputModel);
    if (FOutputModel) FOutputModel->RenderInvalid = 1;
    BtnApply->setEnabled(true);
    if (FAssemblyForm) FAssemblyForm->Redraw();
  }
  // Outside the block above, so the panel's button is enabled even when BtnApply already was.
  btnLastApply->setEnabled(true);
}

// Both buttons must go off together. If BtnApply stayed enabled, MarkChanged would take the next
// edit for a repeated one and leave the old result on display.
void TONurbsExtractionFeatureForm::DisableApply() {
  btnLastApply->setEnabled(false);
  BtnApply->setEnabled(false);
}

// The skin shows its step caption before the base class applies the form, and the hook runs after
// it. If the base call throws, OnAfterApply is not called.
void TONurbsExtractionFeatureForm::BtnApplyClick() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (LastFormEdition() == kIGESExportEdition && document && document->GetActiveFeatureForm())
    if (auto* skin = dynamic_cast<INurbsExportSkin*>(document->GetSkin())) skin->ShowFormStepCaption(this);
  TOFeatureForm::BtnApplyClick();
  if (OnAfterApply) OnAfterApply();
}

// There are three cases: another edition hides the panel, a user who is not a normal user gets it
// beside the page control, and a normal user gets the panel alone in a form shrunk to its size.
void TONurbsExtractionFeatureForm::LayoutEditionPanel() {
  if (LastFormEdition() != kIGESExportEdition) {
    panelSorvikIGESExportSkin->hide();
    return;
  }
  if (!LastFormNormalUser()) {
    // Beside the page control, the rest of the form as it is.
    panelSorvikIGESExportSkin->show();
    return;
  }
  // Hiding BtnApply does not change its enabled state in Qt, so MarkChanged can go on using it as
  // its flag.
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  panelSorvikIGESExportSkin->show();
  panelSorvikIGESExportSkin->raise();
  // With the margins gone, the panel fills the fixed form size set below without a border.
  if (QLayout* frame = layout()) frame->setContentsMargins(0, 0, 0, 0);
  adjustSize();
  setFixedSize(panelSorvikIGESExportSkin->size());
  PlaceLastFormPanel(*this, FAssemblyForm);
  // Enables the panel's Apply at once, so a normal user can apply the settings without first
  // changing one.
  MarkChanged();
}

void TONurbsExtractionFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  LayoutEditionPanel();
  // The handler returns early during loading, so it is run here once to bring the method, the main
  // combo box, the tooltip and the picture into line with the panel. In this edition the panel's
  // choice therefore overrides the main combo box.
  if (LastFormEdition() == kIGESExportEdition) ComboBoxSorvikSkinNurbsExtractionMethodChange();
}

void TONurbsExtractionFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // Done after the base class has drawn, so that blending is not left on for what is drawn next in
  // mode 0.
  if (isVisible() && mode == 0) glDisable(GL_BLEND);
}

// Replaces the given mode with 1 while Rebuild has its flag set, and passes it on unchanged at
// other times.
void TONurbsExtractionFeatureForm::EndRebuild(uint8_t mode) {
  // The rebuild shows the next item's output with the later ones hidden.
  TOFeatureForm::EndRebuild(FInNurbsRebuild ? uint8_t{1} : mode);
}

// Reads the method again from the main combo box and extracts for codes 4 and 5 only. For other
// codes the work step still disables Apply and redraws.
void TONurbsExtractionFeatureForm::Rebuild() {
  ComboBoxNurbsExtractionMethodChange();
  const bool extract = FMethodCode == 4 || FMethodCode == 5;
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to extract Nurbs (%s)", ""};
  cycle.Mode = 3;
  // The other methods leave the output as it stands.
  cycle.RestoreInput = extract;
  cycle.Operate = [this, extract](TSysModel& output, TGauge*) {
    if (extract) {
      auto item = std::make_unique<TqeSysObjectLastItem>();
      // The input is passed only when it is a model of its own. If it is missing or is the output
      // itself the item gets null, so one model never appears in both roles.
      item->InputModel = FInputModel && FInputModel != &output ? FInputModel : nullptr;
      item->WorkModel = &output;
      item->Gauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
      item->DataPointsU = EditDataPointsU->GetValue();
      item->DataPointsV = EditDataPointsV->GetValue();
      item->DegreeU = EditDegreeU->GetValue();
      item->DegreeV = EditDegreeV->GetValue();
      item->PatchesU = EditPatchesU->GetValue();
      item->PatchesV = EditPatchesV->GetValue();
      item->OffsetDistance = 1.0f;
      item->ExtractionMethod = FMethodCode;
      // A result of -1 means failure. Throwing here skips DisableApply, so the Apply buttons keep
      // their state after a failed extraction.
      if (item->Execute() == -1) throw Exception("Rebuild failed: " + item->ErrorText);
    }
    DisableApply();
    output.RenderInvalid = 1;
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  FInNurbsRebuild = true;
  // The destructor clears the flag even when RunRebuildCycle throws. Otherwise EndRebuild would
  // keep forcing mode 1 afterwards.
  struct TNurbsRebuildFlag {
    bool& flag;
    ~TNurbsRebuildFlag() { flag = false; }
  } flag{FInNurbsRebuild};
  RunRebuildCycle(cycle);
}

// ---- The tree-file record: the component-state stream alone, read with
// the loading flag set so that the control events change nothing.

void RegisterNurbsExtractionForm() {
  RegisterFeatureClass("TONurbsExtractionFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TONurbsExtractionFeatureForm>(document); });
  RegisterTreeFileKind(afONurbsExtraction, ComponentStateRecord(afONurbsExtraction, 1));
  // Lets export code attach a hook knowing the form only as a TObject. For another kind of object,
  // or null, the cast fails and false is returned; a second hook replaces the first.
  NurbsExportServices().SetAfterApply = [](TObject* form, std::function<void()> hook) {
    auto* nurbs = dynamic_cast<TONurbsExtractionFeatureForm*>(form);
    if (!nurbs) return false;
    nurbs->OnAfterApply = std::move(hook);
    return true;
  };
}

namespace {
// The constant exists for its initialiser, which runs the registration during static
// initialisation; the comma expression then yields true. It works only if this object file is
// linked into the program.
const bool kONurbsExtractionFeatureFormRegistered = (RegisterNurbsExtractionForm(), true);
}  // namespace

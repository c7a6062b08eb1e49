/*
 * Connects a grid of tooth buttons to one tooth editor that is created with the form and reused
 * for each tooth. A button click points the editor at a side and tooth, shows it and disables the
 * form; the editor's hide callback enables the form again and redraws glyphs and names. While the
 * editor is visible, view mouse events and drawing are passed on to it. Each show refills the pick
 * model first, evaluates the stored points on it and then lays out the jaw. Reading a tree-file
 * record only restores the points, so they depend on that later show for their evaluation.
 */
#include "inspection/qt/PTeethSetupFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/util/FileUtils.h"
#include "inspection/qt/PTeethExtraFormUnit.h"
#include "inspection/voTeethSetupComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TPTeethSetupFeatureForm);

namespace {

// Tooth rows sit at 36 + row * 26 inside the group box. Row 7 starts at 218 and, with a button
// height of 24, ends at 242, within the group's minimum height of 36 + 8 * 26 + 8 = 252.
constexpr int kTeethSetupFirstTop = 36;
constexpr int kTeethSetupRowStep = 26;

}  // namespace

TPTeethSetupFeatureForm::TPTeethSetupFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window),
      FPickModel(std::make_unique<TSysModel>()),
      FToothEditor(std::make_unique<TPTeethExtraForm>()) {
  setWindowTitle(QStringLiteral("Teeth setup"));
  TC1->setTabText(0, QStringLiteral("Settings"));
  if (TC1->count() > 1) TC1->setTabText(1, QStringLiteral("Advanced"));

  // Settings
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* group = new QGroupBox(QStringLiteral("Teeth Setup"), PanelSettings);
  group->setObjectName(QStringLiteral("GroupBoxTeethSetup"));
  // The captions and buttons are placed by setGeometry, not by a layout, so the group can't work
  // out its own size; without this minimum the outer layout could squeeze the rows out of sight.
  group->setMinimumSize(270, kTeethSetupFirstTop + 8 * kTeethSetupRowStep + 8);
  // The jaw choice above the columns, the side captions above their columns.
  ComboBoxUpperLower = new QComboBox(PanelSettings);
  ComboBoxUpperLower->setObjectName(QStringLiteral("ComboBoxUpperLower"));
  ComboBoxUpperLower->addItems({QStringLiteral("Upper Mouth"), QStringLiteral("Lower Mouth")});
  settings->addWidget(ComboBoxUpperLower);
  LabelSideRight = new QLabel(QStringLiteral("Right"), group);
  LabelSideRight->setObjectName(QStringLiteral("LabelSideRight"));
  LabelSideRight->setAlignment(Qt::AlignCenter);
  LabelSideRight->setGeometry(10, 16, 125, 18);
  LabelSideLeft = new QLabel(QStringLiteral("Left"), group);
  LabelSideLeft->setObjectName(QStringLiteral("LabelSideLeft"));
  LabelSideLeft->setAlignment(Qt::AlignCenter);
  LabelSideLeft->setGeometry(140, 16, 125, 18);
  for (uint32_t tooth = 1; tooth <= 8; ++tooth) {
    for (uint32_t side = 0; side < 2; ++side) {
      auto* b = new QPushButton(QString::fromStdString(TeethSetupToothKindName(tooth)), group);
      b->setObjectName(QStringLiteral("BitBtn%1%2").arg(side == 0 ? 'R' : 'L').arg(tooth));
      b->setAutoDefault(false);
      b->setIconSize(QSize(20, 20));
      // The upper jaw's rows: the centrals at the top.
      b->setGeometry(side == 0 ? 10 : 140, kTeethSetupFirstTop + static_cast<int>(tooth - 1) * kTeethSetupRowStep, 125,
                     24);
      (side == 0 ? BitBtnR : BitBtnL)[tooth - 1] = b;
      // Side and tooth are captured by value, because the loop variables are gone by the time a
      // click arrives.
      connect(b, &QPushButton::clicked, this, [this, side, tooth] { ToothButtonClick(side, tooth); });
    }
  }
  settings->addWidget(group);
  settings->addStretch(1);

  // Advanced
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  auto* options = new QGroupBox(QStringLiteral("Settings"), PanelAdvanced);
  auto* optionLines = new QVBoxLayout(options);
  optionLines->addWidget(NewLabel(options, "LabelNameSystem", "Name System:"));
  ComboBoxNameSystem = new QComboBox(options);
  ComboBoxNameSystem->setObjectName(QStringLiteral("ComboBoxNameSystem"));
  ComboBoxNameSystem->addItems({QStringLiteral("Palmer's notation (Zsigmondy)"), QStringLiteral("FDI notation"),
                                QStringLiteral("Numerical notation"), QStringLiteral("Universal numerical notation"),
                                QStringLiteral("Name notation")});
  optionLines->addWidget(ComboBoxNameSystem);
  CheckBoxAuto = NewCheckBox(options, "CheckBoxAuto", "Autoshift to next thooth", /*checked=*/true);
  optionLines->addWidget(CheckBoxAuto);
  advanced->addWidget(options);
  advanced->addStretch(1);
  BtnApply->setEnabled(false);

  // Both indexes are set before the signals are connected below, so no change handler runs during
  // construction. The setup component keeps its own jaw and naming system, and FormShow copies
  // those into the boxes.
  ComboBoxUpperLower->setCurrentIndex(0);
  ComboBoxNameSystem->setCurrentIndex(4);
  // This is the counterpart of the setEnabled(false) in ToothButtonClick: without the callback the
  // form would stay disabled after the editor closes.
  FToothEditor->SetHideCallback([this](void*) { ToothEditorClosed(); }, this);
  // The editor and the setup component hold plain pointers to the pick model. They stay valid
  // because a refresh clears and refills the same object and never replaces it.
  FToothEditor->GetSelections().OModel = FPickModel.get();
  Setup().OModel = FPickModel.get();

  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(ComboBoxUpperLower, &QComboBox::currentIndexChanged, this, [this] { ComboBoxUpperLowerChange(); });
  connect(ComboBoxNameSystem, &QComboBox::currentIndexChanged, this, [this] { ComboBoxNameSystemChange(); });
  connect(CheckBoxAuto, &QCheckBox::clicked, this, [this] { CheckBoxAutoClick(); });
}

TPTeethSetupFeatureForm::~TPTeethSetupFeatureForm() {
  // An editor still open closes without calling back into this form; its
  // operations point into the pick model.
  FToothEditor->SetHideCallback(nullptr, nullptr);
  FToothEditor->hide();
  FToothEditor.reset();
  FPickModel.reset();
}

// The component lives inside the editor, so the reference is good only as long as FToothEditor
// exists. Although the method is const, callers can change the node's data through it.
TvoTeethSetupComponentA& TPTeethSetupFeatureForm::Setup() const { return FToothEditor->Setup(); }

// Side 0 is the right column and any other value the left; tooth counts from 1 to 8 and isn't
// checked here.
QPushButton* TPTeethSetupFeatureForm::Button(uint32_t side, uint32_t tooth) const {
  return (side == 0 ? BitBtnR : BitBtnL)[tooth - 1];
}

const std::string& TPTeethSetupFeatureForm::GlyphFile(uint32_t side, uint32_t tooth) const {
  // The right side fills entries 0 to 7 and the left side 8 to 15: side 1, tooth 3 gives 1 * 8 + 3
  // - 1 = 10.
  return FGlyphFiles[side * 8 + tooth - 1];
}

// ---- Forwarding

float TPTeethSetupFeatureForm::GetToothWidth(uint32_t side, uint32_t tooth) const {
  return Setup().GetToothWidth(side, tooth);
}
bool TPTeethSetupFeatureForm::HasToothWidth(uint32_t side, uint32_t tooth) const {
  return Setup().HasToothWidth(side, tooth);
}
void TPTeethSetupFeatureForm::GetToothName(uint32_t side, uint32_t tooth, bool isShort, std::string& name) const {
  Setup().GetToothName(side, tooth, isShort, name);
}
TssaClosestSelection* TPTeethSetupFeatureForm::GetToothPoint(uint32_t side, uint32_t tooth, uint32_t index) const {
  return Setup().GetToothPoint(side, tooth, index);
}
uint32_t TPTeethSetupFeatureForm::GetNamingSystem() const { return Setup().GetNamingSystem(); }

// ---- Show and hide

void TPTeethSetupFeatureForm::FormShow() {
  TPFeatureForm::FormShow();
  FToothEditor->SetDocument(dynamic_cast<TAssyForm*>(GetAssemblyForm()));
  {
    // The refresh below lays the jaw out once, with the points evaluated.
    const QSignalBlocker quietJaw(ComboBoxUpperLower);
    const QSignalBlocker quietNames(ComboBoxNameSystem);
    // The boxes take their state from the component, which a record read may have changed since
    // the last show.
    ComboBoxUpperLower->setCurrentIndex(Setup().GetUpperJaw() ? 0 : 1);
    ComboBoxNameSystem->setCurrentIndex(static_cast<int>(Setup().GetNamingSystem()));
  }
  RefreshPickModel();
  // Called directly because the blocked signals did not trigger it, and after the refresh because
  // the glyph choice asks HasToothWidth for every tooth.
  ComboBoxUpperLowerChange();
}

void TPTeethSetupFeatureForm::FormHide() {
  TPFeatureForm::FormHide();
  if (TAssemblyForm* document = GetAssemblyForm()) {
    document->SetActiveFeatureFormType(afNone);
    document->SetActiveFeatureForm(nullptr);
  }
}

// Nothing has to be stored here: jaw and naming choices are written to the setup component as soon
// as they change.
void TPTeethSetupFeatureForm::BtnOKClick() { hide(); }

void TPTeethSetupFeatureForm::RefreshPickModel() {
  TvoSelectionComponentA& selections = FToothEditor->GetSelections();
  // The editor's operations hold facets of the old pick model.
  for (int32_t k = 0; k < selections.Count; ++k)
    if (auto* p = selections.GetSelection(k)->DataAs<TssaClosestSelection>()) {
      // Must come before the Clear below, or these pointers would refer to facets and vertices
      // that no longer exist. Operations holding another kind of data give null from DataAs and
      // are skipped.
      p->HitFacet = nullptr;
      p->HitVertex = nullptr;
    }
  FPickModel->Clear();
  // If the assembly form is missing or of another type, the pick model stays empty and the points
  // are evaluated on that empty model.
  if (auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm())) {
    for (int32_t i = 0; i < document->FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = document->FeatureTree.GetItem(i);
      IFeatureInterface* f = item ? GetFeatureInterface(item->GetData()) : nullptr;
      // Model nodes of the older design only.
      if (!f || !f->GetVisible() || TAssyForm::KindOf(item) != afPModel) continue;
      if (TSysModel* model = document->GetItemModel(item)) FPickModel->AppendModel(*model, /*SelectedOnly=*/false);
    }
  }
  selections.IModel = nullptr;
  selections.OModel = FPickModel.get();
  selections.UpdateGridSize();
  Setup().OModel = FPickModel.get();
  // Every stored point's ray evaluated on the new pick model.
  Setup().Execute();
}

// ---- Jaw and names

void TPTeethSetupFeatureForm::ComboBoxUpperLowerChange() {
  const bool upper = ComboBoxUpperLower->currentIndex() == 0;
  Setup().SetJaw(upper);
  for (uint32_t tooth = 1; tooth <= 8; ++tooth) {
    // The lower jaw mirrors the upper one vertically. Tooth 1 is in row 0 (top 36) for the upper
    // jaw and in row 7 (top 218) for the lower; tooth 8 is the reverse.
    const int row = upper ? static_cast<int>(tooth) - 1 : 8 - static_cast<int>(tooth);
    for (uint32_t side = 0; side < 2; ++side) {
      QPushButton* b = Button(side, tooth);
      b->move(b->x(), kTeethSetupFirstTop + row * kTeethSetupRowStep);
    }
  }
  // One guarded step: the first missing glyph ends it with one message.
  bool failed = false;
  // Buttons handled before a missing file already show their new glyph; the remaining ones keep
  // their previous icon and recorded path.
  for (uint32_t side = 0; side < 2 && !failed; ++side)
    for (uint32_t tooth = 1; tooth <= 8 && !failed; ++tooth) {
      // The name is built from jaw, side, tooth number and an "ok" mark for a tooth with a width:
      // upper right tooth 3 with a width gives ur3ok.bmp, lower left tooth 3 without one gives
      // ll3.bmp.
      const std::string quadrant = std::string(upper ? "u" : "l") + (side == 0 ? "r" : "l");
      const std::string name = "\\icons\\teeth\\" + quadrant + std::to_string(tooth) +
                               (Setup().HasToothWidth(side, tooth) ? "ok" : "") + ".bmp";
      const std::string file = TeethProgramFile(name);
      QPixmap glyph;
      if (!FileExists(file) || !glyph.load(QString::fromStdString(file))) {
        failed = true;
        std::string folder = GetApplicationDir();
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        ShowMessageWide("Missing teeth icons from directory " + folder + "/icons/teeth/");
        break;
      }
      Button(side, tooth)->setIcon(QIcon(glyph));
      // Recorded only after the file has loaded, so GlyphFile matches the icon on the button.
      FGlyphFiles[side * 8 + tooth - 1] = file;
    }
  // Reached even when a glyph was missing, so the button texts still follow the newly set jaw.
  ComboBoxNameSystemChange();
}

void TPTeethSetupFeatureForm::ComboBoxNameSystemChange() {
  const int system = ComboBoxNameSystem->currentIndex();
  const QFont font = system == 0 && TeethSymbolFontInstalled() ? QFont(QStringLiteral("Den6Font."), 15)
                                                               : QFont(QStringLiteral("MS Sans Serif"), 8);
  // A combo box without a selection reports -1, which the cast would turn into 4294967295. The
  // system is set before the loop because the names below are read from the component.
  if (system >= 0) Setup().SetNamingSystem(static_cast<uint32_t>(system));
  for (uint32_t side = 0; side < 2; ++side)
    for (uint32_t tooth = 1; tooth <= 8; ++tooth) {
      QPushButton* b = Button(side, tooth);
      b->setFont(font);
      b->setText(QString::fromStdString(TeethDisplayName(Setup(), side, tooth, /*isShort=*/true)));
    }
}

// ---- The editor

void TPTeethSetupFeatureForm::ToothButtonClick(uint32_t side, uint32_t tooth) {
  // Document, side and tooth are set before the editor is shown and its points are loaded, so that
  // both work on the clicked tooth.
  FToothEditor->SetDocument(dynamic_cast<TAssyForm*>(GetAssemblyForm()));
  FToothEditor->SetSide(side);
  FToothEditor->SetTooth(tooth);
  FToothEditor->show();
  // A show of the already shown editor does not reload it.
  FToothEditor->LoadToothPoints();
  FToothEditor->UpdateClearAllButton();
  FToothEditor->UpdateToothInfo();
  setEnabled(false);
}

void TPTeethSetupFeatureForm::ToothEditorClosed() {
  setEnabled(true);
  if (isVisible()) setFocus();
  // The edit may have given the tooth a width or removed it, so the "ok" glyphs are chosen again,
  // even if this form is hidden.
  ComboBoxUpperLowerChange();
}

void TPTeethSetupFeatureForm::CheckBoxAutoClick() { FToothEditor->AutoShift = CheckBoxAuto->isChecked(); }

// ---- View input

void TPTeethSetupFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TPFeatureForm::MouseDown(button, shift, x, y);
  if (FToothEditor->isVisible()) FToothEditor->MouseDown(button, shift, x, y);
}

// With the editor hidden the move is reported as not handled and the editor isn't called.
bool TPTeethSetupFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  return FToothEditor->isVisible() && FToothEditor->MouseMoveInView(shift, x, y);
}

void TPTeethSetupFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TPFeatureForm::MouseUp(button, shift, x, y);
  if (FToothEditor->isVisible()) FToothEditor->MouseUp(button, shift, x, y);
}

void TPTeethSetupFeatureForm::OpenGLDraw(int32_t mode) {
  if (FToothEditor->isVisible()) FToothEditor->DrawEditorOverlay(mode != 0);
}

// ---- Tree-file record

namespace {

constexpr uint16_t kTeethSetupRecordVersion = 1;

TTreeFileKindHandler TeethSetupRecord() {
  TTreeFileKindHandler h;
  h.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    // The code is dereferenced unchecked, so afPTeethSetup must have an entry in the tree-file
    // codes.
    const TTreeFileCode code = *GetTreeFileCode(afPTeethSetup);
    const int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<TPTeethSetupFeatureForm*>(item.GetData());
    // The body is built in memory first because the header, written ahead of it, must state the
    // full record size.
    TMemoryStream body;
    int64_t used = 0;
    if (form) {
      used = WriteTeethSetupBody(form->Setup(), body, kTreeFileDataOffset);
    } else {
      // An item without this form still gets a well-formed record, holding a default-constructed
      // setup.
      TvoTeethSetupComponentA empty;
      used = WriteTeethSetupBody(empty, body, kTreeFileDataOffset);
    }
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + used), kTeethSetupRecordVersion,
                      code.KindCode, code.Group);
    // The position is counted from the record's own start, since the record need not begin at the
    // start of the stream.
    stream.SetPosition(start + kTreeFileDataOffset);
    const std::vector<uint8_t>& data = body.Bytes();
    stream.WriteBuffer(data.data(), data.size());
  };
  h.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TPTeethSetupFeatureForm*>(item.GetData());
    // A record of another version is skipped and leaves the form's setup unchanged.
    if (!form || FixedRecordVersion(record) != kTeethSetupRecordVersion) return;
    record.SetPosition(context.DataOffset());
    // The points wait for their evaluation until the form's next show.
    form->Setup().OModel = nullptr;
    // The destructor restores the model pointer on leaving the scope, even if reading the body
    // throws.
    struct TTeethSetupModelBack {
      TPTeethSetupFeatureForm* Form;
      ~TTeethSetupModelBack() { Form->Setup().OModel = &Form->GetPickModel(); }
    } back{form};
    ReadTeethSetupBody(form->Setup(), record, context.DataOffset());
  };
  return h;
}

}  // namespace

void RegisterTeethSetupForm() {
  RegisterFeatureClass("TPTeethSetupFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TPTeethSetupFeatureForm>(document); });
  RegisterTreeFileKind(afPTeethSetup, TeethSetupRecord());
}

namespace {
// Initialising this constant runs the registration at program start; the comma operator drops the
// void result and yields true.
const bool kTeethSetupFeatureFormRegistered = (RegisterTeethSetupForm(), true);
}  // namespace

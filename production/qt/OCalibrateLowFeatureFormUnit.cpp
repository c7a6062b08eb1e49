/*
 * Writes a file of calibration points for the lower laser from two linked transform features.
 * Picks arrive through AddFeatureLink, which fills the first and then the second link while the
 * list box counts them; Apply and OK open only with two rows. A rebuild fetches both matrices,
 * maps the points in P through them and writes P to the output file if one is named. Loading a
 * tree takes two steps: the record's setters park the link numbers, and ResolveParkedTransforms
 * turns them into links later.
 */
#include "production/qt/OCalibrateLowFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "editing/FeatureMatrixUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "platform/Exceptions.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOCalibrateLowFeatureForm);

namespace {

constexpr int32_t kOCalibrateLowSettingsTab = 0;
// Three boxes, two links and the file name: 268 bytes.
constexpr int32_t kOCalibrateLowBlockSize = 268;
constexpr const char* kOCalibrateLowSaveFilter = "Calibration model file (*.cmf)|*.cmf|All files (*.*)|*.*";
constexpr const char* kOCalibrateLowOpenFilter = "CAD model file (*.cmf)|*.cmf|All files (*.*)|*.*";

// Fetches the transform an item carries through the IFeatureMatrix interface of its data. A null
// item and an item whose data lacks the interface both end in the exception, so a caller never
// goes on with the zeroed matrix.
TMatrix4x4f OCalibrateLowMatrixOf(TFeatureTreeItem* item) {
  TMatrix4x4f m{};
  auto* feature = item ? dynamic_cast<IFeatureMatrix*>(item->GetData()) : nullptr;
  if (!feature) throw Exception("The linked item holds no transform");
  feature->GetMatrix(m);
  return m;
}

}  // namespace

TOCalibrateLowFeatureForm::TOCalibrateLowFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Calibrate Lower laser"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OCalibrateLow_Caption"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  GroupBoxTransformations = new QGroupBox(QStringLiteral("Transformations"), p);
  GroupBoxTransformations->setObjectName(QStringLiteral("GroupBoxTransformations"));
  auto* group = new QVBoxLayout(GroupBoxTransformations);
  ListBoxRefModel = NewLinkListBox(GroupBoxTransformations, "ListBoxRefModel", 48);
  group->addWidget(ListBoxRefModel);
  BtnClear = NewButton(GroupBoxTransformations, "BtnClear", "Clear", nullptr);
  group->addWidget(BtnClear, 0, Qt::AlignRight);
  settings->addWidget(GroupBoxTransformations);
  auto* files = new QGridLayout;
  Edit_OutputCADFile = new QLineEdit(p);
  Edit_OutputCADFile->setObjectName(QStringLiteral("Edit_OutputCADFile"));
  Edit_OutputCADFile->setReadOnly(true);
  Button_SaveCADFile = NewButton(p, "Button_SaveCADFile", "...", nullptr);
  AddRow(files, "LabelOutputCADFile", "Output CAD calibration point file", Edit_OutputCADFile, Button_SaveCADFile);
  Edit_InputCADFile = new QLineEdit(p);
  Edit_InputCADFile->setObjectName(QStringLiteral("Edit_InputCADFile"));
  Button_LoadCADFile = NewButton(p, "Button_LoadCADFile", "...", nullptr);
  QLabel* input =
      AddRow(files, "LabelInputCADFile", "Input CAD calibration point file", Edit_InputCADFile, Button_LoadCADFile);
  ChBoxTransform = NewCheckBox(p, "ChBoxTransform", "Transform", false);
  files->addWidget(ChBoxTransform, files->rowCount(), 0);
  for (QWidget* hidden : std::initializer_list<QWidget*>{input, Edit_InputCADFile, Button_LoadCADFile, ChBoxTransform})
    hidden->hide();
  settings->addLayout(files);
  settings->addStretch(1);
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(Button_SaveCADFile, &QPushButton::clicked, this, [this] { Button_SaveCADFileClick(); });
  connect(Button_LoadCADFile, &QPushButton::clicked, this, [this] { Button_LoadCADFileClick(); });
  EnableAcceptButtons();
}

TOCalibrateLowFeatureForm::~TOCalibrateLowFeatureForm() = default;

TFeatureTreeItem* TOCalibrateLowFeatureForm::FirstTransformItem() const {
  return LiveLinkItem(FAssemblyForm, FFirstTransform);
}

TFeatureTreeItem* TOCalibrateLowFeatureForm::SecondTransformItem() const {
  return LiveLinkItem(FAssemblyForm, FSecondTransform);
}

void TOCalibrateLowFeatureForm::EnableAcceptButtons() {
  // The list holds one row per filled link, so its row count stands for the links: 0 or 1 keeps
  // both buttons disabled, 2 enables them.
  const bool both = ListBoxRefModel->count() == 2;
  BtnApply->setEnabled(both);
  BtnOK->setEnabled(both);
}

void TOCalibrateLowFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || TAssyForm::KindOf(item) != afOTransform) return;
  // The tab matters only while the form is visible, so ResolveParkedTransforms can add links to a
  // hidden form whatever tab it was left on.
  if (isVisible() && TC1->currentIndex() != kOCalibrateLowSettingsTab) return;
  if (ListBoxRefModel->count() >= 2) return;
  // The slot follows the row count: 0 rows fill FFirstTransform, 1 row fills FSecondTransform. The
  // row has to be added after this choice, or the first pick would land in the second slot.
  SetFormLink(ListBoxRefModel->count() == 0 ? FFirstTransform : FSecondTransform, item, FTreeItem);
  ListBoxRefModel->addItem(QString::fromStdString(item->GetText()));
  EnableAcceptButtons();
}

// Empties the list and both links together; leaving either behind would put the row count, which
// picks the next slot, out of step with the links.
void TOCalibrateLowFeatureForm::BtnClearClick() {
  ListBoxRefModel->clear();
  DropFormLink(FAssemblyForm, FFirstTransform, FTreeItem);
  DropFormLink(FAssemblyForm, FSecondTransform, FTreeItem);
  EnableAcceptButtons();
}

void TOCalibrateLowFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  EnableAcceptButtons();
  // The name is read back from the edit, so the text the edit holds when the form opens becomes
  // the file that WriteRecord uses. SetOutputFile therefore sets both.
  FSaveFileName = Edit_OutputCADFile->text().toStdString();
}

void TOCalibrateLowFeatureForm::SetOutputFile(const std::string& fileName) {
  FSaveFileName = fileName;
  Edit_OutputCADFile->setText(QString::fromStdString(fileName));
}

void TOCalibrateLowFeatureForm::WriteRecord() {
  // Without a name nothing is written; a rebuild then still updates P.
  if (!FSaveFileName.empty()) WriteCalibrateLowFile(FSaveFileName, P);
}

void TOCalibrateLowFeatureForm::Button_SaveCADFileClick() {
  std::string chosen;
  if (!RunModelSaveDialog(FSaveFileName, kOCalibrateLowSaveFilter, chosen)) return;
  SetOutputFile(chosen);
  WriteRecord();
}

void TOCalibrateLowFeatureForm::Button_LoadCADFileClick() {
  std::string chosen;
  if (!RunOpenDialog(std::string(), Edit_InputCADFile->text().toStdString(), kOCalibrateLowOpenFilter, chosen)) return;
  Edit_InputCADFile->setText(QString::fromStdString(chosen));
  LoadCADFile(chosen);
}

void TOCalibrateLowFeatureForm::LoadCADFile(const std::string& fileName) { P = ReadCalibrateLowFile(fileName); }

void TOCalibrateLowFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to calibrate lower laser (%s)", ""};
  cycle.Operate = [this](TSysModel&, TGauge*) {
    TFeatureTreeItem* first = FirstTransformItem();
    TFeatureTreeItem* second = SecondTransformItem();
    // With a link missing, nothing is mapped or written, so P and the output file keep their
    // former contents.
    if (!first || !second) return;
    // Both matrices are fetched before the mapping starts; if either item holds no transform, the
    // exception leaves P and the file untouched.
    MapCalibrateLowPoints(P, OCalibrateLowMatrixOf(first), OCalibrateLowMatrixOf(second));
    WriteRecord();
  };
  RunRebuildCycle(cycle);
}

void TOCalibrateLowFeatureForm::OpenGLDraw(int32_t mode) {
  if (mode != 0) return;
  // Draws two groups of eight points in two colours: P[0] to P[7] and P[9] to P[16]. The last
  // pass, i = 7, takes P[7] and P[16]; P[8] is in neither group.
  for (size_t i = 0; i < 8; ++i) {
    DrawSphere3D(P[i], TColor(0xFF0000), 10, 0.5f);
    DrawSphere3D(P[9 + i], TColor(0xFF), 10, 0.5f);
  }
}

void TOCalibrateLowFeatureForm::ResolveParkedTransforms(const TTreeFileReadContext& context) {
  const int32_t first = ParkedFirstTransform, second = ParkedSecondTransform;
  // Zeroed before linking, so a second call finds nothing left to link.
  ParkedFirstTransform = ParkedSecondTransform = 0;
  // First goes before second because AddFeatureLink fills the slots in the order of the calls. A
  // number of 0 or below means no link and is skipped.
  for (const int32_t reference : {first, second})
    if (reference > 0) AddFeatureLink(context.ItemAt(reference));
}

namespace {

TOCalibrateLowFeatureForm* OCalibrateLowFeatureFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOCalibrateLowFeatureForm*>(item.GetData());
}

// Describes one stored link as a 32-bit number. The flag picks the link and is captured by value,
// since the functions live on in the record after this call returns.
TFixedField OCalibrateLowLinkField(int32_t offset, bool second) {
  TFixedField field;
  field.Offset = offset;
  field.Type = TFixedFieldType::Int32;
  field.Get = [second](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOCalibrateLowFeatureForm* form = OCalibrateLowFeatureFormOf(item))
      value.Int = context.ReferenceOf(second ? form->SecondTransformItem() : form->FirstTransformItem());
    return value;
  };
  // Only parks the number: the item it refers to may come later in the tree file, so the link
  // waits for ResolveParkedTransforms.
  field.Set = [second](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOCalibrateLowFeatureForm* form = OCalibrateLowFeatureFormOf(item))
      (second ? form->ParkedSecondTransform : form->ParkedFirstTransform) = static_cast<int32_t>(value.Int);
  };
  return field;
}

TTreeFileKindHandler CalibrateLowRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOCalibrateLow;
  // The check boxes take bytes 0 to 2, the links 4 to 7 and 8 to 11, and the file name starts at
  // 12, which leaves it 268 - 12 = 256 bytes. Changing an offset or the size changes how stored
  // trees are read.
  layout.BlockSize = kOCalibrateLowBlockSize;
  TFixedField file;
  file.Offset = 12;
  file.Type = TFixedFieldType::Text;
  file.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (TOCalibrateLowFeatureForm* form = OCalibrateLowFeatureFormOf(item)) value.Text = form->GetOutputFile();
    return value;
  };
  file.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOCalibrateLowFeatureForm* form = OCalibrateLowFeatureFormOf(item)) form->SetOutputFile(value.Text);
  };
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxOnlySelected"),
                   OCalibrateLowLinkField(4, false),
                   OCalibrateLowLinkField(8, true),
                   file};
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOCalibrateLowFeatureForm* form = OCalibrateLowFeatureFormOf(item)) form->ResolveParkedTransforms(context);
  };
  return LoadingFixedRecord(std::move(layout));
}

}  // namespace

void RegisterCalibrateLowForm() {
  RegisterFeatureClass("TOCalibrateLowFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOCalibrateLowFeatureForm>(document); });
  RegisterTreeFileKind(afOCalibrateLow, CalibrateLowRecord());
}

namespace {
// Initializing this constant runs the registration; the comma expression only supplies its value.
const bool kOCalibrateLowFeatureFormRegistered = (RegisterCalibrateLowForm(), true);
}  // namespace

/*
 * Builds the form's controls and fills its settings and slots from a stored record. The reader
 * fetches the item's form, moves the stream to the record's data and copies one fixed-size block
 * into the inherited switches, the distance edit and the slots. The slot reset has to come before
 * the stored references are written, because it zeroes that field too. Static initialisation only
 * makes the class known by name; reading records starts with a separate, explicit call.
 */
#include "features/qt/OPointCloudQualityFeatureFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOPointCloudQualityFeatureForm);

TOPointCloudQualityFeatureForm::TOPointCloudQualityFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Point cloud quality"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* row = new QHBoxLayout();
  ListBoxRefModel = NewLinkListBox(p, "ListBoxRefModel", 80);
  row->addWidget(ListBoxRefModel, 1);
  BtnClearList = new QPushButton(QStringLiteral("Clear"), p);
  BtnClearList->setObjectName(QStringLiteral("BtnClearList"));
  row->addWidget(BtnClearList, 0, Qt::AlignTop);
  settings->addLayout(row);
  auto* grid = new QGridLayout();
  PBNumEditMaxDistance = NewRangeEdit<TPBNumEdit>(p, "PBNumEditMaxDistance", 0, 1e6, 0.5, -1);
  auto* unit = new QLabel(QStringLiteral("mm"), p);
  unit->setObjectName(QStringLiteral("LabelMaxDistanceUnit"));
  AddRow(grid, "LabelMaxDistance", "Max Search Distance", PBNumEditMaxDistance, unit);
  settings->addLayout(grid);
  settings->addStretch(1);
  // Clear empties the list alone; the slots keep their contents.
  connect(BtnClearList, &QPushButton::clicked, this, [this] { ListBoxRefModel->clear(); });
}

TOPointCloudQualityFeatureForm::~TOPointCloudQualityFeatureForm() = default;

// The list's current length sets the range: 12 entries reset ten slots, 3 entries reset the first
// three, and an empty list leaves every slot as it was.
void TOPointCloudQualityFeatureForm::ResetRefModelSlots() {
  // Entries beyond the tenth have no slot to reset.
  const int32_t n = std::min(static_cast<int32_t>(ListBoxRefModel->count()), kRefModelSlotCount);
  for (int32_t i = 0; i < n; ++i) {
    TRefModelSlot& slot = FSlots[static_cast<size_t>(i)];
    slot.Word1 = 0;
    slot.Word2 = 0;
    slot.StoredReference = 0;
    slot.WorkObject.reset();
  }
}

namespace {

// Puts four bytes together with the lowest first, whatever the host's byte order: 01 02 00 00
// gives 513, FF FF FF FF gives -1. The caller must provide four readable bytes.
int32_t PointCloudQualityInt32At(const uint8_t* bytes) {
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  int32_t signedValue = 0;
  std::memcpy(&signedValue, &value, sizeof signedValue);
  return signedValue;
}

void ReadPointCloudQualityRecord(TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
  auto* form = dynamic_cast<TOPointCloudQualityFeatureForm*>(item.GetData());
  // An item without data, or with data of another class, is left untouched and the stream is not
  // moved.
  if (!form) return;
  record.SetPosition(context.DataOffset());
  uint8_t block[kPointCloudQualityRecordSize];
  // A shorter block raises EReadError: the load names the item.
  record.ReadBuffer(block, sizeof block);
  form->SetKeyFeature(block[0] != 0);
  form->SetShowGauge(block[1] != 0);
  form->SetOnlySelected(block[2] != 0);
  // The distance is stored as the bits of a float, so they are copied and not converted: 00 00 80
  // 3F becomes 1.0.
  const int32_t bits = PointCloudQualityInt32At(block + 4);
  float distance = 0;
  std::memcpy(&distance, &bits, sizeof distance);
  form->PBNumEditMaxDistance->SetValue(distance);
  form->ResetRefModelSlots();
  // All ten slots are filled, however long the list is. Slot 0 is read at offset 8 and slot 9 at
  // 44, so the last byte used is 47, the end of the block.
  for (int32_t i = 0; i < TOPointCloudQualityFeatureForm::kRefModelSlotCount; ++i)
    form->RefModelSlot(i).StoredReference = PointCloudQualityInt32At(block + 8 + 4 * i);
}

}  // namespace

void RegisterPointCloudQualityForm() {
  RegisterFeatureClass("TOPointCloudQualityFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOPointCloudQualityFeatureForm>(document); });
}

void RegisterPointCloudQualityFormRecord() {
  RegisterPointCloudQualityForm();
  TTreeFileKindHandler handler;
  handler.Read = ReadPointCloudQualityRecord;
  handler.MakeRecordForm = [](TAssyForm& document) -> std::unique_ptr<TObject> {
    return std::make_unique<TOPointCloudQualityFeatureForm>(&document);
  };
  RegisterTreeFileKind(afOPointCloudQuality, std::move(handler));
}

namespace {
// The comma expression runs the registration while the program's statics are initialised; the
// constant exists only to trigger it.
const bool kOPointCloudQualityFeatureFormRegistered = (RegisterPointCloudQualityForm(), true);
}  // namespace

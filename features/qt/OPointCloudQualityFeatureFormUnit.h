#pragma once
// The point-cloud quality operation form of older feature-tree files. New
// point-cloud quality features are feature objects of their own; this form
// exists so that an older file's record of it loads: its layout (key
// feature, gauge, only selected, the maximum search distance and the stored
// references of its ten reference-model slots) and the reset of its slots,
// which the tree reader runs between the record's general settings and its
// stored references.
//
// There are ten slots, one for each of the first ten entries of the
// reference-model list; entries beyond the tenth have no slot.

#include <array>
#include <cstdint>
#include <memory>

#include "features/qt/OFeatureFormUnit.h"

class QListWidget;
class QPushButton;
class TPBNumEdit;

class TOPointCloudQualityFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOPointCloudQualityFeatureForm, TOFeatureForm)

 public:
  static constexpr int32_t kRefModelSlotCount = 10;

  // One reference-model slot: its working object (owned, may be null), two
  // integer words and the reference the tree file keeps for it.
  struct TRefModelSlot {
    std::unique_ptr<TObject> WorkObject;
    int32_t Word1 = 0;
    int32_t Word2 = 0;
    int32_t StoredReference = 0;
  };

  explicit TOPointCloudQualityFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                          QWidget* window = nullptr);
  ~TOPointCloudQualityFeatureForm() override;

  // For each of the list's entries (at most the ten that have a slot): the
  // slot's integers to 0, its working object freed and cleared.
  void ResetRefModelSlots();

  TRefModelSlot& RefModelSlot(int32_t index) { return FSlots.at(static_cast<size_t>(index)); }

  QListWidget* ListBoxRefModel = nullptr;
  QPushButton* BtnClearList = nullptr;
  TPBNumEdit* PBNumEditMaxDistance = nullptr;

 private:
  std::array<TRefModelSlot, kRefModelSlotCount> FSlots;
};

// The 48-byte data block of the older record: key feature, show gauge and
// only selected (one byte each), a pad byte, the maximum search distance as
// a single, then the ten slots' stored references.
inline constexpr int32_t kPointCloudQualityRecordSize = 48;

// Makes the form known to the document's factory.
void RegisterPointCloudQualityForm();
// Also makes it the reader of an older file's form record of the
// point-cloud quality kind: the record is read into this form, whose item
// keeps the record to save it back unchanged. Not installed at start: the
// program converts such records into the point-quality feature object
// (scanproc), which keeps their links usable, and a kind has one reader.
void RegisterPointCloudQualityFormRecord();

#pragma once
// The feature-tree layout of the quick (quality) reports: the 276-byte
// settings block that the report operation and the report inspection share
// (the item count at its end), and the report items, each behind a head of
// its size and type so that a reader skips types it does not know. File
// types are the component's item kinds plus one; only the inspection
// report stores screen captures (type 6).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TCamera;
class TObjectTransform;
class TTreeFileReadContext;
class TStream;
class TniReportComponentA;

struct TQualityReportSettings {
  bool KeyFeature = false;
  bool ShowGauge = false;
  bool OnlySelected = false;
  int32_t ImageHeight = 0;
  bool EnableDiffMap = false;
  // The difference map's stored tree-item reference, 0 for none.
  int32_t DiffMapReference = 0;
  std::string Title;
};

constexpr int32_t kQualityReportBlockSize = 276;
constexpr int32_t kQualityReportCountAt = 272;
constexpr int32_t kQualityReportViewDataSize = 88;

// The block with the item count at +272.
std::vector<uint8_t> WriteQualityReportBlock(const TQualityReportSettings& Settings, int32_t ItemCount);
// Block holds at least the 276 bytes.
TQualityReportSettings ReadQualityReportBlock(std::span<const uint8_t> Block, int32_t& ItemCount);

// Camera and object placement as the 88 bytes of view data; defaults for
// nulls.
void WriteQualityReportView(uint8_t* Out, const TCamera* Camera, const TObjectTransform* Transform);
void ReadQualityReportView(const uint8_t* In, TCamera& Camera, TObjectTransform& Transform);

// The items one after the other; Count becomes the number written.
std::vector<uint8_t> WriteQualityReportItems(const TniReportComponentA& Report, bool WithScreenCaptures,
                                             int32_t& Count);

// Appends up to Count items read from Record at ItemsAt. Types above
// MaxType are skipped by their size, and so are image captures unless
// RestoreImageCaptures. An item whose size is below its head, that runs
// past the record, or is too short for its type ends the read with a
// message naming RecordName; the items before it are kept. Answers the
// position behind the last item read, the record's end after a damaged one.
int64_t ReadQualityReportItems(TStream& Record, int64_t ItemsAt, int32_t Count, int16_t MaxType,
                               bool RestoreImageCaptures, const std::string& RecordName, TniReportComponentA& Report);

// A whole report record of the kind with the tree-file code Group and
// KindCode: the header (its length written last), Data from the data
// offset (zeros up to ItemsAt when shorter) and the items from ItemsAt on.
void WriteQualityReportRecord(TStream& Stream, uint16_t Group, uint16_t KindCode, uint16_t Version, int64_t ItemsAt,
                              const std::vector<uint8_t>& Data, const std::vector<uint8_t>& Items);
// The record's settings block of BlockSize bytes at the data offset; raises
// EReadError when the record ends before ItemsAt or the block.
std::vector<uint8_t> ReadQualityReportSettingsBlock(TStream& Record, const TTreeFileReadContext& Context,
                                                    int32_t BlockSize, int64_t ItemsAt);

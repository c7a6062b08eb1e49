// Loading feature-tree files of 1,000, 4,000 and 16,000 records into a new
// document: small operation records, and file sources each with its model
// node. The time per record shows whether a load grows with its records or
// faster.
//
//   bench_tree_files [--rounds N]   (release preset; default 5 rounds)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "features/AssyFormUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Streams.h"
#include "tests/features/TreeFileFixtures.h"

namespace {

constexpr int32_t kSizes[] = {1'000, 4'000, 16'000};

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One record as the writer frames it: name field at 32, data block at 288.
void AddRecord(std::vector<uint8_t>& bytes, uint16_t group, uint16_t code, uint16_t version, const std::string& name,
               const std::vector<uint8_t>& data) {
  const size_t start = bytes.size();
  bytes.resize(start + static_cast<size_t>(kTreeFileDataOffset));
  bytes[start + kTreeFileNameOffset] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start + kTreeFileNameOffset + 1));
  bytes.insert(bytes.end(), data.begin(), data.end());
  Put16(bytes, start, 1);
  Put32(bytes, start + 2, static_cast<uint32_t>(bytes.size() - start));
  Put16(bytes, start + 6, group);
  Put16(bytes, start + 8, code);
  Put16(bytes, start + 10, version);
}

void AddObject(std::vector<uint8_t>& bytes, uint16_t group, const std::string& kindName, const std::string& name,
               const std::vector<uint8_t>& data) {
  std::vector<uint8_t> block(kindName.begin(), kindName.end());
  block.push_back(kTreeFileKindNameEnd);
  block.insert(block.end(), data.begin(), data.end());
  AddRecord(bytes, group, 0, 2, name, block);
}

// A file of Records records behind the root, named as a saved tree names
// them; made byte by byte, so that making it costs no document.
std::vector<uint8_t> MakeFile(int32_t records, bool sources) {
  std::vector<uint8_t> bytes(static_cast<size_t>(kTreeFileRecordsStart));
  bytes[0] = static_cast<uint8_t>(kTreeFileMagic.size());
  std::copy(kTreeFileMagic.begin(), kTreeFileMagic.end(), bytes.begin() + 1);
  Put16(bytes, kTreeFileHeaderAt, kTreeFileRevision);
  Put16(bytes, kTreeFileHeaderAt + 2, 1);
  AddRecord(bytes, tgInspectionForm, 1, 1, "Assembly", {});
  tree_file_test::TTreeTestOperation operation;
  operation.Strength = 3;
  TMemoryStream properties;
  operation.SaveProperties(properties);
  const std::vector<uint8_t> small = properties.TakeBytes();
  TSFileFeature file;
  file.SetFileName("scan.stl");
  file.SaveProperties(properties);
  const std::vector<uint8_t> source = properties.TakeBytes();
  for (int32_t i = 1; i <= records / 2; ++i) {
    if (sources) {
      AddObject(bytes, tgSourceObject, "SFileFeature", "File " + std::to_string(i), source);
      AddObject(bytes, tgPartObject, "PModelFeature", "Model " + std::to_string(i), {});
    } else {
      AddObject(bytes, tgOperationObject, "OMorph", "Morph " + std::to_string(2 * i - 1), small);
      AddObject(bytes, tgOperationObject, "OMorph", "Morph " + std::to_string(2 * i), small);
    }
  }
  return bytes;
}

// One load into a new document; the seconds, or a negative time when the
// load failed or added another number of items.
double LoadOnce(const std::vector<uint8_t>& bytes, int32_t records) {
  TGlobalMordanaProperty settings;
  settings.AllowFileReset = false;
  settings.AutoLoad = false;
  TAssyForm document;
  document.InitFeatureTree();
  benchmeter::TMeter meter;
  meter.Start();
  const TTreeFileReadResult result = ReadTreeFileBytes(document, bytes, settings);
  meter.Stop();
  return result.Complete && result.ItemsAdded == records ? meter.Seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 5);
  tree_file_test::RegisterStandIns(nullptr);
  std::vector<benchmeter::TCompetitor> loads;
  std::vector<std::pair<std::string, std::string>> ratios;
  for (const bool sources : {false, true}) {
    const std::string family = sources ? "sources" : "small";
    for (int32_t records : kSizes) {
      auto bytes = std::make_shared<std::vector<uint8_t>>(MakeFile(records, sources));
      loads.push_back({family + "/" + std::to_string(records), [bytes, records] { return LoadOnce(*bytes, records); }});
    }
    ratios.emplace_back(family + "/16000", family + "/1000");
  }
  const std::vector<benchmeter::TSeries> series = benchmeter::Interleave(rounds, loads);
  benchmeter::PrintComparison("Feature-tree file loads (small operation records; file sources with model nodes)",
                              series, ratios);
  std::printf("  microseconds per record:");
  for (const benchmeter::TSeries& s : series) {
    const int32_t records = std::stoi(s.Name.substr(s.Name.find('/') + 1));
    if (s.Ok()) std::printf(" %s: %.2f", s.Name.c_str(), s.Median() * 1e6 / records);
  }
  std::printf("\n");
  return 0;
}

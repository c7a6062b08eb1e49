// Loading language files of 10,000 to 80,000 keys (a whole program's texts
// in two languages), each load in a fresh process of its own beside warm
// loads into a new store: the time per key shows whether the load grows
// with the keys or faster.
//
//   bench_language_files [--rounds N]   (release preset; default 3 rounds)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "platform/ApplicationIdle.h"
#include "platform/Streams.h"

namespace {

constexpr int kSizes[] = {10'000, 20'000, 40'000, 80'000};

// The file as the store writes it, made as text so that making it costs no
// store.
void MakeFile(const std::string& file, int keys) {
  std::string text = "<?xml version=\"1.0\"?>\n<MultiLanguageSupport version=\"1.1\">\n";
  for (int i = 0; i < keys; ++i) {
    const std::string n = std::to_string(i);
    text += "<Item><ID>Unit" + n + "_rsText</ID>";
    text += "<Language><ID>English</ID><Updated>0</Updated><Text>Text " + n + "</Text></Language>";
    text += "<Language><ID>German</ID><Updated>-1</Updated><Text>Text " + n + " de</Text></Language></Item>\n";
  }
  text += "</MultiLanguageSupport>\n";
  WriteWholeFile(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// One load into a new store; answers the seconds or a negative time, and
// the resident set with the store loaded when asked.
double LoadOnce(const std::string& file, int keys, double* loadedMiB = nullptr) {
  benchmeter::TMeter meter;
  TvoMultiLanguageSupport store;
  meter.Start();
  const bool loaded = store.LoadFromXML(file);
  meter.Stop();
  if (loadedMiB) *loadedMiB = freshprocess::ResidentMiB();
  return loaded && store.GetCount() >= keys ? meter.Seconds : -1;
}

int Fresh(const std::string& file, int keys) {
  freshprocess::TResult r;
  r.Start = freshprocess::ResidentMiB();
  r.Seconds = LoadOnce(file, keys, &r.Loaded);
  if (r.Seconds < 0) return 1;
  r.Dropped = freshprocess::ResidentMiB();
  ApplicationIdle();
  r.Idle = freshprocess::ResidentMiB();
  freshprocess::PrintFresh(r);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--fresh") == 0) return Fresh(argv[3], std::atoi(argv[4]));
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  std::string scratch = (std::filesystem::temp_directory_path() / "bench_language_files.XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 1;
  std::vector<freshprocess::TRow> rows;
  for (int keys : kSizes) {
    const std::string file = scratch + "/keys" + std::to_string(keys) + ".xml";
    MakeFile(file, keys);
    freshprocess::TRow row;
    row.Name = std::to_string(keys) + " keys";
    row.FreshRuns = freshprocess::MedianOfFresh(rounds, "load", {file, std::to_string(keys)});
    std::vector<double> warm;
    for (int i = 0; i < rounds; ++i) {
      const double seconds = LoadOnce(file, keys);
      if (seconds < 0) break;
      warm.push_back(seconds);
    }
    row.WarmSeconds = benchmeter::Median(warm);
    rows.push_back(row);
  }
  freshprocess::PrintTable("Language file loads", rows, rounds);
  std::printf("\n  microseconds per key (warm):");
  for (size_t i = 0; i < rows.size(); ++i) std::printf(" %d: %.2f", kSizes[i], rows[i].WarmSeconds * 1e6 / kSizes[i]);
  std::printf("\n");
  std::filesystem::remove_all(scratch);
  return 0;
}

// Peak memory of reading XML property files and containers, each read in a
// fresh process of its own so that one case's memory does not stand in the
// next one's figure: a 200 MB property file holding one long text, one
// holding 1.5 million small objects, and a container of about 1 MB whose
// first entry is a 1 GiB document. Prints the peak resident size above the
// process's size before reading, and its ratio to the document's size.
//
//   bench_xml_memory [--rounds N]   N fresh reads of each, the largest peak

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchMeter.h"
#include "foundation/persistence/ZipComponent.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "platform/Streams.h"

class TBenchItem : public TVirtualPersistent {
  WB_CLASS(TBenchItem, TVirtualPersistent)
  int32_t Tag = 0;
  std::string Label;
  double Value = 0;
  static void DeclareProperties(TPropertyTable<TBenchItem>& p) {
    WB_FIELD(Tag);
    WB_FIELD(Label);
    WB_FIELD(Value);
  }
};

class TBenchFile : public TniProp_XMLFileObject {
  WB_CLASS(TBenchFile, TniProp_XMLFileObject)
  std::string Text;
  std::unique_ptr<TVirtualCustomObjectList> Items = std::make_unique<TVirtualCustomObjectList>();
  ~TBenchFile() override { Items->FreeItems(); }
  std::string GetFileIdentifier() const override { return "BenchFile"; }
  std::string GetFileVersion() const override { return "1"; }
  static void DeclareProperties(TPropertyTable<TBenchFile>& p) {
    WB_FIELD(Text);
    WB_FIELD_RO(Items);
  }
};

WB_REGISTER_CLASS(TBenchItem);
WB_REGISTER_CLASS(TBenchFile);

namespace {

constexpr size_t kFileSize = 200u << 20;
constexpr size_t kEntrySize = size_t{1} << 30;

const char* const kHead = "<BenchFile version=\"1\"><Object name=\"MainObject\" type=\"TBenchFile\">";
const char* const kListHead = "<Object name=\"Items\" type=\"TVirtualCustomObjectList\"><List name=\"Items\">";
const char* const kTail = "</Object></BenchFile>";

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Write(const std::string& file, const std::string& text) {
  WriteWholeFile(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The documents, written as text so that making them costs no reader.
void Make(const std::string& kind, const std::string& file) {
  std::string doc = kHead;
  if (kind == "text") {
    doc += "<Property name=\"Text\" value=\"" + std::string(kFileSize, 't') + "\"/>";
    doc += kListHead;
    doc += "</List></Object>";
  } else if (kind == "objects") {
    doc += kListHead;
    for (int i = 0; doc.size() < kFileSize; ++i)
      doc += "<Object type=\"TBenchItem\"><Property name=\"Tag\" value=\"" + std::to_string(i) +
             "\"/><Property name=\"Label\" value=\"item " + std::to_string(i) +
             "\"/><Property name=\"Value\" value=\"1.5\"/></Object>\n";
    doc += "</List></Object>";
  } else {
    // Blanks between the elements: a document of 1 GiB whose content is small.
    doc += kListHead;
    doc += "<Object type=\"TBenchItem\"/></List></Object>";
    doc += std::string(kEntrySize - doc.size() - std::string(kTail).size(), ' ');
  }
  doc += kTail;
  if (kind != "container") return Write(file, doc);
  TFileStream out(file, TFileMode::fmCreate);
  TZipWriter zip(out);
  zip.AddBuffer("bench.xml", std::span(reinterpret_cast<const uint8_t*>(doc.data()), doc.size()), "", 0, 0);
  zip.Close();
}

// In the child: reads the file and prints the size before and the peak.
int Read(const std::string& kind, const std::string& file) {
  long before = PeakKiB();
  TBenchFile object;
  if (kind == "container")
    object.LoadFromArchive(file, "");
  else
    object.LoadFromFile(file);
  std::printf("%ld %ld %zu\n", before, PeakKiB(), object.Text.size() + static_cast<size_t>(object.Items->Count()));
  return 0;
}

std::string g_self;
std::string g_scratch;

void Measure(benchmark::State& state, const std::string& kind) {
  const std::string file = g_scratch + "/" + kind + (kind == "container" ? ".vxm" : ".xml");
  if (std::system(("'" + g_self + "' --make " + kind + " '" + file + "'").c_str()) != 0) {
    state.SkipWithError("the file could not be made");
    return;
  }
  const double documentMiB = kind == "container" ? double(kEntrySize) / (1 << 20) : double(kFileSize) / (1 << 20);
  // The largest of the rounds' peaks: memory that one read needed.
  long largest = 0;
  for (auto _ : state) {
    long before = 0, peak = 0;
    size_t read = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> child(
        popen(("'" + g_self + "' --read " + kind + " '" + file + "'").c_str(), "r"), pclose);
    if (!child || std::fscanf(child.get(), "%ld %ld %zu", &before, &peak, &read) != 3 || read == 0) {
      state.SkipWithError("reading failed");
      break;
    }
    largest = std::max(largest, peak - before);
  }
  const double peakMiB = double(largest) / 1024;
  state.counters["file_MiB"] = double(std::filesystem::file_size(file)) / (1 << 20);
  state.counters["document_MiB"] = documentMiB;
  state.counters["peak_MiB"] = peakMiB;
  state.counters["peak_per_size"] = peakMiB / documentMiB;
  std::filesystem::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--make") {
    Make(argv[2], argv[3]);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--read") return Read(argv[2], argv[3]);
  const int rounds = benchmeter::TakeArguments(argc, argv, 1, {}, /*googleBenchmark=*/true);
  for (const auto& [name, kind] : {std::pair{"BM_PropertyFileOfOneLongText", "text"},
                                   {"BM_PropertyFileOfSmallObjects", "objects"},
                                   {"BM_ContainerOfAOneGiBEntry", "container"}})
    benchmark::RegisterBenchmark(name, Measure, std::string(kind))->Unit(benchmark::kMillisecond)->Iterations(rounds);
  g_self = std::filesystem::canonical("/proc/self/exe").string();
  // The run's own scratch folder.
  std::string pattern = (std::filesystem::temp_directory_path() / "bench_xml_memory.XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  g_scratch = pattern;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(g_scratch);
  return 0;
}

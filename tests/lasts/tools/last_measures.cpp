// Prints the standard measures of a last file as the last-measure list
// takes them, one "kind value" line each (value -1 when not measured), for
// the end-to-end tests of the last editions to compare with:
//   last_measures <last.wrl> <measurements.ini> <shoe size>

#include <cstdio>
#include <exception>
#include <string>

#include "lasts/LastMeasurementDefinitionsUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/NumberText.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: last_measures <last.wrl> <measurements.ini> <shoe size>\n");
    return 2;
  }
  const auto size = ParseFloat(argv[3]);
  if (!size) {
    std::fprintf(stderr, "last_measures: the shoe size is no number\n");
    return 2;
  }
  try {
    TSysModel last;
    last.LoadFromFile(argv[1], nullptr, 0, 100, false);
    TniLastMeasurementDefinitions definitions;
    definitions.LoadFromFile(argv[2]);
    TniLastMeasures measures(&definitions);
    measures.ShoeSize = static_cast<float>(*size);
    measures.SourceModel = &last;
    measures.TargetModel = &last;
    measures.Compute();
    for (int32_t kind = 1; kind <= 11; ++kind) {
      int32_t index = -1;
      const TniLastMeasure* m = measures.FindByKind(kind, index);
      std::printf("%d %s\n", kind, FormatGeneral(m ? m->Value : -1.0f).c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "last_measures: %s\n", e.what());
    return 1;
  }
  return 0;
}

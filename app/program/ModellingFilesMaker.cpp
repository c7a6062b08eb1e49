// Writes the hearing-shell modelling edition's files into the program
// folder: the default order, the template placement, the customization
// with its materials file and models, and the vent profiles. Run by the
// build.

#include <cstdio>
#include <exception>
#include <string>

#include "hearing/skin/EKSkinModellingShippedFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  try {
    WriteModellingShippedFiles(std::string(argv[1]) + "/");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "modelling-files-maker: %s\n", error.what());
    return 1;
  }
  return 0;
}

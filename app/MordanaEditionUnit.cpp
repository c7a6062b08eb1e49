/*
 * Settles which edition the program runs as and what its first activation does, from a fixed table
 * and the argument list. TakeEditionOption finds the number and removes its option from the
 * arguments, so it has to run before the functions that test the first argument. It does not store
 * its result; that is left to SetProgramEdition, from which ProgramEdition answers. The remaining
 * functions keep no state and judge by the edition and arguments they are given.
 */
#include "app/MordanaEditionUnit.h"

#include <optional>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Registry.h"

namespace {

using enum TEditionFirst;

// Workflow, skin, first, default tree, skin starts, main gauge, language
// file, about picture, splash picture, splash.
const TEditionInfo kEditions[] = {
    {0, "plain modelling workbench", "", efDocument, "", true, false, "MordanaLanguages.xml", "\\Images\\Mordana.bmp",
     "\\Images\\Mordana.bmp", true},
    {1, "hearing-shell modelling, two ears", "TekSkinModelling", efSkin, "ModellingTree.qvm", true, false,
     "OstravaLanguages.xml", "\\Images\\quorin_about.bmp", "\\Images\\quorin_loader.bmp", true},
    {2, "", "", efDocument, "", true, false, "", "", "", true},
    {3, "", "", efDocument, "", true, false, "", "", "", true},
    {4, "scanning", "TekSkinScanning", efSkin, "", true, false, "PelvaraLanguages.xml", "\\Images\\Pelvara.bmp",
     "\\Images\\Pelvara.bmp", true},
    {5, "milling", "TekSkinMilling", efSkin, "MillingTree.qvm", true, false, "", "\\Images\\Fresko.bmp",
     "\\Images\\Fresko.bmp", true},
    {6, "shell quality assurance", "TekSkinQA", efSkin, "OstravaQCTree.qvm", true, false, "",
     "\\Images\\OstravaQC_about.bmp", "\\Images\\OstravaQC_loader.bmp", true},
    {7, "last scan handling", "TSorvikSkinScan", efDocument, "", true, true, "", "\\Images\\LastScan_about.bmp",
     "\\Images\\LastScan.bmp", false},
    {8, "last modelling", "TSorvikSkinModelling", efDocument, "", true, true, "", "\\Images\\LastModelling_about.bmp",
     "\\Images\\LastModelling.bmp", false},
    {9, "last measurement", "TSorvikSkinMeasurement", efDocument, "", true, true, "",
     "\\Images\\LastMeasurement_about.bmp", "\\Images\\LastMeasurement.bmp", false},
    {10, "identify", "TekSkinIdentify", efDocument, "", true, false, "", "\\Images\\Mordana.bmp",
     "\\Images\\Mordana.bmp", true},
    {11, "texture projection", "TVOSkinTextureProjection", efDocument, "", true, false, "",
     "\\Images\\TextureProjector.bmp", "\\Images\\TextureProjector.bmp", true},
    {12, "last compare", "TSorvikSkinCompare", efDocument, "", true, true, "", "\\Images\\Tamsel_about.bmp",
     "\\Images\\Tamsel.bmp", false},
    {13, "BRDF visualisation", "TVOSkinBRDFVisualization", efDocument, "", true, false, "",
     "\\Images\\BRDFVisualization.bmp", "\\Images\\BRDFVisualization.bmp", true},
    {14, "verify DMC", "TSkinMordana", efSkin, "VerifyDMCTree.qvm", true, false, "", "\\Images\\verifyDMC.bmp",
     "\\Images\\verifyDMC.bmp", true},
    {15, "quick shell, two ears", "TKestrelSkin", efSkin, "QuickShell/ModellingTree.qvm", true, false, "",
     "\\Images\\Kestrel.bmp", "\\Images\\Kestrel.bmp", true},
    {16, "quality-control package", "TQCPackageSkin", efSkin, "QCPackageTree.qvm", true, false, "",
     "\\Images\\QCSplashScreen.bmp", "\\Images\\QCSplashScreen.bmp", false},
    {17, "quality-control sample", "TQCSampleSkin", efSkin, "", true, false, "", "\\Images\\QCSplashScreen.bmp",
     "\\Images\\QCSplashScreen.bmp", false},
    {18, "last heel/toe spring", "TSorvikSkinModifyShape", efDocument, "", true, true, "", "\\Images\\Tamsel_about.bmp",
     "\\Images\\Tamsel.bmp", false},
    {19, "last combine", "TSorvikSkinLastCombine", efDocument, "", true, true, "", "\\Images\\Tamsel_about.bmp",
     "\\Images\\Tamsel.bmp", false},
    {20, "last net to gross", "TSorvikSkinNettoBrutto", efDocument, "", true, true, "", "\\Images\\Tamsel_about.bmp",
     "\\Images\\Tamsel.bmp", false},
    {21, "last compare with standard", "TSorvikSkinStdCompare", efDocument, "", true, true, "",
     "\\Images\\Tamsel_about.bmp", "\\Images\\Tamsel.bmp", false},
    {22, "last standard preparation", "TSorvikSkinStdPrepare", efDocument, "", true, true, "",
     "\\Images\\Tamsel_about.bmp", "\\Images\\Tamsel.bmp", false},
    {23, "last IGES export", "TSorvikSkinIGESExport", efDocument, "", true, false, "",
     "\\Images\\LastIGESExport_about.bmp", "\\Images\\LastIGESExport.bmp", false},
    {24, "surface tool", "TSurfaceToolSkin", efSkin, "SurfaceToolTree.qvm", true, false, "SurfaceToolLanguages.xml",
     "\\Images\\SurfaceTool_about.bmp", "\\Images\\SurfaceTool_loader.bmp", true},
    {25, "scanner verification", "TekScannerVexilSkin", efSkin, "ScannerSelfTestTree.qvm", true, false, "",
     "\\Images\\ScannerVexil.bmp", "\\Images\\ScannerVexil.bmp", true},
    {26, "model conversion for the measurement-system firm", "TOsmarSkinConvert", efDocument, "", true, true, "", "",
     "", false},
    {27, "demonstration for the measurement-system firm", "TOsmarSkinDemo", efDocument, "", true, true, "", "", "",
     false},
};

// EditionInfo uses the edition number as the index, so the rows must stand in number order without
// gaps. This checks their count, 28, but not their order: a new edition needs a row at the end and
// kLastEdition raised with it.
static_assert(sizeof(kEditions) / sizeof(kEditions[0]) == kLastEdition + 1);

// Holds 0, the plain workbench, until SetProgramEdition is called.
int32_t gProgramEdition = 0;

// Origin completes the error text: "31" from the command line gives "The edition '31' on the
// command line is not one of 0 to 27".
int32_t EditionNumber(const std::string& text, const char* origin) {
  // Parsed as 64 bits and checked before narrowing, so 4294967300 is refused instead of wrapping
  // round to 4.
  const std::optional<int64_t> value = ParseInt(text);
  if (!value || *value < 0 || *value > kLastEdition)
    throw EConvertError(std::string("The edition '") + text + "' " + origin + " is not one of 0 to " +
                        std::to_string(kLastEdition));
  return static_cast<int32_t>(*value);
}

}  // namespace

TEditionInfo EditionInfo(int32_t edition) {
  // The range test guards the array index. The row is returned as a copy, so a caller may change
  // its own without touching the table.
  if (edition >= 0 && edition <= kLastEdition) return kEditions[edition];
  // An unknown number is no error here, unlike in EditionNumber: 99 gives a row numbered 99 with
  // the struct's initial values, which means document first, no skin and no splash.
  TEditionInfo plain;
  plain.Edition = edition;
  plain.LanguageFile = "";
  plain.AboutPicture = "";
  plain.SplashPicture = "";
  return plain;
}

int32_t TakeEditionOption(std::vector<std::string>& arguments) {
  // The bound i + 1 keeps the number's place within the list and also holds for an empty list,
  // where size() - 1 would wrap round. An "--edition" in last place has no number behind it and
  // stays among the arguments.
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != "--edition") continue;
    // Throws before anything is erased, so a bad number leaves the arguments as they were.
    const int32_t edition = EditionNumber(arguments[i + 1], "on the command line");
    // Option and number both go: "--edition 8 -s a.qvm" becomes "-s a.qvm", which puts "-s" in the
    // first place, where the start rules look for it. Only the first such pair is taken out.
    arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                    arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return edition;
  }
  // The scanning edition is this build's own; the plain workbench is one
  // option away.
  const std::string setting = ReadInstallationSetting("Edition");
  // An empty setting counts as unset and gives 4; any other text is checked as strictly as the
  // option, so a bad setting throws too.
  return setting.empty() ? kScanningEditionNumber : EditionNumber(setting, "of the setting Edition");
}

int32_t ProgramEdition() { return gProgramEdition; }
// Takes the number as given, without a range check; EditionInfo has an answer for numbers outside
// the table.
void SetProgramEdition(int32_t edition) { gProgramEdition = edition; }

// The title also serves as the registry sub-key, so changing a text here changes the key that goes
// with the edition.
std::string EditionTitle(int32_t edition) { return edition == 4 ? "Pelvara" : "Mordana"; }

int32_t SplashCloseDelay(const std::vector<std::string>& arguments) {
  // The size is tested first so that an empty list is never indexed. A lone "-s" without a file
  // counts as one argument and gets the longer time.
  if (arguments.size() >= 2 && (arguments[0] == "-s" || arguments[0] == "-i")) return 1750;
  return 3500;
}

bool OpensFirstDocument(int32_t edition, const std::vector<std::string>& arguments) {
  // A single argument still counts as none here. The size test is the opposite of the one in
  // OpensDocumentForArguments, and OpensShoeLastTree wants "-s" first, so at most one of the three
  // holds for the same arguments.
  return arguments.size() < 2 && (edition == 4 || edition == 26 || edition == 27);
}

bool OpensDocumentForArguments(const std::vector<std::string>& arguments) {
  // "-i job.txt" gives true and "-s a.qvm" false; with "-s", OpensShoeLastTree decides instead.
  return arguments.size() >= 2 && arguments[0] != "-s";
}

bool OpensShoeLastTree(int32_t edition, const std::vector<std::string>& arguments) {
  // Goes by the class name's beginning, so editions 7, 8, 9, 12 and 18 to 23 qualify, and a new
  // row with such a class joins them without a change here. The view stays valid after the copied
  // row is gone, because SkinClass points to a string literal.
  return arguments.size() >= 2 && arguments[0] == "-s" &&
         std::string_view(EditionInfo(edition).SkinClass).starts_with("TSorvikSkin");
}

bool AsksForHelp(const std::vector<std::string>& arguments) {
  // Compares whole arguments at every place, so "-h" counts even where another option expects its
  // file name.
  for (const std::string& a : arguments)
    if (a == "--help" || a == "-h") return true;
  return false;
}

std::string ProgramUsageText(const std::string& programName) {
  // The highest number follows kLastEdition, but the default 4 is written out in the text and has
  // to be changed by hand together with kScanningEditionNumber.
  return "Usage: " + programName +
         " [OPTION]... [FILE]...\n"
         "Starts the workbench; model and feature-tree files named on the command line are opened.\n"
         "\n"
         "Options:\n"
         "  --edition N          start as edition N, 0 to " +
         std::to_string(kLastEdition) +
         " (0 the plain workbench, 4 the scanning\n"
         "                       edition); without it the installation's setting\n"
         "                       \"Edition\", else 4\n"
         "  -s FILE [FILE]       hand one or two modelling trees to the two-ear modelling\n"
         "                       edition (no document is opened)\n"
         "  -i FILE              run the edition in integration mode with a key=value job file\n"
         "  -f FILE              scanning edition: the XML job file of the scan\n"
         "  -o FILE              scanning edition: the agent's input file\n"
         "  --command-script FILE  run the test commands of FILE against the main window\n"
         "  --test-suite [--verbose] [--units LIST] [--expected-failures FILE]\n"
         "                       run the built-in test suite's units (LIST: names or slot\n"
         "                       numbers, comma-separated) with the results on standard\n"
         "                       output; exit 0 only when the failed results are those\n"
         "                       that FILE lists\n"
         "  -h, --help           print this text and exit\n";
}

bool IsUnattendedStart(const std::vector<std::string>& arguments) {
  // Looks at the first argument alone, so the edition option must already be gone. One argument is
  // enough here, unlike in the rules for opening documents.
  return !arguments.empty() && (arguments[0] == "-f" || arguments[0] == "-i" || arguments[0] == "-o");
}

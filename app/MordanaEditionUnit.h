#pragma once
// The editions of the program: for each edition number its workflow, the
// skin class that each new document gets (created by its registered name),
// whether the skin or the document comes first, the default tree file, the
// gauge it reports progress through, and its language file and pictures.
// Also the command-line rules of the start: which documents the first
// activation opens and how long the splash stays.

#include <cstdint>
#include <string>
#include <vector>

enum class TEditionFirst { efDocument, efSkin };

struct TEditionInfo {
  int32_t Edition = 0;
  const char* Workflow = "";
  // The skin's registered class name; empty for an edition without a skin.
  const char* SkinClass = "";
  TEditionFirst CreatedFirst = TEditionFirst::efDocument;
  // The tree file (in the program folder) a document opened with its
  // default tree starts from; empty when the skin chooses its own.
  const char* DefaultTree = "";
  // False for a skin that is attached without being started (the identify
  // skin starts like the others: its start-up needs its document).
  bool SkinStarts = true;
  // Progress goes to the main window's status gauge, not the document's.
  bool UsesMainGauge = false;
  // Handed to the language-file loader at the show step; empty for none.
  const char* LanguageFile = "";
  // Pictures below the program folder; empty keeps the current ones.
  const char* AboutPicture = "";
  const char* SplashPicture = "";
  bool ShowsSplash = false;
};

// The highest edition the switch knows.
inline constexpr int32_t kLastEdition = 27;

// The row of an edition; a number outside 0 to 27 gets a plain document
// without a skin and no show-step changes.
TEditionInfo EditionInfo(int32_t edition);

// The edition this build starts as when nothing else is said: the scanning
// edition.
inline constexpr int32_t kScanningEditionNumber = 4;

// The edition this run of the program is: "--edition N" on the command
// line (taken out of Arguments), else the installation's setting "Edition",
// else 4, the scanning edition ("--edition 0" starts the plain workbench). A
// number outside 0 to 27 raises EConvertError naming it.
int32_t TakeEditionOption(std::vector<std::string>& arguments);
// The edition chosen at the start; the main window applies it when it is
// made.
int32_t ProgramEdition();
void SetProgramEdition(int32_t edition);

// The caption, application title and registry sub-key of an edition.
std::string EditionTitle(int32_t edition);

// Arguments are those behind the program name.
// The splash closes after 1750 ms when there are two or more arguments and
// the first is "-s" or "-i", else after 3500 ms.
int32_t SplashCloseDelay(const std::vector<std::string>& arguments);
// The first activation opens a document on its own (fewer than two
// arguments, and only in editions 4, 26 and 27).
bool OpensFirstDocument(int32_t edition, const std::vector<std::string>& arguments);
// The first activation opens a document for the arguments (two or more, the
// first other than "-s").
bool OpensDocumentForArguments(const std::vector<std::string>& arguments);
// The shoe-last editions (their skins' classes begin "TSorvikSkin") start
// interactively on the tree behind "-s": the first activation opens the
// document whose skin loads it.
bool OpensShoeLastTree(int32_t edition, const std::vector<std::string>& arguments);

// "--help" or "-h" anywhere among the arguments: the program prints
// ProgramUsageText and ends instead of starting.
bool AsksForHelp(const std::vector<std::string>& arguments);
std::string ProgramUsageText(const std::string& programName);

// A batch start, which nobody watches: an agent's or a job's file ("-f",
// "-i", "-o" first, behind the edition option). Its start-up reports go to
// the error log and standard error, never into a window that waits for an
// answer.
bool IsUnattendedStart(const std::vector<std::string>& arguments);

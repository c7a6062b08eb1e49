/*
 * Loads an IGES text file into the output model's object list. Execute checks its inputs, indexes
 * the lines by section letter and sequence number, reads the delimiters and the directory, and
 * then clears the model and creates the objects. Creation is recursive: an object reads itself
 * through two callbacks, one that pulls the next parameter and one that re-enters CreateEntity for
 * a referenced entry. One Reader state serves the entity being read, so CreateEntity saves and
 * restores it around each nested read. The steps build on each other: line lookups need LoadLines,
 * parameters need the delimiters, and references need the directory.
 */
#include "formats/voIGESImportComponentA.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "formats/voIGESFileUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TvoIGESImportComponentA);

namespace {

// The upper-cased letter fills the bits from 32 up and the number the low 32, so 'd' and 'D' with
// number 1 share one key. The cast to uint32_t keeps a negative number from spreading its sign
// into the letter's bits.
uint64_t LineKey(char Letter, int32_t Number) {
  return (uint64_t(uint8_t(std::toupper(static_cast<unsigned char>(Letter)))) << 32) | uint32_t(Number);
}

// First and Last count from 1 and are both included: columns 9 to 16 become substr(8, 8). A line
// that ends before First gives empty text, which IGESStrToIntField reads as 0; one that ends
// inside the range gives what is there.
std::string_view IgesColumns(std::string_view Line, size_t First, size_t Last) {
  if (Line.size() < First) return {};
  return Line.substr(First - 1, Last - First + 1);
}

std::string Trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return std::string();
  const size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// The object of an entity type, or nullptr; Unsupported tells a type the
// import does not know from the ones it passes over on purpose.
TSysObject* NewEntityObject(const TvoIGESDirectoryEntry& Entry, bool& Unsupported) {
  Unsupported = false;
  switch (Entry.EntityType) {
    case 100:
      return new TSysObjectCircularArc();
    case 102:
      return new TSysObjectCompositeCurve();
    case 106:
      // Other forms of 106 are warned about here, at each attempt to create one. Unsupported stays
      // false for them, so the closing warning does not list 106.
      if (Entry.FormNumber == 12) return new TSysObjectPwlCurve();
      ShowMessageWide("IGES import warning: Entity 106 type " + std::to_string(Entry.FormNumber) + " not supported.");
      return nullptr;
    case 110:
      return new TSysObjectLine();
    case 116:
      return new TSysObjectPoint();
    case 120:
      return new TSysObjectSurfaceOfRevolution();
    case 126:
      return new TSysObjectBSplineCurve();
    case 128:
      return new TSysObjectBSplineSurface();
    case 142:
      return new TSysObjectCurveOnParametricSurface();
    case 144:
      return new TSysObjectTrimmedSurface();
    // These give no object and no warning. A 124 takes effect through ReadTransformationMatrix,
    // when another entry names it as its matrix.
    case 124:
    case 402:
    case 406:
    case 410:
      return nullptr;
    default:
      Unsupported = true;
      return nullptr;
  }
}

}  // namespace

int32_t TvoIGESImportComponentA::Execute() {
  MessageText.clear();
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  if (FileName.empty()) {
    MessageText = "No file name given for the IGES import";
    return -1;
  }
  if (!FileExists(NativePath(FileName))) {
    MessageText = "The IGES import file " + FileName + ", does not exist";
    return -1;
  }
  return RunGuarded([&] {
    TStringList lines;
    lines.LoadFromFile(NativePath(FileName));
    LoadLines(lines);
    // A file refused for its layout leaves the model as it was.
    ReadGlobalSection();
    ReadDirectory();
    // An empty model is no successful import: say so.
    if (Directory.empty()) throw EIGESError("IGES import error: the file has no directory entries, nothing was read");
    OModel->Clear();
    CreateEntities();
    // The directory can consist of dependent entries and types without an object. The model has
    // been cleared by now, so this failure leaves it empty.
    if (OModel->SysObjects->ObjectCount == 0)
      throw EIGESError("IGES import error: the file holds no entity that can be read");
    OrientBSplineSurfacePatches(*OModel);
  });
}

// The index holds positions in Lines, and FindLine hands out pointers into it, so Lines must stay
// unchanged until the next LoadLines. That call rebuilds the index and refills the budget.
void TvoIGESImportComponentA::LoadLines(const TStringList& Source) {
  Lines = Source;
  LineIndex.clear();
  for (int32_t i = 0; i < Lines.Count(); ++i) {
    const std::string& line = Lines[i];
    // Index 72 is column 73, the section letter; a shorter line has none.
    if (line.size() < 73) continue;
    const int32_t number = IGESLineSequenceNumber(line);
    if (number < 0) continue;
    LineIndex[LineKey(line[72], number)].push_back(i);
  }
  // The allowance for P line reads over the whole import: a file of 1,000 lines gets 16,000 +
  // 262,144 = 278,144.
  ParameterLineBudget = 16 * static_cast<int64_t>(Lines.Count()) + (int64_t(1) << 18);
}

const std::string* TvoIGESImportComponentA::FindLine(char Letter, int32_t Number) const {
  const auto it = LineIndex.find(LineKey(Letter, Number));
  if (it == LineIndex.end()) return nullptr;
  // Like IGESFindLine: the search starts at the list index Number. The
  // indices rise, and a file may repeat one number on many lines.
  const auto i = std::lower_bound(it->second.begin(), it->second.end(), Number);
  return i != it->second.end() ? &Lines[*i] : nullptr;
}

void TvoIGESImportComponentA::ReadGlobalSection() {
  const std::string* first = FindLine('G', 1);
  // Without one this is no IGES file, and an empty model would pass for it.
  if (first == nullptr) throw EIGESError("IGES import error: the file has no global section");
  std::string buffer = IGESLineData(*first);
  // A blank first line leaves both delimiters as they are.
  if (Trimmed(buffer).empty()) return;
  // A leading comma means that the first field is empty, which selects the comma itself.
  if (buffer[0] == ',') {
    ParameterDelimiter = ',';
    buffer.erase(0, 1);
  } else if (buffer.size() >= 4 && buffer[0] == '1' && (buffer[1] == 'H' || buffer[1] == 'h')) {
    // In "1H//1H;/" the third character is the delimiter and the fourth closes the field, so four
    // characters go and "1H;/" remains for field 2.
    ParameterDelimiter = buffer[2];
    buffer.erase(0, 4);
  } else {
    throw EIGESError(
        "IGES import error: the global section begins with neither a parameter delimiter nor its Hollerith "
        "constant");
  }
  int32_t next = 2;
  for (int32_t field = 2; field <= 25; ++field) {
    // Refilling before each field lets a token run across line ends. With 68 characters left of
    // the first line, two more lines of 72 bring the buffer to 212.
    while (buffer.size() <= 183) {
      const std::string* line = FindLine('G', next);
      if (line == nullptr) break;
      buffer += IGESLineData(*line);
      ++next;
    }
    if (field == 2) {
      // The record delimiter is not known yet, so this field is cut at the parameter delimiter
      // alone. "1H;" gives ';', and so does an empty field.
      const std::string token = IGESNextToken(buffer, std::string(1, ParameterDelimiter));
      const std::string text = IGESHollerithText(token);
      RecordDelimiter = text.empty() ? ';' : text[0];
    } else {
      IGESNextToken(buffer, std::string{ParameterDelimiter, RecordDelimiter});
    }
  }
}

void TvoIGESImportComponentA::ReadDirectory() {
  Directory.clear();
  for (int32_t k = 1; k > 0; k += 2) {
    const std::string* l1 = FindLine('D', k);
    const std::string* l2 = FindLine('D', k + 1);
    // The first pair with a missing line ends the directory; entries after a gap in the numbering
    // are not read.
    if (l1 == nullptr || l2 == nullptr) break;
    auto e = std::make_unique<TvoIGESDirectoryEntry>();
    const struct {
      const std::string* Line;
      size_t First, Last;
      int32_t* Field;
    } fields[] = {
        {l1, 1, 8, &e->EntityType},
        {l1, 9, 16, &e->ParameterData},
        {l1, 17, 24, &e->Structure},
        {l1, 25, 32, &e->LineFontPattern},
        {l1, 33, 40, &e->Level},
        {l1, 41, 48, &e->View},
        {l1, 49, 56, &e->TransformationMatrix},
        {l1, 57, 64, &e->LabelDisplay},
        {l1, 67, 68, &e->SubordinateSwitch},
        {l2, 9, 16, &e->LineWeight},
        {l2, 17, 24, &e->ColorNumber},
        {l2, 25, 32, &e->ParameterLineCount},
        {l2, 33, 40, &e->FormNumber},
        {l2, 65, 72, &e->EntitySubscript},
    };
    bool ok = true;
    for (const auto& f : fields) ok = ok && IGESStrToIntField(IgesColumns(*f.Line, f.First, f.Last), *f.Field);
    // One field that is no integer drops the entry, and reading goes on with the next pair. A
    // reference to it then finds nothing: CreateEntity answers nullptr and
    // ReadTransformationMatrix the identity.
    if (!ok) continue;
    e->EntityLabel = Trimmed(IgesColumns(*l2, 57, 64));
    e->SequenceNumber = IGESLineSequenceNumber(*l1);
    Directory.push_back(std::move(e));
  }
}

// ReadDirectory adds the entries in rising sequence numbers; every entity and
// every reference looks its entry up, so a linear search would make large
// files quadratic.
const TvoIGESDirectoryEntry* TvoIGESImportComponentA::FindDirectoryEntry(int32_t Number) const {
  const auto it = std::lower_bound(Directory.begin(), Directory.end(), Number,
                                   [](const auto& e, int32_t n) { return e->SequenceNumber < n; });
  // The search stops at the first number not below the one sought: with entries 1, 3 and 5,
  // looking for 4 stops at 5, and the comparison rejects it.
  return it != Directory.end() && (*it)->SequenceNumber == Number ? it->get() : nullptr;
}

std::string TvoIGESImportComponentA::EntityName(const TvoIGESDirectoryEntry* Entry) const {
  if (Entry == nullptr) return "an entity";
  return "entity " + std::to_string(Entry->EntityType) + " (directory entry " + std::to_string(Entry->SequenceNumber) +
         ")";
}

// Reader.Text holds one P line and Position the next unread character. With the default delimiters
// "100,1.5,,2;" answers "100", "1.5" and "2", passing over the empty field, and then empty text on
// each further call.
void TvoIGESImportComponentA::NextParameter(std::string& Parameter) {
  const std::string delimiters{ParameterDelimiter, RecordDelimiter};
  for (;;) {
    const size_t k = Reader.Text.find_first_of(delimiters, Reader.Position);
    if (k != std::string::npos) {
      std::string p = Reader.Text.substr(Reader.Position, k - Reader.Position);
      // In an all-blank parameter the search finds nothing; the minimum then erases the whole
      // text, so it counts as empty.
      p.erase(0, std::min(p.find_first_not_of(' '), p.size()));
      if (Reader.Text[k] == RecordDelimiter) {
        // Every later call meets the same delimiter and answers empty text.
        Reader.Position = k;
        Parameter = p;
        return;
      }
      Reader.Position = k + 1;
      if (!p.empty()) {
        Parameter = p;
        return;
      }
      continue;
    }
    const std::string* line = FindLine('P', Reader.NextLine);
    if (line == nullptr)
      throw EIGESError("IGES import error: the parameter data of " + EntityName(Reader.Entry) +
                       " run past the last parameter line without a record delimiter");
    // A shared entry is read again for every reference; this bounds the
    // work (and the objects made) to a multiple of the file's size.
    if (--ParameterLineBudget < 0)
      throw EIGESError(
          "IGES import error: the references of the file's entities read their parameter data too "
          "many times");
    Reader.Text = IGESLineData(*line);
    Reader.Position = 0;
    ++Reader.NextLine;
  }
}

// Replaces the Reader without saving it. The empty Text makes the first NextParameter fetch the P
// line that ParameterData names.
bool TvoIGESImportComponentA::StartParameters(int32_t Number) {
  const TvoIGESDirectoryEntry* e = FindDirectoryEntry(Number);
  if (e == nullptr) return false;
  Reader = TReaderState{std::string(), 0, e->ParameterData, e};
  return true;
}

// A missing or wrong entity is only warned about and answered with the identity, so the object
// stays where its own data put it.
TMatrix4x4f TvoIGESImportComponentA::ReadTransformationMatrix(int32_t Number) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  const TvoIGESDirectoryEntry* e = FindDirectoryEntry(Number);
  if (e == nullptr || e->EntityType != 124) {
    ShowMessageWide("IGES import error: Referenced Transformation Matrix entity does not exist");
    return m;
  }
  StartParameters(Number);
  // The parameter reader keeps a reference to this function, so it must be a named object that
  // outlives r.
  const TIGESNextParameter next = [this](std::string& p) { NextParameter(p); };
  TIGESParameterReader r(next, 124);
  r.CheckEntityType();
  // Twelve reals fill three rows of four, the translation last in each row; the fourth row stays
  // that of the identity.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) m[row][col] = r.Real("matrix elements");
  return m;
}

TSysObject* TvoIGESImportComponentA::CreateEntity(int32_t Number) {
  const TvoIGESDirectoryEntry* e = FindDirectoryEntry(Number);
  if (e == nullptr) return nullptr;
  // Nesting holds the entries now being read, outermost first. If entry 5 refers to 9 and 9 back
  // to 5, it holds 5 and 9 when 5 is asked for again. Two references to 9 side by side are fine,
  // because 9 is popped after each read.
  if (std::find(Nesting.begin(), Nesting.end(), Number) != Nesting.end())
    throw EIGESError("IGES import error: " + EntityName(e) + " refers to itself through its references");
  if (static_cast<int32_t>(Nesting.size()) >= kMaxNesting)
    throw EIGESError("IGES import error: the references of " + EntityName(e) + " are nested more than " +
                     std::to_string(kMaxNesting) + " deep");
  // An entry is read once per reference; shared references that multiply at
  // every level would otherwise make a small file create without end.
  if (--CreationBudget < 0)
    throw EIGESError("IGES import error: the references of the file's entities make too many objects");
  bool unsupported = false;
  // Held by a unique_ptr until the end, so an exception while reading or transforming frees the
  // object.
  std::unique_ptr<TSysObject> object(NewEntityObject(*e, unsupported));
  if (unsupported && e->EntityType >= 0 && e->EntityType <= 255) UnsupportedTypes.insert(e->EntityType);
  if (!object) return nullptr;

  Nesting.push_back(Number);
  // Puts the referring entity's reader back, on a return as on an exception, so that it goes on
  // with the parameter after the reference. The old state must be moved out before the Reader is
  // set for this entry.
  struct TRestore {
    TvoIGESImportComponentA& C;
    TReaderState Saved;
    ~TRestore() {
      C.Reader = std::move(Saved);
      C.Nesting.pop_back();
    }
  } restore{*this, std::move(Reader)};
  Reader = TReaderState{std::string(), 0, e->ParameterData, e};
  const TIGESNextParameter next = [this](std::string& p) { NextParameter(p); };
  const std::function<TSysObject*(int32_t)> create = [this](int32_t n) { return CreateEntity(n); };
  object->ReadIGES(create, next);
  // The matrix is read only now because ReadTransformationMatrix takes over the Reader, and the
  // object has finished with its own parameters.
  if (e->TransformationMatrix != 0) {
    object->Transform(ReadTransformationMatrix(e->TransformationMatrix));
    // Finite elements can still carry the object beyond any single: its
    // bounds would be infinite and the model's measures meaningless.
    float b[6];
    object->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    if (!std::all_of(std::begin(b), std::end(b), [](float v) { return std::isfinite(v); }))
      throw EIGESError("IGES import error: the transformation matrix (directory entry " +
                       std::to_string(e->TransformationMatrix) + ") of " + EntityName(e) +
                       " moves it beyond the coordinates a model holds");
  }
  return object.release();
}

void TvoIGESImportComponentA::CreateEntities() {
  UnsupportedTypes.clear();
  const size_t n = Directory.size();
  // For 100 entries this allows 2,624 creations, referenced objects included.
  CreationBudget = 16 * static_cast<int64_t>(n) + 1024;
  const double span = ProgressEnd - ProgressStart;
  auto progress = [&](size_t i) {
    if (ProgressGauge) ProgressGauge->SetProgress(ProgressStart + static_cast<int32_t>(std::nearbyint(i * span / n)));
  };
  for (size_t i = 0; i < n; ++i) {
    const TvoIGESDirectoryEntry& e = *Directory[i];
    // Switches 1 and 3 mark physical dependence: these entries are made when a parent refers to
    // them, and making them here too would duplicate them. An entry with 2 is created on its own.
    if (e.SubordinateSwitch == 1 || e.SubordinateSwitch == 3) continue;
    progress(i);
    if (TSysObject* o = CreateEntity(e.SequenceNumber)) OModel->SysObjects->Add(o);
    progress(i + 1);
  }
  if (UnsupportedTypes.empty()) return;
  std::string text = "IGES import warning:\n\r";
  for (int32_t t : UnsupportedTypes) text += "Entity " + std::to_string(t) + " not supported.\n\r";
  ShowMessageWide(text);
}

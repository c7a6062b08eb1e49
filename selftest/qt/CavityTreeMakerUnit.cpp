/*
 * Builds feature-tree files from text listings, after generating the STL models the trees can
 * load. ReadCavityListing checks the syntax and turns each item line into a record; MakeCavityTree
 * adds the items in listing order, links the document, resolves picks, shoots balls and saves.
 * Picks and balls wait until all items stand: a pick may name an item further down, and a ball
 * needs the model that reaches its item. Messages from the document end the work too, since a sink
 * that throws is in place while a tree is being made.
 */
#include "selftest/qt/CavityTreeMakerUnit.h"

#include <QWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <utility>
#include <vector>

#include "editing/qt/OFilletFeatureFormUnit.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OSplineCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormControlsQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "selftest/qt/lyCavityTreesUnit.h"

namespace {

// A closed surface of revolution about Z: rings from the top down, each
// ring's points from Point(I, Ring) with I counter-clockwise seen from +Z;
// the top and the bottom are closed by a fan round a pole on the axis.
void AddCavityRevolution(TSysModel& model, int32_t around, int32_t rings, const TVector3f& top, const TVector3f& bottom,
                         const std::function<TVector3f(int32_t i, int32_t ring)>& point) {
  // Indexed ring first, then point. The vertices are shared by the facets around them: the
  // sphere's 15 rings of 32 give 482 vertices with the poles, and 960 facets.
  std::vector<std::vector<TSysVertex*>> ring(static_cast<size_t>(rings));
  for (int32_t j = 0; j < rings; ++j)
    for (int32_t i = 0; i < around; ++i) ring[static_cast<size_t>(j)].push_back(model.AddVertex(point(i, j)));
  TSysVertex* north = model.AddVertex(top);
  TSysVertex* south = model.AddVertex(bottom);
  // Wraps the point index, so the last strip ends on the first points and the surface closes
  // without a doubled seam. The ring index is not wrapped; callers keep it below rings.
  auto at = [&](int32_t i, int32_t j) { return ring[static_cast<size_t>(j)][static_cast<size_t>(i % around)]; };
  // Outward normals: the way down crossed with the way round.
  for (int32_t i = 0; i < around; ++i) {
    model.AddFacet(north, at(i, 0), at(i + 1, 0));
    for (int32_t j = 0; j + 1 < rings; ++j) {
      // Each four-sided patch is split along the diagonal from (i, j) to (i + 1, j + 1); both
      // halves must turn the same way round.
      model.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      model.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
    model.AddFacet(at(i, rings - 1), south, at(i + 1, rings - 1));
  }
}

// STL stores a normal with each facet and none for vertices, so the facet normals are worked out
// just before saving and the vertex normals are left out.
void SaveCavityModel(TSysModel& model, const std::string& fileName) {
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  model.SaveToSTLFile(fileName, nullptr);
}

// The i-th of n equal parts of a full turn in radians: i = 8 of n = 32 gives a quarter turn.
float CavityAngle(int32_t i, int32_t n) { return 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / n; }

// Every message is a fault of the listing or of the build.
class TCavityTreeMessages : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override {
    // Throwing instead of answering keeps the code that asked from going on with some default
    // reply.
    throw Exception("The tree raised a message: " + request.Text);
  }
};

// One item of the listing, checked for form but not for meaning: whether the kind, the file, the
// controls and the picked items exist shows in MakeCavityTree.
struct TCavityListingLine {
  int32_t Number = 0;
  // Number of levels below the top, two spaces each; 0 is an item without a parent.
  size_t Depth = 0;
  std::string Kind;
  std::string Text;
  std::string File;
  std::vector<std::pair<std::string, std::string>> Settings;
  std::vector<std::string> Picks;
  // Origin and direction of each ball's shot.
  std::vector<std::pair<TVector3f, TVector3f>> Balls;
};

std::vector<TCavityListingLine> ReadCavityListing(const std::string& fileName) {
  std::ifstream in(fileName);
  if (!in) throw Exception("The listing " + fileName + " cannot be read");
  std::vector<TCavityListingLine> lines;
  std::string text;
  // Skipped lines are counted too, so the number in an error is the line's place in the file.
  for (int32_t number = 1; std::getline(in, text); ++number) {
    // Drops the carriage return of a file with Windows line ends, which would otherwise stick to
    // the last field.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t indent = text.find_first_not_of(' ');
    if (indent == std::string::npos || text[indent] == '#') continue;
    const std::string where = fileName + ":" + std::to_string(number) + ": ";
    std::vector<std::string> fields;
    std::istringstream split(text.substr(indent));
    // Splitting at tabs alone lets a text contain spaces. Two tabs in a row give an empty field,
    // which is refused below if it stands after the text; a single tab at the end of the line adds
    // none.
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (indent % 2 != 0 || fields.size() < 2 || fields[1].empty())
      throw Exception(where + "want kind<TAB>text, indented by two spaces a level");
    TCavityListingLine line;
    line.Number = number;
    line.Depth = indent / 2;
    line.Kind = fields[0];
    line.Text = fields[1];
    for (size_t k = 2; k < fields.size(); ++k) {
      const std::string& field = fields[k];
      // rfind with position 0 tests the start of the field. A second file field replaces the
      // first, whereas picks, settings and balls add up.
      if (field.rfind("file ", 0) == 0) {
        line.File = field.substr(5);
      } else if (field.rfind("picks ", 0) == 0) {
        line.Picks.push_back(field.substr(6));
      } else if (field.rfind("set ", 0) == 0) {
        std::istringstream words(field.substr(4));
        for (std::string word; words >> word;) {
          // The first equals sign divides: "A=b=c" sets A to "b=c" and "A=" sets an empty value,
          // while "=x" is refused. Words are split at blanks, so a value cannot contain one.
          const size_t equals = word.find('=');
          if (equals == std::string::npos || equals == 0) throw Exception(where + "a setting is <Name>=<Value>");
          line.Settings.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        }
      } else if (field.rfind("ball ", 0) == 0) {
        std::istringstream words(field.substr(5));
        float c[6];
        for (float& value : c)
          if (!(words >> value)) throw Exception(where + "a ball is shot as \"ball <x y z of the origin> <dx dy dz>\"");
        // Six numbers and nothing after them: "ball 0 0 30 0 0 -1" shoots from (0, 0, 30) straight
        // down, and a seventh word is an error.
        std::string rest;
        if (words >> rest) throw Exception(where + "a ball is shot as \"ball <x y z of the origin> <dx dy dz>\"");
        line.Balls.emplace_back(TVector3f{c[0], c[1], c[2]}, TVector3f{c[3], c[4], c[5]});
      } else {
        throw Exception(where +
                        "a further field is \"file <name>\", \"picks <text>\", \"set <Name>=<Value> ...\" or "
                        "\"ball <x y z> <dx dy dz>\"");
      }
    }
    // The first item must be at depth 0, and a later one may be at most one level deeper than the
    // item before it: after depth 1, depths 0, 1 and 2 pass and 3 does not. MakeCavityTree relies
    // on this when it cuts its list of parents.
    if (!lines.empty() ? line.Depth > lines.back().Depth + 1 : line.Depth > 0)
      throw Exception(where + "a child needs its parent on the line above");
    lines.push_back(std::move(line));
  }
  return lines;
}

// Compares the whole text and takes the first match in tree order, so an item to be picked needs a
// text no earlier item has. Gives null when there is none.
TFeatureTreeItem* CavityItemNamed(TAssyForm& document, const std::string& text) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (document.FeatureTree.GetItem(i)->GetText() == text) return document.FeatureTree.GetItem(i);
  return nullptr;
}

}  // namespace

void WriteCavityInputModels(const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path models = fs::path(folder) / "models";
  std::error_code ec;
  // A folder that is already there is no error, so the maker can run again over its own output.
  fs::create_directories(models, ec);
  if (ec) throw EFCreateError("Cannot create the folder " + models.string() + ": " + ec.message());
  const float pi = std::numbers::pi_v<float>;
  {
    TSysModel sphere;
    AddCavityRevolution(sphere, 32, 15, {0, 0, 10}, {0, 0, -10}, [pi](int32_t i, int32_t j) {
      // Sixteen steps from pole to pole with the poles left to the fans: j = 7 is the equator,
      // with radius 10.
      const float phi = pi * static_cast<float>(j + 1) / 16.0f;
      const float t = CavityAngle(i, 32);
      return TVector3f{10 * std::sin(phi) * std::cos(t), 10 * std::sin(phi) * std::sin(t), 10 * std::cos(phi)};
    });
    SaveCavityModel(sphere, (models / "sphere.stl").string());
  }
  {
    TSysModel cylinder;
    // The rim rings at the caps, then the side in eight bands.
    AddCavityRevolution(cylinder, 24, 11, {0, 0, 20}, {0, 0, 0}, [](int32_t i, int32_t j) {
      const float t = CavityAngle(i, 24);
      // Rings 0 and 10 lie within the flat caps at radius 3. Rings 1 to 9 form the side at radius
      // 6, from z = 20 at j = 1 through 10 at j = 5 down to 0 at j = 9.
      const float r = (j == 0 || j == 10) ? 3.0f : 6.0f;
      const float z = j == 0 ? 20.0f : j == 10 ? 0.0f : 20.0f - 20.0f * static_cast<float>(j - 1) / 8.0f;
      return TVector3f{r * std::cos(t), r * std::sin(t), z};
    });
    SaveCavityModel(cylinder, (models / "cylinder.stl").string());
  }
  {
    // An impression-like blob: a long, lumpy body, narrower towards its
    // tip, as an ear impression is.
    TSysModel shell;
    AddCavityRevolution(shell, 36, 23, {0.5f, 0, 24}, {0, 0, -2}, [pi](int32_t i, int32_t j) {
      const float phi = pi * static_cast<float>(j + 1) / 24.0f;
      const float t = CavityAngle(i, 36);
      // Runs between 24 and -2, the heights of the two poles passed above.
      const float z = 11.0f + 13.0f * std::cos(phi);
      const float taper = 0.55f + 0.45f * (1.0f - z / 24.0f);
      // The waves use whole multiples of t, so they meet again after a full turn. Together they
      // take off at most 0.18, which keeps the radius positive.
      const float lump = 1.0f + 0.12f * std::sin(3 * t) * std::sin(phi) + 0.06f * std::cos(5 * t + z / 4);
      const float r = 8.0f * std::sin(phi) * taper * lump;
      return TVector3f{0.5f * z / 24.0f + r * std::cos(t), 0.7f * r * std::sin(t), z};
    });
    SaveCavityModel(shell, (models / "impression.stl").string());
  }
  {
    // A torus has no poles to fan round, so it is built here and not by AddCavityRevolution: 36 by
    // 16 vertices and 1152 facets.
    TSysModel torus;
    const int32_t around = 36;
    const int32_t tube = 16;
    std::vector<TSysVertex*> v;
    for (int32_t i = 0; i < around; ++i)
      for (int32_t j = 0; j < tube; ++j) {
        const float t = CavityAngle(i, around);
        const float p = CavityAngle(j, tube);
        v.push_back(torus.AddVertex(
            {(12 + 4 * std::cos(p)) * std::cos(t), (12 + 4 * std::cos(p)) * std::sin(t), 4 * std::sin(p)}));
      }
    // Wraps in both directions, since the ring and the tube each close on themselves. The index
    // follows the filling order above, one whole tube circle after the other.
    auto at = [&](int32_t i, int32_t j) { return v[static_cast<size_t>((i % around) * tube + j % tube)]; };
    // Outward normals: the way round the ring crossed with the way round the
    // tube.
    for (int32_t i = 0; i < around; ++i)
      for (int32_t j = 0; j < tube; ++j) {
        torus.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        torus.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      }
    SaveCavityModel(torus, (models / "torus.stl").string());
  }
}

void MakeCavityTree(const std::string& listing, const std::string& folder, const std::string& output) {
  // The sink is declared before the scope that installs it, and the document after both, so the
  // document is destroyed while the sink is still in place.
  TCavityTreeMessages messages;
  TScopedMessageSink scoped(messages);
  TAssyForm document;
  document.InitFeatureTree();
  // The chain of items from the top to the latest one, with the index as the depth.
  std::vector<TFeatureTreeItem*> parents;
  // Collected during insertion and worked off after it, because the text may belong to an item
  // that is not made yet.
  std::vector<std::pair<TFeatureTreeItem*, std::string>> picks;
  std::vector<std::pair<TFeatureTreeItem*, std::vector<std::pair<TVector3f, TVector3f>>>> balls;
  for (const TCavityListingLine& line : ReadCavityListing(listing)) {
    const std::string where = listing + ":" + std::to_string(line.Number) + ": ";
    const TAssyFeature kind = AssyFeatureFromName(line.Kind);
    if (kind == afNone) throw Exception(where + "no kind " + line.Kind);
    // Drops the items as deep as this line or deeper, leaving its parent last: for depths 0, 1, 1
    // the third line cuts the list back to the first item. The depth check of the reader ensures
    // that this does not lengthen the list with null entries.
    parents.resize(line.Depth);
    TFeatureTreeItem* parent = line.Depth > 0 ? parents.back() : nullptr;
    TObject* made = document.AddFeature(kind, parent, line.Text, parent != nullptr, /*ensureOutput=*/false);
    IFeatureInterface* feature = GetFeatureInterface(made);
    if (!feature) throw Exception(where + "the kind " + line.Kind + " has no class in this build");
    TFeatureTreeItem* item = feature->GetTreeItem();
    // Set after insertion so that the item bears exactly the listing's text, by which picks find
    // it.
    item->SetText(line.Text);
    if (!line.File.empty()) {
      auto* source = dynamic_cast<IFileSourceForm*>(item->GetData());
      if (!source) throw Exception(where + "the item takes no file");
      // Joined to the output folder, so "models/torus.stl" finds the generated file. An absolute
      // name in the listing would replace the folder.
      source->SetFileName((std::filesystem::path(folder) / line.File).string());
    }
    for (const auto& [name, value] : line.Settings) {
      // The controls are looked up by name in the item's own form and set in the order of the
      // listing.
      auto* form = dynamic_cast<QWidget*>(item->GetData());
      QObject* control = form ? FindFormComponent(*form, name) : nullptr;
      if (!control) throw Exception(where + "the form has no control " + name);
      SetControlFromText(control, value);
    }
    for (const std::string& text : line.Picks) picks.emplace_back(item, text);
    if (!line.Balls.empty()) {
      TObject* data = item->GetData();
      // The ball loop below depends on this check: an item that is neither a spline cut nor a
      // plane cut is used there as a fillet without a further test.
      if (!dynamic_cast<TOPlaneCutFeatureForm*>(data) && !dynamic_cast<TOFilletFeatureForm*>(data) &&
          !dynamic_cast<TOSplineCutFeatureForm*>(data))
        throw Exception(where + "the item takes no balls");
      balls.emplace_back(item, line.Balls);
    }
    parents.push_back(item);
  }
  // Done once for the whole tree, after the last item and setting and before picks and balls make
  // use of it.
  document.UnlinkTree();
  document.AssignModels();
  document.LinkTree();
  for (const auto& [item, text] : picks) {
    TFeatureTreeItem* target = CavityItemNamed(document, text);
    if (!target) throw Exception(listing + ": no item " + text + " to pick");
    GetItemFeatureInterface(item)->AddFeatureLink(target);
  }
  // A ball lies where its shot meets the model flowing into the item (a
  // plane cut's balls, a fillet's points, a spline cut's balls, which then
  // close into its curve), so the items above it are rebuilt first; the
  // tree keeps the balls or the curve.
  for (const auto& [item, shots] : balls) {
    for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
      TFeatureTreeItem* above = document.FeatureTree.GetItem(i);
      if (GetItemFeatureInterface(above) != nullptr) document.RebuildItem(above);
      // Tested after the rebuild, so the item itself is included: a plane cut's balls are shot at
      // its own output model, which has to be up to date.
      if (above == item) break;
    }
    if (auto* spline = dynamic_cast<TOSplineCutFeatureForm*>(item->GetData())) {
      for (const auto& [origin, direction] : shots)
        if (!spline->Operation().AddBall(origin, direction))
          throw Exception(listing + ": a ball of " + item->GetText() + " misses the model");
      // Comes after the last ball, as the curve runs through all of them.
      if (!spline->Operation().CloseLoop(spline->DragParameter()))
        throw Exception(listing + ": the balls of " + item->GetText() + " close into no curve");
      document.RebuildItem(item);
      continue;
    }
    auto* cut = dynamic_cast<TOPlaneCutFeatureForm*>(item->GetData());
    auto* fillet = dynamic_cast<TOFilletFeatureForm*>(item->GetData());
    // The shots of a plane cut go at its output model, those of a fillet at its input model. If
    // there is none, the first shot is reported as a miss.
    TSysModel* bound = cut ? cut->GetOutputModel() : fillet->GetInputModel();
    // The fillet's operation gets its own copy of that model before the first MouseDown.
    if (fillet && bound) fillet->Operation().PickModel().Assign(*bound);
    for (const auto& [origin, direction] : shots)
      if (!bound || !(cut ? cut->Operation().AddBall(*bound, origin, direction) != nullptr
                          : fillet->Operation().MouseDown(origin, direction, *bound)))
        throw Exception(listing + ": a ball of " + item->GetText() + " misses the model");
    // Built again, now with the balls in place, so that the item is up to date when the tree is
    // saved and when a later entry shoots at a model that comes through it.
    document.RebuildItem(item);
  }
  std::error_code ignored;
  // Takes away the tree of an earlier run first, so a failed save does not leave the old file
  // behind as if it were the new one. That there is no such file is the usual case, hence the
  // ignored error.
  std::filesystem::remove(output, ignored);
  if (!document.SaveTreeFile(output)) throw Exception("The tree " + output + " was not written");
  // The modelling-time report beside the tree is nobody's.
  std::filesystem::remove(std::filesystem::path(output).replace_extension(".txt"), ignored);
}

// The listings must lie in a folder other than the output folder, because MakeCavityTree deletes
// the ".txt" file that bears the tree's name beside the tree. An error in one listing ends the
// run, and the trees written before it stay.
void MakeCavityTrees(const std::string& listingFolder, const std::string& referenceFolder, const std::string& folder) {
  namespace fs = std::filesystem;
  // Comes first because the listings can name these models as their file sources.
  WriteCavityInputModels(folder);
  const fs::path references = fs::path(folder) / "references";
  std::error_code ec;
  fs::create_directories(references, ec);
  if (ec) throw EFCreateError("Cannot create the folder " + references.string() + ": " + ec.message());
  if (fs::is_directory(referenceFolder, ec))
    for (const auto& entry : fs::directory_iterator(referenceFolder))
      if (entry.path().extension() == ".stl") {
        // Overwrites copies from an earlier run, so changed references arrive. The ending is
        // compared as written: a file ending in ".STL" is not taken.
        fs::copy_file(entry.path(), references / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) throw EFCreateError("Cannot copy " + entry.path().string() + ": " + ec.message());
      }
  for (int32_t number = 1; number <= kCavityTreeCount; ++number) {
    const std::string name = CavityTreeFileName(number);
    const std::string listing = (fs::path(listingFolder) / fs::path(name).replace_extension(".txt")).string();
    MakeCavityTree(listing, folder, (fs::path(folder) / name).string());
  }
}

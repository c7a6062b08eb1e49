// Makes the feature trees the scanning edition ships from their listings:
// each item is inserted as the program inserts it and the tree is saved as
// the program saves it, so a shipped tree always fits the features of the
// build. Run at build time on Qt's offscreen platform:
//   scanning-tree-maker <listing>.txt... <output folder>
// and writes <output folder>/<listing name>.qvm for each listing.
//
// A listing holds one item a line: the kind's name in tree files ("SScan"),
// a tab and the item's caption, which the document numbers as it numbers
// every new item ("Scan" becomes "Scan 1"); a further field "copies <text>"
// links a copy source (or a registration or merge feature) to the model
// node of that (numbered) text, and a further field
// "set <Name>=<Value> ..." (either or both, tab-separated) gives the item's feature settings
// other than its defaults: a published property of a feature object, or a
// control of a feature form (check boxes take 1 or 0, lists and spin edits
// an index or a number). A field "named <text>" gives the item exactly that
// text, for trees whose skins bind items by unnumbered names. A field "curves <name> ..." gives a last spline
// cut the curve names it works on, "file <name>" gives a file source the name of the file it reads, and
// "links <text>" links the item to any earlier or later item of that (exact) text, as the feature's own link
// list takes it; "takes <Role> <text>" links it in one named role of the
// feature where the feature tells its links apart by role, not by kind (the
// placement features' shells, fillet and vent, the intersection cut's
// reference models), and refuses a role the feature has not. A line indented by two spaces more than the line
// of an item is a child of that item. Blank lines and lines starting with
// "#" are skipped. A line "edition <number>" saves the tree as that
// edition saves its trees (the quick-shell edition's name in the header).
// The presentation kinds PMeasure, POrigin, P2DSlice and
// PGenerateReport go in behind the item before them, as the Insert menu
// puts them. Any message, a kind without a class in this build or a
// setting the feature has not stops the maker with an error, as does a
// "copies" or "links" text that no item carries (naming the line of the
// link).

#include <QApplication>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/FormControlsQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"
#include "scanner/qt/SScanFeatureFormUnit.h"

namespace {

// Every message is a fault of the listing or the build.
class TFailingMessageSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override {
    throw Exception("The tree raised a message: " + request.Text);
  }
};

struct TListingLine {
  int32_t Number = 0;
  size_t Depth = 0;
  std::string Kind;
  std::string Text;
  std::string Copies;
  std::vector<std::pair<std::string, std::string>> Settings;
  std::string Named;
  std::vector<std::string> Curves;
  std::vector<std::string> Links;
  std::vector<std::pair<std::string, std::string>> Roles;
  std::string File;
};

std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t tab; (tab = text.find('\t', from)) != std::string::npos; from = tab + 1)
    fields.push_back(text.substr(from, tab - from));
  fields.push_back(text.substr(from));
  return fields;
}

std::vector<TListingLine> ReadListing(const std::string& fileName, int32_t& edition) {
  std::ifstream in(fileName);
  if (!in) throw Exception("The listing " + fileName + " cannot be read");
  std::vector<TListingLine> lines;
  std::string text;
  for (int32_t number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t indent = text.find_first_not_of(' ');
    if (indent == std::string::npos || text[indent] == '#') continue;
    const std::string where = fileName + ":" + std::to_string(number) + ": ";
    if (indent == 0 && text.rfind("edition ", 0) == 0) {
      const std::string value = text.substr(8);
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 3)
        throw Exception(where + "an edition is a number");
      edition = std::stoi(value);
      continue;
    }
    if (indent % 2 != 0) throw Exception(where + "indent by two spaces a level");
    const std::vector<std::string> fields = SplitTabs(text.substr(indent));
    if (fields.size() < 2 || fields[1].empty()) throw Exception(where + "want kind<TAB>text");
    TListingLine line{number, indent / 2, fields[0], fields[1], {}, {}, {}, {}, {}, {}, {}};
    for (size_t k = 2; k < fields.size(); ++k) {
      const std::string& field = fields[k];
      if (field.rfind("copies ", 0) == 0 && line.Copies.empty()) {
        line.Copies = field.substr(7);
      } else if (field.rfind("named ", 0) == 0 && line.Named.empty() && field.size() > 6) {
        line.Named = field.substr(6);
      } else if (field.rfind("curves ", 0) == 0 && line.Curves.empty()) {
        std::istringstream words(field.substr(7));
        for (std::string word; words >> word;) line.Curves.push_back(word);
      } else if (field.rfind("file ", 0) == 0 && line.File.empty() && field.size() > 5) {
        line.File = field.substr(5);
      } else if (field.rfind("links ", 0) == 0 && field.size() > 6) {
        line.Links.push_back(field.substr(6));
      } else if (field.rfind("takes ", 0) == 0 && field.find(' ', 6) != std::string::npos &&
                 field.find(' ', 6) + 1 < field.size()) {
        const size_t space = field.find(' ', 6);
        line.Roles.emplace_back(field.substr(6, space - 6), field.substr(space + 1));
      } else if (field.rfind("set ", 0) == 0 && line.Settings.empty()) {
        std::istringstream words(field.substr(4));
        for (std::string word; words >> word;) {
          const size_t equals = word.find('=');
          if (equals == std::string::npos || equals == 0) throw Exception(where + "a setting is <Name>=<Value>");
          line.Settings.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        }
      } else {
        throw Exception(where +
                        "a further field is \"copies <text>\", \"named <text>\", \"curves <name> ...\", "
                        "\"file <name>\", \"links <text>\", \"takes <Role> <text>\" or \"set <Name>=<Value> ...\", "
                        "each once but links and takes");
      }
    }
    if (!lines.empty() ? line.Depth > lines.back().Depth + 1 : line.Depth > 0)
      throw Exception(where + "a child needs its parent on the line above");
    lines.push_back(std::move(line));
  }
  return lines;
}

// One setting of a new item's feature: a control of a form, else a
// published property of the feature object.
void ApplySetting(TObject* feature, const std::string& name, const std::string& value, const std::string& where) {
  const std::string what = where + "the setting " + name + "=" + value + ": ";
  if (auto* form = dynamic_cast<QWidget*>(feature)) {
    QObject* control = FindFormComponent(*form, name);
    if (!control) throw Exception(what + "the form has no such control");
    SetControlFromText(control, value);
    return;
  }
  const TPropInfo* info =
      feature && feature->ClassType() ? feature->ClassType()->FindPropertyIgnoreCase(name) : nullptr;
  if (!info) throw Exception(what + "the feature has no such property");
  if (info->SetOrd)
    info->SetOrd(*feature, std::stoll(value));
  else if (info->SetFloat)
    info->SetFloat(*feature, std::stold(value));
  else if (info->SetStr)
    info->SetStr(*feature, value);
  else
    throw Exception(what + "the property cannot be set");
}

// Links a feature to Target in one of the roles it tells apart; false for a
// role the feature has not or a target of the wrong class.
bool TakeInRole(TObject* data, const std::string& role, TFeatureTreeItem* target) {
  auto* feature = dynamic_cast<TFeature*>(target->GetData());
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(data)) {
    if (!feature) return false;
    if (role == "InnerShell") return place->LinkInnerShell(feature);
    if (role == "OuterShell") return place->LinkOuterShell(feature);
    if (role == "TipFitting") return place->LinkTipFitting(feature);
    if (role == "Fillet") return place->LinkFillet(feature);
    if (role == "LoftModel") return place->LinkLoftModel(feature);
    if (role == "VentModel") return place->LinkVentModel(feature);
    if (role == "FacePlate") return place->LinkFacePlate(feature);
    if (role == "Vent") return place->LinkVent(feature);
    return false;
  }
  if (auto* initial = dynamic_cast<TOInitialPlacementFeature*>(data)) {
    if (!feature) return false;
    if (role == "InnerShell") return initial->AddFeatureLinkInnerShell(feature);
    if (role == "Fillet") return initial->AddFeatureLinkFillet(feature);
    if (role == "PlaneCut") return initial->AddFeatureLinkPlaneCut(feature);
    if (role == "FacePlate") return initial->AddFeatureLinkFaceplate(feature);
    return false;
  }
  if (auto* cut = dynamic_cast<TOSplineCutBFeatureForm*>(data)) {
    // A model node goes to the highlighted reference box, as a click on the
    // box before the link does it.
    if (!IsModelNodeKind(TAssyForm::KindOf(target))) return false;
    if (role == "FullTop")
      cut->HighlightReference(cut->ListBoxFullTopReference);
    else if (role == "ExtendedImpression")
      cut->HighlightReference(cut->ListBoxExtendedImpressionReference);
    else
      return false;
    TSysModel* const fullTop = cut->FullTopModel();
    TSysModel* const impression = cut->ExtendedImpressionModel();
    cut->AddFeatureLink(target);
    return cut->FullTopModel() != fullTop || cut->ExtendedImpressionModel() != impression;
  }
  return false;
}

TFeatureTreeItem* ItemNamed(TAssyForm& document, const std::string& text) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (document.FeatureTree.GetItem(i)->GetText() == text) return document.FeatureTree.GetItem(i);
  return nullptr;
}

void MakeTree(const std::string& listing, const std::string& output) {
  TAssyForm document;
  document.InitFeatureTree();
  std::vector<TFeatureTreeItem*> parents;
  // The links wait for the whole tree; each keeps its line's place for the
  // error of a text that no item carries.
  struct TPendingLink {
    TFeatureTreeItem* Item;
    std::string Text;
    std::string Where;
  };
  std::vector<TPendingLink> copies;
  std::vector<TPendingLink> links;
  struct TPendingRole {
    TFeatureTreeItem* Item;
    std::string Role;
    std::string Text;
    std::string Where;
  };
  std::vector<TPendingRole> roles;
  int32_t edition = -1;
  const std::vector<TListingLine> lines = ReadListing(listing, edition);
  for (const TListingLine& line : lines) {
    const std::string where = listing + ":" + std::to_string(line.Number) + ": ";
    const TAssyFeature kind = AssyFeatureFromName(line.Kind);
    if (kind == afNone) throw Exception(where + "no kind " + line.Kind);
    parents.resize(line.Depth);
    TFeatureTreeItem* parent = line.Depth > 0 ? parents.back() : nullptr;
    // The presentation forms go in as the program's Insert menu puts them,
    // behind the item before it.
    TFeatureTreeItem* last = document.FeatureTree.GetLast();
    TObject* made = nullptr;
    if (kind == afPMeasure)
      made = document.InsertMeasureFeature(last);
    else if (kind == afPOrigin)
      made = document.InsertOriginFeature(last);
    else if (kind == afP2DSlice)
      made = document.InsertView2DSliceFeature(last);
    else if (kind == afPGenerateReport)
      made = document.InsertGenerateReportFeature(last);
    else
      made = document.AddFeature(kind, parent, line.Text, /*asChild=*/parent != nullptr, /*ensureOutput=*/false);
    IFeatureInterface* feature = GetFeatureInterface(made);
    if (!feature) throw Exception(where + "the kind " + line.Kind + " has no class in this build");
    TFeatureTreeItem* item = feature->GetTreeItem();
    if (!line.Named.empty()) item->SetText(line.Named);
    if (!line.Copies.empty()) copies.push_back({item, line.Copies, where});
    for (const auto& [name, value] : line.Settings) ApplySetting(item->GetData(), name, value, where);
    if (!line.Curves.empty() &&
        !(LastSkinServices().SetSplineNames && LastSkinServices().SetSplineNames(item->GetData(), line.Curves)))
      throw Exception(where + "the item takes no curve names");
    if (!line.File.empty()) {
      auto* source = dynamic_cast<IFileSourceForm*>(item->GetData());
      if (!source) throw Exception(where + "the item reads no file");
      source->SetFileName(line.File);
    }
    for (const std::string& text : line.Links) links.push_back({item, text, where});
    for (const auto& [role, text] : line.Roles) roles.push_back({item, role, text, where});
    parents.push_back(item);
  }
  document.UnlinkTree();
  document.AssignModels();
  document.LinkTree();
  for (const TPendingLink& copy : copies) {
    TFeatureTreeItem* model = ItemNamed(document, copy.Text);
    if (!model || !IsModelNodeKind(TAssyForm::KindOf(model)))
      throw Exception(copy.Where + "no model node " + copy.Text);
    GetItemFeatureInterface(copy.Item)->AddFeatureLink(model);
  }
  for (const TPendingLink& link : links) {
    TFeatureTreeItem* target = ItemNamed(document, link.Text);
    if (!target) throw Exception(link.Where + "no item " + link.Text + " to link to");
    GetItemFeatureInterface(link.Item)->AddFeatureLink(target);
  }
  for (const TPendingRole& role : roles) {
    TFeatureTreeItem* target = ItemNamed(document, role.Text);
    if (!target) throw Exception(role.Where + "no item " + role.Text + " to link to");
    if (!TakeInRole(role.Item->GetData(), role.Role, target))
      throw Exception(role.Where + "the item does not take " + role.Text + " as " + role.Role);
  }
  // The tree of the last build goes; the document would ask first.
  std::error_code ignored;
  std::filesystem::remove(output, ignored);
  const uint8_t running = GlobalMordanaProperty().Edition;
  if (edition >= 0) GlobalMordanaProperty().Edition = static_cast<uint8_t>(edition);
  const bool saved = document.SaveTreeFile(output);
  GlobalMordanaProperty().Edition = running;
  if (!saved) throw Exception("The tree " + output + " was not written");
  // The document reports the time spent on it beside the tree; the maker's
  // time is nobody's.
  std::filesystem::remove(std::filesystem::path(output).replace_extension(".txt"), ignored);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <listing>.txt... <output folder>\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  TFailingMessageSink messages;
  TScopedMessageSink scoped(messages);
  RegisterDocumentFeatureClasses();
  RegisterFeatureEditorForms();
  RegisterScanForms();
  const std::filesystem::path folder = argv[argc - 1];
  try {
    std::filesystem::create_directories(folder);
    for (int i = 1; i + 1 < argc; ++i) {
      const std::filesystem::path listing = argv[i];
      MakeTree(listing.string(), (folder / listing.stem()).string() + ".qvm");
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "scanning-tree-maker: %s\n", error.what());
    return 1;
  }
  return 0;
}

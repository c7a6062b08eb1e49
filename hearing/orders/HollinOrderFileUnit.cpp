/*
 * Carries one ear's hearing-instrument order between the in-memory records and an XML document, in
 * both directions. Writing builds the whole document from the records, saves it under a temporary
 * name and renames that into place. Reading parses the file, refuses text that is not UTF-8, and
 * then lets the "ver" attribute choose between the current element layout and the one used before
 * 1.4. Small converters for flags, sides, shell types, dates and line ends sit between the two,
 * and they accept more spellings than the writer produces. The electronics must be read before the
 * optional components, because older files have component IDs built from the electronics ID.
 */
#include "hearing/orders/HollinOrderFileUnit.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <vector>

#include <pugixml.hpp>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "platform/CodePage.h"
#include "platform/DateText.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"

WB_RESOURCESTRING(HollinOrderFileUnit, rsMissingDataInOrder, "Missing data in order.");
// The placeholder is filled with the translated rsOrder text when the reader finds no "Order"
// element.
WB_RESOURCESTRING(HollinOrderFileUnit, rsInvalidXMLNode, "Invalid XML file: node '%s' does not exists.");
WB_RESOURCESTRING(HollinOrderFileUnit, rsOrder, "Order");

namespace {

// Works byte by byte. The lambda takes unsigned char because std::toupper is undefined for
// negative values, which plain char can yield for bytes of multi-byte UTF-8 text.
std::string Upper(std::string_view text) {
  std::string s(text);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Any value other than hnTrue is written as "0". The "-1" reads back as true because
// OrderTextToBool treats just "NO", "FALSE" and "0" as false.
const char* BoolText(THNDBBoolean value) { return value == hnTrue ? "-1" : "0"; }
THNDBBoolean ToDBBoolean(bool value) { return value ? hnTrue : hnFalse; }

// Returns a reference, either to the argument or to the static identity text, so the result must
// not outlive the argument. Callers that pass a temporary copy the result within the same
// statement.
const std::string& MatrixOrIdentity(const std::string& text) {
  static const std::string identity = IdentityMatrixText();
  return text.empty() ? identity : text;
}

// An empty value still yields the element, but without a text child. GetChildNodeText returns the
// empty text for it, just as for an element that is absent.
void AddText(pugi::xml_node parent, const char* name, const std::string& value) {
  pugi::xml_node node = parent.append_child(name);
  if (!value.empty()) node.append_child(pugi::node_pcdata).set_value(value.c_str());
}

// Used for free text such as comments. If the value contains "]]>", pugixml splits it over several
// CDATA sections on saving, and GetNodeText joins them again on reading.
void AddCData(pugi::xml_node parent, const char* name, const std::string& value) {
  parent.append_child(name).append_child(pugi::node_cdata).set_value(value.c_str());
}

// Takes untyped pointers since nothing but null is tested. Reader and writer both call it first,
// before a file is touched or a record changed.
void CheckRecords(const void* ear, const void* journal, const void* components, const void* clinic,
                  const void* person) {
  if (!ear || !journal || !components || !clinic || !person)
    throw Exception(LoadTranslatedResString(rsMissingDataInOrder));
}

// True for the empty text as well, so DatePieces tests for an empty piece separately.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Year, month and day of the layout's order; false when they make no date.
bool DatePieces(std::string_view text, char separator, int yearIndex, int monthIndex, int dayIndex, TDateTime& date) {
  // Holds the pieces in text order; the index parameters say which of them is year, month and day.
  int values[3] = {0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // The third piece takes the whole rest of the text, so a surplus separator ends up inside it
    // and fails the digit test below.
    size_t end = i < 2 ? text.find(separator, start) : text.size();
    if (end == std::string_view::npos) return false;
    std::string_view piece = text.substr(start, end - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    // The limit of four digits keeps the number well inside int, and the digit test rules out
    // signs, so ParseInt is given something it can convert before its result is dereferenced.
    if (piece.empty() || piece.size() > 4 || !AllDigits(piece)) return false;
    values[i] = static_cast<int>(*ParseInt(piece));
    start = end + 1;
  }
  const int year = values[yearIndex], month = values[monthIndex], day = values[dayIndex];
  // Checked before the chrono types are built, because std::chrono::month and day hold unspecified
  // values when given numbers above 255.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(static_cast<unsigned>(day))};
  // Catches days the month does not have: 2023-02-29 passes the range test above but is refused
  // here, while 2024-02-29 is accepted.
  if (!ymd.ok()) return false;
  date = EncodeDateTime(year, month, day, 0, 0, 0, 0);
  return true;
}

}  // namespace

// Looks at direct children and does not descend into nested elements. Joining matters because one
// text may be stored as several text and CDATA nodes.
std::string GetNodeText(const pugi::xml_node& Node) {
  std::string text;
  for (pugi::xml_node child : Node.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  return text;
}

// Later elements of the same name are ignored. A null Parent has no children in pugixml, so it
// gives the empty text rather than an error.
std::string GetChildNodeText(const pugi::xml_node& Parent, std::string_view Name) {
  for (pugi::xml_node child : Parent.children())
    if (child.type() == pugi::node_element && Name == child.name()) return GetNodeText(child);
  return {};
}

// Since a missing element arrives here as the empty text, an absent flag counts as set.
bool OrderTextToBool(std::string_view Text) {
  const std::string upper = Upper(Text);
  return upper != "NO" && upper != "FALSE" && upper != "0";
}

// "right", "RIGHT" and "1" give esRight; "esRight" is matched in that exact case, being the enum
// name the writer stores. Whatever else comes in, the empty text included, becomes esLeft, so the
// result is one of two names for the enum lookup.
std::string OrderSideToEarSide(std::string_view Text) {
  if (Text == "1" || Upper(Text) == "RIGHT" || Text == "esRight") return "esRight";
  return "esLeft";
}

// Accepts the enum names in any letter case, plus the short forms ST_FP and ST_IFS. An unknown or
// empty text falls back to hist_None instead of raising.
std::string OrderShellTypeToEnum(std::string_view Text) {
  const std::string upper = Upper(Text);
  if (upper == "HIST_FACEPLATE" || upper == "ST_FP") return "hist_Faceplate";
  if (upper == "HIST_INTEGRATEDFACEPLATE" || upper == "ST_IFS") return "hist_IntegratedFaceplate";
  return "hist_None";
}

// The time of day is dropped. Years are padded to four digits, so the year 205 starts with "0205",
// which OrderStrToDate recognises as year first.
std::string OrderDateToStr(TDateTime Date) {
  int year, month, day, hour, minute, second, ms;
  DecodeDateTime(Date, year, month, day, hour, minute, second, ms);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

TDateTime OrderStrToDate(std::string_view Text) {
  if (Text.empty()) return {};
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Runs one step past the last character so that the final piece is stored too. "2024-03-05"
  // gives "2024", "03" and "05".
  for (size_t i = 0; i <= Text.size(); ++i)
    if (i == Text.size() || Text[i] == '-' || Text[i] == '/' || Text[i] == '.') {
      pieces.push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  // The split counts all three separators alike, but DatePieces accepts a single one. "1.2-2024"
  // therefore has three pieces, passes here, and then raises because "1.2" is not all digits.
  if (pieces.size() != 3) return {};
  // The layout is chosen per text; nothing process-wide is touched.
  // A first piece of four digits is a year as well: the writer pads years
  // below 1000 ("0205-03-01"), and such a file has to read back.
  const std::optional<int64_t> first = ParseInt(pieces[0]);
  const bool fourDigits = pieces[0].size() == 4 && AllDigits(pieces[0]);
  TDateTime date;
  bool ok;
  // "2024-03-05" and "05-03-2024" both give 5 March, as does "05.03.2024", while "05/03/2024" is
  // month first and gives 3 May. A leading year requires dashes, so "2024/03/05" is refused.
  if ((first && *first > 1000) || fourDigits)
    ok = DatePieces(Text, '-', 0, 1, 2, date);
  else if (Text.find('-') != std::string_view::npos)
    ok = DatePieces(Text, '-', 2, 1, 0, date);
  else if (Text.find('.') != std::string_view::npos)
    ok = DatePieces(Text, '.', 2, 1, 0, date);
  else
    ok = DatePieces(Text, '/', 2, 0, 1, date);
  if (!ok) throw EConvertError("'" + TextExcerpt(Text) + "' is not a valid date");
  return date;
}

// Expects bare line feeds, which is what pugixml's default parsing leaves after normalising line
// ends. A text that already holds CRLF would gain a second carriage return.
std::string LineFeedsToCRLF(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() + Text.size() / 16);
  for (char c : Text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void WriteOrderFile(const std::string& FileName, const THNItem_Ear* Ear, const THNItem_Journal* Journal,
                    const std::string& OtherSide, const THNItemList_EarOptionalComponent* OptionalComponents,
                    const THNItem_Clinic* Clinic, const THNItem_Person* Person) {
  CheckRecords(Ear, Journal, OptionalComponents, Clinic, Person);
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("HAParameterFile");
  // Tied to the reader's threshold of 14 tenths: a lower number here would send the file down the
  // branch for earlier layouts, which ignores the matrices and the component list.
  root.append_attribute("ver") = "1.4";

  pugi::xml_node ha = root.append_child("HearingAid");
  AddText(ha, "BatchID", Ear->BatchID);
  AddText(ha, "ShellID", Ear->BatchLabel);
  // Side and shell type are stored as enum names, which OrderSideToEarSide and
  // OrderShellTypeToEnum take back.
  AddText(ha, "Side", EnumInfo<TEarSide>().Name(Ear->Side));
  AddText(ha, "HAType", Ear->HAidTypeID);
  AddText(ha, "Size", Ear->HAidSizeID);
  AddText(ha, "Vent", Ear->VentID);
  AddText(ha, "Wax", Ear->WaxID);
  AddText(ha, "Color", Ear->ColorID);
  AddText(ha, "ShellType", EnumInfo<THearingInstrumentShellType>().Name(Ear->ShellType));
  AddText(ha, "Shape", Ear->ShapeID);
  AddText(ha, "Soundbore", Ear->SoundboreID);
  AddText(ha, "ScanTree", Ear->ScanTree);
  AddText(ha, "ScanModel", Ear->ScanModel);
  AddText(ha, "ModelTree", Ear->ModelTree);
  AddText(ha, "PrintModel", Ear->PrintModel);
  AddText(ha, "MillTree", Ear->MillTree);
  AddText(ha, "MillModel", Ear->MillModel);
  AddText(ha, "FaceplateModel", Ear->FaceplateModel);
  AddText(ha, "OtherSide", OtherSide);
  // An unset matrix is written out as the identity, so the file holds an explicit matrix even when
  // the record has none.
  AddText(ha, "WaxMatrix", MatrixOrIdentity(Ear->WaxMatrixString));
  AddText(ha, "PhoneMatrix", MatrixOrIdentity(Ear->PhoneMatrixString));
  AddText(ha, "ElectronicsMatrix", MatrixOrIdentity(Ear->ElectronicsMatrixString));
  pugi::xml_node electronics = ha.append_child("SelectedElectronics");
  AddText(electronics, "ID", Ear->ElectronicsID);
  AddText(electronics, "SerialNo", Ear->ElectronicsSerNo);
  AddText(ha.append_child("SelectedPhone"), "ID", Ear->PhoneID);
  // Created even when there are no components; the reader then finds an empty list.
  pugi::xml_node list = ha.append_child("SelectedOptionalComponentList");
  for (int32_t i = 0; i < OptionalComponents->Count(); ++i) {
    const THNItem_EarOptionalComponent* c = OptionalComponents->GetItem(i);
    pugi::xml_node node = list.append_child("OptionalComponent");
    AddText(node, "ID", c->GetItemID());
    AddText(node, "Matrix", MatrixOrIdentity(c->MatrixString));
  }

  pugi::xml_node order = root.append_child("Order");
  AddText(order, "ID", Journal->JournalID);
  AddText(order, "SalesOrderID", Journal->JournalExtID);
  AddText(order, "DeliveryDate", OrderDateToStr(Journal->DeliveryDate));
  AddText(order, "AllowChanges", BoolText(Journal->AllowChanges));
  // Saved as CDATA, so markup characters stay readable. CRLF line ends come back from the parser
  // as bare line feeds, which is why the reader passes both comment fields through
  // LineFeedsToCRLF.
  AddCData(order, "Comments", Journal->Comments);
  AddText(order, "ShipToPatient", BoolText(Journal->ShipToPatient));
  AddText(order, "ShellOnly", BoolText(Journal->ShellOnly));
  AddText(order, "Warranty", BoolText(Journal->Warranty));
  AddText(order, "DispenserOrderNo", Journal->DispenserOrderNo);
  AddText(order, "PatientFirstName", Person->Name);
  AddText(order, "PatientLastName", Person->LastName);
  AddText(order, "ShippingAddress1", Person->Address1);
  AddText(order, "ShippingAddress2", Person->Address2);
  AddText(order, "ShippingZip", Person->Zip);
  AddText(order, "ShippingCity", Person->City);
  AddText(order, "ShippingCountry", Person->Country);
  AddText(order, "PatientReference", Person->SSN);
  // The clinic's ShortName goes to "DispenserName" and its Name to "DispenserLongName"; the reader
  // maps them the same way round.
  AddText(order, "DispenserName", Clinic->ShortName);
  AddText(order, "DispenserLongName", Clinic->Name);
  AddCData(order, "DispenserComments", Clinic->Comments);

  // Written beside the target and renamed over it: a failed save keeps the
  // order that was there.
  const std::string temporary = FileName + ".tmp" + std::to_string(::getpid());
  // The temporary file lies in the target's directory, so the rename stays within one file system,
  // and the process ID keeps two processes from writing the same temporary. No XML declaration is
  // written.
  if (!doc.save_file(temporary.c_str(), "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8)) {
    std::remove(temporary.c_str());
    throw EFCreateError("Cannot create file \"" + FileName + "\"");
  }
  // The error_code overload does not throw on a failed rename, which leaves room to delete the
  // temporary file and raise EFCreateError.
  std::error_code error;
  std::filesystem::rename(temporary, FileName, error);
  if (error) {
    std::remove(temporary.c_str());
    throw EFCreateError("Cannot create file \"" + FileName + "\": " + error.message());
  }
}

namespace {

// The name of the first element whose name, text or attributes are no
// valid UTF-8; nil when all are.
const char* ElementWithInvalidText(const pugi::xml_document& Doc) {
  // Visits the tree depth first and stops at the first node that fails.
  struct TWalker : pugi::xml_tree_walker {
    const char* Found = nullptr;
    bool for_each(pugi::xml_node& Node) override {
      bool valid = IsValidUtf8(Node.name()) && IsValidUtf8(Node.value());
      for (const pugi::xml_attribute& a : Node.attributes())
        valid = valid && IsValidUtf8(a.name()) && IsValidUtf8(a.value());
      if (valid) return true;
      // Text and CDATA nodes have no name of their own, so the enclosing element is reported. The
      // name may itself be the invalid part, which is why the caller passes it through UTF-16 and
      // back before putting it in a message.
      Found = Node.type() == pugi::node_element ? Node.name() : Node.parent().name();
      return false;
    }
  } walker;
  // traverse is not a const member, but this walker changes nothing. The returned pointer refers
  // to memory owned by Doc and is valid no longer than the document.
  const_cast<pugi::xml_document&>(Doc).traverse(walker);
  return walker.Found;
}

}  // namespace

bool ReadOrderFileVersioned(const std::string& FileName, float& Version, THNItem_Ear* Ear, std::string& OtherSide,
                            THNItemList_EarOptionalComponent* OptionalComponents, THNItem_Clinic* Clinic,
                            THNItem_Person* Person, THNItem_Journal* Journal) {
  CheckRecords(Ear, Journal, OptionalComponents, Clinic, Person);
  std::error_code error;
  // With the error_code overload a path that cannot be examined also counts as no order file,
  // instead of throwing.
  if (!std::filesystem::is_regular_file(FileName, error)) return false;

  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(FileName.c_str(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed)
    throw EReadError("Invalid XML file \"" + FileName + "\": " + parsed.description() + " at offset " +
                     std::to_string(parsed.offset));
  // A file without a declaration is taken as UTF-8 as it stands: bytes that
  // are no UTF-8 would pass into the records and fail only when the order is
  // stored, on one database and not the other.
  if (const char* element = ElementWithInvalidText(doc))
    throw EReadError("Order file \"" + FileName + "\" holds text that is not valid UTF-8 in the element \"" +
                     Utf16ToUtf8(Utf8ToUtf16(element)) + "\"");
  const pugi::xml_node root = doc.document_element();
  const pugi::xml_node ha = root.child("HearingAid");
  const pugi::xml_attribute ver = root.attribute("ver");
  // Must stay ahead of the first assignment to Version or a record, as a false result promises the
  // caller unchanged data.
  if (!ha || !ver) return false;

  // The version is kept as a single: a number beyond its range is refused
  // like one that is no number.
  const std::optional<double> number = ParseFloat(ver.value(), /*acceptComma=*/true);
  if (!number || std::fabs(*number) > std::numeric_limits<float>::max())
    throw EConvertError("'" + TextExcerpt(ver.value()) + "' is not a valid floating point value");
  Version = static_cast<float>(*number);
  // Compares in whole tenths, so binary rounding of the decimal cannot tip the choice. 1.3 gives
  // 13 and is earlier; 1.4 gives 14 and is not; 1.36 gives 13.6, rounds to 14 and is read as the
  // current layout.
  const bool earlier = std::nearbyint(*number * 10.0) < 14.0;

  // The records are overwritten field by field from here on, and a missing element clears its
  // field.
  Ear->BatchID = GetChildNodeText(ha, "BatchID");
  Ear->BatchLabel = GetChildNodeText(ha, "ShellID");
  Ear->SetSide(static_cast<TEarSide>(EnumInfo<TEarSide>().Find(OrderSideToEarSide(GetChildNodeText(ha, "Side")))));
  Ear->HAidTypeID = GetChildNodeText(ha, "HAType");
  Ear->HAidSizeID = GetChildNodeText(ha, "Size");
  Ear->VentID = GetChildNodeText(ha, "Vent");
  Ear->WaxID = GetChildNodeText(ha, "Wax");
  Ear->ColorID = GetChildNodeText(ha, "Color");
  Ear->ScanTree = GetChildNodeText(ha, "ScanTree");
  Ear->ScanModel = GetChildNodeText(ha, "ScanModel");
  Ear->ModelTree = GetChildNodeText(ha, "ModelTree");
  Ear->PrintModel = GetChildNodeText(ha, "PrintModel");
  Ear->MillTree = GetChildNodeText(ha, "MillTree");
  Ear->MillModel = GetChildNodeText(ha, "MillModel");
  Ear->FaceplateModel = GetChildNodeText(ha, "FaceplateModel");
  OtherSide = GetChildNodeText(ha, "OtherSide");

  // OrderShellTypeToEnum reduces the text to one of three enum names first, so the lookup never
  // sees raw file text.
  const auto shellType = [](std::string_view text) {
    return static_cast<THearingInstrumentShellType>(
        EnumInfo<THearingInstrumentShellType>().Find(OrderShellTypeToEnum(text)));
  };
  if (earlier) {
    // Earlier files keep the shell type as a type/value attribute pair among the settings. Without
    // this element, shell type, shape and soundbore keep what the record held before; with several
    // SHELLTYPE entries the last one wins.
    if (const pugi::xml_node settings = ha.child("HAParameterSettings")) {
      Ear->ShellType = hist_None;
      Ear->ShapeID.clear();
      Ear->SoundboreID.clear();
      for (pugi::xml_node setting : settings.children())
        if (std::string_view(setting.attribute("type").value()) == "SHELLTYPE")
          Ear->ShellType = shellType(setting.attribute("value").value());
    }
    // The matrix elements are not consulted for earlier files; whatever the record held is
    // replaced by the identity.
    Ear->WaxMatrixString = IdentityMatrixText();
    Ear->PhoneMatrixString = IdentityMatrixText();
    Ear->ElectronicsMatrixString = IdentityMatrixText();
  } else {
    Ear->ShellType = shellType(GetChildNodeText(ha, "ShellType"));
    Ear->ShapeID = GetChildNodeText(ha, "Shape");
    Ear->SoundboreID = GetChildNodeText(ha, "Soundbore");
    Ear->WaxMatrixString = MatrixOrIdentity(GetChildNodeText(ha, "WaxMatrix"));
    Ear->PhoneMatrixString = MatrixOrIdentity(GetChildNodeText(ha, "PhoneMatrix"));
    Ear->ElectronicsMatrixString = MatrixOrIdentity(GetChildNodeText(ha, "ElectronicsMatrix"));
  }
  // Unlike the plain fields above, a missing group leaves the record's present IDs alone. An empty
  // group clears them.
  if (const pugi::xml_node electronics = ha.child("SelectedElectronics")) {
    Ear->ElectronicsID = GetChildNodeText(electronics, "ID");
    Ear->ElectronicsSerNo = GetChildNodeText(electronics, "SerialNo");
  }
  if (const pugi::xml_node phone = ha.child("SelectedPhone")) Ear->PhoneID = GetChildNodeText(phone, "ID");

  // Components already in the list are dropped, so the list ends up with those from the file and
  // repeated reads do not accumulate.
  OptionalComponents->Clear();
  if (earlier) {
    // AddNew returns the index of the new item, which GetItem turns into the item to be named.
    const auto append = [&](const std::string& id) {
      OptionalComponents->GetItem(OptionalComponents->AddNew())->SetItemID(id);
    };
    // Earlier files hold single flags instead of a component list, so each flag that is set
    // becomes a component with a fixed or derived ID.
    if (OrderTextToBool(GetChildNodeText(ha, "ExtractCord"))) append("EXTRACTCORD");
    if (OrderTextToBool(GetChildNodeText(ha, "NailGrip"))) append("NAILGRIP");
    if (const pugi::xml_node amplifier = ha.child("SelectedAmplifier")) {
      const std::string id = GetChildNodeText(amplifier, "ID");
      if (!id.empty()) append(id);
    }
    // The ID depends on the electronics read above: with ElectronicsID "E7" the component becomes
    // "TELECOIL_E7". Moving this ahead of that step would use the record's old value.
    if (OrderTextToBool(GetChildNodeText(ha, "Telecoil"))) append("TELECOIL_" + Ear->ElectronicsID);
    if (OrderTextToBool(GetChildNodeText(ha, "VolumeControl"))) append("VOLUMECONTROL_" + Ear->ElectronicsID);
  } else {
    // If the list element is absent, child returns a null node and the loop does not run.
    for (pugi::xml_node node : ha.child("SelectedOptionalComponentList").children()) {
      if (node.type() != pugi::node_element) continue;
      const std::string id = GetChildNodeText(node, "ID");
      // An entry without an ID is skipped before AddNew, so no nameless component is left in the
      // list.
      if (id.empty()) continue;
      THNItem_EarOptionalComponent* c = OptionalComponents->GetItem(OptionalComponents->AddNew());
      c->SetItemID(id);
      // The file carries no ear ID; the link comes from the record the caller passed in.
      c->EarID = Ear->EarID;
      c->MatrixString = MatrixOrIdentity(GetChildNodeText(node, "Matrix"));
    }
  }

  const pugi::xml_node order = root.child("Order");
  // Raised after the ear and the component list have been replaced, so a caller that catches it
  // holds a partly read order.
  if (!order) throw Exception(FormatTranslatedResString(rsInvalidXMLNode, {LoadTranslatedResString(rsOrder)}));
  Journal->JournalID = GetChildNodeText(order, "ID");
  Journal->JournalExtID = GetChildNodeText(order, "SalesOrderID");
  // Can raise EConvertError. The two journal IDs are set by then, while the remaining journal
  // fields and the person and clinic keep their former values. An empty date gives the zero date
  // instead.
  Journal->DeliveryDate = OrderStrToDate(GetChildNodeText(order, "DeliveryDate"));
  Journal->AllowChanges = ToDBBoolean(OrderTextToBool(GetChildNodeText(order, "AllowChanges")));
  Journal->Comments = LineFeedsToCRLF(GetChildNodeText(order, "Comments"));
  Journal->ShipToPatient = ToDBBoolean(OrderTextToBool(GetChildNodeText(order, "ShipToPatient")));
  Journal->ShellOnly = ToDBBoolean(OrderTextToBool(GetChildNodeText(order, "ShellOnly")));
  Journal->Warranty = ToDBBoolean(OrderTextToBool(GetChildNodeText(order, "Warranty")));
  Journal->DispenserOrderNo = GetChildNodeText(order, "DispenserOrderNo");
  Person->Name = GetChildNodeText(order, "PatientFirstName");
  Person->LastName = GetChildNodeText(order, "PatientLastName");
  Person->Address1 = GetChildNodeText(order, "ShippingAddress1");
  Person->Address2 = GetChildNodeText(order, "ShippingAddress2");
  Person->Zip = GetChildNodeText(order, "ShippingZip");
  Person->City = GetChildNodeText(order, "ShippingCity");
  Person->Country = GetChildNodeText(order, "ShippingCountry");
  Person->SSN = GetChildNodeText(order, "PatientReference");
  Clinic->ShortName = GetChildNodeText(order, "DispenserName");
  Clinic->Name = GetChildNodeText(order, "DispenserLongName");
  Clinic->Comments = LineFeedsToCRLF(GetChildNodeText(order, "DispenserComments"));
  return true;
}

// For callers that need neither the version nor the other side's text: both are read into locals
// and dropped. The result and the exceptions are those of ReadOrderFileVersioned.
bool ReadOrderFile(const std::string& FileName, THNItem_Ear* Ear, THNItem_Journal* Journal,
                   THNItemList_EarOptionalComponent* OptionalComponents, THNItem_Clinic* Clinic,
                   THNItem_Person* Person) {
  float version = 0;
  std::string otherSide;
  return ReadOrderFileVersioned(FileName, version, Ear, otherSide, OptionalComponents, Clinic, Person, Journal);
}

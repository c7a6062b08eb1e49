/*
 * Reads an ear's fields and its tree and model paths out of an order XML file and prepares a
 * milling tree for the order. The readers load the document, walk its HearingAid elements and
 * overwrite an output only when its element is found, so defaults set by the caller survive.
 * GetMillTreeFromOrderFile joins the two halves: it reads the paths and, when asked, has
 * SetTreeFileInputPath patch the binary tree file. That patch works in a fixed order of lock,
 * read, check and write, so a file that fails the check is not written to.
 */
#include "hearing/orders/HollinEarOrderUnit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <pugixml.hpp>

#include "features/wySaveqvmFileUnit.h"
#include "hearing/orders/HollinOrderFileUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"

namespace {

std::string MissingFileText(const std::string& fileName) { return "File does not exist (" + fileName + ") !"; }

// Answers false for a folder, and the error_code overload makes a path that cannot be examined
// answer false too instead of throwing.
bool HollinOrderFileExists(const std::string& fileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(fileName, error);
}

// Loads an order file; a document that does not parse is empty, so nothing is
// read from it. DTDs and external entities are never processed.
bool LoadOrderDocument(const std::string& fileName, pugi::xml_document& doc) {
  if (!HollinOrderFileExists(fileName)) {
    ReportMessage(MissingFileText(fileName));
    return false;
  }
  // pugixml keeps the nodes it parsed before an error, so they are dropped here; otherwise the
  // first half of a broken file would still set fields. The function then answers true all the
  // same, since false stands for a missing file, which has already been reported.
  if (!doc.load_file(fileName.c_str(), pugi::parse_default, pugi::encoding_auto)) doc.reset();
  return true;
}

// Every "HearingAid" element of the document in document order, at any depth.
void ForEachHearingAid(const pugi::xml_node& document, const std::function<void(pugi::xml_node)>& visit) {
  struct TWalker : pugi::xml_tree_walker {
    const std::function<void(pugi::xml_node)>& Visit;
    explicit TWalker(const std::function<void(pugi::xml_node)>& visit) : Visit(visit) {}
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_element && std::string_view(node.name()) == "HearingAid") Visit(node);
      // True keeps the walk going, so several HearingAid elements, even nested ones, are visited.
      return true;
    }
  } walker(visit);
  pugi::xml_node start = document;
  // traverse hands the walker the nodes below the start but not the start itself. A caller may
  // pass a HearingAid element directly, so that one is tested here.
  if (start.type() == pugi::node_element && std::string_view(start.name()) == "HearingAid") visit(start);
  start.traverse(walker);
}

// The order file's folder joined with a path text of the file; the file
// writes "\" as separator.
std::string OrderRelativePath(const std::string& orderFile, std::string text) {
  // For an order file "/jobs/7/order.xml" the text "trees\ear.tree" becomes
  // "/jobs/7/trees/ear.tree". An order file named without a folder gives ".", so the result stays
  // relative to the current folder instead of starting at the root.
  std::string folder = std::filesystem::path(orderFile).parent_path().string();
  if (folder.empty()) folder = ".";
  std::replace(text.begin(), text.end(), '\\', '/');
  return folder + "/" + text;
}

// Sets each output whose element a "HearingAid" element holds.
void ReadOrderPaths(const std::string& fileName, std::initializer_list<std::pair<const char*, std::string*>> outputs) {
  pugi::xml_document doc;
  if (!LoadOrderDocument(fileName, doc)) return;
  // Each matching element writes its output again, so the last one in document order decides.
  ForEachHearingAid(doc, [&](pugi::xml_node ha) {
    for (pugi::xml_node child : ha.children()) {
      if (child.type() != pugi::node_element) continue;
      for (const auto& [name, output] : outputs)
        if (std::string_view(child.name()) == name) *output = OrderRelativePath(fileName, GetNodeText(child));
    }
  });
}

// Tells whether an existing file lies in the folder or below it. canonical resolves links and ".."
// on both sides first, so a link in the folder that leads elsewhere counts as outside. For the
// folder /jobs/7, /jobs/7/a/m.tree gives the relative path "a/m.tree" and true, while
// /jobs/70/m.tree gives "../70/m.tree" and false, which a plain prefix comparison would get wrong.
bool InsideFolder(const std::string& file, const std::string& folder) {
  std::error_code error;
  const std::filesystem::path f = std::filesystem::canonical(file, error);
  // A file or folder that does not exist cannot be resolved and counts as outside.
  if (error) return false;
  const std::filesystem::path d = std::filesystem::canonical(folder.empty() ? "." : folder, error);
  if (error) return false;
  const std::filesystem::path relative = f.lexically_relative(d);
  return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

// Closes the descriptor on every path.
struct TFileHandle {
  int Fd = -1;
  ~TFileHandle() {
    if (Fd >= 0) ::close(Fd);
  }
};

[[noreturn]] void RaiseOpen(const std::string& fileName, const std::string& reason) {
  throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
}

// Little-endian, independent of the machine's own byte order: the bytes 07 00 give 7. The caller
// has to make sure that both bytes exist.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
int32_t I32(const std::vector<uint8_t>& b, size_t at) {
  // The bytes are widened to unsigned before shifting, because a top byte of 0x80 or more would
  // otherwise be shifted into the sign bit of an int. Such a length comes out negative and is
  // refused by the shortest-record test.
  return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                              static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

constexpr size_t kRebuildFlagAt = static_cast<size_t>(kTreeFileHeaderAt) + 6;
constexpr size_t kPathFieldSize = 256;
// The valid flag and the record length at least.
constexpr int32_t kShortestRecord = 12;

// The offsets of the path fields to patch; nothing when the file is no tree
// file of revision 4 to 7 or its record chain is broken.
std::optional<std::vector<size_t>> PlanPatches(const std::vector<uint8_t>& bytes) {
  // The size is tested before any byte is looked at. The magic is stored as a length byte followed
  // by its characters, hence the comparison from byte 1.
  const size_t size = bytes.size();
  if (size < static_cast<size_t>(kTreeFileRecordsStart) || bytes[0] != kTreeFileMagic.size() ||
      !std::equal(kTreeFileMagic.begin(), kTreeFileMagic.end(), bytes.begin() + 1))
    return std::nullopt;
  const uint16_t revision = U16(bytes, static_cast<size_t>(kTreeFileHeaderAt));
  if (revision < 4 || revision > 7) return std::nullopt;
  // Revision 7 puts the item's child count in front of its name.
  const size_t nameAt = static_cast<size_t>(kTreeFileNameOffset) + (revision == 7 ? 4 : 0);
  std::vector<size_t> patches;
  size_t pos = static_cast<size_t>(kTreeFileRecordsStart);
  // pos stays below size after each step, so this unsigned subtraction cannot wrap. Six bytes are
  // needed because the length is the four bytes that start at offset 2 of a record.
  while (size - pos >= 6) {
    const int32_t length = I32(bytes, pos + 2);
    if (length == 0) break;  // the end of the record list
    // A negative or tiny length means the chain is broken. Refusing it also guarantees that pos
    // moves on by at least 12 bytes, so the loop ends.
    if (length < kShortestRecord) return std::nullopt;
    // A length that runs past the file is cut at the file's end, which keeps the name and path
    // tests below within the bytes read.
    const size_t end = std::min(size, pos + static_cast<size_t>(length));
    if (pos + nameAt < end) {
      // The name is a length byte plus characters: "File 1" is a 6 followed by six bytes. The
      // record matches only if both the name and the whole 256-byte path field fit in it.
      const size_t nameLength = bytes[pos + nameAt];
      const size_t pathAt = pos + static_cast<size_t>(kTreeFileDataOffset);
      if (pos + nameAt + 1 + nameLength <= end &&
          std::string_view(reinterpret_cast<const char*>(bytes.data() + pos + nameAt + 1), nameLength) == "File 1" &&
          pathAt + kPathFieldSize <= end)
        patches.push_back(pathAt);
    }
    pos += static_cast<size_t>(length);
    if (pos >= size) break;
  }
  return patches;
}

// Writes the whole range or throws. pwrite may take less than asked: if 100 of 255 bytes are
// taken, the next turn writes the remaining 155 from an offset 100 higher. An interrupted call is
// repeated, and a write of no bytes counts as an error so that the loop cannot spin.
void WriteAt(int fd, const std::string& fileName, size_t at, const uint8_t* data, size_t count) {
  while (count > 0) {
    const ssize_t written = ::pwrite(fd, data, count, static_cast<off_t>(at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw EWriteError("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
    data += written;
    at += static_cast<size_t>(written);
    count -= static_cast<size_t>(written);
  }
}

}  // namespace

bool IsXMLFileName(std::string_view FileName) {
  // The dot is searched only behind the last separator, so "a.xml/order" has no extension.
  // "order.XmL" answers true and "order.xml.bak" false.
  const size_t slash = FileName.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot));
  // toupper is undefined for negative values, so each character passes through unsigned char
  // first.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return ext == ".XML";
}

bool YesNoToBool(std::string_view Text, bool Default) {
  if (Text == "Yes") return true;
  if (Text == "No") return false;
  return Default;
}

void ReportMessage(const std::string& Text) { ShowMessageWide(Text); }

// Maps one child element to its ear field and ignores names it does not know. Several element
// names differ from the field they fill: HAType goes to HAidTypeID, Size to HAidSizeID and ShellID
// to BatchLabel.
void ReadEarFields(THNItem_Ear& Ear, const pugi::xml_node& Node) {
  const std::string_view name = Node.name();
  const auto text = [&] { return GetNodeText(Node); };
  if (name == "EarID") {
    Ear.EarID = text();
  } else if (name == "JournalID") {
    Ear.JournalID = text();
  } else if (name == "Side") {
    const std::string side = text();
    // Both the plain word and the enum name are accepted. Any other text leaves the side as it
    // was.
    if (side == "Right" || side == "esRight") Ear.Side = esRight;
    if (side == "Left" || side == "esLeft") Ear.Side = esLeft;
  } else if (name == "HAType") {
    Ear.HAidTypeID = text();
  } else if (name == "Wax") {
    Ear.WaxID = text();
  } else if (name == "Vent") {
    Ear.VentID = text();
  } else if (name == "BatchID") {
    Ear.BatchID = text();
  } else if (name == "Size") {
    Ear.HAidSizeID = text();
  } else if (name == "SelectedElectronics") {
    // ID and serial number are set separately, so an order that gives just one of them leaves the
    // other field alone.
    if (const pugi::xml_node id = Node.child("ID")) Ear.ElectronicsID = GetNodeText(id);
    if (const pugi::xml_node serial = Node.child("SerialNo")) Ear.ElectronicsSerNo = GetNodeText(serial);
  } else if (name == "SelectedPhone") {
    if (const pugi::xml_node id = Node.child("ID")) Ear.PhoneID = GetNodeText(id);
  } else if (name == "ShellID") {
    Ear.BatchLabel = text();
  } else if (name == "Error") {
    // Anything but "Yes" clears the flag, unlike most fields here, which simply take the text.
    Ear.Error = YesNoToBool(text(), /*Default=*/false) ? hnTrue : hnFalse;
  } else if (name == "Color") {
    Ear.ColorID = text();
  } else if (name == "HAParameterSettings") {
    for (pugi::xml_node setting : Node.children("HAParameterSetting")) {
      // Settings of other types, or without a type, are passed over. If SHELLTYPE occurs more than
      // once, the last one stands.
      const pugi::xml_attribute type = setting.attribute("type");
      if (!type || std::string_view(type.value()) != "SHELLTYPE") continue;
      Ear.ShellType = static_cast<THearingInstrumentShellType>(
          EnumInfo<THearingInstrumentShellType>().Find(OrderShellTypeToEnum(setting.attribute("value").value())));
    }
  }
}

void ReadEarFromOrderXML(const pugi::xml_node& Document, THNItem_Ear& Ear, std::string& HAClass) {
  ForEachHearingAid(Document, [&](pugi::xml_node ha) {
    for (pugi::xml_node child : ha.children()) {
      // Text and comment children come here too; their name is empty, so ReadEarFields matches
      // nothing.
      ReadEarFields(Ear, child);
      // The class is no field of the ear record, so it goes to an output of its own.
      if (child.type() == pugi::node_element && std::string_view(child.name()) == "HAClass")
        HAClass = GetNodeText(child);
    }
  });
}

void ReadEarFromOrderFile(const std::string& FileName, THNItem_Ear& Ear, std::string& HAClass) {
  pugi::xml_document doc;
  if (LoadOrderDocument(FileName, doc)) ReadEarFromOrderXML(doc, Ear, HAClass);
}

bool IsRightEarOrderFile(const std::string& FileName) {
  // The file is read into a temporary ear. With several HearingAid elements the last recognized
  // side decides the answer.
  THNItem_Ear ear;
  std::string haClass;
  ReadEarFromOrderFile(FileName, ear, haClass);
  return ear.Side == esRight;
}

std::string LookUpOrderElectronics(const std::string& FileName) {
  THNItem_Ear ear;
  std::string haClass;
  ReadEarFromOrderFile(FileName, ear, haClass);
  // The faceplate systems are not looked up: the caller asks the user for one.
  return {};
}

void ReadOrderFileTreePaths(const std::string& FileName, std::string& MillTree, std::string& MillModel) {
  ReadOrderPaths(FileName, {{"MillTree", &MillTree}, {"MillModel", &MillModel}});
}

void ReadOrderFileModelTree(const std::string& FileName, std::string& ModelTree) {
  ReadOrderPaths(FileName, {{"ModelTree", &ModelTree}});
}

void ReadOrderFileScanPaths(const std::string& FileName, std::string& ScanTree, std::string& ScanModel) {
  ReadOrderPaths(FileName, {{"ScanTree", &ScanTree}, {"ScanModel", &ScanModel}});
}

void ReadJobFile(const std::string& FileName, std::string& ScanTree, std::string& ScanModel) {
  ReadOrderFileScanPaths(FileName, ScanTree, ScanModel);
}

std::string GetModelTreeFromOrderFile(const std::string& FileName) {
  std::string modelTree;
  ReadOrderFileModelTree(FileName, modelTree);
  return modelTree;
}

std::string GetScanModelFromOrderFile(const std::string& FileName) {
  std::string scanTree, scanModel;
  ReadOrderFileScanPaths(FileName, scanTree, scanModel);
  return scanModel;
}

std::string GetMillTreeFromOrderFile(const std::string& FileName, bool PatchTree) {
  std::string millTree, millModel;
  ReadOrderFileTreePaths(FileName, millTree, millModel);
  // MillTree stays empty when the element is missing. A MillTree that names a folder or a file
  // that is gone is stopped by the second test.
  if (millTree.empty() || !HollinOrderFileExists(millTree)) return {};
  if (PatchTree) {
    // The order names the file to change: only a tree file beside the order
    // (or below its folder) is prepared.
    const bool inside = InsideFolder(millTree, std::filesystem::path(FileName).parent_path().string());
    // The patch is not even tried for a tree outside the folder. A refusal is reported but the
    // path is still returned; exceptions raised by the patch go on to the caller.
    if (!inside || !SetTreeFileInputPath(millTree, millModel))
      ReportMessage("The milling tree was not prepared for the order (" + millTree + ") !");
  }
  return millTree;
}

bool SetTreeFileInputPath(const std::string& TreeFile, const std::string& ModelPath) {
  TFileHandle file;
  // Opened for reading and writing at once, since the same descriptor is locked, read and patched.
  // TFileHandle closes it on every way out, which also gives up the lock.
  file.Fd = ::open(TreeFile.c_str(), O_RDWR | O_CLOEXEC);
  if (file.Fd < 0) RaiseOpen(TreeFile, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.Fd, &info) != 0) RaiseOpen(TreeFile, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) RaiseOpen(TreeFile, "It is not a file.");
  // Held exclusively: nobody else may change the tree while it is patched.
  if (::flock(file.Fd, LOCK_EX | LOCK_NB) != 0) RaiseOpen(TreeFile, "The file is in use.");

  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(file.Fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError("Cannot read file \"" + TreeFile + "\". " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  // If the file became shorter after its size was taken, only the bytes really read are examined.
  bytes.resize(got);

  // Planning is finished before the first write, so a false answer means that nothing was changed.
  const std::optional<std::vector<size_t>> patches = PlanPatches(bytes);
  if (!patches) return false;

  const uint8_t off = 0;
  WriteAt(file.Fd, TreeFile, kRebuildFlagAt, &off, 1);
  // A path that does not convert directly is narrowed to the code page first and converted then;
  // if that fails too, it becomes empty.
  std::string path = Utf8ToCp1252(ModelPath).value_or(Utf8ToCp1252(NarrowToCodePage(ModelPath)).value_or(""));
  // One length byte and at most 254 characters make up the 255 bytes written. Longer paths keep
  // their first 254 characters, which also keeps the length within a byte.
  if (path.size() > kPathFieldSize - 2) path.resize(kPathFieldSize - 2);
  // Zero-filled so that nothing of a longer earlier path remains behind the new one. For a
  // 20-character path, byte 0 is 20, bytes 1 to 20 hold the text and the other 234 are zero.
  uint8_t field[kPathFieldSize - 1] = {};
  field[0] = static_cast<uint8_t>(path.size());
  std::copy(path.begin(), path.end(), field + 1);
  for (size_t at : *patches) WriteAt(file.Fd, TreeFile, at, field, sizeof field);
  return true;
}

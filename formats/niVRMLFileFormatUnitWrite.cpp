// Printing the node tree as VRML 2.0 text, into a file or a zip archive.

#include <charconv>
#include <filesystem>
#include <random>

#include "formats/niVRMLFileFormatUnit.h"
#include "formats/niVRMLFileFormatUnitText.h"
#include "foundation/persistence/niBasicFileFormatUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"

namespace {

// What follows the last '\', '/' or ':'.
std::string NamePart(const std::string& Path) {
  // A path without a separator comes back whole, and one that ends in a separator gives an empty
  // name. "C:\maps\wood.png" gives "wood.png".
  const size_t at = Path.find_last_of("\\/:");
  return at == std::string::npos ? Path : Path.substr(at + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pieces of text

void TniVRMLWriter::Begin(const TniVRMLNode& Node, std::string_view Keyword) {
  // The indentation is left to the caller, because a node also follows a field name on the same
  // line, as in "geometry IndexedFaceSet {". Each call deepens the indentation by one level and
  // must be paired with End, or the rest of the text stays shifted.
  if (!Node.Name.empty()) {
    Put("DEF ");
    Put(VRMLNodeName(Node.Name));
    Put(" ");
  }
  Put(Keyword);
  Line(" {");
  Deeper();
}

// Shrinks the indentation before printing the brace, so the brace lines up with the line that
// opened the node rather than with its fields. It also ends the line, so a caller that prints a
// node as a field value adds no line end of its own.
void TniVRMLWriter::End() {
  Shallower();
  Field("}");
  EndLine();
}

void TniVRMLWriter::Real(double Value, int Decimals) { Put(FormatFixed(Value, Decimals)); }

void TniVRMLWriter::Vec3(const TVector3f& V) {
  for (float c : {V.X, V.Y, V.Z}) {
    Real(c, 8);
    Put(" ");
  }
}

// Prints eight numbers to a line. The break follows the comma of the eighth, so nine values give a
// line of eight and a line of one. With exactly eight the break still comes, and the closing
// bracket stands on a line of its own. The last value has no comma.
void TniVRMLWriter::IntList(const TIntArray& Values) {
  Line("[");
  Put(Indent);
  // A 32-bit value needs at most 11 characters, sign included. std::to_chars writes no terminator,
  // so the length is taken from the end pointer it returns.
  char digits[16];
  for (size_t i = 0; i < Values.size(); ++i) {
    Put(" ");
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, Values[i]);
    Put(std::string_view(digits, static_cast<size_t>(end - digits)));
    if (i + 1 < Values.size()) Put(",");
    if ((i + 1) % 8 == 0) {
      EndLine();
      Put(Indent);
    }
  }
  Line(" ]");
}

// Commas stand only between the three components; the line end alone separates one point from the
// next, which is enough because VRML treats commas as blanks. The points are printed at the
// indentation of the current level, not one deeper.
void TniVRMLWriter::Vec3List(const TVectorArray& Values) {
  Line("[");
  for (const TVector3f& v : Values) {
    Field(FormatFixed(v.X, 5));
    Put(", ");
    Real(v.Y, 5);
    Put(", ");
    Real(v.Z, 5);
    EndLine();
  }
  Field("]");
  EndLine();
}

void TniVRMLWriter::Vec2List(const TVector2fArray& Values) {
  Line("[");
  for (const TVector2f& v : Values) {
    Field(FormatFixed(v.X, 5));
    Put(", ");
    Real(v.Y, 5);
    EndLine();
  }
  Field("]");
  EndLine();
}

void TniVRMLWriter::String(std::string_view S) {
  Put("\"");
  // The reader takes \" and \\ back; nothing else is escaped.
  for (char c : S) {
    if (c == '"' || c == '\\') Text.push_back('\\');
    Text.push_back(c);
  }
  Put("\"");
}

// Stays on one line and, unlike the other lists here, does not end it: the caller must call
// EndLine. An empty list prints as "[ ]".
void TniVRMLWriter::StringList(const std::vector<std::string>& Values) {
  Put("[ ");
  for (const std::string& s : Values) {
    String(s);
    Put(" ");
  }
  Put("]");
}

// Called right after the field name, so the bracket opens on that line. Each child's indentation
// is put here because Begin does not print it. The children print through the same writer and may
// come back into this method, so the indentation follows the depth of the tree. Null entries are
// passed over.
void TniVRMLWriter::NodeList(const TniVRMLNodeList& Nodes) {
  Line("[");
  Deeper();
  for (const TniVRMLNodePtr& child : Nodes)
    if (child) {
      Put(Indent);
      child->Write(*this);
    }
  Shallower();
  Field("]");
  EndLine();
}

// A null node drops the whole field, name included, so callers pass optional nodes without testing
// them. The line is ended by the End of the node that is printed, and FieldName has to bring its
// own trailing blank.
void TniVRMLWriter::NodeField(std::string_view FieldName, TniVRMLNode* Node) {
  if (Node == nullptr) return;
  Field(FieldName);
  Node->Write(*this);
}

// ---------------------------------------------------------------------------
// The nodes

void TniVRMLNode::Write(TniVRMLWriter&) {}

void TniVRMLNode_Transform::Write(TniVRMLWriter& W) {
  W.Begin(*this, "Transform");
  W.Field("rotation    ");
  // The node holds its rotation as a quaternion, while the VRML field takes four numbers, the axis
  // and then the angle, so it is converted on each print.
  const TVector4f axisAngle = VRMLQuaternionToAxisAngle(rotation);
  for (float c : {axisAngle.X, axisAngle.Y, axisAngle.Z, axisAngle.W}) {
    W.Real(c, 8);
    W.Put(" ");
  }
  W.EndLine();
  W.Field("translation ");
  W.Vec3(translation);
  W.EndLine();
  W.Field("scale       ");
  W.Vec3(scale);
  W.EndLine();
  W.Field("children ");
  W.NodeList(children);
  W.End();
}

void TniVRMLNode_Group::Write(TniVRMLWriter& W) {
  W.Begin(*this, "Group");
  W.Field("children ");
  W.NodeList(children);
  W.End();
}

void TniVRMLNode_Shape::Write(TniVRMLWriter& W) {
  W.Begin(*this, "Shape");
  W.NodeField("appearance ", appearance.get());
  W.NodeField("geometry ", geometry.get());
  W.End();
}

void TniVRMLNode_Appearance::Write(TniVRMLWriter& W) {
  W.Begin(*this, "Appearance");
  W.NodeField("material ", material.get());
  W.NodeField("texture ", texture.get());
  W.NodeField("texturetransform ", textureTransform.get());
  W.End();
}

void TniVRMLNode_Material::Write(TniVRMLWriter& W) {
  W.Begin(*this, "Material");
  W.Field("ambientIntensity ");
  W.Real(ambientIntensity, 6);
  W.EndLine();
  W.Field("diffuseColor ");
  W.Vec3(diffuseColor);
  W.EndLine();
  W.Field("emissiveColor ");
  W.Vec3(emissiveColor);
  W.EndLine();
  W.Field("shininess ");
  W.Real(shininess, 6);
  W.EndLine();
  W.Field("specularColor ");
  W.Vec3(specularColor);
  W.EndLine();
  W.Field("transparency ");
  W.Real(transparency, 6);
  W.EndLine();
  W.End();
}

void TniVRMLNode_IndexedFaceSet::Write(TniVRMLWriter& W) {
  W.Begin(*this, "IndexedFaceSet");
  W.NodeField("coord ", coord.get());
  W.Field("coordIndex ");
  W.IntList(coordIndex);
  W.NodeField("texCoord ", texCoord.get());
  // Without texture indices a VRML reader falls back on coordIndex, so the field is left out
  // rather than printed as an empty list.
  if (!texCoordIndex.empty()) {
    W.Field("texCoordIndex ");
    W.IntList(texCoordIndex);
  }
  W.NodeField("color ", color.get());
  if (!colorIndex.empty()) {
    W.Field("colorIndex ");
    W.IntList(colorIndex);
    if (!colorPerVertex) {
      W.Field("colorPerVertex ");
      W.Line("FALSE ");
    }
  }
  W.End();
}

void TniVRMLNode_IndexedLineSet::Write(TniVRMLWriter& W) {
  W.Begin(*this, "IndexedLineSet");
  W.NodeField("coord ", coord.get());
  W.Field("coordIndex ");
  W.IntList(coordIndex);
  W.NodeField("color ", color.get());
  if (!colorIndex.empty()) {
    W.Field("colorIndex ");
    W.IntList(colorIndex);
  }
  // TRUE is what a VRML reader assumes when the field is absent, so only FALSE is printed. This
  // does not depend on colorIndex, since colours without indices can also be given per polyline.
  if (!colorPerVertex) {
    W.Field("colorPerVertex ");
    W.Line("FALSE ");
  }
  W.End();
}

void TniVRMLNode_PointSet::Write(TniVRMLWriter& W) {
  W.Begin(*this, "PointSet");
  W.NodeField("coord ", coord.get());
  W.End();
}

void TniVRMLNode_Coordinate::Write(TniVRMLWriter& W) {
  W.Begin(*this, "Coordinate");
  W.Field("point ");
  W.Vec3List(points);
  W.End();
}

void TniVRMLNode_TextureCoordinate::Write(TniVRMLWriter& W) {
  W.Begin(*this, "TextureCoordinate");
  W.Field("point ");
  W.Vec2List(points);
  W.End();
}

void TniVRMLNode_Color::Write(TniVRMLWriter& W) {
  W.Begin(*this, "Color");
  W.Field("color ");
  W.Vec3List(colors);
  W.End();
}

void TniVRMLNode_ImageTexture::Write(TniVRMLWriter& W) {
  W.Begin(*this, "ImageTexture");
  if (!url.empty()) {
    // The file refers to the picture beside it by its bare name.
    std::vector<std::string> names;
    // Only the printed copy is shortened; the node's own url entries keep their paths.
    for (const std::string& u : url) names.push_back(NamePart(u));
    W.Field("url ");
    W.StringList(names);
    W.EndLine();
  }
  W.End();
}

void TniVRMLNode_WorldInfo::Write(TniVRMLWriter& W) {
  W.Begin(*this, "WorldInfo");
  if (!title.empty()) {
    W.Field("title ");
    W.String(title);
    W.EndLine();
  }
  if (!info.empty()) {
    W.Field("info ");
    W.StringList(info);
    W.EndLine();
  }
  W.End();
}

// ---------------------------------------------------------------------------
// The file

std::string VRMLText(const TniVRMLfile& File, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  // The gauge is optional: each use in this function is guarded, so a null pointer just means no
  // progress is shown.
  if (Gauge) Gauge->SetProgress(ProgressFrom);
  TniVRMLWriter w;
  // VRML readers recognise the format by this line, so it has to come before anything else in the
  // text.
  w.Line("#VRML V2.0 utf8");
  w.EndLine();
  int32_t done = 0;
  // Walks only the top-level nodes through their Next links; nested nodes are printed by their
  // parents' Write. Begin and End balance, so each top-level node starts again without
  // indentation.
  for (TniVRMLNode* n = File.First; n; n = n->Next) {
    n->Write(w);
    w.EndLine();
    ++done;
    // The count test keeps the division from meeting zero, and the product is taken in 64 bits so
    // that a wide range times many nodes cannot overflow. With a range of 0 to 100 and three nodes
    // the gauge goes to 33, 66 and 100.
    if (Gauge && File.Count > 0)
      Gauge->SetProgress(ProgressFrom +
                         static_cast<int32_t>(static_cast<int64_t>(ProgressTo - ProgressFrom) * done / File.Count));
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);
  // Text is a member of a local object, not a local itself, so without the move the whole text
  // would be copied on return.
  return std::move(w.Text);
}

void WriteToStream(const TniVRMLfile& File, TStream& Stream, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  const std::string text = VRMLText(File, Gauge, ProgressFrom, ProgressTo);
  Stream.WriteBuffer(text.data(), text.size());
}

// The text is first printed in full into the zip component's stream, whichever form is wanted. An
// uncompressed save writes that stream to the target as it is; a compressed one hands it to a
// worker thread. The gauge then runs through the same range a second time, for the packing.
void SaveVRMLFile(const TniVRMLfile& File, const std::string& FileName, TGauge* Gauge, bool Compressed,
                  int32_t ProgressFrom, int32_t ProgressTo) {
  TZipComponent zip;
  WriteToStream(File, zip.ZipStream, Gauge, ProgressFrom, ProgressTo);
  const std::string target = NativePath(FileName);
  if (!Compressed) {
    zip.ZipStream.SaveToFile(target);
    return;
  }
  // The archive is built under a fresh name beside the target and moved over
  // it only when complete, so a failed save leaves the old file.
  std::random_device seed;
  std::string temporary;
  // Draws numbers until a name is free, such as "scene.wrl.~12345.tmp" for "scene.wrl". Keeping it
  // in the target's directory lets the later rename work within one file system.
  do {
    temporary = target + ".~" + std::to_string(seed()) + ".tmp";
  } while (std::filesystem::exists(temporary));
  zip.ZipFileName = temporary;
  TniZipThread worker;
  worker.Zip = &zip;
  worker.Extract = false;
  // The entry carries the bare name of the requested file, not the temporary name of the archive
  // or its directory.
  worker.EntryName = NamePart(FileName);
  worker.Gauge = Gauge;
  worker.GaugeMin = ProgressFrom;
  worker.GaugeMax = ProgressTo;
  // The handler refers to worker, a local of this function, so it may be called only while worker
  // exists.
  zip.OnProgress = [&worker](TZipProgressType type, int64_t bytes, const std::string& name) {
    worker.ZipProgress(type, bytes, name);
  };
  worker.Start();
  // The thread works on zip and worker, both on this stack frame, so the function must not go on
  // before it has ended. ErrorText is settled only from here on.
  worker.WaitFor();
  // An error text the worker already holds takes precedence; the thread's exception message is
  // used only when there is none.
  if (worker.ErrorText.empty()) worker.ErrorText = worker.FatalExceptionMessage();
  std::error_code error;
  if (!worker.ErrorText.empty()) {
    // The overload with an error code does not throw, so a failed removal cannot hide the packing
    // error that is raised next.
    std::filesystem::remove(temporary, error);
    throw EZipError(worker.ErrorText);
  }
  // The rename replaces an existing target, so the old file stays in place up to this step.
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw EFCreateError("Cannot create file \"" + FileName + "\". " + error.message());
  }
}

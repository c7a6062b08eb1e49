#pragma once
// VRML 2.0 files (".wrl"; UTF-8 text, or a zip archive whose first entry is
// that text) through an in-memory tree of the few node types this system
// reads and writes. Any other node type in a file is skipped by the reader
// and leaves no node (an empty entry where a list of children held it).
//
// The reader follows the text grammar of VRML 2.0 with "#" comments and the
// string escapes \" and \\; it refuses nesting deeper than
// kVRMLMaxNestingDepth levels. The writer prints what the reader reads back
// unchanged: names pass through VRMLNodeName, strings are escaped.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Exceptions.h"

class TGauge;
class TStream;
class TSysModel;
class TniVRMLReader;
class TniVRMLWriter;

using TIntArray = std::vector<int32_t>;
using TVectorArray = std::vector<TVector3f>;
using TVector2fArray = std::vector<TVector2f>;

// Deeper files are refused with an error instead of exhausting the stack.
inline constexpr int32_t kVRMLMaxNestingDepth = 200;

// The name as a VRML name can hold it: every character a name may not
// contain (control characters, blank, quotes, '#', ',', '.', brackets,
// braces, '\') and a leading digit, '+' or '-' become "_". Empty stays empty.
std::string VRMLNodeName(std::string_view Name);

class TniVRMLNode {
 public:
  TniVRMLNode() = default;
  virtual ~TniVRMLNode() = default;
  TniVRMLNode(const TniVRMLNode&) = delete;
  TniVRMLNode& operator=(const TniVRMLNode&) = delete;

  // Reads the fields up to, not including, the closing "}". The base refuses
  // with "Unable to read generic node".
  virtual void ReadFields(TniVRMLReader& Reader);
  // Prints the node at the writer's indentation; the base writes nothing.
  virtual void Write(TniVRMLWriter& Writer);
  // Adds the node's content to the model; the base does nothing.
  virtual void AddToModel(TSysModel& Model, const std::string& Name);
  // Makes texture file references absolute; only image textures change.
  virtual void ResolvePaths(const std::string& Folder);
  // The kind number of the node's class (GetKind).
  virtual int32_t Kind() const { return 0; }

  TniVRMLNode* Next = nullptr;
  TniVRMLNode* Prev = nullptr;
  // Empty means unnamed; a named node is written and read with "DEF".
  std::string Name;
};

using TniVRMLNodePtr = std::unique_ptr<TniVRMLNode>;
// A children list; entries may be empty (a node type the reader skipped).
using TniVRMLNodeList = std::vector<TniVRMLNodePtr>;

// 1 Coordinate, 2 WorldInfo, 3 Group, 4 Shape, 5 IndexedFaceSet,
// 6 IndexedLineSet, 7 Transform, 8 Appearance, 9 Material, 10 Color,
// 11 PointSet, 12 ImageTexture, 13 TextureCoordinate, 0 for anything else
// (and for nil).
int32_t GetKind(const TniVRMLNode* Node);

class TniVRMLNode_Coordinate : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  int32_t Kind() const override { return 1; }
  TVectorArray points;
};

class TniVRMLNode_TextureCoordinate : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  int32_t Kind() const override { return 13; }
  TVector2fArray points;
};

class TniVRMLNode_Color : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  int32_t Kind() const override { return 10; }

  void AddColor(const TVector3f& Colour) { colors.push_back(Colour); }
  int32_t ColorCount() const { return static_cast<int32_t>(colors.size()); }
  // The index of the first stored colour equal to Colour in all three
  // components, else Colour appended and its index. Looked up through a hash
  // of what was stored, so that a scan's many colours stay linear; entries
  // are only ever appended behind it (a shorter list is indexed anew).
  int32_t FindOrAddColor(const TVector3f& Colour);

  // Red, green and blue in 0..1.
  TVectorArray colors;

 private:
  struct TKeyHash {
    size_t operator()(const TVector3f& C) const;
  };
  struct TKeyEqual {
    bool operator()(const TVector3f& A, const TVector3f& B) const { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }
  };
  std::unordered_map<TVector3f, int32_t, TKeyHash, TKeyEqual> index_;
  size_t indexed_ = 0;
};

class TniVRMLNode_Material : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  TniVRMLNode_Material() { SetDefaults(); }
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  int32_t Kind() const override { return 9; }
  void SetDefaults();

  float ambientIntensity = 0.2f;
  TVector3f diffuseColor{0.8f, 0.8f, 0.8f};
  TVector3f emissiveColor{0, 0, 0};
  float shininess = 0.2f;
  TVector3f specularColor{0, 0, 0};
  float transparency = 0;
};

class TniVRMLNode_Appearance : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  void AddToModel(TSysModel& Model, const std::string& Name) override;
  void ResolvePaths(const std::string& Folder) override;
  int32_t Kind() const override { return 8; }
  // No texture and no texture transform; a Material with its defaults.
  void Reset();

  TniVRMLNodePtr material;
  TniVRMLNodePtr texture;
  TniVRMLNodePtr textureTransform;
};

class TniVRMLNode_Shape : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  void AddToModel(TSysModel& Model, const std::string& Name) override;
  void ResolvePaths(const std::string& Folder) override;
  int32_t Kind() const override { return 4; }
  // An appearance (made when there is none, or when the slot holds another
  // node type) reset; answers it.
  TniVRMLNode_Appearance* ResetAppearance();

  TniVRMLNodePtr geometry;
  // An Appearance when written by this system; a file may put another node
  // type there, which is kept as read.
  TniVRMLNodePtr appearance;
};

class TniVRMLNode_IndexedFaceSet : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  void AddToModel(TSysModel& Model, const std::string& Name) override;
  int32_t Kind() const override { return 5; }

  TniVRMLNodePtr coord;
  TIntArray coordIndex;
  TniVRMLNodePtr texCoord;
  TIntArray texCoordIndex;
  bool colorPerVertex = true;
  TIntArray colorIndex;
  TniVRMLNodePtr color;
};

class TniVRMLNode_IndexedLineSet : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  void AddToModel(TSysModel& Model, const std::string& Name) override;
  int32_t Kind() const override { return 6; }

  TniVRMLNodePtr coord;
  TIntArray coordIndex;
  bool colorPerVertex = true;
  TIntArray colorIndex;
  TniVRMLNodePtr color;
};

class TniVRMLNode_PointSet : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  void AddToModel(TSysModel& Model, const std::string& Name) override;
  int32_t Kind() const override { return 11; }

  TniVRMLNodePtr coord;
};

class TniVRMLNode_ImageTexture : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  // The first url that names an existing picture becomes the model's only
  // texture, unless the model has no texture handler or a texture already.
  void AddToModel(TSysModel& Model, const std::string& Name) override;
  // Relative urls are joined to Folder.
  void ResolvePaths(const std::string& Folder) override;
  int32_t Kind() const override { return 12; }

  std::vector<std::string> url;
};

// A VRML rotation (axis X, Y, Z and an angle in radians, right-handed) as
// the unit quaternion X, Y, Z, W of the same turn; the identity for a zero
// axis or angle.
TVector4f VRMLAxisAngleToQuaternion(float X, float Y, float Z, float Angle);
// The quaternion's turn as a VRML rotation: a unit axis and an angle in
// 0 .. pi; "0 0 1 0" for no turn.
TVector4f VRMLQuaternionToAxisAngle(const TVector4f& Q);

class TniVRMLNode_Transform : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  // The children's content as it stands: the placement is not applied.
  void AddToModel(TSysModel& Model, const std::string& Name) override;
  void ResolvePaths(const std::string& Folder) override;
  int32_t Kind() const override { return 7; }

  TVector3f scale{1, 1, 1};
  TVector3f translation{0, 0, 0};
  // The placement's rotation as a unit quaternion X, Y, Z, W (W the scalar
  // part); the file holds it as VRML does, an axis and an angle in radians.
  TVector4f rotation{0, 0, 0, 1};
  TniVRMLNodeList children;
};

class TniVRMLNode_Group : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  void AddToModel(TSysModel& Model, const std::string& Name) override;
  void ResolvePaths(const std::string& Folder) override;
  int32_t Kind() const override { return 3; }

  TniVRMLNodeList children;
};

class TniVRMLNode_WorldInfo : public TniVRMLNode {  // NOLINT(readability-identifier-naming)
 public:
  void ReadFields(TniVRMLReader& Reader) override;
  void Write(TniVRMLWriter& Writer) override;
  int32_t Kind() const override { return 2; }

  std::string title;
  std::vector<std::string> info;
};

// The file object: owns its top-level nodes, chained through Next and Prev.
class TniVRMLfile {
 public:
  TniVRMLfile() = default;
  ~TniVRMLfile() { Clear(); }
  TniVRMLfile(const TniVRMLfile&) = delete;
  TniVRMLfile& operator=(const TniVRMLfile&) = delete;

  // Appends Node at the end of the chain and takes ownership of it.
  void AddNode(TniVRMLNode* Node);
  void AddNode(TniVRMLNodePtr Node) { AddNode(Node.release()); }
  // Unlinks Node (its links cleared); the caller owns it again.
  void RemoveNode(TniVRMLNode* Node);
  void DeleteNode(TniVRMLNode* Node);
  void Clear();

  // Fills the file object from the file (cleared first, and again on a
  // failure, which raises), then resolves texture paths against the file's
  // folder. The gauge (may be nil) moves across the progress range.
  void LoadFromFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  // The same from a text in memory; no paths are resolved.
  void LoadFromText(std::string_view Text, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);

  // Adds the content of every top-level node to the model, which is not
  // cleared; on an error the model keeps what was added before it.
  void ToModel(TSysModel& Model);
  // The placement of the first top-level Transform as VRML applies it to
  // column vectors, translation x rotation x scale; the identity without one.
  void GetTransformMatrix(TMatrix4x4f& M) const;
  void ResolvePaths(const std::string& Folder);

  // Appends a Shape per spline, then one for the mesh, or for the points
  // of a point model, named NodeName. Renumbers the tags of the vertices and
  // control points written. With a TextureFileName and a texture, the
  // texture is written there as a JPEG first.
  void AddModel(TSysModel& Model, const std::string& NodeName, const std::string& TextureFileName,
                bool PerCornerTexCoords, bool CropTexture);
  // Appends a childless Transform holding the rotation and translation of M.
  void AddTransform(const TMatrix4x4f& M, const std::string& Name);

  int32_t Count = 0;
  TniVRMLNode* First = nullptr;
  TniVRMLNode* Last = nullptr;
};

// The text of the file object.
std::string VRMLText(const TniVRMLfile& File, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
void WriteToStream(const TniVRMLfile& File, TStream& Stream, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
// Writes the text as FileName, or (Compressed) as the only entry of a new zip
// archive FileName named by FileName's name part. An existing file is
// replaced only once the new one is complete.
void SaveVRMLFile(const TniVRMLfile& File, const std::string& FileName, TGauge* Gauge, bool Compressed,
                  int32_t ProgressFrom, int32_t ProgressTo);

// A model as a VRML file in one call; a ".wrl" or ".vrml" name gets the
// texture as a JPEG of the same name with ".JPG" beside it.
void SaveModelToVRML(const std::string& FileName, TSysModel& Model, const std::string& NodeName, TGauge* Gauge,
                     int32_t ProgressFrom, int32_t ProgressTo, bool PerCornerTexCoords, bool CropTexture);

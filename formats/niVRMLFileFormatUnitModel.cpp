// Between the node tree and a model: face sets, line sets, point sets and the
// image texture into a model; Shapes and a placement Transform from models.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "formats/niVRMLFileFormatUnit.h"
#include "formats/niVRMLFileFormatUnitText.h"
#include "foundation/util/FileUtils.h"
#include "geometry/ImageHelpersUnit.h"
#include "geometry/RGBAImageUnit.h"
#include "geometry/TextureCoordUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/puUtilUnit.h"
#include "platform/Picture.h"

namespace {

// Carries content both ways between VRML nodes and a model. Inward, the AddToModel methods append
// vertices, facets and splines, and throw EVRMLError at an index that names no entry in its list.
// The image texture relies on the geometry being added first, because it rescales coordinates
// already on the facets. Outward, AddModel turns each spline, and then the mesh or the bare
// points, into a Shape; splines and meshes overwrite vertex Tags with positions in the written
// point list. The quaternion functions convert between the file's axis and angle and the rotation
// kept in a Transform.
constexpr int32_t kGLRGBA8 = 0x8058;
constexpr int32_t kGLClamp = 0x2900;
constexpr int32_t kGLNearest = 0x2600;

// The sign is tested before the cast, which would turn -1 into a huge number. With a count of 5,
// index 4 passes, while 5 and -1 fail.
bool Names(int32_t Index, size_t Count) { return Index >= 0 && static_cast<size_t>(Index) < Count; }

// An empty slot has kind 0 and is refused like a wrong class. The pointer leads into the node and
// is valid only while the node lives.
const TVectorArray* CoordPoints(const TniVRMLNodePtr& Coord) {
  if (GetKind(Coord.get()) != 1) throw EVRMLError("Invalid COORD node");
  return &static_cast<const TniVRMLNode_Coordinate*>(Coord.get())->points;
}

const TVectorArray& ColorsOf(const TniVRMLNodePtr& Color) {
  if (GetKind(Color.get()) != 10) throw EVRMLError("Invalid COLOR node");
  return static_cast<const TniVRMLNode_Color*>(Color.get())->colors;
}

// Only S is folded to capitals, so Upper must already be given in capitals.
bool StartsWithNoCase(std::string_view S, std::string_view Upper) {
  if (S.size() < Upper.size()) return false;
  for (size_t i = 0; i < Upper.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(S[i])) != Upper[i]) return false;
  return true;
}

// Whether colorIndex runs per face corner as the format defines it: its -1
// entries stand exactly where coordIndex has them (a missing final -1 on
// either side allowed). The files this system writes have one entry per
// point and no -1.
bool IsPerCornerColorIndex(const TIntArray& ColorIndex, const TIntArray& CoordIndex) {
  // Without a -1 the list is taken as one entry per point. For coordIndex 0 1 2 -1, the colour
  // list 0 0 1 -1 runs per corner and 0 0 1 runs per point.
  if (std::find(ColorIndex.begin(), ColorIndex.end(), -1) == ColorIndex.end()) return false;
  const size_t common = std::min(ColorIndex.size(), CoordIndex.size());
  const TIntArray& longer = ColorIndex.size() > CoordIndex.size() ? ColorIndex : CoordIndex;
  // The lists may differ by one entry at most, and that entry must be the closing -1: 0 1 2 -1
  // matches 0 1 2 here, but not 0 1 2 3.
  if (longer.size() - common > 1 || (longer.size() > common && longer.back() != -1)) return false;
  for (size_t k = 0; k < common; ++k)
    if ((ColorIndex[k] == -1) != (CoordIndex[k] == -1)) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Into a model

void TniVRMLNode_IndexedFaceSet::AddToModel(TSysModel& Model, const std::string&) {
  const TVectorArray& points = *CoordPoints(coord);
  // Indices in the file count from this node's first point, while the model may already hold other
  // vertices. This list translates one into the other.
  std::vector<TSysVertex*> vertices;
  vertices.reserve(points.size());
  for (const TVector3f& p : points) vertices.push_back(Model.Vertices.Add(p));

  // A texCoord of another node type holds no texture points.
  static const TVector2fArray kNoPoints;
  const TVector2fArray& uvs =
      GetKind(texCoord.get()) == 13 ? static_cast<TniVRMLNode_TextureCoordinate*>(texCoord.get())->points : kNoPoints;
  // Position is a place in coordIndex, not a vertex number. Without a texCoordIndex, the vertex
  // index at that place also selects the texture point.
  auto uvAt = [&](size_t Position) {
    int32_t index;
    if (texCoordIndex.empty())
      index = coordIndex[Position];
    else if (Position < texCoordIndex.size())
      index = texCoordIndex[Position];
    else
      throw EVRMLError("Invalid texture indexes for INDEXEDFACESET");
    if (!Names(index, uvs.size())) throw EVRMLError("Invalid texture indexes for INDEXEDFACESET");
    return uvs[static_cast<size_t>(index)];
  };

  // Faces end at -1 or at the end of the list; larger polygons are cut into
  // a fan around their first corner, faces of fewer than three corners are
  // passed over.
  const size_t n = coordIndex.size();
  for (size_t start = 0; start < n;) {
    size_t end = start;
    // The whole polygon is checked before its first facet is added, so a bad index leaves no part
    // of that polygon behind.
    for (; end < n && coordIndex[end] != -1; ++end)
      if (!Names(coordIndex[end], vertices.size())) throw EVRMLError("Invalid indexes for INDEXEDFACESET");
    // For 0 1 2 3 -1, start is 0 and end is 4, so k takes 1 and 2 and gives the triangles 0 1 2
    // and 0 2 3; the next face starts at 5. Comparing k + 1 with end, rather than subtracting from
    // end, also keeps an empty face from wrapping below zero.
    for (size_t k = start + 1; k + 1 < end; ++k) {
      const std::array<size_t, 3> at = {start, k, k + 1};
      TSysFacet* f = Model.Facets.Add(vertices[static_cast<size_t>(coordIndex[at[0]])],
                                      vertices[static_cast<size_t>(coordIndex[at[1]])],
                                      vertices[static_cast<size_t>(coordIndex[at[2]])]);
      if (texCoord) f->SetTexCoords(new TSysTexture(0, uvAt(at[0]), uvAt(at[1]), uvAt(at[2])));
    }
    start = end + 1;
  }

  // Without a colorIndex the vertices keep the colour they were created with, even when a color
  // node is present.
  if (colorIndex.empty()) return;
  const TVectorArray& colours = ColorsOf(color);
  auto colourOf = [&](int32_t Index) {
    if (!Names(Index, colours.size())) throw EVRMLError("Invalid COLORINDEX value");
    return static_cast<uint32_t>(Vector3fToColor(colours[static_cast<size_t>(Index)]));
  };
  if (IsPerCornerColorIndex(colorIndex, coordIndex)) {
    // A vertex has room for one colour, so where faces disagree the last corner in the list
    // decides.
    for (size_t k = 0; k < std::min(n, colorIndex.size()); ++k)
      if (coordIndex[k] != -1) vertices[static_cast<size_t>(coordIndex[k])]->VertexColor = colourOf(colorIndex[k]);
    return;
  }
  // One entry per point; points beyond a shorter list keep their colour.
  for (size_t j = 0; j < std::min(vertices.size(), colorIndex.size()); ++j)
    vertices[j]->VertexColor = colourOf(colorIndex[j]);
}

void TniVRMLNode_IndexedLineSet::AddToModel(TSysModel& Model, const std::string& Name) {
  const TVectorArray& points = *CoordPoints(coord);
  // The spline stays in a unique_ptr until every index has passed, so a throw frees it and the
  // model never receives half a line.
  auto spline = std::make_unique<TSysSpline>();
  spline->Name = this->Name.empty() ? Name : this->Name;
  int32_t count = 0;
  int32_t last = -1;
  for (int32_t index : coordIndex) {
    // Only the first polyline is read; whatever follows the first -1 is ignored.
    if (index == -1) break;
    if (!Names(index, points.size())) throw EVRMLError("Invalid indexes for INDEXEDLINESET");
    spline->AddPoint(points[static_cast<size_t>(index)]);
    last = index;
    ++count;
  }
  // A line that returns to its first index is closed: 0 1 2 0 -1 adds four points, drops the
  // repeated last one and closes the remaining three. The count test matters because a list that
  // begins with -1 leaves last equal to the front entry. The size test keeps a single point, 0 -1,
  // open.
  if (count > 0 && coordIndex.size() > 2 && last == coordIndex.front()) {
    spline->DeleteVertex(spline->LastPoint);
    spline->SetClosed(/*Value=*/true);
  }
  TSysSpline* added = spline.release();
  // From here on the model has the spline, so a colour error thrown below leaves it there with its
  // points complete.
  Model.Splines->Add(added);
  if (colorIndex.empty()) return;
  const TVectorArray& colours = ColorsOf(color);
  size_t k = 0;
  // Colours pair with points in order. Surplus entries, such as the closing one that SplineShape
  // writes, are not looked at.
  for (TSysVertex* v : added->Points()) {
    if (k == colorIndex.size()) break;
    const int32_t index = colorIndex[k++];
    if (!Names(index, colours.size())) throw EVRMLError("Invalid COLORINDEX value");
    const TVector3f& c = colours[static_cast<size_t>(index)];
    // Exactly pure red sets the mark in bit 0, which is the colour SplineShape gives to marked
    // points. Other colours leave the flag alone.
    if (c.X == 1 && c.Y == 0 && c.Z == 0) v->Flags |= 1;
  }
}

void TniVRMLNode_PointSet::AddToModel(TSysModel& Model, const std::string&) {
  for (const TVector3f& p : *CoordPoints(coord)) Model.Vertices.Add(p);
}

void TniVRMLNode_ImageTexture::AddToModel(TSysModel& Model, const std::string&) {
  // Only the first texture that loads is used.
  if (Model.TextureHandler == nullptr || !Model.Textures.empty()) return;
  std::string found;
  for (const std::string& u : url) {
    std::string name = u;
    // Both prefixes are seven characters long, so one cut serves either.
    if (StartsWithNoCase(name, "FILE:\\\\") || StartsWithNoCase(name, "FILE://")) name = name.substr(7, 1000);
    // Stored names may carry a drive and "\" separators.
    const std::string native = NativePath(name);
    if (!name.empty() && FileExists(native)) {
      found = native;
      break;
    }
  }
  if (found.empty()) return;
  const TPicture picture = TPicture::LoadFromFile(found);
  TPicture bitmap;
  CopyGraphicToBitmap24(bitmap, picture);
  TRGBAPixels buffer;
  int32_t width = 0, height = 0;
  bool hasAlpha = false;
  GraphicToTextureRGBA(bitmap, buffer, width, height, hasAlpha);
  // The facets already carry the coordinates read from the face set, so they must survive setting
  // the texture.
  TTextureImage* image = Model.SetTexture(buffer.data(), static_cast<int32_t>(buffer.size()),
                                          /*KeepFacetTexCoords=*/true, Model.TextureHandler, width, height);
  image->InternalFormat = kGLRGBA8;
  image->WrapMode = kGLClamp;
  image->MagFilter = kGLNearest;
  image->MinFilter = kGLNearest;
  if (width == bitmap.Width() && height == bitmap.Height()) return;
  // The coordinates address the picture inside the larger buffer.
  const float su = static_cast<float>(bitmap.Width()) / static_cast<float>(width);
  const float sv = static_cast<float>(bitmap.Height()) / static_cast<float>(height);
  for (TSysFacet* f : Model.Facets)
    if (f->GetTexCoords())
      for (TVector2f& uv : f->GetTexCoords()->UV) {
        uv.X *= su;
        uv.Y *= sv;
      }
}

void TniVRMLNode_ImageTexture::ResolvePaths(const std::string& Folder) {
  for (std::string& u : url) {
    // Two leading slashes or backslashes mark a network name, which is left as it stands. Below,
    // any colon counts as absolute too, which covers both a drive letter and a scheme such as
    // "file:".
    const bool network = u.size() > 1 && (u.starts_with("//") || u.starts_with("\\\\"));
    // A name that begins with "/" is absolute on this system.
    const bool absolute = network || u.find(':') != std::string::npos || u.starts_with("/");
    // Folder is put in front as it is and must bring its own separator: "/parts/" and "a.jpg" give
    // "/parts/a.jpg".
    if (!absolute) u = Folder + u;
  }
}

TVector4f VRMLAxisAngleToQuaternion(float X, float Y, float Z, float Angle) {
  const double length = std::sqrt(double(X) * X + double(Y) * Y + double(Z) * Z);
  // The negated comparison also catches a length that is NaN, which a plain test for zero would
  // let through.
  if (!(length > 0) || !std::isfinite(length) || !std::isfinite(Angle) || Angle == 0) return {0, 0, 0, 1};
  // Dividing the sine by the length normalises the axis in the same step. Axis 0 0 2 with an angle
  // of pi gives s = 0.5, and so the quaternion 0 0 1 0.
  const double s = std::sin(0.5 * Angle) / length;
  return {static_cast<float>(X * s), static_cast<float>(Y * s), static_cast<float>(Z * s),
          static_cast<float>(std::cos(0.5 * Angle))};
}

TVector4f VRMLQuaternionToAxisAngle(const TVector4f& Q) {
  double x = Q.X, y = Q.Y, z = Q.Z, w = Q.W;
  const double norm = std::sqrt(x * x + y * y + z * z + w * w);
  if (!(norm > 0) || !std::isfinite(norm)) return {0, 0, 1, 0};
  // The input need not be of unit length; only a zero or non-finite one is answered as no turn.
  x /= norm, y /= norm, z /= norm, w /= norm;
  // q and -q are the same turn: take the one whose angle lies in 0 .. pi.
  if (w < 0) x = -x, y = -y, z = -z, w = -w;
  const double s = std::sqrt(x * x + y * y + z * z);
  // With almost no vector part the axis has no meaningful direction and the division below would
  // blow up, so the turn counts as none.
  if (s < 1e-12) return {0, 0, 1, 0};
  // s is the sine and w the cosine of half the angle. For 0 0 0.7071 0.7071 both are equal, atan2
  // gives pi/4, and the result is a turn of pi/2 about Z.
  return {static_cast<float>(x / s), static_cast<float>(y / s), static_cast<float>(z / s),
          static_cast<float>(2 * std::atan2(s, w))};
}

void TniVRMLfile::GetTransformMatrix(TMatrix4x4f& M) const {
  M = IdentityMatrix4x4f;
  // Only the top-level chain is searched; a Transform inside a Group or another Transform is not
  // found.
  for (TniVRMLNode* n = First; n; n = n->Next)
    if (GetKind(n) == 7) {
      const auto* tr = static_cast<const TniVRMLNode_Transform*>(n);
      // The quaternion's matrix without the transpose turns column vectors
      // the right-handed way VRML means.
      TMatrix4x4f r;
      QuaternionToMatrix4x4f(TQuaternion{tr->rotation.X, tr->rotation.Y, tr->rotation.Z, tr->rotation.W},
                             /*transpose=*/false, r);
      TMatrix4x4f s = IdentityMatrix4x4f;
      s[0].X = tr->scale.X;
      s[1].Y = tr->scale.Y;
      s[2].Z = tr->scale.Z;
      // Column vectors meet the rightmost factor first: scale, then rotation, then translation.
      // With scale 2, no rotation and a translation of 5 along X, x = 1 becomes 7.
      M = MatrixMultiply4x4f(TranslationMatrix4x4f(tr->translation.X, tr->translation.Y, tr->translation.Z),
                             MatrixMultiply4x4f(r, s));
      return;
    }
}

// ---------------------------------------------------------------------------
// From a model

namespace {

std::unique_ptr<TniVRMLNode_Shape> SplineShape(TSysSpline& Spline, const std::string& Name) {
  auto shape = std::make_unique<TniVRMLNode_Shape>();
  shape->Name = VRMLNodeName(Name);
  shape->ResetAppearance();
  auto lines = std::make_unique<TniVRMLNode_IndexedLineSet>();
  auto coord = std::make_unique<TniVRMLNode_Coordinate>();
  bool marked = false;
  int32_t i = 0;
  for (TSysVertex* v : Spline.Points()) {
    coord->points.push_back(v->Position());
    // The tag is the point's place in the written list, and it replaces whatever the tag held
    // before.
    v->Tag = i;
    lines->coordIndex.push_back(i++);
    marked = marked || (v->Flags & 1) != 0;
  }
  // A closed spline repeats index 0, so three points are written as 0 1 2 0 -1, the form that
  // IndexedLineSet's AddToModel recognises as closed. An empty spline has no point 0 to repeat.
  if (Spline.GetClosed() && i > 0) lines->coordIndex.push_back(0);
  lines->coordIndex.push_back(-1);
  if (marked) {
    // Marked points in red, the others black; one more entry closes the list.
    auto colour = std::make_unique<TniVRMLNode_Color>();
    colour->AddColor({0, 0, 0});
    colour->AddColor({1, 0, 0});
    for (TSysVertex* v : Spline.Points()) lines->colorIndex.push_back((v->Flags & 1) ? 1 : 0);
    lines->colorIndex.push_back(0);
    lines->color = std::move(colour);
  }
  lines->coord = std::move(coord);
  shape->geometry = std::move(lines);
  return shape;
}

// Truncated toward zero, kept inside what an int holds.
int32_t TruncClamped(double Value) {
  // Casting a double outside the int range is undefined in C++, so the clamp must come before the
  // cast. Both limits are exact in a double.
  return static_cast<int32_t>(std::clamp(std::trunc(Value), -2147483648.0, 2147483647.0));
}

// Writes the model's first texture (whole, or cropped to the range of the
// facets' coordinates, which are then made to address the crop) as a JPEG
// file, and answers its url.
std::string ExportTexture(TSysModel& Model, const std::string& TextureFileName, bool CropTexture) {
  // The model must have a texture; MeshShape calls this only when it does.
  const TTextureImage& image = *Model.Textures.front();
  const int32_t w = image.Width, h = image.Height;
  int32_t x0 = 0, y0 = 0, cw = w, ch = h;
  if (CropTexture) {
    float umin, umax, vmin, vmax;
    TextureCoordBounds(Model.Facets, umin, umax, vmin, vmax);
    // The crop is a range of whole pixels with both ends included, held inside the picture. For w
    // = 100 and u from 0.25 to 0.5, cx0 is 25, cx1 is 51 and the crop is 27 pixels wide.
    const int32_t cx0 = std::max(TruncClamped(double(w) * umin), 0);
    const int32_t cx1 = std::min(TruncClamped(double(w) * umax) + 1, w - 1);
    const int32_t cy0 = std::max(TruncClamped(double(h) * vmin), 0);
    const int32_t cy1 = std::min(TruncClamped(double(h) * vmax) + 1, h - 1);
    // Without coordinates (or with all of them beyond the picture) the
    // whole picture is kept.
    if (umin <= umax && vmin <= vmax && cx1 >= cx0 && cy1 >= cy0) {
      x0 = cx0;
      y0 = cy0;
      cw = cx1 - cx0 + 1;
      ch = cy1 - cy0 + 1;
      for (TSysFacet* f : Model.Facets)
        if (f->GetTexCoords())
          for (TVector2f& uv : f->GetTexCoords()->UV) {
            // The offset is removed and the rest stretched to the crop. In the example above, u =
            // 0.25 becomes 0, and u = 0.5 becomes 25/27, about 0.926.
            uv.X = static_cast<float>((uv.X - double(x0) / w) * w / cw);
            uv.Y = static_cast<float>((uv.Y - double(y0) / h) * h / ch);
          }
    }
  }
  const TPicture bitmap = RGBAToBitmap(image.Data, w, h, x0, cw, y0, ch);
  bitmap.SaveToJPEGFile(NativePath(TextureFileName), 100);
  return "file:\\" + TextureFileName;
}

std::unique_ptr<TniVRMLNode_Shape> MeshShape(TSysModel& Model, const std::string& Name,
                                             const std::string& TextureFileName, bool PerCornerTexCoords,
                                             bool CropTexture) {
  // The crop changes the facets' coordinates for the file only.
  std::vector<std::array<TVector2f, 3>> kept;
  // The saved corners follow facet order and skip facets without coordinates. The restoring loop
  // counts the same way, so the facet list and the set of facets with coordinates must not change
  // in between.
  for (TSysFacet* f : Model.Facets)
    if (f->GetTexCoords())
      kept.push_back({f->GetTexCoords()->UV[0], f->GetTexCoords()->UV[1], f->GetTexCoords()->UV[2]});
  // The destructor puts the coordinates back on a normal return and on an exception alike, for
  // instance when writing the JPEG fails. The guard is declared after kept and is therefore
  // destroyed before it, while the saved values still exist.
  struct TRestoreTexCoords {
    TSysModel& Model;
    const std::vector<std::array<TVector2f, 3>>& Kept;
    ~TRestoreTexCoords() {
      size_t i = 0;
      for (TSysFacet* f : Model.Facets)
        if (f->GetTexCoords()) {
          std::copy(Kept[i].begin(), Kept[i].end(), f->GetTexCoords()->UV);
          ++i;
        }
    }
  } restore{Model, kept};

  auto shape = std::make_unique<TniVRMLNode_Shape>();
  shape->Name = VRMLNodeName(Name);
  TniVRMLNode_Appearance* appearance = shape->ResetAppearance();
  const bool textured = !Model.Textures.empty();
  // The export must run before the coordinates are collected below, because a crop rewrites them
  // to address the smaller picture. With an empty file name the texture node has no url, but the
  // coordinates are still written.
  if (textured) {
    auto texture = std::make_unique<TniVRMLNode_ImageTexture>();
    if (!TextureFileName.empty()) texture->url.push_back(ExportTexture(Model, TextureFileName, CropTexture));
    appearance->texture = std::move(texture);
  }

  auto faces = std::make_unique<TniVRMLNode_IndexedFaceSet>();
  auto coord = std::make_unique<TniVRMLNode_Coordinate>();
  coord->points.reserve(static_cast<size_t>(Model.Vertices.Count));
  int32_t tag = 0;
  // The tags must be set before the facets are walked, since coordIndex takes its numbers from
  // them.
  for (TSysVertex* v : Model.Vertices) {
    coord->points.push_back(v->Position());
    v->Tag = tag++;
  }
  faces->coordIndex.reserve(static_cast<size_t>(Model.Facets.Count) * 4);
  for (TSysFacet* f : Model.Facets) {
    for (TSysVertex* c : f->Vertex) faces->coordIndex.push_back(c->Tag);
    faces->coordIndex.push_back(-1);
  }
  faces->coord = std::move(coord);

  if (textured) {
    auto uvs = std::make_unique<TniVRMLNode_TextureCoordinate>();
    // Each facet gets three texture points of its own, so facet 1 refers to points 3, 4 and 5. The
    // -1 after each facet keeps this list in step with coordIndex, and a facet without coordinates
    // writes 0 0 for its corners.
    if (PerCornerTexCoords) {
      int32_t i = 0;
      for (TSysFacet* f : Model.Facets) {
        for (int corner = 0; corner < 3; ++corner) {
          uvs->points.push_back(f->GetTexCoords() ? f->GetTexCoords()->UV[corner] : TVector2f{0, 0});
          faces->texCoordIndex.push_back(i++);
        }
        faces->texCoordIndex.push_back(-1);
      }
    } else {
      // The links are built for this only when the model had none, and then
      // freed again: a model that had them keeps them, and its edges.
      const bool hadLinks = Model.LinksBuilt;
      if (!hadLinks) Model.BuildVertexFacetLinks(/*UsePool=*/true);
      // Here a vertex gets a single texture point, taken from its first facet, so coordinates that
      // differ between its facets are reduced to one. No texCoordIndex is written: the points
      // stand in vertex order and coordIndex serves for both. A vertex without a facet gets 0 0.
      for (TSysVertex* v : Model.Vertices) {
        TVector2f uv{0, 0};
        if (const TSysFacet* f = FirstFacetOf(v)) {
          const int32_t corner = f->IndexOfVertex(v);
          if (f->GetTexCoords() && corner < 3) uv = f->GetTexCoords()->UV[corner];
        }
        uvs->points.push_back(uv);
      }
      if (!hadLinks) Model.FreeVertexFacetLinks();
    }
    faces->texCoord = std::move(uvs);
  }

  auto colours = std::make_unique<TniVRMLNode_Color>();
  faces->colorIndex.reserve(static_cast<size_t>(Model.Vertices.Count) + 1);
  // One entry is written per vertex, in the same order as the points; equal colours share one
  // entry in the Color node.
  for (TSysVertex* v : Model.Vertices)
    faces->colorIndex.push_back(colours->FindOrAddColor(ColorToVector3f(static_cast<int32_t>(v->VertexColor))));
  // The closing entry is 0 and not -1, so that IsPerCornerColorIndex still takes the list as one
  // entry per point.
  faces->colorIndex.push_back(0);
  // A model of one colour is written without colours.
  if (colours->ColorCount() == 1)
    faces->colorIndex.clear();
  else
    faces->color = std::move(colours);
  shape->geometry = std::move(faces);
  return shape;
}

// Only positions are written, because the PointSet node has no field for colours.
std::unique_ptr<TniVRMLNode_Shape> PointShape(TSysModel& Model, const std::string& Name) {
  auto shape = std::make_unique<TniVRMLNode_Shape>();
  shape->Name = VRMLNodeName(Name);
  shape->ResetAppearance();
  auto pointSet = std::make_unique<TniVRMLNode_PointSet>();
  auto coord = std::make_unique<TniVRMLNode_Coordinate>();
  for (TSysVertex* v : Model.Vertices) coord->points.push_back(v->Position());
  pointSet->coord = std::move(coord);
  shape->geometry = std::move(pointSet);
  return shape;
}

}  // namespace

void TniVRMLfile::AddModel(TSysModel& Model, const std::string& NodeName, const std::string& TextureFileName,
                           bool PerCornerTexCoords, bool CropTexture) {
  // The number counts named splines too: an unnamed spline, one called "A" and another unnamed one
  // become Spline0, A and Spline2.
  int32_t position = 0;
  for (TSysSpline* s : *Model.Splines) {
    AddNode(SplineShape(*s, s->Name.empty() ? "Spline" + std::to_string(position) : s->Name));
    ++position;
  }
  // Facets take precedence: a model that has any is written as a mesh, whose point list also holds
  // the vertices no facet uses.
  if (Model.Facets.Count > 0)
    AddNode(MeshShape(Model, NodeName, TextureFileName, PerCornerTexCoords, CropTexture));
  else if (Model.Vertices.Count > 0)
    AddNode(PointShape(Model, NodeName));
}

void TniVRMLfile::AddTransform(const TMatrix4x4f& M, const std::string& Name) {
  TObjectTransform t;
  // The matrix is read without a transpose, as GetTransformMatrix builds it, so that the turn
  // keeps its direction.
  t.SetFromMatrix(M, /*Transpose=*/false);
  auto node = std::make_unique<TniVRMLNode_Transform>();
  node->Name = VRMLNodeName(Name);
  node->rotation = {t.Rotation.X, t.Rotation.Y, t.Rotation.Z, t.Rotation.W};
  node->translation = t.Translation;
  // The scale is fixed at 1, so any scaling in M does not reach the file.
  node->scale = {1, 1, 1};
  AddNode(std::move(node));
}

void SaveModelToVRML(const std::string& FileName, TSysModel& Model, const std::string& NodeName, TGauge* Gauge,
                     int32_t ProgressFrom, int32_t ProgressTo, bool PerCornerTexCoords, bool CropTexture) {
  const std::string ext = ExtractFileExtUpper(FileName);
  // "part.wrl" gives "part.JPG" in the same folder. Any other extension gives an empty name, and
  // then no picture is written.
  const std::string textureName = ext == "VRML" || ext == "WRL" ? RemoveFileExt(FileName) + ".JPG" : std::string();
  TniVRMLfile file;
  // The JPEG is written during this call, before the VRML text is saved, so it can remain on disk
  // if the save below fails.
  file.AddModel(Model, NodeName, textureName, PerCornerTexCoords, CropTexture);
  SaveVRMLFile(file, FileName, Gauge, /*Compressed=*/false, ProgressFrom, ProgressTo);
}

/*
 * Gives each facet a patch of the photograph that sees it best and packs the patches into one
 * atlas. Execute resets the facets' texture records, then ChooseImages stores the chosen image in
 * a match and the corner pixel positions in the facet's own UV. PackAtlas reads both, copies the
 * pixels and replaces the UV with atlas coordinates. The two passes share the match vector by
 * facet position, so the facets must not be added, removed or reordered between them. The
 * registered images and the calibration stay with the component between runs, while the loaded
 * pictures last for one run.
 */
#include "meshops/voTextureProjectionComponentA.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ImageHelpersUnit.h"
#include "meshops/ScannerCalibrationService.h"
#include "meshops/TextureAtlasColumns.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Picture.h"

WB_REGISTER_CLASS(TvoRegistratedTextureImage);
WB_REGISTER_CLASS(TvoRegistratedTextureList);
WB_REGISTER_CLASS(TvoTextureProjectionComponentA);

// ---------------------------------------------------------------------------

TvoRegistratedTextureList::~TvoRegistratedTextureList() { Clear(); }

// Both links of Image are overwritten, so it must not be in a list already. Null is ignored.
void TvoRegistratedTextureList::Add(TvoRegistratedTextureImage* Image) {
  if (Image == nullptr) return;
  Image->prev_ = last_;
  Image->next_ = nullptr;
  if (last_)
    last_->next_ = Image;
  else
    first_ = Image;
  last_ = Image;
  ++count_;
}

// Walks from the front, so the cost grows with Index; loops over the whole list should follow
// GetNext instead.
TvoRegistratedTextureImage* TvoRegistratedTextureList::Items(int32_t Index) const {
  if (Index < 0 || Index >= count_) return nullptr;
  TvoRegistratedTextureImage* image = first_;
  for (int32_t i = 0; i < Index; ++i) image = image->next_;
  return image;
}

void TvoRegistratedTextureList::Delete(int32_t Index) {
  TvoRegistratedTextureImage* image = Items(Index);
  if (image == nullptr) return;
  // A missing neighbour means the image was at that end, so the list's own end pointer moves
  // instead. Deleting the only image sets both ends to null.
  if (image->prev_)
    image->prev_->next_ = image->next_;
  else
    first_ = image->next_;
  if (image->next_)
    image->next_->prev_ = image->prev_;
  else
    last_ = image->prev_;
  --count_;
  delete image;
}

void TvoRegistratedTextureList::Clear() {
  while (count_ > 0) Delete(0);
}

// ---------------------------------------------------------------------------

struct TvoRegistratedTextureImageLoader::TItem {
  std::string FileName;
  // Empty when the file could not be read.
  std::unique_ptr<TPicture> Picture;
};

// Defined here because TItem is complete only in this file, and the vector of unique_ptr needs the
// full type to destroy its items.
TvoRegistratedTextureImageLoader::TvoRegistratedTextureImageLoader() = default;
TvoRegistratedTextureImageLoader::~TvoRegistratedTextureImageLoader() = default;

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 127 can have,
           // hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool FileExists(const std::string& name) {
  // The error_code form answers false where the other overload would throw, for example for a
  // folder that cannot be accessed.
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

}  // namespace

const TPicture* TvoRegistratedTextureImageLoader::GetImage(const std::string& FileName) {
  for (const auto& item : items_)
    if (SameNameIgnoringCase(item->FileName, FileName)) return item->Picture.get();
  // A missing file is neither remembered nor noted, so it is looked for again at the next request.
  if (!FileExists(FileName)) return nullptr;
  auto item = std::make_unique<TItem>();
  item->FileName = FileName;
  // Counted before the attempt, so a damaged file counts as well.
  ++loads_;
  // A damaged picture must not end the run: its facets get no patch, and the
  // failure is remembered so that the file is not read again.
  try {
    TPicture loaded = TPicture::LoadFromFile(FileName);
    auto picture = std::make_unique<TPicture>();
    // PackAtlas addresses three bytes per pixel, so every picture is brought to 24 bits here.
    CopyGraphicToBitmap24(*picture, loaded);
    if (!picture->Empty())
      item->Picture = std::move(picture);
    else
      failures_.push_back(FileName + ": the picture is empty");
  } catch (const Exception& e) {
    failures_.push_back(e.what());
  }
  // Stored even without a picture: the next request for this name finds the entry and returns its
  // null. The pointer handed out stays valid as the vector grows, because each item has its own
  // heap block.
  items_.push_back(std::move(item));
  return items_.back()->Picture.get();
}

// ---------------------------------------------------------------------------

TvoTextureProjectionComponentA::TvoTextureProjectionComponentA()
    : list_(std::make_unique<TvoRegistratedTextureList>()) {}

// Here rather than in the header, where IScannerCalibration is only declared and unique_ptr could
// not delete it.
TvoTextureProjectionComponentA::~TvoTextureProjectionComponentA() = default;

void TvoTextureProjectionComponentA::SetCalibrationFile(const std::string& Value) {
  // The name is kept even if nothing can be loaded, and the previous calibration is dropped before
  // any of the early returns.
  calibrationFile_ = Value;
  calibration_.reset();
  if (!FileExists(Value)) return;
  // Outside the guard below: a missing loader is no unreadable file.
  const TScannerCalibrationLoader load = ScannerCalibrationLoader();
  std::unique_ptr<IScannerCalibration> calibration;
  try {
    calibration = load(Value);
  } catch (const Exception&) {
    // A file that is not a calibration is no calibration; the run then
    // textures nothing, as without one.
    return;
  }
  if (calibration->IsValid()) calibration_ = std::move(calibration);
}

namespace {

// The facet's fresh texture record: index 0, every corner at (0, 0).
TSysTexture* ResetTexture(TSysFacet* f) {
  // The old chain goes first; once the pointer is replaced it could no longer be reached.
  TSysTexture::FreeChain(f->GetTexCoords());
  f->SetTexCoords(new TSysTexture(0, {0, 0}, {0, 0}, {0, 0}));
  return f->GetTexCoords();
}

// Relies on the record that ResetTexture gave every facet at the start of the run.
void ZeroTexture(TSysFacet* f) {
  for (TVector2f& uv : f->GetTexCoords()->UV) uv = {0, 0};
}

}  // namespace

// Images form the outer loop, so the view direction and shift are worked out once per image, and
// each match keeps the best image so far. Without a calibration every match stays empty and the
// facets keep (0, 0).
void TvoTextureProjectionComponentA::ChooseImages(TSysModel& Model, std::vector<TvoBestCameraMatch>& Matches) const {
  if (!calibration_) return;
  const int32_t images = list_->GetCount();
  int32_t done = 0;
  for (TvoRegistratedTextureImage* image = list_->GetFirst(); image; image = image->GetNext(), ++done) {
    SetProgressPercent(50.0f * done / std::max(images, 1));
    const int32_t camera = image->Camera;
    if (!calibration_->CameraIsValid(camera)) continue;
    TVector3f d;
    calibration_->GetCameraViewDirection(camera, d);
    // Where the linear axis moved the object for this picture.
    TVector3f shift = {image->Position, 0, 0};
    TVector3d o{};
    if (calibration_->GetLinearAxisOrientation(o)) {
      // The axis is scaled to length 1 so that Position alone sets the distance: axis (0, 0, 2)
      // with Position 5 shifts by (0, 0, 5). An axis of length 0 leaves the shift along X.
      const double length = std::sqrt(o.X * o.X + o.Y * o.Y + o.Z * o.Z);
      if (length > 0)
        shift = {static_cast<float>(o.X / length * image->Position), static_cast<float>(o.Y / length * image->Position),
                 static_cast<float>(o.Z / length * image->Position)};
    }
    size_t index = 0;
    for (TSysFacet* f : Model.Facets) {
      // The index advances before any continue, which keeps matches and facets in step.
      TvoBestCameraMatch& match = Matches[index++];
      const float s = VectorDot3f(VectorRotateY3f(f->Normal, image->Rotation), d);
      // Lower is more frontal. A match starts at 1, so -0.5 is taken and a later -0.9 replaces it,
      // while -0.05 is too oblique. On a tie the earlier image stays. Written as a negation, the
      // test also rejects NaN.
      if (!(s < -0.1f && s < match.Score)) continue;
      TVector2f q[3];
      float minU = 0, maxU = 0, minV = 0, maxV = 0;
      bool finite = true;
      for (int k = 0; k < 3; ++k) {
        const TVector3f p = VectorAdd3f(VectorRotateY3f(f->Vertex[k]->Position(), image->Rotation), shift);
        calibration_->ScannerPointToImage(p, camera, q[k]);
        // Tracked separately because NaN compares false and would slip through the range test
        // below.
        finite = finite && std::isfinite(q[k].X) && std::isfinite(q[k].Y);
        minU = k == 0 ? q[k].X : std::min(minU, q[k].X);
        maxU = k == 0 ? q[k].X : std::max(maxU, q[k].X);
        minV = k == 0 ? q[k].Y : std::min(minV, q[k].Y);
        maxV = k == 0 ? q[k].Y : std::max(maxV, q[k].Y);
      }
      // All three corners must lie inside. With a width of 1024 a largest U of 1023 passes, but
      // 1023.2 rounds up to 1024 and fails. The match is written only after this test, so a
      // rejected image leaves the earlier choice in place.
      if (!finite || std::floor(minU) < 0 || std::ceil(maxU) >= TextureWidth || std::floor(minV) < 0 ||
          std::ceil(maxV) >= TextureHeight)
        continue;
      match.Score = s;
      match.Image = image;
      // Pixel positions for now; PackAtlas turns them into atlas coordinates or zeroes them.
      for (int k = 0; k < 3; ++k) f->GetTexCoords()->UV[k] = q[k];
    }
  }
}

// Once one patch finds no room, fits stays false and all later facets with an image are zeroed,
// without loading further pictures. Patches already placed keep their pixels and coordinates.
bool TvoTextureProjectionComponentA::PackAtlas(TSysModel& Model, std::vector<TvoBestCameraMatch>& Matches,
                                               std::vector<uint8_t>& Atlas,
                                               TvoRegistratedTextureImageLoader& Loader) const {
  const float k = TextureScale;
  TTextureAtlasColumns columns(TextureWidth, TextureHeight);
  bool fits = true;
  size_t index = 0;
  const size_t count = Matches.size();
  for (TSysFacet* f : Model.Facets) {
    TvoBestCameraMatch& match = Matches[index++];
    // Reports once per 1024 facets, within the second half of the range; ChooseImages used the
    // first.
    if ((index & 1023) == 0) SetProgressPercent(50.0f + 50.0f * index / std::max<size_t>(count, 1));
    if (match.Image == nullptr) continue;
    TvoRegistratedTextureImage* image = match.Image;
    match.Image = nullptr;
    // Facets that get no patch carry (0, 0) like facets that no camera saw,
    // never the pixel positions of their picture.
    const TPicture* picture = fits ? Loader.GetImage(image->FileName) : nullptr;
    if (picture == nullptr) {
      ZeroTexture(f);
      continue;
    }
    TVector2f* uv = f->GetTexCoords()->UV;
    const float minU = std::min({uv[0].X, uv[1].X, uv[2].X}), maxU = std::max({uv[0].X, uv[1].X, uv[2].X});
    const float minV = std::min({uv[0].Y, uv[1].Y, uv[2].Y}), maxV = std::max({uv[0].Y, uv[1].Y, uv[2].Y});
    // The patch size is rounded outwards and gets two texels more. At scale 1, U from 10.3 to 14.6
    // gives left 10, right 15 and w = 7.
    const int32_t right = static_cast<int32_t>(std::ceil(k * maxU)), bottom = static_cast<int32_t>(std::ceil(k * maxV));
    const int32_t left = static_cast<int32_t>(std::floor(k * minU)), top = static_cast<int32_t>(std::floor(k * minV));
    const int32_t h = bottom - top + 2, w = right - left + 2;
    int32_t x0 = 0, y0 = 0;
    if (!columns.Place(w, h, x0, y0)) {
      fits = false;
      ZeroTexture(f);
      continue;
    }
    const float uL = std::floor(minU), vT = std::floor(minV);
    // The loader gives out no empty picture, so the upper limits pw - 1 and ph - 1 below cannot be
    // negative, as clamp requires.
    const int32_t pw = picture->Width(), ph = picture->Height();
    // Both loops include their end value and so reach one texel beyond w and h; the breaks keep
    // the writes inside the atlas.
    for (int32_t b = 0; b <= h; ++b) {
      const int32_t ty = y0 + b;
      if (ty >= TextureHeight) break;
      for (int32_t a = 0; a <= w; ++a) {
        const int32_t tx = x0 + a;
        if (tx >= TextureWidth) break;
        // Goes back from the atlas texel to the picture. At scale 2, a = 3 lies 1.5 pixels right
        // of uL, so fx is 0.5 and two columns are mixed equally.
        const float sx = uL + a / k, sy = vT + b / k;
        const float fxFloor = std::floor(sx), fyFloor = std::floor(sy);
        const float fx = sx - fxFloor, fy = sy - fyFloor;
        // The right and lower neighbours are clamped to the picture's edge.
        const int32_t x = std::clamp(static_cast<int32_t>(fxFloor), 0, pw - 1);
        const int32_t y = std::clamp(static_cast<int32_t>(fyFloor), 0, ph - 1);
        const int32_t x1 = std::min(x + 1, pw - 1), y1 = std::min(y + 1, ph - 1);
        const uint8_t* r0 = picture->ScanLine(y);
        const uint8_t* r1 = picture->ScanLine(y1);
        // Widened before multiplying, so a large atlas does not overflow 32 bits.
        uint8_t* texel = &Atlas[(static_cast<size_t>(ty) * TextureWidth + tx) * 4];
        for (int c = 0; c < 3; ++c) {
          // The picture holds blue, green, red; the atlas red, green, blue.
          const int byte = 2 - c;
          // Blends along the row first, then between the two rows: values 100 and 200 with fx =
          // 0.25 give 125.
          const float top0 = r0[x * 3 + byte] * (1 - fx) + r0[x1 * 3 + byte] * fx;
          const float bot0 = r1[x * 3 + byte] * (1 - fx) + r1[x1 * 3 + byte] * fx;
          texel[c] = static_cast<uint8_t>(std::clamp(std::nearbyint(top0 * (1 - fy) + bot0 * fy), 0.0f, 255.0f));
        }
        texel[3] = 255;
      }
    }
    // uL is still in picture pixels, so the difference is scaled by k before x0 is added. With x0
    // = 0, scale 1 and width 1024, U = 10.3 and uL = 10 give 1.3 / 1024.
    for (int c = 0; c < 3; ++c)
      uv[c] = {(x0 + 1 + k * (uv[c].X - uL)) / TextureWidth, (y0 + 1 + k * (uv[c].Y - vT)) / TextureHeight};
  }
  return fits;
}

int32_t TvoTextureProjectionComponentA::Execute() {
  MessageText.clear();
  // These two are declared outside the lambda because the answer is put together after it has
  // ended.
  std::string notes;
  bool fitted = true;
  const int32_t result = RunGuarded([&] {
    TSysModel& model = PrepareOutputModel();
    if (model.IsPointCloud()) throw Exception("cannot work on point clouds");
    // With a size of 0 or less the atlas still gets one texel. ChooseImages compares with the
    // unclamped fields and then accepts no image, so PackAtlas never divides by that size.
    const int32_t width = std::max(TextureWidth, 1), height = std::max(TextureHeight, 1);
    CheckAtlasSize(width, height);
    // The negated comparison catches NaN as well. PackAtlas divides by the scale.
    if (!(TextureScale > 0) || !std::isfinite(TextureScale))
      throw EInvalidArgument("The texture scale must be a positive number");
    std::vector<TvoBestCameraMatch> matches(static_cast<size_t>(model.Facets.Count));
    // Has to precede ChooseImages, which writes through the record of each facet it matches.
    for (TSysFacet* f : model.Facets) ResetTexture(f);
    ChooseImages(model, matches);
    // Unused texels are opaque black, not whatever the memory held.
    std::vector<uint8_t> atlas(static_cast<size_t>(width) * height * 4, 0);
    for (size_t i = 3; i < atlas.size(); i += 4) atlas[i] = 255;
    {
      // The inner scope frees all loaded pictures before the atlas is handed over.
      TvoRegistratedTextureImageLoader loader;
      fitted = PackAtlas(model, matches, atlas, loader);
      for (const std::string& failure : loader.Failures()) notes += (notes.empty() ? "" : "\n") + failure;
    }
    HandOverAtlas(model, TextureHandler, atlas, width, height);
    SetProgressPercent(100);
  });
  const int32_t answer = AtlasRunResult(result, fitted, MessageText);
  // Notes about unreadable pictures appear only after success, so they never replace an error
  // message.
  if (answer == 0) MessageText = notes;
  return answer;
}

// ---------------------------------------------------------------------------

namespace {

constexpr size_t kShortString = 256;
// One length byte and 255 characters for the name, then rotation, position and camera at four
// bytes each: 268 bytes per image.
constexpr size_t kImageEntry = kShortString + 12;

void WriteShortString(TByteWriter& w, const std::string& text) {
  // Text that does not convert directly is narrowed first, and if that fails too, an empty string
  // is written. One byte per character means the cut at 255 cannot split a character.
  std::string bytes = Utf8ToCp1252(text).value_or(Utf8ToCp1252(NarrowToCodePage(text)).value_or(std::string()));
  if (bytes.size() > kShortString - 1) bytes.resize(kShortString - 1);
  // Zero-filled so that the bytes behind the text are defined in the stream.
  uint8_t field[kShortString] = {};
  field[0] = static_cast<uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), field + 1);
  w.WriteBytes(field, sizeof field);
}

std::string ReadShortString(TByteReader& r) {
  uint8_t field[kShortString];
  r.ReadBytes(field, sizeof field);
  // The length byte is at most 255, so the view cannot run past the 256-byte field, whatever the
  // data holds.
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field + 1), field[0]));
}

}  // namespace

// The order and widths here must match LoadFromStream exactly. TextureScale and the images' Light
// are not part of the record: loading leaves the scale unchanged, and loaded images have Light 0.
void TvoTextureProjectionComponentA::SaveToStream(TStream& Stream) const {
  TByteWriter w(Stream);
  w.WriteI32(ProgressStart);
  w.WriteI32(ProgressEnd);
  w.WriteU8(Selection ? 1 : 0);
  WriteShortString(w, MessageText);
  WriteShortString(w, calibrationFile_);
  w.WriteI32(TextureWidth);
  w.WriteI32(TextureHeight);
  w.WriteI32(list_->GetCount());
  for (TvoRegistratedTextureImage* image = list_->GetFirst(); image; image = image->GetNext()) {
    WriteShortString(w, image->FileName);
    w.WriteF32(image->Rotation);
    w.WriteF32(image->Position);
    w.WriteI32(image->Camera);
  }
  w.Flush();
}

// Everything is read into locals first and the members are assigned only after the last read, so
// data that is cut short leaves the component as it was.
void TvoTextureProjectionComponentA::LoadFromStream(TStream& Stream) {
  TByteReader r(Stream);
  const int32_t progressStart = r.ReadI32();
  const int32_t progressEnd = r.ReadI32();
  const bool selection = r.ReadU8() != 0;
  const std::string message = ReadShortString(r);
  const std::string calibration = ReadShortString(r);
  const int32_t width = r.ReadI32();
  const int32_t height = r.ReadI32();
  const int32_t count = r.ReadI32();
  // Tested before the cast to unsigned below, which would turn -1 into a huge count.
  if (count < 0) throw EReadError("The texture projection data holds a negative image count");
  // Checked against the data before reserve, so a false count does not lead to a huge allocation.
  // Three images need 3 * 268 = 804 bytes.
  r.RequireItems(static_cast<uint64_t>(count), kImageEntry);
  std::vector<std::unique_ptr<TvoRegistratedTextureImage>> images;
  images.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // Held by unique_ptr so that a read that throws halfway frees the images already built.
    auto image = std::make_unique<TvoRegistratedTextureImage>();
    image->FileName = ReadShortString(r);
    image->Rotation = r.ReadF32();
    image->Position = r.ReadF32();
    image->Camera = r.ReadI32();
    images.push_back(std::move(image));
  }
  r.Sync();
  ProgressStart = progressStart;
  ProgressEnd = progressEnd;
  Selection = selection;
  MessageText = message;
  TextureWidth = width;
  TextureHeight = height;
  // Goes through the setter so that the calibration itself is loaded along with the name.
  SetCalibrationFile(calibration);
  for (auto& image : images) list_->Add(image.release());
}

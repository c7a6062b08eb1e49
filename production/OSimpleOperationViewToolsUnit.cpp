/*
 * Helpers behind the simple-operation form that read typed numbers, combine transforms and put a
 * picture texture or a text model on a model. Both text readers split their input with
 * ViewToolsPieces and convert each piece with ViewToolsNumber, and they write the caller's result
 * only after the input has passed. Matrices keep the translation in the last column throughout.
 * The face scanner function builds on SimpleOpSetPictureTexture and needs the buffer size that it
 * hands back.
 */
#include "production/OSimpleOperationViewToolsUnit.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/RGBAImageUnit.h"
#include "geometry/TextureCoordUnit.h"
#include "meshops/TextModelBuilderUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Picture.h"

namespace {

constexpr int32_t kViewToolsGlClamp = 0x2900;

// The pieces of Text between blanks and commas, empty ones left out.
std::vector<std::string_view> ViewToolsPieces(std::string_view text) {
  // The pieces are views into text, so the caller's string must outlive them.
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // The loop runs one step past the end so that the last piece is closed too; the size test comes
  // first, so text[i] is not read there. "1, 2" gives "1" and "2": the blank after the comma finds
  // i == start and adds nothing.
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool cut =
        i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n';
    if (!cut) continue;
    if (i > start) pieces.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return pieces;
}

// A number with "." as the decimal separator whatever the locale.
std::optional<double> ViewToolsNumber(std::string_view piece) {
  // from_chars takes a minus sign but no plus, so a leading "+" is dropped first.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The number must use up the whole piece: "1.5x" stops at the x and is refused, as is a value
  // out of double's range.
  if (error != std::errc() || end != piece.data() + piece.size() || piece.empty()) return std::nullopt;
  return value;
}

}  // namespace

bool SimpleOpReadMatrixText(const std::vector<std::string>& Lines, TMatrix4x4f& M) {
  std::string joined;
  // The blank keeps the last number of one line from running into the first of the next.
  for (size_t i = 0; i < Lines.size(); ++i) joined += (i ? " " : "") + Lines[i];
  const std::vector<std::string_view> pieces = ViewToolsPieces(joined);
  if (pieces.size() != 16) return false;
  TMatrix4x4f m{};
  for (size_t i = 0; i < 16; ++i) {
    const std::optional<double> v = ViewToolsNumber(pieces[i]);
    if (!v) return false;
    // Piece 7, for example, lands in row 1, column 3, the y translation.
    m[int(i / 4)][int(i % 4)] = static_cast<float>(*v);
  }
  M = m;
  return true;
}

std::string SimpleOpMatrixRowText(const TMatrix4x4f& M, int32_t Row) {
  const TVector4f& r = M[Row];
  return Format("%.6f %.6f %.6f %.6f", {double(r[0]), double(r[1]), double(r[2]), double(r[3])});
}

bool SimpleOpReadCoordinates(const std::string& Text, TVector3f& P) {
  const std::vector<std::string_view> pieces = ViewToolsPieces(Text);
  float v[3] = {};
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::optional<double> n = ViewToolsNumber(pieces[i]);
    // Pieces are converted before they are counted, so "1 2 3 x" raises while "1 2 3 4" returns
    // false.
    if (!n) throw EConvertError("'" + std::string(pieces[i]) + "' is not a valid floating point value");
    if (i < 3) v[i] = static_cast<float>(*n);
  }
  if (pieces.size() != 3) return false;
  P = {v[0], v[1], v[2]};
  return true;
}

TMatrix4x4f SimpleOpCombineTransforms(const std::vector<TMatrix4x4f>& Picked, bool Invert) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  for (const TMatrix4x4f& t : Picked) m = MatrixMultiply4x4f(m, t);
  // The whole product is inverted once: A times B becomes inverse B times inverse A, so A is
  // undone first.
  if (Invert) MatrixInvert4x4f(m);
  return m;
}

std::vector<std::string> SimpleOpTransformMemoLines(const TMatrix4x4f& M) {
  float ax = 0, ay = 0, az = 0;
  MatrixToEuler4x4f(M, ax, ay, az);
  const long double toDegrees = 180.0L / std::numbers::pi_v<long double>;
  return {"Rotation angles (x,y,z)[deg]:",
          FloatToStrDigits(-1, ax * toDegrees),
          FloatToStrDigits(-1, ay * toDegrees),
          FloatToStrDigits(-1, az * toDegrees),
          "Translation:",
          FloatToStrDigits(-1, M[0][3]),
          FloatToStrDigits(-1, M[1][3]),
          FloatToStrDigits(-1, M[2][3])};
}

uint8_t SimpleOpTransparencyLevel(int32_t Position) {
  // Clamping first keeps the result within a byte: 120 gives 255. Position 50 gives 127.5, which
  // the default rounding mode takes to the even 128.
  const double level = std::nearbyint(std::clamp(Position, 0, 100) / 100.0 * 255);
  return static_cast<uint8_t>(level);
}

void SimpleOpSetPictureTexture(TSysModel& Model, const TPicture& Picture, TTextureHandler* Handler, int32_t& Wt,
                               int32_t& Ht) {
  TRGBAPixels buffer;
  bool hasAlpha = false;
  // This runs before the handler test, so Wt and Ht are filled even when no texture is set.
  GraphicToTextureRGBA(Picture, buffer, Wt, Ht, hasAlpha);
  if (!Handler) return;
  Model.ClearTextures(/*KeepFacetTexCoords=*/false);
  TTextureImage* image = Model.SetTexture(buffer.data(), static_cast<int32_t>(buffer.size()),
                                          /*KeepFacetTexCoords=*/false, Handler, Wt, Ht);
  image->InternalFormat = GL_RGBA8_VALUE;
  image->WrapMode = kViewToolsGlClamp;
  image->MinFilter = GL_LINEAR_VALUE;
  image->MagFilter = GL_LINEAR_VALUE;
}

void SimpleOpApplyFaceScannerTexture(TSysModel& Model, const TPicture& Picture, float Scale, TTextureHandler* Handler) {
  int32_t wt = 0, ht = 0;
  SimpleOpSetPictureTexture(Model, Picture, Handler, wt, ht);
  // Both sizes are divisors below.
  if (wt <= 0 || ht <= 0) return;
  // The picture may fill only part of its buffer, so its centre is measured against the buffer
  // size: 300 x 200 in 512 x 256 gives about (0.293, 0.391).
  const TVector2f offset{static_cast<float>(Picture.Width() / 2.0 / wt),
                         static_cast<float>(Picture.Height() / 2.0 / ht)};
  // This has to follow the texture change, which drops the facets' earlier texture coordinates.
  ProjectTextureCoordinatesXY(Model, offset, Scale, Scale);
  Model.RenderRefresh = 1;
}

void SimpleOpTextToModel(TSysModel& Output, const std::string& FontFile, const std::string& Text, float Depth,
                         float PointSize, float Spacing) {
  Output.Clear();
  const std::string file = NativePath(FontFile);
  // A missing font used to leave an empty model reported as a success.
  if (!FileExists(file)) throw Exception("Font file not found: " + FontFile);
  BuildTextModel(&Output, file, Text, Depth, PointSize, Spacing, /*Subdivisions=*/2, /*DepthSteps=*/1,
                 /*CloseEnds=*/true);
  Output.RenderRefresh = 1;
}

/*
 * Walks the metafile's bytes record by record and repeats each known record on the painter.
 * Mapping records change how later coordinates are converted, create records fill a table of
 * objects by handle, and select records copy one of those objects into the current pen, brush or
 * font. Figure records convert their points straight to target coordinates and draw with that
 * current state. Because everything depends on the state built up so far, records must be played
 * in file order. The painter's own settings are saved before and restored after.
 */
#include "view/qt/MetafileDrawQt.h"

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "model/files/EnhancedMetafileWriter.h"

namespace {

enum : uint32_t {
  kEmrHeader = 1,
  kEmrPolygon = 3,
  kEmrPolyline = 4,
  kEmrSetWindowExtEx = 9,
  kEmrSetWindowOrgEx = 10,
  kEmrSetViewportExtEx = 11,
  kEmrEof = 14,
  kEmrSetMapMode = 17,
  kEmrSetTextColor = 24,
  kEmrMoveToEx = 27,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrEllipse = 42,
  kEmrRectangle = 43,
  kEmrLineTo = 54,
  kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutW = 84,
};
// A handle with this bit names a stock object by its low byte and is not looked up in the object
// table.
constexpr uint32_t kStock = 0x80000000u;

// For example, 0x00FF8000 gives red 0, green 128 and blue 255.
QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// One created object; Kind tells which of the values below counts, the others keep their defaults.
struct TObjectSlot {
  enum { Pen, Brush, Font } Kind = Pen;
  QPen PenValue;
  QBrush BrushValue;
  double FontHeight = 0;
  QString FontFace;
};

class TPlayer {
 public:
  // Width and height of the metafile must not be 0, since both scales divide by them: 200 pixels
  // onto a target 100 wide give sx_ 0.5. The metafile is held by reference and must outlive the
  // player.
  TPlayer(QPainter& painter, const TEnhancedMetafile& metafile, const QRectF& target)
      : painter_(painter),
        bytes_(metafile.Bytes),
        sx_(target.width() / metafile.Width),
        sy_(target.height() / metafile.Height),
        ox_(target.left()),
        oy_(target.top()) {
    pen_ = QPen(Qt::black, 0);
    brush_ = QBrush(Qt::white);
  }

  bool Play() {
    // The length is tested first, so that the reads at bytes 0 and 40 stay inside the data.
    if (bytes_.size() < 88 || U(0) != kEmrHeader || U(40) != 0x464D4520u) return false;
    size_t at = 0;
    while (at + 8 <= bytes_.size()) {
      const uint32_t type = U(at), size = U(at + 4);
      // A size below 8 would keep the loop from moving past the record's own head. The subtraction
      // cannot wrap, as the loop condition keeps at below the length. A record that fails here
      // ends the playing, but the result is still true.
      if (size < 8 || size % 4 != 0 || size > bytes_.size() - at) break;
      params_ = at + 8;
      count_ = (size - 8) / 4;
      if (type == kEmrEof) break;
      Record(type);
      at += size;
    }
    return true;
  }

 private:
  // Reads four bytes, lowest first, without a bounds check: the caller must know that they exist.
  uint32_t U(size_t at) const {
    return static_cast<uint32_t>(bytes_[at]) | (static_cast<uint32_t>(bytes_[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes_[at + 2]) << 16) | (static_cast<uint32_t>(bytes_[at + 3]) << 24);
  }
  // Parameter I of the current record; 0 beyond its end.
  uint32_t P(size_t i) const { return i < count_ ? U(params_ + 4 * i) : 0; }
  int32_t S(size_t i) const { return static_cast<int32_t>(P(i)); }

  // Logical to device (the reference pixels), then onto the target.
  QPointF Map(double x, double y) const {
    // With origin 0, window extent 1000 and viewport extent 200, x = 500 becomes 100 reference
    // pixels; with sx_ 0.5 that lands 50 to the right of ox_. A zero window extent on either axis
    // skips the extents, which avoids a division by zero.
    double dx = x - winOrgX_, dy = y - winOrgY_;
    if (mapped_ && winExtX_ != 0 && winExtY_ != 0) {
      dx = dx * vpExtX_ / winExtX_;
      dy = dy * vpExtY_ / winExtY_;
    }
    return {ox_ + dx * sx_, oy_ + dy * sy_};
  }
  // Pen widths and font heights use the vertical scale alone. The sign is dropped, so negative
  // heights and flipped axes still give a usable size.
  double MapLength(int32_t v) const {
    double d = v;
    if (mapped_ && winExtY_ != 0) d = d * vpExtY_ / winExtY_;
    return std::abs(d * sy_);
  }

  void Apply() {
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
  }

  // Copies the object's values into the current state. An unknown handle or stock number leaves
  // that state as it was.
  void Select(uint32_t handle) {
    if (handle & kStock) {
      switch (handle & 0xFF) {
        case 0:  // white brush
          brush_ = QBrush(Qt::white);
          break;
        case 4:  // black brush
          brush_ = QBrush(Qt::black);
          break;
        case 5:  // null brush
          brush_ = Qt::NoBrush;
          break;
        case 6:  // white pen
          pen_ = QPen(Qt::white, 0);
          break;
        case 7:  // black pen
          pen_ = QPen(Qt::black, 0);
          break;
        case 8:  // null pen
          pen_ = Qt::NoPen;
          break;
        default:
          break;
      }
      return;
    }
    const auto it = objects_.find(handle);
    if (it == objects_.end()) return;
    const TObjectSlot& o = it->second;
    if (o.Kind == TObjectSlot::Pen) pen_ = o.PenValue;
    if (o.Kind == TObjectSlot::Brush) brush_ = o.BrushValue;
    if (o.Kind == TObjectSlot::Font) {
      fontHeight_ = o.FontHeight;
      fontFace_ = o.FontFace;
    }
  }

  QPolygonF Points(size_t first, size_t n) const {
    QPolygonF poly;
    for (size_t i = 0; i < n; ++i) poly << Map(S(first + 2 * i), S(first + 2 * i + 1));
    return poly;
  }

  // Stops early at the end of the metafile's bytes, so the result can be shorter than n.
  QString Utf16(size_t byteOffset, uint32_t n) const {
    QString text;
    for (uint32_t i = 0; i < n; ++i) {
      const size_t at = byteOffset + 2 * static_cast<size_t>(i);
      if (at + 2 > bytes_.size()) break;
      text += QChar(static_cast<char16_t>(bytes_[at] | (bytes_[at + 1] << 8)));
    }
    return text;
  }

  void Record(uint32_t type) {
    switch (type) {
      case kEmrSetMapMode:
        // Only modes 7 (isotropic) and 8 (anisotropic) use the extents, and both are treated
        // alike; in other modes Map applies just the window origin.
        mapped_ = P(0) == 7 || P(0) == 8;
        break;
      case kEmrSetWindowOrgEx:
        winOrgX_ = S(0);
        winOrgY_ = S(1);
        break;
      case kEmrSetWindowExtEx:
        winExtX_ = S(0);
        winExtY_ = S(1);
        break;
      case kEmrSetViewportExtEx:
        vpExtX_ = S(0);
        vpExtY_ = S(1);
        break;
      case kEmrSetTextColor:
        textColour_ = FromColorRef(P(0));
        break;
      case kEmrCreatePen: {
        if (count_ < 5) break;
        TObjectSlot o;
        o.Kind = TObjectSlot::Pen;
        // Style 5 is the null pen. The width is converted with the mapping in force now, so later
        // mapping records do not change it; a width of 0 gives Qt's cosmetic pen, one pixel wide
        // at any scale.
        o.PenValue = P(1) == 5 ? QPen(Qt::NoPen) : QPen(FromColorRef(P(4)), std::min(MapLength(S(2)), 4096.0));
        // A handle that is used again replaces the earlier object.
        objects_[P(0)] = o;
        break;
      }
      case kEmrCreateBrushIndirect: {
        if (count_ < 3) break;
        TObjectSlot o;
        o.Kind = TObjectSlot::Brush;
        // Style 1 is the null brush, which leaves figures unfilled.
        o.BrushValue = P(1) == 1 ? QBrush(Qt::NoBrush) : QBrush(FromColorRef(P(2)));
        objects_[P(0)] = o;
        break;
      }
      case kEmrExtCreateFontIndirectW: {
        if (count_ < 8) break;
        TObjectSlot o;
        o.Kind = TObjectSlot::Font;
        o.FontHeight = MapLength(S(1));
        // The face name: 32 UTF-16 units after the height, four more values and eight bytes.
        if (count_ >= 24) o.FontFace = Utf16(params_ + 4 * 8, 32).section(QChar(0), 0, 0);
        objects_[P(0)] = o;
        break;
      }
      case kEmrSelectObject:
        Select(P(0));
        break;
      case kEmrDeleteObject:
        // Deleting a selected object does not disturb drawing, because Select took copies.
        objects_.erase(P(0));
        break;
      case kEmrMoveToEx:
        // Kept in target coordinates, so a later mapping change does not move the point where the
        // next line starts.
        current_ = Map(S(0), S(1));
        break;
      case kEmrLineTo: {
        const QPointF to = Map(S(0), S(1));
        // Set anew before each figure, since text output puts its own pen on the painter.
        Apply();
        painter_.drawLine(current_, to);
        current_ = to;
        break;
      }
      case kEmrPolyline:
      case kEmrPolygon: {
        const uint32_t n = P(4);
        // Five values (the bounds and the point count) come before the points, two values each: 11
        // values leave room for 3 points. Dividing the room, instead of doubling n, keeps a huge n
        // from overflowing.
        if (count_ < 5 || n > (count_ - 5) / 2) break;
        Apply();
        if (type == kEmrPolyline)
          painter_.drawPolyline(Points(5, n));
        else
          painter_.drawPolygon(Points(5, n), Qt::WindingFill);
        break;
      }
      case kEmrRectangle:
      case kEmrEllipse: {
        if (count_ < 4) break;
        // The record's box is inclusive.
        const QRectF box(Map(S(0), S(1)), Map(S(2) + 1.0, S(3) + 1.0));
        Apply();
        if (type == kEmrRectangle)
          painter_.drawRect(box.normalized());
        else
          painter_.drawEllipse(box.normalized());
        break;
      }
      case kEmrExtTextOutW: {
        if (count_ < 17) break;
        // The offset counts from the start of the record, 8 bytes before params_. In a record of
        // 80 bytes an offset of 76 leaves room for 2 characters. Testing the offset against the
        // record's end first keeps the subtraction from wrapping.
        const uint32_t n = P(9), offString = P(10);
        // The string lies inside the record.
        if (offString < 8 || offString > 8 + 4 * count_ || n > (8 + 4 * count_ - offString) / 2) break;
        const QString text = Utf16(params_ - 8 + offString, n);
        QFont font(fontFace_.isEmpty() ? QStringLiteral("Sans") : fontFace_);
        // Sizes from a damaged file stay within what a picture can show.
        const double height = fontHeight_ > 0 ? fontHeight_ : MapLength(12);
        font.setPixelSize(static_cast<int>(std::clamp(height, 1.0, 4096.0)));
        painter_.setFont(font);
        painter_.setPen(textColour_);
        // The reference point is taken as the top left of the text, while Qt draws from the
        // baseline, hence the ascent added below.
        const QPointF at = Map(S(7), S(8));
        painter_.drawText(QPointF(at.x(), at.y() + painter_.fontMetrics().ascent()), text);
        break;
      }
      default:
        break;
    }
  }

  QPainter& painter_;
  const std::vector<uint8_t>& bytes_;
  double sx_, sy_, ox_, oy_;
  // Where the current record's parameters start and how many 32-bit values it has; Play sets both
  // before each call of Record.
  size_t params_ = 0;
  size_t count_ = 0;
  bool mapped_ = false;
  int32_t winOrgX_ = 0, winOrgY_ = 0, winExtX_ = 0, winExtY_ = 0, vpExtX_ = 0, vpExtY_ = 0;
  QPen pen_;
  QBrush brush_;
  QColor textColour_ = Qt::black;
  double fontHeight_ = 0;
  QString fontFace_;
  QPointF current_;
  std::map<uint32_t, TObjectSlot> objects_;
};

}  // namespace

bool DrawEnhancedMetafile(QPainter& Painter, const TEnhancedMetafile& Metafile, const QRectF& Target) {
  // Keeps the player's scale factors from dividing by zero.
  if (Metafile.Width <= 0 || Metafile.Height <= 0) return false;
  Painter.save();
  const bool played = TPlayer(Painter, Metafile, Target).Play();
  Painter.restore();
  return played;
}

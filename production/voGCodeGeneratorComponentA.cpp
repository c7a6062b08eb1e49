/*
 * Walks the corrected slice layers and writes each contour vertex as a numbered motion of radius,
 * running angle and height. Execute checks its inputs, opens the writer and lets one job object
 * write the optional incision section and then the milling section. The incision has to come
 * first, because the turn it reports shifts the angles of all milling motions. Both sections
 * record points too near the axis in one shared flag, which Execute reads after each.
 */
#include "production/voGCodeGeneratorComponentA.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fstream>
#include <numbers>
#include <optional>

#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TvoGCodeGeneratorComponentA);

namespace {

constexpr const char* kGCodeTooClose = "to close to the center line";
constexpr const char* kGCodeMultipleSlices = "multiple slices in same layer not supported";
constexpr double kGCodeDegrees = 180 / std::numbers::pi;

double RadiusOf(const TVector3f& P) { return std::sqrt(double(P.X) * P.X + double(P.Y) * P.Y); }

// arccos(X / R) in degrees; a point on the axis has no angle and counts
// as 0 (the file would otherwise get "nan").
double ArcCosDegrees(double x, double r) {
  if (!(r > 0)) return 0;
  // Rounding can push the quotient just past 1, where acos would return NaN.
  return std::acos(std::clamp(x / r, -1.0, 1.0)) * kGCodeDegrees;
}

// The angle about the z axis in [0, 360].
double AngleOf(const TVector3f& P) {
  const double a = ArcCosDegrees(P.X, RadiusOf(P));
  // acos only covers the upper half turn, so points below the x axis are mirrored: (0, -5) gives
  // 90 and becomes 270.
  return P.Y < 0 ? 360 - a : a;
}

// "%9.5f" with '.' whatever the locale.
std::string FormatGCodeValue(double v) {
  char digits[64];
  const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 5).ptr;
  std::string text(digits, end);
  // Pads to nine characters: 12.5 becomes " 12.50000", while 1234.5 already takes ten and stays
  // unpadded.
  if (text.size() < 9) text.insert(0, 9 - text.size(), ' ');
  return text;
}

const TvoSliceVertex* FirstVertexOf(const TvoSliceLayer* Layer) {
  return Layer && Layer->First ? Layer->First->First : nullptr;
}

// The point of the slice at angle X: on the first segment whose end angles
// hold X, else on the closing segment (its end angle a(V0) + 360).
TVector3f PointAtAngle(const TvoSlice& Slice, double X) {
  const TvoSliceVertex* v0 = Slice.First;
  for (const TvoSliceVertex* v = v0; v; v = v->Next) {
    const bool closing = v->Next == nullptr;
    const TVector3f a = v->Position, b = closing ? v0->Position : v->Next->Position;
    const double from = AngleOf(a), to = closing ? AngleOf(v0->Position) + 360 : AngleOf(b);
    if (closing || (from <= X && X <= to)) {
      const double span = std::fabs(to - from);
      if (span == 0) return a;
      const float f = static_cast<float>(std::fabs(X - from) / span);
      return VectorAdd3f(a, VectorScale3f(VectorSub3f(b, a), f));
    }
  }
  return v0->Position;
}

class TGCodeWriter {
 public:
  explicit TGCodeWriter(const std::string& FileName)
      : fileName_(FileName), out_(FileName, std::ios::binary | std::ios::trunc) {
    if (!out_) throw EInOutError("cannot create the G-code file \"" + FileName + "\"");
  }

  void Text(const std::string& Line) { out_ << Line << "\r\n"; }

  struct TWords {
    std::optional<double> X, Y, Z;
  };
  // An empty word is left off the line, and only motions use up numbers. The third motion with X
  // 12.5 and Z -3 reads "N000003 X 12.50000 Z -3.00000".
  void Motion(const TWords& W) {
    std::string line = "N";
    std::string number = std::to_string(next_++);
    if (number.size() < 6) line.append(6 - number.size(), '0');
    line += number;
    if (W.X) line += " X" + FormatGCodeValue(*W.X);
    if (W.Y) line += " Y" + FormatGCodeValue(*W.Y);
    if (W.Z) line += " Z" + FormatGCodeValue(*W.Z);
    Text(line);
  }

  void Close() {
    // Closing flushes the buffer, so a full disk may show only here; the stream also keeps earlier
    // write errors, which this one test then catches.
    out_.close();
    if (!out_) throw EInOutError("cannot write the G-code file \"" + fileName_ + "\"");
  }

 private:
  std::string fileName_;
  std::ofstream out_;
  int64_t next_ = 1;
};

std::string GCodeDateLine() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  return std::string("(Date: ") + date + ", time: " + time + ")";
}

// One run of the writer over the layers.
class TGCodeJob {
 public:
  TGCodeJob(TGCodeWriter& Writer, const TvoSliceLayerList& Layers, double MinimumRadius, double DepthX, double DepthY,
            double Margin)
      : w_(Writer), layers_(Layers), minimumRadius_(MinimumRadius), depthX_(DepthX), depthY_(DepthY), margin_(Margin) {}

  bool TooClose = false;

  // False when layer 0 holds several slices. Turn is 1 when the incision
  // was cut.
  bool Incision(int32_t& Turn) {
    Turn = 0;
    w_.Text("(Incision Start)");
    const TvoSliceLayer* l0 = layers_.Count() > 0 ? layers_.Get(0) : nullptr;
    if (l0 && l0->Count >= 2) {
      w_.Text("(Incision End)");
      return false;
    }
    if (!FirstVertexOf(l0)) {
      w_.Text("(Incision End)");
      return true;
    }
    Turn = 1;
    const TvoSlice& first = *l0->First;
    // The retreat radius covers the widest vertex of layer 0 and is at least the minimum radius.
    clearance_ = minimumRadius_;
    for (const TvoSliceVertex* v : first) clearance_ = std::max(clearance_, RadiusOf(v->Position));
    // state counts the incisions made. The first vertex takes the first one; after that, the first
    // vertex to reach 90, 180 and 270 degrees takes the next, at most one per vertex.
    int32_t state = 0;
    for (const TvoSliceVertex* v : first) {
      const double a = AngleOf(v->Position);
      Check(v->Position);
      if (state == 0) {
        Incise(v->Position, depthX_, state);
        state = 1;
      } else if (state < 4 && a >= kThresholds[state]) {
        Incise(v->Position, state % 2 == 1 ? depthY_ : depthX_, state);
        ++state;
      }
    }
    const double height = first.First->Position.Z;
    // The head still stands at plunge depth, so it moves out before it turns. Ending at 360 after
    // four incisions lets milling, which then starts one turn up, carry on without turning back.
    w_.Motion({clearance_ + margin_, {}, {}});
    w_.Motion({{}, state == 4 ? 360.0 : AngleOf(first.Last->Position), height});
    w_.Text("(Incision End)");
    return true;
  }

  // False at a layer with several slices (the lines before it stay).
  bool Milling(int32_t Turn) {
    bool first = true;
    int32_t lastWritten = -1;
    const int32_t n = layers_.Count();
    for (int32_t k = 0; k < n; ++k) {
      const TvoSliceLayer* layer = layers_.Get(k);
      if (layer->Count > 1) return false;
      // An empty layer writes nothing but still uses up its turn, since the revolution comes from
      // k.
      if (!FirstVertexOf(layer)) continue;
      lastWritten = k;
      // With an incision, a vertex at 90 degrees in layer 2 gets (2 + 1) * 360 + 90 = 1170.
      const double revolution = double(k + Turn) * 360;
      const TvoSliceVertex* nextFirst = k + 1 < n ? FirstVertexOf(layers_.Get(k + 1)) : nullptr;
      const TvoSliceVertex* prevFirst = k >= 1 ? FirstVertexOf(layers_.Get(k - 1)) : nullptr;
      for (const TvoSliceVertex* v : *layer->First) {
        const TVector3f& p = v->Position;
        const double g = p.Z, l = RadiusOf(p), t = AngleOf(p), m = t + revolution;
        Check(p);
        if (first) {
          w_.Motion({l, m, g});
          first = false;
        } else if (nextFirst && t > 350) {
          const TVector3f q = PointAtAngle(*layers_.Get(k + 1)->First, t);
          // The layer's own weight f falls from 1 at 350 degrees to 0.5 at 360 (about 0.85 at
          // 355), and the branch below raises it from 0.5 at 0 back to 1 at 10, so neighbouring
          // layers meet halfway at +x. The angle is built from the arccosine because AngleOf would
          // jump by 360 if q lay just across +x.
          const double f = std::sin((360 - t) * std::numbers::pi / 20) / 2 + 0.5, v2 = RadiusOf(q);
          Blend(f, l, m, g, v2, revolution + 360 - ArcCosDegrees(q.X, v2), q.Z);
        } else if (prevFirst && t < 10) {
          const TVector3f q = PointAtAngle(*layers_.Get(k - 1)->First, t);
          const double f = std::sin(t * std::numbers::pi / 20) / 2 + 0.5, v2 = RadiusOf(q);
          Blend(f, l, m, g, v2, revolution + ArcCosDegrees(q.X, v2), q.Z);
        } else {
          w_.Motion({l, m, {}});
        }
      }
    }
    if (lastWritten >= 0) {
      const TVector3f d = FirstVertexOf(layers_.Get(lastWritten))->Position;
      Check(d);
      // Returns to the last written layer's first vertex one turn later, which closes its contour.
      w_.Motion({RadiusOf(d), AngleOf(d) + double(lastWritten + Turn + 1) * 360, {}});
    }
    return true;
  }

 private:
  // Indexed by incision state; the small slack lets a vertex on a half-axis count even when its
  // angle is rounded down.
  static constexpr double kThresholds[4] = {0, 89.9999, 179.9999, 269.9999};

  void Check(const TVector3f& P) {
    // Only sets the flag; the motion is still written, and Execute decides whether it means
    // failure or a warning.
    if (minimumRadius_ > RadiusOf(P)) TooClose = true;
  }

  void Blend(double F, double L, double M, double G, double V, double W, double Z) {
    w_.Motion({F * L + (1 - F) * V, F * M + (1 - F) * W, F * G + (1 - F) * Z});
  }

  // The plunge at P to radius Depth, then through every further layer of
  // one slice at the state's angle, and back to the first layer.
  void Incise(const TVector3f& P, double Depth, int32_t State) {
    const double m = AngleOf(P), l = RadiusOf(P), g = P.Z;
    // The previous incision ends at plunge depth, so the head must back out before the next line
    // turns it.
    w_.Motion({clearance_ + margin_, {}, {}});
    w_.Motion({{}, m, g});
    w_.Motion({l + margin_, m, State == 0 ? std::optional<double>(g) : std::nullopt});
    w_.Motion({Depth, m, {}});
    for (int32_t k = 1; k < layers_.Count(); ++k) {
      const TvoSliceLayer* layer = layers_.Get(k);
      if (layer->Count >= 2 || !FirstVertexOf(layer)) continue;
      const TvoSliceVertex* q = layer->First->First;
      if (State == 0) {
        Check(q->Position);
      } else {
        for (; q; q = q->Next) {
          Check(q->Position);
          if (AngleOf(q->Position) >= kThresholds[State]) break;
        }
        // A layer with no vertex at the state's angle, or only its last one, is passed over in
        // this incision.
        if (!q || q == layer->First->Last) continue;
      }
      const double a = AngleOf(q->Position);
      // Each further layer is entered from the margin outside its contour, at its own height, and
      // then plunged.
      w_.Motion({RadiusOf(q->Position) + margin_, a, q->Position.Z});
      w_.Motion({Depth, a, {}});
    }
    w_.Motion({Depth, m, g});
  }

  TGCodeWriter& w_;
  const TvoSliceLayerList& layers_;
  double minimumRadius_, depthX_, depthY_, margin_;
  double clearance_ = 0;
};

}  // namespace

int32_t TvoGCodeGeneratorComponentA::Execute() {
  if (IModel && OModel) OModel->Assign(*IModel);
  auto fail = [this](const std::string& text) {
    MessageText = text;
    return -1;
  };
  // These checks come before the writer is made, because opening it empties an existing file.
  if (!XYSlices) return fail("XYSlices = nil");
  if (!XYSlices->GetCorrectedSlices()) return fail("XYSlices.CorrectedSlices = nil");
  if (FileName.empty()) return fail("no file name specified");

  TGCodeWriter writer(FileName);
  if (!ProgramName.empty()) writer.Text("(" + ProgramName + ")");
  writer.Text(GCodeDateLine());
  // With the defaults 4.9 and 1.5 the limit is 6.4, so a vertex at radius 6 sets the flag.
  TGCodeJob job(writer, *XYSlices->GetCorrectedSlices(), double(DistanceToCenter_) + XYSlices->GetHeadRadius(),
                IncisionDepthX_, IncisionDepthY_, IncisionMargin_);
  int32_t turn = 0;
  if (PerformIncision) {
    if (!job.Incision(turn)) {
      writer.Close();
      return fail(kGCodeMultipleSlices);
    }
    // A milling section left out would still leave a file that looks like
    // a finished program; a warning here is therefore a failure, and the
    // file stays for inspection.
    if (job.TooClose) {
      writer.Close();
      return fail(std::string(kGCodeTooClose) +
                  " in the incision section: the milling section was not written, the file holds the incision only");
    }
  }
  const bool complete = job.Milling(turn);
  // Closed before a result is chosen, so a write error raises instead of passing as success.
  writer.Close();
  if (!complete) return fail(kGCodeMultipleSlices);
  if (job.TooClose) {
    MessageText = kGCodeTooClose;
    return 1;
  }
  MessageText.clear();
  return 0;
}

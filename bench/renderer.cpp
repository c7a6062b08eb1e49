// Frames of a 1 M-facet torus turning in an off-screen view (run it under
// xvfb-run -a), through the renderer's kept buffers and drawn directly (both
// passes of a document's frame), side by side with a plain buffer-object
// draw of the same triangles written directly against OpenGL, the limit of
// this OpenGL; and the first frame after a model change (cache built and
// uploaded) beside a plain upload and draw; and the direct path beside the
// same triangles drawn from client memory by vertex arrays and in immediate
// mode, as a viewer without buffer objects draws. The view turns every frame, the
// model does not; every frame ends with glFinish. "--file F" turns a loaded
// mesh instead, "--width" and "--height" size the view.

#include <GL/gl.h>
#include <GL/glext.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/GLProcAddress.h"
#include "view/ibRenderer.h"
#include "view/ibVertexBuffers.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

struct TTriangles {
  std::vector<float> Positions;  // 3 per point
  std::vector<float> Normals;
  std::vector<uint32_t> Indices;
};

// A closed torus of 1000 x 500 quads (1 M facets), with the triangles as
// plain arrays beside it.
void MakeTorus(TSysModel& m, TTriangles& t) {
  const int rings = 1000, segments = 500;
  const double pi = 3.14159265358979323846;
  std::vector<TSysVertex*> v;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double u = 2 * pi * i / rings, w = 2 * pi * j / segments;
      const double r = 3 + std::cos(w);
      const float p[3] = {static_cast<float>(r * std::cos(u)), static_cast<float>(r * std::sin(u)),
                          static_cast<float>(std::sin(w))};
      const float n[3] = {static_cast<float>(std::cos(w) * std::cos(u)), static_cast<float>(std::cos(w) * std::sin(u)),
                          static_cast<float>(std::sin(w))};
      v.push_back(m.AddVertex({p[0], p[1], p[2]}));
      t.Positions.insert(t.Positions.end(), p, p + 3);
      t.Normals.insert(t.Normals.end(), n, n + 3);
    }
  auto id = [&](int i, int j) { return static_cast<uint32_t>((i % rings) * segments + (j % segments)); };
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const uint32_t a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      for (uint32_t k : {a, b, c, a, c, d}) t.Indices.push_back(k);
      m.AddFacet(v[a], v[b], v[c]);
      m.AddFacet(v[a], v[c], v[d]);
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The triangles of a loaded model as plain arrays: its vertices, each with
// a corner normal of its own, three indices a facet.
void PlainArraysOf(TSysModel& m, TTriangles& t) {
  uint32_t next = 0;
  for (TSysVertex* v : m.Vertices) {
    v->Spare2 = next++;
    for (float c : {v->X, v->Y, v->Z}) t.Positions.push_back(c);
  }
  t.Normals.resize(t.Positions.size());
  for (TSysFacet* f : m.Facets)
    for (int j = 0; j < 3; ++j) {
      const uint32_t i = f->Vertex[j]->Spare2;
      t.Indices.push_back(i);
      const TVector3f& n = f->CornerNormals[j];
      t.Normals[i * 3] = n.X, t.Normals[i * 3 + 1] = n.Y, t.Normals[i * 3 + 2] = n.Z;
    }
}

int32_t CachedVertices(const TSysModel& m) {
  int32_t n = 0;
  for (auto* b = static_cast<TVertexBufferList*>(m.RenderObjects[TRenderer::OpaqueChain]); b != nullptr; b = b->Next)
    n += b->VertexCount;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  // "--file F" turns that mesh instead of the torus (as the program shows
  // it, in a view of "--width" x "--height" pixels).
  const int rounds = benchmeter::TakeArguments(argc, argv, 5,
                                               {{"--file", benchmeter::TOption::Word},
                                                {"--width", benchmeter::TOption::Count},
                                                {"--height", benchmeter::TOption::Count}});
  const char* file = nullptr;
  int width = 800, height = 600;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--file") file = argv[i + 1];
    if (name == "--width") width = std::max(16, std::atoi(argv[i + 1]));
    if (name == "--height") height = std::max(16, std::atoi(argv[i + 1]));
  }
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  TOffscreenGLView off(width, height);
  TwyOpenGLWindowComponentA& view = off.View();
  view.ObjectTransform->Scale = {1.5f, 1.5f, 1.5f};
  view.SetupLighting(1, /*DoRepaint=*/false);
  view.MakeCurrent();
  GlobalBaseProperty().UseAcceleration = true;
  TRenderer renderer;
  renderer.SetView(&view);
  if (!renderer.Accelerated) {
    std::fprintf(stderr, "no buffer objects in this context\n");
    return 1;
  }
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("OpenGL: %s; LP_NUM_THREADS %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              threads != nullptr ? threads : "not set (one per core)");
  TSysModel model;
  TTriangles plain;
  if (file != nullptr) {
    try {
      model.LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", file, e.what());
      return 1;
    }
    PlainArraysOf(model, plain);
    // The program shows a loaded model at about this size.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i < plain.Positions.size(); ++i) {
      lo[i % 3] = std::min(lo[i % 3], plain.Positions[i]);
      hi[i % 3] = std::max(hi[i % 3], plain.Positions[i]);
    }
    const float extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 1e-6f});
    view.ObjectTransform->Scale = {12 / extent, 12 / extent, 12 / extent};
  } else {
    MakeTorus(model, plain);
  }
  std::printf("%s: %d facets, %d vertices, %dx%d view\n", file != nullptr ? file : "torus", model.Facets.Count,
              model.Vertices.Count, width, height);

  // Each frame turns the view a little further, as a drag does.
  float angle = 0;
  auto begin = [&] {
    view.MakeCurrent();
    angle += 0.02f;
    view.ObjectTransform->Rotation = QuaternionFromAxisAngle({0.28f, 0.94f, 0.19f}, angle);
    const auto start = std::chrono::steady_clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    view.SetupViewMatrices();
    glEnable(GL_DEPTH_TEST);
    return start;
  };
  // A measurement is the mean of a few frames, long enough to be steady.
  const int framesPerRun = 5;
  auto frames = [&](auto one) {
    double sum = 0;
    for (int i = 0; i < framesPerRun; ++i) sum += one();
    return sum / framesPerRun;
  };
  auto frame = [&](TCoreRenderer* r) {
    const auto start = begin();
    for (uint8_t pass : {0, 1}) DrawSysModel(&model, {0, 0, -1}, pass, /*Wireframe=*/false, 1, r, /*Lighting=*/true, 1);
    glFinish();
    return Seconds(start);
  };

  auto genBuffers = GLProc<PFNGLGENBUFFERSPROC>("glGenBuffers");
  auto deleteBuffers = GLProc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  auto bindBuffer = GLProc<PFNGLBINDBUFFERPROC>("glBindBuffer");
  auto bufferData = GLProc<PFNGLBUFFERDATAPROC>("glBufferData");
  auto bufferSubData = GLProc<PFNGLBUFFERSUBDATAPROC>("glBufferSubData");
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(plain.Positions.size() * sizeof(float));
  auto upload = [&](GLuint* names) {
    genBuffers(2, names);
    bindBuffer(GL_ARRAY_BUFFER, names[0]);
    bufferData(GL_ARRAY_BUFFER, 2 * bytes, nullptr, GL_STATIC_DRAW);
    bufferSubData(GL_ARRAY_BUFFER, 0, bytes, plain.Positions.data());
    bufferSubData(GL_ARRAY_BUFFER, bytes, bytes, plain.Normals.data());
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
    bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(plain.Indices.size() * 4), plain.Indices.data(),
               GL_STATIC_DRAW);
  };
  // The same lit, culled grey triangles in one indexed draw.
  auto draw = [&](const GLuint* names) {
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glColor3ub(128, 128, 128);
    bindBuffer(GL_ARRAY_BUFFER, names[0]);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(bytes));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(plain.Indices.size()), GL_UNSIGNED_INT, nullptr);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    bindBuffer(GL_ARRAY_BUFFER, 0);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  };
  GLuint kept[2];
  upload(kept);
  auto plainFrame = [&] {
    const auto start = begin();
    draw(kept);
    glFinish();
    return Seconds(start);
  };
  auto plainFirstFrame = [&] {
    const auto start = begin();
    GLuint names[2];
    upload(names);
    draw(names);
    glFinish();
    const double seconds = Seconds(start);
    deleteBuffers(2, names);
    return seconds;
  };

  // The direct path's peers: the same triangles from client memory, without
  // buffer objects, as a viewer without acceleration draws them: vertex
  // arrays in one indexed draw, and one vertex call per corner.
  auto clientArraysFrame = [&] {
    const auto start = begin();
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glColor3ub(128, 128, 128);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, plain.Positions.data());
    glNormalPointer(GL_FLOAT, 0, plain.Normals.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(plain.Indices.size()), GL_UNSIGNED_INT, plain.Indices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glFinish();
    return Seconds(start);
  };
  auto immediateFrame = [&] {
    const auto start = begin();
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glColor3ub(128, 128, 128);
    glBegin(GL_TRIANGLES);
    for (uint32_t i : plain.Indices) {
      glNormal3fv(&plain.Normals[size_t{i} * 3]);
      glVertex3fv(&plain.Positions[size_t{i} * 3]);
    }
    glEnd();
    glFinish();
    return Seconds(start);
  };

  frame(&renderer);  // caches and buffers for the warm frames
  std::printf("accelerated cache: %d vertices\n", CachedVertices(model));
  frame(nullptr);
  plainFrame();
  const std::vector<benchmeter::TSeries> turning =
      benchmeter::Interleave(rounds, {{"plain buffer draw", [&] { return frames(plainFrame); }},
                                      {"accelerated frame", [&] { return frames([&] { return frame(&renderer); }); }},
                                      {"direct frame", [&] { return frames([&] { return frame(nullptr); }); }}});
  benchmeter::PrintComparison("frame of 1 M facets while turning (both passes)", turning,
                              {{"plain buffer draw", "accelerated frame"}, {"plain buffer draw", "direct frame"}});

  clientArraysFrame();
  immediateFrame();
  const std::vector<benchmeter::TSeries> direct =
      benchmeter::Interleave(rounds, {{"direct frame", [&] { return frames([&] { return frame(nullptr); }); }},
                                      {"plain client arrays", [&] { return frames(clientArraysFrame); }},
                                      {"plain immediate mode", [&] { return frames(immediateFrame); }}});
  benchmeter::PrintComparison("the direct path (no buffer objects) beside plain direct draws", direct);

  const std::vector<benchmeter::TSeries> first = benchmeter::Interleave(
      rounds, {{"plain upload and draw", plainFirstFrame}, {"renderer first frame", [&] {
                                                              model.RenderInvalid = 1;  // caches rebuilt and uploaded
                                                              return frame(&renderer);
                                                            }}});
  benchmeter::PrintComparison("first frame after a model change, upload included", first,
                              {{"plain upload and draw", "renderer first frame"}});
  deleteBuffers(2, kept);
  return 0;
}

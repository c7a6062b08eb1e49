// The model's loads and saves in the exchange formats reach the reader or
// writer registered for the extension; with none registered they raise,
// naming the format.

#include "model/files/ExchangeFormatService.h"

#include <gtest/gtest.h>

#include <string>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/StlBytes.h"
#include "support/ErrorText.h"
#include "support/TempDir.h"

namespace {

// The fields of -1 start at a value that the load and save below do not pass, so a reader or
// writer that was not called shows up as a mismatch.
struct TSeen {
  std::string Read, ReadName, Written, NodeName;
  int32_t From = -1, To = -1;
  int32_t FacetsWritten = -1;
};
// The fakes are plain functions with no object of their own, so they leave what they were given
// here for the test to read.
TSeen seen;

// Adding one vertex shows that the reader fills the caller's model: the tetrahedron's four
// vertices are gone and the count is 1.
void FakeRead(TSysModel& Model, const TModelFileIO& File) {
  seen.Read = File.FileName;
  seen.ReadName = File.Name;
  seen.From = File.ProgressFrom;
  seen.To = File.ProgressTo;
  Model.AddVertex({1, 2, 3});
}

void FakeWrite(TSysModel& Model, const TModelFileIO& File) {
  seen.Written = File.FileName;
  seen.NodeName = File.NodeName;
  seen.FacetsWritten = Model.Facets.Count;
}

TEST(ExchangeFormatService, LoadsAndSavesReachTheRegisteredReaderAndWriterOrRaise) {
  TTempDir dir;
  const std::string ply = dir.File("m.ply");
  stlbytes::WriteFile(ply, {'p'});
  RegisterModelFileReader("PLY", &FakeRead);
  RegisterModelFileWriter("WRL", &FakeWrite);
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  m.LoadFromFile(ply, nullptr, 5, 60, /*Repair=*/false);
  EXPECT_EQ(seen.Read, ply);
  EXPECT_EQ(seen.ReadName, ply);
  EXPECT_EQ(seen.From, 5);
  EXPECT_EQ(seen.To, 60);
  EXPECT_EQ(m.Facets.Count, 0) << "the model is cleared before the reader runs";
  EXPECT_EQ(m.Vertices.Count, 1);

  TSysModel mesh;
  meshfix::MakeTetrahedron(mesh);
  mesh.SaveToFile(dir.File("m.wrl"), nullptr);
  EXPECT_EQ(seen.Written, dir.File("m.wrl"));
  EXPECT_EQ(seen.NodeName, "Facet mmodel");
  EXPECT_EQ(seen.FacetsWritten, 4);

  // A null function takes the registration away. The registry is shared by the whole program, so
  // this also keeps the fakes from staying behind for later tests. The file at the path still
  // exists, so the error below is about the format.
  RegisterModelFileReader("PLY", nullptr);
  RegisterModelFileWriter("WRL", nullptr);
  EXPECT_EQ(ErrorOf([&] { m.LoadFromFile(ply, nullptr, 0, 100, false); }),
            "No reader for \".PLY\" files is registered: the exchange formats are not part of this program");
  EXPECT_EQ(ErrorOf([&] { mesh.SaveToFile(dir.File("m.wrl"), nullptr); }),
            "No writer for \".WRL\" files is registered: the exchange formats are not part of this program");
}

}  // namespace

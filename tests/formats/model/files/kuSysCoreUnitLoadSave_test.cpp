// Loading and saving a model by extension in the exchange formats that the
// model reaches through the readers and writers the formats register.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/StlBytes.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

using stlbytes::ThrownMessage;
using stlbytes::WriteFile;

// Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
// string, since the first iterator then equals the end iterator at once.
std::string FileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The two files that hold facets only keep what a save would lose out of
// sight no longer: points alone are refused before the file is touched, and
// vertices on no facet are named once the mesh is written.
TEST(ModelFiles, FilesOfFacetsOnlyRefusePointModelsAndNameVerticesOnNoFacet) {
  TTempDir dir;
  // The string serves as file extension and as part of both expected messages, so the spelling and
  // case in the message must match it exactly.
  for (const std::string format : {"z3", "HPS"}) {
    SCOPED_TRACE(format);
    const std::string name = dir.File("m." + format);
    // The old content is the probe for the refused save: had the file been opened for writing
    // first, "old" would be gone.
    WriteFile(name, {'o', 'l', 'd'});
    TSysModel points;
    for (float x : {0.0f, 1.0f, 2.0f}) points.AddVertex({x, 0, 0});
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    EXPECT_EQ(ThrownMessage([&] { points.SaveToFile(name, nullptr); }),
              "Cannot save point model to " + format +
                  " file: the format holds facets only, so the model's 3 points were not saved");
    EXPECT_EQ(FileText(name), "old");

    TSysModel mesh;
    meshfix::MakeTetrahedron(mesh);
    mesh.SaveToFile(name, nullptr);
    // The sink has been listening since before the refused save, so a count of zero also shows
    // that the refusal came as an exception alone, without a message.
    EXPECT_EQ(sink.Count(), 0u) << "every vertex is on a facet";
    mesh.AddVertex({5, 5, 5});
    mesh.AddVertex({6, 5, 5});
    mesh.SaveToFile(name, nullptr);
    // The sink is not cleared between saves, so a total of one belongs to the last save: the two
    // added vertices share one warning instead of getting one each.
    ASSERT_EQ(sink.Count(), 1u);
    EXPECT_EQ(sink.Requests()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(sink.LastText(), "The " + format +
                                   " file holds facets only: 2 vertices of the model that are on no facet were not "
                                   "saved");
    TSysModel back;
    back.LoadFromFile(name, nullptr, 0, 100, /*Repair=*/false);
    EXPECT_EQ(back.Facets.Count, 4);
  }
}

// The format is judged before the file is looked for: "noextension" does not exist either, yet it
// fails for its format. The two files written here do exist, so their errors cannot come from a
// missing file.
TEST(ModelFiles, MissingFilesUnknownAndUnbuiltFormatsAreErrors) {
  TTempDir dir;
  WriteFile(dir.File("points.scp"), {'1', ' ', '2', ' ', '3', ' ', '4'});
  WriteFile(dir.File("note.txt"), {'x'});
  struct Case {
    std::string file;
    std::string message;
  };
  const Case loads[] = {
      {"absent.stl", "Cannot open file \"" + dir.File("absent.stl") + "\". The file does not exist"},
      {"absent.pts", "Cannot open file \"" + dir.File("absent.pts") + "\". The file does not exist"},
      {"absent.dfm", "Cannot open file \"" + dir.File("absent.dfm") + "\". The file does not exist"},
      {"note.txt", "Unknown file format \".TXT\""},
      {"points.scp", "Unknown file format \".SCP\""},
      {"noextension", "Unknown file format \"\""},
      {"absent.hps", "Cannot open file \"" + dir.File("absent.hps") + "\". The file does not exist"},
      {"absent.igs", "The IGES import file " + dir.File("absent.igs") + ", does not exist"},
      {"absent.wrl", "Cannot open file \"" + dir.File("absent.wrl") + "\". The file does not exist"},
      {"absent.ply", "Cannot open file \"" + dir.File("absent.ply") + "\". The file does not exist"},
  };
  for (const Case& c : loads) {
    SCOPED_TRACE(c.file);
    TSysModel m;
    EXPECT_EQ(ThrownMessage([&] { m.LoadFromFile(dir.File(c.file), nullptr, 0, 100, false); }), c.message);
  }
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  // IGES is refused for another reason than the rest: the extension is known, but this model is a
  // mesh of triangles.
  const Case saves[] = {
      {"m.txt", "Unknown file format \".TXT\""},
      {"m.scp", "Unknown file format \".SCP\""},
      {"m.tbs", "Unknown file format \".TBS\""},
      {"m.igs", "Cannot save triangle model to IGES file"},
  };
  for (const Case& c : saves) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(ThrownMessage([&] { m.SaveToFile(dir.File(c.file), nullptr); }), c.message);
    // A refused save must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File(c.file)));
  }
}

}  // namespace

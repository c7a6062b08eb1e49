#pragma once
// Text files and pictures opened as a sketch of one primitive, and a model
// loaded with a picture laid under it. Both sketch loaders need the model's
// texture handler; a model without one gets no sketch and no error.

#include <string>

class TGauge;
class TSysModel;

// The file's lines (UTF-8 when the file is valid UTF-8, else Windows-1252),
// joined by LF CR, rendered as a text primitive 100 wide on a new sketch.
// Raises the file error when the file cannot be read.
void LoadTextAsSketch(const std::string& FileName, TSysModel* Model);
// A BMP, PNG or JPEG picture as a picture primitive 100 wide on a new
// sketch. A picture that cannot be loaded or shown clears the model, shows
// "Unable to load image file" and answers false; nothing is raised.
bool LoadImageAsSketch(const std::string& FileName, TSysModel* Model);
// Clears Model and loads ModelFile into it, then PictureFile beside it; true
// when both loads succeed. A model with facets then takes the picture
// (mirrored left to right on request) as wide as the model's extent in x,
// lying in the plane z = MinZ, and the answer is false when the picture file
// gave no single picture primitive.
bool LoadModelWithPictureSketch(const std::string& ModelFile, const std::string& PictureFile, bool Mirror,
                                TSysModel* Model, TGauge* Gauge);

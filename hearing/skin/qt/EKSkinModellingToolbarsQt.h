#pragma once
// The hearing-shell skin's toolbar glyphs on screen: the icon module draws
// them in memory, and the toolbars show pictures by file, so the glyphs are
// written once into a folder of pictures that the three toolbars read.

#include <string>

class TEKSkinModellingIconModule;
class TekSkinModelling;

// Writes every glyph of the module's image list as "ImageNN.png" into Folder
// (made when missing; NN the image index, two digits at least) and lets the
// skin's process, view and active-transform toolbars show them once they
// are made. False when a picture could not be written; the skin then keeps
// its pictures.
bool ShowIconModuleGlyphs(TekSkinModelling& skin, const TEKSkinModellingIconModule& module, const std::string& folder);

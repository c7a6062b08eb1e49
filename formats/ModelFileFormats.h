#pragma once
// The readers and writers of the exchange formats that a model loads and
// saves by its file name's extension (TSysModel's LoadFromFile and
// SaveToFile): IGES, VRML, DXF, PLY, HPS and Z3, registered by extension
// with the model (model/files/ExchangeFormatService.h).
//
// They register themselves at start in every program that links the
// exchange formats (WB_LINKED_REGISTRAR, WB_REGISTRARS_formats).

// Registers every reader and writer; calling it again changes nothing.
void RegisterModelFileFormats();

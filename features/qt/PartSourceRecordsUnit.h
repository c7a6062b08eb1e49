#pragma once
// The forms of the model node and of the file, copy, new-model and shape sources of
// the older design: their classes for the document's factory and their
// feature-tree records (with the record the older files hold for the model
// node object).

void RegisterPartAndSourceForms();

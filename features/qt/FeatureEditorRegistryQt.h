#pragma once
// Makes the editors of this library known by their class names, so that a
// feature object finds its editor, and installs the Qt file dialogs that
// the model node's Save As and the load-file editor's Browse ask. Safe to
// call again.

void RegisterFeatureEditorForms();

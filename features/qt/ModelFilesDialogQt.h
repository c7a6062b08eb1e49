#pragma once
// The open dialog of several model files at once (the file lists of the
// editors), replaceable so that tests and command scripts answer it.

#include <functional>
#include <string>
#include <vector>

// Answers false when cancelled, else the chosen files in Files.
using TModelFilesDialog = std::function<bool(std::vector<std::string>& files)>;
// Installs the dialog to ask (empty: a Qt file dialog over the model
// formats); answers the previous one.
TModelFilesDialog SetModelFilesDialog(TModelFilesDialog dialog);
// Runs the installed dialog; it may replace itself while it runs.
bool RunModelFilesDialog(std::vector<std::string>& files);

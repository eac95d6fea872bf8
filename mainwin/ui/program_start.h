#pragma once
// The show program's composition, the one that `kaleon` (mainwin/
// kaleon_main.cpp) runs after its single-instance guard and that the tests
// of the program run too: every process-wide hook set as the program has it
// (the table "Hooks" in docs/architecture.md names each, who installs it
// and what a test may put in its place), then the main window, which
// installs the hooks that need its arranger. A test replaces a hook only
// after the composition, and only where the program installs one.
// Main thread, with the application object made.

#include "mainwin/ui/main_form.h"

#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace mainwin {

/// Sets every hook the program installs before its main window: the main
/// thread's loop, the message boxes and hourglass of code without windows,
/// the language texts, the conversion library, the cursor table, the AVI
/// options dialog, and the platform's dialogs, menus, pointer and help in
/// place of whatever an earlier user of the process left.
void InstallProgramHooks(QApplication& App);

/// InstallProgramHooks, then the main window, made but not yet created.
std::unique_ptr<TMainForm> ComposeProgram(QApplication& App);

/// The main window's creation with the command line's arguments (the
/// project to open) and its first show; a conversion library that did not
/// load is reported first. False: the program ends with status 1.
bool StartProgram(TMainForm& Form, const std::vector<std::string>& Arguments);

} // namespace mainwin

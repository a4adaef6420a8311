#pragma once
// The library's two start-up stages and its shutdown. Loading the library sets up
// names, version and folders and runs the load steps; the first gxInitialize runs
// the initialise steps (settings, key map, fonts, plug-ins, file filters, string
// table, printer, recent files); the gxUninitialize that ends the last
// initialisation writes the configuration files back when asked to. The steps
// themselves sit in the slots of engine/core/startup_steps.h, where every
// subsystem adds its own.

#include <cstdint>
#include <string>

#include "engine/core/startup_steps.h"

namespace gx {

/// Adds the interface's own steps (settings file, plug-ins, file filters, default
/// string table, recent-files list, value register) and connects the interface's
/// hooks to the layers below it: the dimension-style arrowheads of lines and the
/// plug-in host as the drawing's foreign-file handler.
void RegisterInterfaceStartup();

/// The load stage: library settings for the program folder, then the load steps.
void LibraryLoad(const std::u16string& programFolder);
/// The unload stage (nothing is written).
void LibraryUnload();

/// The folders and names the steps work with, from the current library settings.
StartupContext CurrentStartupContext();

/// Number of gxInitialize calls not yet matched by gxUninitialize.
std::int64_t InitializationCount();
/// Back to an uninitialised library (tests).
void ResetInitializationCount();

}  // namespace gx

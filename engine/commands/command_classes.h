#pragma once
// The engine's interactive commands join every new view window: one object of
// each class, in the order of the command table, and the command properties
// answer on command handles.

/// Registers the command classes with the view and installs the property
/// handlers; calling it again changes nothing.
void RegisterStandardCommands();

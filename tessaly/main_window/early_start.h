#pragma once

// The program's start, shared by the program and by what measures its start.
//
// Part of it needs no application object. It begins first thing in main() and runs beside
// the toolkit's own start: reading the desktop's font configuration, which the first window
// needs before it can measure or draw any text, and which takes about as long as the
// toolkit's start. (The component library is not loaded this early: the system loads one
// library at a time, and the toolkit loads its own during its start.)
namespace EarlyStart {

// Begins the work on a thread of its own. Called once, before the application object exists.
void begin();
// Returns when the font configuration is read; at once when that was never begun.
void finish();
// What the program sets on the application object once it exists: its name and version, and
// the icon theme its small pictures come from.
void setUpApplication();

} // namespace EarlyStart

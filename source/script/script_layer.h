// Connects the script layer to the engine: the runtime is started and the
// documents' script operations are installed.  The application and the
// headless tool call this once at start-up; tests of the script layer too.
#pragma once

// Answers whether scripts can run (the operations are installed either way,
// and make nothing when the runtime could not start).
bool InstallScriptLayer();

// Installs the handlers of the schemes the engine serves itself.
#pragma once

// The local and file schemes; safe to call more than once.
void InstallSchemeHandlers();

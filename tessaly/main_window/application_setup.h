#pragma once

// What the program sets on the application object once it exists: its name and version, and
// the icon theme its small pictures come from. Shared by the program and by what measures its
// start, so that both start the same way.
void setUpApplication();

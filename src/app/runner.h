// The headless runner: command line, the frame loop over the bundled content,
// and a readable account of the run.
#pragma once

namespace App {
// Returns the process exit code: 0 on a clean run, 1 on an error inside the
// game, 2 on bad arguments or unreadable content.
int RunMain(int argc, char** argv);
}  // namespace App

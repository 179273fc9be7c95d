// The remote side of the run, read from the content's remote/ folder: the
// values the configuration service hands out and the files the web serves.
#pragma once

#include <string>

namespace App {

// Loads remote/values.json into the analytics service's simulated server and
// serves remote/files.json's {"url": "file"} entries from local files, so a
// run never reaches the network. A folder without them changes nothing.
void ConfigureRemoteContent(const std::string& contentFolder);

// The default run's calendar: a fixed day inside the bundled live event, so
// the run prints the same account on any date.
void UseDefaultRunDate();

}  // namespace App

#include "app/runner.h"

#include <cstdio>

namespace App {
int RunMain(int, char**) {
    std::printf("Overcity\n");
    return 0;
}
}  // namespace App

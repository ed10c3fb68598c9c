// A ViewerCore on quilmo-cli's own ports, which keep nothing per polygon: for
// loads of large and generated files, in tests and benchmarks alike.
#pragma once

#include <string>

#include "cli/HeadlessPorts.h"
#include "ui/ViewerCore.h"

namespace quilmo::test {

struct QuietCore {
    cli::BlankCanvas canvas;
    cli::QuietStatus status;
    cli::CountingBeeper beeper;
    cli::KeptErrors errors;
    ViewerCore core{canvas, status, beeper, errors};

    QuietCore() { core.InitWindow(); }

    // The load of `path`, as a double-click on its name runs it.
    void Load(const std::string& path) {
        core.ChooseFile(path);
        core.Scan();
    }
};

}  // namespace quilmo::test

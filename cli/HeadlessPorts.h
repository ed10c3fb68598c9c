// HeadlessPorts.h: how quilmo-cli runs the core without a screen: the quiet
// ports (ui/QuietPorts.h), a load as the window does it, a canvas that draws
// nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "ui/QuietPorts.h"
#include "view/Canvas.h"

namespace quilmo::cli {

// The quiet ports of the core, under the names the commands use.
using quilmo::CountingBeeper;
using quilmo::KeptErrors;
using quilmo::QuietStatus;

}  // namespace quilmo::cli

namespace quilmo {
class ViewerCore;
}

namespace quilmo::cli {

// Loads FILE in a core that InitWindow has started, as the window does: the
// path field gets the file's full path where that names the same file as
// FILE, FILE itself otherwise (`shown`, when the caller knows it already),
// then the load runs. FILE is opened once, before the path is chosen, and
// loaded from that descriptor. Gives the error's message when the file could
// not be opened or the load ran out of memory; a load that reached the
// polygon limit is warned of on `err`. `limit`, when given, is the most
// polygons the load enters instead of the commands' own limit.
std::optional<std::string> LoadAsWindowDoes(ViewerCore& core, KeptErrors& errors,
                                            const std::string& file, std::ostream& err,
                                            std::optional<std::int64_t> limit = std::nullopt,
                                            const std::optional<std::string>& shown = std::nullopt);

// The path field's text for FILE, as LoadAsWindowDoes chooses it; `opened` is
// a descriptor open on the file FILE opens, or -1 when it opens none (which
// is then named in full).
std::string ShownPath(const std::string& file, int opened);

// The path field's text for each of many files, the full path of the folder
// each lies in learnt once for a run of files in the same folder: what
// ShownPath gives, without a look at each file.
class ShownPaths {
  public:
    // None where only the file itself can tell: a folder whose full path
    // names another folder or none (the working folder is gone, or a folder
    // on the way cannot be searched), or a path with no folder part that
    // names a folder.
    std::optional<std::string> Of(const std::string& file) {
        return Joined(FolderOf(file).get(), file);
    }

    // Of in two halves, so that the second can run on any thread: the full
    // path of FILE's folder, up to its last '/' (null where Of gives none),
    // and that joined to FILE's name.
    std::shared_ptr<const std::string> FolderOf(const std::string& file);
    static std::optional<std::string> Joined(const std::string* folder, const std::string& file);

  private:
    std::string folder_;  // the folder part of the last file, up to its last '/'
    std::shared_ptr<const std::string> full_;  // its full path, where that is the same folder
    bool known_ = false;
};

// A canvas for a load whose picture nobody looks at.
class BlankCanvas : public Canvas {
  public:
    void SetPen(CanvasPoint) override {}
    void LineTo(CanvasPoint, OutlineColor) override {}
    void Erase() override {}
    void ClosedOutline(std::span<const CanvasPoint>, OutlineColor) override {}
};

}  // namespace quilmo::cli

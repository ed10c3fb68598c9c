#include "BatchScan.h"

#include "Progress.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>
#include <thread>

#include "cli/Commands.h"
#include "cli/HeadlessPorts.h"
#include "cli/Json.h"
#include "model/ModelFormat.h"
#include "ui/Ports.h"
#include "ui/ViewerCore.h"
#include "view/Cores.h"

namespace quilmo::cli {

namespace {

namespace fs = std::filesystem;

void AddFolder(const fs::path& folder, std::vector<std::string>& files) {
    std::vector<std::string> found;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (MatchesModelPattern(it->path().filename().string()) && it->is_regular_file(ignored)) {
            found.push_back(it->path().string());
        }
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

// Writes the polygons of a load into its object as the load finds them.
class JsonLister : public PolygonListener {
  public:
    explicit JsonLister(std::ostream& out) : out_(out) {}
    void PolygonAccepted(const AcceptedPolygon& polygon) override {
        out_ << (first_ ? "" : ",") << "{\"number\":" << polygon.Number
             << ",\"point_list\":" << polygon.PointListOffset
             << ",\"polygon\":" << polygon.PolygonOffset << ",\"vertices\":" << polygon.VertexCount
             << ",\"indices\":[";
        for (std::int16_t k = 1; k <= polygon.VertexCount; ++k) {
            out_ << (k == 1 ? "" : ",") << (*polygon.Vertices)[static_cast<std::size_t>(k)];
        }
        out_ << "]}";
        first_ = false;
    }

  private:
    std::ostream& out_;
    bool first_ = true;
};

// Loads one file and writes its object, on one line; gives whether it loaded.
bool ScanOne(const std::string& file, bool list, std::ostream& out) {
    BlankCanvas canvas;
    QuietStatus status;
    CountingBeeper beeper;
    KeptErrors errors;
    ViewerCore core(canvas, status, beeper, errors);
    core.InitWindow();
    out << "{\"path\":" << JsonString(file);
    JsonLister lister(out);
    if (list) {
        // The list streams out as the load finds it; a file that cannot be
        // opened has none.
        out << ",\"list\":[";
        core.SetPolygonListener(&lister);
    }
    std::ostringstream warnings;  // the limit has a key of its own
    const std::optional<std::string> error = LoadAsWindowDoes(core, errors, file, warnings);
    if (list) {
        out << ']';
    }
    if (error) {
        out << ",\"error\":" << JsonString(*error) << "}\n";
        return false;
    }
    out << ",\"polygons\":" << core.Count() << ",\"fields\":{";
    bool first = true;
    for (const Field field : ALL_FIELDS) {
        out << (first ? "" : ",") << JsonString(FieldName(field)) << ':'
            << JsonString(core.Text(field));
        first = false;
    }
    out << '}';
    if (errors.limit) {
        out << ",\"limit_reached\":true";
    }
    out << "}\n";
    return true;
}

}  // namespace

std::vector<std::string> BatchFiles(const std::vector<std::string>& targets) {
    std::vector<std::string> files;
    for (const std::string& target : targets) {
        std::error_code error;
        if (fs::is_directory(target, error)) {
            AddFolder(target, files);
        } else {
            files.push_back(target);
        }
    }
    return files;
}

// Without a list, the files are loaded by a few threads at once, each into a
// core of its own, and their lines are written in order as they are ready;
// no thread runs more than a few files ahead of the line written next. With
// a list, each line streams out while its file loads, one file after the
// other.
int RunJsonScan(const std::vector<std::string>& targets, bool list, std::ostream& out,
                std::ostream& err, bool progress) {
    const std::vector<std::string> files = BatchFiles(targets);
    bool allLoaded = true;
    ProgressLine line(err, progress);
    const auto done = [&](std::size_t count) {
        if (line.Due()) {
            line.Show("quilmo-cli: " + std::to_string(count) + " of " +
                      std::to_string(files.size()) + " files");
        }
    };
    const auto workers = static_cast<std::size_t>(BatchLoads());
    if (list || workers == 1 || files.size() < 2) {
        for (std::size_t k = 0; k < files.size(); ++k) {
            allLoaded = ScanOne(files[k], list, out) && allLoaded;
            if (!out) {
                return EXIT_FAILED;
            }
            done(k + 1);
        }
        return allLoaded ? EXIT_OK : EXIT_FAILED;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::size_t, std::pair<std::string, bool>> ready;  // by file, not yet written
    std::size_t next = 0;                                       // the file to load next
    std::size_t written = 0;                                    // lines written
    bool stop = false;
    const std::size_t ahead = 2 * workers;
    const auto work = [&] {
        for (;;) {
            std::size_t k = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(
                    lock, [&] { return stop || next >= files.size() || next < written + ahead; });
                if (stop || next >= files.size()) {
                    return;
                }
                k = next++;
            }
            std::ostringstream text;
            bool loaded = false;
            try {
                loaded = ScanOne(files[k], false, text);
            } catch (const std::bad_alloc&) {
                // Beyond the load, which reports its own: the line itself.
                text.str("{\"path\":" + JsonString(files[k]) + ",\"error\":" +
                         JsonString(MemoryError{files[k], "loading"}.Message()) + "}\n");
            }
            {
                const std::lock_guard lock(mutex);
                ready.emplace(k, std::pair(text.str(), loaded));
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < std::min(workers, files.size()); ++k) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // as many as the system gives; none: this thread loads them
        }
    }
    if (threads.empty()) {
        for (const std::string& file : files) {
            allLoaded = ScanOne(file, false, out) && allLoaded;
        }
        return allLoaded && out ? EXIT_OK : EXIT_FAILED;
    }
    while (written < files.size()) {
        std::pair<std::string, bool> result;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return ready.count(written) != 0; });
            result = std::move(ready.at(written));
            ready.erase(written);
        }
        out << result.first;
        allLoaded = result.second && allLoaded;
        done(written + 1);
        {
            const std::lock_guard lock(mutex);
            ++written;
            if (!out) {
                stop = true;
            }
        }
        changed.notify_all();
        if (!out) {
            break;
        }
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return allLoaded && out ? EXIT_OK : EXIT_FAILED;
}

}  // namespace quilmo::cli

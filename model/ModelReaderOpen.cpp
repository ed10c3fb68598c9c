// What the desktop's reader (ModelReader.cpp) and the page's
// (web/BrowserModelReader.cpp) share in opening a model file: the check for
// a path that names no file, and the messages of a refusal.
#include "model/ModelReader.h"

namespace quilmo {

std::string OpenError::Message() const {
    if (path.empty()) {
        return reason;  // nothing to name: no file was chosen
    }
    return "cannot open \"" + path + "\": " + reason;
}

ModelReader::~ModelReader() {
    Close();
}

std::optional<OpenError> ModelReader::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        return OpenError{path, "No model file is chosen"};
    }
    return OpenNamed(path);
}

}  // namespace quilmo
